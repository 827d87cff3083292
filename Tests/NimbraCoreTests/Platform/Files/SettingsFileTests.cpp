#include "NimbraCore/Platform/Files/SettingsFile.h"

#include "TestSupport/FixtureHome.h"
#include "TestSupport/WaitingFifoWriter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A FIFO in the settings file's place is never opened, when the settings are made nor when they are
// written: they are kept in memory, and the FIFO is left as it was. A regular file keeps them.
TEST(SettingsFile, KeepsSettingsInARegularFileAndOnlyInMemoryInPlaceOfAnythingElse)
{
    FixtureHome fixture;
    const FileURL fifo = fixture.fifo(QStringLiteral("config/Korvane/com.korvane.app.ini"));
    {
        WaitingFifoWriter writer(fifo.native());
        const auto settings = SettingsFile::open(fifo.path());
        settings->setValue(QStringLiteral("scan/depth"), 3);
        settings->sync();
        EXPECT_EQ(settings->value(QStringLiteral("scan/depth")).toInt(), 3);
        EXPECT_FALSE(writer.release()) << "the settings opened the FIFO";
    }
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    const QString file = fixture.url(QStringLiteral("config/Korvane/updates.ini")).path();
    SettingsFile::open(file)->setValue(QStringLiteral("checks"), true);
    EXPECT_TRUE(SettingsFile::open(file)->value(QStringLiteral("checks")).toBool());
}

} // namespace
