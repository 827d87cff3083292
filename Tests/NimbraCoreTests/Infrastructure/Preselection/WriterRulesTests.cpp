#include "NimbraCore/Infrastructure/Preselection/UserDataJudge.h"
#include "NimbraCore/Infrastructure/Preselection/WriterPlaces.h"
#include "NimbraCore/Infrastructure/Preselection/WriterRules.h"
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include "NimbraCoreTests/Infrastructure/Preselection/PackedStreams.h"
#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

#include <QProcessEnvironment>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

const QString rulesUnvouchedNote =
    QStringLiteral("Holds text Korvane cannot tell who wrote, so it may be yours. Review before removing.");
const QString rulesRebuiltNote =
    QStringLiteral("Holds a cache its program fetches or computes again when needed: it is made again after removing.");

struct RulesFile {
    std::string path; // below the item; empty for the item itself
    std::string contents;
};

std::string rulesHex64(char digit)
{
    return std::string(64, digit);
}

// Files as the real programs wrote them in a scratch home (go build, vet and test with GOCACHE set;
// zsh's compinit with a completion cache; matplotlib's font manager; dmenu_path; rofi; mc's tree;
// node-gyp install; Neovim and Openbox logging a warning, Neovim's LSP log; pip's version check;
// ccache compiling a file; composer diagnose; rubocop on a file).
const std::string rulesGoAction = "v1 " + rulesHex64('1') + " " + rulesHex64('2') + "                   74  1797508614662225301\n";
const std::string rulesGoSources = "./deflate.go\n./deflatefast.go\n./dict_decoder.go\n./huffman_bit_writer.go\n./inflate.go\n";
const std::string rulesGoReadme = "This directory holds cached build artifacts from the Go build system.\n"
                             "Run \"go clean -cache\" if the directory is getting too large.\n"
                             "Run \"go clean -fuzzcache\" to delete the fuzz cache.\n"
                             "See golang.org to learn more about Go.\n";

struct RulesWriterRow {
    const char* item;
    std::vector<RulesFile> files;
    const char* program;
};

// The start of a compiled package's archive, NUL and all.
constexpr char rulesGoArchive[] = "!<arch>\n__.PKGDEF       0           0     0     644     \0\x01";

std::vector<RulesWriterRow> rulesWriterRows()
{
    return {
        {"gocache",
         {{"README", rulesGoReadme}, {"trim.txt", "1797508614\n"}, {"11/11" + rulesHex64('a').substr(2) + "-a", rulesGoAction},
          {"22/22" + rulesHex64('b').substr(2) + "-d", rulesGoSources},
          // A compiled package's archive: data, known by its place in the layout alone.
          {"33/33" + rulesHex64('c').substr(2) + "-d", std::string(rulesGoArchive, sizeof rulesGoArchive - 1)}},
         "the compiler Go"},
        {"zsh",
         {{"zcompdump-5.9", "#files: 990\tversion: 5.9\n\n_comps=(\n'-' '_precommand'\n'-array-value-' '_value'\n"},
          {"zcompcache/_deb_packages_cache_avail",
           "_deb_packages_cache_avail=( ${(Q)\"${(z)$(<<\\EO:_deb_packages_cache_avail\n'ruby-jmespath' 'goverlay'\n"}},
         "the shell zsh"},
        {"matplotlib",
         {{"fontlist-v330.json", "{\n  \"_version\": 330,\n  \"_FontManager__default_weight\": \"normal\",\n  \"default_size\": null,\n"}},
         "the plotting library Matplotlib"},
        {"dmenu_run", {{"", "FileCheck-14\nXvfb\n[\n__nvcc_device_query\nactivate-global-python-argcomplete\n"}},
         "the launcher dmenu"},
        {"rofi.pid", {{"", "26816"}}, "the launcher rofi"},
        {"mc", {{"Tree", "Midnight Commander TreeStore v 2.0\n1:0 /home/u\n"}}, "the file manager Midnight Commander"},
        {"node-gyp",
         {{"20.20.2/installVersion", "11\n"},
          {"20.20.2/include/node/node_version.h", "#ifndef SRC_NODE_VERSION_H_\n#define SRC_NODE_VERSION_H_\n"}},
         "the build tool node-gyp"},
        {"nvim",
         {{"log", "WARN  2026-12-17T11:57:37.022 31564 server_start:159: Failed to start server: no such file or directory: "
                  "/nonexistent/dir/\n"}},
         "the editor Neovim"},
        {"openbox",
         {{"openbox.log", "Openbox-Message: Unable to find a valid menu file \"/var/lib/openbox/debian-menu.xml\"\n"}},
         "the window manager Openbox"},
        {"fontconfig",
         {{"CACHEDIR.TAG", "Signature: 8a477f597d28d172789f06886806bc55\n# This file is a cache directory tag created by "
                           "fontconfig.\n# For information about cache directory tags, see:\n#\thttp://www.brynosaurus.com/cachedir/\n"}},
         "the font library Fontconfig"},
        {"ccache",
         {{"f/stats", "0\n0\n0\n0\n1\n"},
          {"2/b/a4dago755fieathj6kr89f6c7lfainmR", std::string("\xcc\xac\x01\0\x01\x01\x01\0\0\0\0\x6b\x24\x25\x07\x05" "4.7.5\0\0\0", 24)},
          {"f/CACHEDIR.TAG", "Signature: 8a477f597d28d172789f06886806bc55\n# This file is a cache directory tag created by "
                             "ccache.\n"}},
         "the compiler cache ccache"},
        {"nvim-lsp",
         {{"nvim/lsp.log", "[START][2026-12-17 18:05:43] LSP logging initiated\n"
                           "[INFO][2026-12-17 18:05:43] .../lua/vim/lsp.lua:1392\t\"exit_handler\"\t{}\n"}},
         "the editor Neovim"},
        {"composer", {{"composer/.htaccess", "Deny from all"}}, "the package manager Composer"},
        {"rubocop",
         {{"0/rubocop_cache/" + std::string(40, '3') + "/" + std::string(40, '6') + "/" + std::string(40, 'a'),
           "[{\"severity\":\"warning\",\"location\":{\"begin_pos\":0,\"end_pos\":1},\"message\":\"Lint/UselessAssignment: "
           "Useless assignment to variable - `x`.\",\"cop_name\":\"Lint/UselessAssignment\",\"status\":\"unsupported\"}]"}},
         "the linter RuboCop"},
        {"pip", {{"selfcheck/" + rulesHex64('c') + ".json", "{\"key\":\"/usr\",\"last_check\":\"2026-12-17T11:57:40Z\",\"pypi_version\":\"23.0.1\"}"}},
         "the package manager pip"},
    };
}

void rulesWrite(FixtureHome& fixture, const QString& item, const std::vector<RulesFile>& files)
{
    for (const RulesFile& file : files)
        fixture.fileWithContents(file.path.empty() ? item : item + QLatin1Char('/') + QString::fromStdString(file.path),
                                 file.contents);
}

PreselectionEvidence rulesInstalledWriters(InstalledWriters::Set installed)
{
    PreselectionEvidence evidence;
    evidence.installedWriters = installed;
    return evidence;
}

} // namespace

// Text is cleared only by its writer: a text file no installed writer's format vouches for is the
// user's, whatever its own words say, however it is built and whatever its lines look like; an
// empty file holds none. App Logs, which tells a log's writer by its own rule, judges text by its
// contents.
TEST(WriterRules, TextIsClearedOnlyByItsWriter)
{
    FixtureHome fixture;
    const struct {
        const char* name;
        std::string contents;
    } texts[] = {
        {"generated.el", ";; -*- mode: emacs-lisp -*-\n;; This file is automatically generated. Do not edit.\n(setq a 1)\n"},
        {"modeline.txt", "# vim: set ft=conf:\nloan 44-1928-773\n"},
        {"README", "This folder is maintained by a tool.\n"},
        {"state.json", "{\"clipboard\": [\"DE89 3704 0044 0532 0130 00\"]}"},
        {"state.xml", "<?xml version=\"1.0\"?>\n<notes><n>call Marta</n></notes>\n"},
        {"state.ini", "[Last]\nsearch=divorce lawyer\n"},
        {"settings", "PIN = 8812\ncolor = blue\n"},
        {"calc", "x = 3 * 4\ny = x + 1\n"},
        {"latin1.txt", "Konto f\xfcr Marta: 8812\n"}, // text in a legacy encoding
        // ... whose first letter past ASCII comes after the first line
        {"latin1-later.txt", "Notes, December\n" + std::string(150, '-') + "\nKonto f\xfcr Marta: 8812\n"},
    };
    for (const auto& text : texts) {
        const QString item = QStringLiteral("tool-") + QString::fromLatin1(text.name);
        fixture.fileWithContents(item + QLatin1Char('/') + QString::fromLatin1(text.name), text.contents);
        EXPECT_EQ(UserDataJudge::measure(fixture.url(item), {}, rulesInstalledWriters(InstalledWriters::all())).note,
                  rulesUnvouchedNote + QStringLiteral("\nFound in %1/%2: no installed program is known to write it.")
                                      .arg(item, QString::fromLatin1(text.name)))
            << text.name;
        EXPECT_EQ(UserDataJudge::note(fixture.url(item), {}, UserDataJudge::TextRule::contentsTell), std::nullopt) << text.name;
    }
    // An empty file holds nothing; data no writer vouches for is as much the user's as text.
    fixture.fileWithContents("empty/state", "");
    fixture.fileWithContents("binary/state", std::string("\0\x01\x02state", 8));
    fixture.fileWithContents("packed/state.gz", std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03\x03\0\0\0\0\0\0\0\0\0", 20));
    EXPECT_EQ(UserDataJudge::measure(fixture.url("empty")).note, std::nullopt);
    for (const char* item : {"binary", "packed"}) {
        const std::optional<QString> note = UserDataJudge::measure(fixture.url(QString::fromLatin1(item))).note;
        EXPECT_TRUE(note && note->startsWith(QStringLiteral("Holds data Korvane cannot tell who wrote"))) << item;
    }
}

// The text caches real programs keep are known by their own format and stay ticked where their
// writer is installed, the note naming it; without it the same files are text no one vouches for
// (and a build cache's list of sources is still no one's typing). A near miss of a format vouches
// for nothing.
TEST(WriterRules, AnInstalledWritersOwnFormatVouchesForItsText)
{
    FixtureHome fixture;
    for (const RulesWriterRow& row : rulesWriterRows()) {
        const QString item = QString::fromLatin1(row.item);
        rulesWrite(fixture, item, row.files);
        const UserDataJudge::Measured installed = UserDataJudge::measure(fixture.url(item), {}, rulesInstalledWriters(InstalledWriters::all()));
        EXPECT_EQ(installed.note, std::nullopt) << row.item;
        EXPECT_EQ(installed.rebuiltNote, rulesRebuiltNote + QStringLiteral("\nFound in %1: rebuilt by %2.").arg(item, QString::fromLatin1(row.program)))
            << row.item;
        const std::optional<QString> missing = UserDataJudge::measure(fixture.url(item), {}, {}).note;
        EXPECT_EQ(missing ? missing->section(QLatin1Char('\n'), 0, 0) : QString(), rulesUnvouchedNote) << row.item;
    }

    const struct {
        const char* item;
        std::vector<RulesFile> files;
    } nearMisses[] = {
        {"go-misplaced", {{"33/44" + rulesHex64('d').substr(2) + "-d", rulesGoSources}}}, // not in its first byte's folder
        {"go-readme", {{"README", "This directory holds my own notes about the Go build.\n"}}},
        {"tagged-by-another", {{"CACHEDIR.TAG", "Signature: 8a477f597d28d172789f06886806bc55\n# This file is a cache directory "
                                                "tag created by my-backup-script.\n# PIN 8812\n"}}},
        {"dmenu-typed", {{"dmenu_run", "firefox\nssh -p 2222 admin@db.internal\n"}}},
        {"mc-other", {{"Tree", "Midnight Commander notes: buy milk\n"}}},
        {"nvim-other", {{"log", "WARN  my own reminder\n"}}},
        {"composer-other", {{"composer/.htaccess", "Deny from all\n# PIN 8812\n"}}},
        {"rubocop-other", {{"0/rubocop_cache/" + std::string(40, '3') + "/" + std::string(40, '6') + "/notes", "[]"}}},
        {"ccache-other", {{"2/b/my-notesR", std::string("\xcc\xacPIN 8812", 10)}}},
        {"not-node-gyp", {{"20.20.2/include/node/notes.h", "// call Marta\n"}}},
    };
    for (const auto& miss : nearMisses) {
        const QString item = QString::fromLatin1(miss.item);
        rulesWrite(fixture, item, miss.files);
        const std::optional<QString> note = UserDataJudge::measure(fixture.url(item), {}, rulesInstalledWriters(InstalledWriters::all())).note;
        EXPECT_TRUE(note.has_value()) << miss.item;
    }
}

// pre-commit's store is its own where pre-commit is installed: the clones of the hook repositories
// it names in its database (their dot-folders too) and the environments made for them, whatever
// text they hold. Without pre-commit, or where the database is none of its, nothing there vouches.
TEST(WriterRules, PreCommitsStoreIsItsWhereItIsInstalled)
{
    FixtureHome fixture;
    const std::string database = std::string("SQLite format 3\0", 16) + std::string(84, '\x01')
        + "CREATE TABLE repos (    repo TEXT NOT NULL,    ref TEXT NOT NULL,    path TEXT NOT NULL,    PRIMARY KEY "
          "(repo, ref))CREATE TABLE configs (   path TEXT NOT NULL,   PRIMARY KEY (path))";
    for (const char* item : {"pre-commit", "other-store"}) {
        const QString root = QString::fromLatin1(item);
        fixture.fileWithContents(root + "/README", "This directory is maintained by the pre-commit project.\n");
        fixture.fileWithContents(root + "/.lock", "");
        fixture.fileWithContents(root + "/db.db", item == std::string_view("pre-commit")
                                                      ? database
                                                      : std::string("SQLite format 3\0", 16) + std::string(84, '\x01'));
        fixture.fileWithContents(root + "/repoy5x1gc4p/.pre-commit-hooks.yaml", "- id: no-tabs\n  entry: check-tabs.sh\n");
        fixture.fileWithContents(root + "/repoy5x1gc4p/check-tabs.sh", "#!/bin/sh\n! grep -P \"\\t\" \"$@\"\n");
        fixture.fileWithContents(root + "/repoy5x1gc4p/.github/workflows/ci.yml", "on: push\n");
        fixture.fileWithContents(root + "/repoy5x1gc4p/py_env-python3/bin/activate", "deactivate () {\n    unset VIRTUAL_ENV\n}\n");
    }
    const UserDataJudge::Measured installed =
        UserDataJudge::measure(fixture.url("pre-commit"), {}, rulesInstalledWriters(InstalledWriters::all()));
    EXPECT_EQ(installed.note, std::nullopt);
    EXPECT_EQ(installed.rebuiltNote, rulesRebuiltNote + QStringLiteral("\nFound in pre-commit: rebuilt by the hook manager pre-commit."));
    EXPECT_TRUE(UserDataJudge::measure(fixture.url("pre-commit"), {}, {}).note.has_value()) << "without pre-commit";
    EXPECT_TRUE(UserDataJudge::measure(fixture.url("other-store"), {}, rulesInstalledWriters(InstalledWriters::all())).note.has_value())
        << "a database of other tables";
}

// A file a rule tells by its path alone lies in a store whose root is where the rule's plain leading
// folders meet its path (or the folder above its match, or its writer's place): the rule of the
// writer first in the catalogue that is installed and applies there tells it, and a rule of a
// writer's records that tells it by its path leaves it to be read, wherever the plain text of its
// pattern lies: in the folder's path, or reaching from it into the file's name.
TEST(WriterRules, AFileToldByItsPathAloneLiesInItsStore)
{
    const WriterCatalogue::Catalogue catalogue = WriterCatalogue::Catalogue::parse(R"({
        "kinds": [{"en": "the runtime ", "vi": "môi trường chạy "}],
        "writers": [
          {"id": "jumper", "program": "the runtime Jumper", "installed": {"debian": ["jumper"]},
           "records": [{"path": "deno/npm/[^/]+/history", "anywhere": true},
                       {"path": "deno/npm/[^/]+/[0-9.]+/keys/.+", "anywhere": true},
                       {"path": "sessions/jump_[0-9]+", "anywhere": true}]},
          {"id": "deno", "program": "the runtime Deno", "installed": {"commands": ["deno"]},
           "places": [{"base": "cache", "path": "deno"}],
           "makes": [{"path": "deno/npm/[^/]+/[0-9.]+/.+", "anywhere": true, "anyContent": true},
                     {"path": "(?<shard>[0-9a-f]{2})/\\k<shard>[0-9a-f]{6}", "anywhere": true, "anyContent": true},
                     {"path": "gen/v[0-9]/[^/]+\\.js", "anyContent": true}]},
          {"id": "later", "program": "the runtime Later", "installed": {"commands": ["later"]},
           "makes": [{"path": "deno/npm/[^/]+/[0-9.]+/.+", "anywhere": true, "anyContent": true}]}
        ]})");
    ASSERT_EQ(catalogue.errors(), QStringList());
    const std::size_t deno = *catalogue.indexOf("deno");
    const std::size_t later = *catalogue.indexOf("later");
    InstalledWriters::Set both;
    both.set(deno);
    both.set(later);
    InstalledWriters::Set laterOnly;
    laterOnly.set(later);
    const std::string place = "/h/.cache/deno";
    const struct {
        std::string path;
        const InstalledWriters::Set& installed;
        bool inPlace; // in deno's place, its path below it the path's part after it
        std::optional<std::size_t> entry;
        std::string root;
    } rows[] = {
        {place + "/npm/chalk/5.3.0/source/index.js", both, true, deno, place + "/npm"},
        {"/h/elsewhere/deno/npm/chalk/5.3.0/package.json", both, false, deno, "/h/elsewhere/deno/npm"},
        {place + "/npm/chalk/5.3.0/package.json", laterOnly, true, std::nullopt, {}}, // another's rule not in its place
        {"/h/elsewhere/deno/npm/chalk/5.3.0/package.json", laterOnly, false, later, "/h/elsewhere/deno/npm"},
        {place + "/npm/chalk/registry.json", both, true, std::nullopt, {}},
        {place + "/npm/chalk/history", both, true, std::nullopt, {}}, // a record's path: read
        {place + "/npm/chalk/5.3.0/keys/id", both, true, std::nullopt, {}},
        {place + "/npm/chalk/5.3.0/sessions/jump_1", both, true, std::nullopt, {}},
        {place + "/npm/chalk/5.3.0/sessions/jumps_1", both, true, deno, place + "/npm"},
        {place + "/npm/chalk/5.3.0/jump_1", both, true, deno, place + "/npm"},
        {"/h/go/ab/ab12cd34", both, false, deno, "/h/go"},
        {"/h/go/ab/ac12cd34", both, false, std::nullopt, {}},
        {place + "/gen/v1/main.js", both, true, deno, place + "/gen"},
        {"/h/other/gen/v1/main.js", both, false, std::nullopt, {}}, // held only below its place
    };
    for (const auto& row : rows) {
        WriterRules::Placed placed;
        if (row.inPlace) {
            placed.entry = deno;
            placed.installed = row.installed.has(deno);
            placed.below = std::string_view(row.path).substr(place.size() + 1);
        }
        const std::string_view folder(row.path.data(), row.path.rfind('/'));
        WriterRules::Placed folderPlaced = placed;
        if (row.inPlace)
            folderPlaced.below = folderPlaced.below.substr(0, std::max<std::size_t>(folderPlaced.below.rfind('/'), 0));
        if (row.inPlace && placed.below.find('/') == std::string_view::npos)
            folderPlaced.below = {};
        const std::string_view name = std::string_view(row.path).substr(row.path.rfind('/') + 1);
        const std::optional<WriterRules::StoreFile> found = WriterRules::storeFileOf(
            WriterRules::storeRulesOf(catalogue, folder, folderPlaced, row.installed), folder, name, 100, folderPlaced);
        EXPECT_EQ(found ? std::optional(found->entry) : std::nullopt, row.entry) << row.path;
        if (found && row.entry)
            EXPECT_EQ(row.path.substr(0, found->rootLength), row.root) << row.path;
    }
}

// A walk asks for the rules of its folders one after another, each starting from what the last one
// found of the rules' texts: a folder gets the same rules as one asked alone, whatever was asked
// before it (its parent, a child, a sibling, a folder whose path parts only begin alike, one above
// it), in any order.
TEST(WriterRules, AFoldersRulesDoNotDependOnTheFolderAskedBefore)
{
    const WriterCatalogue::Catalogue catalogue = WriterCatalogue::Catalogue::parse(R"({
        "kinds": [{"en": "the runtime ", "vi": "môi trường chạy "}],
        "writers": [
          {"id": "jumper", "program": "the runtime Jumper", "installed": {"debian": ["jumper"]},
           "records": [{"path": "deno/npm/[^/]+/history", "anywhere": true},
                       {"path": "sessions/jump_[0-9]+", "anywhere": true}]},
          {"id": "deno", "program": "the runtime Deno", "installed": {"commands": ["deno"]},
           "places": [{"base": "cache", "path": "deno"}],
           "makes": [{"path": "deno/npm/[^/]+/[0-9.]+/.+", "anywhere": true, "anyContent": true},
                     {"path": "npm/cache/[^/]+\\.tgz", "anywhere": true, "anyContent": true},
                     {"path": "x/ab/cd[0-9]+", "anywhere": true, "anyContent": true},
                     {"path": "(?<shard>[0-9a-f]{2})/\\k<shard>[0-9a-f]{6}", "anywhere": true, "anyContent": true},
                     {"path": "gen/v[0-9]/[^/]+\\.js", "anyContent": true}]}
        ]})");
    ASSERT_EQ(catalogue.errors(), QStringList());
    const std::size_t deno = *catalogue.indexOf("deno");
    InstalledWriters::Set installed;
    installed.set(deno);
    const std::string place = "/h/.cache/deno";
    const std::vector<std::string> folders = {
        place + "/npm/chalk/5.3.0",
        place + "/npm/chalk/5.3.0/sessions",
        place + "/npm/chalk/5.3.0/sessions/old",
        place + "/npm/chalk",
        place + "/npm/chalk/5.3.1/sessions",
        place + "/npmx/chalk/5.3.0",
        place + "/npm",
        place + "/npm/x/sessionsx/sessions",
        place + "/npm/x/sessionsx",
        place + "/gen/v1",
        place + "/gen",
        "/h/sessions",
        "/h/sessionsjump/sessions",
        "/h/sessionsjump",
        "/h/x/ab",
        "/h/x/abc",
        "/h/x/ab/x/ab",
        "/h/x",
        "/h/npm/cache",
        "/h/npm/cachex",
        "/h/npm/cache/npm/cache",
        "/h/go/ab",
        "/h/go/ab/ab",
        "/",
        "npm/cache",
        "sessions/a",
    };
    const auto placedAt = [&](const std::string& folder) {
        WriterRules::Placed placed;
        if (folder.starts_with(place + "/") || folder == place) {
            placed.entry = deno;
            placed.installed = true;
            placed.below = folder.size() > place.size() ? std::string_view(folder).substr(place.size() + 1) : std::string_view();
        }
        return placed;
    };
    using Seen = std::tuple<const WriterCatalogue::Rule*, bool, std::size_t, WriterRules::FolderRule::NameHolds, std::string_view,
                            std::uint64_t>;
    const auto seen = [](const std::vector<WriterRules::FolderRule>& rules) {
        std::vector<Seen> all;
        for (const WriterRules::FolderRule& rule : rules)
            all.emplace_back(rule.rule, rule.told, rule.told ? rule.rootLength : 0, rule.nameHolds, rule.nameText, rule.nameLengths);
        return all;
    };
    const std::vector<WriterRules::PlacedRule> inPlace =
        WriterRules::storeRulesPlaced(catalogue, placedAt(place + "/npm"), installed);
    const std::vector<WriterRules::PlacedRule> elsewhere = WriterRules::storeRulesPlaced(catalogue, {}, installed);
    // Forward, backward, and every second one then the rest.
    std::vector<std::vector<std::size_t>> orders(3);
    for (std::size_t i = 0; i < folders.size(); ++i) {
        orders[0].push_back(i);
        orders[1].push_back(folders.size() - 1 - i);
    }
    for (std::size_t start : {0, 1}) {
        for (std::size_t i = start; i < folders.size(); i += 2)
            orders[2].push_back(i);
    }
    for (const auto& order : orders) {
        WriterRules::FolderTexts inPlaceTexts;
        WriterRules::FolderTexts elsewhereTexts;
        // One asker for every placement, each folder asked twice.
        WriterRules::FolderRulesAsked asked(catalogue, installed);
        for (std::size_t index : order) {
            const std::string& folder = folders[index];
            const WriterRules::Placed placed = placedAt(folder);
            const auto& rules = placed.entry ? inPlace : elsewhere;
            WriterRules::FolderTexts& texts = placed.entry ? inPlaceTexts : elsewhereTexts;
            const auto alone = seen(WriterRules::storeRulesOf(rules, folder, placed));
            EXPECT_EQ(seen(WriterRules::storeRulesOf(rules, folder, placed, &texts)), alone) << folder;
            EXPECT_EQ(seen(asked.of(folder, placed)), alone) << folder;
            EXPECT_EQ(seen(asked.of(folder, placed)), alone) << folder;
        }
    }
}

// A template's tail is looked for before the path is matched: its groups, each as long as a part
// of the path and one of them twice, put it far into the text.
TEST(WriterRules, ATemplatesTailStandsWhereItsGroupsPutIt)
{
    const WriterCatalogue::Catalogue catalogue = WriterCatalogue::Catalogue::parse(R"({
        "kinds": [{"en": "the shell ", "vi": "trình vỏ "}],
        "writers": [{"id": "shell", "program": "the shell S", "installed": "any",
                     "makes": [{"path": "(?<name>[a-z_]+)\\.cache", "anywhere": true, "begins": "{name}:{name}=( '"}]}]})");
    ASSERT_EQ(catalogue.errors(), QStringList());
    const WriterCatalogue::Rule& rule = catalogue.entries().front().makes.front();
    const std::string name(60, 'v');
    const std::string path = "/h/" + name + ".cache";
    const struct {
        std::string text;
        bool holds;
    } rows[] = {
        {name + ":" + name + "=( 'a' 'b' )\n", true},
        {name + ":" + name + "=( \n", false},
        {name + "=( '" + name + "\n", false},
    };
    for (const auto& row : rows) {
        WriterRules::File file;
        file.path = path;
        file.name = std::string_view(path).substr(3);
        file.raw = row.text;
        file.text = row.text;
        file.isText = true;
        file.size = std::int64_t(row.text.size());
        EXPECT_EQ(WriterRules::holds(rule, file, {}), row.holds) << row.text;
    }
}

// A compressed stream is its writer's only where a rule names its compression and what it holds
// shows the writer's format (Bazel's build profile, a gzip stream of its JSON trace); the same name
// holding a compressed note, another compression, or the profile not compressed at all is no one's.
TEST(WriterRules, ACompressedStreamIsItsWritersOnlyByWhatItHolds)
{
    const std::string profile =
        "{\"otherData\":{\"build_id\":\"b03fcb3a-39d4-4450-ac76-10ff3ec3aca2\",\"output_base\":\"/home/u/.cache/bazel/_bazel_u/"
        + std::string(32, 'e') + "\",\"date\":\"Thu Dec 17 21:19:36 UTC 2026\"},\"traceEvents\":[\n"
          "    {\"name\":\"thread_name\",\"ph\":\"M\",\"pid\":1,\"tid\":0,\"args\":{\"name\":\"Critical Path\"}},\n";
    const std::string note = "PIN for the bank: 8812\ncall Marta about the contract\n";
    const struct {
        const char* what;
        std::string bytes;
        bool vouched;
    } rows[] = {
        {"gzip of the profile", PackedStreams::packed(PackedStreams::Tool::gzip, profile), true},
        {"gzip of a note", PackedStreams::packed(PackedStreams::Tool::gzip, note), false},
        {"gzip of JSON of other keys", PackedStreams::packed(PackedStreams::Tool::gzip, "{\"otherData\":{},\"notes\":[\"8812\"]}"), false},
        {"xz of the profile", PackedStreams::packed(PackedStreams::Tool::xz, profile), false},
        {"the profile not compressed", profile, false},
    };
    for (const auto& row : rows) {
        FixtureHome fixture;
        const PlatformLocations locations = BasePlaceRule::places(fixture.url(), QProcessEnvironment());
        PreselectionEvidence evidence = rulesInstalledWriters(InstalledWriters::all());
        evidence.writers = WriterPlaces::knownAmong(locations, {}, evidence.installedWriters);
        const std::string base = ".cache/bazel/_bazel_u/" + std::string(32, 'e') + "/";
        fixture.fileWithContents(QString::fromStdString(base + "README"), "WORKSPACE: /home/u/src/hello\n");
        fixture.fileWithContents(QString::fromStdString(base + "command.profile.gz"), row.bytes);
        EXPECT_EQ(UserDataJudge::measure(fixture.url(".cache/bazel"), {}, evidence).note.has_value(), !row.vouched) << row.what;
        // Outside Bazel's place the profile is no one's.
        fixture.fileWithContents(QStringLiteral(".cache/tool/command.profile.gz"), row.bytes);
        EXPECT_TRUE(UserDataJudge::measure(fixture.url(".cache/tool"), {}, evidence).note.has_value()) << row.what;
    }
}
