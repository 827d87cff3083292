#include "NimbraCore/Infrastructure/Preselection/UserDataJudge.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopLaunchers.h"
#include "NimbraCore/Platform/Files/Reading/TextFileSample.h"
#include "NimbraCore/Platform/Processes/HeldFilesReading.h"
#include "NimbraCore/Scanners/Caches/RunningProgramKeys.h"
#include "NimbraCore/Scanners/Logs/AppLogCleaner.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"

#include "NimbraCoreTests/Infrastructure/Safety/SafetyTestSupport.h"
#include "NimbraCoreTests/Platform/Files/Reading/GzipTestSupport.h"
#include "NimbraCoreTests/Scanners/Support/CleanerTestSupport.h"
#include "NimbraCoreTests/Uninstaller/UninstallerFixture.h"

#include <QFile>

#include <atomic>
#include <filesystem>
#include <memory>
#include <utility>

#include <unistd.h>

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
        return AppLogCleaner(home, fakeTrash, true, processes.enumerator(), [this] { return openFiles; });
    }

    FileURL file(const QString& relative, std::int64_t size = 4096) { return fixture.file("home/" + relative, size); }

    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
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

    const RunningAppsSnapshot acme = appsRunning({app(std::nullopt, ""), app("org.acme.Acme", "Acme")});
    const FileURL state = FileURL::fromPath("/home/u/.local/state");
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
    file(".local/state/nvim/log");
    file(".local/state/nvim/lsp.log", 8192);
    file(".local/state/nvim/shada/main.shada", 16 * 1024);
    file(".local/share/xorg/Xorg.0.log");
    file(".local/share/xorg/Xorg.0.log.old");
    file(".xsession-errors.old");
    file(".xsession-errors");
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
    fixture.setModified("home/.config/Code/logs", 1'600'000'000);

    const auto summary = cleaner().scan(appsRunning({app("com.example.editor", "Editor")}));

    EXPECT_EQ(summary.kind, CleanupCategoryKind::appLogs);
    EXPECT_EQ(summary.title, "App Logs");
    EXPECT_EQ(summary.warnings,
              QStringList{RunningProgramKeys::skippedWarning(home.appending(".config/Editor/logs"), "Editor")});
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

    const auto afterQuit = cleaner().scan({});
    EXPECT_TRUE(namesOf(afterQuit).contains("Editor / logs"));
}

TEST_F(AppLogCleanerTest, ALogARunningProgramHoldsOpenIsNotOffered)
{
    const FileURL held = file(".local/state/app/app.log");
    const FileURL free = file(".local/state/app/app.log.1");
    file(".config/daemon/logs/current.log");
    openFiles = {held, home.appending(".config/daemon/logs/current.log")};

    const auto summary = cleaner().scan({});
    EXPECT_EQ(namesOf(summary), QStringList{"app / app.log.1"});
    // A scan's shared reading of the table answers in place of the cleaner's own reading.
    RunningAppsSnapshot shared;
    shared.heldFiles =
        std::make_shared<const HeldFilesReading>([open = openFiles] { return OpenFileTable::Holdings{open, {}}; });
    const std::vector<FileURL> ownReading = std::exchange(openFiles, {});
    EXPECT_EQ(namesOf(cleaner().scan(shared)), QStringList{"app / app.log.1"});
    openFiles = ownReading;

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

// Logs as caches: a program of the user's own keeps its folder's logs out of the scan, each named
// in a warning with the program, and out of the clean; the same program of another user does not.
TEST_F(AppLogCleanerTest, OnlyTheUsersOwnProgramsKeepLogsBusy)
{
    const FileURL logs = file(".local/share/JetBrains/logs/idea.log").deletingLastComponent();
    const uid_t self = ::getuid();
    for (const uid_t owner : {self + 1, self}) {
        processes.entries = {{40, "/opt/idea-IU/bin/idea", owner}};
        const auto summary = cleaner().scan({});
        const auto outcome = cleaner().clean({itemAt(logs, CleanupCategoryKind::appLogs)}, true, {});
        ASSERT_EQ(outcome.size(), 1u);
        if (owner == self) {
            EXPECT_TRUE(namesOf(summary).isEmpty());
            EXPECT_EQ(summary.warnings, QStringList{RunningProgramKeys::skippedWarning(logs, "idea")});
            EXPECT_EQ(outcome[0].message, QStringLiteral("Protected or in use by a running app."));
        } else {
            EXPECT_EQ(namesOf(summary), QStringList{"JetBrains / logs"}) << "another user runs it";
            EXPECT_TRUE(summary.warnings.isEmpty());
            EXPECT_EQ(outcome[0].status, OutcomeStatus::succeeded);
            file(".local/share/JetBrains/logs/idea.log");
        }
    }
}

TEST_F(AppLogCleanerTest, LogsFollowAMovedStateFolder)
{
    const ScopedEnvironment state("XDG_STATE_HOME", QFile::encodeName(home.appending("state").path()));
    file("state/app/logs/a.log");
    file(".local/state/other/logs/a.log");
    EXPECT_EQ(namesOf(cleaner().scan({})), QStringList{"app / logs"});
}

// ~/.config kept in a dotfiles folder through a link: its logs are found where it leads. A link the
// safety policy refuses is named in a warning, never passed over in silence.
TEST_F(AppLogCleanerTest, LogsFollowAConfigurationFolderReachedThroughALink)
{
    const FileURL dotfiles = fixture.folder("home/dotfiles/config");
    file("dotfiles/config/tool/logs/a.log");
    fixture.symlink("home/.config", dotfiles.native());
    const auto linked = cleaner().scan({});
    EXPECT_TRUE(linked.warnings.isEmpty()) << linked.warnings.join('\n').toStdString();
    EXPECT_EQ(namesOf(linked), QStringList{"tool / logs"});
    EXPECT_EQ(linked.candidates.front().url, dotfiles.appending("tool/logs"));

    std::filesystem::remove(home.appending(".config").native());
    fixture.symlink("home/.config", "/etc");
    const auto refused = cleaner().scan({});
    EXPECT_TRUE(refused.candidates.empty());
    EXPECT_EQ(refused.warnings, QStringList{QStringLiteral("Skipped %1: it leads to /etc, which the safety rules protect.")
                                                .arg(home.appending(".config").path())});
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
    EXPECT_TRUE(sameUpdate(updates[1], {"Measuring logs", std::nullopt, 0, 2, 0, 0.4}));
    EXPECT_NEAR(*updates.back().progress, 0.98, 1e-9);
    EXPECT_EQ(updates.back().foundBytes, summary.totalBytes());
}

TEST_F(AppLogCleanerTest, MissingOrStoppedScansFindNothing)
{
    const auto missing = cleaner().scan({});
    EXPECT_TRUE(missing.candidates.empty());
    EXPECT_TRUE(missing.warnings.isEmpty());

    file(".config/tool/a.log");
    std::stop_source stop;
    stop.request_stop();
    const auto stopped = cleaner().scan({}, {}, stop.get_token());
    EXPECT_TRUE(stopped.candidates.empty());
    EXPECT_TRUE(stopped.warnings.isEmpty());
}

TEST_F(AppLogCleanerTest, CleanJudgesEachItemByItsApplicationFolderWithAFreshSnapshot)
{
    const FileURL insideLive = file(".config/Editor/logs/2024/session.log");
    const FileURL vendor = file(".config/com.apple.x/logs/report.log");
    const FileURL gone = home.appending(".config/Tool/vanished.log");
    const FileURL plain = file(".config/Tool/run.log");
    const FileURL settings = file(".config/Tool/settings.json");
    int provided = 0;
    const RunningAppsProvider provider = [&] {
        ++provided;
        return appsRunning({app(std::nullopt, "Editor")});
    };
    const std::vector<CleanupCandidate> items = {
        itemAt(insideLive, CleanupCategoryKind::appLogs), itemAt(vendor, CleanupCategoryKind::appLogs),
        itemAt(gone, CleanupCategoryKind::appLogs),       itemAt(plain, CleanupCategoryKind::appLogs, 100),
        itemAt(settings, CleanupCategoryKind::appLogs)};

    const auto outcomes = cleaner().clean(items, true, provider);

    ASSERT_EQ(outcomes.size(), items.size());
    EXPECT_EQ(provided, 5);
    const QString protectedText = "Protected or in use by a running app.";
    EXPECT_EQ(outcomes[0].message, protectedText) << "a file inside a running application's log folder";
    EXPECT_EQ(outcomes[1].message, protectedText);
    EXPECT_EQ(outcomes[2].message, QStringLiteral("Already removed."));
    EXPECT_EQ(outcomes[3].status, OutcomeStatus::succeeded);
    EXPECT_EQ(outcomes[3].reclaimedBytes, 100);
    EXPECT_EQ(outcomes[4].status, OutcomeStatus::skipped) << "settings are never a log";
    EXPECT_TRUE(exists(insideLive));
    EXPECT_TRUE(exists(vendor));
    EXPECT_FALSE(exists(plain));
    EXPECT_TRUE(exists(settings));
    EXPECT_TRUE(trashedURLs.empty());
}

TEST_F(AppLogCleanerTest, CleanMovesToTheTrashAndRefusesPathsOutsideTheLogs)
{
    const FileURL item = file(".local/state/tool/tool.log");
    const FileURL application = home.appending(".local/state/tool");
    const FileURL outside = file("Documents/tool.log");
    const auto outcomes = cleaner().clean({itemAt(item, CleanupCategoryKind::appLogs),
                                           itemAt(outside, CleanupCategoryKind::appLogs),
                                           itemAt(application, CleanupCategoryKind::appLogs)},
                                          false, {});
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded);
    EXPECT_EQ(trashedURLs, std::vector<FileURL>{item});
    EXPECT_EQ(outcomes[1].status, OutcomeStatus::skipped);
    EXPECT_TRUE(outcomes[1].message->endsWith(outside.path()));
    EXPECT_EQ(outcomes[2].status, OutcomeStatus::skipped) << "the application folder itself is never a log";
    EXPECT_TRUE(exists(application));

    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(cleaner().clean({itemAt(item, CleanupCategoryKind::appLogs)}, true, {}, stop.get_token()).empty());
}

// A log offered as safe is judged again before it goes: one whose lines read as a conversation
// by the time of the clean is kept, with the judge's note; one the user ticked with caution goes.
TEST_F(AppLogCleanerTest, TheCleanJudgesALogOfferedAsSafeAgain)
{
    const std::string chat = "2024-03-02 18:04:15\tjune\tare you around?\n2024-03-02 18:04:40\ttomas\tyes, what's up\n"
                             "2024-03-02 18:05:02\tjune\tthe build fails on arm64 again\n";
    const FileURL safeNow = fixture.fileWithContents("home/.local/state/tool/chat.log", chat);
    const FileURL ticked = fixture.fileWithContents("home/.local/state/other/chat.log", chat);
    CleanupCandidate offeredSafe = itemAt(safeNow, CleanupCategoryKind::appLogs);
    CleanupCandidate tickedWithCaution = itemAt(ticked, CleanupCategoryKind::appLogs);
    tickedWithCaution.safety = SafetyLevel::caution;

    const auto outcomes = cleaner().clean({offeredSafe, tickedWithCaution}, false, {});

    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::skipped);
    EXPECT_TRUE(outcomes[0].message && outcomes[0].message->startsWith(QStringLiteral("Holds your conversations")));
    EXPECT_TRUE(exists(safeNow));
    EXPECT_EQ(outcomes[1].status, OutcomeStatus::succeeded);
    EXPECT_EQ(trashedURLs, std::vector<FileURL>{ticked});
}

TEST_F(AppLogCleanerTest, OnlyDiagnosticLogsAreOfferedNeverConversationsOrStoreJournals)
{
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
    file(".config/store/logs/CURRENT");
    file(".config/tool/run.log.1.gz");

    const auto summary = cleaner().scan({});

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
    const auto outcomes = cleaner().clean(items, true, {});
    ASSERT_EQ(outcomes.size(), refused.size());
    for (size_t i = 0; i < refused.size(); ++i) {
        EXPECT_EQ(outcomes[i].message, QStringLiteral("Protected or in use by a running app.")) << refused[i].path().toStdString();
        EXPECT_TRUE(exists(refused[i])) << refused[i].path().toStdString();
    }
}

namespace {

const QString protectedMessage = QStringLiteral("Protected or in use by a running app.");

// "2024-01-01 12:00 started\n" as gzip writes it.
constexpr char rotatedLogGzip[] = "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\x33\x32\x30\x32\xd1\x35\x30\x04\x22\x05\x43"
                                  "\x23\x2b\x03\x03\x85\xe2\x92\xc4\xa2\x92\xd4\x14\x2e\x00\x29\x65\x85\xb8\x19\x00\x00\x00";
const std::string storeJournal("\x00\x00\x00\x01metadata\x00\x02", 14);

// One log the scan should offer, with or without a tick, or never (an empty name).
struct OfferedLog {
    const char* log;
    const char* name;
    bool safe;
};

// Each row's log is offered as the row says, and nothing else is.
void expectOfferedAsListed(const CleanupCategorySummary& summary, const std::vector<OfferedLog>& rows)
{
    QStringList offered;
    for (const OfferedLog& row : rows) {
        const QString name = QString::fromUtf8(row.name);
        if (name.isEmpty())
            continue;
        offered << name;
        if (!namesOf(summary).contains(name)) {
            ADD_FAILURE() << "not offered: " << row.log;
            continue;
        }
        const CleanupCandidate& found = named(summary, name);
        EXPECT_EQ(found.safety, row.safe ? SafetyLevel::safe : SafetyLevel::caution) << row.log;
        EXPECT_EQ(found.isSelectedByDefault, row.safe) << row.log;
        EXPECT_EQ(found.warningNote.has_value(), !row.safe) << row.log;
        // A log the judge found something of the user's in carries the judge's note, naming the file.
        const QString judged = found.warningNote.value_or(QString()).section(QLatin1Char('\n'), 0, 0);
        if (!row.safe && !UserDataJudge::notes().contains(judged)) {
            EXPECT_EQ(found.warningNote, AppLogCleaner::notes().front()) << row.log;
        }
    }
    QStringList names = namesOf(summary);
    names.sort();
    offered.sort();
    EXPECT_EQ(names, offered);
}

// An installed system whose packages' and the user's launchers say what the programs are.
class AppLogOwnersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (fixtureIsInSystemFolder(machine.fixture))
            GTEST_SKIP() << "the test program lies in a system folder";
    }

    void install(const QString& package, const QString& launcher, const std::string& extraLines, QString program = {})
    {
        machine.systemEntry(launcher, UninstallerFixture::entry(package, program.isEmpty() ? package : program, extraLines));
        UninstallerFixture::Package record{package};
        record.files = {{"/usr/share/applications/" + launcher, 0}, {"/usr/bin/" + package, 100}};
        machine.addPackage(record);
    }

    // A package without a launcher, as terminal programs are.
    void installTerminalProgram(const QString& package)
    {
        machine.addPackage({.name = package, .files = {{"/usr/bin/" + package, 100}}});
    }

    // A program installed by hand: its AppImage in Downloads and its launcher in the user's folder,
    // written there or kept elsewhere and linked.
    FileURL installByHand(const QString& name, const std::string& categories, bool linkedLauncher)
    {
        const FileURL image = machine.fixture.file("home/Downloads/" + name + "-1.4.AppImage", 4096);
        const std::string text = UninstallerFixture::entry(name, "\"" + image.path() + "\" %U", "Categories=" + categories + "\n");
        const QString fileName = name.toLower() + ".desktop";
        if (!linkedLauncher)
            return machine.userEntry(fileName, text);
        const FileURL kept = machine.fixture.fileWithContents("home/.local/opt/" + name + "/" + fileName, text);
        return machine.fixture.symlink("home/.local/share/applications/" + fileName, kept.native());
    }

    FileURL log(const QString& homeRelative, const std::string& contents = "2024-01-01 started\n")
    {
        return machine.fixture.fileWithContents("home/" + homeRelative, contents);
    }

    AppLogCleaner cleaner() const
    {
        const auto owners = [this] {
            QStringList warnings;
            return std::make_shared<const InstalledOwnerTable>(
                InstalledOwnerTable::read(machine.locations(), machine.root, warnings));
        };
        const auto launchers = [this] {
            QStringList warnings;
            ++launcherReads;
            return DesktopLaunchers(machine.locations(), machine.root).read(warnings);
        };
        return AppLogCleaner(machine.home, [](const FileURL&) {}, true, processes.enumerator(),
                             [] { return std::vector<FileURL>{}; }, owners, launchers);
    }

    UninstallerFixture machine{FixtureHome::Placement::besideExecutable};
    FakeProcesses processes;
    mutable std::atomic<int> launcherReads{0}; // every read of all the launchers
};

} // namespace

TEST_F(AppLogOwnersTest, AProgramWhoseLauncherSaysItKeepsConversationsOrMailKeepsItsLogs)
{
    install("chatter", "org.example.Chatter.desktop", "Categories=Network;InstantMessaging;\nStartupWMClass=ChatterDesktop\n");
    install("postie", "org.example.Postie.desktop", "Categories=Office;Network;Email;\n");
    install("sketch", "org.example.Sketch.desktop", "Categories=Graphics;\n");
    // A radio logbook whose folder spells the program's name with a hyphen ("WSJT-X" of wsjtx).
    install("qsolog", "qsolog.desktop", "Categories=AudioVideo;Audio;HamRadio;\n");
    install("qso_tool", "qso_tool.desktop", "Categories=Utility;HamRadio;\n");
    const FileURL chatLogs = machine.fixture.file("home/.config/ChatterDesktop/logs/session.log", 4096).deletingLastComponent();
    machine.fixture.file("home/.local/share/chatter/chatter.log", 4096);
    machine.fixture.file("home/.local/share/postie/logs/imap.log", 4096);
    machine.fixture.file("home/.config/sketch/logs/render.log", 4096);
    machine.fixture.file("home/.local/share/QSO-Log/qsolog.log", 4096);
    machine.fixture.file("home/.local/share/QSO Tool/contacts.log", 4096);

    EXPECT_EQ(namesOf(cleaner().scan({})), QStringList{"sketch / logs"})
        << "a folder answering to a conversation program's window class, package or name spelled apart is its";

    const auto outcomes = cleaner().clean({itemAt(chatLogs, CleanupCategoryKind::appLogs)}, true, {});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].message, protectedMessage);
    EXPECT_TRUE(exists(chatLogs));
}

TEST_F(AppLogOwnersTest, OnlyALogWhoseWriterIsKnownIsSafeAndPreselected)
{
    install("sketch", "org.example.Sketch.desktop", "Categories=Graphics;\n");
    installTerminalProgram("catgirl");
    installByHand("Chatty", "Network;InstantMessaging;", false);
    installByHand("Talker", "Network;InstantMessaging;", true);
    installByHand("Painter", "Graphics;", true);
    const std::vector<OfferedLog> rows = {
        {".config/sketch/logs/render.log", "sketch / logs", true},
        // A program installed by hand has no package to vouch for it, whatever its launcher says.
        {".config/Painter/painter.log", "Painter / painter.log", false},
        // A terminal chat program's channel history: a package, but no launcher to say what it is.
        {".local/share/catgirl/log/libera/#debian/2024-01-01.log", "catgirl / log", false},
        {".config/mystery/logs/run.log", "mystery / logs", false},
        // Chat programs installed by hand, their launcher written or linked into the user's folder.
        {".local/share/Chatty/bob.log", "", false},
        {".config/Talker/logs/alice.log", "", false},
        // The logs every desktop writes about itself, known whatever is installed.
        {".config/Code/logs/20240101T093000/main.log", "Code / logs", true},
        {".local/share/xorg/Xorg.0.log", "xorg / Xorg.0.log", true},
        {".local/state/panel/extension-errors.log", "panel / extension-errors.log", true},
        {".xsession-errors.old", ".xsession-errors.old", true},
    };
    for (const OfferedLog& row : rows)
        log(QString::fromUtf8(row.log));

    const auto summary = cleaner().scan({});

    EXPECT_TRUE(summary.warnings.isEmpty()) << summary.warnings.join('\n').toStdString();
    expectOfferedAsListed(summary, rows);
}

// A package's launcher that cannot be read (here not valid UTF-8) may list any category: its
// owner vouches for nothing, so its logs are offered with caution, unselected.
TEST_F(AppLogOwnersTest, ALauncherThatCannotBeReadVouchesForNothing)
{
    install("chatter", "chatter.desktop", "Categories=Chat;\nComment[de]=F\xfcr Freunde\n");
    install("sketch", "org.example.Sketch.desktop", "Categories=Graphics;\n");
    log(".config/chatter/logs/a.log");
    log(".config/sketch/logs/render.log");

    const auto summary = cleaner().scan({});

    ASSERT_TRUE(namesOf(summary).contains("chatter / logs"));
    const CleanupCandidate& chatter = named(summary, "chatter / logs");
    EXPECT_EQ(chatter.safety, SafetyLevel::caution);
    EXPECT_FALSE(chatter.isSelectedByDefault);
    EXPECT_EQ(chatter.warningNote, AppLogCleaner::notes().front());
    EXPECT_EQ(named(summary, "sketch / logs").safety, SafetyLevel::safe);
}

// A launcher vouches for folders named as its whole id, its program or its window class, not for
// one that only shares its displayed name, its program's name without a version or the last part
// of its reverse-domain id: those are common words ("console", "terminal", "logs", "client",
// "wine") that a terminal program's folder may carry as well.
TEST_F(AppLogOwnersTest, ANameVouchesOnlyWhenItNamesTheProgramAlone)
{
    const std::string terminal = "Categories=GNOME;GTK;System;TerminalEmulator;\n";
    install("gnome-console", "org.gnome.Console.desktop", terminal, "kgx");
    install("gnome-terminal", "org.gnome.Terminal.desktop", terminal);
    install("gnome-logs", "org.gnome.Logs.desktop", "Categories=GNOME;GTK;System;Monitor;\n");
    install("spotify-client", "com.spotify.Client.desktop", "Categories=Audio;Music;Player;AudioVideo;\n", "spotify");
    machine.systemEntry("org.example.Term.desktop", UninstallerFixture::entry("Console", "termapp", "Categories=System;\n"));
    machine.addPackage({.name = "term-suite", .files = {{"/usr/share/applications/org.example.Term.desktop", 0}}});
    install("wine-runner", "org.example.Wine9.desktop", "Categories=Utility;\n", "wine-9.0");
    const std::vector<OfferedLog> rows = {
        {".config/console/logs/session.log", "console / logs", false},
        {".config/terminal/logs/session.log", "terminal / logs", false},
        {".local/share/logs/logs/run.log", "logs / logs", false},
        {".config/client/logs/run.log", "client / logs", false},
        {".config/term/logs/run.log", "term / logs", false},
        {".config/wine/logs/run.log", "wine / logs", false},
        // Its program, its whole id and its package name the program alone.
        {".config/kgx/logs/run.log", "kgx / logs", true},
        {".config/org.gnome.Console/logs/run.log", "org.gnome.Console / logs", true},
        {".config/gnome-terminal/logs/run.log", "gnome-terminal / logs", true},
        {".config/spotify/logs/run.log", "spotify / logs", true},
        {".config/termapp/logs/run.log", "termapp / logs", true},
    };
    for (const OfferedLog& row : rows)
        log(QString::fromUtf8(row.log));

    const auto summary = cleaner().scan({});

    expectOfferedAsListed(summary, rows);
}

// Menu editors write launchers that say nothing of what the program is: one leaves Categories
// empty (Name, Exec, Comment, Terminal, Icon and Type, under an id of its own), another files an
// "Internet" entry as Network alone. Such a launcher, or one that is not shown or hidden, vouches
// for nothing, whatever program it runs; a conversation category, in any case, keeps the logs out.
TEST_F(AppLogOwnersTest, ALauncherVouchesOnlyWhenShownInEffectAndSayingWhatItsProgramIs)
{
    const QString opt = machine.home.appending(".local/opt").path();
    const auto editorMade = [](const QString& name, const QString& exec, const std::string& more) {
        return "[Desktop Entry]\nName=" + name.toStdString() + "\nExec=" + exec.toStdString()
            + "\nComment=\nTerminal=false\nIcon=\nType=Application\n" + more;
    };
    machine.userEntry("alacarte-made.desktop", editorMade("Chatty", opt + "/chatty/chatty", "Categories=\n"));
    machine.userEntry("menulibre-gossip.desktop", editorMade("Gossip", opt + "/gossip/gossip", "Categories=Network;\n"));
    installTerminalProgram("catgirl");
    machine.userEntry("alacarte-made-1.desktop", "[Desktop Entry]\nName=catgirl\nExec=catgirl\nComment=\nTerminal=true\n"
                                                 "Icon=\nType=Application\n");
    machine.userEntry("relay.desktop", UninstallerFixture::entry("Relay", "relay", "Categories=Network;GTK;\n"));
    machine.userEntry("natter.desktop", UninstallerFixture::entry("Natter", "natter", "Categories=Utility;chat;\n"));
    install("viewer", "viewer.desktop", "Categories=Graphics;\nNoDisplay=true\n");
    install("paint", "paint.desktop", "Categories=Graphics;\n");
    machine.userEntry("paint.desktop", editorMade("Paint", "paint", "Categories=\n"));
    install("sketch", "sketch.desktop", "Categories=Graphics;\n");
    machine.userEntry("sketch.desktop", "[Desktop Entry]\nType=Application\nName=Sketch\nExec=sketch\nHidden=true\n");
    install("browser", "org.example.Browser.desktop", "Categories=Network;WebBrowser;\n");
    install("studio", "studio.desktop", "Categories=AudioVideo;\n");
    const std::vector<OfferedLog> rows = {
        {".local/share/chatty/logs/bob.log", "chatty / logs", false},
        {".config/gossip/logs/alice.log", "gossip / logs", false},
        {".local/share/catgirl/log/libera/#debian/2024-01-01.log", "catgirl / log", false},
        {".config/relay/logs/run.log", "relay / logs", false},
        {".config/natter/logs/run.log", "", false},
        {".config/viewer/logs/run.log", "viewer / logs", false},
        // The user's copy of a packaged launcher, saved by a menu editor: the package's words count.
        {".config/paint/logs/run.log", "paint / logs", true},
        {".config/sketch/logs/run.log", "sketch / logs", false},
        {".config/browser/logs/run.log", "browser / logs", true},
        {".config/studio/logs/run.log", "studio / logs", true},
    };
    for (const OfferedLog& row : rows)
        log(QString::fromUtf8(row.log));

    const auto summary = cleaner().scan({});

    expectOfferedAsListed(summary, rows);
}

// Only the package manager's launcher vouches, and only where its categories name a kind of
// program: a launcher in the system's folder that no package lists, or a packaged one with no
// categories, empty ones or Network alone, says nothing of what writes the logs.
TEST_F(AppLogOwnersTest, OnlyAPackagedLauncherNamingAKindOfProgramVouches)
{
    install("sketch", "sketch.desktop", "Categories=Graphics;\n");
    machine.systemEntry("stray.desktop", UninstallerFixture::entry("Stray", "stray", "Categories=Graphics;\n"));
    install("bare", "bare.desktop", "");
    install("blank", "blank.desktop", "Categories=\n");
    install("netonly", "netonly.desktop", "Categories=Network;\n");
    const std::vector<OfferedLog> rows = {
        {".config/sketch/logs/run.log", "sketch / logs", true},
        {".config/stray/logs/run.log", "stray / logs", false},
        {".config/bare/logs/run.log", "bare / logs", false},
        {".config/blank/logs/run.log", "blank / logs", false},
        {".config/netonly/logs/run.log", "netonly / logs", false},
    };
    for (const OfferedLog& row : rows)
        log(QString::fromUtf8(row.log));

    const auto summary = cleaner().scan({});

    expectOfferedAsListed(summary, rows);
}

// An owner vouches only through a launcher of its own that does: not by the launchers dpkg lists
// (one may be gone from the disk, or be a URL handler that is never shown), nor by being a Flatpak
// (one need not export a launcher).
TEST_F(AppLogOwnersTest, AnOwnerWithoutALauncherThatSaysSomethingVouchesForNothing)
{
    install("linkd", "linkd-url-handler.desktop", "NoDisplay=true\nMimeType=x-scheme-handler/linkd;\n", "linkd %u");
    install("ghost", "ghost.desktop", "Categories=Graphics;\n");
    ASSERT_EQ(::unlink(machine.root.appending("usr/share/applications/ghost.desktop").c_str()), 0);
    const FileURL relayExport = machine.flatpak("org.example.Relay", false, UninstallerFixture::entry("Relay", "relay", "Categories=Graphics;\n"));
    ASSERT_EQ(::unlink(relayExport.c_str()), 0);
    machine.flatpak("org.example.Studio", false, UninstallerFixture::entry("Studio", "studio", "Categories=Graphics;\n"));
    const std::vector<OfferedLog> rows = {
        {".config/linkd/logs/run.log", "linkd / logs", false},
        {".config/ghost/logs/run.log", "ghost / logs", false},
        {".config/org.example.Relay/logs/run.log", "org.example.Relay / logs", false},
        {".config/org.example.Studio/logs/run.log", "org.example.Studio / logs", true},
    };
    for (const OfferedLog& row : rows)
        log(QString::fromUtf8(row.log));

    const auto summary = cleaner().scan({});

    expectOfferedAsListed(summary, rows);
}

TEST_F(AppLogOwnersTest, TheCleanAsksAgainALogTickedWithCautionGoesAConversationProgramsStays)
{
    installTerminalProgram("catgirl");
    const FileURL channels = log(".local/share/catgirl/log/libera/#debian/2024-01-01.log")
                                 .deletingLastComponent().deletingLastComponent().deletingLastComponent();
    const FileURL mystery = log(".config/mystery/logs/run.log").deletingLastComponent();
    const auto summary = cleaner().scan({});
    ASSERT_EQ(namesOf(summary), (QStringList{"catgirl / log", "mystery / logs"}));

    // Between the scan and the clean, the mystery turns out to be a chat program installed by hand.
    machine.userEntry("mystery.desktop", UninstallerFixture::entry("Mystery", "mystery", "Categories=Chat;\n"));
    const int readsBefore = launcherReads;
    const auto outcomes = cleaner().clean(summary.candidates, true, {});
    EXPECT_EQ(launcherReads - readsBefore, 1) << "one clean reads the launchers once";
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded) << "ticked by the user, caution or not";
    EXPECT_FALSE(exists(channels));
    EXPECT_EQ(outcomes[1].message, protectedMessage);
    EXPECT_TRUE(exists(mystery));
}

TEST_F(AppLogOwnersTest, ALogFolderIsJudgedByEveryFileNotByItsFirst)
{
    const std::string text = "2024-01-01 started\n";
    // A store's journal one level down, and a binary fifth file after four text ones.
    log(".config/store/logs/000001.log");
    log(".config/store/logs/db/000003.log", storeJournal);
    for (const char* name : {"1.log", "2.log", "3.log", "4.log"})
        log(QStringLiteral(".config/fifth/logs/") + name);
    log(".config/fifth/logs/5.log", storeJournal);
    // Text at every depth, a gzip of text, a link to a binary file (never followed) and a fifo
    // (never opened): a folder of logs.
    log(".config/Code/logs/20240101T093000/window1/renderer.log");
    log(".config/Code/logs/20240101T093000/main.log.1.gz", std::string(rotatedLogGzip, sizeof rotatedLogGzip - 1));
    const FileURL binary = log("elsewhere.bin", storeJournal);
    machine.fixture.symlink("home/.config/Code/logs/linked.log", binary.native());
    machine.fixture.fifo("home/.config/Code/logs/pipe");
    // More entries than are read cheaply, of a known writer: offered, but for the user to review.
    install("sketch", "org.example.Sketch.desktop", "Categories=Graphics;\n");
    for (int i = 0; i <= AppLogCleaner::maximumCheckedEntries; ++i)
        log(QStringLiteral(".config/sketch/logs/%1.log").arg(i, 5, 10, QLatin1Char('0')), text);

    const auto summary = cleaner().scan({});

    EXPECT_EQ(namesOf(summary), (QStringList{"sketch / logs", "Code / logs"}));
    const CleanupCandidate& crowded = named(summary, "sketch / logs");
    EXPECT_EQ(crowded.safety, SafetyLevel::caution);
    EXPECT_FALSE(crowded.isSelectedByDefault);
    EXPECT_EQ(crowded.warningNote, AppLogCleaner::notes()[1]);
    EXPECT_EQ(named(summary, "Code / logs").safety, SafetyLevel::safe);

    const std::vector<FileURL> refused = {machine.home.appending(".config/store/logs"),
                                          machine.home.appending(".config/fifth/logs")};
    const auto outcomes = cleaner().clean({itemAt(refused[0], CleanupCategoryKind::appLogs),
                                           itemAt(refused[1], CleanupCategoryKind::appLogs), crowded},
                                          true, {});
    ASSERT_EQ(outcomes.size(), 3u);
    for (size_t i = 0; i < refused.size(); ++i) {
        EXPECT_EQ(outcomes[i].message, protectedMessage) << refused[i].path().toStdString();
        EXPECT_TRUE(exists(refused[i]));
    }
    EXPECT_EQ(outcomes[2].status, OutcomeStatus::succeeded) << "a folder the user ticked after reviewing it";
}

// A rotated log is judged by every gzip member it holds; the clean reads it again.
TEST_F(AppLogOwnersTest, ACompressedLogIsJudgedByEveryMember)
{
    using GzipTestSupport::gzipped;
    install("sketch", "sketch.desktop", "Categories=Graphics;\n");
    const std::string text = "2024-01-01 started\n";
    const FileURL appended = log(".config/sketch/events.log.gz", gzipped(text) + gzipped(text));
    log(".config/sketch/logs/000001.log.gz", gzipped(text) + gzipped(storeJournal));
    // More than is inflated to judge one file: offered, but for the user to review.
    log(".config/sketch/render.log.1.gz", gzipped(GzipTestSupport::textLines(size_t(TextFileSample::gzipReadLimit) + 1)));

    const auto summary = cleaner().scan({});

    QStringList names = namesOf(summary);
    names.sort();
    EXPECT_EQ(names, (QStringList{"sketch / events.log.gz", "sketch / render.log.1.gz"}));
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(named(summary, "sketch / events.log.gz").safety, SafetyLevel::safe);
    const CleanupCandidate& large = named(summary, "sketch / render.log.1.gz");
    EXPECT_EQ(large.safety, SafetyLevel::caution);
    EXPECT_FALSE(large.isSelectedByDefault);
    EXPECT_EQ(large.warningNote, AppLogCleaner::notes().back());

    // A binary member appended after the scan.
    log(".config/sketch/events.log.gz", gzipped(text) + gzipped(text) + gzipped(storeJournal));
    const auto outcomes = cleaner().clean({named(summary, "sketch / events.log.gz")}, true, {});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].message, protectedMessage);
    EXPECT_TRUE(exists(appended));
}

namespace {

const std::string diagnosticLines = "2024-03-02 18:04:11 [info] connected\n2024-03-02 18:04:12 [warn] retrying\n";

constexpr char xorgLogHead[] = R"([    25.404] X Protocol Version 11, Revision 0
[    25.404] Markers: (--) probed, (**) from config file, (==) default setting,
	(++) from command line, (!!) notice, (II) informational,
	(WW) warning, (EE) error, (NI) not implemented, (??) unknown.
[    25.405] (==) Using system config directory "/usr/share/X11/xorg.conf.d"
[    25.412] (II) systemd-logind: took control of session /org/freedesktop/login1/session/_32
[    25.420] (EE) modeset(0): glamor initialization failed
)";

constexpr char extensionErrorsHead[] = R"(Traceback (most recent call last):
  File "/usr/share/inkscape/extensions/image_embed.py", line 31, in <module>
    import inkex
ModuleNotFoundError: No module named 'lxml'
)";

constexpr char channelLines[] = R"(--- Log opened Sat Mar 02 18:04:09 2024
18:04 -!- june [~june@user/june] has joined #debian
18:04 < june> has anyone tried the new kernel on bookworm-backports?
18:05 <@tomas> june: works fine here on a T480
)";

constexpr char mailHeaders[] = "Date: Sat, 02 Mar 2024 18:04:09 +0100\nFrom: Bob <bob@example.org>\n"
                               "To: Alice <alice@example.net>\nSubject: Friday\n\nAre we still on?\n";

} // namespace

// A launcher a menu editor or the user wrote says whatever its author liked: it vouches for
// nothing, whatever its categories, the program it runs (also through env or a shell) or its window
// class. Only the package manager's launcher does, also where the user's copy of it is in effect;
// a conversation category still keeps the logs out, from whichever launcher it comes.
TEST_F(AppLogOwnersTest, OnlyThoseWhoKnowAProgramVouchForIt)
{
    installTerminalProgram("catgirl");
    const auto userLauncher = [this](const QString& file, const std::string& lines) {
        machine.userEntry(file, "[Desktop Entry]\nType=Application\nComment=\nIcon=\n" + lines);
    };
    userLauncher("menulibre-catgirl.desktop",
                 "Name=catgirl\nExec=catgirl -h irc.libera.chat -j #debian\nTerminal=true\nCategories=Utility;\n");
    userLauncher("menulibre-parley.desktop", "Name=Parley\nExec=parley\nTerminal=false\nCategories=Office;\n");
    userLauncher("menulibre-yammer.desktop", "Name=Yammer\nExec=yammer\nCategories=System;\n");
    userLauncher("menulibre-gab.desktop", "Name=Gab\nExec=gab\nCategories=Network;Utility;\n");
    userLauncher("menulibre-jabberjaw.desktop", "Name=Jabberjaw\nExec=jabberjaw\nCategories=Network;Feed;\n");
    userLauncher("chitchat.desktop", "Name=Chitchat\nExec=env LANG=C chitchat\nCategories=Utility;\n");
    userLauncher("palaver.desktop",
                 "Name=Palaver\nExec=sh -c \"cd ~/Applications/palaver && ./palaver\"\nCategories=Office;\n");
    userLauncher("messages.desktop", "Name=Messages\nExec=/opt/msg/bin/start\nStartupWMClass=Tattle\nCategories=Utility;\n");
    install("paint", "paint.desktop", "Categories=Graphics;\n");
    userLauncher("paint.desktop", "Name=My Paint\nExec=paint --new\nCategories=Utility;\n");
    install("sketch", "sketch.desktop", "Categories=Graphics;\n");
    userLauncher("sketch.desktop", "Name=Sketch\nExec=sketch\nCategories=Graphics;Chat;\n");
    const std::vector<OfferedLog> rows = {
        {".local/share/catgirl/log/libera/#debian/2024-03-02.log", "catgirl / log", false},
        {".config/parley/logs/session.log", "parley / logs", false},
        {".local/share/yammer/logs/session.log", "yammer / logs", false},
        {".config/gab/logs/session.log", "gab / logs", false},
        {".local/share/jabberjaw/logs/session.log", "jabberjaw / logs", false},
        {".local/share/chitchat/logs/session.log", "chitchat / logs", false},
        {".config/palaver/logs/session.log", "palaver / logs", false},
        {".config/Tattle/logs/session.log", "Tattle / logs", false},
        {".config/paint/logs/render.log", "paint / logs", true},
        {".config/sketch/logs/render.log", "", false},
    };
    for (const OfferedLog& row : rows)
        log(QString::fromUtf8(row.log), diagnosticLines);
    // What the desktop and a packaged program write about themselves stays ticked.
    log(".local/share/xorg/Xorg.0.log", xorgLogHead);
    log(".xsession-errors.old", "Xsession: X session started for june at Sat Mar  2 18:04:09 CET 2024\n");
    install("inkscape", "org.inkscape.Inkscape.desktop", "Categories=Graphics;VectorGraphics;\n");
    log(".config/inkscape/extension-errors.log", extensionErrorsHead);
    std::vector<OfferedLog> expected = rows;
    expected.push_back({".local/share/xorg/Xorg.0.log", "xorg / Xorg.0.log", true});
    expected.push_back({".xsession-errors.old", ".xsession-errors.old", true});
    expected.push_back({".config/inkscape/extension-errors.log", "inkscape / extension-errors.log", true});

    const auto summary = cleaner().scan({});

    EXPECT_TRUE(summary.warnings.isEmpty()) << summary.warnings.join('\n').toStdString();
    expectOfferedAsListed(summary, expected);
}

// What keeps a launcher from vouching is heard whatever the others say: its id hidden (by itself
// or by the user's copy), the user's copy kept out of the menus, or another launcher of the same
// program that cannot be read (here not valid UTF-8), which may list a conversation category.
TEST_F(AppLogOwnersTest, AHiddenOrUnreadableLauncherLeavesItsProgramUnvouched)
{
    const std::string unreadable = "[Desktop Entry]\nType=Application\nName=Notes\nComment[de]=F\xfcr dich\n";
    install("viewer", "viewer.desktop", "Categories=Graphics;\nHidden=true\n");
    install("studio", "studio.desktop", "Categories=AudioVideo;\n");
    machine.userEntry("studio.desktop", UninstallerFixture::entry("Studio", "studio", "Categories=AudioVideo;\nHidden=true\n"));
    install("drawer", "drawer.desktop", "Categories=Graphics;\n");
    machine.userEntry("drawer.desktop", UninstallerFixture::entry("Drawer", "drawer", "NoDisplay=true\n"));
    // Two launchers of one package, and a launcher of the user's named after a packaged program.
    machine.systemEntry("notes.desktop", UninstallerFixture::entry("Notes", "notes", "Categories=Office;\n"));
    machine.systemEntry("notes-quick.desktop", unreadable);
    machine.addPackage({.name = "notes",
                        .files = {{"/usr/share/applications/notes.desktop", 0},
                                  {"/usr/share/applications/notes-quick.desktop", 0},
                                  {"/usr/bin/notes", 100}}});
    install("planner", "planner.desktop", "Categories=Office;\n");
    machine.userEntry("org.example.planner.desktop", unreadable);
    install("sketch", "sketch.desktop", "Categories=Graphics;\n");
    const std::vector<OfferedLog> rows = {
        {".config/viewer/logs/run.log", "viewer / logs", false},
        {".config/studio/logs/run.log", "studio / logs", false},
        {".config/drawer/logs/run.log", "drawer / logs", false},
        {".config/notes/logs/run.log", "notes / logs", false},
        {".config/planner/logs/run.log", "planner / logs", false},
        {".config/sketch/logs/run.log", "sketch / logs", true},
    };
    for (const OfferedLog& row : rows)
        log(QString::fromUtf8(row.log), diagnosticLines);

    expectOfferedAsListed(cleaner().scan({}), rows);
}

// A vouched log is still read: a file whose beginning (or a gzip member's) reads as a conversation
// or a mail makes the log, or the log folder holding it, one to review, whoever wrote it.
TEST_F(AppLogOwnersTest, AVouchedLogWhoseLinesReadAsAConversationIsCaution)
{
    using GzipTestSupport::gzipped;
    install("sketch", "sketch.desktop", "Categories=Graphics;\n");
    log(".config/sketch/logs/render.log", diagnosticLines);
    log(".config/sketch/lobby.log", channelLines);
    log(".config/sketch/lobby.log.1.gz", gzipped(diagnosticLines) + gzipped(channelLines));
    log(".local/share/sketch/log/render.log", diagnosticLines);
    log(".local/share/sketch/log/outbox/1.log", mailHeaders);
    log(".xsession-errors.old", channelLines);

    expectOfferedAsListed(cleaner().scan({}), {
                                                  {".config/sketch/logs", "sketch / logs", true},
                                                  {".config/sketch/lobby.log", "sketch / lobby.log", false},
                                                  {".config/sketch/lobby.log.1.gz", "sketch / lobby.log.1.gz", false},
                                                  {".local/share/sketch/log", "sketch / log", false},
                                                  {".xsession-errors.old", ".xsession-errors.old", false},
                                              });
}
