#include "NimbraCore/Platform/Files/Settings/SettingsFile.h"

#include "NimbraCore/Platform/Files/Settings/SettingsFileNotices.h"
#include "TestSupport/FifoWatchdog.h"
#include "TestSupport/FixtureHome.h"
#include "TestSupport/WaitingFifoWriter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A FIFO in the settings file's place, or in its lock's, is never opened, when the settings are
// made nor when they are written: they are kept in memory, and the FIFO is left as it was. A
// regular file keeps them.
TEST(SettingsFile, KeepsSettingsInARegularFileAndOnlyInMemoryBesideAnythingElse)
{
    for (const char* fifoSuffix : {"", ".lock"}) {
        FixtureHome fixture;
        const FileURL file = fixture.url(QStringLiteral("config/Korvane/com.korvane.app.ini"));
        fixture.fileWithContents(QStringLiteral("config/Korvane/com.korvane.app.ini"), "[scan]\ndepth=2\n");
        const FileURL fifo = FileURL::fromNative(file.native() + fifoSuffix);
        ::unlink(fifo.c_str());
        const QString relative = QStringLiteral("config/Korvane/com.korvane.app.ini") + QLatin1String(fifoSuffix);
        fixture.fifo(relative);
        fixture.setModifiedDaysAgo(relative, 1); // as a lock left long ago looks
        {
            WaitingFifoWriter writer(fifo.native());
            const auto settings = SettingsFile::open(file.path());
            settings->setValue(QStringLiteral("scan/depth"), 3);
            settings->sync();
            EXPECT_EQ(settings->value(QStringLiteral("scan/depth")).toInt(), 3) << fifoSuffix;
            EXPECT_FALSE(writer.release()) << fifoSuffix << ": the settings opened the FIFO";
        }
        struct stat st {};
        ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << fifoSuffix;
    }

    FixtureHome fixture;
    const QString file = fixture.url(QStringLiteral("config/Korvane/updates.ini")).path();
    SettingsFile::open(file)->setValue(QStringLiteral("checks"), true);
    EXPECT_TRUE(SettingsFile::open(file)->value(QStringLiteral("checks")).toBool());
}

// The file, or its lock, replaced by a FIFO while the program runs: the save QSettings schedules
// after a change, an explicit save or re-read, and the last save as the settings go each look first
// and open nothing; the settings keep the change in memory and the file is reported, once. Until
// then the file is read and saved as usual.
TEST(SettingsFile, AFifoSwappedInAfterStartIsNeverOpenedAndTheSettingsStayInMemory)
{
    for (const char* fifoSuffix : {"", ".lock"}) {
        FixtureHome fixture;
        const QString relative = QStringLiteral("config/Korvane/com.korvane.app.ini");
        const FileURL file = fixture.fileWithContents(relative, "[scan]\ndepth=2\n");
        SettingsFileNotices notices;
        auto settings = SettingsFile::open(file.path(), &notices);
        EXPECT_EQ(settings->value(QStringLiteral("scan/depth")).toInt(), 2) << fifoSuffix;
        settings->setValue(QStringLiteral("scan/depth"), 3);
        QCoreApplication::sendPostedEvents(settings.get(), QEvent::UpdateRequest);
        QFile saved(file.path());
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_TRUE(saved.readAll().contains("depth=3")) << fifoSuffix << ": a regular file is saved to";

        const FileURL fifo = FileURL::fromNative(file.native() + fifoSuffix);
        ::unlink(fifo.c_str());
        fixture.fifo(relative + QLatin1String(fifoSuffix));
        fixture.setModifiedDaysAgo(relative + QLatin1String(fifoSuffix), 1); // as a lock left long ago looks
        {
            WaitingFifoWriter writer(fifo.native());
            const FifoWatchdog watchdog(fifo.native());
            settings->setValue(QStringLiteral("scan/depth"), 4);
            QCoreApplication::sendPostedEvents(settings.get(), QEvent::UpdateRequest);
            EXPECT_FALSE(SettingsFile::sync(*settings)) << fifoSuffix;
            EXPECT_EQ(settings->value(QStringLiteral("scan/depth")).toInt(), 4) << fifoSuffix;
            settings->setValue(QStringLiteral("scan/depth"), 5);
            settings.reset();
            EXPECT_FALSE(writer.release()) << fifoSuffix << ": the settings opened the FIFO";
            EXPECT_FALSE(watchdog.fired()) << fifoSuffix << ": the settings waited on the FIFO";
        }
        EXPECT_EQ(notices.keptInMemory(), QStringList{file.path()}) << fifoSuffix;
        struct stat st {};
        ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << fifoSuffix;
    }
}

// A settings test that waits on the FIFO fails rather than hangs, whatever the settings did wrong: a
// file opened for reading without a look first, which waits for a writer, is woken and the test goes
// on to report it; a read of a FIFO the settings hold open themselves, which nothing wakes, ends the
// test program with a message that names the FIFO.
TEST(SettingsFile, AStalledSettingsTestFailsRatherThanHangs)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FixtureHome fixture;
    const std::string fifo = fixture.fifo(QStringLiteral("config/Korvane/com.korvane.app.ini")).native();
    // What a settings file that opened its file without looking at it first would do there.
    const auto readToTheEnd = [&fifo](int flags) {
        const int fd = ::open(fifo.c_str(), flags | O_CLOEXEC);
        char byte = 0;
        while (fd >= 0 && ::read(fd, &byte, 1) > 0) {
        }
        if (fd >= 0)
            ::close(fd);
    };
    {
        const FifoWatchdog watchdog(fifo, std::chrono::milliseconds(50), std::chrono::seconds(20));
        readToTheEnd(O_RDONLY);
        EXPECT_TRUE(watchdog.fired());
    }
    EXPECT_EXIT(
        {
            const FifoWatchdog watchdog(fifo, std::chrono::milliseconds(50), std::chrono::milliseconds(50));
            readToTheEnd(O_RDWR);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "FifoWatchdog: the test still waits on .*com\\.korvane\\.app\\.ini");
}

// A dotfiles manager keeps the settings file as a link into its own folder, and may leave one in
// the lock's place: a link to a regular file is that file, so the settings are read from it and
// saved to it, and the link stays a link.
TEST(SettingsFile, ReadsAndSavesThroughALinkToARegularFile)
{
    for (const char* linkSuffix : {"", ".lock"}) {
        FixtureHome fixture;
        const QString relative = QStringLiteral("config/Korvane/com.korvane.app.ini");
        const QString linked = relative + QLatin1String(linkSuffix);
        const FileURL target = fixture.fileWithContents(QStringLiteral("dotfiles/korvane") + QLatin1String(linkSuffix),
                                                        *linkSuffix ? "" : "[scan]\ndepth=2\n");
        if (*linkSuffix)
            fixture.fileWithContents(relative, "[scan]\ndepth=2\n");
        // As a lock left long ago looks, so that the save takes it over at once.
        fixture.setModifiedDaysAgo(QStringLiteral("dotfiles/korvane") + QLatin1String(linkSuffix), 1);
        fixture.symlink(linked, target.native());
        SettingsFileNotices notices;
        const QString file = fixture.url(relative).path();
        {
            const auto settings = SettingsFile::open(file, &notices);
            EXPECT_EQ(settings->value(QStringLiteral("scan/depth")).toInt(), 2) << linkSuffix;
            settings->setValue(QStringLiteral("scan/depth"), 3);
            EXPECT_TRUE(SettingsFile::sync(*settings)) << linkSuffix << ": the settings were kept in memory";
        }
        EXPECT_TRUE(notices.keptInMemory().isEmpty()) << linkSuffix;
        EXPECT_EQ(SettingsFile::open(file, &notices)->value(QStringLiteral("scan/depth")).toInt(), 3) << linkSuffix;
        if (*linkSuffix)
            continue; // the lock is QSettings' own to take over and remove
        struct stat st {};
        ASSERT_EQ(::lstat(fixture.url(relative).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the save replaced the link";
        QFile saved(target.path());
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_TRUE(saved.readAll().contains("depth=3"));
    }
}

} // namespace
