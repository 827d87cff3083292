#include "NimbraCore/Platform/Packages/PackagedDataWriters.h"

#include "NimbraCore/Platform/Packages/DpkgDatabase.h"
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

namespace {

const QByteArray writersStatus = "Package: xfce4-clipman-plugin\n"
                                 "Status: install ok installed\n"
                                 "Architecture: amd64\n"
                                 "\n\n"
                                 "Package: tracker-miner-fs\n"
                                 "Status: install ok installed\n"
                                 "Description: the miner\n"
                                 " Status: install ok installed\n"
                                 "\n"
                                 "Package: copyq\n"
                                 "Status: deinstall ok config-files\n"
                                 "\n"
                                 "Package: parcellite\n"
                                 "Status: install ok half-installed\n"
                                 "\n"
                                 "Package: clipit\n"
                                 "Status: install ok unpacked\n";

} // namespace

// Installed is what the status says of the package: a package removed with its settings kept, half
// installed or only unpacked does not count, and stanzas need not be parsed beyond their name.
TEST(PackagedDataWriters, TellsInstalledPackagesFromTheStatus)
{
    const QSet<QString> asked = {"xfce4-clipman-plugin", "tracker-miner-fs", "copyq", "parcellite", "clipit", "gpaste"};
    EXPECT_EQ(DpkgDatabase::installedAmong(QByteArrayView(writersStatus), asked),
              (QSet<QString>{"xfce4-clipman-plugin", "tracker-miner-fs"}));
}

// A writer's place is vouched for only by its installed package, and is named on the base folders
// the user's environment moves.
TEST(PackagedDataWriters, ListsTheWritersOfInstalledPackagesOnly)
{
    FixtureHome root;
    root.fileWithContents("var/lib/dpkg/status", writersStatus.toStdString());
    QProcessEnvironment environment;
    environment.insert("XDG_CACHE_HOME", "/home/u/.var/cache");
    const PlatformLocations locations = BasePlaceRule::places(FileURL::fromPath("/home/u"), environment);

    const std::vector<PackagedDataWriter> writers = PackagedDataWriters::installed(locations, root.url());
    const std::vector<PackagedDataWriter> expected = {
        {"/home/u/.var/cache/tracker3", PackagedDataWriter::Kind::rebuiltIndex, "the desktop search Tracker 3 (tracker-miner-fs)"},
        {"/home/u/.var/cache/tracker", PackagedDataWriter::Kind::rebuiltIndex, "the desktop search Tracker (tracker-miner-fs)"},
        {"/home/u/.var/cache/xfce4/clipman", PackagedDataWriter::Kind::usersRecord,
         "the clipboard manager Clipman (xfce4-clipman-plugin)"},
    };
    EXPECT_EQ(writers, expected);
    EXPECT_TRUE(PackagedDataWriters::installed(locations, FileURL::fromNative("/nonexistent")).empty());
}
