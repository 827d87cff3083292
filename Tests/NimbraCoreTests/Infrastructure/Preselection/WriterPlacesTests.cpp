#include "NimbraCore/Infrastructure/Preselection/WriterPlaces.h"

#include "NimbraCore/Infrastructure/Preselection/WriterCatalogue.h"
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Platform/Packages/DpkgDatabase.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QSet>
#include <QString>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string_view>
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

std::size_t entry(std::string_view id)
{
    return *WriterCatalogue::Catalogue::builtIn().indexOf(id);
}

// The places of the writers the package manager vouches for or whose record a place keeps, sorted
// by place: the others' places are known too, for what their rules tell.
std::vector<WriterPlace> packagedPlaces(const PlatformLocations& locations, const QSet<QString>& packages)
{
    std::vector<WriterPlace> places;
    for (WriterPlace& place : WriterPlaces::knownAmong(locations, packages, InstalledWriters::among(packages, {}))) {
        if (place.kind != WriterPlace::Kind::writersFiles || (place.installed && place.entry == entry("fish")))
            places.push_back(std::move(place));
    }
    std::sort(places.begin(), places.end(), [](const WriterPlace& a, const WriterPlace& b) { return a.place < b.place; });
    return places;
}

std::vector<WriterPlace> sorted(std::vector<WriterPlace> places)
{
    std::sort(places.begin(), places.end(), [](const WriterPlace& a, const WriterPlace& b) { return a.place < b.place; });
    return places;
}

} // namespace

void PrintTo(const WriterPlace& place, std::ostream* out)
{
    *out << place.place << " " << int(place.kind) << " \"" << place.program.toStdString() << "\" entry " << place.entry
         << (place.installed ? " installed" : "");
}

// Installed is what the status says of the package: a package removed with its settings kept, half
// installed or only unpacked does not count, and stanzas need not be parsed beyond their name.
TEST(WriterPlaces, TellsInstalledPackagesFromTheStatus)
{
    const QSet<QString> asked = {"xfce4-clipman-plugin", "tracker-miner-fs", "copyq", "parcellite", "clipit", "gpaste"};
    EXPECT_EQ(DpkgDatabase::installedAmong(QByteArrayView(writersStatus), asked),
              (QSet<QString>{"xfce4-clipman-plugin", "tracker-miner-fs"}));
}

// A place its writer rebuilds is vouched for only by its installed package; a place a writer keeps
// the user's record in is named whether or not the package is installed (removed, unpacked, or the
// status unreadable), with the package only where it is installed. All on the base folders the
// user's environment moves.
TEST(WriterPlaces, RecordPlacesAreKnownWithoutTheirPackageRebuiltOnesOnlyWithIt)
{
    FixtureHome root;
    root.fileWithContents("var/lib/dpkg/status", writersStatus.toStdString());
    QProcessEnvironment environment;
    environment.insert("XDG_CACHE_HOME", "/home/u/.var/cache");
    const PlatformLocations locations = BasePlaceRule::places(FileURL::fromPath("/home/u"), environment);
    using Kind = WriterPlace::Kind;
    const std::vector<WriterPlace> records = {
        {"/home/u/.config/copyq", Kind::usersRecord, "the clipboard manager CopyQ", entry("copyq")},
        {"/home/u/.local/share/copyq", Kind::usersRecord, "the clipboard manager CopyQ", entry("copyq")},
        {"/home/u/.local/share/parcellite", Kind::usersRecord, "the clipboard manager Parcellite", entry("parcellite")},
        {"/home/u/.local/share/clipit", Kind::usersRecord, "the clipboard manager ClipIt", entry("clipit")},
        {"/home/u/.local/share/gpaste", Kind::usersRecord, "the clipboard manager GPaste", entry("gpaste")},
        {"/home/u/.local/share/klipper", Kind::usersRecord, "the clipboard manager Klipper", entry("klipper")},
        {"/home/u/.local/share/zeitgeist", Kind::usersRecord, "the activity log Zeitgeist", entry("zeitgeist")},
        {"/home/u/.fasd", Kind::usersRecord, "the directory jumper fasd", entry("fasd")},
        {"/home/u/.local/state/mpv/watch_later", Kind::usersRecord, "the media player mpv", entry("mpv")},
        {"/home/u/.config/mpv/watch_later", Kind::usersRecord, "the media player mpv", entry("mpv")},
        {"/home/u/.var/cache/erlang-history", Kind::usersRecord, "the shell Erlang", entry("erlang-shell")},
        {"/home/u/.var/cache/keepassxc", Kind::usersRecord, "the password manager KeePassXC", entry("keepassxc")},
    };

    std::vector<WriterPlace> expected = {
        {"/home/u/.var/cache/tracker3", Kind::rebuiltIndex, "the desktop search Tracker 3 (tracker-miner-fs)", entry("tracker3"), true},
        {"/home/u/.var/cache/tracker", Kind::rebuiltIndex, "the desktop search Tracker (tracker-miner-fs)", entry("tracker"), true},
        {"/home/u/.var/cache/fish/generated_completions", Kind::writersFiles, "the shell fish (fish)", entry("fish"), true},
        {"/home/u/.local/share/fish/generated_completions", Kind::writersFiles, "the shell fish (fish)", entry("fish"), true},
        {"/home/u/.var/cache/xfce4/clipman", Kind::usersRecord, "the clipboard manager Clipman (xfce4-clipman-plugin)",
         entry("clipman"), true},
    };
    expected.insert(expected.end(), records.begin(), records.end());
    const QSet<QString> packages =
        DpkgDatabase(root.url()).installedAmong(InstalledWriters::debianPackageNames()).value_or(QSet<QString>());
    EXPECT_EQ(packagedPlaces(locations, packages), sorted(expected));

    // Nothing installed, or no status to read: the records' places still warn, nothing is rebuilt.
    expected = {{"/home/u/.var/cache/xfce4/clipman", Kind::usersRecord, "the clipboard manager Clipman", entry("clipman")}};
    expected.insert(expected.end(), records.begin(), records.end());
    EXPECT_EQ(packagedPlaces(locations, {}), sorted(expected));
}

// One place that two rows name is one writer: the one whose package is installed, else the
// activity log whose database it is.
TEST(WriterPlaces, OnePlaceNamedByTwoRowsIsOneWriter)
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
        for (const WriterPlace& writer : WriterPlaces::knownAmong(locations, row.installed, InstalledWriters::among(row.installed, {}))) {
            if (writer.place == "/home/u/.local/share/zeitgeist")
                named.push_back(writer.program);
        }
        EXPECT_EQ(named, std::vector<QString>{QString::fromLatin1(row.program)}) << row.program;
    }
}

// A variable that moves a writer's folder adds the place it names, from the environment or from
// the shells' startup files; a value that is no absolute path moves nothing.
TEST(WriterPlaces, AVariableMovesAWritersPlace)
{
    const PlatformLocations locations = BasePlaceRule::places(FileURL::fromPath("/home/u"), QProcessEnvironment());
    QProcessEnvironment environment;
    environment.insert("GOCACHE", "/srv/build/go/");
    environment.insert("CCACHE_DIR", "ccache-here");
    const QHash<QString, QString> settings = {{"_ZO_DATA_DIR", "/home/u/.cache/zoxide"}, {"GOCACHE", "/home/u/.cache/gobuild"}};
    const std::vector<WriterPlace> places = WriterPlaces::knownAmong(locations, {}, {}, environment, settings);
    const auto writerAt = [&](const std::string& path) -> std::optional<std::size_t> {
        for (const WriterPlace& place : places) {
            if (place.place == path)
                return place.entry;
        }
        return std::nullopt;
    };
    EXPECT_EQ(writerAt("/home/u/.cache/go-build"), entry("go"));
    EXPECT_EQ(writerAt("/srv/build/go"), entry("go"));
    EXPECT_EQ(writerAt("/home/u/.cache/gobuild"), entry("go"));
    EXPECT_EQ(writerAt("/home/u/.cache/zoxide"), entry("zoxide"));
    EXPECT_EQ(writerAt("/home/u/.local/share/zoxide"), entry("zoxide"));
    EXPECT_EQ(writerAt("/home/u/.cache/ccache"), entry("ccache"));
    EXPECT_EQ(writerAt("ccache-here"), std::nullopt);
}
