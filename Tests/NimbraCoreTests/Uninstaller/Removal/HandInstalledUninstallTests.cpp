// An application installed by hand, found by the inventory and removed by the executor through the
// live safety policy: its image file wherever its user kept it, its launcher as a file or a link.
#include "NimbraCoreTests/Uninstaller/UninstallTestSupport.h"

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"
#include "NimbraCore/Infrastructure/Removal/FreedesktopTrash.h"
#include "NimbraCore/Uninstaller/Inventory/InstalledAppScanner.h"
#include "NimbraCore/Uninstaller/Leftovers/AppLeftoverMatcher.h"
#include "NimbraCore/Uninstaller/Leftovers/SystemComponentScanner.h"
#include "TestSupport/AppImageSample.h"
#include "TestSupport/ImmutableFile.h"
#include "TestSupport/InstallationSamples.h"
#include "TestSupport/ItemReplacement.h"
#include "TestSupport/ShellLinkSample.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class HandInstalledUninstall : public UninstallTest {
protected:
    // An executable AppImage at `relative` below the home folder.
    FileURL image(const QString& relative, const std::string& bytes = appImageBytes())
    {
        return system.fixture.fileWithContents("home/" + relative, bytes, 0755);
    }

    // A launcher `id` in the user's applications folder that runs `program`: the file itself, or
    // (with `keptAt`) a link to it kept at that place below the home folder.
    FileURL launcher(const QString& id, const QString& program, const QString& keptAt = {})
    {
        const std::string text = UninstallerFixture::entry(id, "\"" + program + "\" %U");
        if (keptAt.isEmpty())
            return system.userEntry(id + ".desktop", text);
        const FileURL kept = system.fixture.fileWithContents("home/" + keptAt, text);
        return system.fixture.symlink("home/.local/share/applications/" + id + ".desktop", kept.native());
    }

    // The application's own outcome when it goes alone.
    CleanupItemOutcome uninstalled(const InstalledAppRecord& app, bool permanently)
    {
        const auto outcomes = executor().uninstall(app, {}, permanently, {}, {}, true);
        EXPECT_EQ(outcomes.size(), 1u);
        return outcomes.empty() ? CleanupItemOutcome() : outcomes.front();
    }

    // The data an application keeps beside its program "app" in `folder` (below the home folder),
    // named by the manifest its vendor puts beside it: the folder then goes whole.
    void vendorData(const QString& folder, const std::string& program = "app", std::int64_t size = 3 * 1024 * 1024)
    {
        system.fixture.file("home/" + folder + "/lib/data.bin", size);
        system.fixture.fileWithContents("home/" + folder + "/" + QString::fromStdString(program) + ".json",
                                        R"({"program": ")" + program + R"(", "data": "lib", "profile": "app.profile"})");
    }

    // An executable "#!" script at `relative` below the fixture's root ("home/bin/x", "root/opt/x").
    FileURL script(const QString& relative)
    {
        return system.fixture.fileWithContents(relative, "#!/bin/sh\nexec true\n", 0755);
    }
};

} // namespace

// Wherever its user kept it in the home folder, the image a launcher runs is the application: it
// goes with its launcher, which goes as the link it may be; what a link leads to stays.
TEST_F(HandInstalledUninstall, AnImageGoesFromWhereverItsUserKeptItWithItsLauncherAsFileOrLink)
{
    const struct {
        const char* id;
        const char* image;
        const char* keptAt; // where a linked launcher's file lies; none for a launcher file
        bool permanently;
    } cases[] = {
        {"downloads", "Downloads/Tool-1.0.AppImage", nullptr, false},
        {"downloads-linked", "Downloads/Linked-2.0.AppImage", "Stuff/downloads-linked.desktop", false},
        {"desktop", "Desktop/Desk.AppImage", nullptr, true},
        {"bin", "bin/tool", "Downloads/bin.desktop", false},
        {"local-bin", ".local/bin/viewer", nullptr, false},
        {"appimages", "AppImages/Gallery.AppImage", "AppImages/gallery.desktop", true},
        {"opt", "opt/Paint.AppImage", nullptr, false},
    };
    for (const auto& c : cases) {
        const FileURL file = image(c.image);
        launcher(c.id, file.path(), c.keptAt ? QString::fromLatin1(c.keptAt) : QString());
    }
    const auto records = scanned();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto found = records.find(c.id);
        ASSERT_NE(found, records.end());
        const InstalledAppRecord& app = found->second;
        ASSERT_EQ(app.owner.files, std::vector<FileURL>{system.home.appending(c.image)});
        trashed.clear();
        const CleanupItemOutcome outcome = uninstalled(app, c.permanently);
        EXPECT_EQ(outcome.status, OutcomeStatus::succeeded) << outcome.message.value_or(QString()).toStdString();
        EXPECT_EQ(outcome.message, c.permanently ? "Deleted" : "Moved to Trash");
        EXPECT_EQ(outcome.reclaimedBytes, app.allocatedBytes);
        if (!c.permanently) {
            EXPECT_THAT(trashed, ElementsAre(app.owner.files.front(), app.bundleURL));
        }
        EXPECT_FALSE(present(app.owner.files.front()));
        EXPECT_FALSE(present(app.bundleURL));
        if (c.keptAt) {
            EXPECT_TRUE(present(system.home.appending(c.keptAt))) << "a link is removed, never what it leads to";
        }
    }
}

// The freedesktop Trash takes a linked launcher as the link, which restores as one.
TEST_F(HandInstalledUninstall, TheTrashTakesALinkedLauncherAsTheLink)
{
    const FileURL trashFolder = system.home.appending(".local/share/Trash");
    trash = FreedesktopTrash({trashFolder, {}, {}, ::geteuid(), {}});
    const FileURL file = image("Downloads/Tool.AppImage");
    launcher("tool", file.path(), "Stuff/tool.desktop");
    const InstalledAppRecord app = scanned().at("tool");

    EXPECT_EQ(uninstalled(app, false).message, "Moved to Trash");

    struct stat st {};
    ASSERT_EQ(::lstat(trashFolder.appending("files/tool.desktop").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_TRUE(present(trashFolder.appending("files/Tool.AppImage")));
    EXPECT_TRUE(present(system.home.appending("Stuff/tool.desktop")));
}

// What a linked launcher leads to goes only where it is the application's own: inside the folder the
// application is, a desktop file of the user's kept directly in a folder of applications installed
// by hand, or another launcher of the same application. Anywhere else (a file in Documents, a
// file of the system's) it stays.
TEST_F(HandInstalledUninstall, WhatALinkedLauncherLeadsToGoesOnlyWhereItIsTheApplicationsOwn)
{
    const FileURL bare = image("Downloads/Bare.AppImage");
    // A program inside an application's folder is no loose image, whatever its header says.
    const FileURL inFolder = image(".local/opt/editor/bin/editor");
    const FileURL shown = system.userEntry("shown.desktop", UninstallerFixture::entry("Shown", bare.path()));
    system.systemEntry("viewer.desktop", UninstallerFixture::entry("Viewer", "/usr/bin/viewer"));
    system.addPackage({.name = "viewer", .files = {{"/usr/bin/viewer", 100}, {"/usr/share/applications/viewer.desktop", 0}}});
    launcher("own", image("Applications/Own.AppImage").path(), "Applications/own.desktop");
    launcher("editor", inFolder.path(), ".local/opt/editor/share/editor.desktop");
    // The editor's files arrived together, as an extractor leaves them: its launcher in its share with it.
    InstallationSamples::archived(inFolder);
    InstallationSamples::archived(system.home.appending(".local/opt/editor/share/editor.desktop"));
    launcher("notes", image("Downloads/Notes.AppImage").path(), "Documents/notes.desktop");
    system.fixture.symlink("home/.local/share/applications/alias.desktop", shown.native());
    system.fixture.symlink("home/.local/share/applications/viewer-link.desktop",
                           system.root.appending("usr/share/applications/viewer.desktop").native());
    const auto records = scanned();

    const struct {
        const char* id;
        std::vector<FileURL> files;
        FileURL target;
        bool targetGoes;
    } cases[] = {
        {"own", {system.home.appending("Applications/Own.AppImage"), system.home.appending("Applications/own.desktop")},
         system.home.appending("Applications/own.desktop"), true},
        {"editor", {system.home.appending(".local/opt/editor")}, system.home.appending(".local/opt/editor/share/editor.desktop"), true},
        {"notes", {system.home.appending("Downloads/Notes.AppImage")}, system.home.appending("Documents/notes.desktop"), false},
        {"viewer-link", {}, system.root.appending("usr/share/applications/viewer.desktop"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(records.count(c.id));
        const InstalledAppRecord& app = records.at(c.id);
        EXPECT_EQ(app.owner.files, c.files);
        const CleanupItemOutcome outcome = uninstalled(app, true);
        EXPECT_EQ(outcome.status, OutcomeStatus::succeeded) << outcome.message.value_or(QString()).toStdString();
        EXPECT_FALSE(present(app.bundleURL));
        EXPECT_EQ(present(c.target), !c.targetGoes);
    }
    // A link to another launcher the menu shows runs what that one runs: with it, one application,
    // whose uninstall takes both, the link as the link.
    ASSERT_TRUE(records.count("shown"));
    const InstalledAppRecord& both = records.at("shown");
    EXPECT_EQ(both.owner.files, std::vector<FileURL>{bare});
    ASSERT_EQ(both.otherLaunchers.size(), 1u);
    EXPECT_EQ(both.otherLaunchers[0].id, "alias");
    const CleanupItemOutcome outcome = uninstalled(both, true);
    EXPECT_EQ(outcome.status, OutcomeStatus::succeeded) << outcome.message.value_or(QString()).toStdString();
    EXPECT_FALSE(present(bare));
    EXPECT_FALSE(present(shown));
    EXPECT_FALSE(present(system.home.appending(".local/share/applications/alias.desktop")));
}

// Launchers that run one image (by its path, or through a link to it) are one application: one
// row that counts the image once, whose uninstall takes the image and every launcher of it, a
// linked launcher as the link.
TEST_F(HandInstalledUninstall, TwoLaunchersOfOneImageAreOneApplicationThatTakesBoth)
{
    const FileURL shared = image("Downloads/Shared.AppImage", appImageBytes() + std::string(20000, 'x'));
    const FileURL first = launcher("first", shared.path());
    const FileURL second = launcher("second", shared.path(), "Launchers/second.desktop");
    const FileURL byLink = image("Apps/Linked.AppImage", appImageBytes() + std::string(30000, 'y'));
    system.fixture.symlink("home/bin/linked", "../Apps/Linked.AppImage");
    const FileURL third = launcher("third", system.home.path() + "/bin/linked");
    const FileURL fourth = launcher("fourth", byLink.path());
    const auto records = scanned();
    ASSERT_EQ(records.size(), 2u);
    ASSERT_TRUE(records.count("first")) << "a launcher the user wrote stands for its image before a link";
    const InstalledAppRecord& app = records.at("first");
    EXPECT_EQ(app.owner.files, std::vector<FileURL>{shared});
    ASSERT_EQ(app.otherLaunchers.size(), 1u);
    EXPECT_EQ(app.otherLaunchers[0].url, second);
    EXPECT_EQ(app.allocatedBytes, ApfsSizeCalculator::measureAllocatedBytes(shared) + ApfsSizeCalculator::measureAllocatedBytes(first)
                                      + ApfsSizeCalculator::measureAllocatedBytes(second))
        << "the image counts once";
    const auto linked = std::find_if(records.begin(), records.end(), [&](const auto& pair) { return pair.first != "first"; });
    EXPECT_EQ(linked->second.owner.files, (std::vector<FileURL>{byLink, system.home.appending("bin/linked")}))
        << "a link to the image is the image, and the user's link goes with it";
    ASSERT_EQ(linked->second.otherLaunchers.size(), 1u);
    EXPECT_EQ(std::set<FileURL>({linked->second.bundleURL, linked->second.otherLaunchers[0].url}), std::set<FileURL>({third, fourth}));

    // Each launcher's data is the one application's.
    const FileURL firstData = system.fixture.file("home/.config/first/settings.ini", 10);
    const FileURL secondData = system.fixture.file("home/.local/share/second/state", 10);
    QStringList found;
    for (const AppLeftoverItem& item : AppLeftoverMatcher(system.locations(), system.root, nullptr).inspectApp(app, {app}).items)
        found << item.url.path();
    EXPECT_TRUE(found.contains(firstData.deletingLastComponent().path())) << found.join(' ').toStdString();
    EXPECT_TRUE(found.contains(secondData.deletingLastComponent().path())) << found.join(' ').toStdString();
    QStringList linkedFound;
    for (const AppLeftoverItem& item : AppLeftoverMatcher(system.locations(), system.root, nullptr).inspectApp(linked->second, {app, linked->second}).items)
        linkedFound << item.url.path();
    EXPECT_TRUE(linkedFound.isEmpty()) << "its own launchers are no leftovers of it: " << linkedFound.join(' ').toStdString();

    const AppBundleInspection inspection = SystemComponentScanner::inspectBundle(app, {}, system.locations(), system.root);
    ASSERT_TRUE(inspection.removalPlan.has_value());
    EXPECT_TRUE(inspection.removalPlan->kept.empty());
    EXPECT_EQ(inspection.removalPlan->removedBytes, app.allocatedBytes);
    std::vector<FileURL> listed;
    for (const AppOwnedItem& item : inspection.ownFiles)
        listed.push_back(*item.url);
    EXPECT_THAT(listed, ElementsAre(shared, first, second));

    const auto outcomes = executor().uninstall(app, {}, false, {}, {}, true, {}, inspection.removalPlan);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded) << outcomes[0].message.value_or(QString()).toStdString();
    EXPECT_EQ(outcomes[0].message.value_or(QString()), "Moved to Trash");
    EXPECT_EQ(outcomes[0].reclaimedBytes, app.allocatedBytes);
    EXPECT_EQ(outcomes[0].url, first);
    EXPECT_EQ(outcomes[0].alsoRemoved, (std::vector<FileURL>{shared, second})) << "the outcome names each entry it took";
    EXPECT_FALSE(present(shared));
    EXPECT_FALSE(present(first));
    EXPECT_FALSE(present(second)) << "the linked launcher goes as the link";
    EXPECT_TRUE(present(system.home.appending("Launchers/second.desktop")));
}

// The plan the inspection makes is what the confirmation shows and what the removal does: what it
// keeps stays whatever launchers come and go before the removal, what it takes is what the outcome
// counts. A launcher made after it keeps the image too, and its bytes are not claimed.
TEST_F(HandInstalledUninstall, TheRemovalCarriesOutThePlanTheConfirmationShowed)
{
    const std::string imageBytes = appImageBytes() + std::string(60000, 'x');
    const struct {
        const char* name;
        bool secondAtInspection; // another launcher runs the image when the plan is made
        bool secondAtRemoval;    // ... and when the removal runs
        bool imageStays;
    } cases[] = {
        {"shared at both", true, true, true},
        {"the other launcher went before the removal", true, false, true},
        {"alone at both", false, false, false},
        {"another launcher came before the removal", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileURL shared = image(QStringLiteral("Downloads/Plan-%1.AppImage").arg(QString::fromLatin1(c.name).replace(u' ', u'-')), imageBytes);
        const FileURL own = launcher(QStringLiteral("planned"), shared.path());
        const FileURL second = system.fixture.url(QStringLiteral("home/.local/share/applications/other.desktop"));
        const auto addSecond = [&] { launcher(QStringLiteral("other"), shared.path()); };
        // A launcher made after the listing, while the application's detail was opened or later.
        const InstalledAppRecord app = scanned().at("planned");
        if (c.secondAtInspection)
            addSecond();
        const AppBundleInspection inspection = SystemComponentScanner::inspectBundle(app, {}, system.locations(), system.root);
        ASSERT_TRUE(inspection.removalPlan.has_value());
        const AppRemovalPlan& plan = *inspection.removalPlan;
        EXPECT_EQ(plan.keeps(shared), c.secondAtInspection);
        const auto entry = std::find_if(inspection.ownFiles.begin(), inspection.ownFiles.end(),
                                        [&](const AppOwnedItem& item) { return item.url == own; });
        ASSERT_NE(entry, inspection.ownFiles.end());
        EXPECT_FALSE(entry->stays);
        EXPECT_EQ(plan.removedBytes, c.secondAtInspection ? entry->allocatedBytes : app.allocatedBytes);
        if (c.secondAtRemoval && !c.secondAtInspection)
            addSecond();
        if (!c.secondAtRemoval && c.secondAtInspection)
            QFile::remove(second.path());

        const auto outcomes = executor().uninstall(app, {}, false, {}, {}, true, {}, plan);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded) << outcomes[0].message.value_or(QString()).toStdString();
        EXPECT_FALSE(present(own));
        EXPECT_EQ(present(shared), c.imageStays);
        const std::int64_t imageSize = c.imageStays && !c.secondAtInspection ? plan.removedBytes - entry->allocatedBytes : 0;
        EXPECT_EQ(outcomes[0].reclaimedBytes, plan.removedBytes - imageSize) << "the confirmation's figure, less an image kept since";
        if (c.imageStays) {
            EXPECT_EQ(outcomes[0].message.value_or(QString()), "Moved to Trash; its program stays, as another launcher runs it.");
        }
        QFile::remove(second.path());
        QFile::remove(shared.path());
    }
}

// An image is the application only as a regular file of the user's that carries the AppImage
// header. A launcher that runs anything else (a script, a text file named like an image, a folder,
// a package's program, a command the administrator put outside the home folder) goes alone; one
// whose image lies in a protected place or is another user's is refused whole, launcher included.
TEST_F(HandInstalledUninstall, ALauncherOfSomethingElseGoesAloneAndAProtectedImageKeepsTheWholeApplication)
{
    const FileURL script = system.fixture.fileWithContents("home/Documents/run.sh", "#!/bin/sh\nexec tool\n");
    const FileURL notes = system.fixture.fileWithContents("home/Documents/notes.AppImage", "Shopping: bread, tea\n");
    launcher("notes", notes.path());
    const FileURL folder = system.fixture.folder("home/Downloads/Folder.AppImage");
    system.addPackage({.name = "packaged", .files = {{"/usr/bin/packaged", 100}}});
    launcher("script", script.path());
    launcher("folder", folder.path());
    launcher("packaged", system.root.appending("usr/bin/packaged").path());
    const FileURL administered = system.fixture.fileWithContents("root/usr/local/bin/administered", appImageBytes());
    launcher("administered", administered.path());
    launcher("ssh", image(".ssh/Key.AppImage").path());
    launcher("theirs", image("Downloads/Theirs.AppImage").path());
    const bool chowned = ::chown(system.home.appending("Downloads/Theirs.AppImage").c_str(), 4321, 4321) == 0;
    const auto records = scanned();

    for (const char* id : {"script", "notes", "folder", "packaged", "administered"}) {
        SCOPED_TRACE(id);
        const InstalledAppRecord& app = records.at(id);
        EXPECT_THAT(app.owner.files, IsEmpty());
        EXPECT_EQ(uninstalled(app, false).status, OutcomeStatus::succeeded);
        EXPECT_FALSE(present(app.bundleURL));
    }
    EXPECT_TRUE(present(script));
    EXPECT_TRUE(present(notes));
    EXPECT_TRUE(present(folder));
    EXPECT_TRUE(present(administered)) << "an image without its name is known only in the home folder";

    const struct {
        const char* id;
        QString refusal;
    } refused[] = {
        {"ssh", "Kept by the safety rules: " + system.home.path() + "/.ssh/Key.AppImage"},
        {"theirs", "Kept by the safety rules: " + system.home.path() + "/Downloads/Theirs.AppImage"},
    };
    for (const auto& c : refused) {
        if (!chowned && QLatin1String(c.id) == QLatin1String("theirs"))
            continue;
        SCOPED_TRACE(c.id);
        const InstalledAppRecord& app = records.at(c.id);
        const CleanupItemOutcome outcome = uninstalled(app, false);
        EXPECT_EQ(outcome.status, OutcomeStatus::failed);
        EXPECT_EQ(outcome.message, c.refusal);
        EXPECT_TRUE(present(app.owner.files.front()));
        EXPECT_TRUE(present(app.bundleURL));
    }
}

// The parts go only as the entries the inventory found: an image or a linked launcher replaced
// since is left with its replacement, and the application keeps every other part too.
TEST_F(HandInstalledUninstall, AnImageOrLinkedLauncherReplacedSinceTheScanIsLeftAlone)
{
    const auto& kinds = ItemReplacement::kinds();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const QString id = QStringLiteral("image%1").arg(i);
        launcher(id, image("Downloads/" + id + ".AppImage").path(), "Stuff/" + id + ".desktop");
    }
    launcher("linked", image("Downloads/Linked.AppImage").path(), "Stuff/linked.desktop");
    const auto records = scanned();
    const auto relative = [&](const FileURL& url) { return QDir(system.fixture.path()).relativeFilePath(url.path()); };

    for (std::size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(kinds[i].name);
        const InstalledAppRecord& app = records.at(QStringLiteral("image%1").arg(i));
        const QString kept = ItemReplacement::replace(system.fixture, relative(app.owner.files.front()), kinds[i]);
        const CleanupItemOutcome outcome = uninstalled(app, i % 2 == 0);
        EXPECT_EQ(outcome.status, OutcomeStatus::failed);
        // A folder or a note in the image's place is no image at all, whatever the scan found.
        EXPECT_EQ(outcome.message, QLatin1String(kinds[i].name) != QLatin1String("a link")
                                       ? "Kept by the safety rules: " + app.owner.files.front().path()
                                       : QString::fromLatin1(changedSinceScanText));
        EXPECT_TRUE(system.fixture.exists(system.fixture.url(kept)));
        EXPECT_TRUE(present(app.bundleURL)) << "the launcher stays while its application does";
    }

    const InstalledAppRecord& linked = records.at("linked");
    const QString note = ItemReplacement::replace(system.fixture, relative(linked.bundleURL), kinds.front());
    const CleanupItemOutcome outcome = uninstalled(linked, true);
    EXPECT_EQ(outcome.status, OutcomeStatus::failed);
    EXPECT_EQ(outcome.message, QString::fromLatin1(changedSinceScanText));
    EXPECT_TRUE(present(system.fixture.url(note)));
    EXPECT_TRUE(present(linked.owner.files.front()));
    EXPECT_TRUE(present(system.home.appending("Stuff/linked.desktop")));
}

// An application kept in a folder of its own in ~/Applications is that folder where all it holds is
// the application's (here the image and the icon its launcher names): an image there goes with its
// folder.
TEST_F(HandInstalledUninstall, AnImageInsideAnApplicationsFolderGoesWithTheFolder)
{
    const FileURL file = image("Applications/Foo/Foo.AppImage");
    const FileURL icon = system.fixture.file("home/Applications/Foo/foo.png", 100);
    system.userEntry("foo.desktop", UninstallerFixture::entry("foo", "\"" + file.path() + "\" %U", "Icon=" + icon.native() + "\n"));
    const InstalledAppRecord app = scanned().at("foo");
    ASSERT_EQ(app.owner.files, std::vector<FileURL>{system.home.appending("Applications/Foo")});

    const CleanupItemOutcome outcome = uninstalled(app, true);
    EXPECT_EQ(outcome.status, OutcomeStatus::succeeded) << outcome.message.value_or(QString()).toStdString();
    EXPECT_FALSE(present(system.home.appending("Applications/Foo")));
    EXPECT_TRUE(present(system.home.appending("Applications")));
}

// A folder that stays part way (a file in it cannot go) fails the uninstall, and its outcome counts
// what went of it, not nothing.
TEST_F(HandInstalledUninstall, AFolderThatStaysPartWayCountsWhatWentOfIt)
{
    const FileURL file = image("Applications/Foo/Foo.AppImage");
    const FileURL data = system.fixture.file("home/Applications/Foo/data.bin", 64 * 1024);
    const FileURL kept = system.fixture.file("home/Applications/Foo/keep", 100);
    system.userEntry("foo.desktop", UninstallerFixture::entry("foo", "\"" + file.path() + "\" --data " + data.path() + " --keep " + kept.path()));
    const InstalledAppRecord app = scanned().at("foo");
    const ImmutableFile immutable(kept);
    if (!immutable.isSet())
        GTEST_SKIP() << ImmutableFile::refused;
    const std::int64_t went = ApfsSizeCalculator::measureAllocatedBytes(file) + ApfsSizeCalculator::measureAllocatedBytes(data);

    const CleanupItemOutcome outcome = uninstalled(app, true);
    EXPECT_EQ(outcome.status, OutcomeStatus::failed);
    EXPECT_FALSE(present(file));
    EXPECT_TRUE(present(kept));
    EXPECT_EQ(outcome.reclaimedBytes, went);
}

// A launcher reaches its image the way a shell would: by a bare name through a link the user put in
// a folder of the search path, or through a shell's command line. The image goes with the launcher,
// and so does the user's link to it, which would lead nowhere without it.
TEST_F(HandInstalledUninstall, AnImageALauncherReachesThroughTheSearchPathOrAShellIsTheApplication)
{
    const FileURL prattle = image("Downloads/Prattle-3.1.AppImage");
    system.fixture.symlink("home/.local/bin/prattle", "../../Downloads/Prattle-3.1.AppImage");
    system.userEntry("prattle.desktop", UninstallerFixture::entry("Prattle", "prattle %U"));
    const FileURL gadget = image("bin/gadget");
    system.userEntry("gadget.desktop", UninstallerFixture::entry("Gadget", "env GDK_BACKEND=x11 gadget"));
    const FileURL shell = image("Apps/Shell Tool.AppImage");
    system.userEntry("shell.desktop",
                     UninstallerFixture::entry("Shell Tool", "sh -c " + *DesktopEntry::quoteExecArgument(
                                                                           "cd ~/Apps && exec \"./Shell Tool.AppImage\" \"$@\"")
                                                                + " shell %U"));
    // A link of the home folder leads to its image however the line names it: by its absolute path,
    // or by ~ in a shell's command line.
    const FileURL tool = image("Apps/Tool.AppImage");
    system.fixture.symlink("home/bin/tool", "../Apps/Tool.AppImage");
    system.userEntry("tool.desktop", UninstallerFixture::entry("Tool", system.home.path() + "/bin/tool %F"));
    const FileURL other = image("Apps/Other.AppImage");
    system.fixture.symlink("home/bin/other", "../Apps/Other.AppImage");
    system.userEntry("other.desktop", UninstallerFixture::entry("Other", "sh -c \"exec ~/bin/other\""));
    // A link the search path finds that leads out of the home folder names no file of the user's.
    system.fixture.fileWithContents("root/opt/Outside.AppImage", appImageBytes());
    system.fixture.symlink("home/bin/outside", system.root.appending("opt/Outside.AppImage").native());
    system.userEntry("outside.desktop", UninstallerFixture::entry("Outside", "outside"));
    const auto records = scanned();

    EXPECT_EQ(records.at("prattle").owner.files, (std::vector<FileURL>{prattle, system.home.appending(".local/bin/prattle")}));
    EXPECT_EQ(records.at("gadget").owner.files, std::vector<FileURL>{gadget});
    EXPECT_EQ(records.at("shell").owner.files, std::vector<FileURL>{shell});
    EXPECT_EQ(records.at("shell").executableName, "Shell Tool.AppImage");
    EXPECT_THAT(records.at("outside").owner.files, IsEmpty());
    EXPECT_EQ(records.at("tool").owner.files, (std::vector<FileURL>{tool, system.home.appending("bin/tool")}));
    EXPECT_EQ(records.at("other").owner.files, (std::vector<FileURL>{other, system.home.appending("bin/other")}));

    const CleanupItemOutcome outcome = uninstalled(records.at("prattle"), true);
    EXPECT_EQ(outcome.status, OutcomeStatus::succeeded) << outcome.message.value_or(QString()).toStdString();
    EXPECT_FALSE(present(prattle));
    EXPECT_FALSE(present(records.at("prattle").bundleURL));
    struct stat st {};
    EXPECT_NE(::lstat(system.home.appending(".local/bin/prattle").c_str(), &st), 0) << "the user's link went with it";

    const CleanupItemOutcome byPath = uninstalled(records.at("tool"), true);
    EXPECT_EQ(byPath.status, OutcomeStatus::succeeded) << byPath.message.value_or(QString()).toStdString();
    EXPECT_FALSE(present(tool));
    EXPECT_NE(::lstat(system.home.appending("bin/tool").c_str(), &st), 0);
}

// A launcher that starts its program through a wrapper (nohup, nice, setsid ... at the top of its
// line or in a shell's) is the program's: the program's folder is listed with it, no shortcut of
// the package the wrapper comes from, and its uninstall takes the folder, not only the launcher.
TEST_F(HandInstalledUninstall, AProgramStartedThroughAWrapperIsTheApplicationAndGoesWithItsLauncher)
{
    system.addPackage({.name = "coreutils", .essential = true,
                       .files = {{"/usr/bin/nohup", 100}, {"/usr/bin/nice", 100}, {"/usr/bin/timeout", 100}}});
    system.addPackage({.name = "util-linux", .files = {{"/usr/bin/setsid", 100}, {"/usr/bin/ionice", 100}}});
    const struct {
        const char* id;
        const char* wrapper; // before the program's path
    } cases[] = {
        {"nohup", "nohup"},
        {"nice", "nice -n 10"},
        {"setsid", "/usr/bin/setsid -f"},
        {"nested", "ionice -c 3 timeout 1h nohup"},
    };
    for (const auto& c : cases) {
        const QString folder = QStringLiteral(".local/opt/App-%1").arg(c.id);
        vendorData(folder);
        const FileURL program = image(folder + "/app");
        system.userEntry(QStringLiteral("%1.desktop").arg(c.id),
                         UninstallerFixture::entry(c.id, QString::fromLatin1(c.wrapper) + " " + program.path() + " %U"));
    }
    system.userEntry("shell.desktop", UninstallerFixture::entry("shell", "sh -c \"exec nice -n 5 ~/.local/opt/App-shell/app\""));
    system.fixture.file("home/.local/opt/App-shell/app", 1000);
    const auto records = scanned();

    for (const char* id : {"nohup", "nice", "setsid", "nested", "shell"}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(records.count(id));
        const InstalledAppRecord& app = records.at(id);
        const FileURL folder = system.home.appending(QStringLiteral(".local/opt/App-%1").arg(id));
        EXPECT_EQ(app.owner.files, std::vector<FileURL>{folder});
        EXPECT_EQ(app.shortcutOf, "") << "no shortcut of the wrapper's package";
        EXPECT_EQ(app.executableName, "app");
        EXPECT_GT(app.allocatedBytes, ApfsSizeCalculator::measureAllocatedBytes(app.bundleURL));

        const CleanupItemOutcome outcome = uninstalled(app, true);
        EXPECT_EQ(outcome.status, OutcomeStatus::succeeded) << outcome.message.value_or(QString()).toStdString();
        EXPECT_FALSE(present(folder));
        EXPECT_FALSE(present(app.bundleURL));
    }
}

// Whatever runner starts it (systemd-run --user, firejail, strace -f, a shell's command line), a
// program installed by hand that a launcher's line runs is the application: its folder (or, in
// ~/bin, the file itself) is listed with the launcher and goes with it, and the runner's package
// makes no shortcut of it. A tool not known to run what it is handed (one no launcher or table says
// anything of, one that is not installed, "script" whose words may be its log) keeps it: only the
// launcher goes.
TEST_F(HandInstalledUninstall, AProgramStartedThroughARunnerIsTheApplicationAndAnUnknownToolKeepsIt)
{
    // The tools are packages' commands: a launcher that only started one would be its shortcut.
    system.addPackage({.name = "systemd", .files = {{"/usr/bin/systemd-run", 100}}});
    system.addPackage({.name = "firejail", .files = {{"/usr/bin/firejail", 100}}});
    system.addPackage({.name = "strace", .files = {{"/usr/bin/strace", 100}}});
    system.addPackage({.name = "bsdutils", .files = {{"/usr/bin/script", 100}}});
    const QString h = system.home.path();
    const struct {
        const char* id;
        std::string exec; // "{P}" stands for the program at ~/.local/opt/App-<id>/app
        QString part;     // what goes with the launcher, below the home folder
        const char* program; // its name, as the line names it
    } cases[] = {
        {"systemd-run", "systemd-run --user --scope -p MemoryMax=1G {P} %U", ".local/opt/App-systemd-run", "app"},
        {"firejail", "firejail --profile=" + h.toStdString() + "/.local/opt/App-firejail/app.profile --net=none {P}",
         ".local/opt/App-firejail", "app"},
        {"strace", "strace -f -o /tmp/trace.log {P}", ".local/opt/App-strace", "app"},
        {"shell", "sh -c \"cd ~/.local/opt/App-shell && ./app\"", ".local/opt/App-shell", "app"},
        {"path", "firejail app-on-path", ".local/opt/App-path", "app-on-path"},
        {"bin", "systemd-run --user " + h.toStdString() + "/bin/own-tool", "bin/own-tool", "own-tool"},
    };
    const struct {
        const char* id;
        std::string exec;
    } keeping[] = {
        {"made-up", "zzlaunch --fast {P} --new-window"},
        {"installed-unknown", "zztool {P}"},
        {"script", "script -q -c \"{P} --x\" /dev/null"},
    };
    system.addPackage({.name = "zztool", .files = {{"/usr/bin/zztool", 100}}});
    const auto install = [&](const char* id, std::string exec) {
        const QString folder = QStringLiteral(".local/opt/App-%1").arg(id);
        vendorData(folder);
        system.fixture.fileWithContents("home/" + folder + "/app.profile", "net none\n");
        const FileURL program = image(folder + "/app");
        if (const auto at = exec.find("{P}"); at != std::string::npos)
            exec.replace(at, 3, program.native());
        system.userEntry(QStringLiteral("%1.desktop").arg(id), UninstallerFixture::entry(id, QString::fromStdString(exec)));
    };
    for (const auto& c : cases)
        install(c.id, c.exec);
    for (const auto& c : keeping)
        install(c.id, c.exec);
    system.fixture.symlink("home/.local/bin/app-on-path", "../opt/App-path/app");
    const FileURL ownTool = system.fixture.fileWithContents("home/bin/own-tool", "#!/bin/sh\nexec true\n", 0755);
    const auto records = scanned();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(records.count(c.id));
        const InstalledAppRecord& app = records.at(c.id);
        const FileURL part = system.home.appending(c.part);
        ASSERT_FALSE(app.owner.files.empty());
        EXPECT_EQ(app.owner.files.front(), part);
        EXPECT_EQ(app.shortcutOf, "") << "no shortcut of the tool's package";
        EXPECT_FALSE(app.programUntold);
        EXPECT_EQ(app.executableName, c.program);
        EXPECT_GT(app.allocatedBytes, ApfsSizeCalculator::measureAllocatedBytes(app.bundleURL));

        const CleanupItemOutcome outcome = uninstalled(app, true);
        EXPECT_EQ(outcome.status, OutcomeStatus::succeeded) << outcome.message.value_or(QString()).toStdString();
        EXPECT_FALSE(present(part));
        EXPECT_FALSE(present(app.bundleURL));
    }
    EXPECT_EQ(records.at("path").owner.files,
              (std::vector<FileURL>{system.home.appending(".local/opt/App-path"), system.home.appending(".local/bin/app-on-path")}));
    for (const auto& c : keeping) {
        SCOPED_TRACE(c.id);
        const InstalledAppRecord& app = records.at(c.id);
        const FileURL program = system.home.appending(QStringLiteral(".local/opt/App-%1/app").arg(c.id));
        EXPECT_THAT(app.owner.files, IsEmpty());
        EXPECT_TRUE(app.programUntold);
        EXPECT_EQ(app.keptProgram, (InstalledAppRecord::KeptProgram{program, InstalledAppRecord::KeptProgram::Reason::untold}));
        const CleanupItemOutcome outcome = uninstalled(app, true);
        EXPECT_EQ(outcome.status, OutcomeStatus::succeeded) << outcome.message.value_or(QString()).toStdString();
        EXPECT_TRUE(present(program));
        EXPECT_FALSE(present(app.bundleURL));
    }

    // In /opt the folder goes by the administrator, as any program installed there by hand does.
    const FileURL optProgram = system.fixture.fileWithContents("root/opt/Opt-App/bin/app", appImageBytes(), 0755);
    system.userEntry("opt.desktop", UninstallerFixture::entry("Opt", "firejail --fast " + optProgram.path()));
    const InstalledAppRecord opt = scanned().at("opt");
    EXPECT_EQ(opt.owner.files, std::vector<FileURL>{system.root.appending("opt/Opt-App")});
    EXPECT_TRUE(opt.owner.needsAdministrator);
    const auto outcomes = executor().uninstall(opt, {}, false, {}, {}, true);
    ASSERT_EQ(plans.size(), 1u);
    ASSERT_EQ(plans.front().appParts.size(), 1u);
    EXPECT_EQ(plans.front().appParts.front().url, system.root.appending("opt/Opt-App"));
}

// What a launcher only hands its program is no program installed by hand: a document, an option's
// value, a profile, a folder reached by "cd", a package's program in /opt, a text file that may run,
// a "~" no shell expands. Such a launcher takes nothing but itself, and Korvane says it cannot tell
// its program rather than give the launcher's size for the application's.
TEST_F(HandInstalledUninstall, WhatALauncherOnlyHandsItsProgramIsNoProgramOfItsOwn)
{
    image(".local/opt/App/app");
    system.fixture.fileWithContents("home/.local/opt/App/app.profile", "net none\n");
    system.fixture.fileWithContents("home/.local/opt/Docs/report.odt", "PK\x03\x04 mimetypeapplication/vnd.oasis.opendocument.text");
    const FileURL notes = system.fixture.fileWithContents("home/bin/notes", "bread, tea\n", 0755);
    const FileURL packaged = system.fixture.fileWithContents("root/opt/Packaged/bin/tool", appImageBytes(), 0755);
    system.addPackage({.name = "packaged", .files = {{"/opt/Packaged/bin/tool", 100}}});
    const std::string h = system.home.path().toStdString();
    const struct {
        const char* id;
        std::string exec;
    } cases[] = {
        {"document", "zzview " + h + "/.local/opt/Docs/report.odt"},
        {"option", "zzview --open=" + h + "/.local/opt/App/app"},
        {"profile", "zzjail --profile " + h + "/.local/opt/App/app.profile zzmissing"},
        {"cd", "sh -c \"cd ~/.local/opt/App && zzview --x\""},
        {"packaged", "zzview " + packaged.native()},
        {"text", "zzview " + notes.native()},
        {"tilde", "zzview ~/.local/opt/App/app"},
    };
    for (const auto& c : cases)
        system.userEntry(QStringLiteral("%1.desktop").arg(c.id), UninstallerFixture::entry(c.id, QString::fromStdString(c.exec)));
    const auto records = scanned();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(records.count(c.id));
        const InstalledAppRecord& app = records.at(c.id);
        EXPECT_THAT(app.owner.files, IsEmpty());
        EXPECT_TRUE(app.programUntold);
    }
}

// A file the launcher starts or hands on that is no application's program stays, and only the
// launcher goes; the record says which file stays and why before any run. A document: what a
// program opens as one of its kinds (its own launcher's MimeType, a parent kind counting: a shell
// script is also text/plain) or what one of the desktop's openers is handed; an editor handed a
// program of a kind it does not declare cannot tell. Out of place: a program where an uninstall
// takes none from (a folder below ~/bin, Documents, a link of ~/bin leading out of the home), which
// no longer makes the uninstall fail whole at the safety rules.
TEST_F(HandInstalledUninstall, AFileThatIsNoApplicationsProgramStaysAndOnlyTheLauncherGoes)
{
    system.systemEntry("org.xfce.mousepad.desktop",
                       UninstallerFixture::entry("Mousepad", "mousepad %U", "MimeType=text/plain;\n"));
    system.addPackage({.name = "mousepad",
                       .files = {{"/usr/bin/mousepad", 100}, {"/usr/share/applications/org.xfce.mousepad.desktop", 0}}});
    system.addPackage({.name = "systemd", .files = {{"/usr/bin/systemd-run", 100}}});
    system.addPackage({.name = "xdg-utils", .files = {{"/usr/bin/xdg-open", 100}}});
    system.addPackage({.name = "libglib2.0-bin", .files = {{"/usr/bin/gio", 100}}});
    system.addPackage({.name = "exo-utils", .files = {{"/usr/bin/exo-open", 100}}});
    system.systemEntry("xfce4-terminal.desktop", UninstallerFixture::entry("Terminal", "xfce4-terminal", "Categories=System;TerminalEmulator;\n"));
    system.addPackage({.name = "xfce4-terminal",
                       .files = {{"/usr/bin/xfce4-terminal", 100}, {"/usr/share/applications/xfce4-terminal.desktop", 0}}});
    system.systemEntry("nano.desktop", UninstallerFixture::entry("Nano", "nano %F", "Terminal=true\nMimeType=text/plain;\n"));
    system.addPackage({.name = "nano", .files = {{"/usr/bin/nano", 100}, {"/usr/share/applications/nano.desktop", 0}}});
    system.addPackage({.name = "coreutils", .essential = true, .files = {{"/usr/bin/cat", 100}}});
    system.addPackage({.name = "python3", .files = {{"/usr/bin/python3", 100}}});
    system.addPackage({.name = "sudo", .files = {{"/usr/bin/sudo", 100}}});
    script("home/bin/backup.sh");
    // A script Python runs whatever its mode, and a program of another folder it is handed.
    system.fixture.fileWithContents("home/.local/opt/Py/main.py", "import sys\n");
    const FileURL otherPy = system.fixture.fileWithContents("home/.local/opt/Other/other.py", "#!/usr/bin/python3\n", 0755);
    image(".local/opt/App/prog");
    image(".local/opt/Elf/prog");
    script("home/bin/work/tool");
    script("home/Documents/proj/run.sh");
    const FileURL optTool = system.fixture.fileWithContents("root/opt/Tool/tool", appImageBytes(), 0755);
    system.fixture.symlink("home/bin/tool", optTool.native());
    const QString h = system.home.path();
    using Reason = InstalledAppRecord::KeptProgram::Reason;
    const struct {
        const char* id;
        QString exec;
        QString kept; // below the home folder
        Reason reason;
    } cases[] = {
        {"editor", "mousepad " + h + "/bin/backup.sh", "bin/backup.sh", Reason::document},
        {"editor-in-shell", "sh -c \"mousepad ~/bin/backup.sh\"", "bin/backup.sh", Reason::document},
        {"editor-through-tool", "systemd-run --user mousepad " + h + "/bin/backup.sh", "bin/backup.sh", Reason::document},
        {"xdg-open", "xdg-open " + h + "/.local/opt/App/prog", ".local/opt/App/prog", Reason::document},
        {"gio-open", "gio open " + h + "/.local/opt/App/prog", ".local/opt/App/prog", Reason::document},
        {"exo-open", "exo-open " + h + "/.local/opt/App/prog", ".local/opt/App/prog", Reason::document},
        {"editor-given-a-program", "mousepad " + h + "/.local/opt/Elf/prog", ".local/opt/Elf/prog", Reason::untold},
        {"terminal-editor", "xfce4-terminal -x nano " + h + "/bin/backup.sh", "bin/backup.sh", Reason::document},
        {"terminal-pager", "xfce4-terminal --hold -x cat " + h + "/.local/opt/App/prog", ".local/opt/App/prog", Reason::untold},
        {"terminal-interpreter-script-arguments", "xfce4-terminal -x python3 " + h + "/.local/opt/Py/main.py " + h + "/.local/opt/Other/other.py",
         ".local/opt/Other/other.py", Reason::untold},
        {"terminal-no-command", "xfce4-terminal " + h + "/.local/opt/App/prog", ".local/opt/App/prog", Reason::untold},
        {"runner-editing", "sudo -u root --edit " + h + "/bin/backup.sh", "bin/backup.sh", Reason::untold},
        {"runner-editing-in-terminal", "xfce4-terminal -x sudo -e " + h + "/bin/backup.sh", "bin/backup.sh", Reason::untold},
        {"editor-not-installed", "gedit " + h + "/bin/backup.sh", "bin/backup.sh", Reason::untold},
        {"deeper", "systemd-run --user " + h + "/bin/work/tool", "bin/work/tool", Reason::outOfPlace},
        {"deeper-itself", h + "/bin/work/tool", "bin/work/tool", Reason::outOfPlace},
        {"documents", "systemd-run --user " + h + "/Documents/proj/run.sh", "Documents/proj/run.sh", Reason::outOfPlace},
        {"documents-unknown-tool", "zzlaunch " + h + "/Documents/proj/run.sh", "Documents/proj/run.sh", Reason::untold},
        {"linked-out", "tool", "bin/tool", Reason::outOfPlace},
        {"linked-out-handed", "systemd-run --user " + h + "/bin/tool", "bin/tool", Reason::outOfPlace},
    };
    for (const auto& c : cases)
        system.userEntry(QStringLiteral("%1.desktop").arg(c.id), UninstallerFixture::entry(c.id, c.exec));
    const auto records = scanned();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(records.count(c.id));
        const InstalledAppRecord& app = records.at(c.id);
        const FileURL kept = system.home.appending(c.kept);
        EXPECT_THAT(app.owner.files, IsEmpty());
        EXPECT_FALSE(app.owner.needsAdministrator);
        EXPECT_TRUE(app.programUntold);
        EXPECT_EQ(app.keptProgram, (InstalledAppRecord::KeptProgram{kept, c.reason}));
        const CleanupItemOutcome outcome = uninstalled(app, false);
        EXPECT_EQ(outcome.status, OutcomeStatus::succeeded) << outcome.message.value_or(QString()).toStdString();
        EXPECT_FALSE(present(app.bundleURL));
        EXPECT_TRUE(present(kept));
    }
    EXPECT_THAT(plans, IsEmpty()) << "nothing of /opt/Tool is the application's";
    EXPECT_TRUE(exists("root/opt/Tool/tool"));
}

// A launcher the administrator put among the system's opens a script kept in /opt: the plan the
// administrator approves takes the launcher, never the script's folder, which would go for good.
TEST_F(HandInstalledUninstall, AnAdministratorsLauncherOfADocumentInOptTakesOnlyTheLauncher)
{
    system.systemEntry("org.xfce.mousepad.desktop",
                       UninstallerFixture::entry("Mousepad", "mousepad %U", "MimeType=text/plain;\n"));
    system.addPackage({.name = "mousepad",
                       .files = {{"/usr/bin/mousepad", 100}, {"/usr/share/applications/org.xfce.mousepad.desktop", 0}}});
    const FileURL nightly = script("root/opt/Scripts/nightly-backup.sh");
    system.fixture.fileWithContents("root/opt/Scripts/hosts.txt", "10.0.0.1 nas\n");
    system.systemEntry("nightly.desktop", UninstallerFixture::entry("Nightly", "mousepad " + nightly.path()));
    const InstalledAppRecord app = scanned().at("nightly");
    EXPECT_THAT(app.owner.files, IsEmpty());
    EXPECT_TRUE(app.owner.needsAdministrator) << "its launcher is the system's";
    EXPECT_TRUE(app.programUntold);
    EXPECT_EQ(app.keptProgram, (InstalledAppRecord::KeptProgram{nightly, InstalledAppRecord::KeptProgram::Reason::document}));

    (void)executor().uninstall(app, {}, false, {}, {}, true);
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans.front().removeBundleURL, app.bundleURL);
    EXPECT_THAT(plans.front().appParts, IsEmpty());
    EXPECT_TRUE(exists("root/opt/Scripts/hosts.txt"));
}

// A terminal, an interpreter, a sandbox or a tool of the user's runs what it is handed, even where
// a launcher of its own declares kinds of file: the program it starts is the application and goes
// with its folder. A launcher's MimeType speaks for the program it is for, not for the tool before it.
TEST_F(HandInstalledUninstall, WhatATerminalOrASandboxIsHandedIsTheApplicationWhateverItsLaunchersDeclare)
{
    system.systemEntry("xfce4-terminal.desktop", UninstallerFixture::entry("Terminal", "xfce4-terminal",
                                                                           "Categories=System;TerminalEmulator;\nMimeType=text/plain;\n"));
    system.systemEntry("firejail-ui.desktop", UninstallerFixture::entry("Firejail", "firejail %f", "MimeType=text/plain;\n"));
    system.addPackage({.name = "xfce4-terminal",
                       .files = {{"/usr/bin/xfce4-terminal", 100}, {"/usr/share/applications/xfce4-terminal.desktop", 0}}});
    system.addPackage({.name = "firejail",
                       .files = {{"/usr/bin/firejail", 100}, {"/usr/share/applications/firejail-ui.desktop", 0}}});
    system.addPackage({.name = "systemd", .files = {{"/usr/bin/systemd-run", 100}}});
    const QString h = system.home.path();
    const struct {
        const char* id;
        QString exec;
        std::string extra;
    } cases[] = {
        {"terminal", "xfce4-terminal -x " + h + "/.local/opt/App-terminal/run.sh", {}},
        {"firejail", "firejail --net=none " + h + "/.local/opt/App-firejail/run.sh", {}},
        {"declaring", "systemd-run --user " + h + "/.local/opt/App-declaring/run.sh %F", "MimeType=text/plain;\n"},
    };
    for (const auto& c : cases) {
        script(QStringLiteral("home/.local/opt/App-%1/run.sh").arg(c.id));
        system.userEntry(QStringLiteral("%1.desktop").arg(c.id), UninstallerFixture::entry(c.id, c.exec, c.extra));
    }
    const auto records = scanned();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(records.count(c.id));
        const InstalledAppRecord& app = records.at(c.id);
        EXPECT_EQ(app.owner.files, std::vector<FileURL>{system.home.appending(QStringLiteral(".local/opt/App-%1").arg(c.id))});
        EXPECT_FALSE(app.programUntold);
        EXPECT_EQ(app.executableName, "run.sh");
    }
}

// A script of the user's own in ~/bin or ~/.local/bin that starts a program of an install folder
// is the user's wrapper, which stays: the program is the application where the wrapper's lines,
// read as its shell reads them, run it (handed as a word of the launcher, or named in the lines
// themselves), and goes with its folder. Where they hand it to an editor, or cannot be told to run
// it, only the launcher goes: the program, its folder and the wrapper stay. A wrapper handing on
// no such program is the application itself, as the user's own script.
TEST_F(HandInstalledUninstall, TheUsersOwnWrapperStaysAndTheProgramItsLinesRunIsTheApplication)
{
    system.systemEntry("geany.desktop", UninstallerFixture::entry("Geany", "geany %F", "MimeType=text/plain;text/x-shellscript;\n"));
    system.addPackage({.name = "geany", .files = {{"/usr/bin/geany", 100}, {"/usr/share/applications/geany.desktop", 0}}});
    const auto wrapper = [&](const QString& relative, const std::string& lines) {
        return system.fixture.fileWithContents("home/" + relative, "#!/bin/sh\n" + lines, 0755);
    };
    wrapper("bin/mywrap", "if [ \"$1\" = --flag ]; then shift; fi\nexec \"$@\"\n");
    wrapper("bin/start.sh", "cd \"$(dirname \"$1\")\" && exec \"$1\"\n");
    wrapper(".local/bin/start-a19", "exec ~/Applications/A19/prog \"$@\"\n");
    wrapper("bin/edit", "exec geany \"$@\"\n");
    wrapper("bin/opaque", "exec true\n");
    script("home/bin/other");
    const QString h = system.home.path();
    const struct {
        const char* id;
        QString exec;
        QString part; // below the home folder
    } cases[] = {
        {"A01", h + "/bin/mywrap --flag " + h + "/.local/opt/A01/prog", ".local/opt/A01"},
        {"A16", h + "/bin/start.sh " + h + "/.local/opt/A16/prog", ".local/opt/A16"},
        {"A17", "sh " + h + "/bin/start.sh " + h + "/.local/opt/A17/prog", ".local/opt/A17"},
        {"A18", "mywrap " + h + "/Applications/A18/prog", "Applications/A18"},
        {"A19", h + "/.local/bin/start-a19 %U", "Applications/A19"},
    };
    const struct {
        const char* id;
        QString exec;
        QString part;
        InstalledAppRecord::KeptProgram::Reason reason;
    } keeping[] = {
        {"A20", "edit " + h + "/Applications/A20/prog", "Applications/A20", InstalledAppRecord::KeptProgram::Reason::document},
        {"A21", h + "/bin/opaque " + h + "/.local/opt/A21/prog", ".local/opt/A21", InstalledAppRecord::KeptProgram::Reason::untold},
    };
    for (const auto& c : cases) {
        vendorData(c.part, "prog", 200 * 1024);
        image(c.part + "/prog");
        system.userEntry(QStringLiteral("%1.desktop").arg(c.id), UninstallerFixture::entry(c.id, c.exec));
    }
    for (const auto& c : keeping) {
        script("home/" + c.part + "/prog");
        system.userEntry(QStringLiteral("%1.desktop").arg(c.id), UninstallerFixture::entry(c.id, c.exec));
    }
    system.userEntry("own.desktop", UninstallerFixture::entry("own", h + "/bin/mywrap " + h + "/bin/other"));
    wrapper("bin/backup.sh", "rsync -a ~/Documents /media/backup\n");
    system.userEntry("backup.desktop", UninstallerFixture::entry("backup", "bash " + h + "/bin/backup.sh"));
    const auto records = scanned();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(records.count(c.id));
        const InstalledAppRecord& app = records.at(c.id);
        const FileURL folder = system.home.appending(c.part);
        EXPECT_EQ(app.owner.files, std::vector<FileURL>{folder});
        EXPECT_EQ(app.executableName, "prog");
        EXPECT_GT(app.allocatedBytes, 200 * 1024);
        const CleanupItemOutcome outcome = uninstalled(app, false);
        EXPECT_EQ(outcome.status, OutcomeStatus::succeeded) << outcome.message.value_or(QString()).toStdString();
        EXPECT_FALSE(present(folder));
    }
    for (const auto& c : keeping) {
        SCOPED_TRACE(c.id);
        const InstalledAppRecord& app = records.at(c.id);
        const FileURL program = system.home.appending(c.part + "/prog");
        EXPECT_THAT(app.owner.files, IsEmpty());
        EXPECT_TRUE(app.programUntold);
        EXPECT_EQ(app.keptProgram, (InstalledAppRecord::KeptProgram{program, c.reason}));
        const CleanupItemOutcome outcome = uninstalled(app, false);
        EXPECT_EQ(outcome.status, OutcomeStatus::succeeded) << outcome.message.value_or(QString()).toStdString();
        EXPECT_TRUE(present(program));
    }
    for (const char* tool : {"bin/mywrap", "bin/start.sh", ".local/bin/start-a19", "bin/edit", "bin/opaque"})
        EXPECT_TRUE(present(system.home.appending(tool))) << tool;
    EXPECT_EQ(records.at("own").owner.files, std::vector<FileURL>{system.home.appending("bin/mywrap")});
    // The user's own script that is the application is named as theirs before it goes.
    const FileURL backup = system.home.appending("bin/backup.sh");
    EXPECT_EQ(records.at("backup").owner.files, std::vector<FileURL>{backup});
    EXPECT_EQ(records.at("backup").usersOwnProgram, (InstalledAppRecord::UsersOwnProgram{backup, true}));
    EXPECT_EQ(records.at("A01").usersOwnProgram, std::nullopt);
}

// A prefix whose drive_c is a link (here to the home folder) names no folder of the program's: the
// launcher's Windows program lies among the user's documents. Only the launcher goes, and the row
// gives the launcher's size, not the documents'.
TEST_F(HandInstalledUninstall, AWinePrefixWhoseDriveIsALinkGivesNoFolderOfItsProgram)
{
    system.fixture.file("home/Documents/app.exe", 100000);
    system.fixture.file("home/Documents/thesis.odt", 800000);
    system.fixture.symlink("home/.wine/drive_c", "..");
    system.fixture.symlink("home/.wine/dosdevices/c:", "../drive_c");
    system.userEntry("app.desktop", UninstallerFixture::entry("App", "env WINEPREFIX=" + system.home.path()
                                                                         + "/.wine wine C:\\\\\\\\Documents\\\\\\\\app.exe"));
    const InstalledAppRecord app = scanned().at("app");
    EXPECT_THAT(app.owner.files, IsEmpty());
    EXPECT_EQ(app.winePrefix, system.home.appending(".wine"));
    EXPECT_TRUE(app.programUntold);
    EXPECT_LT(app.allocatedBytes, 100000);

    const CleanupItemOutcome outcome = uninstalled(app, false);
    EXPECT_EQ(outcome.status, OutcomeStatus::succeeded) << outcome.message.value_or(QString()).toStdString();
    EXPECT_FALSE(present(app.bundleURL));
    for (const char* stays : {"home/Documents/app.exe", "home/Documents/thesis.odt", "home/.wine/drive_c"})
        EXPECT_TRUE(exists(stays)) << stays;
}

// A Windows program Wine runs from the launchers Wine wrote for it (its Start Menu shortcuts in a
// folder of their own, "Start\ Menu" escaped, the program's folder as working folder; the launchers
// in "wine/Programs/Notepad++", as deep as Wine files them) is one application: its own
// folder in the prefix goes with its launchers and their shortcuts, to the Trash; Program Files,
// the prefix and its other programs stay. One whose folder cannot be told takes only its launcher.
TEST_F(HandInstalledUninstall, AWindowsProgramGoesWithItsFolderInItsWinePrefixAndNothingElseOfThePrefix)
{
    const FileURL prefix = system.home.appending(".wine");
    const FileURL drive = prefix.appending("drive_c");
    system.fixture.file("home/.wine/drive_c/Program Files/Notepad++/notepad++.exe", 1024 * 1024);
    system.fixture.file("home/.wine/drive_c/Program Files/Notepad++/uninstall.exe", 100000);
    system.fixture.file("home/.wine/drive_c/Program Files/Other/other.exe", 1000);
    system.fixture.file("home/.wine/drive_c/windows/notepad.exe", 1000);
    system.fixture.symlink("home/.wine/dosdevices/c:", "../drive_c");
    // What its installer recorded: the folder it installed, its uninstaller and its icon.
    system.fixture.fileWithContents("home/.wine/system.reg", R"reg(WINE REGISTRY Version 2
;; All keys relative to \\Machine

[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Notepad++] 1700000000
#time=1da0b3c0e2c3f20
"DisplayIcon"="C:\\Program Files\\Notepad++\\notepad++.exe"
"DisplayName"="Notepad++ (64-bit x64)"
"InstallLocation"="C:\\Program Files\\Notepad++"
"UninstallString"="\"C:\\Program Files\\Notepad++\\uninstall.exe\""
)reg");
    const QString menu = QStringLiteral("home/.wine/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/");
    const struct {
        const char* name;  // the launcher's, its shortcut's and its menu place
        const char* target;
    } shortcuts[] = {
        {"Notepad++/Notepad++", R"(C:\Program Files\Notepad++\notepad++.exe)"},
        {"Notepad++/Uninstall Notepad++", R"(C:\Program Files\Notepad++\uninstall.exe)"},
        {"Wine Notepad", R"(C:\windows\notepad.exe)"},
    };
    for (const auto& shortcut : shortcuts) {
        const QString name = QString::fromLatin1(shortcut.name);
        system.fixture.fileWithContents(menu + name + ".lnk", ShellLinkSample{.target = shortcut.target}.bytes().toStdString());
        QString windowsPath = R"(C:\ProgramData\Microsoft\Windows\Start Menu\Programs\)" + QString(name).replace(u'/', u'\\') + ".lnk";
        // As the desktop file keeps it: each backslash doubled for Exec, then again for the file.
        const QString written = windowsPath.replace(u'\\', QStringLiteral("\\\\\\\\")).replace(u' ', QStringLiteral("\\\\ "));
        system.userEntry("wine/Programs/" + name + ".desktop",
                         UninstallerFixture::entry(name.section(u'/', -1), "env WINEPREFIX=\"" + prefix.path() + "\" wine-stable " + written,
                                                   "Path=" + prefix.native() + "/dosdevices/c:/Program Files/Notepad++\n"));
    }
    system.addPackage({.name = "wine", .files = {{"/usr/bin/wine-stable", 100}}});
    const auto records = scanned();
    const FileURL folder = drive.appending("Program Files/Notepad++");
    const FileURL shortcut = drive.appending("ProgramData/Microsoft/Windows/Start Menu/Programs/Notepad++/Notepad++.lnk");
    const FileURL uninstallShortcut = drive.appending("ProgramData/Microsoft/Windows/Start Menu/Programs/Notepad++/Uninstall Notepad++.lnk");

    ASSERT_TRUE(records.count("wine-Programs-Notepad++-Notepad++"));
    EXPECT_FALSE(records.count("wine-Programs-Notepad++-Uninstall Notepad++")) << "one application with two launchers";
    const InstalledAppRecord& app = records.at("wine-Programs-Notepad++-Notepad++");
    EXPECT_EQ(app.owner.files, (std::vector<FileURL>{folder, shortcut, uninstallShortcut}));
    EXPECT_EQ(app.otherLaunchers.size(), 1u);
    EXPECT_EQ(app.winePrefix, prefix);
    EXPECT_EQ(app.shortcutOf, "") << "Wine only starts it";
    EXPECT_EQ(app.executableName, "notepad++.exe");
    EXPECT_FALSE(app.programUntold);
    EXPECT_FALSE(app.owner.needsAdministrator);
    EXPECT_GT(app.allocatedBytes, 1024 * 1024);

    const InstalledAppRecord& builtIn = records.at("wine-Programs-Wine Notepad");
    EXPECT_THAT(builtIn.owner.files, IsEmpty()) << "a program of Wine's own has no folder of its own";
    EXPECT_EQ(builtIn.winePrefix, prefix);
    EXPECT_TRUE(builtIn.programUntold);

    const CleanupItemOutcome outcome = uninstalled(app, false);
    EXPECT_EQ(outcome.status, OutcomeStatus::succeeded) << outcome.message.value_or(QString()).toStdString();
    for (const FileURL& gone : {folder, shortcut, uninstallShortcut, app.bundleURL, app.otherLaunchers.front().url})
        EXPECT_FALSE(present(gone)) << gone.path().toStdString();
    for (const FileURL& stays : {drive.appending("Program Files/Other/other.exe"), drive.appending("windows/notepad.exe"),
                                 drive.appending("ProgramData/Microsoft/Windows/Start Menu/Programs/Wine Notepad.lnk"), prefix})
        EXPECT_TRUE(present(stays)) << stays.path().toStdString();
    EXPECT_THAT(trashed, ::testing::Contains(folder));
}

// A launcher in a subfolder of the user's launchers (Wine files a Windows program's as
// "wine/Programs/<App>.desktop", the menu's id "wine-Programs-<App>") goes as a launcher directly
// in the folder does, with the program it runs; the subfolders stay.
TEST_F(HandInstalledUninstall, ALauncherInASubfolderOfTheUsersLaunchersGoesWithItsProgram)
{
    system.fixture.file("home/.local/opt/Notes/lib/data.bin", 100000);
    const FileURL program = image(".local/opt/Notes/notes");
    const FileURL entry = system.userEntry("wine/Programs/Notes.desktop", UninstallerFixture::entry("Notes", program.path()));
    const FileURL shallower = system.userEntry("wine/Sketch.desktop",
                                            UninstallerFixture::entry("Sketch", image("Downloads/Sketch.AppImage").path()));
    const auto records = scanned();
    ASSERT_TRUE(records.count("wine-Programs-Notes"));
    ASSERT_TRUE(records.count("wine-Sketch"));

    for (const auto& [id, permanently] : {std::pair{"wine-Programs-Notes", false}, std::pair{"wine-Sketch", true}}) {
        SCOPED_TRACE(id);
        const InstalledAppRecord& app = records.at(id);
        ASSERT_EQ(app.owner.files.size(), 1u);
        const CleanupItemOutcome outcome = uninstalled(app, permanently);
        EXPECT_EQ(outcome.status, OutcomeStatus::succeeded) << outcome.message.value_or(QString()).toStdString();
        EXPECT_FALSE(present(app.owner.files.front()));
        EXPECT_FALSE(present(app.bundleURL));
    }
    EXPECT_FALSE(present(entry));
    EXPECT_FALSE(present(shallower));
    EXPECT_TRUE(present(system.home.appending(".local/share/applications/wine/Programs")));
}

// The user's links in ~/bin and ~/.local/bin that lead to an application's image or into its
// folder go with it (to the Trash as the links, or for good as the run says), named among its files
// before it goes; a link to anything else (also into a folder whose name only begins with the
// application's), one that is not the user's, one into a part another launcher keeps, and one in a
// program folder reached through a link stay.
TEST_F(HandInstalledUninstall, TheUsersLinksToTheApplicationInTheProgramFoldersGoWithIt)
{
    const FileURL viewer = image("Apps/Viewer.AppImage");
    system.fixture.symlink("home/bin/viewer", "../Apps/Viewer.AppImage");
    system.fixture.symlink("home/.local/bin/view", system.home.appending("bin/viewer").native()); // a link to the link
    system.fixture.symlink("home/.local/bin/elsewhere", system.home.appending("Apps/Other.AppImage").native());
    image("Apps/Other.AppImage");
    launcher("viewer", viewer.path());
    const FileURL suite = system.fixture.fileWithContents("home/.local/opt/Suite/bin/suite", "#!/bin/sh\nexec \"$(dirname \"$0\")/helper\"\n", 0755);
    InstallationSamples::archived(suite);
    InstallationSamples::archived(system.fixture.file("home/.local/opt/Suite/bin/helper", 100)); // what its start script runs
    // The bin is an installation's own; its lib came with it.
    InstallationSamples::archived(system.fixture.file("home/.local/opt/Suite/lib/suite.dat", 100));
    system.fixture.symlink("home/.local/bin/suite", "../opt/Suite/bin/suite");
    system.fixture.symlink("home/.local/bin/suite-helper", "../opt/Suite/bin/helper");
    image(".local/opt/SuiteX/bin/x");
    system.fixture.symlink("home/.local/bin/suite-x", "../opt/SuiteX/bin/x");
    launcher("suite", suite.path());
    const auto records = scanned();
    const FileURL viewerLink = system.home.appending("bin/viewer");
    const FileURL viewLink = system.home.appending(".local/bin/view");
    const FileURL suiteFolder = system.home.appending(".local/opt/Suite");

    const InstalledAppRecord& app = records.at("viewer");
    EXPECT_EQ(app.owner.files, (std::vector<FileURL>{viewer, viewLink, viewerLink}));
    const AppBundleInspection inspection = SystemComponentScanner::inspectBundle(app, {}, system.locations(), system.root);
    std::vector<FileURL> listed;
    for (const AppOwnedItem& item : inspection.ownFiles)
        listed.push_back(*item.url);
    EXPECT_THAT(listed, ElementsAre(viewer, viewLink, viewerLink, app.bundleURL)) << "named before it goes";
    ASSERT_TRUE(inspection.removalPlan.has_value());
    const auto outcomes = executor().uninstall(app, {}, false, {}, {}, true, {}, inspection.removalPlan);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded) << outcomes[0].message.value_or(QString()).toStdString();
    EXPECT_THAT(trashed, ElementsAre(viewer, viewLink, viewerLink, app.bundleURL));
    struct stat st {};
    EXPECT_NE(::lstat(viewerLink.c_str(), &st), 0);
    EXPECT_EQ(::lstat(system.home.appending(".local/bin/elsewhere").c_str(), &st), 0) << "a link to something else stays";

    // Into a folder: the links go with it, for good when the run says so, unless another launcher
    // keeps the part they lead to.
    const InstalledAppRecord& folderApp = records.at("suite");
    const FileURL suiteLink = system.home.appending(".local/bin/suite");
    const FileURL helperLink = system.home.appending(".local/bin/suite-helper");
    EXPECT_EQ(folderApp.owner.files, (std::vector<FileURL>{suiteFolder, suiteLink, helperLink}));
    // Another application's launcher, made since, keeps the folder, also when a tool no table
    // names starts the program in it from a shell's line.
    for (const QString& exec : {"\"" + suiteFolder.path() + "/bin/helper\"", QStringLiteral("sh -c \"cd ~/.local/opt/Suite/bin && zzlaunch ./helper\"")}) {
        SCOPED_TRACE(exec.toStdString());
        system.userEntry("helper.desktop", UninstallerFixture::entry("Helper", exec));
        const AppBundleInspection kept = SystemComponentScanner::inspectBundle(folderApp, {}, system.locations(), system.root);
        ASSERT_TRUE(kept.removalPlan.has_value());
        EXPECT_EQ(kept.removalPlan->kept, (std::vector<FileURL>{suiteFolder, suiteLink, helperLink}));
    }
    QFile::remove(system.home.appending(".local/share/applications/helper.desktop").path());
    const AppBundleInspection alone = SystemComponentScanner::inspectBundle(folderApp, {}, system.locations(), system.root);
    const auto folderOutcomes = executor().uninstall(folderApp, {}, true, {}, {}, true, {}, alone.removalPlan);
    ASSERT_EQ(folderOutcomes.size(), 1u);
    EXPECT_EQ(folderOutcomes[0].status, OutcomeStatus::succeeded) << folderOutcomes[0].message.value_or(QString()).toStdString();
    EXPECT_FALSE(present(suiteFolder));
    EXPECT_NE(::lstat(suiteLink.c_str(), &st), 0);
    EXPECT_NE(::lstat(helperLink.c_str(), &st), 0);
    EXPECT_EQ(::lstat(system.home.appending(".local/bin/suite-x").c_str(), &st), 0) << "a link into SuiteX is none of Suite's";
}

// A link of the user's is taken only as the link it was: one replaced since by a file keeps the
// application whole, and a program folder reached through a link is no place of its links.
TEST_F(HandInstalledUninstall, AProgramLinkGoesOnlyAsTheLinkItWasInAFolderOfItsOwn)
{
    const FileURL first = image("Apps/First.AppImage");
    system.fixture.symlink("home/bin/first", "../Apps/First.AppImage");
    launcher("first", first.path());
    const InstalledAppRecord app = scanned().at("first");
    const FileURL link = system.home.appending("bin/first");
    ASSERT_EQ(app.owner.files, (std::vector<FileURL>{first, link}));
    QFile::remove(link.path());
    system.fixture.fileWithContents("home/bin/first", "#!/bin/sh\n"); // the user's own script now
    const CleanupItemOutcome outcome = uninstalled(app, true);
    EXPECT_EQ(outcome.status, OutcomeStatus::failed);
    EXPECT_TRUE(present(first));
    EXPECT_TRUE(present(link));
    EXPECT_TRUE(present(app.bundleURL));

    // ~/.local/bin kept elsewhere (a dotfiles folder) and linked in: its links are not taken.
    const FileURL second = image("Apps/Second.AppImage");
    system.fixture.symlink("home/dotfiles/bin/second", system.home.appending("Apps/Second.AppImage").native());
    system.fixture.symlink("home/.local/bin", system.home.appending("dotfiles/bin").native());
    launcher("second", second.path());
    EXPECT_EQ(scanned().at("second").owner.files, std::vector<FileURL>{second});
}
