#include "NimbraCore/Infrastructure/Preselection/WriterSettings.h"

#include <gtest/gtest.h>

// A writer's settings file read as "key = value" lines, as Go's env file, ccache.conf and mpv.conf
// are written: its keys' values as paths where they can be told whole, nothing where they cannot.
TEST(WriterSettings, KeyValueLinesGiveTheirPathsWhereTheyAreToldWhole)
{
    const QHash<QString, QString> known = {{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "/home/u/.cache"}};
    const struct {
        const char* line;
        const char* key;
        const char* path; // nullptr: the key gives no path
    } rows[] = {
        {"GOCACHE=/home/u/.cache/gobuild", "GOCACHE", "/home/u/.cache/gobuild"},
        {"cache_dir = /srv/ccache/", "cache_dir", "/srv/ccache"},
        {"  cache_dir=\"$HOME/.cache/cc objects\"  ", "cache_dir", "/home/u/.cache/cc objects"},
        {"cache_dir = ${XDG_CACHE_HOME}/ccache", "cache_dir", "/home/u/.cache/ccache"},
        {"watch-later-directory=~/.cache/mpv-positions", "watch-later-directory", "/home/u/.cache/mpv-positions"},
        {"--watch-later-dir='~~/positions'", "watch-later-dir", "/home/u/.config/mpv/positions"},
        // Parts the reading cannot tell, or no path: nothing.
        {"cache_dir = $CCACHE_BASE/objects", "cache_dir", nullptr},
        {"cache_dir = ${HOME", "cache_dir", nullptr},
        {"watch-later-dir=positions", "watch-later-dir", nullptr},
        {"# cache_dir = /srv/old", "cache_dir", nullptr},
        {"[slow]", "[slow]", nullptr},
        {"=/srv/nothing", "", nullptr},
    };
    for (const auto& row : rows) {
        const QHash<QString, QStringList> values =
            WriterSettings::keyValues(QString::fromUtf8(row.line), "/home/u", "/home/u/.config/mpv", known);
        EXPECT_EQ(values.value(QString::fromUtf8(row.key)), row.path ? QStringList{QString::fromUtf8(row.path)} : QStringList())
            << row.line;
    }
    // Every value a key is given counts (a profile's section too), the last one last.
    EXPECT_EQ(WriterSettings::keyValues("watch-later-dir=/a\n[slow]\nwatch-later-dir=/b\nwatch-later-dir=/a\n", "/home/u", "/c", known)
                  .value("watch-later-dir"),
              (QStringList{"/b", "/a"}));
}
