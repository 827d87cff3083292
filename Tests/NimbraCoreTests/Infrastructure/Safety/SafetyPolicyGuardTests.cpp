/*
 * Checks the deletion guard against small real folder trees, path by path, and pins which refusal
 * each deletion context gives. A test lays out files below a fixture home, builds a guard for one
 * context and compares the code of the thrown violation with the expected one, the empty string
 * meaning that nothing was thrown. Near misses stand beside the admitted paths (another case, a
 * link, a sibling, a folder in place of a file), so that a rule that grows too wide fails here.
 * Several tests change the tree between calls, because verdicts must follow what is on disk at
 * that moment.
 */
#include "NimbraCoreTests/Infrastructure/Safety/SafetyTestSupport.h"
#include "TestSupport/AppImageSample.h"
#include "TestSupport/FixtureHome.h"
#include "TestSupport/MachineFixture.h"
#include "TestSupport/PolicyAcceptedFolder.h"

#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

using Case = DeletionOperationContext::Case;

namespace {

// Gives each test a fresh fixture with a home folder in it, and guards that take that folder for
// the user's home.
class SafetyGuard : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip raised in SetUp also keeps the test body from running, so no test has to repeat
        // this check.
        if (PolicyAcceptedFolder::liesInSystemFolder(fixture.path()))
            GTEST_SKIP() << "the test program lies in a system folder: " << fixture.path().toStdString();
    }

    // The running set holds paths of executables in use; left empty, no folder is locked. The
    // system root is the real "/".
    [[nodiscard]] SafetyPolicyGuard guard(DeletionOperationContext context, QSet<QString> running = {}) const
    {
        return SafetyPolicyGuard(std::move(context), home, FileURL::fromPath("/"), std::move(running));
    }

    // Turns a verdict into a comparable string. The location is dropped, so a resolve that returns
    // no location also reads as ""; tests that care about the difference call resolve themselves.
    QString refusal(const SafetyPolicyGuard& g, const FileURL& url) const
    {
        return refusalOf([&] { (void)g.resolve(url); });
    }

    // Must stay declared before home, whose initializer uses it: members are initialized in order
    // of declaration.
    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
    FileURL home = fixture.folder("home");
};

} // namespace

TEST_F(SafetyGuard, DotComponentsAreRefusedNeverResolved)
{
    // Both folders exist, so the dotted path below would open without trouble; it is refused for
    // its ".." and not for a missing folder.
    fixture.folder("home/Library/Preferences");
    fixture.folder("home/Library/Caches");
    const FileURL dotted = FileURL::fromNative(home.native() + "/Library/Caches/../Preferences");
    EXPECT_EQ(refusal(guard(DeletionOperationContext::of(Case::appCache)), dotted), "unresolvedPath");
    EXPECT_EQ(refusal(guard(DeletionOperationContext::of(Case::appCache)), FileURL::fromPath("relative/x")),
              "outsideAllowedRoots");
}

TEST_F(SafetyGuard, RunningExecutablesLockTheirFolders)
{
    const FileURL app = fixture.folder("home/Applications/Foo.app");
    fixture.file("home/Applications/Foo.app/Contents/MacOS/Foo");
    fixture.folder("home/Applications/Foo.app/Contents/Resources");
    // Another case and the decomposed form of the same name still lock.
    const QString running = fixture.path() + QStringLiteral("/HOME/applications/FOO.APP/Contents/MacOS/Foo");
    // The lock compares names loosely while admission compares them exactly. Both lean towards
    // refusing: FOO.APP still locks Foo.app, where an exact comparison would let a program in use
    // be deleted.
    const auto g = guard(DeletionOperationContext::appUninstall(app), {running});
    EXPECT_EQ(refusal(g, app), "activeProcessLock");
    EXPECT_EQ(refusal(g, app.appending("Contents")), "activeProcessLock");
    EXPECT_EQ(refusal(g, app.appending("Contents/MacOS/Foo")), "activeProcessLock");
    // The running file does not lie in here, so the lock on its parent folders leaves this sibling
    // free.
    EXPECT_EQ(refusal(g, app.appending("Contents/Resources")), "");
    // Passes silently when nothing is thrown; the first expectation on app has already settled
    // that it is.
    try {
        (void)g.resolve(app);
    } catch (const SafetyViolationError& error) {
        EXPECT_EQ(error.detail(), running) << "the executable is named as captured";
    }
}

TEST_F(SafetyGuard, AllowedRootsAdmitWhatLiesStrictlyInsideThemSpelledExactly)
{
    fixture.file("home/.cache/com.x.y/data");
    fixture.file("home/.Cache/x"); // a sibling that differs only in case
    const auto g = guard(DeletionOperationContext::of(Case::appCache));
    EXPECT_EQ(refusal(g, home.appending(".cache/com.x.y")), "");
    // The root itself gets a refusal of its own, distinct from that of a path outside: emptying
    // the cache is allowed, removing its folder is not.
    EXPECT_EQ(refusal(g, home.appending(".cache")), "protected-folder");
    EXPECT_EQ(refusal(g, home.appending(".Cache/x")), "outsideAllowedRoots");
    // Not on disk at all, yet refused just like the existing .Cache, so the spelling alone
    // decides.
    EXPECT_EQ(refusal(g, home.appending(".CACHE/com.x.y")), "outsideAllowedRoots");

    // One character for the accent here, a letter plus a combining mark in the sibling below: they
    // look alike but are two folders, and only the first was named as a project.
    const FileURL composed = fixture.folder(QStringLiteral("projects/Caf\u00e9"));
    fixture.file(QStringLiteral("projects/Caf\u00e9/build"));
    fixture.file(QStringLiteral("projects/Cafe\u0301/build"));
    const auto p = guard(DeletionOperationContext::projectArtifact({composed}));
    EXPECT_EQ(refusal(p, composed.appending("build")), "");
    EXPECT_EQ(refusal(p, fixture.url(QStringLiteral("projects/Cafe\u0301/build"))), "outsideAllowedRoots");
    EXPECT_EQ(refusal(guard(DeletionOperationContext::projectArtifact({home})), home.appending("x")),
              "outsideAllowedRoots") << "the home folder is never a root that admits";
}

TEST_F(SafetyGuard, ApplicationBundlesAdmitThemselvesWherever)
{
    // Lies outside the home, and its ending is in capitals: the ending is recognized in any case,
    // while the path has to match exactly, as the foo.app check shows.
    const FileURL bundle = fixture.folder("volume/Apps/Foo.APP");
    fixture.file("volume/Apps/Foo.APP/Contents/Info.plist");
    const auto g = guard(DeletionOperationContext::appUninstall(bundle));
    EXPECT_EQ(refusal(g, bundle), "");
    EXPECT_EQ(refusal(g, bundle.appending("Contents/Info.plist")), "");
    EXPECT_EQ(refusal(g, fixture.url("volume/Apps/foo.app")), "outsideAllowedRoots");

    // Being named as the application is not enough; a folder without a bundle's ending admits
    // nothing, not even itself.
    const FileURL archive = fixture.folder("volume/Apps/Foo.zip");
    EXPECT_EQ(refusal(guard(DeletionOperationContext::appUninstall(archive)), archive), "outsideAllowedRoots");

    // A self-contained application image is one file: it admits itself.
    const FileURL image = fixture.file("volume/Apps/Tool-x86_64.AppImage", 8);
    EXPECT_EQ(refusal(guard(DeletionOperationContext::appUninstall(image)), image), "");
    EXPECT_EQ(refusal(guard(DeletionOperationContext::appUninstall(image)), fixture.url("volume/Apps/other.AppImage")),
              "outsideAllowedRoots");
}

TEST_F(SafetyGuard, ThePreviousSessionLogIsTheOneLogDirectlyInTheHomeFolder)
{
    fixture.file("home/.xsession-errors.old", 4);
    fixture.file("home/.xsession-errors", 4);
    fixture.file("home/.local/state/app/logs/a.log", 4);
    const auto g = guard(DeletionOperationContext::of(Case::appLog));
    EXPECT_EQ(refusal(g, home.appending(".xsession-errors.old")), "");
    // The home folder is within reach of this context, so the neighbouring log is turned away by
    // the log rule. The cache context below never gets that far and calls the same kind of path
    // outside its roots.
    EXPECT_EQ(refusal(g, home.appending(".xsession-errors")), "log-scope");
    // A logs folder can go as a whole, not only the files in it.
    EXPECT_EQ(refusal(g, home.appending(".local/state/app/logs")), "");
    EXPECT_EQ(refusal(guard(DeletionOperationContext::of(Case::appCache)), home.appending(".xsession-errors.old")),
              "outsideAllowedRoots");
}

TEST_F(SafetyGuard, SimulatorPruneResolvesOnlyItsExistingRoot)
{
    // This context never hands out a location. Its root must exist and then passes with an empty
    // result, a path below the root is a violation, and a path elsewhere gives an empty result
    // too, so a caller cannot read "no error" as "delete this path".
    const auto g = guard(DeletionOperationContext::of(Case::cliPrune));
    const FileURL devices = home.appending("Library/Developer/CoreSimulator/Devices");
    // Has to run before the folder is made. The same guard accepts the path afterwards, so
    // existence is checked at each resolve and not when the guard is built.
    EXPECT_EQ(refusal(g, devices), "unresolvedPath") << "missing";
    fixture.folder("home/Library/Developer/CoreSimulator/Devices/ABC");
    // Asked directly, because the refusal helper returns "" with or without a location.
    EXPECT_FALSE(g.resolve(devices).has_value());
    EXPECT_EQ(refusal(g, devices.appending("ABC")), "simulator-devices-scope");
    EXPECT_FALSE(g.resolve(home.appending("Library/Caches/x")).has_value()) << "not a root: no location, no error";
}

TEST_F(SafetyGuard, LinksOnThePathAreRefused)
{
    fixture.file("home/.cache/real/x");
    fixture.symlink("home/.cache/linked", "real");
    const auto g = guard(DeletionOperationContext::of(Case::appCache));
    // A link is refused in the middle of a path and, on the next line, as its last component, even
    // though this one stays inside the cache folder.
    EXPECT_EQ(refusal(g, home.appending(".cache/linked/x")), "symlinkRejected");
    EXPECT_EQ(refusal(g, home.appending(".cache/linked")), "symlinkRejected");
    EXPECT_EQ(refusal(g, home.appending(".cache/real/x/y")), "unresolvedPath") << "a file as a parent";

    // In the Trash the last component may be a link: what would be deleted is the link, and its
    // target is left alone.
    fixture.symlink("home/.local/share/Trash/files/link", "/etc");
    const auto inTrash = guard(DeletionOperationContext::of(Case::trash)).resolve(home.appending(".local/share/Trash/files/link"));
    ASSERT_TRUE(inTrash);
    EXPECT_TRUE(inTrash->leafExists()) << "a link in the Trash is itself the item";
}

TEST_F(SafetyGuard, TemporaryItemsMustBelongToTheUserAndBeFilesOrFolders)
{
    // A fixture folder plays the system root, so the test has a tmp of its own and leaves the real
    // one untouched.
    const FileURL system = fixture.folder("sys");
    fixture.file("sys/tmp/mine");
    fixture.socket("sys/tmp/agent");
    // Builds a guard that expects the given user to own the item, so a foreign owner can be played
    // without the privilege to change a file's owner.
    const auto temp = [&](std::uint32_t owner) {
        return SafetyPolicyGuard(DeletionOperationContext::temporaryItem(system.appending("tmp"), owner), home, system, {});
    };
    const auto own = temp(::getuid());
    const auto location = own.resolve(system.appending("tmp/mine"));
    ASSERT_TRUE(location);
    // The location carries the owner and type conditions with it, so they are still known after
    // the guard has given its verdict.
    EXPECT_EQ(location->expectedOwnerUID(), std::optional<std::uint32_t>(::getuid()));
    EXPECT_TRUE(location->regularOrDirectoryOnly());
    EXPECT_EQ(refusal(temp(::getuid() + 1), system.appending("tmp/mine")), "temp-owner-mismatch");
    // The socket belongs to the right user and passes the owner check; only its type gets it
    // refused.
    EXPECT_EQ(refusal(own, system.appending("tmp/agent")), "temp-non-file-type");
}

TEST_F(SafetyGuard, PersonalFilesAndDiskImagesMustBeRegularFiles)
{
    fixture.folder("home/Documents/folder");
    fixture.file("home/Documents/file.txt");
    // Both installers are made as folders on purpose. A .pkg can be a bundle folder and is
    // admitted as one, whereas a disk image is one file, so a folder of that name is treated as
    // personal data.
    fixture.folder("home/Downloads/Setup.dmg");
    fixture.folder("home/Downloads/Setup.pkg");
    const auto personal = guard(DeletionOperationContext::of(Case::personalFile));
    const auto installer = guard(DeletionOperationContext::of(Case::oldInstaller));
    EXPECT_EQ(refusal(personal, home.appending("Documents/folder")), "personal-directory-blocked");
    EXPECT_EQ(refusal(personal, home.appending("Documents/file.txt")), "");
    EXPECT_EQ(refusal(installer, home.appending("Downloads/Setup.dmg")), "personal-directory-blocked");
    EXPECT_EQ(refusal(installer, home.appending("Downloads/Setup.pkg")), "");
}

TEST_F(SafetyGuard, AToolsDotFolderIsAFolderNeverADotfile)
{
    fixture.fileWithContents("home/.netrc", "machine example.com password secret\n");
    fixture.file("home/.mytool/state");
    fixture.file("home/.otherfile");
    const auto tool = [&](const char* name) { return guard(DeletionOperationContext::cliToolLeftover(name)); };
    // The name fits exactly, but this is a file, and a dotfile may hold settings that have nothing
    // to do with a tool of that name.
    EXPECT_EQ(refusal(tool("netrc"), home.appending(".netrc")), "cli-leftover-scope");
    EXPECT_EQ(refusal(tool("otherfile"), home.appending(".otherfile")), "cli-leftover-scope");
    EXPECT_EQ(refusal(tool("mytool"), home.appending(".mytool")), "");
    // The folder is taken whole or not at all; single entries in it are out of scope.
    EXPECT_EQ(refusal(tool("mytool"), home.appending(".mytool/state")), "cli-leftover-scope");
    EXPECT_EQ(refusal(tool("MyTool"), home.appending(".mytool")), "cli-leftover-scope");
}

// The home folder is shared by everything: of what lies directly in it an uninstall takes only
// the application's own dot-folders, by the names it was given (also with the version a folder
// was made for), as spelled and as folders.
TEST_F(SafetyGuard, AnApplicationsOwnDotFolderIsAllAnUninstallTakesFromTheHomeFolder)
{
    // Unset for the test, so that a setting in the developer's environment cannot move the
    // configuration folder away from the fixture's .config.
    ScopedEnvironment config{"XDG_CONFIG_HOME", std::nullopt};
    fixture.file("home/.claws-mail/accountrc");
    fixture.file("home/.Claws-mail/accountrc");
    fixture.file("home/.claws-mailx/accountrc");
    fixture.file("home/.sylpheed-2.0/accountrc");
    fixture.file("home/.sylpheed-beta/accountrc");
    fixture.file("home/.pki-2/x");
    fixture.fileWithContents("home/.tool", "a dotfile of the same name\n");
    fixture.file("home/.elsewhere/x");
    fixture.symlink("home/.linked", ".elsewhere");
    fixture.file("home/.pki/nssdb/cert9.db");
    fixture.file("home/.ssh/config");
    fixture.file("home/.config/x");
    // Names no application and no icon, so a dot-folder can be admitted only through the names
    // given here.
    const auto names = [&](QStringList homeFolders) {
        return guard(DeletionOperationContext::appUninstall(std::nullopt, {}, std::move(homeFolders)));
    };
    // The tail after the name must look like a version: "sylpheed" takes .sylpheed-2.0, but
    // neither .sylpheed-beta nor, for "claws-mail", the longer .claws-mailx. Shared folders such
    // as .pki, .ssh and .config stay refused even when their names are given, each by its own
    // rule, hence the differing codes. The empty path in the last row is the home itself.
    const struct {
        QStringList names;
        const char* path;
        const char* expected;
    } cases[] = {
        {{"claws-mail"}, ".claws-mail", ""},
        {{"claws-mail"}, ".claws-mail/accountrc", "library-scope"},
        {{"claws-mail"}, ".Claws-mail", "library-scope"},
        {{"claws-mail"}, ".claws-mailx", "library-scope"},
        {{"sylpheed"}, ".sylpheed-2.0", ""},
        {{"sylpheed"}, ".sylpheed-2.0/accountrc", "library-scope"},
        {{"sylpheed"}, ".sylpheed-beta", "library-scope"},
        {{"pki"}, ".pki-2", "library-scope"},
        {{}, ".claws-mail", "library-scope"},
        {{"tool"}, ".tool", "app-dotfile-scope"},
        {{"linked"}, ".linked", "symlinkRejected"},
        {{"pki"}, ".pki", "library-scope"},
        {{"ssh"}, ".ssh", ".ssh"},
        {{"config"}, ".config", "protected-folder"},
        {{"claws-mail"}, "", "protected-folder"},
    };
    // The names differ from row to row, so every row gets a guard of its own.
    for (const auto& c : cases)
        EXPECT_EQ(refusal(names(c.names), home.appending(c.path)), c.expected) << c.path;
}

// An application installed by hand may be one image file kept anywhere in the home folder: the
// uninstall takes that very file, when it is a file of the user's that carries the AppImage header
// (its name alone makes no file an image), and nothing beside it; the protected places keep theirs.
TEST_F(SafetyGuard, AnApplicationsOwnImageIsTakenWhereverItLiesInTheHomeButOnlyAsThatFile)
{
    ScopedEnvironment data{"XDG_DATA_HOME", std::nullopt};
    // These files all carry a real image header, the ones in .ssh, .gnupg and the Trash too, so a
    // refusal there can only come from the place.
    for (const char* image : {"Downloads/Tool.AppImage", "Downloads/other.AppImage", "Downloads/TOOL.AppImage", "bin/tool",
                              ".local/bin/viewer", ".ssh/Key.AppImage", ".gnupg/agent.AppImage", "Theirs.AppImage",
                              ".local/share/Trash/files/Trashed.AppImage"})
        fixture.fileWithContents(QStringLiteral("home/") + image, appImageBytes());
    fixture.fileWithContents("home/Desktop/Named.AppImage", "named so, whatever it holds");
    fixture.fileWithContents("home/Documents/run.sh", "#!/bin/sh\nexec tool\n");
    fixture.folder("home/Downloads/Folder.AppImage");
    fixture.symlink("home/Downloads/Linked.AppImage", "Tool.AppImage");
    fixture.fileWithContents("elsewhere/Outside.AppImage", appImageBytes());
    // Succeeds only with enough privilege. The outcome is kept because the row for this file
    // expects a refusal if the owner changed and admission if it did not.
    const bool chowned = ::chown(fixture.native("home/Theirs.AppImage").c_str(), 4321, 4321) == 0;
    std::vector<FileURL> images;
    // The list handed to the guard deliberately includes entries that must be refused all the
    // same: a script, a folder, a link, a missing file, protected places. Being listed is
    // necessary but not sufficient.
    for (const char* image : {"Downloads/Tool.AppImage", "bin/tool", ".local/bin/viewer", "Desktop/Named.AppImage",
                              "Documents/run.sh", "Downloads/Folder.AppImage", "Downloads/Linked.AppImage", ".ssh/Key.AppImage",
                              ".gnupg/agent.AppImage", "Downloads", "Theirs.AppImage", "Downloads/Gone.AppImage",
                              ".local/share/Trash/files/Trashed.AppImage"})
        images.push_back(home.appending(image));
    images.push_back(home);
    images.push_back(fixture.url("elsewhere/Outside.AppImage"));
    const auto g = guard(DeletionOperationContext::appUninstall(std::nullopt, {}, {}, images));
    // Two refusals tell the cases apart. "app-image-scope" means the path was listed but is no
    // image file of the user's, and "library-scope" means it was not listed, as with
    // TOOL.AppImage, which differs from a listed name only in case. Gone.AppImage passes because
    // nothing is there whose header could be wrong.
    const struct {
        QString path;
        QString expected;
    } cases[] = {
        {"Downloads/Tool.AppImage", ""},
        {"bin/tool", ""},
        {".local/bin/viewer", ""},
        {"Downloads/Gone.AppImage", ""},
        {"Desktop/Named.AppImage", "app-image-scope"},
        {"Downloads/other.AppImage", "library-scope"},
        {"Downloads/TOOL.AppImage", "library-scope"},
        {"Documents/run.sh", "app-image-scope"},
        {"Downloads/Folder.AppImage", "app-image-scope"},
        {"Theirs.AppImage", chowned ? "app-image-scope" : ""},
        {"Downloads/Linked.AppImage", "symlinkRejected"},
        {".ssh/Key.AppImage", ".ssh"},
        {".gnupg/agent.AppImage", ".gnupg"},
        {".local/share/Trash/files/Trashed.AppImage", "shared-desktop-folder"},
        {"Downloads", "protected-folder"},
        {"", "protected-folder"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(g, home.appending(c.path)), c.expected) << c.path.toStdString();
    // The list counts only below the home; an image elsewhere has to be named as the application
    // itself.
    EXPECT_EQ(refusal(g, fixture.url("elsewhere/Outside.AppImage")), "outsideAllowedRoots");
    // The same genuine image without the list: its header alone opens nothing.
    EXPECT_EQ(refusal(guard(DeletionOperationContext::appUninstall(std::nullopt)), home.appending("Downloads/Tool.AppImage")),
              "library-scope");
    // The privileged removal does not reach into the user's home at all.
    EXPECT_EQ(refusal(guard(DeletionOperationContext::privilegedAppUninstall(std::nullopt)), home.appending("bin/tool")),
              "protectedSystemPath");
}

// A launcher the user linked into the menu is removed as the link; any other link stays refused,
// and the file it leads to is judged as a path of its own.
TEST_F(SafetyGuard, AnUninstallTakesItsOwnLinkedLauncherAsTheLinkAndNoOtherLink)
{
    ScopedEnvironment data{"XDG_DATA_HOME", std::nullopt};
    const FileURL kept = fixture.fileWithContents("home/Stuff/tool.desktop", "[Desktop Entry]\n");
    // The returned URL is that of the link, not of the file it leads to.
    const FileURL launcher = fixture.symlink("home/.local/share/applications/tool.desktop", kept.native());
    fixture.symlink("home/.local/share/applications/other.desktop", kept.native());
    // Leads to the same file but lacks the .desktop ending; the last checks show that even naming
    // it as the application does not get it through.
    const FileURL odd = fixture.symlink("home/.local/share/applications/tool-link", kept.native());
    const auto g = guard(DeletionOperationContext::appUninstall(launcher));
    EXPECT_EQ(refusal(g, launcher), "");
    EXPECT_EQ(refusal(g, home.appending(".local/share/applications/other.desktop")), "symlinkRejected");
    // Removing the launcher must leave this file alone: admission of a link does not extend to its
    // target.
    EXPECT_EQ(refusal(g, kept), "library-scope");
    EXPECT_EQ(refusal(guard(DeletionOperationContext::appUninstall(odd)), odd), "symlinkRejected");
    // The launcher admitted above is refused once no application is named, so its place in the
    // menu folder is not what lets it through.
    EXPECT_EQ(refusal(guard(DeletionOperationContext::appUninstall(std::nullopt)), launcher), "symlinkRejected");
}

TEST_F(SafetyGuard, AMissingLeafGivesALocationThatClosesItsDescriptor)
{
    fixture.folder("home/.cache");
    int descriptor = -1;
    {
        // The parent folder exists and only the last component is missing, which is an answer and
        // not a violation: the item may already be gone. The guard is a temporary and dies here,
        // so the location cannot depend on it.
        const auto location = guard(DeletionOperationContext::of(Case::appCache)).resolve(home.appending(".cache/gone"));
        ASSERT_TRUE(location);
        EXPECT_FALSE(location->leafExists());
        EXPECT_EQ(location->name(), "gone");
        // Copies the number only; the location keeps ownership and closes the descriptor when the
        // block ends.
        descriptor = location->parentFD();
        EXPECT_NE(::fcntl(descriptor, F_GETFD), -1);
        // Close-on-exec keeps a child process from inheriting an open handle on the user's folder.
        EXPECT_TRUE(::fcntl(descriptor, F_GETFD) & FD_CLOEXEC);
    }
    // Nothing may open a descriptor between the end of the block and this line, or the number
    // could be in use again.
    EXPECT_EQ(::fcntl(descriptor, F_GETFD), -1) << "released with the location";
}

TEST_F(SafetyGuard, ApplicationPlacesOfTheHomeAreAdmittedOnlyAsSpelled)
{
    // With both variables unset the places fall back to .config and .cache in the home, where the
    // fixture puts its folders.
    ScopedEnvironment config{"XDG_CONFIG_HOME", std::nullopt};
    ScopedEnvironment cache{"XDG_CACHE_HOME", std::nullopt};
    const auto g = guard(DeletionOperationContext::appUninstall(std::nullopt));
    for (const char* place : {"home/.config/Slack", "home/.local/share/Slack", "home/.cache/slack", "home/.var/app/org.example.App",
                              "home/.mozilla/firefox", "home/.thunderbird"}) {
        // The folder is created as spelled and its own URL is judged, so the verdict cannot turn
        // on a missing path.
        EXPECT_EQ(refusal(g, fixture.folder(place)), "") << place;
    }
    // These two are created as well, so they are refused for their spelling: one differs in the
    // first component, the other in the second.
    EXPECT_EQ(refusal(g, fixture.folder("home/.Mozilla/firefox")), "outsideAllowedRoots");
    EXPECT_EQ(refusal(g, fixture.folder("home/.mozilla/Firefox")), "outsideAllowedRoots");
}

// A scan judges its findings in a row through one chain of open folders: every verdict must be the
// one a walk from "/" gives, whatever the previous path left open, and the chain holds one folder per
// level, not one per path.
TEST_F(SafetyGuard, PathsJudgedInARowThroughOneChainGetTheVerdictsOfAWalkFromTheRoot)
{
    fixture.file("home/.cache/a/deep/er/x");
    fixture.file("home/.cache/b/y");
    fixture.file("home/.cache/real/z");
    fixture.symlink("home/.cache/linked", "real");
    fixture.symlink("home/.cache/b/leaf", "y");
    // Deeper than the chain keeps: judged by a walk of its own.
    const QString deep = QStringLiteral(".cache") + QStringLiteral("/d").repeated(30) + QStringLiteral("/f");
    fixture.file(QStringLiteral("home/") + deep);
    // Must outlive the vector below, which stores a bare pointer into its bytes.
    const QByteArray deepPath = deep.toUtf8();
    const auto g = guard(DeletionOperationContext::of(Case::appCache));
    // The order is the point: each path starts from what the one before left open. A refused link
    // comes before its real folder, a file used as a parent before a link beside it, a missing
    // folder before the path that is too deep (32 components below the home), and then the first
    // path again.
    const std::vector<const char*> paths = {
        ".cache/a/deep/er/x", ".cache/a/deep", ".cache/linked/z", ".cache/real/z", ".cache/b/y/below",
        ".cache/b/leaf",      ".cache/gone/q", deepPath.constData(), ".cache/a/deep/er/x", ".cache/b/y", ".cache",
    };
    // One chain serves all the paths, including those after a refusal, so a failed walk must not
    // leave it in a state that alters a later verdict.
    ValidatedPathWalker::FolderChain folders;
    for (const char* path : paths) {
        const FileURL url = home.appending(path);
        // The right-hand side walks afresh from the root and serves as the reference, so no
        // expected codes are listed.
        EXPECT_EQ(refusalOf([&] { g.validateDeletionTarget(url, folders); }), refusal(g, url)) << path;
    }

    // Taken while the chain already holds folders open, so only growth from here on counts.
    const int before = openDescriptorCount();
    for (int i = 0; i < 100; ++i) {
        const FileURL url = fixture.folder(QStringLiteral("home/.cache/many%1/inner").arg(i));
        EXPECT_EQ(refusalOf([&] { g.validateDeletionTarget(url, folders); }), "");
    }
    // The loop visited a hundred folders with an inner one each; keeping even one open per path
    // would exceed the margin of two many times over.
    EXPECT_LE(openDescriptorCount(), before + 2) << "the chain swaps folders, it does not pile them up";
}

// The desktop shares the icon folders: a removal that names its launcher's icon takes that icon's
// files there, spelled exactly and in the shapes a theme lookup finds, and nothing else of them.
TEST_F(SafetyGuard, ALaunchersOwnIconFilesAreAllARemovalTakesFromTheIconFolders)
{
    ScopedEnvironment data{"XDG_DATA_HOME", std::nullopt};
    const FileURL launcher = fixture.file("home/.local/share/applications/chrome-abc-Default.desktop");
    // A theme lookup path has three levels above the file: theme, size and category.
    const QString themed = QStringLiteral(".local/share/icons/hicolor/48x48/apps/");
    // The files that must be refused are created too, so their refusals come from name or shape
    // and not from absence.
    for (const QString& file : {themed + "chrome-abc-Default.png", QStringLiteral(".local/share/icons/chrome-abc-Default.xpm"),
                                QStringLiteral(".icons/hicolor/scalable/apps/chrome-abc-Default.svg"), themed + "chrome-zzz-Default.png",
                                themed + "chrome-ABC-default.png", themed + "chrome-abc-Default.png.bak",
                                QStringLiteral(".local/share/icons/hicolor/48x48/chrome-abc-Default.png"),
                                QStringLiteral(".local/share/icons/.cache/48x48/apps/chrome-abc-Default.png"),
                                QStringLiteral(".local/share/icons/hicolor/index.theme"),
                                QStringLiteral(".local/share/icons/hicolor/icon-theme.cache"), QStringLiteral(".icons/tool.png"),
                                QStringLiteral(".icons/tool.svg")})
        fixture.file("home/" + file);
    // A right name in a right place, but a folder; the next line makes a link of the same kind.
    // Neither is an icon file, and each has its own refusal below.
    fixture.folder("home/.local/share/icons/hicolor/64x64/apps/chrome-abc-Default.png");
    fixture.symlink("home/.local/share/icons/hicolor/32x32/apps/chrome-abc-Default.png", "../../48x48/apps/chrome-abc-Default.png");
    // An icon can be given as a bare name, as a name with its ending or as a full path, or not at
    // all, and there is one guard for each form.
    const auto webApp = guard(DeletionOperationContext::appUninstall(launcher, QStringLiteral("chrome-abc-Default")));
    const auto withEnding = guard(DeletionOperationContext::appUninstall(launcher, QStringLiteral("chrome-abc-Default.png")));
    const auto byPath = guard(DeletionOperationContext::appUninstall(launcher, home.path() + "/.icons/tool.png"));
    const auto withoutIcon = guard(DeletionOperationContext::appUninstall(launcher));
    // The rows hold references, so the guards have to be named variables that outlive the table.
    const struct {
        const SafetyPolicyGuard& guard;
        QString path;
        const char* expected;
    } cases[] = {
        {webApp, themed + "chrome-abc-Default.png", ""},
        {withEnding, themed + "chrome-abc-Default.png", ""},
        {webApp, ".local/share/icons/chrome-abc-Default.xpm", ""},
        {webApp, ".icons/hicolor/scalable/apps/chrome-abc-Default.svg", ""},
        {webApp, themed + "chrome-abc-Default.svg", ""}, // already gone
        {withoutIcon, themed + "chrome-abc-Default.png", "shared-desktop-folder"},
        {webApp, themed + "chrome-zzz-Default.png", "shared-desktop-folder"},
        {webApp, themed + "chrome-ABC-default.png", "shared-desktop-folder"},
        {webApp, themed + "chrome-abc-Default.png.bak", "shared-desktop-folder"},
        {webApp, ".local/share/icons/hicolor/48x48/chrome-abc-Default.png", "shared-desktop-folder"},
        {webApp, ".local/share/icons/.cache/48x48/apps/chrome-abc-Default.png", "shared-desktop-folder"},
        {webApp, ".local/share/icons/hicolor/index.theme", "shared-desktop-folder"},
        {webApp, ".local/share/icons/hicolor/icon-theme.cache", "shared-desktop-folder"},
        {webApp, ".local/share/icons/hicolor/48x48/apps", "shared-desktop-folder"},
        {webApp, ".local/share/icons/hicolor", "shared-desktop-folder"},
        {webApp, ".local/share/icons", "shared-desktop-folder"},
        {webApp, ".icons", "library-scope"},
        {webApp, ".local/share/icons/hicolor/64x64/apps/chrome-abc-Default.png", "launcher-icon-scope"},
        {webApp, ".local/share/icons/hicolor/32x32/apps/chrome-abc-Default.png", "symlinkRejected"},
        {byPath, ".icons/tool.png", ""},
        {byPath, ".icons/tool.svg", "library-scope"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(c.guard, home.appending(c.path)), c.expected) << c.path.toStdString();
    EXPECT_EQ(refusal(guard(DeletionOperationContext::privilegedAppUninstall(launcher)), home.appending(themed + "chrome-abc-Default.png")),
              "protectedSystemPath");
}

// ~/.cache may be a link to a folder on another disk: the guard admits what lies in that folder,
// judged as in any place (nothing below it is followed), and judges the link afresh each time it is
// made, so a link swapped after a scan admits nothing of what the scan found.
TEST_F(SafetyGuard, APlaceReachedThroughALinkAdmitsOnlyWhatLiesInTheFolderItLeadsToNow)
{
    // Stands for the other disk; it lies outside the home, so only the link can bring it within
    // reach.
    const FileURL disk = fixture.folder("disk/cache");
    const FileURL found = fixture.file("disk/cache/app/x").deletingLastComponent();
    fixture.file("disk/etc-target/x");
    // A link below the place itself, used to check that just the place's own link is honoured.
    fixture.symlink("disk/cache/linked", fixture.native("disk/etc-target"));
    const FileURL other = fixture.file("other/app/x").deletingLastComponent();
    fixture.file("home/Documents/report.odt");
    fixture.file("home/notes.txt");
    const auto appCache = DeletionOperationContext::of(Case::appCache);
    // The old link must go first, as a link cannot be made over an existing name. remove takes the
    // link and not what it leads to, and on the first call, with nothing there yet, it simply
    // returns false.
    const auto relink = [&](const std::string& target) {
        std::filesystem::remove(home.appending(".cache").native());
        fixture.symlink("home/.cache", target);
    };

    relink(disk.native());
    // Admitted by its real location. The spelling through .cache is refused on the next line,
    // since a path through a link is never walked.
    EXPECT_EQ(refusal(guard(appCache), found), "");
    EXPECT_EQ(refusal(guard(appCache), home.appending(".cache/app")), "outsideAllowedRoots") << "never through the link";
    EXPECT_EQ(refusal(guard(appCache), disk.appending("linked/x")), "symlinkRejected") << "nothing below it is followed";
    EXPECT_EQ(refusal(guard(appCache), disk), "protected-folder") << "the place itself";
    EXPECT_EQ(refusal(guard(appCache), other), "outsideAllowedRoots");

    // The first two rows move the link to another folder: the earlier finding loses its admission
    // and the new folder's content gains it. The others aim the link at "/", the home and a
    // personal folder, none of which may become a cache whose content can be deleted.
    const struct {
        std::string target;
        FileURL path;
        QString verdict;
    } swapped[] = {
        {other.deletingLastComponent().native(), found, "outsideAllowedRoots"},
        {other.deletingLastComponent().native(), other, ""},
        {"/", found, "outsideAllowedRoots"},
        {"/", FileURL::fromPath("/usr/bin"), "protectedSystemPath"},
        {home.native(), home.appending("Documents/report.odt"), "outsideAllowedRoots"},
        {home.native(), home.appending("notes.txt"), "outsideAllowedRoots"},
        {home.native(), home.appending("Documents"), "protected-folder"},
        {fixture.native("home/Documents"), home.appending("Documents/report.odt"), "outsideAllowedRoots"},
    };
    for (const auto& row : swapped) {
        // Must precede the guard, which is built anew for every row, so that the verdict rests on
        // the link as it is now.
        relink(row.target);
        EXPECT_EQ(refusal(guard(appCache), row.path), row.verdict) << row.target << " " << row.path.native();
    }
}

// ~/.config kept in a dotfiles folder: its logs are the logs of any configuration folder, and the
// log rules still hold there.
TEST_F(SafetyGuard, TheRulesOfAPlaceHoldInTheFolderItsLinkLeadsTo)
{
    // The target is itself in the home, where this context would otherwise have no claim on it.
    const FileURL dotfiles = fixture.folder("home/dotfiles/config");
    fixture.file("home/dotfiles/config/app/logs/a.log");
    fixture.file("home/dotfiles/config/app/settings.conf");
    fixture.symlink("home/.config", dotfiles.native());
    const auto appLog = DeletionOperationContext::of(Case::appLog);
    // Admitted under the link's target, and only because it is a logs folder; its parent app and
    // the settings beside it are refused below, just as they would be in a plain .config.
    EXPECT_EQ(refusal(guard(appLog), dotfiles.appending("app/logs")), "");
    EXPECT_EQ(refusal(guard(appLog), dotfiles.appending("app/settings.conf")), "log-scope");
    EXPECT_EQ(refusal(guard(appLog), dotfiles.appending("app")), "log-scope");
    EXPECT_EQ(refusal(guard(appLog), home.appending(".config/app/logs")), "log-scope") << "never through the link";
}

// A Windows program's part in its Wine prefix is admitted only as a folder or file of its own on
// the drive: never drive_c itself, nor a folder the prefix shares (in any letter case, as Wine
// names them), nor a part that is a link or lies through one (a drive_c made a link to the home).
// The guard refuses them itself, whatever the launcher's reading gave it.
TEST_F(SafetyGuard, APrefixPartIsAdmittedOnlyAsAProgramsOwnOnTheDrive)
{
    ScopedEnvironment data{"XDG_DATA_HOME", std::nullopt};
    const QString menu = QStringLiteral("ProgramData/Microsoft/Windows/Start Menu/Programs");
    // Creates the folders shared by the whole prefix next to those of single programs, so both
    // kinds of row refer to something that exists.
    for (const QString& folder : {QStringLiteral("Program Files/App"), QStringLiteral("Program Files/Common Files"),
                                  QStringLiteral("Program Files (x86)"), QStringLiteral("windows/system32"),
                                  QStringLiteral("users/u"), menu, QStringLiteral("Games")})
        fixture.folder("home/.wine/drive_c/" + folder);
    fixture.fileWithContents("home/.wine/drive_c/" + menu + "/App.lnk", "L");
    // Games is admitted by its own path, so this row is refused for being a link and not for where
    // it leads.
    fixture.symlink("home/.wine/drive_c/Program Files/Linked", "../Games");
    // Makes drive_c the home itself: .linked/drive_c/Documents/Letters is really the user's
    // Documents/Letters, which an uninstall must not take as a program's folder.
    fixture.symlink("home/.linked/drive_c", "..");
    fixture.folder("home/Documents/Letters");
    // Only admission is recorded and not the code, because the refused rows fall under different
    // rules. The lower-case "program files" stays refused although the folder on disk is spelled
    // otherwise.
    const struct {
        QString part; // below the home folder
        bool admitted;
    } cases[] = {
        {".wine/drive_c/Program Files/App", true},
        {".wine/drive_c/Games", true},
        {".wine/drive_c/" + menu + "/App.lnk", true},
        {".wine/drive_c", false},
        {".wine", false},
        {".wine/drive_c/windows", false},
        {".wine/drive_c/windows/system32", false},
        {".wine/drive_c/users", false},
        {".wine/drive_c/ProgramData", false},
        {".wine/drive_c/Program Files", false},
        {".wine/drive_c/program files", false},
        {".wine/drive_c/Program Files (x86)", false},
        {".wine/drive_c/Program Files/Common Files", false},
        {".wine/drive_c/Program Files/Linked", false},
        {".linked/drive_c", false},
        {".linked/drive_c/Documents", false},
        {".linked/drive_c/Documents/Letters", false},
    };
    // Every row is handed over as a part, the forbidden ones too; were the guard to rely on this
    // list alone, they would all pass.
    std::vector<FileURL> parts;
    for (const auto& c : cases)
        parts.push_back(home.appending(c.part));
    const auto g = guard(DeletionOperationContext::appUninstall(std::nullopt, {}, {}, {}, {}, parts));
    for (const auto& c : cases) {
        // Parts are judged one at a time, so the admitted App folder does not open up the Program
        // Files folder around it.
        const QString refused = refusal(g, home.appending(c.part));
        if (c.admitted)
            EXPECT_EQ(refused, "") << c.part.toStdString();
        else
            EXPECT_NE(refused, "") << c.part.toStdString();
    }
}
