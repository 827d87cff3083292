#include "NimbraCore/Platform/Files/SettingsFile.h"

#include "TestSupport/FixtureHome.h"
#include "TestSupport/WaitingFifoWriter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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

} // namespace
