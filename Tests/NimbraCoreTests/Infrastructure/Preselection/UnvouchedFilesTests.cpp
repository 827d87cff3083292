#include "NimbraCore/Infrastructure/Preselection/UserDataJudge.h"
#include "NimbraCore/Infrastructure/Preselection/WriterPlaces.h"
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include "NimbraCoreTests/Infrastructure/Preselection/PackedStreams.h"
#include "NimbraCoreTests/Infrastructure/Preselection/StoreFixtures.h"
#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

#include <QProcessEnvironment>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const QString namedHistoryNote = QStringLiteral("Holds the history of commands you have typed. Review before removing.");
const QString namedConversationNote = QStringLiteral("Holds your conversations: chat or mail. Review before removing.");
const QString namedUnvouchedTextNote =
    QStringLiteral("Holds text Korvane cannot tell who wrote, so it may be yours. Review before removing.");
const QString namedUnvouchedDataNote =
    QStringLiteral("Holds data Korvane cannot tell who wrote, so it may be yours. Review before removing.");
const QString namedKeptRecordNote =
    QStringLiteral("Holds a record a program keeps of what you did, which cannot be rebuilt. Review before removing.");
const QString namedDatabaseNote = QStringLiteral("Holds a database Korvane cannot tell the purpose of. Review before removing.");
const QString namedRebuiltNote =
    QStringLiteral("Holds a cache its program fetches or computes again when needed: it is made again after removing.");

const std::string namedBashHistory = "ssh -p 2222 admin@db.internal\ngit push origin main\nsudo apt update\nmake -j4\ncd ~/src\n";
const std::string namedMail = "From bob@example.org  Sat Mar  2 18:04:09 2024\nReturn-Path: <bob@example.org>\n"
                         "Date: Sat, 02 Mar 2024 18:04:09 +0100\nFrom: Bob <bob@example.org>\nTo: Alice <alice@example.net>\n"
                         "Subject: Friday\nMessage-ID: <20240302170409.GA1234@example.org>\n\nAre we still on for Friday?\n";
const std::string namedNote = "PIN for the bank: 4417\nCall Marta about the contract on Tuesday\n";

// zoxide's database as it writes it: its format's version, then each folder with its rank and the
// time it was last visited.
std::string zoxideDatabase()
{
    std::string bytes("\x03\0\0\0", 4);
    const std::vector<std::string> folders = {"/home/june/src/korvane", "/home/june/Documents/contracts"};
    StoreFixtures::appendLittleEndian(bytes, std::uint32_t(folders.size()));
    StoreFixtures::appendLittleEndian(bytes, 0);
    for (const std::string& folder : folders) {
        StoreFixtures::appendLittleEndian(bytes, std::uint32_t(folder.size()));
        StoreFixtures::appendLittleEndian(bytes, 0);
        bytes += folder + std::string("\0\0\0\0\0\0\x24\x40\x2c\x8f\x81\x67\0\0\0\0", 16);
    }
    return bytes;
}

std::string utf16Note()
{
    std::string bytes("\xff\xfe", 2);
    for (const char c : namedNote)
        bytes += std::string{c, '\0'};
    return bytes;
}

struct NamedCaseFile {
    std::string path; // below the item
    std::string contents;
};

} // namespace

// The records real homes hold, each once ticked: zoxide's database where _ZO_DATA_DIR puts it in the
// caches folder, newsboat's read states where its cache-file setting puts them, histories and mails
// packed by gzip, xz, bzip2 or zstd, a note saved through Vim's gzip plugin, a note in UTF-16, and a
// file of data beside a store its writer vouches for. A store's own files (WebKitGTK's salts, its
// icon database in write-ahead-log mode, before and after its log is written back) stay its writer's.
TEST(UnvouchedFiles, RecordsOnceTickedAreTheUsersAndStoresFilesStayTheirWriters)
{
    using PackedStreams::Tool;
    const std::string logIndex = [] {
        std::string index("\x18\xe2\x2d\0\0\0\0\0\x0a\0\0\0\x01\0\0\x10", 16);
        index.resize(48, '\x07');
        return index + index + std::string(32672, '\0');
    }();
    const std::string webKit = "epiphany/WebKitCache/Version 17/";
    const std::string record = StoreFixtures::webKitRecord(17, "Resource", "http://127.0.0.1/a.png", std::string(40, 'A'),
                                                           std::string(40, 'B'), "body");
    std::vector<NamedCaseFile> epiphany = {
        {webKit + "Records/" + std::string(40, 'B') + "/Resource/" + std::string(40, 'A'), record},
        // Eight random bytes, each past ASCII: no text, whatever a legacy encoding would make of them.
        {webKit + "salt", "\xa1\xb2\xc3\xd4\xe5\xf6\x97\x88"},
        {"epiphany/CacheStorage/salt", "\xd1\x03\xa1\x6a\x08\x94\x8f\x48"},
        // After a logout: the schema only in the write-ahead log.
        {"epiphany/icondatabase/WebpageIcons.db", StoreFixtures::sqliteDatabase({}, true)},
        {"epiphany/icondatabase/WebpageIcons.db-wal",
         StoreFixtures::sqliteLog(StoreFixtures::sqliteDatabase({"PageURL", "IconInfo", "IconData", "IconDatabaseInfo"}, true))},
        {"epiphany/icondatabase/WebpageIcons.db-shm", logIndex},
    };
    // After the log was written back and emptied: the schema in the database, its log's index left.
    const std::vector<NamedCaseFile> checkpointed = {
        {"liferea/icondatabase/WebpageIcons.db",
         StoreFixtures::sqliteDatabase({"PageURL", "IconInfo", "IconData", "IconDatabaseInfo"}, true)},
        {"liferea/icondatabase/WebpageIcons.db-wal", ""},
        {"liferea/icondatabase/WebpageIcons.db-shm", logIndex},
    };
    std::vector<NamedCaseFile> fontconfig;
    for (int i = 0; i < 3; ++i)
        fontconfig.push_back({"fontconfig/" + std::string(31, 'a') + std::to_string(i) + "-le64.cache-9", StoreFixtures::fontconfigCache(9)});
    fontconfig.push_back({"fontconfig/secret.bin", std::string("\x8f\x02\x9d\x11\xe4\x00\x37\xc2\x5a\x19", 10)});
    const struct {
        const char* item;
        std::vector<NamedCaseFile> files;
        std::optional<QString> note;      // its first line
        std::optional<QString> rebuilt;   // the note of a safe item, from its second line
    } rows[] = {
        {"zoxide", {{"zoxide/db.zo", zoxideDatabase()}}, namedKeptRecordNote, {}},
        {"newsboat", {{"newsboat/cache.db", StoreFixtures::sqliteDatabase({"rss_feed", "rss_item", "google_replay", "metadata"})}},
         namedKeptRecordNote, {}},
        {"bash-gz", {{"bash-gz/history-2026-12.gz", PackedStreams::packed(Tool::gzip, namedBashHistory)}}, namedHistoryNote, {}},
        {"bash-xz", {{"bash-xz/history-2026-11.xz", PackedStreams::packed(Tool::xz, namedBashHistory)}}, namedHistoryNote, {}},
        {"mail-xz", {{"mail-xz/inbox.xz", PackedStreams::packed(Tool::xz, namedMail)}}, namedConversationNote, {}},
        {"mail-bz2", {{"mail-bz2/inbox.bz2", PackedStreams::packed(Tool::bzip2, namedMail)}}, namedConversationNote, {}},
        {"mail-zst", {{"mail-zst/inbox.zst", PackedStreams::packed(Tool::zstd, namedMail)}}, namedConversationNote, {}},
        {"mail-lz4", {{"mail-lz4/inbox.lz4", PackedStreams::packed(Tool::lz4, namedMail)}}, namedConversationNote, {}},
        {"vim-gzip", {{"vim-gzip/todo.txt.gz", PackedStreams::packed(Tool::gzip, namedNote)}}, namedUnvouchedTextNote, {}},
        {"wineapp", {{"wineapp/notes.txt", utf16Note()}}, namedUnvouchedTextNote, {}},
        {"fontconfig", fontconfig, namedUnvouchedDataNote, {}},
        {"epiphany", epiphany, std::nullopt, QStringLiteral("Found in epiphany/CacheStorage/salt: rebuilt by the web engine WebKitGTK.")},
        {"liferea", checkpointed, std::nullopt, {}},
    };
    FixtureHome fixture;
    for (const auto& row : rows) {
        for (const NamedCaseFile& file : row.files)
            fixture.fileWithContents(QString::fromStdString(file.path), file.contents);
        const UserDataJudge::Measured measured = UserDataJudge::measure(fixture.url(QString::fromLatin1(row.item)));
        EXPECT_EQ(measured.note ? std::optional(measured.note->section(QLatin1Char('\n'), 0, 0)) : std::nullopt, row.note)
            << row.item << ": " << measured.note.value_or(QString()).toStdString();
        if (row.rebuilt)
            EXPECT_EQ(measured.rebuiltNote, namedRebuiltNote + QLatin1Char('\n') + *row.rebuilt) << row.item;
    }
}

// A tree of installed packages or a repository (node_modules, site-packages, .git ...) holds what
// anyone put there: each of its files is cleared only by its writer, as anywhere else. Only its
// names are no one's words (a package called "autosave" saves nothing). Where a writer vouches for
// its own tree by its layout (TypeScript's typings, Yarn's packages, pre-commit's clones with their
// environments), the same files beside that tree, outside its layout, are still no one's.
TEST(UnvouchedFiles, FilesInPackageTreesAndRepositoriesAreClearedOnlyByTheirWriter)
{
    std::mt19937 random(113);
    std::string key(5000, '\0');
    for (char& byte : key)
        byte = char(random());
    const struct {
        const char* path; // below the tree
        std::string bytes;
        QString note;
    } shapes[] = {
        {"notes.txt", namedNote, namedUnvouchedTextNote},
        {"key.bin", key, namedUnvouchedDataNote},
        {"notes.txt.gz", PackedStreams::packed(PackedStreams::Tool::gzip, namedNote), namedUnvouchedTextNote},
        {"wallet.sqlite", StoreFixtures::sqliteDatabase({"accounts", "payees"}), namedDatabaseNote},
        // Named as a package's recovery copies, holding a note: the note counts, the names do not.
        {"autosave/drafts/notes~", namedNote, namedUnvouchedTextNote},
    };
    FixtureHome fixture;
    const PlatformLocations locations = BasePlaceRule::places(fixture.url(), QProcessEnvironment());
    PreselectionEvidence evidence;
    evidence.installedWriters = InstalledWriters::all();
    evidence.writers = WriterPlaces::knownAmong(locations, {}, evidence.installedWriters);
    const auto firstLine = [](const std::optional<QString>& note) {
        return note ? std::optional(note->section(QLatin1Char('\n'), 0, 0)) : std::nullopt;
    };
    int item = 0;
    for (const char* tree : {"node_modules", "site-packages", "dist-packages", ".git", ".hg", ".svn"}) {
        for (const auto& shape : shapes) {
            const QString name = QStringLiteral(".cache/mystery%1").arg(++item);
            const QString file = name + "/" + QString::fromLatin1(tree) + "/pkg/" + QString::fromLatin1(shape.path);
            fixture.fileWithContents(file, shape.bytes);
            const std::optional<QString> note = UserDataJudge::measure(fixture.url(name), {}, evidence).note;
            EXPECT_EQ(firstLine(note), shape.note) << file.toStdString();
            EXPECT_TRUE(note && note->contains(QString::fromLatin1(shape.path))) << file.toStdString();
        }
    }
    // A writer vouches for its own package tree, whatever it holds or is called, and for nothing
    // beside it: the typings installer's node_modules below a version, Yarn's unpacked packages,
    // pre-commit's clones of hook repositories once its database confirms its store.
    const std::string yarnPackage = "v6/npm-is-number-6.0.0-" + std::string(40, 'e') + "-integrity/node_modules/is-number/";
    const struct {
        const char* item;
        std::vector<NamedCaseFile> files; // below the item
        const char* beside;               // a folder of the item the layout does not cover
    } layouts[] = {
        {"typescript",
         {{"5.4/package.json", "{\"private\":true,\"dependencies\":{\"types-registry\":\"^0.1.700\"}}"},
          {"5.4/node_modules/@types/backup/index.d.ts", "export declare function backup(): void;\n"},
          {"5.4/node_modules/types-registry/index.json", "{\"entries\":{}}"}},
         "node_modules/"},
        {"yarn",
         {{yarnPackage + "package.json", "{\"name\": \"is-number\", \"version\": \"6.0.0\"}\n"},
          {yarnPackage + "index.js", "module.exports = function(num) { return typeof num === 'number'; };\n"},
          {yarnPackage + ".yarn-tarball.tgz",
           PackedStreams::packed(PackedStreams::Tool::gzip, "package/package.json" + std::string(492, '\0'))}},
         "v6/node_modules/"},
        {"pre-commit",
         {{"db.db", StoreFixtures::sqliteDatabase({"repos", "configs"})},
          {"repo81z3e_1w/node_env-system/lib/node_modules/kv-hook/hook.js", "#!/usr/bin/env node\nprocess.exit(0);\n"},
          {"repo81z3e_1w/.git/HEAD", "ref: refs/heads/master\n"}},
         "node_modules/"},
    };
    for (const auto& layout : layouts) {
        const QString item = QStringLiteral(".cache/") + QString::fromLatin1(layout.item);
        for (const NamedCaseFile& file : layout.files)
            fixture.fileWithContents(item + "/" + QString::fromStdString(file.path), file.contents);
        EXPECT_EQ(UserDataJudge::measure(fixture.url(item), {}, evidence).note, std::nullopt) << layout.item;
        for (const auto& shape : shapes) {
            const QString file = item + "/" + QString::fromLatin1(layout.beside) + QString::fromLatin1(shape.path);
            fixture.fileWithContents(file, shape.bytes);
            EXPECT_EQ(firstLine(UserDataJudge::measure(fixture.url(item), {}, evidence).note), shape.note) << file.toStdString();
            ::unlink(fixture.native(file).c_str());
        }
    }
    // Named as Yarn's tarball in its layout, a note packed by gzip is still a note.
    fixture.fileWithContents(QStringLiteral(".cache/yarn/") + QString::fromStdString(yarnPackage) + ".yarn-tarball.tgz",
                             PackedStreams::packed(PackedStreams::Tool::gzip, namedNote));
    EXPECT_EQ(firstLine(UserDataJudge::measure(fixture.url(".cache/yarn"), {}, evidence).note), namedUnvouchedTextNote);
}
