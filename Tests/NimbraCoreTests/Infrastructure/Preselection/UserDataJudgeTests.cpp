#include "NimbraCore/Infrastructure/Preselection/UserDataJudge.h"

#include "NimbraCoreTests/Platform/Files/GzipTestSupport.h"
#include "TestSupport/FixtureHome.h"
#include "TestSupport/UnprivilegedScope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

const QString recoveryNote =
    QStringLiteral("Holds autosaved or recovery copies of unsaved work. Save what you need before removing.");
const QString documentsNote =
    QStringLiteral("Holds documents or drawings, not only cached data. Review before removing.");
const QString historyNote = QStringLiteral("Holds the history of commands you have typed. Review before removing.");
const QString databaseNote =
    QStringLiteral("Holds a database Korvane cannot tell the purpose of. Review before removing.");
const QString unreadNote =
    QStringLiteral("Part of this could not be read, so Korvane cannot tell what it holds. Review before removing.");
const QString uncheckedNote =
    QStringLiteral("This folder holds too many files to check each one. Review before removing.");

void appendLittleEndian(std::string& bytes, std::uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes.push_back(char((value >> (8 * i)) & 0xff));
}

// The first member of a zip as a zip writer stores it uncompressed, and a byte of the next.
std::string zipStarting(const std::string& name, const std::string& content)
{
    std::string zip("PK\x03\x04", 4);
    for (const std::uint32_t field : {20u, 0u, 0u, 0u, 0u})
        appendLittleEndian(zip, field, 2);
    appendLittleEndian(zip, 0, 4); // checksum: not read
    appendLittleEndian(zip, std::uint32_t(content.size()), 4);
    appendLittleEndian(zip, std::uint32_t(content.size()), 4);
    appendLittleEndian(zip, std::uint32_t(name.size()), 2);
    appendLittleEndian(zip, 0, 2);
    return zip + name + content + "PK";
}

const std::string editorDrawing = "<?xml version=\"1.0\"?>\n<svg xmlns:inkscape=\"http://www.inkscape.org/namespaces/"
                                  "inkscape\" inkscape:version=\"1.2.2\"><rect/></svg>\n";
const std::string sqliteHead = std::string("SQLite format 3\0", 16) + std::string(84, '\x01');

struct FolderFile {
    const char* name;
    std::string contents;
};

std::optional<QString> noteOfFolder(FixtureHome& fixture, const QString& folder, const std::vector<FolderFile>& files)
{
    for (const FolderFile& file : files)
        fixture.fileWithContents(folder + QLatin1Char('/') + QString::fromUtf8(file.name), file.contents);
    return UserDataJudge::measure(fixture.url(folder)).note;
}

} // namespace

// A shell's or an interpreter's history is the user's own record, whatever the tool names the file
// or wherever its settings put it; where the name says nothing its first line may still say so.
TEST(UserDataJudge, CommandHistoriesAreTheUsersWhateverTheToolNamesThem)
{
    FixtureHome fixture;
    const struct {
        const char* folder;
        std::vector<FolderFile> files;
        std::optional<QString> note;
    } rows[] = {
        {"bash", {{"history", "ls -la\ncd /srv\n"}}, historyNote}, // HISTFILE in the caches folder
        {"dotfiles", {{".zsh_history", "ls\n"}}, historyNote},
        {"python", {{".python_history", "import os\n"}}, historyNote},
        {"node", {{".node_repl_history", "1+1\n"}}, historyNote},
        {"fish", {{"fish_history", "- cmd: ls\n  when: 1700000000\n"}}, historyNote},
        {"deno", {{"deno_history.txt", "Deno.version\n"}, {"gen/file/3f2a9b_0", "x"}}, historyNote},
        {"zsh", {{".histfile", "ls\n"}}, historyNote},
        {"less", {{".lesshst", ".less-history-file:\n"}}, historyNote},
        {"nvim", {{"shada/main.shada", "\x01"}}, historyNote},
        {"shell-lines", {{"kept", ": 1700000000:0;git status\n"}}, historyNote},
        {"repl-lines", {{"store", "_HiStOrY_V2_\nselect\\0401;\n"}}, historyNote},
        {"stamped-lines", {{"saved", "#1700000000\nmake\n"}}, historyNote},
        // A project's change history, and a folder of that name, are no shell's.
        {"project", {{"HISTORY.md", "# 1.0\n"}, {"HISTORY.rst", "1.0\n===\n"}, {"history.html", "<p>"}}, std::nullopt},
        {"viewer", {{"history/0a1b2c3d", "x"}}, std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(noteOfFolder(fixture, QString::fromLatin1(row.folder), row.files), row.note) << row.folder;
}

// Where the name says nothing, the first bytes tell a document or drawing saved without its
// extension, or a database nothing names the purpose of; a name that says unsaved work counts
// whatever its extension.
TEST(UserDataJudge, FilesAreJudgedByWhatTheyAreNotOnlyByTheirNames)
{
    FixtureHome fixture;
    const std::string notebook =
        "<?xml version=\"1.0\" standalone=\"no\"?>\n<xournal creator=\"Xournal++ 1.1.3\" fileversion=\"4\">\n";
    const struct {
        const char* folder;
        std::vector<FolderFile> files;
        std::optional<QString> note;
    } rows[] = {
        {"painter", {{"portrait", zipStarting("mimetype", "application/x-krita")}}, documentsNote},
        {"layers", {{"sketch", zipStarting("mimetype", "image/openraster")}}, documentsNote},
        {"writer", {{"letter", zipStarting("mimetype", "application/vnd.oasis.opendocument.text")}}, documentsNote},
        {"office", {{"report", zipStarting("[Content_Types].xml", "<?xml")}}, documentsNote},
        {"notes", {{"lecture", GzipTestSupport::gzipped(notebook)}}, documentsNote},
        {"drawer", {{"plan", editorDrawing}}, documentsNote},
        {"vim-swm", {{".notes.txt.swm", "b0VIM"}}, recoveryNote},
        {"vim-swn", {{".notes.txt.swn", "b0VIM"}}, recoveryNote},
        {"numbered", {{"autosave1.xml", "<a/>"}}, recoveryNote},
        {"scratch", {{"untitled-1.txt", "x"}}, recoveryNote},
        {"browser-page", {{"recovery.html", "<p>"}}, recoveryNote},
        {"store", {{"data", sqliteHead}}, databaseNote},
        {"app-db", {{"meta.db", sqliteHead}}, databaseNote},
        // What says nothing of the kind: other zips and gzip streams, a database named as a
        // cache's, a schema's draft number, program code named by a weaker word.
        {"archives", {{"bundle", zipStarting("META-INF/MANIFEST.MF", "Manifest-Version: 1.0")}}, std::nullopt},
        {"packed", {{"payload", GzipTestSupport::gzipped("plain text\n")}}, std::nullopt},
        {"gpu", {{"mesa_cache.db", sqliteHead}, {"thumbnails.db", sqliteHead}}, std::nullopt},
        {"schemas", {{"draft7.json", "{}"}, {"backup.py", "pass\n"}}, std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(noteOfFolder(fixture, QString::fromLatin1(row.folder), row.files), row.note) << row.folder;

    // A link is never followed, nor judged by its name.
    fixture.fileWithContents("elsewhere/history", "ls\n");
    fixture.fileWithContents("elsewhere/portrait", zipStarting("mimetype", "application/x-krita"));
    fixture.symlink("linked/history", fixture.native("elsewhere/history"));
    fixture.symlink("linked/portrait", fixture.native("elsewhere/portrait"));
    EXPECT_EQ(UserDataJudge::measure(fixture.url("linked")).note, std::nullopt);
}

// A chat program's logs kept in its own folder are the user's conversations, as App Logs reads
// them: plain, rotated or compressed, named as logs or lying in a log folder. A program's own
// diagnostics are not.
TEST(UserDataJudge, LogsThatReadAsConversationsAreTheUsers)
{
    FixtureHome fixture;
    const std::string channel = "[2024-03-02T18:04:11+0100] june (~june@user/june) arrives in #debian\n"
                                "[2024-03-02T18:04:15+0100] <june> has anyone tried the new kernel?\n"
                                "[2024-03-02T18:05:02+0100] <tomas> june: works fine here on a T480\n";
    const std::string query = "2024-03-02 18:04:15\tjune\tare you around?\n"
                              "2024-03-02 18:04:40\ttomas\tyes, what's up\n"
                              "2024-03-02 18:05:02\tjune\tthe build fails on arm64 again\n";
    const std::string diagnostics = "2024-03-02 18:04:11 [info] main: started\n2024-03-02 18:04:12 WARN gpu: fallback\n";
    const QString conversationsNote = QStringLiteral(
        "Korvane cannot tell which program wrote this log. Some programs keep conversations in folders like this. "
        "Review before removing.");
    const struct {
        const char* folder;
        std::vector<FolderFile> files;
        std::optional<QString> note;
    } rows[] = {
        {"catgirl", {{"log/libera/#debian/2024-03-02.log", channel}}, conversationsNote},
        {"weechat", {{"logs/irc.libera.june.weechatlog", query}}, conversationsNote},
        {"rotated", {{"chat.log.1", channel}}, conversationsNote},
        {"compressed", {{"chat.log.2.gz", GzipTestSupport::gzipped(channel)}}, conversationsNote},
        {"messenger", {{"logs/jabber/bob/2024-03-02", channel}, {"logs/jabber/bob/2024-03-03.txt", query}},
         conversationsNote},
        {"drawing-tool", {{"extension-errors.log", diagnostics}, {"logs/session/renderer", diagnostics}}, std::nullopt},
        {"binary-journal", {{"logs/000003.log", std::string("\x00\x01<june> hi\n", 12)}}, std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(noteOfFolder(fixture, QString::fromLatin1(row.folder), row.files), row.note) << row.folder;
}

// The files a cache keys by hashes or numbers are its own however many there are; files whose
// names say nothing are read up to a bound, past which the item could not be checked.
TEST(UserDataJudge, ReadingStaysBoundedAndLeavesHashedCachesAlone)
{
    FixtureHome fixture;
    const std::string binary("\x30\x5c\x72\xa7\x1b\x6d\xfb\xfc\x00\x01", 10);
    for (int i = 0; i < UserDataJudge::maximumReadFiles + 50; ++i) {
        fixture.fileWithContents(QStringLiteral("browser/Cache_Data/%1_0").arg(0x3f2a9b00 + i, 0, 16), binary);
        fixture.fileWithContents(QStringLiteral("browser/Cache_Data/f_%1").arg(0xa1b200 + i, 6, 16, QLatin1Char('0')), binary);
    }
    for (const char* name : {"index", "data_0", "data_1", "the-real-index", "LOCK", "MANIFEST-000001"})
        fixture.fileWithContents(QStringLiteral("browser/Cache_Data/") + QString::fromLatin1(name), binary);
    for (int i = 0; i <= UserDataJudge::maximumReadFiles; ++i)
        fixture.fileWithContents(QStringLiteral("named/entry-%1/blob").arg(i), binary);

    EXPECT_EQ(UserDataJudge::measure(fixture.url("browser")).note, std::nullopt);
    EXPECT_EQ(UserDataJudge::measure(fixture.url("named")).note, uncheckedNote);
}

// A file that must be read to be judged but cannot be, like a folder the walk cannot list, leaves
// the item unjudged: no evidence, no tick.
TEST(UserDataJudge, WhatCannotBeReadLeavesTheItemUnjudged)
{
    FixtureHome fixture;
    fixture.fileWithContents("sealed-file/portrait", zipStarting("mimetype", "application/x-krita"));
    fixture.fileWithContents("sealed-file/3f2a9b_0", "x");
    fixture.fileWithContents("sealed-hash/3f2a9b_0", "x");
    fixture.setMode("sealed-file/portrait", 0);
    fixture.setMode("sealed-hash/3f2a9b_0", 0);
    std::optional<QString> sealedFile = QStringLiteral("not judged");
    std::optional<QString> sealedHash = QStringLiteral("not judged");
    {
        const UnprivilegedScope unprivileged(fixture);
        if (!unprivileged.active())
            GTEST_SKIP() << "cannot drop root privileges here";
        sealedFile = UserDataJudge::measure(fixture.url("sealed-file")).note;
        sealedHash = UserDataJudge::measure(fixture.url("sealed-hash")).note;
    }
    EXPECT_EQ(sealedFile, unreadNote);
    EXPECT_EQ(sealedHash, std::nullopt) << "a cache's own file need not be read";
}
