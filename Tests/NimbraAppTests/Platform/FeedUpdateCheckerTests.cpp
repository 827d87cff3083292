/*
 * Exercises an update checker from feed fetch to saved archive, without a network in all but the
 * last test. A fake server stands in for the fetch function, and a fixture collects the checker's
 * signals into lists. Each test starts an action, then runs the event loop with waitUntil until a
 * list has grown, because answers arrive later. The remaining tests cover how the automatic check
 * setting survives a new checker and what happens when its file turns into a FIFO.
 */
#include "NimbraApp/Platform/FeedUpdateChecker.h"

#include "NimbraApp/Platform/UpdateSignature.h"
#include "NimbraAppTests/Platform/SignedArchiveSample.h"
#include "NimbraCore/Platform/Files/Settings/SettingsFile.h"
#include "NimbraCore/Platform/Files/Settings/SettingsFileNotices.h"
#include "TestSupport/EventLoopWait.h"
#include "TestSupport/FifoWatchdog.h"
#include "TestSupport/FixtureHome.h"
#include "TestSupport/WaitingFifoWriter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QMap>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

const QUrl feedURL("https://korvane.example/updates.xml");
const QUrl archiveURL("https://dl.korvane.example/Korvane-1.5.0.tar.gz");

// The version varies, but the archive URL, length and signature stay fixed. The length of 22 is
// that of "Korvane 1.5.0 archive\n": 21 visible characters and spaces plus the newline.
QByteArray feedWith(const char* version)
{
    return QByteArray("<updates><release version=\"") + version + "\"><archive url=\"" + archiveURL.toEncoded()
        + "\" length=\"22\" signature=\"" + signatureBase64 + "\"/></release></updates>";
}

// Serves fixed bodies by URL, answering later from the event loop like the network does.
struct FakeServer {
    QMap<QUrl, QByteArray> bodies;
    QList<QUrl> requested;

    FeedUpdateChecker::Fetch fetch()
    {
        // The returned function keeps a pointer to this server, so the server must stay in place
        // and outlive every checker that uses it. The size argument is ignored here.
        return [this](const QUrl& url, qint64, FeedUpdateChecker::FetchDone done) {
            requested.append(url);
            // Bodies are looked up at request time, so a test can change them between two checks
            // of the same checker. An unlisted URL yields nullopt, which becomes a "Host not
            // found" failure, whereas a listed empty body would still count as an answer.
            const auto body = bodies.contains(url) ? std::optional<QByteArray>(bodies.value(url)) : std::nullopt;
            // The zero timer fires only once the event loop runs, after the caller has returned.
            // That leaves a window in which the checker is busy. Body and callback are captured by
            // copy because the locals are gone by then.
            QTimer::singleShot(0, [body, done] { done(body, body ? QString() : QStringLiteral("Host not found")); });
        };
    }
};

struct CheckerFixture {
    FixtureHome home;
    FakeServer server;
    std::vector<UpdateCheckResult> results;
    std::vector<FileURL> downloads;
    QStringList failures;

    // Each call points at the same updates.ini in the fixture's home, so a later checker can read
    // what an earlier one stored.
    std::unique_ptr<FeedUpdateChecker> make(const QString& version = "1.4.2", const QString& key = publicKeyBase64)
    {
        auto checker = std::make_unique<FeedUpdateChecker>(FeedUpdateChecker::Options{
            feedURL, UpdateSignature::publicKey(key), version,
            std::make_shared<QSettings>(home.url("updates.ini").path(), QSettings::IniFormat), home.url("downloads"),
            server.fetch()});
        // These lambdas write into the fixture through this, so the fixture must outlive the
        // checker. Tests declare the fixture first, which makes the checker be destroyed first.
        QObject::connect(checker.get(), &FeedUpdateChecker::checkFinished, [this](const UpdateCheckResult& r) { results.push_back(r); });
        QObject::connect(checker.get(), &FeedUpdateChecker::downloadFinished, [this](const FileURL& f) { downloads.push_back(f); });
        QObject::connect(checker.get(), &FeedUpdateChecker::downloadFailed, [this](const QString& m) { failures.append(m); });
        return checker;
    }
};

TEST(FeedUpdateCheckerTests, ReportsTheNewerReleaseAndBlocksChecksWhileBusy)
{
    CheckerFixture f;
    f.server.bodies[feedURL] = feedWith("1.5.0");
    const auto checker = f.make();
    int canCheckChanges = 0;
    QObject::connect(checker.get(), &SoftwareUpdateService::canCheckForUpdatesChanged, [&] { ++canCheckChanges; });

    checker->checkForUpdates();
    EXPECT_FALSE(checker->canCheckForUpdates());
    // This second call falls while the first answer is still pending and must be dropped: the
    // server sees one request, and availability changes twice, to false at the start and back to
    // true at the end.
    checker->checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return !f.results.empty(); }));
    EXPECT_EQ(f.server.requested, QList<QUrl>{feedURL});
    EXPECT_TRUE(checker->canCheckForUpdates());
    EXPECT_EQ(canCheckChanges, 2);
    EXPECT_EQ(f.results[0].status, UpdateCheckResult::Status::updateAvailable);
    EXPECT_EQ(f.results[0].release->version, "1.5.0");
    EXPECT_TRUE(f.downloads.empty());
}

TEST(FeedUpdateCheckerTests, SameVersionIsUpToDateAndABrokenFeedFails)
{
    CheckerFixture f;
    f.server.bodies[feedURL] = feedWith("1.4.2");
    const auto current = f.make("1.4.2");
    current->checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return f.results.size() == 1; }));
    EXPECT_EQ(f.results[0].status, UpdateCheckResult::Status::upToDate);

    // Results accumulate in one list, so each step waits for the next size: 1, then 2, then 3.
    f.server.bodies[feedURL] = "<html>";
    current->checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return f.results.size() == 2; }));
    EXPECT_EQ(f.results[1].status, UpdateCheckResult::Status::failed);

    f.server.bodies.clear();
    current->checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return f.results.size() == 3; }));
    EXPECT_EQ(f.results[2].error, "Host not found");
}

TEST(FeedUpdateCheckerTests, KeepsOnlyArchivesWithAValidSignature)
{
    CheckerFixture f;
    f.server.bodies[feedURL] = feedWith("1.5.0");
    f.server.bodies[archiveURL] = archiveBytes;
    const auto checker = f.make();
    // Set before the check, so that finding 1.5.0 leads straight to a download with no call to
    // downloadUpdate.
    checker->setAutomaticallyDownloadsUpdates(true);
    checker->checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return !f.downloads.empty(); }));
    EXPECT_EQ(f.downloads[0], f.home.url("downloads/Korvane-1.5.0.tar.gz"));
    QFile saved(f.downloads[0].path());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), archiveBytes);

    // The first body is still 22 bytes long, so its length matches the feed and only the signature
    // can expose the changed letter. The second has 23 bytes, one more than declared.
    const QByteArray tampered[] = {"Korvane 1.5.0 archivE\n", "Korvane 1.5.0 archive\n+"};
    for (const QByteArray& body : tampered) {
        CheckerFixture g;
        g.server.bodies[archiveURL] = body;
        const auto other = g.make();
        // The release is parsed directly and handed over, so no check runs and the server needs
        // only the archive.
        other->downloadUpdate(UpdateFeed::parse(feedWith("1.5.0"))->front());
        ASSERT_TRUE(waitUntil([&] { return !g.failures.isEmpty(); }));
        EXPECT_TRUE(g.downloads.empty());
        EXPECT_FALSE(QFile::exists(g.home.url("downloads/Korvane-1.5.0.tar.gz").path()));
    }

    CheckerFixture badKey;
    // The archive is the genuine one, which leaves the unusable key as the reason for the failure.
    badKey.server.bodies[archiveURL] = archiveBytes;
    const auto unkeyed = badKey.make("1.4.2", "not-a-key");
    unkeyed->downloadUpdate(UpdateFeed::parse(feedWith("1.5.0"))->front());
    ASSERT_TRUE(waitUntil([&] { return !badKey.failures.isEmpty(); }));
    EXPECT_TRUE(badKey.downloads.empty());
}

TEST(FeedUpdateCheckerTests, AutomaticChecksAreKeptInItsOwnSettingsAndScheduled)
{
    CheckerFixture f;
    {
        const auto checker = f.make();
        EXPECT_FALSE(checker->automaticallyChecksForUpdates());
        EXPECT_FALSE(checker->isAutomaticCheckScheduled());
        checker->setAutomaticallyChecksForUpdates(true);
        EXPECT_TRUE(checker->isAutomaticCheckScheduled());
    }
    // The first checker and its QSettings are gone by now, and QSettings writes pending changes
    // when destroyed. The value read here therefore comes from the file, and the schedule must
    // resume without another setter call.
    const auto reopened = f.make();
    EXPECT_TRUE(reopened->automaticallyChecksForUpdates());
    EXPECT_TRUE(reopened->isAutomaticCheckScheduled());
    reopened->setAutomaticallyChecksForUpdates(false);
    EXPECT_FALSE(reopened->isAutomaticCheckScheduled());
}

// The updates file, or its lock, replaced by a FIFO after start: turning automatic checks on is not
// saved there and the FIFO is never opened; the choice holds for the session and the file is noted.
TEST(FeedUpdateCheckerTests, AChoiceIsKeptInMemoryWhenItsFileBecameAFifo)
{
    for (const char* fifoSuffix : {"", ".lock"}) {
        FixtureHome home;
        const FileURL file = home.fileWithContents(QStringLiteral("updates.ini"), "");
        SettingsFileNotices notices;
        FakeServer server;
        // Opened while the path is still a regular file, so the swap below happens under settings
        // already in use.
        const auto settings = SettingsFile::open(file.path(), &notices);
        FeedUpdateChecker checker(FeedUpdateChecker::Options{feedURL, UpdateSignature::publicKey(publicKeyBase64), "1.4.2",
                                                             settings, home.url("downloads"), server.fetch()});
        // The old entry is removed first because a FIFO cannot be created over an existing path.
        // The result of unlink is ignored, as there may be no lock file to remove.
        const FileURL fifo = FileURL::fromNative(file.native() + fifoSuffix);
        ::unlink(fifo.c_str());
        home.fifo(QStringLiteral("updates.ini") + QLatin1String(fifoSuffix));
        {
            WaitingFifoWriter writer(fifo.native());
            const FifoWatchdog watchdog(fifo.native());
            checker.setAutomaticallyChecksForUpdates(true);
            // QSettings defers its write by posting itself an UpdateRequest event. Delivering it
            // here forces the save attempt while the writer and watchdog are still observing the
            // FIFO.
            QCoreApplication::sendPostedEvents(settings.get(), QEvent::UpdateRequest);
            EXPECT_FALSE(writer.release()) << fifoSuffix << ": the choice opened the FIFO";
            EXPECT_FALSE(watchdog.fired()) << fifoSuffix << ": the choice waited on the FIFO";
        }
        EXPECT_TRUE(checker.automaticallyChecksForUpdates()) << fifoSuffix;
        EXPECT_EQ(notices.keptInMemory(), QStringList{file.path()}) << fifoSuffix;
    }
}

TEST(FeedUpdateCheckerTests, LiveFetchRefusesPlainHttp)
{
    const auto checker = FeedUpdateChecker::live(QUrl("http://korvane.example/updates.xml"), publicKeyBase64, "1.0");
    std::vector<UpdateCheckResult> results;
    // Connected before the check starts, so a refusal is collected whether it is reported at once
    // or from the event loop.
    QObject::connect(checker.get(), &FeedUpdateChecker::checkFinished, [&](const UpdateCheckResult& r) { results.push_back(r); });
    checker->checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results[0].status, UpdateCheckResult::Status::failed);
}

} // namespace
