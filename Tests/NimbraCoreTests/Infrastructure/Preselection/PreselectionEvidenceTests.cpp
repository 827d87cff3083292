#include "NimbraCore/Infrastructure/Preselection/PreselectionEvidence.h"

#include "NimbraCore/Infrastructure/Preselection/PreselectionEvidenceSource.h"
#include "NimbraCore/Infrastructure/Preselection/UserDataJudge.h"
#include "NimbraCore/Infrastructure/Preselection/WriterCatalogue.h"
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Platform/Desktop/Settings/SettingsFiles.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <utility>

namespace {

// The writer (its catalogue id) and kind of the place the gathering knows at `place` (from the home).
std::optional<std::pair<std::string, WriterPlace::Kind>> writerAt(const PreselectionEvidence& evidence, const FixtureHome& home,
                                                                  const char* place)
{
    for (const WriterPlace& writer : evidence.writers) {
        if (writer.place == home.native(QString::fromLatin1(place)))
            return std::pair(WriterCatalogue::Catalogue::builtIn().entries()[writer.entry].id, writer.kind);
    }
    return std::nullopt;
}

} // namespace

// One gathering for a fixture home and a fixture system: the histories the settings name, the
// places the user's records are kept in, and the writers whose packages the status lists as
// installed, with their places and programs; the writers known by their files' format are
// installed by dpkg's status or as npm's global packages.
TEST(PreselectionEvidence, GathersHistoriesAndInstalledWriters)
{
    FixtureHome home;
    FixtureHome root;
    home.fileWithContents(".bashrc", "HISTFILE=~/.cache/bash.hist\nexport _ZO_DATA_DIR=\"$HOME/.cache/zoxide\"\n");
    root.fileWithContents("var/lib/dpkg/status", "Package: tracker-miner-fs\nStatus: install ok installed\n\n"
                                                 "Package: gpaste-2\nStatus: install ok installed\n\n"
                                                 "Package: copyq\nStatus: deinstall ok config-files\n\n"
                                                 "Package: golang-1.19-go\nStatus: install ok installed\n\n"
                                                 "Package: zsh\nStatus: deinstall ok config-files\n");
    root.fileWithContents("usr/local/lib/node_modules/node-gyp/package.json", "{\"name\": \"node-gyp\"}\n");
    const PlatformLocations locations = BasePlaceRule::places(home.url(), QProcessEnvironment());

    const PreselectionEvidence evidence = PreselectionEvidence::gather(locations, QProcessEnvironment(), root.url());
    const std::string history = home.native(".cache/bash.hist");
    EXPECT_NE(std::find(evidence.historyFiles.begin(), evidence.historyFiles.end(), history), evidence.historyFiles.end());

    const auto writerAt = [&](const std::string& place) {
        return std::find_if(evidence.writers.begin(), evidence.writers.end(),
                            [&](const PreselectionEvidence::Writer& writer) { return writer.place == place; });
    };
    ASSERT_NE(writerAt(home.native(".cache/tracker3")), evidence.writers.end());
    EXPECT_EQ(writerAt(home.native(".cache/tracker3"))->kind, PreselectionEvidence::Writer::Kind::rebuiltIndex);
    ASSERT_NE(writerAt(home.native(".local/share/gpaste")), evidence.writers.end());
    EXPECT_EQ(writerAt(home.native(".local/share/gpaste"))->kind, PreselectionEvidence::Writer::Kind::usersRecord);
    EXPECT_EQ(writerAt(home.native(".local/share/gpaste"))->program, "the clipboard manager GPaste (gpaste-2)");
    // A record's place whose package is only left configured still warns, naming no package.
    ASSERT_NE(writerAt(home.native(".config/copyq")), evidence.writers.end());
    EXPECT_EQ(writerAt(home.native(".config/copyq"))->program, "the clipboard manager CopyQ");

    // A writer's place the startup files move.
    ASSERT_NE(writerAt(home.native(".cache/zoxide")), evidence.writers.end());
    EXPECT_EQ(writerAt(home.native(".cache/zoxide"))->program, "the directory jumper zoxide");

    EXPECT_EQ(evidence.installedWriters, InstalledWriters::withIds({"go", "go-modules", "node-gyp", "tracker3", "tracker", "gpaste"}));
}

// The commands and editor places the settings give are gathered with the histories; settings read
// past their caps, and a gathering that fails, are said rather than taken for nothing.
TEST(PreselectionEvidence, SaysWhatCouldNotBeGathered)
{
    FixtureHome home;
    FixtureHome root;
    home.fileWithContents(".bashrc", "alias gst='git status'\nfor f in ~/.bashrc.d/*; do . \"$f\"; done\n");
    for (int i = 0; i < SettingsReadingCaps::filesLimit; ++i)
        home.fileWithContents(QStringLiteral(".bashrc.d/%1").arg(i), "X=1\n");
    home.fileWithContents(".vimrc", "set undodir=~/.cache/vimu\n");
    const PlatformLocations locations = BasePlaceRule::places(home.url(), QProcessEnvironment());

    const PreselectionEvidence evidence = PreselectionEvidence::gather(locations, QProcessEnvironment(), root.url());
    EXPECT_NE(std::find(evidence.commands.begin(), evidence.commands.end(), "gst"), evidence.commands.end());
    ASSERT_EQ(evidence.recordFolders.size(), 1U);
    EXPECT_EQ(evidence.recordFolders[0].path, home.native(".cache/vimu"));
    EXPECT_EQ(evidence.unheard, QStringList{QString::fromLatin1(PreselectionEvidence::cutShortWarning).arg(home.path() + "/.bashrc")});

    // An editor's place set to what the reading cannot follow could be anywhere: said as well.
    FixtureHome editing;
    editing.fileWithContents(".vimrc", "let &undodir = MyUndoFolder()\n");
    const PreselectionEvidence unfollowed = PreselectionEvidence::gather(BasePlaceRule::places(editing.url(), QProcessEnvironment()),
                                                                         QProcessEnvironment(), root.url());
    EXPECT_EQ(unfollowed.unheard, QStringList{QString::fromLatin1(PreselectionEvidence::unfollowedWarning).arg(editing.path() + "/.vimrc")});

    const PreselectionEvidence failed = PreselectionEvidenceSources::gathered(
        [](const PlatformLocations&) -> PreselectionEvidence { throw std::bad_alloc(); }, locations);
    EXPECT_EQ(failed.unheard, QStringList{QString::fromLatin1(PreselectionEvidence::failedWarning)});
    EXPECT_TRUE(PreselectionEvidenceSources::gathered({}, locations).unheard.isEmpty());
}

// A writer found by its files where no package installed it (Oh My Zsh, cloned where $ZSH says),
// and the places its variables and the writers' own settings files move (go env -w's env file,
// ccache.conf, mpv.conf), as the real programs write them; a value the reading cannot tell whole
// moves nothing.
TEST(PreselectionEvidence, AWritersOwnSettingsAndFilesMoveAndInstallIt)
{
    FixtureHome home;
    FixtureHome root;
    home.fileWithContents(".zshrc", "export ZSH=\"$HOME/.local/share/oh-my-zsh\"\nZSH_CACHE_DIR=$HOME/.cache/omz\n"
                                    "plugins=(git)\nsource $ZSH/oh-my-zsh.sh\n");
    home.fileWithContents(".local/share/oh-my-zsh/oh-my-zsh.sh", "# Initializes Oh My Zsh\n");
    home.fileWithContents(".config/go/env", "GOCACHE=" + home.native(".cache/gobuild") + "\nGOFLAGS=-mod=mod\nGOMODCACHE="
                                                + home.native(".cache/gomod") + "\n");
    home.fileWithContents(".config/ccache/ccache.conf", "# made by hand\nmax_size = 5G\ncache_dir = $HOME/.cache/cc-objects\n");
    home.fileWithContents(".config/mpv/mpv.conf", "profile=gpu-hq\nwatch-later-directory=~/.cache/mpv-positions\n"
                                                  "[slow]\nwatch-later-dir=$MPV_SOMEWHERE/positions\n");
    const PlatformLocations locations = BasePlaceRule::places(home.url(), QProcessEnvironment());
    const PreselectionEvidence evidence = PreselectionEvidence::gather(locations, QProcessEnvironment(), root.url());
    using Kind = WriterPlace::Kind;
    EXPECT_TRUE(evidence.installedWriters.has(*WriterCatalogue::Catalogue::builtIn().indexOf("oh-my-zsh")));
    EXPECT_EQ(writerAt(evidence, home, ".cache/omz"), std::pair(std::string("oh-my-zsh"), Kind::writersFiles));
    EXPECT_EQ(writerAt(evidence, home, ".local/share/oh-my-zsh/cache"), std::pair(std::string("oh-my-zsh"), Kind::writersFiles));
    EXPECT_EQ(writerAt(evidence, home, ".cache/gobuild"), std::pair(std::string("go"), Kind::writersFiles));
    EXPECT_EQ(writerAt(evidence, home, ".cache/gomod"), std::pair(std::string("go-modules"), Kind::writersFiles));
    EXPECT_EQ(writerAt(evidence, home, ".cache/cc-objects"), std::pair(std::string("ccache"), Kind::writersFiles));
    EXPECT_EQ(writerAt(evidence, home, ".cache/mpv-positions"), std::pair(std::string("mpv"), Kind::usersRecord));
    const std::size_t mpvPlaces = std::count_if(evidence.writers.begin(), evidence.writers.end(), [](const WriterPlace& writer) {
        return WriterCatalogue::Catalogue::builtIn().entries()[writer.entry].id == "mpv";
    });
    EXPECT_EQ(mpvPlaces, 3U) << "its two own places and the one mpv.conf tells";

    // What they wrote there: Oh My Zsh's generated completion is its own, mpv's positions the
    // user's record wherever mpv.conf puts them.
    home.fileWithContents(".cache/omz/completions/_deno", "#compdef deno\n\n_deno_commands() {\n    local commands\n}\n");
    home.fileWithContents(".cache/omz/.zsh-update", "LAST_EPOCH=20804\n");
    home.fileWithContents(".cache/mpv-positions/51E358E227D38225FF2D9F531CCC8745", "start=3.772870\n");
    const UserDataJudge::Measured completions = UserDataJudge::measure(home.url(".cache/omz"), {}, evidence);
    EXPECT_EQ(completions.note, std::nullopt);
    EXPECT_TRUE(completions.rebuiltNote && completions.rebuiltNote->contains(QStringLiteral("the shell framework Oh My Zsh")));
    const std::optional<QString> positions = UserDataJudge::measure(home.url(".cache/mpv-positions"), {}, evidence).note;
    EXPECT_TRUE(positions && positions->contains(QStringLiteral("kept by the media player mpv")))
        << positions.value_or(QString()).toStdString();

    // Without its checkout, Oh My Zsh vouches for nothing.
    FixtureHome bare;
    bare.fileWithContents(".zshrc", "export ZSH=\"$HOME/.oh-my-zsh\"\nsource $ZSH/oh-my-zsh.sh\n");
    bare.fileWithContents(".cache/oh-my-zsh/completions/_deno", "#compdef deno\n\n_deno_commands() {\n    local commands\n}\n");
    const PreselectionEvidence without =
        PreselectionEvidence::gather(BasePlaceRule::places(bare.url(), QProcessEnvironment()), QProcessEnvironment(), root.url());
    EXPECT_FALSE(without.installedWriters.has(*WriterCatalogue::Catalogue::builtIn().indexOf("oh-my-zsh")));
    EXPECT_TRUE(UserDataJudge::measure(bare.url(".cache/oh-my-zsh"), {}, without).note.has_value());
}

// The package managers' own settings files, where the real programs wrote them, move their caches:
// what lies there in its writer's layout is vouched for, anything else there is not; a records
// place stays records however it is moved, and a settings file that cannot be read moves nothing.
TEST(PreselectionEvidence, APackageManagersSettingsFileMovesItsCacheForItsOwnFilesOnly)
{
    FixtureHome home;
    FixtureHome root;
    root.fileWithContents("var/lib/dpkg/status", "Package: python3-pip\nStatus: install ok installed\n\n"
                                                 "Package: pnpm\nStatus: install ok installed\n\n"
                                                 "Package: maven\nStatus: install ok installed\n");
    home.fileWithContents(".config/pip/pip.conf", "[global]\ncache-dir = " + home.native(".cache/pip-moved") + "\n\n");
    home.fileWithContents(".config/pypoetry/config.toml", "cache-dir = \"~/.cache/poetry-moved\"\n\n[virtualenvs]\npath = \"~/.cache/venvs\"\n");
    home.fileWithContents(".config/composer/config.json", "{\n    \"config\": {\n        \"cache-dir\": \"$HOME/.cache/composer-moved\"}\n}\n");
    home.fileWithContents(".yarnrc.yml", "globalFolder: \"${HOME}/.cache/yarn-berry\"\nenableTelemetry: false\n");
    home.fileWithContents(".npmrc", "cache=" + home.native(".cache/npm-moved") + "\nlogs-dir=~/.cache/npm-logs\n");
    home.fileWithContents(".m2/settings.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings>\n"
                                              "  <localRepository>${user.home}/.cache/maven-repo</localRepository>\n</settings>\n");
    home.fileWithContents(".bunfig.toml", "[install.cache]\ndir = \"~/.cache/bun-moved\"\n");
    home.fileWithContents(".yarnrc", "# yarn lockfile v1\n\n\ncache-folder \"" + home.native(".cache/yarn-moved") + "\"\n");
    // Files every user's programs read, below the system's root, as pip, npm and yarn read them.
    root.fileWithContents("etc/pip.conf", "[global]\ncache-dir = ~/.cache/pip-system\n");
    root.fileWithContents("etc/xdg/pip/pip.conf", "[install]\ncache-dir = ~/.cache/pip-xdg\n");
    root.fileWithContents("usr/etc/npmrc", "cache=${HOME}/.cache/npm-global\n");
    // Yarn takes a relative path from the file's folder.
    root.fileWithContents("usr/etc/yarnrc", "--cache-folder ../.." + home.native(".cache/yarn-global") + "\n");
    // yt-dlp reads ~/yt-dlp.conf, never ~/.yt-dlp.conf.
    home.fileWithContents("yt-dlp.conf", "--cache-dir ~/.cache/ytd-home\n");
    home.fileWithContents(".yt-dlp.conf", "--cache-dir ~/.cache/ytd-unread\n");
    home.fileWithContents(".config/mpv/mpv.conf", "watch-later-dir=~/.cache/positions\n");
    home.fileWithContents(".config/mypy/config", "[mypy]\ncache_dir = ~/.cache/mypy-moved\n");
    home.fileWithContents(".config/sccache/config", "[cache.disk]\ndir = \"" + home.native(".cache/sccache-moved") + "\"\n");
    home.fileWithContents(".config/rubocop/config.yml",
                          "AllCops:\n  CacheRootDirectory: " + home.native(".cache/rubo-root") + "\n  NewCops: enable\n");
    home.fileWithContents(".config/yt-dlp/config", "--cache-dir ~/.cache/ytd-moved\n");
    home.fileWithContents(".config/pnpm/config.yaml",
                          "cacheDir: " + home.native(".cache/pnpm-moved") + "\nstoreDir: " + home.native(".cache/pnpm-store-moved") + "\n");
    home.fileWithContents(".config/go/env", "GOPATH=" + home.native(".cache/gopath") + "\n");
    home.fileWithContents(".cargo/config.toml", "[build]\ntarget-dir = \"" + home.native(".cache/cargo-target-moved") + "\"\n");
    const PlatformLocations locations = BasePlaceRule::places(home.url(), QProcessEnvironment());
    const PreselectionEvidence evidence = PreselectionEvidence::gather(locations, QProcessEnvironment(), root.url());
    using Kind = WriterPlace::Kind;
    const struct {
        const char* place;
        const char* writer;
        WriterPlace::Kind kind;
    } places[] = {
        {".cache/pip-moved", "pip", Kind::writersFiles},          {".cache/poetry-moved", "poetry", Kind::writersFiles},
        {".cache/composer-moved", "composer", Kind::writersFiles}, {".cache/pnpm-moved", "pnpm", Kind::writersFiles},
        {".cache/yarn-berry", "yarn-berry", Kind::writersFiles},  {".cache/npm-moved", "npm", Kind::writersFiles},
        {".cache/mypy-moved", "mypy", Kind::writersFiles},        {".cache/sccache-moved", "sccache", Kind::writersFiles},
        {".cache/rubo-root/rubocop_cache", "rubocop", Kind::writersFiles},
        {".cache/pnpm-store-moved", "pnpm-store", Kind::writersFiles}, {".cache/gopath/pkg/mod", "go-modules", Kind::writersFiles},
        {".cache/ytd-moved", "yt-dlp", Kind::writersFiles},       {".cache/cargo-target-moved", "cargo-target", Kind::writersFiles},       {".cache/positions", "mpv", Kind::usersRecord},
        {".cache/npm-logs", "npm", Kind::writersFiles},           {".cache/yarn-moved", "yarn", Kind::writersFiles},
        {".cache/venvs", "poetry", Kind::writersFiles},           {".cache/pip-system", "pip", Kind::writersFiles},
        {".cache/pip-xdg", "pip", Kind::writersFiles},            {".cache/npm-global", "npm", Kind::writersFiles},
        {".cache/yarn-global", "yarn", Kind::writersFiles},       {".cache/ytd-home", "yt-dlp", Kind::writersFiles},
        {".cache/maven-repo", "maven", Kind::writersFiles},        {".cache/bun-moved", "bun", Kind::writersFiles},
    };
    for (const auto& row : places)
        EXPECT_EQ(writerAt(evidence, home, row.place), std::pair(std::string(row.writer), row.kind)) << row.place;
    EXPECT_EQ(writerAt(evidence, home, ".cache/ytd-unread"), std::nullopt);

    // pip's HTTP cache entry and built wheel, as pip wrote them, are pip's where pip.conf moved its
    // cache; a note beside them, or the same entry in the folder of a writer that is not pip, is not.
    const std::string entry = std::string("cc=4,") + std::string(40, '\0') + "HTTP/1.1 200 OK";
    const char* entryPath = "http/7/e/c/4/2/7ec42989f0f780642bef6d8ed223fb8730a427a9e29fb12bf24f22e9";
    home.fileWithContents(QStringLiteral(".cache/pip-moved/") + QLatin1String(entryPath), entry);
    home.fileWithContents(".cache/pip-moved/wheels/ce/74/80/e40293bc31f39639826faeff98c1e75f3e7393fcb3b827eecd/origin.json",
                          "{\"archive_info\": {}, \"url\": \"http://127.0.0.1/kvhello-1.0.tar.gz\"}");
    const UserDataJudge::Measured moved = UserDataJudge::measure(home.url(".cache/pip-moved"), {}, evidence);
    EXPECT_EQ(moved.note, std::nullopt);
    EXPECT_TRUE(moved.rebuiltNote && moved.rebuiltNote->contains(QStringLiteral("the package manager pip")));
    home.fileWithContents(".cache/pnpm-moved/" + QLatin1String(entryPath), entry);
    EXPECT_TRUE(UserDataJudge::measure(home.url(".cache/pnpm-moved"), {}, evidence).note.has_value());
    home.fileWithContents(".cache/pip-moved/notes.txt", "my bank PIN is 4921\n");
    EXPECT_TRUE(UserDataJudge::measure(home.url(".cache/pip-moved"), {}, evidence).note.has_value());

    // Maven keeps a checksum beside what it downloaded; a jar installed from the user's own copy
    // has none, and may be found nowhere else.
    const std::string jar = std::string("PK\x03\x04\x14\0\b\b\b\0", 10) + std::string(64, 'j');
    home.fileWithContents(".cache/maven-repo/commons-io/commons-io/2.11.0/commons-io-2.11.0.jar", jar);
    home.fileWithContents(".cache/maven-repo/commons-io/commons-io/2.11.0/commons-io-2.11.0.jar.sha1",
                          "a2503f302b11ebde7ebc3df41daebe0e4eea3689\n");
    EXPECT_EQ(UserDataJudge::measure(home.url(".cache/maven-repo"), {}, evidence).note, std::nullopt);
    home.fileWithContents(".cache/maven-repo/com/vendor/driver/7.1/driver-7.1.jar", jar);
    EXPECT_TRUE(UserDataJudge::measure(home.url(".cache/maven-repo"), {}, evidence).note.has_value());

    // A settings file its program could not read moves nothing.
    FixtureHome broken;
    broken.fileWithContents(".config/pip/pip.conf", "cache-dir = " + broken.native(".cache/pip-moved") + "\n");
    broken.fileWithContents(".config/composer/config.json", "{\"config\": {\"cache-dir\": \"" + broken.native(".cache/composer-moved") + "\",}");
    broken.fileWithContents(".yarnrc", "cache-folder \"" + broken.native(".cache/yarn-moved") + "\"\nyarn-offline-mirror '/srv/mirror'\n");
    const PreselectionEvidence unread =
        PreselectionEvidence::gather(BasePlaceRule::places(broken.url(), QProcessEnvironment()), QProcessEnvironment(), root.url());
    for (const WriterPlace& writer : unread.writers) {
        EXPECT_NE(writer.place, broken.native(".cache/pip-moved"));
        EXPECT_NE(writer.place, broken.native(".cache/composer-moved"));
        EXPECT_NE(writer.place, broken.native(".cache/yarn-moved"));
    }
}
