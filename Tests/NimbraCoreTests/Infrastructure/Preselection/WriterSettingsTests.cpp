#include "NimbraCore/Infrastructure/Preselection/WriterSettings.h"

#include "NimbraCore/Infrastructure/Preselection/WriterCatalogue.h"

#include <gtest/gtest.h>

namespace {

using WriterCatalogue::Syntax;

WriterCatalogue::SettingsFile fileOf(Syntax syntax, WriterCatalogue::Expands expands = {})
{
    WriterCatalogue::SettingsFile file;
    file.syntax = syntax;
    file.expands = expands;
    return file;
}

} // namespace

// A writer's settings file read as "key = value" lines, as Go's env file, ccache.conf and mpv.conf
// are written: its keys' values as paths where they can be told whole, nothing where they cannot.
TEST(WriterSettings, KeyValueLinesGiveTheirPathsWhereTheyAreToldWhole)
{
    const QHash<QString, QString> known = {{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "/home/u/.cache"}};
    const WriterCatalogue::SettingsFile everything = fileOf(Syntax::keyValue, {.home = true, .fileFolder = true, .variables = true});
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
        // yt-dlp's options, either way its config file may give them.
        {"--cache-dir ~/.cache/ytd-moved", "cache-dir", "/home/u/.cache/ytd-moved"},
        {"--cache-dir=\"$HOME/.cache/ytd eq\"", "cache-dir", "/home/u/.cache/ytd eq"},
        {"cache-dir /home/u/not-an-option", "cache-dir", nullptr},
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
            WriterSettings::keyValues(QString::fromUtf8(row.line), everything, "/home/u", "/home/u/.config/mpv", known);
        EXPECT_EQ(values.value(QString::fromUtf8(row.key)), row.path ? QStringList{QString::fromUtf8(row.path)} : QStringList())
            << row.line;
    }
    // Every value a key is given counts (a profile's section too), the last one last.
    EXPECT_EQ(WriterSettings::keyValues("watch-later-dir=/a\n[slow]\nwatch-later-dir=/b\nwatch-later-dir=/a\n", everything, "/home/u",
                                        "/c", known)
                  .value("watch-later-dir"),
              (QStringList{"/b", "/a"}));
}

// Each syntax gives the values its program reads, as the real programs wrote or read them (pip.conf,
// Poetry's config.toml, pnpm's config.yaml and Yarn's .yarnrc.yml, Composer's config.json), with
// only what that program puts in; what a reader cannot read whole (a multi-line string, a sequence,
// a block scalar, a key before any section, a file that is not JSON) gives nothing, never another
// value.
TEST(WriterSettings, EachSyntaxGivesOnlyTheValuesItsProgramReads)
{
    const QHash<QString, QString> known = {{"HOME", "/home/u"}};
    const WriterCatalogue::Expands tilde{.home = true};
    const WriterCatalogue::Expands braced{.variables = true, .bracedVariablesOnly = true};
    const WriterCatalogue::Expands tildeAndVariables{.home = true, .variables = true};
    const WriterCatalogue::Expands relative{.relative = true};
    const WriterCatalogue::Expands maven{.variables = true, .bracedVariablesOnly = true, .javaProperties = true};
    const struct {
        Syntax syntax;
        WriterCatalogue::Expands expands;
        const char* text;
        const char* key;
        const char* path; // nullptr: the key gives no path
    } rows[] = {
        // pip.conf, as `pip config --user set global.cache-dir` writes it; pip puts in "~" only.
        {Syntax::ini, tilde, "[global]\ncache-dir = /home/u/.cache/pip-moved\n\n", "global.cache-dir", "/home/u/.cache/pip-moved"},
        {Syntax::ini, tilde, "; mine\n[global]\ntimeout = 60\n[install]\nCache-Dir: ~/.cache/pip2\n", "install.cache-dir", "/home/u/.cache/pip2"},
        {Syntax::ini, tilde, "[global]\ncache-dir = $HOME/.cache/pip\n", "global.cache-dir", nullptr},
        {Syntax::ini, tilde, "[global]\ncache-dir = \"/srv/pip\"\n", "global.cache-dir", nullptr},
        {Syntax::ini, tilde, "[global]\ncache-dir = /srv/a\n    /srv/b\n", "global.cache-dir", nullptr},
        {Syntax::ini, tilde, "cache-dir = /srv/a\n[global]\ncache-dir = /srv/b\n", "global.cache-dir", nullptr},
        // Poetry's config.toml, as `poetry config cache-dir` writes it, and TOML's tables and keys.
        {Syntax::toml, tilde, "cache-dir = \"/home/u/.cache/poetry-moved\"\n", "cache-dir", "/home/u/.cache/poetry-moved"},
        {Syntax::toml, tilde, "[virtualenvs]\nin-project = true\npath = '~/venvs' # kept apart\n", "virtualenvs.path", "/home/u/venvs"},
        {Syntax::toml, tilde, "[ install . cache ]\ndir = \"/srv/b\\\\c\"\n", "install.cache.dir", "/srv/b\\c"},
        {Syntax::toml, tilde, "\"install\".cache.dir = \"/srv/d\"\n", "install.cache.dir", "/srv/d"},
        {Syntax::toml, {}, "[cache.disk]\ndir = \"/home/u/.cache/sccache-moved\"\n", "cache.disk.dir", "/home/u/.cache/sccache-moved"},
        {Syntax::toml, tilde, "note = \"\"\"\ncache-dir = \"/srv/inside\"\n\"\"\"\n", "cache-dir", nullptr},
        {Syntax::toml, tilde, "[[source]]\ncache-dir = \"/srv/array\"\n", "source.cache-dir", nullptr},
        {Syntax::toml, tilde, "cache-dir = \"/srv/a\" left over\n", "cache-dir", nullptr},
        {Syntax::toml, tilde, "cache-dir = \"\\u002fsrv\"\n", "cache-dir", nullptr},
        // pnpm's config.yaml and Yarn's .yarnrc.yml: Yarn puts in "${NAME}", never "~".
        {Syntax::yaml, {}, "cacheDir: /home/u/.cache/pnpm-moved\n", "cacheDir", "/home/u/.cache/pnpm-moved"},
        {Syntax::yaml, braced, "globalFolder: \"${HOME}/.cache/yarn-berry\"\nenableTelemetry: false\n", "globalFolder",
         "/home/u/.cache/yarn-berry"},
        {Syntax::yaml, braced, "globalFolder: ~/.cache/yarn-berry\n", "globalFolder", nullptr},
        {Syntax::yaml, braced, "globalFolder: $HOME/.cache/yarn-berry\n", "globalFolder", nullptr},
        {Syntax::yaml, {}, "---\nnpmScopes:\n  kv:\n    cacheFolder: '/srv/it''s' # quoted\nother: 1\n", "npmScopes.kv.cacheFolder",
         "/srv/it's"},
        {Syntax::yaml, {}, "a:\n  b: /srv/one\nb: /srv/two\n", "b", "/srv/two"},
        {Syntax::yaml, {}, "list:\n  - cacheFolder: /srv/item\n", "list.cacheFolder", nullptr},
        {Syntax::yaml, {}, "cacheFolder: |\n  /srv/block\n", "cacheFolder", nullptr},
        {Syntax::yaml, {}, "cacheFolder: &kept /srv/anchored\n", "cacheFolder", nullptr},
        {Syntax::yaml, {}, "outer: some text\n  cacheFolder: /srv/continued\n", "outer.cacheFolder", nullptr},
        {Syntax::yaml, {}, "outer:\n\tcacheFolder: /srv/tab\n", "outer.cacheFolder", nullptr},
        // Composer's config.json, as `composer config -g cache-dir` writes it.
        {Syntax::json, tildeAndVariables, "{\n    \"config\": {\n        \"cache-dir\": \"/home/u/.cache/composer-moved\"}\n}\n",
         "config.cache-dir", "/home/u/.cache/composer-moved"},
        {Syntax::json, tildeAndVariables, "{\"config\": {\"cache-dir\": \"$HOME/.cache/c\"}}", "config.cache-dir", "/home/u/.cache/c"},
        {Syntax::json, tildeAndVariables, "{\"config\": {\"cache-dir\": \"{$home}/cache\"}}", "config.cache-dir", nullptr},
        {Syntax::json, tildeAndVariables, "{\"config\": {\"cache-dir\": \"/srv/c\",}", "config.cache-dir", nullptr},
        {Syntax::json, tildeAndVariables, "{\"config\": [\"cache-dir\", \"/srv/c\"]}", "config.cache-dir", nullptr},
        // Yarn 1's .yarnrc, as `yarn config set cache-folder` writes it and as yarn 1.22 reads it: a
        // relative value from the file's folder, "~" and variables kept as written; a file with one
        // line it refuses moves nothing.
        {Syntax::spaced, relative, "# THIS IS AN AUTOGENERATED FILE. DO NOT EDIT THIS FILE DIRECTLY.\n# yarn lockfile v1\n\n\n"
                                   "cache-folder \"/home/u/.cache/yarn-moved\"\n",
         "cache-folder", "/home/u/.cache/yarn-moved"},
        {Syntax::spaced, relative, "cache-folder /srv/y1#x # mine\r\n", "cache-folder", "/srv/y1#x"},
        {Syntax::spaced, relative, "--cache-folder   \"/srv/y\\u00e9\"\n", "cache-folder", nullptr},
        {Syntax::spaced, relative, "registry \"https://registry.yarnpkg.com\"\n--cache-folder   \"/srv/y2\"\n", "cache-folder", "/srv/y2"},
        {Syntax::spaced, relative, "cache-folder:\"/srv/y3\"\n", "cache-folder", "/srv/y3"},
        {Syntax::spaced, relative, "cache-folder \"~/y\"\n", "cache-folder", "/home/u/.config/w/~/y"},
        {Syntax::spaced, relative, "cache-folder ../y\n", "cache-folder", "/home/u/.config/y"},
        {Syntax::spaced, relative, "cache-folder \"${HOME}/y\"\n", "cache-folder", "/home/u/.config/w/${HOME}/y"},
        {Syntax::spaced, relative, "cache-folder \"/srv/a\"\nfoo bar baz\n", "cache-folder", nullptr},
        {Syntax::spaced, relative, "cache-folder '/srv/b'\n", "cache-folder", nullptr},
        {Syntax::spaced, relative, "cache-folder\t\"/srv/c\"\n", "cache-folder", nullptr},
        {Syntax::spaced, relative, "cache-folder=/srv/d\n", "cache-folder", nullptr},
        {Syntax::spaced, relative, "cache-folder \"/srv/e\",\n", "cache-folder", nullptr},
        {Syntax::spaced, relative, "cache-folder \"/srv/e\"x\n", "cache-folder", nullptr},
        {Syntax::spaced, relative, "cache-folder ~/srv/e\n", "cache-folder", nullptr},
        {Syntax::spaced, relative, "foo \"open\ncache-folder \"/srv/f\"\n", "cache-folder", nullptr},
        {Syntax::spaced, relative, "cache-folder\n--cache-folder /srv/f\n", "cache-folder", nullptr},
        {Syntax::spaced, relative, "foo:\n  cache-folder \"/srv/g\"\n", "cache-folder", nullptr},
        {Syntax::spaced, relative, "foo:\n  bar \"x\"\ncache-folder true\n", "cache-folder", nullptr},
        // Maven's settings.xml, as Maven 3.8 reads it: "${user.home}", "${env.NAME}" and "${NAME}"
        // put in, the text trimmed; a malformed file, a DTD or a tag given twice moves nothing.
        {Syntax::xml, maven, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings xmlns=\"http://maven.apache.org/SETTINGS/1.0.0\">\n"
                             "  <localRepository>${user.home}/.cache/maven-repo</localRepository>\n  <mirrors>\n"
                             "    <mirror><id>a</id></mirror>\n    <mirror><id>b</id></mirror>\n  </mirrors>\n</settings>\n",
         "settings.localRepository", "/home/u/.cache/maven-repo"},
        {Syntax::xml, maven, "<settings><!-- mine --><localRepository><![CDATA[ /srv/m1 ]]></localRepository></settings>",
         "settings.localRepository", "/srv/m1"},
        {Syntax::xml, maven, "<settings><localRepository>${env.HOME}/m2</localRepository></settings>", "settings.localRepository",
         "/home/u/m2"},
        {Syntax::xml, maven, "<settings><localRepository>${HOME}/m3 </localRepository></settings>", "settings.localRepository",
         "/home/u/m3"},
        {Syntax::xml, maven, "<settings><localRepository>/srv/m4&amp;x</localRepository></settings>", "settings.localRepository",
         "/srv/m4&x"},
        {Syntax::xml, maven, "<settings><localRepository>~/srv/m</localRepository></settings>", "settings.localRepository", nullptr},
        {Syntax::xml, maven, "<settings><localRepository>$HOME/srv/m</localRepository></settings>", "settings.localRepository", nullptr},
        {Syntax::xml, maven, "<settings><localRepository>${nope}/srv/m</localRepository></settings>", "settings.localRepository", nullptr},
        {Syntax::xml, maven, "<settings><localRepository>/srv/m5</localRepository>\n", "settings.localRepository", nullptr},
        {Syntax::xml, maven, "<settings><localRepository>/srv/m6</localRepository><localRepository/></settings>",
         "settings.localRepository", nullptr},
        {Syntax::xml, maven, "<!DOCTYPE settings [<!ENTITY r \"/srv/m7\">]><settings><localRepository>&r;</localRepository></settings>",
         "settings.localRepository", nullptr},
        {Syntax::xml, maven, "<settings><localRepository>/srv/m8<b/></localRepository></settings>", "settings.localRepository", nullptr},
    };
    for (const auto& row : rows) {
        const QHash<QString, QStringList> values =
            WriterSettings::keyValues(QString::fromUtf8(row.text), fileOf(row.syntax, row.expands), "/home/u", "/home/u/.config/w", known);
        EXPECT_EQ(values.value(QString::fromUtf8(row.key)), row.path ? QStringList{QString::fromUtf8(row.path)} : QStringList())
            << row.text;
        if (!row.path) {
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                EXPECT_FALSE(it.value().join(u' ').contains(QStringLiteral("/srv/"))) << row.text << ": " << it.key().toStdString();
        }
    }
}
