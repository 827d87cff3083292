#include "NimbraCore/Platform/Packages/PackagedDataWriters.h"

#include "NimbraCore/Platform/Packages/DpkgDatabase.h"
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QSet>
#include <QString>

#include <vector>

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
                                 "Status: install ok unpacked\n"
                                 "\n"
                                 "Package: fish\n"
                                 "Status: install ok installed\n";

} // namespace

// Installed is what the status says of the package: a package removed with its settings kept, half
// installed or only unpacked does not count, and stanzas need not be parsed beyond their name.
TEST(PackagedDataWriters, TellsInstalledPackagesFromTheStatus)
{
    const QSet<QString> asked = {"xfce4-clipman-plugin", "tracker-miner-fs", "copyq", "parcellite", "clipit", "gpaste"};
    EXPECT_EQ(DpkgDatabase::installedAmong(QByteArrayView(writersStatus), asked),
              (QSet<QString>{"xfce4-clipman-plugin", "tracker-miner-fs"}));
}

// A place its writer rebuilds is vouched for only by its installed package; a place a writer keeps
// the user's record in is named whether or not the package is installed (removed, unpacked, or the
// status unreadable), with the package only where it is installed. All on the base folders the
// user's environment moves.
TEST(PackagedDataWriters, RecordPlacesAreKnownWithoutTheirPackageRebuiltOnesOnlyWithIt)
{
    FixtureHome root;
    root.fileWithContents("var/lib/dpkg/status", writersStatus.toStdString());
    QProcessEnvironment environment;
    environment.insert("XDG_CACHE_HOME", "/home/u/.var/cache");
    const PlatformLocations locations = BasePlaceRule::places(FileURL::fromPath("/home/u"), environment);
    using Kind = PackagedDataWriter::Kind;
    const std::vector<PackagedDataWriter> records = {
        {"/home/u/.config/copyq", Kind::usersRecord, "the clipboard manager CopyQ"},
        {"/home/u/.local/share/copyq", Kind::usersRecord, "the clipboard manager CopyQ"},
        {"/home/u/.local/share/parcellite", Kind::usersRecord, "the clipboard manager Parcellite"},
        {"/home/u/.local/share/clipit", Kind::usersRecord, "the clipboard manager ClipIt"},
        {"/home/u/.local/share/gpaste", Kind::usersRecord, "the clipboard manager GPaste"},
        {"/home/u/.local/share/klipper", Kind::usersRecord, "the clipboard manager Klipper"},
        {"/home/u/.local/share/zeitgeist", Kind::usersRecord, "the activity log Zeitgeist"},
    };

    std::vector<PackagedDataWriter> expected = {
        {"/home/u/.var/cache/tracker3", Kind::rebuiltIndex, "the desktop search Tracker 3 (tracker-miner-fs)"},
        {"/home/u/.var/cache/tracker", Kind::rebuiltIndex, "the desktop search Tracker (tracker-miner-fs)"},
        {"/home/u/.var/cache/fish/generated_completions", Kind::manPageCompletions, "the shell fish (fish)"},
        {"/home/u/.local/share/fish/generated_completions", Kind::manPageCompletions, "the shell fish (fish)"},
        {"/home/u/.var/cache/xfce4/clipman", Kind::usersRecord, "the clipboard manager Clipman (xfce4-clipman-plugin)"},
    };
    expected.insert(expected.end(), records.begin(), records.end());
    EXPECT_EQ(PackagedDataWriters::known(locations, root.url()), expected);

    // Nothing installed, or no status to read: the records' places still warn, nothing is rebuilt.
    expected = {{"/home/u/.var/cache/xfce4/clipman", Kind::usersRecord, "the clipboard manager Clipman"}};
    expected.insert(expected.end(), records.begin(), records.end());
    EXPECT_EQ(PackagedDataWriters::known(locations, FileURL::fromNative("/nonexistent")), expected);
}

// One place that two rows name is one writer: the one whose package is installed, else the
// activity log whose database it is.
TEST(PackagedDataWriters, OnePlaceNamedByTwoRowsIsOneWriter)
{
    const PlatformLocations locations = BasePlaceRule::places(FileURL::fromPath("/home/u"), QProcessEnvironment());
    const struct {
        QSet<QString> installed;
        const char* program;
    } rows[] = {
        {{}, "the activity log Zeitgeist"},
        {{"diodon"}, "the clipboard manager Diodon (diodon)"},
        {{"zeitgeist-core"}, "the activity log Zeitgeist (zeitgeist-core)"},
        {{"diodon", "zeitgeist-core"}, "the activity log Zeitgeist (zeitgeist-core)"},
    };
    for (const auto& row : rows) {
        std::vector<QString> named;
        for (const PackagedDataWriter& writer : PackagedDataWriters::knownAmong(locations, row.installed)) {
            if (writer.place == "/home/u/.local/share/zeitgeist")
                named.push_back(writer.program);
        }
        EXPECT_EQ(named, std::vector<QString>{QString::fromLatin1(row.program)}) << row.program;
    }
}
