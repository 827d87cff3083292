// A vendor's folder of several programs: the application installed by hand takes its program's own
// folder and the folders above it that hold no other program, never the vendor's other programs,
// their command links or the vendor's folder; where it stops below the folder taken whole before,
// its record names what stays.
#include "NimbraCoreTests/Uninstaller/UninstallTestSupport.h"

#include "NimbraCore/Uninstaller/Inventory/InstalledAppScanner.h"
#include "TestSupport/AppImageSample.h"
#include "TestSupport/InstallationSamples.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <map>
#include <sys/stat.h>

using ::testing::IsEmpty;
using SharedFolder = InstalledAppRecord::SharedFolder;
using Staying = InstalledAppRecord::StayingEntry::Reason;

namespace {

class VendorFolderUninstall : public UninstallTest {
protected:
    // An executable program (an ELF file, no AppImage) at `relative` below the fixture ("home/..."
    // or "root/...").
    FileURL program(const QString& relative, std::size_t size = 4096)
    {
        std::string elf = appImageBytes(2, size);
        elf[8] = elf[9] = elf[10] = '\0';
        return system.fixture.fileWithContents(relative, elf, 0755);
    }
};

} // namespace

// ~/Applications/Vendor/App1/app1 beside ~/Applications/Vendor/Tool2/tool2 (linked as
// ~/.local/bin/tool2), and the same in ~/.local/opt: App1's uninstall takes App1 to the Trash, sized
// as App1; Tool2, its link and the vendor's folder stay, and the record names Tool2.
TEST_F(VendorFolderUninstall, AVendorsOtherProgramItsLinkAndTheVendorFolderStayInTheHome)
{
    for (const QString& place : {QStringLiteral("Applications"), QStringLiteral(".local/opt")}) {
        SCOPED_TRACE(place.toStdString());
        const QString vendor = "home/" + place + "/Vendor";
        const FileURL app1 = program(vendor + "/App1/app1");
        system.fixture.file(vendor + "/App1/app1.dat", 100);
        const FileURL tool2 = program(vendor + "/Tool2/tool2", 1024 * 1024);
        const FileURL link = system.fixture.symlink("home/.local/bin/tool2", tool2.native());
        system.userEntry("app1.desktop", UninstallerFixture::entry("App1", app1.path() + " --data " + app1.path() + ".dat"));

        const InstalledAppRecord app = scanned().at("app1");
        const FileURL vendorFolder = system.fixture.url(vendor);
        const FileURL own = vendorFolder.appending("App1");
        EXPECT_EQ(app.owner.files, std::vector<FileURL>{own});
        EXPECT_EQ(app.sharedFolder, (SharedFolder{vendorFolder, {{vendorFolder.appending("Tool2"), Staying::folder}}, own, false}));
        EXPECT_FALSE(app.programUntold);
        EXPECT_LT(app.allocatedBytes, 1024 * 1024) << "sized as its own folder";

        const auto outcomes = executor().uninstall(app, {}, false, {}, {}, true);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded) << outcomes[0].message.value_or(QString()).toStdString();
        EXPECT_FALSE(present(own));
        EXPECT_FALSE(present(app.bundleURL));
        for (const FileURL& stays : {tool2, link, vendorFolder})
            EXPECT_TRUE(present(stays)) << stays.path().toStdString();
        ASSERT_TRUE(std::filesystem::remove(link.native()));
    }
}

// A folder whose other entries its installation shows as its own (the folders of a prefix's layout
// beside its bin) is the application's whole, in the home and in /opt; a link of the user's to a
// program elsewhere keeps it, and its bin goes alone.
TEST_F(VendorFolderUninstall, AFolderWhoseOtherEntriesItsInstallationShowsAsItsOwnIsTheApplicationsWhole)
{
    // Each installation's files arrived together, as an extractor leaves them.
    const FileURL home = program("home/.local/opt/Notes/bin/notes");
    InstallationSamples::archived(home);
    InstallationSamples::archived(system.fixture.file("home/.local/opt/Notes/share/notes/data.bin", 10000));
    InstallationSamples::archived(system.fixture.fileWithContents("home/.local/opt/Notes/lib/libnotes.so", appImageBytes())); // may not run
    const FileURL link = system.fixture.symlink("home/.local/opt/Linked/python3", "/usr/bin/python3");
    const FileURL linked = program("home/.local/opt/Linked/bin/linked");
    system.userEntry("linked.desktop", UninstallerFixture::entry("Linked", linked.path()));
    system.userEntry("notes.desktop", UninstallerFixture::entry("Notes", home.path()));
    const FileURL opt = program("root/opt/Paint/bin/paint");
    InstallationSamples::archived(opt);
    InstallationSamples::archived(system.fixture.file("root/opt/Paint/share/brushes.bin", 10000));
    system.userEntry("paint.desktop", UninstallerFixture::entry("Paint", opt.path()));

    const auto records = scanned();
    EXPECT_EQ(records.at("notes").owner.files, std::vector<FileURL>{system.home.appending(".local/opt/Notes")});
    EXPECT_EQ(records.at("notes").sharedFolder, std::nullopt);
    EXPECT_EQ(records.at("paint").owner.files, std::vector<FileURL>{system.root.appending("opt/Paint")});
    EXPECT_EQ(records.at("paint").sharedFolder, std::nullopt);
    const FileURL linkedFolder = system.home.appending(".local/opt/Linked");
    EXPECT_EQ(records.at("linked").owner.files, std::vector<FileURL>{linkedFolder.appending("bin")});
    EXPECT_EQ(records.at("linked").sharedFolder, (SharedFolder{linkedFolder, {{link, Staying::link}}, linkedFolder.appending("bin")}));
}

// As root, /opt/Vendor/App1/app1 beside /opt/Vendor/Tool2/tool2 (linked as /usr/local/bin/tool2):
// the administrator removes nothing in /opt but a folder directly in it, so App1's folder cannot
// go alone: only its launcher goes, and the record says what stays and why. The vendor's folder,
// Tool2 and its link stay. So it is beside a program that only a launcher names.
TEST_F(VendorFolderUninstall, AsRootOnlyTheLauncherGoesWhereTheApplicationsFolderLiesInAVendorsFolder)
{
    const FileURL app1 = program("root/opt/Vendor/App1/app1");
    const FileURL tool2 = program("root/opt/Vendor/Tool2/tool2");
    const FileURL link = system.fixture.symlink("root/usr/local/bin/tool2", tool2.native());
    const FileURL launcher = system.systemEntry("app1.desktop", UninstallerFixture::entry("App1", app1.path()),
                                                QStringLiteral("usr/local/share/applications"));
    // A program only a launcher names (Java's) keeps its vendor's folder too.
    const FileURL editor = program("root/opt/Suite/Editor/editor");
    system.fixture.file("root/opt/Suite/Viewer/viewer.jar", 100);
    system.userEntry("editor.desktop", UninstallerFixture::entry("Editor", editor.path()));
    system.systemEntry("viewer.desktop", UninstallerFixture::entry("Viewer", "java -jar " + system.root.path() + "/opt/Suite/Viewer/viewer.jar"),
                       QStringLiteral("usr/local/share/applications"));
    const auto records = scanned();
    const FileURL suite = system.root.appending("opt/Suite");
    EXPECT_THAT(records.at("editor").owner.files, IsEmpty());
    EXPECT_EQ(records.at("editor").sharedFolder,
              (SharedFolder{suite, {{suite.appending("Viewer"), Staying::folder}}, suite.appending("Editor"), true}));

    const InstalledAppRecord& app = records.at("app1");
    const FileURL vendor = system.root.appending("opt/Vendor");
    EXPECT_THAT(app.owner.files, IsEmpty());
    EXPECT_EQ(app.sharedFolder, (SharedFolder{vendor, {{vendor.appending("Tool2"), Staying::folder}}, vendor.appending("App1"), true}));
    EXPECT_TRUE(app.programUntold) << "only the launcher goes";
    EXPECT_TRUE(app.owner.needsAdministrator);

    answer = allRemoved;
    const auto outcomes = executor().uninstall(app, {}, false, {}, {}, true);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded) << outcomes[0].message.value_or(QString()).toStdString();
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_THAT(plans.front().appParts, IsEmpty()) << "nothing in /opt";
    EXPECT_EQ(plans.front().removeBundleURL, launcher);
    for (const FileURL& stays : {app1, tool2, link, vendor})
        EXPECT_TRUE(present(stays)) << stays.path().toStdString();
}

// Wine's prefixes have the same shape: Program Files\Vendor\App1 beside Program Files\Vendor\Tool2
// (any "*.exe" is a program there) gives App1 alone, with Tool2 named; a program in a
// "Common Files", wherever it lies, has no folder of its own; a vendor folder of data beside the
// program is the application's.
TEST_F(VendorFolderUninstall, InAWinePrefixTheVendorsOtherProgramAndCommonFilesStay)
{
    const FileURL prefix = system.home.appending(".wine");
    const FileURL programs = prefix.appending("drive_c/Program Files");
    system.fixture.symlink("home/.wine/dosdevices/c:", "../drive_c");
    for (const char* file : {"Vendor/App1/app1.exe", "Vendor/Tool2/tool2.exe", "Vendor/Common Files/Updater/update.exe",
                             "Solo/bin/solo.exe", "Solo/data/levels.pak", "Common Files/Vendor/shared.exe"})
        InstallationSamples::archived(system.fixture.file("home/.wine/drive_c/Program Files/" + QString::fromLatin1(file), 1000));
    const struct {
        const char* id;
        const char* windowsPath;
    } launchers[] = {
        {"app1", R"(C:\Program Files\Vendor\App1\app1.exe)"},
        {"updater", R"(C:\Program Files\Vendor\Common Files\Updater\update.exe)"},
        {"shared", R"(C:\Program Files\Common Files\Vendor\shared.exe)"},
        {"solo", R"(C:\Program Files\Solo\bin\solo.exe)"},
    };
    for (const auto& l : launchers) {
        const QString written = QString::fromLatin1(l.windowsPath).replace(u'\\', QStringLiteral("\\\\\\\\")).replace(u' ', QStringLiteral("\\\\ "));
        system.userEntry(QString::fromLatin1(l.id) + ".desktop",
                         UninstallerFixture::entry(l.id, "env WINEPREFIX=\"" + prefix.path() + "\" wine " + written));
    }
    const auto records = scanned();

    const InstalledAppRecord& app1 = records.at("app1");
    EXPECT_EQ(app1.owner.files, std::vector<FileURL>{programs.appending("Vendor/App1")});
    EXPECT_EQ(app1.sharedFolder,
              (SharedFolder{programs.appending("Vendor"),
                            {{programs.appending("Vendor/Common Files"), Staying::folder}, {programs.appending("Vendor/Tool2"), Staying::folder}},
                            programs.appending("Vendor/App1"), false}));
    for (const char* id : {"updater", "shared"}) {
        SCOPED_TRACE(id);
        EXPECT_THAT(records.at(id).owner.files, IsEmpty());
        EXPECT_TRUE(records.at(id).programUntold);
    }
    EXPECT_EQ(records.at("solo").owner.files, std::vector<FileURL>{programs.appending("Solo")});
    EXPECT_EQ(records.at("solo").sharedFolder, std::nullopt);

    const auto outcomes = executor().uninstall(app1, {}, false, {}, {}, true);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded) << outcomes[0].message.value_or(QString()).toStdString();
    EXPECT_FALSE(present(programs.appending("Vendor/App1")));
    EXPECT_TRUE(present(programs.appending("Vendor/Tool2/tool2.exe")));
}

// A folder of separate programs, and a vendor's folder whose other product is of any kind: the
// uninstall takes the application's program (or its own folder) only, and the record names what
// stays. A bin directly in the place or one no installation shows as its own, a folder of
// AppImages, a vendor folder beside a bin, a Java archive nothing names.
TEST_F(VendorFolderUninstall, AFolderOfSeparateProgramsOrAnotherProductOfAnyKindStays)
{
    const std::string image = appImageBytes();
    const struct {
        const char* id;
        QString program;         // below the home folder; the launcher runs it
        std::vector<QString> others; // other programs, below the home folder
        QString goes;            // what the uninstall takes, below the home folder
        QString shared;          // the folder that stays
        bool separate;
    } cases[] = {
        {"bin", "Applications/bin/app", {"Applications/bin/xxd"}, "Applications/bin/app", "Applications/bin", true},
        {"images", "Applications/AppImages/One.AppImage", {"Applications/AppImages/Two.AppImage"},
         "Applications/AppImages/One.AppImage", "Applications/AppImages", true},
        {"vendor-bin", ".local/opt/Vendor/bin/app", {".local/opt/Vendor/Tool2/tool2"}, ".local/opt/Vendor/bin", ".local/opt/Vendor", false},
        {"jar", ".local/opt/Suite/App/app", {".local/opt/Suite/Other/other.jar"}, ".local/opt/Suite/App", ".local/opt/Suite", false},
    };
    for (const auto& c : cases) {
        const bool appImage = c.program.endsWith(".AppImage");
        const FileURL url = system.fixture.fileWithContents("home/" + c.program, appImage ? image : std::string("#!/bin/sh\n"), 0755);
        for (const QString& other : c.others) {
            const FileURL made = system.fixture.fileWithContents("home/" + other, appImage ? image : std::string("#!/bin/sh\n"));
            if (!other.endsWith(".jar"))
                ::chmod(made.c_str(), 0755);
        }
        system.userEntry(QStringLiteral("%1.desktop").arg(c.id), UninstallerFixture::entry(c.id, url.path()));
    }
    const auto records = scanned();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const InstalledAppRecord& app = records.at(c.id);
        const FileURL goes = system.home.appending(c.goes);
        const FileURL shared = system.home.appending(c.shared);
        EXPECT_EQ(app.owner.files, std::vector<FileURL>{goes});
        ASSERT_TRUE(app.sharedFolder.has_value());
        EXPECT_EQ(app.sharedFolder->folder, shared);
        EXPECT_EQ(app.sharedFolder->own, goes);
        EXPECT_EQ(app.sharedFolder->programAlone, c.separate);
        const auto outcomes = executor().uninstall(app, {}, false, {}, {}, true);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded) << outcomes[0].message.value_or(QString()).toStdString();
        EXPECT_FALSE(present(goes));
        for (const QString& other : c.others)
            EXPECT_TRUE(present(system.home.appending(other))) << other.toStdString();
    }

    // As root, a program in /opt/bin beside another: only the launcher goes.
    const FileURL optApp = program("root/opt/bin/app");
    program("root/opt/bin/tool");
    system.systemEntry("optbin.desktop", UninstallerFixture::entry("OptBin", optApp.path()), QStringLiteral("usr/local/share/applications"));
    const InstalledAppRecord opt = scanned().at("optbin");
    EXPECT_THAT(opt.owner.files, IsEmpty());
    EXPECT_TRUE(opt.programUntold);
    EXPECT_EQ(opt.sharedFolder,
              (SharedFolder{system.root.appending("opt/bin"), {{system.root.appending("opt/bin/tool"), Staying::program}}, optApp, true, true}));
}
