#include "NimbraCore/Scanners/AppLogCleaner.h"

#include "NimbraCoreTests/Scanners/CleanerTestSupport.h"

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

    AppLogCleaner cleaner() { return AppLogCleaner(home, fakeTrash, true, processes.enumerator()); }

    FileURL log(const QString& relative, std::int64_t size = 4096)
    {
        return fixture.file("home/Library/Logs/" + relative, size);
    }

    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
    FileURL home = fixture.folder("home");
    FakeProcesses processes;
    std::vector<FileURL> trashedURLs;
    TrashFunction fakeTrash = [this](const FileURL& url) { trashedURLs.push_back(url); };
};

} // namespace

TEST(AppLogCleanerNames, TopLevelExclusionsAndLiveLogNames)
{
    const struct {
        const char16_t* name;
        bool excluded;
    } exclusions[] = {
        {u"com.apple.Foo", true},   {u"COM.APPLE.bar", true},    {u"CoreSimulator", true},
        {u"Home\u200Dbrew", true},  {u"DiagnosticReports", true}, {u"homebrew-cask.log", false},
        {u"CoreSimulator2", false}, {u"", false},
    };
    for (const auto& row : exclusions)
        EXPECT_EQ(AppLogCleaner::isExcludedTopLevelName(QString::fromUtf16(row.name)), row.excluded)
            << QString::fromUtf16(row.name).toStdString();

    const RunningAppsSnapshot acme = appsRunning({app(std::nullopt, ""), app("org.acme.Acme", "Acme")});
    const FileURL logs = FileURL::fromPath("/home/u/Library/Logs");
    const struct {
        const char* name;
        bool live;
    } names[] = {
        {"Acme-2024.log", true}, {"acme.old", true},      {"ACME_x.log", true},   {"Acme Helper.log", true},
        {"Acme", true},          {"org.acme.acme.log", true}, {"Acmebuild.log", false}, {"-acme.log", false},
    };
    for (const auto& row : names) {
        const QString name = QString::fromUtf8(row.name);
        EXPECT_EQ(AppLogCleaner::isLiveLog(name, logs.appending(name), acme), row.live) << row.name;
    }
}

TEST_F(AppLogCleanerTest, ScanOffersLogsAndReportsButNeverProtectedOrLiveOnes)
{
    log("com.apple.Foo/a.log");
    log(QString::fromUtf16(u"Core\u200BSimulator/a.log"));
    log("Homebrew/a.log");
    log("homebrew-cask.log");
    log("Editor-2024.log");
    log("Editor/session.log");
    log("zero.log", 0);
    log("old.log");
    const FileURL big = log("big.log", 32 * 1024);
    log("DiagnosticReports/CoreSimulator_2024.ips");
    log("DiagnosticReports/com.apple.something.ips");
    log("DiagnosticReports/Tool.crash", 8192);

    const auto summary = cleaner().scan(appsRunning({app("com.example.editor", "Editor")}));

    EXPECT_EQ(summary.kind, CleanupCategoryKind::appLogs);
    EXPECT_EQ(summary.title, "App Logs");
    EXPECT_TRUE(summary.warnings.isEmpty());
    EXPECT_EQ(namesOf(summary), (QStringList{"big.log", "DiagnosticReports / Tool.crash", "homebrew-cask.log", "old.log",
                                             "DiagnosticReports / CoreSimulator_2024.ips"}))
        << "equal sizes keep the scan order: the log folder first, names ascending";
    const CleanupCandidate& first = summary.candidates.front();
    EXPECT_EQ(first.url, big);
    EXPECT_EQ(first.subtitle, home.appending("Library/Logs").path());
    EXPECT_EQ(first.allocatedBytes, blocksOf(big));
    EXPECT_EQ(first.safety, SafetyLevel::safe);
    EXPECT_EQ(first.deletionMethod, DeletionMethod::trash);
    EXPECT_TRUE(first.isSelectedByDefault);
    EXPECT_FALSE(first.warningNote);
    EXPECT_EQ(named(summary, "DiagnosticReports / Tool.crash").subtitle,
              home.appending("Library/Logs/DiagnosticReports").path());

    const auto afterQuit = cleaner().scan({});
    EXPECT_TRUE(namesOf(afterQuit).contains("Editor"));
    EXPECT_TRUE(namesOf(afterQuit).contains("Editor-2024.log"));
}

TEST_F(AppLogCleanerTest, ProgressOfBothFolders)
{
    log("a.log", 8192);
    log("DiagnosticReports/b.ips");
    ProgressLog progress;
    const auto summary = cleaner().scan({}, progress.handler());
    const auto updates = progress.updates();

    ASSERT_GE(updates.size(), 4u);
    EXPECT_TRUE(sameUpdate(updates[0], {"Scanning ~/Library/Logs", std::nullopt, 0, std::nullopt, 0, 0.05}));
    EXPECT_TRUE(sameUpdate(updates[1], {"Scanning ~/Library/Logs", "a.log", 1, 1, 8192, 0.7}));
    EXPECT_TRUE(sameUpdate(updates[2], {"Scanning ~/Library/Logs/DiagnosticReports", std::nullopt, 0, std::nullopt,
                                        8192, 0.7}));
    EXPECT_NEAR(*updates.back().progress, 0.98, 1e-9);
    EXPECT_EQ(updates.back().foundBytes, summary.totalBytes());
}

TEST_F(AppLogCleanerTest, MissingOrStoppedScansFindNothing)
{
    const auto missing = cleaner().scan({});
    EXPECT_TRUE(missing.candidates.empty());
    EXPECT_TRUE(missing.warnings.isEmpty());

    log("a.log");
    std::stop_source stop;
    stop.request_stop();
    const auto stopped = cleaner().scan({}, {}, stop.get_token());
    EXPECT_TRUE(stopped.candidates.empty());
    EXPECT_TRUE(stopped.warnings.isEmpty());
}

TEST_F(AppLogCleanerTest, CleanJudgesEachItemByItsTopLevelEntryWithAFreshSnapshot)
{
    const FileURL insideLive = log("Editor/2024/session.log");
    const FileURL report = log("DiagnosticReports/com.apple.x/report.ips");
    const FileURL simulator = log("CoreSimulator/device.log");
    const FileURL gone = home.appending("Library/Logs/vanished.log");
    const FileURL plain = log("Tool/run.log");
    const FileURL crash = log("DiagnosticReports/Tool.crash");
    int provided = 0;
    const RunningAppsProvider provider = [&] {
        ++provided;
        return appsRunning({app(std::nullopt, "Editor")});
    };
    const std::vector<CleanupCandidate> items = {
        itemAt(insideLive, CleanupCategoryKind::appLogs), itemAt(report, CleanupCategoryKind::appLogs),
        itemAt(simulator, CleanupCategoryKind::appLogs),  itemAt(gone, CleanupCategoryKind::appLogs),
        itemAt(plain, CleanupCategoryKind::appLogs, 100), itemAt(crash, CleanupCategoryKind::appLogs)};

    const auto outcomes = cleaner().clean(items, true, provider);

    ASSERT_EQ(outcomes.size(), items.size());
    EXPECT_EQ(provided, 6);
    const QString protectedText = "Protected or in use by a running app.";
    EXPECT_EQ(outcomes[0].message, protectedText) << "a file inside a running application's log folder";
    EXPECT_EQ(outcomes[1].message, protectedText);
    EXPECT_EQ(outcomes[2].message, protectedText);
    EXPECT_EQ(outcomes[3].message, QStringLiteral("Already removed."));
    EXPECT_EQ(outcomes[4].status, OutcomeStatus::succeeded);
    EXPECT_EQ(outcomes[4].reclaimedBytes, 100);
    EXPECT_EQ(outcomes[5].status, OutcomeStatus::succeeded);
    EXPECT_TRUE(exists(insideLive));
    EXPECT_TRUE(exists(report));
    EXPECT_TRUE(exists(simulator));
    EXPECT_FALSE(exists(plain));
    EXPECT_FALSE(exists(crash));
    EXPECT_TRUE(trashedURLs.empty());
}

TEST_F(AppLogCleanerTest, CleanMovesToTheTrashAndRefusesPathsOutsideTheLogs)
{
    const FileURL item = log("tool.log");
    const FileURL folder = fixture.folder("home/Library/Logs/DiagnosticReports");
    const FileURL outside = fixture.file("home/Documents/tool.log");
    const auto outcomes = cleaner().clean({itemAt(item, CleanupCategoryKind::appLogs),
                                           itemAt(outside, CleanupCategoryKind::appLogs),
                                           itemAt(folder, CleanupCategoryKind::appLogs)},
                                          false, {});
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded);
    EXPECT_EQ(trashedURLs, std::vector<FileURL>{item});
    EXPECT_EQ(outcomes[1].status, OutcomeStatus::skipped);
    EXPECT_TRUE(outcomes[1].message->endsWith(outside.path()));
    EXPECT_EQ(outcomes[2].message, QStringLiteral("Protected or in use by a running app."))
        << "the reports folder itself is judged by its own name";

    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(cleaner().clean({itemAt(item, CleanupCategoryKind::appLogs)}, true, {}, stop.get_token()).empty());
}
