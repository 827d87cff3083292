/*
 * Tests the application-log cleaner: what a scan may offer as a log and what clean agrees to
 * remove. Each test writes files under a fixture home, sets which programs run and which files are
 * held open, then compares the offered names or the outcomes. Clean repeats the checks on the
 * items it is handed, with a newly fetched snapshot for each, so a candidate built by hand or gone
 * stale is still judged. A second fixture adds installed packages, because a program's launcher
 * can mark its logs as conversations or mail.
 */
#include "NimbraCore/Scanners/AppLogCleaner.h"
#include "NimbraCore/Uninstaller/Inventory/InstalledOwnerTable.h"

#include "NimbraCoreTests/Infrastructure/SafetyTestSupport.h"
#include "NimbraCoreTests/Scanners/CleanerTestSupport.h"
#include "NimbraCoreTests/Uninstaller/UninstallerFixture.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace CleanerTests;

namespace {

class AppLogCleanerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (fixtureIsInSystemFolder(fixture))
            GTEST_SKIP() << "the test program lies in a system folder";
    }

    AppLogCleaner cleaner()
    {
        // The last callback returns openFiles as it stands when asked, so a test sets the field
        // before it scans or cleans.
        return AppLogCleaner(home, fakeTrash, true, processes.enumerator(), [this] { return openFiles; });
    }

    FileURL file(const QString& relative, std::int64_t size = 4096) { return fixture.file("home/" + relative, size); }

    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
    // Calls into fixture, which must therefore stay declared first.
    FileURL home = fixture.folder("home");
    FakeProcesses processes;
    std::vector<FileURL> openFiles;
    std::vector<FileURL> trashedURLs;
    TrashFunction fakeTrash = [this](const FileURL& url) { trashedURLs.push_back(url); };
};

} // namespace

TEST(AppLogCleanerNames, ApplicationFolderExclusionsAndLiveLogNames)
{
    const struct {
        const char16_t* name;
        bool excluded;
    } exclusions[] = {
        {u"com.apple.Foo", true},   {u"COM.APPLE.bar", true},    {u"CoreSimulator", true},
        {u"Home\u200Dbrew", true},  {u"DiagnosticReports", true}, {u"homebrew-cask", false},
        {u"CoreSimulator2", false}, {u"", false},
    };
    for (const auto& row : exclusions)
        EXPECT_EQ(AppLogCleaner::isExcludedTopLevelName(QString::fromUtf16(row.name)), row.excluded)
            << QString::fromUtf16(row.name).toStdString();

    // The first application has neither an identifier nor a name. Its empty name must match
    // nothing, otherwise -acme below would count as an empty name followed by a separator.
    const RunningAppsSnapshot acme = appsRunning({app(std::nullopt, ""), app("org.acme.Acme", "Acme")});
    const FileURL state = FileURL::fromPath("/home/u/.local/state");
    // A log is live when its name equals the application's name or identifier, or continues the
    // name with a separator such as -, ., _ or a space. Acmebuild goes on with a letter and is
    // another program.
    const struct {
        const char* name;
        bool live;
    } names[] = {
        {"Acme-2024", true}, {"acme.old", true},      {"ACME_x", true},   {"Acme Helper", true},
        {"Acme", true},      {"org.acme.acme", true}, {"Acmebuild", false}, {"-acme", false},
    };
    for (const auto& row : names) {
        const QString name = QString::fromUtf8(row.name);
        EXPECT_EQ(AppLogCleaner::isLiveLog(name, state.appending(name), acme), row.live) << row.name;
    }
}

TEST_F(AppLogCleanerTest, ScanOffersTheLogsOfApplicationFoldersNeverTheirSettingsOrState)
{
    const FileURL codeLogs = file(".config/Code/logs/20240101/main.log", 32 * 1024).deletingLastComponent().deletingLastComponent();
    file(".config/Code/settings.json");
    file(".config/Code/User/globalStorage/state.vscdb", 64 * 1024);
    // A state folder without a logs subfolder is offered file by file: log and lsp.log qualify,
    // the shada file beside them does not.
    file(".local/state/nvim/log");
    file(".local/state/nvim/lsp.log", 8192);
    file(".local/state/nvim/shada/main.shada", 16 * 1024);
    file(".local/share/xorg/Xorg.0.log");
    file(".local/share/xorg/Xorg.0.log.old");
    file(".xsession-errors.old");
    // The error log of the current session is still being written, so just its .old predecessor
    // may be offered.
    file(".xsession-errors");
    // None of the files from here on may be offered. They cover excluded folder names, a running
    // application, a cache folder, an empty file, a subfolder not called logs, hidden names and a
    // folder reached through a link.
    file(".config/com.apple.Foo/logs/a.log");
    file(".config/Homebrew/logs/a.log");
    file(".config/Editor/logs/a.log");
    file(".cache/tool/logs/a.log");
    file(".config/tool/zero.log", 0);
    file(".config/tool/sub/deep.log");
    file(".config/.hidden/logs/a.log");
    file(".config/tool/.hidden.log");
    file("elsewhere/logs/a.log");
    fixture.symlink("home/.config/linked", home.appending("elsewhere").native());
    // Set after the files are written, because creating an entry in a folder updates the folder's
    // modification time.
    fixture.setModified("home/.config/Code/logs", 1'600'000'000);

    const auto summary = cleaner().scan(appsRunning({app("com.example.editor", "Editor")}));

    EXPECT_EQ(summary.kind, CleanupCategoryKind::appLogs);
    EXPECT_EQ(summary.title, "App Logs");
    EXPECT_TRUE(summary.warnings.isEmpty()) << summary.warnings.join('\n').toStdString();
    // Code / logs takes at least 32 KiB and lsp.log 8 KiB; the other four have 4 KiB each and fall
    // back to walk order.
    EXPECT_EQ(namesOf(summary), (QStringList{"Code / logs", "nvim / lsp.log", "nvim / log", "xorg / Xorg.0.log",
                                             "xorg / Xorg.0.log.old", ".xsession-errors.old"}))
        << "largest first; equal sizes in walk order: state, configuration, data, then the session log";
    const CleanupCandidate& first = summary.candidates.front();
    EXPECT_EQ(first.url, codeLogs);
    EXPECT_EQ(first.subtitle, home.appending(".config/Code").path());
    EXPECT_EQ(first.allocatedBytes, treeBytesOf(codeLogs));
    EXPECT_EQ(first.safety, SafetyLevel::safe);
    EXPECT_EQ(first.deletionMethod, DeletionMethod::trash);
    EXPECT_TRUE(first.isSelectedByDefault);
    EXPECT_TRUE(first.modifiedAt);
    EXPECT_EQ(first.modifiedAt, QDateTime::fromSecsSinceEpoch(1'600'000'000, Qt::UTC)) << "the log itself, as found";

    // With nothing running the Editor folder is offered, which proves that it was the running
    // application and not the layout that held it back.
    const auto afterQuit = cleaner().scan({});
    EXPECT_TRUE(namesOf(afterQuit).contains("Editor / logs"));
}

TEST_F(AppLogCleanerTest, ALogARunningProgramHoldsOpenIsNotOffered)
{
    // The rotated app.log.1 beside the held file stays available: an open file blocks itself and
    // the folders offered around it, not its neighbours.
    const FileURL held = file(".local/state/app/app.log");
    const FileURL free = file(".local/state/app/app.log.1");
    file(".config/daemon/logs/current.log");
    openFiles = {held, home.appending(".config/daemon/logs/current.log")};

    const auto summary = cleaner().scan({});
    EXPECT_EQ(namesOf(summary), QStringList{"app / app.log.1"});

    // These items are built by hand because the scan did not offer the first two; clean has to
    // find the open files by itself.
    const auto outcomes = cleaner().clean({itemAt(held, CleanupCategoryKind::appLogs),
                                           itemAt(home.appending(".config/daemon/logs"), CleanupCategoryKind::appLogs),
                                           itemAt(free, CleanupCategoryKind::appLogs)},
                                          true, {});
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].message, QStringLiteral("Protected or in use by a running app."));
    EXPECT_EQ(outcomes[1].message, QStringLiteral("Protected or in use by a running app.")) << "it holds an open file";
    EXPECT_EQ(outcomes[2].status, OutcomeStatus::succeeded);
    EXPECT_TRUE(exists(held));
}

TEST_F(AppLogCleanerTest, LogsFollowAMovedStateFolder)
{
    // The variable replaces the default state folder, so the log left in .local/state/other is not
    // found.
    const ScopedEnvironment state("XDG_STATE_HOME", QFile::encodeName(home.appending("state").path()));
    file("state/app/logs/a.log");
    file(".local/state/other/logs/a.log");
    EXPECT_EQ(namesOf(cleaner().scan({})), QStringList{"app / logs"});
}

TEST_F(AppLogCleanerTest, ProgressOpensThenMeasures)
{
    file(".config/tool/a.log", 8192);
    file(".config/tool/b.log");
    ProgressLog progress;
    const auto summary = cleaner().scan({}, progress.handler());
    const auto updates = progress.updates();

    ASSERT_GE(updates.size(), 3u);
    EXPECT_TRUE(sameUpdate(updates[0], {"Scanning application logs", std::nullopt, 0, std::nullopt, 0, 0.05}));
    // The 2 is the number of logs found, known once the walk is over and before measuring begins.
    EXPECT_TRUE(sameUpdate(updates[1], {"Measuring logs", std::nullopt, 0, 2, 0, 0.4}));
    EXPECT_NEAR(*updates.back().progress, 0.98, 1e-9);
    EXPECT_EQ(updates.back().foundBytes, summary.totalBytes());
}

TEST_F(AppLogCleanerTest, MissingOrStoppedScansFindNothing)
{
    // No folder for logs exists yet. That is an ordinary state of a home folder and gives no
    // warning.
    const auto missing = cleaner().scan({});
    EXPECT_TRUE(missing.candidates.empty());
    EXPECT_TRUE(missing.warnings.isEmpty());

    // A log that would be offered exists from here on, so an empty result can come only from the
    // stop.
    file(".config/tool/a.log");
    std::stop_source stop;
    stop.request_stop();
    const auto stopped = cleaner().scan({}, {}, stop.get_token());
    EXPECT_TRUE(stopped.candidates.empty());
    EXPECT_TRUE(stopped.warnings.isEmpty());
}

TEST_F(AppLogCleanerTest, CleanJudgesEachItemByItsApplicationFolderWithAFreshSnapshot)
{
    // Lies two levels inside the log folder. The decision still has to climb to the application
    // folder Editor, as session.log itself matches no running program.
    const FileURL insideLive = file(".config/Editor/logs/2024/session.log");
    const FileURL vendor = file(".config/com.apple.x/logs/report.log");
    // Never created. Its path looks like a log, so the outcome reports it as gone and not as
    // protected.
    const FileURL gone = home.appending(".config/Tool/vanished.log");
    const FileURL plain = file(".config/Tool/run.log");
    const FileURL settings = file(".config/Tool/settings.json");
    int provided = 0;
    const RunningAppsProvider provider = [&] {
        ++provided;
        // The application has no identifier and is matched by name alone.
        return appsRunning({app(std::nullopt, "Editor")});
    };
    const std::vector<CleanupCandidate> items = {
        itemAt(insideLive, CleanupCategoryKind::appLogs), itemAt(vendor, CleanupCategoryKind::appLogs),
        itemAt(gone, CleanupCategoryKind::appLogs),       itemAt(plain, CleanupCategoryKind::appLogs, 100),
        itemAt(settings, CleanupCategoryKind::appLogs)};

    const auto outcomes = cleaner().clean(items, true, provider);

    ASSERT_EQ(outcomes.size(), items.size());
    // One call per item, including those that are refused or already gone.
    EXPECT_EQ(provided, 5);
    const QString protectedText = "Protected or in use by a running app.";
    EXPECT_EQ(outcomes[0].message, protectedText) << "a file inside a running application's log folder";
    EXPECT_EQ(outcomes[1].message, protectedText);
    EXPECT_EQ(outcomes[2].message, QStringLiteral("Already removed."));
    EXPECT_EQ(outcomes[3].status, OutcomeStatus::succeeded);
    // This is the 100 given to the item, not the 4096 bytes on disk.
    EXPECT_EQ(outcomes[3].reclaimedBytes, 100);
    EXPECT_EQ(outcomes[4].status, OutcomeStatus::skipped) << "settings are never a log";
    EXPECT_TRUE(exists(insideLive));
    EXPECT_TRUE(exists(vendor));
    EXPECT_FALSE(exists(plain));
    EXPECT_TRUE(exists(settings));
    // Permanent removal bypasses the trash callback, even for the item that was deleted.
    EXPECT_TRUE(trashedURLs.empty());
}

TEST_F(AppLogCleanerTest, CleanMovesToTheTrashAndRefusesPathsOutsideTheLogs)
{
    const FileURL item = file(".local/state/tool/tool.log");
    const FileURL application = home.appending(".local/state/tool");
    // Ends in .log but lies outside the folders searched for logs, so the name alone must not be
    // enough.
    const FileURL outside = file("Documents/tool.log");
    const auto outcomes = cleaner().clean({itemAt(item, CleanupCategoryKind::appLogs),
                                           itemAt(outside, CleanupCategoryKind::appLogs),
                                           itemAt(application, CleanupCategoryKind::appLogs)},
                                          false, {});
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded);
    EXPECT_EQ(trashedURLs, std::vector<FileURL>{item});
    EXPECT_EQ(outcomes[1].status, OutcomeStatus::skipped);
    // Checks just the end of the message, which has to name the refused path.
    EXPECT_TRUE(outcomes[1].message->endsWith(outside.path()));
    EXPECT_EQ(outcomes[2].status, OutcomeStatus::skipped) << "the application folder itself is never a log";
    // The folder would remain after a fake trashing too, so the skipped status above is what shows
    // the refusal.
    EXPECT_TRUE(exists(application));

    std::stop_source stop;
    stop.request_stop();
    // An empty result means that no item was started; the log recorded by the fake trash still
    // exists and could have been removed.
    EXPECT_TRUE(cleaner().clean({itemAt(item, CleanupCategoryKind::appLogs)}, true, {}, stop.get_token()).empty());
}

TEST_F(AppLogCleanerTest, OnlyDiagnosticLogsAreOfferedNeverConversationsOrStoreJournals)
{
    // The length is passed because the data starts with a null byte, where a plain C string would
    // end at once. It counts 4 bytes, 8 for metadata and 2 at the end, 14 in all.
    const std::string journal("\x00\x00\x00\x01metadata\x00\x02", 14);
    // Diagnostic logs: an editor's log folder, the display server's log, an extension-errors log,
    // the previous session's errors.
    file(".config/Code/logs/20240101T000000/main.log", 8192);
    file(".local/share/xorg/Xorg.0.log");
    file(".local/state/panel/extension-errors.log");
    file(".xsession-errors.old");
    // Conversations of well-known programs, installed or not: WeeChat's history and its own log,
    // HexChat's channel logs, the telepathy clients' histories.
    file(".local/share/weechat/logs/irc.libera.#debian.weechatlog");
    file(".local/share/weechat/weechat.log");
    file(".config/hexchat/logs/Libera/#debian.log");
    file(".local/share/TpLogger/logs/gabble_jabber_lena/chats/bob/20240101.log");
    // A shared store is never looked into, even where a file there reads as text.
    fixture.fileWithContents("home/.local/share/gvfs-metadata/home-1a2b3c.log", journal);
    file(".local/share/gvfs-metadata/root.log");
    file(".local/share/tracker3/logs/a.log");
    // Journals named like logs: a binary file, a store in a log folder, a ".gz" that is no gzip.
    fixture.fileWithContents("home/.local/share/index/journal.log", journal);
    fixture.fileWithContents("home/.config/store/logs/000003.log", journal);
    // A harmless neighbour of the journal. The folder is offered or refused as a unit, so one
    // binary file in it keeps the whole of store / logs off the list.
    file(".config/store/logs/CURRENT");
    file(".config/tool/run.log.1.gz");

    const auto summary = cleaner().scan({});

    // The 8 KiB folder comes first; the equal ones follow as state, data and session log.
    EXPECT_EQ(namesOf(summary), (QStringList{"Code / logs", "panel / extension-errors.log", "xorg / Xorg.0.log",
                                             ".xsession-errors.old"}));
    EXPECT_TRUE(summary.warnings.isEmpty()) << summary.warnings.join('\n').toStdString();
    for (const CleanupCandidate& kept : summary.candidates) {
        EXPECT_EQ(kept.safety, SafetyLevel::safe) << kept.displayName.toStdString();
        EXPECT_TRUE(kept.isSelectedByDefault) << kept.displayName.toStdString();
    }

    // The clean asks again, whatever the item says of itself.
    const std::vector<FileURL> refused = {home.appending(".local/share/weechat/logs"),
                                          home.appending(".config/hexchat/logs"),
                                          home.appending(".local/share/gvfs-metadata/root.log"),
                                          home.appending(".local/share/index/journal.log"),
                                          home.appending(".config/store/logs")};
    std::vector<CleanupCandidate> items;
    for (const FileURL& url : refused)
        items.push_back(itemAt(url, CleanupCategoryKind::appLogs));
    // The hand-built items never passed through a scan, so the refusals below come from clean's
    // own look at the owner and the contents.
    const auto outcomes = cleaner().clean(items, true, {});
    ASSERT_EQ(outcomes.size(), refused.size());
    for (size_t i = 0; i < refused.size(); ++i) {
        EXPECT_EQ(outcomes[i].message, QStringLiteral("Protected or in use by a running app.")) << refused[i].path().toStdString();
        EXPECT_TRUE(exists(refused[i])) << refused[i].path().toStdString();
    }
}

namespace {

// An installed system whose packages' launchers say what the programs are.
class AppLogOwnersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (fixtureIsInSystemFolder(machine.fixture))
            GTEST_SKIP() << "the test program lies in a system folder";
    }

    // Writes a launcher and a package record that lists it together with a program in /usr/bin.
    // The record ties the launcher to the package, which lets a folder named after either one be
    // traced to the launcher's categories. The extra lines go into the launcher entry.
    void install(const QString& package, const QString& launcher, const std::string& extraLines)
    {
        machine.systemEntry(launcher, UninstallerFixture::entry(package, package, extraLines));
        UninstallerFixture::Package record{package};
        record.files = {{"/usr/share/applications/" + launcher, 0}, {"/usr/bin/" + package, 100}};
        machine.addPackage(record);
    }

    AppLogCleaner cleaner() const
    {
        QStringList warnings;
        // The table is read when the cleaner is built, so packages must be installed before this
        // call. The callback holds its own shared pointer and keeps the table alive as long as the
        // cleaner needs it.
        const auto owners = std::make_shared<const InstalledOwnerTable>(
            InstalledOwnerTable::read(machine.locations(), machine.root, warnings));
        return AppLogCleaner(machine.home, [](const FileURL&) {}, true, processes.enumerator(),
                             [] { return std::vector<FileURL>{}; }, [owners] { return owners; });
    }

    UninstallerFixture machine{FixtureHome::Placement::besideExecutable};
    FakeProcesses processes;
};

} // namespace

TEST_F(AppLogOwnersTest, AProgramWhoseLauncherSaysItKeepsConversationsOrMailKeepsItsLogs)
{
    // The window class differs from the package name on purpose: one folder below is called
    // ChatterDesktop and the other chatter, and both have to lead to this launcher.
    install("chatter", "org.example.Chatter.desktop", "Categories=Network;InstantMessaging;\nStartupWMClass=ChatterDesktop\n");
    install("postie", "org.example.Postie.desktop", "Categories=Office;Network;Email;\n");
    // The counterexample: an installed program in a category without messages, whose logs stay on
    // offer. Being owned by a package is not what protects a folder.
    install("sketch", "org.example.Sketch.desktop", "Categories=Graphics;\n");
    const FileURL chatLogs = machine.fixture.file("home/.config/ChatterDesktop/logs/session.log", 4096).deletingLastComponent();
    machine.fixture.file("home/.local/share/chatter/chatter.log", 4096);
    machine.fixture.file("home/.local/share/postie/logs/imap.log", 4096);
    machine.fixture.file("home/.config/sketch/logs/render.log", 4096);

    EXPECT_EQ(namesOf(cleaner().scan({})), QStringList{"sketch / logs"})
        << "a folder answering to a conversation program's window class or package is its";

    // Nothing is running or held open here, so the refusal rests on the launcher's categories,
    // although its text is the general one.
    const auto outcomes = cleaner().clean({itemAt(chatLogs, CleanupCategoryKind::appLogs)}, true, {});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].message, QStringLiteral("Protected or in use by a running app."));
    EXPECT_TRUE(exists(chatLogs));
}
