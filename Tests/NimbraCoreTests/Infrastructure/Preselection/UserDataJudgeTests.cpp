#include "NimbraCore/Infrastructure/Preselection/UserDataJudge.h"
#include "NimbraCore/Infrastructure/Preselection/WriterCatalogue.h"
#include "NimbraCore/Infrastructure/Preselection/FileHead.h"
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Platform/Desktop/Settings/SettingsValue.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Reading/HeadReadRing.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include "NimbraCoreTests/Infrastructure/Preselection/StoreFixtures.h"
#include "NimbraCoreTests/Platform/Files/Reading/GzipTestSupport.h"
#include "TestSupport/FixtureHome.h"
#include "TestSupport/VouchedCacheFile.h"
#include "TestSupport/UnprivilegedScope.h"

#include <gtest/gtest.h>

#include <QProcessEnvironment>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
const QString backupNote = QStringLiteral("Holds backup copies of your files. Review before removing.");
const QString conversationNote = QStringLiteral("Holds your conversations: chat or mail. Review before removing.");
const QString unvouchedNote =
    QStringLiteral("Holds text Korvane cannot tell who wrote, so it may be yours. Review before removing.");
const QString unvouchedDataNote =
    QStringLiteral("Holds data Korvane cannot tell who wrote, so it may be yours. Review before removing.");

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

// The note's first line: what the item holds (the next one names where it was found).
std::optional<QString> judgeFirstLineOf(const std::optional<QString>& note)
{
    return note ? std::optional(note->section(QLatin1Char('\n'), 0, 0)) : std::nullopt;
}

// What the judge hears of a fixture user who types these programs' names (their search path).
const PreselectionEvidence& judgeUserEvidence()
{
    static const PreselectionEvidence evidence = [] {
        PreselectionEvidence made;
        made.commands = {"apt", "git", "ls", "make", "sudo"};
        made.installedWriters = InstalledWriters::all();
        return made;
    }();
    return evidence;
}

std::optional<QString> judgeFullNoteOfFolder(FixtureHome& fixture, const QString& folder, const std::vector<FolderFile>& files,
                                        const PreselectionEvidence& evidence = judgeUserEvidence())
{
    for (const FolderFile& file : files)
        fixture.fileWithContents(folder + QLatin1Char('/') + QString::fromUtf8(file.name), file.contents);
    return UserDataJudge::measure(fixture.url(folder), {}, evidence).note;
}

std::optional<QString> noteOfFolder(FixtureHome& fixture, const QString& folder, const std::vector<FolderFile>& files)
{
    return judgeFirstLineOf(judgeFullNoteOfFolder(fixture, folder, files));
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
        // A project's change history, and a folder of that name, are no shell's (its text is still
        // no one's it can tell).
        {"project", {{"HISTORY.md", "# 1.0\n"}, {"HISTORY.rst", "1.0\n===\n"}, {"history.html", "<p>"}}, unvouchedNote},
        {"viewer", {{"history/0a1b2c3d", std::string("\0x", 2)}}, unvouchedDataNote},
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
        // What says nothing of the kind, and which no writer vouches for: other zips, a gzip stream of
        // text, a database named as a cache's (a name clears nothing), a schema's draft number,
        // program code named by a weaker word.
        {"archives", {{"bundle", zipStarting("META-INF/MANIFEST.MF", "Manifest-Version: 1.0")}}, unvouchedDataNote},
        {"packed", {{"payload", GzipTestSupport::gzipped("plain text\n")}}, unvouchedNote},
        {"gpu", {{"mesa_cache.db", sqliteHead}, {"thumbnails.db", sqliteHead}}, databaseNote},
        {"schemas", {{"draft7.json", "{}"}, {"backup.py", "pass\n"}}, unvouchedNote},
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
    const QString conversationsNote = QStringLiteral("Holds your conversations: chat or mail. Review before removing.");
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
        {"drawing-tool", {{"extension-errors.log", diagnostics}, {"logs/session/renderer", diagnostics}}, unvouchedNote},
        {"binary-journal", {{"logs/000003.log", std::string("\x00\x01<june> hi\n", 12)}}, unvouchedDataNote},
        // Wherever a program keeps them: a cache file that is no log by its name or its place.
        {"chat-cache", {{"store/room-42", query}}, conversationsNote},
    };
    for (const auto& row : rows)
        EXPECT_EQ(noteOfFolder(fixture, QString::fromLatin1(row.folder), row.files), row.note) << row.folder;
}

// Every file is read, whatever it is called and however many there are: of many files of data no
// writer vouches for, the first by path is named, and the one document among a browser's entries
// that begin with its own binary header is found.
TEST(UserDataJudge, EveryFileIsReadHoweverManyThereAre)
{
    FixtureHome fixture;
    const std::string binary("\x30\x5c\x72\xa7\x1b\x6d\xfb\xfc\x00\x01", 10);
    for (int i = 0; i < 600; ++i) {
        fixture.fileWithContents(QStringLiteral("browser/Cache_Data/%1_0").arg(0x3f2a9b00 + i, 0, 16), binary);
        fixture.fileWithContents(QStringLiteral("named/entry-%1/blob").arg(i), binary);
    }
    for (const char* name : {"index", "data_0", "data_1", "the-real-index", "LOCK", "MANIFEST-000001"})
        fixture.fileWithContents(QStringLiteral("browser/Cache_Data/") + QString::fromLatin1(name), binary);
    // A hashed name no longer spares a file its reading.
    fixture.fileWithContents(QStringLiteral("browser/Cache_Data/f_00a1b2"), zipStarting("mimetype", "application/x-krita"));
    // A folder of whole batches, which the walk's other threads read while it is listed: the
    // judgement waits for each of them.
    for (int i = 0; i < 20 * int(HeadReadRing::capacity) - 1; ++i)
        fixture.fileWithContents(QStringLiteral("batches/Cache_Data/%1_0").arg(0x3f2a9b00 + i, 0, 16), binary);
    fixture.fileWithContents(QStringLiteral("batches/Cache_Data/f_00a1b2"), zipStarting("mimetype", "application/x-krita"));

    // The same whether a folder's files are read together (where the system offers it) or one by one.
    for (const bool together : {true, false}) {
        HeadReadRing::setEnabled(together);
        EXPECT_EQ(UserDataJudge::measure(fixture.url("named")).note,
                  unvouchedDataNote + QStringLiteral("\nFound in named/entry-0/blob: no installed program is known to write it."));
        EXPECT_EQ(UserDataJudge::measure(fixture.url("browser")).note,
                  documentsNote + QStringLiteral("\nFound in browser/Cache_Data/f_00a1b2: its first bytes show a document "
                                                 "of type application/x-krita."));
        EXPECT_EQ(UserDataJudge::measure(fixture.url("batches")).note,
                  documentsNote + QStringLiteral("\nFound in batches/Cache_Data/f_00a1b2: its first bytes show a document "
                                                 "of type application/x-krita."));
    }
    HeadReadRing::setEnabled(true);
}

// A file that cannot be read, like a folder the walk cannot list, leaves the item unjudged: no
// evidence, no tick, whatever the file is called. An empty one holds nothing to read.
TEST(UserDataJudge, WhatCannotBeReadLeavesTheItemUnjudged)
{
    FixtureHome fixture;
    fixture.fileWithContents("sealed-file/portrait", zipStarting("mimetype", "application/x-krita"));
    fixture.fileWithContents("sealed-file/3f2a9b_0", "x");
    fixture.fileWithContents("sealed-hash/3f2a9b_0", "x");
    fixture.fileWithContents("sealed-empty/autosave", "");
    fixture.setMode("sealed-file/portrait", 0);
    fixture.setMode("sealed-hash/3f2a9b_0", 0);
    fixture.setMode("sealed-empty/autosave", 0);
    std::optional<QString> sealedFile = QStringLiteral("not judged");
    std::optional<QString> sealedHash = QStringLiteral("not judged");
    std::optional<QString> sealedEmpty = QStringLiteral("not judged");
    {
        const UnprivilegedScope unprivileged(fixture);
        if (!unprivileged.active())
            GTEST_SKIP() << "cannot drop root privileges here";
        sealedFile = UserDataJudge::measure(fixture.url("sealed-file")).note;
        sealedHash = UserDataJudge::measure(fixture.url("sealed-hash")).note;
        sealedEmpty = UserDataJudge::measure(fixture.url("sealed-empty")).note;
    }
    EXPECT_EQ(sealedFile, unreadNote + QStringLiteral("\nFound in sealed-file/portrait: it could not be read."));
    EXPECT_EQ(sealedHash, unreadNote + QStringLiteral("\nFound in sealed-hash/3f2a9b_0: it could not be read."));
    EXPECT_EQ(sealedEmpty, std::nullopt);
}

namespace {

// The path as the evidence names places: without links.
std::string judgeWithoutLinks(const FixtureHome& fixture, const QString& relative)
{
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(fixture.native(relative).c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : fixture.native(relative);
}

const std::string judgePngHead = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(32, '\x01');
const std::string judgeJpegHead = std::string("\xff\xd8\xff\xe0\0\x10JFIF\0", 11) + std::string(32, '\x02');
const std::string judgeSimpleCacheEntry = std::string("\x30\x5c\x72\xa7\x1b\x6d\xfb\xfc\x05\0\0\0", 12)
    + "1/0/_dk_https://example.org https://example.org https://example.org/app.js";
const std::string judgeFontCache = std::string("\x04\xfc\x02\xfc\x09\0\0\0", 8) + std::string(64, '\0');
const std::string judgeDiagnosticLog = "2024-03-02 18:04:11 [info] renderer: started\n2024-03-02 18:04:12 WARN gpu: fallback\n";
const std::string judgeXorgLog = "[    25.404] (II) Loading /usr/lib/xorg/modules/libglamoregl.so\n"
                            "[    25.405] (II) Module glamoregl: vendor=\"X.Org Foundation\"\n";
const std::string judgeZcompdump = "#files: 812\tversion: 5.9\n\n_comps=(\n'-' '_precommand'\n'.' '_source'\n'5g' '_go'\n";
const std::string judgeCompdefFunction = "#compdef rustup\n\n_rustup() {\n  local line\n  _arguments -C '--help'\n}\n";
const std::string judgeBashLines = "ls -la\ngit status\ncd ~/src\nmake -j4\nsudo apt update\n";
const std::string judgeChatLines = "2024-03-02 18:04:15\tjune\tare you around?\n2024-03-02 18:04:40\ttomas\tyes, what's up\n"
                              "2024-03-02 18:05:02\tjune\tthe build fails on arm64 again\n";

} // namespace

// A home as people have it: real caches stay ticked, while histories under names of their own,
// documents with misleading extensions and conversations in a cache file are the user's, and so
// may be any text no installed writer vouches for, however it reads.
TEST(UserDataJudge, ACacheStaysTickedWhatIsTheUsersIsNotWhateverItIsCalled)
{
    FixtureHome fixture;
    const struct {
        const char* folder;
        std::vector<FolderFile> files;
        std::optional<QString> note;
    } rows[] = {
        {"zsh-dump", {{".zcompdump-laptop-5.9", judgeZcompdump}}, std::nullopt},
        // Caches named as real ones whose files are not formed as their writers form them: data,
        // text and a database no writer vouches for.
        {"chromium", {{"Default/Cache/Cache_Data/3f2a9b00_0", judgeSimpleCacheEntry}, {"Default/Cache/Cache_Data/index", judgeSimpleCacheEntry},
                      {"Default/Cache/Cache_Data/f_000123", judgeJpegHead}, {"Default/Code Cache/js/index-dir/the-real-index", judgeFontCache}},
         unvouchedDataNote},
        {"mozilla", {{"firefox/x.default-release/cache2/entries/9F8E7D", GzipTestSupport::gzipped("<!doctype html><p>")}},
         unvouchedNote},
        {"thumbnails", {{"large/6a7b8c9d0e1f.png", judgePngHead}, {"normal/0e1f2a3b4c5d.png", judgePngHead}}, unvouchedDataNote},
        {"mesa_shader_cache", {{"index", judgeFontCache}, {"1a/2b3c4d5e6f", std::string("\0\x01\x02shader", 9)},
                               {"mesa_cache.db", sqliteHead}},
         databaseNote},
        {"fontconfig", {{"6a7b8c9d-le64.cache-9", judgeFontCache}}, unvouchedDataNote},
        // Text no installed writer's format vouches for: a page under a name no store gives, a
        // framework's completion function, logs.
        {"pages", {{"firefox/x.default-release/cache2/entries/0A1B2C3D4E5F", "body{margin:0}\n.a{color:red}"}}, unvouchedNote},
        {"oh-my-zsh", {{".zcompdump-laptop-5.9", judgeZcompdump}, {"completions/_rustup", judgeCompdefFunction}}, unvouchedNote},
        {"xorg", {{"Xorg.0.log", judgeXorgLog}, {"Xorg.0.log.old", judgeXorgLog}}, unvouchedNote},
        {"sketch", {{"logs/render.log", judgeDiagnosticLog}}, unvouchedNote},
        // Histories where dotfiles put them, under names of their own.
        {"bash", {{"hist", judgeBashLines}}, historyNote},
        {"zsh", {{"zshhistory", ": 1733912345:0;git status\n: 1733912350:2;ls\n"}, {"hist", "ls\ncd /srv\ngit pull\n"}},
         historyNote},
        {"python", {{"pyhist", "import os\nos.listdir('.')\nprint(os.getcwd())\n"}}, historyNote},
        {"sqlite", {{"sqlhist", "SELECT * FROM notes;\n.tables\n.quit\n"}}, historyNote},
        // Documents with misleading extensions.
        {"writer", {{"letter.tmp", zipStarting("mimetype", "application/vnd.oasis.opendocument.text")}}, documentsNote},
        {"notes-app", {{"state.dat", sqliteHead}}, databaseNote},
        {"painter", {{"canvas.bin", zipStarting("mimetype", "application/x-krita")}}, documentsNote},
        {"office", {{"report.xml", "<?xml version=\"1.0\"?>\n<office:document office:version=\"1.3\">"}}, documentsNote},
        {"sheets", {{"budget.json", zipStarting("[Content_Types].xml", "<?xml")}}, documentsNote},
        {"versions", {{"state.3", sqliteHead}}, databaseNote},
        {"chat-app", {{"cache/messages", judgeChatLines}}, conversationNote},
        // An editor's backup and autosave names.
        {"editor", {{"notes.txt~", "shopping list\n"}}, backupNote},
        {"emacs", {{"#notes.txt#", "shopping list\n"}}, recoveryNote},
    };
    for (const auto& row : rows)
        EXPECT_EQ(noteOfFolder(fixture, QString::fromLatin1(row.folder), row.files), row.note) << row.folder;

    // A history kept as a file of its own in the caches folder.
    fixture.fileWithContents("bash.hist", judgeBashLines);
    EXPECT_EQ(UserDataJudge::measure(fixture.url("bash.hist"), {}, judgeUserEvidence()).note,
              historyNote + QStringLiteral("\nFound in bash.hist: lines such as \"ls -la\"."));
}

// A note names the file that decided it and what was found there, so that the user can check it;
// a name counts only for what can hold someone's work.
TEST(UserDataJudge, ANoteNamesTheFileThatDecidedItAndWhatWasFoundThere)
{
    FixtureHome fixture;
    const QString note = QStringLiteral("Holds autosaved or recovery copies of unsaved work. Save what you need before "
                                        "removing.");
    const struct {
        const char* folder;
        std::vector<FolderFile> files;
        std::optional<QString> note;
    } rows[] = {
        {"bash", {{"hist", judgeBashLines}}, historyNote + "\nFound in bash/hist: lines such as \"ls -la\"."},
        // A window manager's cache folder for sessions holds none.
        {"openbox", {{"openbox.log", "Openbox-Message: Unable to find a valid menu file \"/var/lib/openbox/debian-menu.xml\"\n"},
                     {"sessions/.keep", ""}},
         std::nullopt},
        // A mail program's cache: binary entries, a navigation history that is no one's typing; its
        // text, which no writer's format vouches for, is what the note names.
        {"thunderbird", {{"x.default-release/cache2/entries/0A1B2C", judgeSimpleCacheEntry},
                         {"x.default-release/startupCache/startupCache.8.little", judgeFontCache},
                         {"x.default-release/history", std::string("\0\x01history\x02", 10)},
                         {"x.default-release/history.json", "{\"entries\": [{\"url\": \"imap://x\"}]}"}},
         unvouchedNote + "\nFound in thunderbird/x.default-release/history.json: no installed program is known to write it."},
        // A note-taking program's notes, its backup folder empty: notes, not backups.
        {"gnote", {{"0b8e1c3a.note", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<note version=\"0.3\" "
                                     "xmlns=\"http://beatniksoftware.com/tomboy\"><title>Groceries</title>"},
                   {"Backup/.keep", ""}},
         documentsNote + "\nFound in gnote/0b8e1c3a.note: its first bytes show a document or drawing."},
        // A chat program's logs: conversations, not a log of an unknown program.
        {"hexchat", {{"logs/Libera.Chat/#debian.log", judgeChatLines}},
         conversationNote + "\nFound in hexchat/logs/Libera.Chat/#debian.log: lines such as \"2024-03-02 18:04:15 june "
                            "are you around?\"."},
        // A media player's album art for an album called "Recovery" is a picture, not unsaved work,
        // but one no writer vouches for.
        {"vlc", {{"art/artistalbum/Eminem/Recovery/art.jpg", judgeJpegHead}, {"art/arturl/5a6b/art", judgePngHead}},
         unvouchedDataNote + "\nFound in vlc/art/artistalbum/Eminem/Recovery/art.jpg: no installed program is known to write it."},
        {"notes-tool", {{"Recovery/plan.txt", "call the bank\n"}}, note + "\nFound in notes-tool/Recovery: its name says so."},
        {"database", {{"state.dat", sqliteHead}},
         databaseNote + "\nFound in database/state.dat: its first bytes show an SQLite database."},
    };
    for (const auto& row : rows)
        EXPECT_EQ(judgeFullNoteOfFolder(fixture, QString::fromLatin1(row.folder), row.files), row.note) << row.folder;
}

// What the user's settings and the package manager's records say is heard: a history the settings
// name whatever it holds, a known writer's record of the user, and an index its known writer
// rebuilds, which stays ticked with a note that says so and is not read.
TEST(UserDataJudge, TheSettingsAndThePackageRecordsAreHeard)
{
    FixtureHome fixture;
    fixture.fileWithContents("tool/state", std::string("\x01\x02binary", 8));
    fixture.fileWithContents("xfce4/clipman/textsrc", "[texts]\ntexts=secret;\n");
    fixture.fileWithContents("tracker3/files/meta.db", sqliteHead);
    fixture.fileWithContents("tracker3/files/meta.db-wal", std::string("\x37\x7f\x06\x82", 4));
    fixture.fileWithContents("tracker3/files/http%3A%2F%2Ftracker.api.gnome.org%2Fontology%2Fv3%2Ftracker%23FileSystem.db",
                             sqliteHead);
    PreselectionEvidence evidence;
    evidence.historyFiles = {judgeWithoutLinks(fixture, "tool/state")};
    evidence.writers = {{judgeWithoutLinks(fixture, "xfce4/clipman"), PreselectionEvidence::Writer::Kind::usersRecord,
                         QStringLiteral("Clipman (xfce4-clipman-plugin)")},
                        {judgeWithoutLinks(fixture, "tracker3/files"), PreselectionEvidence::Writer::Kind::rebuiltIndex,
                         QStringLiteral("Tracker (tracker-miner-fs-3)")}};

    EXPECT_EQ(UserDataJudge::measure(fixture.url("tool"), {}, evidence).note,
              historyNote + QStringLiteral("\nFound in tool/state: your settings name it as a history file."));
    EXPECT_EQ(judgeFirstLineOf(UserDataJudge::measure(fixture.url("tool")).note), unvouchedDataNote)
        << "without the settings, only that no writer vouches for it";
    EXPECT_EQ(UserDataJudge::measure(fixture.url("xfce4"), {}, evidence).note,
              QStringLiteral("Holds a record a program keeps of what you did, which cannot be rebuilt. Review before "
                             "removing.\nFound in xfce4/clipman/textsrc: kept by Clipman (xfce4-clipman-plugin)."));
    const UserDataJudge::Measured index = UserDataJudge::measure(fixture.url("tracker3"), {}, evidence);
    EXPECT_EQ(index.note, std::nullopt);
    EXPECT_EQ(index.rebuiltNote,
              QStringLiteral("Holds an index its program rebuilds from your own files: it is made again after removing.\n"
                             "Found in tracker3/files: rebuilt by Tracker (tracker-miner-fs-3)."));
    EXPECT_EQ(judgeFirstLineOf(UserDataJudge::measure(fixture.url("tracker3")).note), databaseNote)
        << "without its writer, an index is a database of unknown purpose";
    // A history the settings put in a place a program rebuilds is still the user's.
    fixture.fileWithContents("tracker3/files/hist", std::string("\x01\x02binary", 8));
    PreselectionEvidence historyInIndex = evidence;
    historyInIndex.historyFiles.push_back(judgeWithoutLinks(fixture, "tracker3/files/hist"));
    EXPECT_EQ(UserDataJudge::measure(fixture.url("tracker3"), {}, historyInIndex).note,
              historyNote + QStringLiteral("\nFound in tracker3/files/hist: your settings name it as a history file."));
    ASSERT_EQ(::unlink(fixture.native("tracker3/files/hist").c_str()), 0);

    // The evidence names places without links; an item reached through one is still met there.
    fixture.symlink("through", fixture.native("xfce4"));
    EXPECT_EQ(judgeFirstLineOf(UserDataJudge::measure(fixture.url("through/clipman"), {}, evidence).note),
              QStringLiteral("Holds a record a program keeps of what you did, which cannot be rebuilt. Review before "
                             "removing."));
    fixture.symlink("linked-tracker", fixture.native("tracker3"));
    EXPECT_NE(UserDataJudge::measure(fixture.url("linked-tracker/files"), {}, evidence).rebuiltNote, std::nullopt);
    // So is one whose folder the caller resolved once for all of that folder's items.
    const std::string throughResolved = judgeWithoutLinks(fixture, "through");
    EXPECT_EQ(judgeFirstLineOf(UserDataJudge::measure(fixture.url("through/clipman"), {}, evidence, {}, throughResolved).note),
              QStringLiteral("Holds a record a program keeps of what you did, which cannot be rebuilt. Review before "
                             "removing."));
    EXPECT_EQ(UserDataJudge::pathWithoutLinks(fixture.native("through/clipman")), judgeWithoutLinks(fixture, "xfce4/clipman"));
}

// A record a known program keeps is the user's whether or not the program is still installed: the
// history a clipboard manager left once its package was removed is caution, its note naming the
// program without claiming it is installed.
TEST(UserDataJudge, ARecordStaysTheUsersOnceItsProgramIsRemoved)
{
    FixtureHome home;
    FixtureHome root;
    home.fileWithContents(".cache/xfce4/clipman/textsrc", "[texts]\ntexts=DE89 3704 0044 0532 0130 00;recovery 4417-0931;\n");
    root.fileWithContents("var/lib/dpkg/status", "Package: xfce4-clipman-plugin\nStatus: deinstall ok config-files\n");
    const PlatformLocations locations = BasePlaceRule::places(home.url(), QProcessEnvironment());
    const PreselectionEvidence evidence = PreselectionEvidence::gather(locations, QProcessEnvironment(), root.url());

    EXPECT_EQ(UserDataJudge::measure(home.url(".cache/xfce4"), {}, evidence).note,
              QStringLiteral("Holds a record a program keeps of what you did, which cannot be rebuilt. Review before "
                             "removing.\nFound in xfce4/clipman/textsrc: kept by the clipboard manager Clipman."));
}

// A history of programs this machine's search path does not hold (run in a container that shares
// the home, through shims, since removed) is the user's in a place no setting names: what is
// installed may add evidence, never take it away.
TEST(UserDataJudge, AHistoryOfProgramsNotInstalledIsTheUsers)
{
    FixtureHome home;
    FixtureHome root;
    home.fileWithContents(".cache/tool/hist", "helm list -A\nyay -Syu\nbrew upgrade\npodman ps -a\nconda activate thesis\n"
                                              "echo \"call Marta re contract, PIN 4711\"\n");
    root.fileWithContents("usr/bin/ls", "\x7f" "ELF");
    const PlatformLocations locations = BasePlaceRule::places(home.url(), QProcessEnvironment());
    const PreselectionEvidence evidence = PreselectionEvidence::gather(locations, QProcessEnvironment(), root.url());
    for (const char* program : {"helm", "yay", "brew", "podman", "conda"})
        ASSERT_FALSE(std::binary_search(evidence.commands.begin(), evidence.commands.end(), std::string(program))) << program;

    EXPECT_EQ(UserDataJudge::measure(home.url(".cache/tool"), {}, evidence).note,
              historyNote + QStringLiteral("\nFound in tool/hist: lines such as \"helm list -A\"."));
}

// A place whose name says it keeps a clipboard keeps what the user copied, whoever writes it and
// whether or not a package of that writer is installed: the clipboard managers that keep their
// history in the caches folder. A name that uses "clip" otherwise says nothing.
TEST(UserDataJudge, AClipboardsPlaceIsTheUsersWhoeverWritesIt)
{
    FixtureHome home;
    FixtureHome root;
    root.fileWithContents("var/lib/dpkg/status", "Package: bash\nStatus: install ok installed\n");
    const PlatformLocations locations = BasePlaceRule::places(home.url(), QProcessEnvironment());
    const PreselectionEvidence evidence = PreselectionEvidence::gather(locations, QProcessEnvironment(), root.url());
    const std::string bolt = std::string("\0\0\0\0\0\0\0\0\x10\0\0\0\xed\xda\x0c\xed", 16) + std::string(48, '\0');
    const QString recordNote =
        QStringLiteral("Holds a record a program keeps of what you did, which cannot be rebuilt. Review before removing.");
    const struct {
        const char* item;
        std::vector<FolderFile> files;
        std::optional<QString> note;
    } rows[] = {
        {"clipboard-indicator@tudmotu.com",
         {{"registry.txt", "[{\"contents\":\"DE89 3704 0044 0532 0130 00\",\"favorite\":false,\"mimetype\":\"text/plain\"},"
                           "{\"contents\":\"recovery 4417-0931\",\"favorite\":false,\"mimetype\":\"text/plain\"}]"}},
         recordNote + QStringLiteral("\nFound in clipboard-indicator@tudmotu.com: its name says so.")},
        {"clipboard-history@alexsaveau.dev", {{"database.log", std::string("\x01\x00\x00\x00\x0chunter2", 12)}},
         recordNote + QStringLiteral("\nFound in clipboard-history@alexsaveau.dev: its name says so.")},
        {"cliphist", {{"db", bolt}}, recordNote + QStringLiteral("\nFound in cliphist: its name says so.")},
        {"clipcat", {{"clipcatd-history", bolt}}, recordNote + QStringLiteral("\nFound in clipcat/clipcatd-history: its name says so.")},
        {"clipmenu.6.june", {{"line_cache", "1733912345 DE89 3704 0044 0532 0130 00\n"}, {"1a2b3c4d", "DE89 3704 0044"}},
         recordNote + QStringLiteral("\nFound in clipmenu.6.june: its name says so.")},
        {"clipse", {{"clipboard_history.json", "{\"clipboardHistory\":[{\"value\":\"hunter2\"}]}"}, {"tmp_files/0a1b.png", judgePngHead}},
         recordNote + QStringLiteral("\nFound in clipse/clipboard_history.json: its name says so.")},
        // What the user copied as pictures.
        {"clipboard", {{"0a1b2c3d.png", judgePngHead}}, recordNote + QStringLiteral("\nFound in clipboard: its name says so.")},
        // A video editor's clips, a note-taking program, a theme's icon, clip art: no clipboard, but
        // text no writer vouches for.
        {"kdenlive", {{"clips/intro.txt", "intro take 2\n"}, {"clipart/star.txt", "x"}},
         unvouchedNote + QStringLiteral("\nFound in kdenlive/clipart/star.txt: no installed program is known to write it.")},
        {"com.example.clipnote", {{"state", std::string("\0x", 2)}},
         unvouchedDataNote + QStringLiteral("\nFound in com.example.clipnote/state: no installed program is known to write it.")},
        {"icons", {{"edit-clipboard.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M0 0h16\"/></svg>\n"}},
         unvouchedNote + QStringLiteral("\nFound in icons/edit-clipboard.svg: no installed program is known to write it.")},
    };
    for (const auto& row : rows) {
        const QString item = QStringLiteral(".cache/") + QString::fromLatin1(row.item);
        for (const FolderFile& file : row.files)
            home.fileWithContents(item + QLatin1Char('/') + QString::fromUtf8(file.name), file.contents);
        EXPECT_EQ(UserDataJudge::measure(home.url(item), {}, evidence).note, row.note) << row.item;
    }
    // A history kept as a file of its own in the caches folder.
    home.fileWithContents(".cache/greenclip.history", bolt);
    EXPECT_EQ(UserDataJudge::measure(home.url(".cache/greenclip.history"), {}, evidence).note,
              recordNote + QStringLiteral("\nFound in greenclip.history: its name says so."));
}

// An item's note names the heaviest of what it holds, and of one kind the surest finding: Epiphany's
// profile holds the browsing history, bookmarks and cookies, which a backup copy of its session's
// state does not outweigh; a history the settings name outweighs one its lines show.
TEST(UserDataJudge, ANoteNamesTheHeaviestOfWhatAnItemHolds)
{
    FixtureHome fixture;
    const QString recordNote =
        QStringLiteral("Holds a record a program keeps of what you did, which cannot be rebuilt. Review before removing.");
    EXPECT_EQ(judgeFullNoteOfFolder(fixture, "epiphany",
                                    {{"ephy-history.db", sqliteHead}, {"bookmarks.gvdb", std::string("GVariant\0\0\0\0", 12)},
                                     {"cookies.sqlite", sqliteHead}, {"gsb-threats.db", sqliteHead},
                                     {"session_state.xml", "<?xml version=\"1.0\"?>\n<session>\n"},
                                     {"session_state.xml~", "<?xml version=\"1.0\"?>\n<session>\n"}}),
              recordNote + QStringLiteral("\nFound in epiphany/ephy-history.db: its name says so."));
    EXPECT_EQ(judgeFullNoteOfFolder(fixture, "profile", {{"cookies.sqlite", sqliteHead}, {"a-state.xml~", "<a/>"}}),
              databaseNote + QStringLiteral("\nFound in profile/cookies.sqlite: its first bytes show an SQLite database."));

    fixture.fileWithContents("shell/a-hist", judgeBashLines);
    fixture.fileWithContents("shell/z-hist", std::string("\x01\x02binary", 8));
    PreselectionEvidence evidence = judgeUserEvidence();
    evidence.historyFiles = {judgeWithoutLinks(fixture, "shell/z-hist")};
    EXPECT_EQ(UserDataJudge::measure(fixture.url("shell"), {}, evidence).note,
              historyNote + QStringLiteral("\nFound in shell/z-hist: your settings name it as a history file."));
}

namespace {

const std::string storeCheatSheet = "ls -la\ncd /srv/www\ngit status\nsudo apt update\nmake -j4\nssh user@host\n";
const std::string storeIrcLog = "2024-03-02 18:04:15\tjune\tare you around?\n2024-03-02 18:04:40\ttomas\tyes, what's up\n"
                                "2024-03-02 18:05:02\tjune\tthe build fails on arm64 again\n";
const std::string storeModule = "import { Buffer } from 'node:buffer';\npref(\"browser.startup.page\", 3);\n"
                                "pref(\"general.smoothScroll\", false);\n";
const QString storeNote =
    QStringLiteral("Holds a cache its program fetches or computes again when needed: it is made again after removing.");

// A page of each kind a browser fetches: commands, a chat log, a script.
const std::string& storePage(int i)
{
    static const std::string pages[] = {storeCheatSheet, storeIrcLog, storeModule};
    return pages[i % 3];
}

std::string storeUrl(int i)
{
    return "http://127.0.0.1:18765/page" + std::to_string(i) + ".txt";
}

// Forty hex digits (upper case, as Gecko and WebKit name entries) or sixteen (Chromium's).
std::string storeHash(int i, std::size_t digits, bool upper)
{
    std::string hex = QByteArray::number(0x3f2a9b00 + i, 16).rightJustified(qsizetype(digits), '0').toStdString();
    if (upper)
        std::transform(hex.begin(), hex.end(), hex.begin(), [](char c) { return char(std::toupper(c)); });
    return hex;
}

void geckoStore(FixtureHome& fixture, const QString& cache2, int entries)
{
    for (int i = 0; i < entries; ++i)
        fixture.fileWithContents(cache2 + "/entries/" + QString::fromStdString(storeHash(i, 40, true)),
                                 StoreFixtures::geckoEntry(storePage(i), storeUrl(i)));
    fixture.folder(cache2 + "/doomed");
}

void chromiumStore(FixtureHome& fixture, const QString& folder, int entries)
{
    fixture.fileWithContents(folder + "/index", StoreFixtures::chromiumIndex());
    for (int i = 0; i < entries; ++i)
        fixture.fileWithContents(folder + "/" + QString::fromStdString(storeHash(i, 16, false)) + "_0",
                                 StoreFixtures::chromiumEntry(storeUrl(i), storePage(i)));
}

void webKitStore(FixtureHome& fixture, const QString& version, int entries)
{
    const std::string partition = storeHash(99, 40, true);
    for (int i = 0; i < entries; ++i) {
        const std::string name = storeHash(i, 40, true);
        const QString record = version + "/Records/" + QString::fromStdString(partition) + "/Resource/" + QString::fromStdString(name);
        fixture.fileWithContents(record, StoreFixtures::webKitRecord(17, "Resource", storeUrl(i), name, partition, storePage(i)));
        // A large body apart, as a blob beside its record and in the blob store.
        fixture.fileWithContents(record + "-blob", storePage(i));
        fixture.fileWithContents(version + "/Blobs/" + QString::fromStdString(storeHash(i + 50, 40, true)), storePage(i));
    }
    fixture.fileWithContents(version + "/salt", std::string("\x08\x94\x8f\x48\xd1\x03\xa1\x6a", 8));
}

void thumbnailStore(FixtureHome& fixture, const QString& folder, int entries)
{
    for (int i = 0; i < entries; ++i) {
        const std::string uri = "file:///home/u/Pictures/photo" + std::to_string(i) + ".jpg";
        fixture.fileWithContents(folder + "/normal/" + QString::fromStdString(StoreFixtures::thumbnailName(uri)),
                                 StoreFixtures::thumbnail(uri));
    }
}

UserDataJudge::Measured measureStore(FixtureHome& fixture, const QString& item,
                                     const PreselectionEvidence& evidence = judgeUserEvidence())
{
    return UserDataJudge::measure(fixture.url(item), {}, evidence);
}

} // namespace

// A store a program keeps in a format of its own is its writer's, known from the store itself
// whichever program wrote it and wherever it lies (a Flatpak's caches under a folder with a dot):
// safe and ticked with a note naming who makes it again, whatever its pages hold (commands, a chat
// log, a script are downloaded content, never the user's typing).
TEST(UserDataJudge, AStoreItsWriterVouchesForIsTickedWhateverItsPagesHold)
{
    FixtureHome fixture;
    geckoStore(fixture, "mozilla/firefox/x.default-esr/cache2", 12);
    geckoStore(fixture, "org.mozilla.firefox/.cache/mozilla/firefox/y.default/cache2", 3);
    chromiumStore(fixture, "chromium/Default/Cache/Cache_Data", 12);
    chromiumStore(fixture, "Code/Cache/Cache_Data", 2);
    webKitStore(fixture, "epiphany/WebKitCache/Version 17", 6);
    fixture.fileWithContents("epiphany/hsts-storage.sqlite", StoreFixtures::sqliteDatabase({"soup_hsts_policies"}));
    for (int i = 0; i < 6; ++i) {
        fixture.fileWithContents(QStringLiteral("qt-program/data8/%1/entry%1.d").arg(i),
                                 StoreFixtures::qtCacheFile(8, storeUrl(i), storePage(i)));
        fixture.fileWithContents(QStringLiteral("mesa_shader_cache/%1/").arg(10 + i) + QString::fromStdString(storeHash(i, 38, false)),
                                 StoreFixtures::mesaCacheFile(storePage(i)));
        fixture.fileWithContents(QString::fromStdString("fontconfig/" + storeHash(i, 32, false) + "-le64.cache-8"),
                                 StoreFixtures::fontconfigCache(8));
    }
    thumbnailStore(fixture, "thumbnails", 6);
    const struct {
        const char* item;
        const char* found;
    } rows[] = {
        {"mozilla", "mozilla/firefox/x.default-esr/cache2: rebuilt by the web engine Gecko (Firefox, Thunderbird)."},
        {"org.mozilla.firefox",
         "org.mozilla.firefox/.cache/mozilla/firefox/y.default/cache2: rebuilt by the web engine Gecko (Firefox, Thunderbird)."},
        {"chromium", "chromium/Default/Cache/Cache_Data: rebuilt by the web engine Chromium (Chromium, Electron programs)."},
        {"Code", "Code/Cache/Cache_Data: rebuilt by the web engine Chromium (Chromium, Electron programs)."},
        {"epiphany", "epiphany/WebKitCache/Version 17: rebuilt by the web engine WebKitGTK."},
        {"qt-program", "qt-program/data8: rebuilt by the toolkit Qt."},
        {"mesa_shader_cache", "mesa_shader_cache: rebuilt by the graphics library Mesa."},
        {"fontconfig", "fontconfig: rebuilt by the font library Fontconfig."},
        {"thumbnails", "thumbnails: rebuilt by the desktop's thumbnailers."},
    };
    for (const auto& row : rows) {
        const UserDataJudge::Measured measured = measureStore(fixture, QString::fromLatin1(row.item));
        EXPECT_EQ(measured.note, std::nullopt) << row.item;
        EXPECT_EQ(measured.rebuiltNote, storeNote + QStringLiteral("\nFound in ") + QString::fromUtf8(row.found)) << row.item;
    }
}

// Only what fits the store's layout is its writer's, and only once its own files confirm it: a
// folder named as a store whose files are no entries, a store whose index is missing, a file named
// otherwise, a folder with a dot inside the store and a file the user's settings name as a history
// are judged as anywhere else.
TEST(UserDataJudge, OnlyAStoresOwnEntriesAreItsWriters)
{
    FixtureHome fixture;
    // Named and placed as a store, holding none of its format.
    for (int i = 0; i < 3; ++i) {
        fixture.fileWithContents(QString::fromStdString("named/firefox/p/cache2/entries/" + storeHash(i, 40, true)), storeCheatSheet);
        fixture.fileWithContents(QString::fromStdString("named-webkit/WebKitCache/Version 17/Blobs/" + storeHash(i, 40, true)),
                                 storeCheatSheet);
    }
    // One entry among real ones is no entry: the store is not vouched for.
    geckoStore(fixture, "mixed/cache2", 2);
    fixture.fileWithContents(QString::fromStdString("mixed/cache2/entries/" + storeHash(7, 40, true)), storeCheatSheet);
    // Chromium's entries without their index.
    for (int i = 0; i < 3; ++i)
        fixture.fileWithContents(QString::fromStdString("unindexed/Cache_Data/" + storeHash(i, 16, false) + "_0"),
                                 StoreFixtures::chromiumEntry(storeUrl(i), storeCheatSheet));
    // Inside vouched stores: a file named otherwise, a folder with a dot, a file the settings name.
    geckoStore(fixture, "other-name/cache2", 6);
    fixture.fileWithContents("other-name/cache2/entries/history.txt", storeCheatSheet);
    geckoStore(fixture, "dotted/cache2", 6);
    fixture.fileWithContents(QString::fromStdString("dotted/cache2/entries/.kept/" + storeHash(1, 40, true)), storeCheatSheet);
    chromiumStore(fixture, "dotted-chromium/.Cache_Data", 6);
    thumbnailStore(fixture, "thumbnails", 4);
    fixture.fileWithContents("thumbnails/normal/.hidden/history", storeCheatSheet);
    geckoStore(fixture, "named-by-settings/cache2", 6);
    PreselectionEvidence evidence;
    evidence.historyFiles = {judgeWithoutLinks(fixture, QString::fromStdString("named-by-settings/cache2/entries/" + storeHash(2, 40, true)))};

    for (const char* item : {"named", "named-webkit", "mixed", "other-name", "dotted", "thumbnails"}) {
        const UserDataJudge::Measured measured = measureStore(fixture, QString::fromLatin1(item));
        EXPECT_EQ(judgeFirstLineOf(measured.note), historyNote) << item;
    }
    EXPECT_EQ(measureStore(fixture, "dotted-chromium").rebuiltNote, std::nullopt) << "a folder with a dot is no store";
    EXPECT_EQ(measureStore(fixture, "unindexed").rebuiltNote, std::nullopt) << "Chromium's entries without their index";
    EXPECT_EQ(measureStore(fixture, "named-by-settings", evidence).note,
              historyNote + QStringLiteral("\nFound in named-by-settings/cache2/entries/") + QString::fromStdString(storeHash(2, 40, true))
                  + QStringLiteral(": your settings name it as a history file."));
}

namespace {

const std::string storePlainPage = "page 9\nhello\n";

// A page longer than the beginning the judge reads, so that an entry's metadata lies past it.
std::string storeLongPage(const std::string& lines)
{
    std::string page;
    while (page.size() <= FileHead::headBytes)
        page += lines;
    return page;
}

// Where Firefox puts what a clear lets go (seen so with Firefox ESR run here): the entries it was
// using go to doomed/<number>, an earlier doomed folder to trash<number>/, to be removed later.
void geckoLeftovers(FixtureHome& fixture, const QString& cache2)
{
    fixture.folder(cache2 + "/entries");
    for (int i = 0; i < 3; ++i) {
        fixture.fileWithContents(cache2 + QStringLiteral("/doomed/%1").arg(1051173544 + i),
                                 StoreFixtures::geckoEntry(storePage(i), storeUrl(i)));
        fixture.fileWithContents(cache2 + QStringLiteral("/trash74054573/%1").arg(738401748 + i),
                                 StoreFixtures::geckoEntry(storePage(i), storeUrl(10 + i)));
    }
    fixture.fileWithContents(cache2 + "/trash74054573/" + QString::fromStdString(storeHash(20, 40, true)),
                             StoreFixtures::geckoEntry(storeIrcLog, storeUrl(20)));
}

// Entries of a Gecko cache: `formed` pages as Firefox writes them (a chat log first), and beside them
// `others` files named as entries holding `other`, such as an entry cut short before its metadata.
void geckoEntries(FixtureHome& fixture, const QString& cache2, int formed, int others, const std::string& other)
{
    for (int i = 0; i < formed; ++i)
        fixture.fileWithContents(cache2 + "/entries/" + QString::fromStdString(storeHash(i, 40, true)),
                                 StoreFixtures::geckoEntry(i == 0 ? storeLongPage(storeIrcLog) : storePage(i), storeUrl(i)));
    for (int i = 0; i < others; ++i)
        fixture.fileWithContents(cache2 + "/entries/" + QString::fromStdString(storeHash(30 + i, 40, true)), other);
}

} // namespace

// What a store lets go is still its own, and one entry that is not formed as its writer's is judged
// alone: after a clear, the pages in Firefox's doomed and trash folders (a chat log among them) are
// its entries, and so are the pages of a cache one of whose sampled entries was cut short before its
// metadata. Where names no longer tell, each file is its entry only where its own bytes show it, and
// one that shows none is judged by what it holds (a page cut short is text no writer vouches for); a
// folder where most entries tried are no entries is no store.
TEST(UserDataJudge, AStoresLeftoversAreItsOwnAndAnEntryCutShortIsJudgedAlone)
{
    FixtureHome fixture;
    geckoLeftovers(fixture, "cleared/cache2");
    geckoEntries(fixture, "cut-short/cache2", 3, 1, storePlainPage);
    geckoEntries(fixture, "cut-short-chat/cache2", 3, 1, storeIrcLog);
    geckoEntries(fixture, "two-cut-short/cache2", 4, 2, storePlainPage);
    geckoLeftovers(fixture, "doomed-chat/cache2");
    fixture.fileWithContents("doomed-chat/cache2/doomed/906183183", storeIrcLog);
    geckoLeftovers(fixture, "trash-chat/cache2");
    fixture.fileWithContents("trash-chat/cache2/trash74054573/" + QString::fromStdString(storeHash(21, 40, true)), storeIrcLog);
    geckoEntries(fixture, "mostly-others/cache2", 1, 3, storePlainPage);
    geckoEntries(fixture, "half-others/cache2", 2, 2, storePlainPage);
    const QString conversation = conversationNote + QStringLiteral("\nFound in ");
    const QString unvouched = unvouchedNote + QStringLiteral("\nFound in ");
    const QString unvouchedEnd = QStringLiteral(": no installed program is known to write it.");
    const struct {
        const char* item;
        std::optional<QString> note;
    } rows[] = {
        {"cleared", std::nullopt},
        {"cut-short", unvouched + QString::fromStdString("cut-short/cache2/entries/" + storeHash(30, 40, true)) + unvouchedEnd},
        {"two-cut-short", unvouched + QString::fromStdString("two-cut-short/cache2/entries/" + storeHash(30, 40, true)) + unvouchedEnd},
        {"cut-short-chat", conversation + QString::fromStdString("cut-short-chat/cache2/entries/" + storeHash(30, 40, true))},
        {"doomed-chat", conversation + QStringLiteral("doomed-chat/cache2/doomed/906183183")},
        {"trash-chat", conversation + QString::fromStdString("trash-chat/cache2/trash74054573/" + storeHash(21, 40, true))},
        {"mostly-others", conversation + QString::fromStdString("mostly-others/cache2/entries/" + storeHash(0, 40, true))},
        {"half-others", conversation + QString::fromStdString("half-others/cache2/entries/" + storeHash(0, 40, true))},
    };
    for (const auto& row : rows) {
        const UserDataJudge::Measured measured = measureStore(fixture, QString::fromLatin1(row.item));
        EXPECT_EQ(measured.note ? std::optional(measured.note->section(QStringLiteral(": lines"), 0, 0)) : std::nullopt, row.note)
            << row.item;
        if (!row.note) {
            EXPECT_EQ(measured.rebuiltNote, storeNote + QStringLiteral("\nFound in ") + QString::fromLatin1(row.item)
                                                + QStringLiteral("/cache2: rebuilt by the web engine Gecko (Firefox, Thunderbird)."))
                << row.item;
        }
    }
}

// Each part of a store's format is what tells its entries: Gecko's metadata must name a URL, an
// entry's name must be its writer's (forty hex digits, not any forty characters), and the files of
// Mesa's shader cache must begin with one driver's keys.
TEST(UserDataJudge, EachPartOfAStoresFormatTellsItsEntries)
{
    FixtureHome fixture;
    for (int i = 0; i < 4; ++i) {
        fixture.fileWithContents(QString::fromStdString("no-url/cache2/entries/" + storeHash(i, 40, true)),
                                 StoreFixtures::geckoEntry(storeLongPage(storeCheatSheet), "page" + std::to_string(i)));
        fixture.fileWithContents(QStringLiteral("drivers/mesa_shader_cache/%1/").arg(10 + i) + QString::fromStdString(storeHash(i, 38, false)),
                                 StoreFixtures::mesaCacheFile(storeCheatSheet, "driver" + std::to_string(i)));
    }
    geckoStore(fixture, "misnamed/cache2", 6);
    const std::string misnamed = "notes-for-the-contract-with-marta-v2.txt";
    ASSERT_EQ(misnamed.size(), 40u);
    fixture.fileWithContents(QString::fromStdString("misnamed/cache2/entries/" + misnamed),
                             StoreFixtures::geckoEntry(storeLongPage(storeCheatSheet), storeUrl(99)));

    EXPECT_EQ(judgeFirstLineOf(measureStore(fixture, "no-url").note), historyNote) << "metadata naming no URL";
    EXPECT_EQ(measureStore(fixture, "no-url").rebuiltNote, std::nullopt);
    EXPECT_EQ(measureStore(fixture, "misnamed").note,
              historyNote + QString::fromStdString("\nFound in misnamed/cache2/entries/" + misnamed + ": lines such as \"ls -la\"."));
    EXPECT_EQ(measureStore(fixture, "drivers").rebuiltNote, std::nullopt) << "files of several drivers";
}

// The completions fish generates from the manual pages are fish's where installed fish writes them
// (a command's page may be called "...-recovery-time"): known by the header fish's parser writes,
// never by the folder's name alone. Without fish, and for a file there that fish did not write and
// whose name warns of someone's work, what the files hold decides, as anywhere else.
TEST(UserDataJudge, FishsCompletionsFromTheManualPagesAreFishsWhereItIsInstalled)
{
    const auto completions = [](const std::string& command) {
        return "# " + command + "\n# Autogenerated from man page /usr/share/man/man1/" + command + ".1.gz\ncomplete -c "
            + command + " -l billing-project -l configuration -l flags-file -l flatten\n";
    };
    const std::string recoveryTime = "gcloud_sql_instances_get-latest-recovery-time";
    FixtureHome fixture;
    for (const char* item : {"fish", "copied", "written", "elsewhere"}) {
        const QString place = QString::fromLatin1(item) + QStringLiteral("/generated_completions/");
        fixture.fileWithContents(place + "Xvfb.fish", completions("Xvfb"));
        if (std::string_view(item) != "elsewhere")
            fixture.fileWithContents(place + QString::fromStdString(recoveryTime + ".fish"), completions(recoveryTime));
    }
    fixture.fileWithContents("copied/generated_completions/recovery-codes.fish", completions(recoveryTime));
    fixture.fileWithContents("written/generated_completions/recovery-codes.fish", "# my recovery codes\n4417-0931\n");
    fixture.fileWithContents(QString::fromStdString("elsewhere/" + recoveryTime + ".fish"), completions(recoveryTime));
    PreselectionEvidence evidence = judgeUserEvidence();
    for (const char* item : {"fish", "copied", "written", "elsewhere"}) {
        evidence.writers.push_back({judgeWithoutLinks(fixture, QString::fromLatin1(item) + QStringLiteral("/generated_completions")),
                                    PreselectionEvidence::Writer::Kind::writersFiles, QStringLiteral("the shell fish (fish)"),
                                    *WriterCatalogue::Catalogue::builtIn().indexOf("fish"), true});
    }

    const UserDataJudge::Measured installed = measureStore(fixture, "fish", evidence);
    EXPECT_EQ(installed.note, std::nullopt);
    EXPECT_EQ(installed.rebuiltNote,
              storeNote + QStringLiteral("\nFound in fish/generated_completions: rebuilt by the shell fish (fish)."));
    EXPECT_EQ(measureStore(fixture, "fish").note,
              recoveryNote + QString::fromStdString("\nFound in fish/generated_completions/" + recoveryTime + ".fish: its name says so."))
        << "without fish";
    for (const char* item : {"copied", "written"}) {
        EXPECT_EQ(measureStore(fixture, QString::fromLatin1(item), evidence).note,
                  recoveryNote + QStringLiteral("\nFound in %1/generated_completions/recovery-codes.fish: its name says so.").arg(item))
            << item;
    }
    EXPECT_EQ(judgeFirstLineOf(measureStore(fixture, "elsewhere", evidence).note), recoveryNote) << "outside fish's place";
}

// A folder its writer fills with files of its own format (fish's completions made from the manual
// pages) is confirmed from a sample, as a store is: a few of its files are read and must show that
// format, and the others are then fish's unread. A sample that meets a file of another format
// confirms nothing: each file is read and judged. Past the sample, a file whose name warns of
// someone's work, or whose name the rule does not take, is still read and judged; without fish,
// nothing is taken unread.
TEST(UserDataJudge, AFolderOfItsWritersOwnFormatIsConfirmedFromASample)
{
    const auto completions = [](const std::string& command) {
        return "# " + command + "\n# Autogenerated from man page /usr/share/man/man1/" + command + ".1.gz\ncomplete -c "
            + command + " -l all -l almost-all -l author\n";
    };
    const std::string note = "PIN for the bank: 4417\ncall Marta on Tuesday\n";
    const struct {
        const char* what;
        std::string file; // beside fish's, empty for none
        bool fishInstalled;
        bool kept;
        std::optional<QString> noteStart; // of a kept item, where it is sure
        bool everyFileRead;
    } rows[] = {
        {"every file fish's", {}, true, false, std::nullopt, false},
        {"a note first, in the sample", "a-first.fish", true, true, unvouchedNote, true},
        {"a note past the sample whose name warns", "zz-recovery-codes.fish", true, true, recoveryNote, false},
        {"a note past the sample whose name the rule does not take", "zz-notes.txt", true, true, unvouchedNote, false},
        {"fish not installed", {}, false, true, std::nullopt, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FixtureHome fixture;
        constexpr int files = 30;
        for (int i = 0; i < files; ++i) {
            const std::string command = "c" + std::to_string(10 + i);
            fixture.fileWithContents(QString::fromStdString("fish/generated_completions/" + command + ".fish"), completions(command));
        }
        if (!row.file.empty())
            fixture.fileWithContents(QString::fromStdString("fish/generated_completions/" + row.file), note);
        PreselectionEvidence evidence = judgeUserEvidence();
        evidence.installedWriters = row.fishInstalled ? InstalledWriters::all() : InstalledWriters::Set();
        evidence.writers.push_back({judgeWithoutLinks(fixture, QStringLiteral("fish/generated_completions")),
                                    PreselectionEvidence::Writer::Kind::writersFiles, QStringLiteral("the shell fish (fish)"),
                                    *WriterCatalogue::Catalogue::builtIn().indexOf("fish"), row.fishInstalled});
        std::atomic<int> fishsRead{0};
        std::atomic<bool> fileRead{false};
        const UserDataJudge::HeadWitness witness = [&](std::string_view, std::string_view name, const struct stat&,
                                                       const FileHead::Head&) {
            if (!row.file.empty() && name == row.file)
                fileRead = true;
            else
                ++fishsRead;
        };
        const UserDataJudge::Measured measured = UserDataJudge::measure(fixture.url("fish"), {}, evidence, witness);
        if (!row.kept) {
            EXPECT_EQ(measured.note, std::nullopt);
            EXPECT_EQ(measured.rebuiltNote,
                      storeNote + QStringLiteral("\nFound in fish/generated_completions: rebuilt by the shell fish (fish)."));
        } else if (row.noteStart) {
            EXPECT_EQ(judgeFirstLineOf(measured.note), row.noteStart);
        } else {
            EXPECT_NE(measured.note, std::nullopt);
        }
        if (!row.file.empty())
            EXPECT_TRUE(fileRead.load()) << "the file is read and judged";
        if (row.everyFileRead)
            EXPECT_EQ(fishsRead.load(), files) << "every file is read";
        else
            EXPECT_EQ(fishsRead.load(), 0) << "fish's files past the sample are its unread";
    }
}

// Each thread names a writer's place once for its many files, yet the note still names the first
// place by path, whichever the walk reads first: one thread here reads the later of two places of
// fish's completions first.
TEST(UserDataJudge, ANoteNamesTheFirstPlaceByPathWhicheverIsReadFirst)
{
    const std::string completions =
        "# ls\n# Autogenerated from man page /usr/share/man/man1/ls.1.gz\ncomplete -c ls -l all -l almost-all\n";
    FixtureHome fixture;
    PreselectionEvidence evidence = judgeUserEvidence();
    for (const char* shell : {"a", "b"}) {
        const QString place = QStringLiteral("shells/%1/generated_completions").arg(QLatin1String(shell));
        fixture.fileWithContents(place + QStringLiteral("/ls.fish"), completions);
        evidence.writers.push_back({judgeWithoutLinks(fixture, place), PreselectionEvidence::Writer::Kind::writersFiles,
                                    QStringLiteral("the shell fish (fish)"), *WriterCatalogue::Catalogue::builtIn().indexOf("fish"),
                                    true});
    }
    const FileURL item = fixture.url("shells");
    UserDataJudge::Judgement judgement(item, S_IFDIR, evidence);
    for (const char* shell : {"b", "a"}) {
        const std::string folder = item.native() + "/" + shell + "/generated_completions";
        const OwnedDescriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st {};
        ASSERT_EQ(::fstatat(folderFd.get(), "ls.fish", &st, AT_SYMLINK_NOFOLLOW), 0);
        judgement.saw(folder, folderFd.get(), "ls.fish", S_IFREG, &st);
        judgement.listed(folder, folderFd.get());
    }
    const UserDataJudge::Judgement::Verdict verdict = judgement.verdict();
    EXPECT_EQ(verdict.note, std::nullopt);
    EXPECT_EQ(verdict.rebuiltNote, storeNote + QStringLiteral("\nFound in shells/a/generated_completions: rebuilt by the shell fish (fish)."));
}

// A store of files its writer tells by their path alone (Go's build cache: entries named by their
// hash, whatever they hold) is confirmed from a sample: a few of its files are read and judged as
// any file, and when each is its writer's the others are its writer's unread. A sample that meets a
// record, a compressed stream or a file that cannot be read confirms nothing: every file is then
// read and judged. Without its writer installed no store is one.
TEST(UserDataJudge, AStoreOfFilesToldByTheirPathIsConfirmedFromASample)
{
    const auto entryName = [](int i) {
        const QString hash = QString::number(0x10 + i, 16).rightJustified(2, u'0');
        return hash + QLatin1Char('/') + hash + QString(62, QLatin1Char('7')) + (i % 2 ? QStringLiteral("-a") : QStringLiteral("-d"));
    };
    static constexpr char archive[] = "!<arch>\n__.PKGDEF       0           0     0     644     \0\x01\x02\x03";
    const std::string compiled(archive, sizeof archive - 1); // a compiled package, NUL and all
    const std::string readme = "This directory holds cached build artifacts from the Go build system.\n"
                               "Run \"go clean -cache\" if the directory is getting too large.\n";
    const std::string vimUndo = std::string("Vim\x9fUnDo\xe5\x00\x00\x00\x03", 13) + std::string(40, '\x01');
    const struct {
        const char* what;
        std::string first; // what the store's first entry holds
        bool goInstalled;
        bool unreadable;
        std::optional<QString> noteStart; // none: safe, rebuilt by Go
    } rows[] = {
        {"each entry Go's", compiled, true, false, std::nullopt},
        {"an undo file first", vimUndo, true, false,
         QStringLiteral("Holds a local history of your edits, which cannot be rebuilt. Review before removing.")},
        {"a packed note first", GzipTestSupport::gzipped("PIN for the bank: 4417\ncall Marta on Tuesday\n"), true, false, unvouchedNote},
        {"Go not installed", compiled, false, false, unvouchedNote}, // its README too
        {"a first entry that cannot be read", compiled, true, true, unreadNote},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FixtureHome fixture;
        fixture.fileWithContents("go-build/README", readme);
        constexpr int entries = 24;
        for (int i = 0; i < entries; ++i)
            fixture.fileWithContents(QStringLiteral("go-build/") + entryName(i), i == 0 ? row.first : compiled);
        std::optional<UnprivilegedScope> unprivileged;
        if (row.unreadable) {
            fixture.setMode(QStringLiteral("go-build/") + entryName(0), 0);
            unprivileged.emplace(fixture);
            if (!unprivileged->active())
                continue; // root's privileges cannot be dropped here: nothing is unreadable to it
        }
        PreselectionEvidence evidence = judgeUserEvidence();
        evidence.installedWriters = row.goInstalled ? InstalledWriters::all() : InstalledWriters::Set();
        std::atomic<int> entriesRead{0};
        const UserDataJudge::HeadWitness witness = [&](std::string_view, std::string_view name, const struct stat&,
                                                       const FileHead::Head&) {
            if (name != "README")
                ++entriesRead;
        };
        const UserDataJudge::Measured measured = UserDataJudge::measure(fixture.url("go-build"), {}, evidence, witness);
        if (!row.noteStart) {
            EXPECT_EQ(measured.note, std::nullopt);
            EXPECT_EQ(measured.rebuiltNote, storeNote + QStringLiteral("\nFound in go-build: rebuilt by the compiler Go."));
            EXPECT_EQ(entriesRead.load(), 0) << "the entries past the sample are its writer's unread";
        } else {
            EXPECT_EQ(judgeFirstLineOf(measured.note), row.noteStart);
            EXPECT_GE(entriesRead.load(), entries - 1) << "every entry is read";
        }
    }
}

// A store whose files a rule tells by their path and any name (deno's unpacked npm packages, here
// outside deno's own place), once confirmed from its sample, is found once for each of its
// folders; each file of a folder is still asked what its own name and mode say, wherever the
// listing puts it: one named as unsaved work makes the item caution, one whose name begins with a dot or
// that lies below such a folder is read and judged as any file, and one its mode refuses reading
// is read and found unreadable. A record another writer keeps there by its path (Erlang's shell
// history, whose rule comes after deno's in the catalogue, and Oh My Zsh's last folder, whose rule
// comes before it) is the user's, although the folder's own rule holds for it too. The others past
// the sample stay unread.
TEST(UserDataJudge, EachFileOfAConfirmedStoresFolderIsStillAskedWhatItsNameAndModeSay)
{
    const std::string package = "tools/deno/npm/registry.npmjs.org/chalk/5.3.0/";
    const QString recordNote =
        QStringLiteral("Holds a record a program keeps of what you did, which cannot be rebuilt. Review before removing.");
    const struct {
        const char* what;
        std::string file; // beside the package's files, empty for none
        bool unreadable;
        std::optional<QString> noteStart; // none: safe, rebuilt by deno
    } rows[] = {
        {"every file deno's", {}, false, std::nullopt},
        {"unsaved work among them", "unsaved-notes.txt", false, recoveryNote},
        {"a file whose name begins with a dot", ".notes", false, std::nullopt},
        {"a file below a folder whose name begins with a dot", ".kept/notes", false, std::nullopt},
        {"a file its mode refuses reading", "source/zz-locked.js", true, unreadNote}, // past the sample
        {"a record of a writer after deno", "source/erlang-history/erlang-shell-log.1", false, recordNote},
        {"a record of a writer before deno", "source/last-working-dir", false, recordNote},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FixtureHome fixture;
        constexpr int files = 40;
        for (int i = 0; i < files; ++i)
            fixture.fileWithContents(QString::fromStdString(package + "source/m" + std::to_string(i) + ".js"),
                                     "export default " + std::to_string(i) + ";\n");
        if (!row.file.empty())
            fixture.fileWithContents(QString::fromStdString(package + row.file), "PIN for the bank: 4417\n");
        std::optional<UnprivilegedScope> unprivileged;
        if (row.unreadable) {
            fixture.setMode(QString::fromStdString(package + row.file), 0);
            unprivileged.emplace(fixture);
            if (!unprivileged->active())
                continue; // root's privileges cannot be dropped here: nothing is unreadable to it
        }
        PreselectionEvidence evidence = judgeUserEvidence();
        evidence.installedWriters = InstalledWriters::all();
        std::atomic<int> othersRead{0};
        std::atomic<bool> fileRead{false};
        const std::string fileName = row.file.substr(row.file.rfind('/') + 1);
        const UserDataJudge::HeadWitness witness = [&](std::string_view, std::string_view name, const struct stat&,
                                                       const FileHead::Head&) {
            if (!row.file.empty() && name == fileName)
                fileRead = true;
            else
                ++othersRead;
        };
        const UserDataJudge::Measured measured = UserDataJudge::measure(fixture.url("tools"), {}, evidence, witness);
        if (row.noteStart)
            EXPECT_EQ(judgeFirstLineOf(measured.note), row.noteStart);
        else
            EXPECT_EQ(measured.note, std::nullopt);
        if (!row.file.empty() && !row.unreadable)
            EXPECT_TRUE(fileRead.load()) << "the file is read and judged";
        EXPECT_LE(othersRead.load(), 4) << "the package's files past the sample are deno's unread";
    }
}

// A folder the settings name for an editor's undo or swap files holds the user's own records,
// each file directly in it whatever it holds; while evidence could not be gathered, every item is
// caution, a plain cache too.
TEST(UserDataJudge, TheEditorsPlacesAndEvidenceNotGatheredAreHeard)
{
    FixtureHome fixture;
    fixture.fileWithContents("vimu/%home%u%notes.txt", std::string("\x01\x02undo", 6));
    fixture.fileWithContents("vim/swap/%home%u%todo.txt", std::string("\x01\x02swap", 6));
    fixture.fileWithContents("shaders/" + VouchedCacheFile::name(), VouchedCacheFile::bytes());
    PreselectionEvidence evidence;
    evidence.recordFolders = {{judgeWithoutLinks(fixture, "vim/swap"), EditorSettingsText::Keeps::swap},
                              {judgeWithoutLinks(fixture, "vimu"), EditorSettingsText::Keeps::undo}};

    EXPECT_EQ(UserDataJudge::measure(fixture.url("vimu"), {}, evidence).note,
              QStringLiteral("Holds a local history of your edits, which cannot be rebuilt. Review before removing.\n"
                             "Found in vimu/%home%u%notes.txt: your settings name its folder as where your editor keeps "
                             "undo, swap or backup files."));
    EXPECT_EQ(judgeFirstLineOf(UserDataJudge::measure(fixture.url("vim"), {}, evidence).note),
              QStringLiteral("Holds autosaved or recovery copies of unsaved work. Save what you need before removing."));
    EXPECT_NE(UserDataJudge::measure(fixture.url("vimu/%home%u%notes.txt"), {}, evidence).note, std::nullopt)
        << "the file itself, offered on its own";
    EXPECT_EQ(judgeFirstLineOf(UserDataJudge::measure(fixture.url("vimu")).note), unvouchedDataNote)
        << "without the settings, only that no writer vouches for it";
    EXPECT_EQ(UserDataJudge::measure(fixture.url("shaders"), {}, evidence).note, std::nullopt);

    PreselectionEvidence unheard;
    unheard.unheard = {QString::fromLatin1(PreselectionEvidence::failedWarning)};
    EXPECT_EQ(UserDataJudge::measure(fixture.url("shaders"), {}, unheard).note,
              QStringLiteral("Korvane could not read all of your settings, so it cannot tell whether they name a history "
                             "kept here. Review before removing."));
}

// A history or an editor's folder the settings name with parts they cannot tell
// (HISTFILE=~/.cache/tool/hist-$(hostname)) is met as a pattern: every file it matches is the
// user's, whatever it holds, and only those.
TEST(UserDataJudge, ASettingsPatternMeetsTheFilesItMatches)
{
    FixtureHome fixture;
    fixture.fileWithContents("tool/hist-laptop", std::string("\x01\x02binary", 8));
    fixture.fileWithContents("other/state-laptop", std::string("\x01\x02binary", 8));
    fixture.fileWithContents("editor/work/kept/%home%u%letter.txt", std::string("\x01\x02undo", 6));
    const QString unknown(SettingsValue::unknown);
    PreselectionEvidence evidence;
    evidence.historyPatterns = {SettingsValue::pattern(QString::fromStdString(judgeWithoutLinks(fixture, "tool")) + "/hist-" + unknown)
                                    .toStdString()};
    evidence.recordFolders = {{SettingsValue::pattern(unknown + "/work/kept").toStdString(), EditorSettingsText::Keeps::undo, true}};

    EXPECT_EQ(UserDataJudge::measure(fixture.url("tool"), {}, evidence).note,
              historyNote + QStringLiteral("\nFound in tool/hist-laptop: your settings name it as a history file."));
    EXPECT_EQ(judgeFirstLineOf(UserDataJudge::measure(fixture.url("other"), {}, evidence).note), unvouchedDataNote);
    EXPECT_EQ(judgeFirstLineOf(UserDataJudge::measure(fixture.url("editor"), {}, evidence).note),
              QStringLiteral("Holds a local history of your edits, which cannot be rebuilt. Review before removing."));
    EXPECT_EQ(judgeFirstLineOf(UserDataJudge::measure(fixture.url("editor")).note), unvouchedDataNote)
        << "without the settings, only that no writer vouches for it";
}

// A note says what is so: the input method's learnt words in ibus's cache are what make it the
// user's, never the version file beside them; a list of the programs on the search path and a
// build cache's list of sources are no typed history, whether or not their writer is installed.
TEST(UserDataJudge, NotesSayWhatIsSo)
{
    FixtureHome fixture;
    fixture.fileWithContents("ibus/libpinyin/user.conf", "binary format version:5\nmodel data version:8\nlambda parameter:0.588792\n");
    fixture.fileWithContents("ibus/libpinyin/user_bigram.db", std::string("\0\x05\x16\x62", 4) + std::string(60, '\x01'));
    fixture.fileWithContents("ibus/libpinyin/user_phrase_index.bin", std::string("\0\x01\x02", 3));
    fixture.fileWithContents("dmenu_run", "apt\nbash\ngit\nls\nmake\nssh\nsudo\n");
    fixture.fileWithContents("gocache/04/04" + QString::fromStdString(std::string(62, 'b')) + "-d",
                             "./deflate.go\n./deflatefast.go\n./inflate.go\n");
    EXPECT_EQ(judgeFullNoteOfFolder(fixture, "ibus", {}),
              QStringLiteral("Holds the words a program has learnt from you, which cannot be rebuilt. Review before removing.\n"
                             "Found in ibus/libpinyin/user_bigram.db: its name says so."));
    PreselectionEvidence nothingInstalled = judgeUserEvidence();
    nothingInstalled.installedWriters = {};
    for (const char* item : {"dmenu_run", "gocache"}) {
        EXPECT_EQ(judgeFirstLineOf(UserDataJudge::measure(fixture.url(QString::fromLatin1(item)), {}, nothingInstalled).note),
                  unvouchedNote)
            << item;
        EXPECT_EQ(UserDataJudge::measure(fixture.url(QString::fromLatin1(item)), {}, judgeUserEvidence()).note, std::nullopt) << item;
    }
}
