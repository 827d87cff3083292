#include "NimbraCore/Scanners/Caches/AppCacheCleaner.h"

#include "NimbraCore/Infrastructure/Preselection/UserDataJudge.h"
#include "NimbraCore/Scanners/Caches/RunningProgramKeys.h"

#include "NimbraCoreTests/Infrastructure/Safety/SafetyTestSupport.h"
#include "NimbraCoreTests/Scanners/Support/CleanerTestSupport.h"
#include "NimbraCore/Infrastructure/Removal/FreedesktopTrash.h"
#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "TestSupport/PrivateMountNamespace.h"
#include "TestSupport/UnprivilegedScope.h"
#include "TestSupport/VouchedCacheFile.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <new>
#include <optional>
#include <string>

using namespace CleanerTests;

namespace {

class AppCacheCleanerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (fixtureIsInSystemFolder(fixture))
            GTEST_SKIP() << "the test program lies in a system folder";
    }

    AppCacheCleaner cleaner(bool merges = true)
    {
        return AppCacheCleaner(home, fakeTrash, merges, processes.enumerator());
    }

    // A file of binary data, as most of a cache's files are; what text a cache holds is judged apart.
    FileURL cache(const QString& relative, std::int64_t size = 4096)
    {
        return fixture.file("home/.cache/" + relative, size, '\0');
    }

    FileURL trashed(const QString& name, std::int64_t size = 4096)
    {
        fixture.fileWithContents("home/.local/share/Trash/info/" + name + ".trashinfo", "[Trash Info]\n");
        return fixture.file("home/.local/share/Trash/files/" + name, size);
    }

    const QString recoveryNote = QStringLiteral(
        "Holds autosaved or recovery copies of unsaved work. Save what you need before removing.");
    const QString draftsNote = QStringLiteral("Holds drafts you have written. Review before removing.");
    const QString documentsNote =
        QStringLiteral("Holds documents or drawings, not only cached data. Review before removing.");
    const QString editHistoryNote =
        QStringLiteral("Holds a local history of your edits, which cannot be rebuilt. Review before removing.");
    const QString sessionNote = QStringLiteral("Holds your saved sessions. Review before removing.");
    const QString learntNote = QStringLiteral(
        "Holds the words a program has learnt from you, which cannot be rebuilt. Review before removing.");
    const QString backupsNote = QStringLiteral("Holds backup copies of your files. Review before removing.");
    const QString bluetoothNote =
        QStringLiteral("Holds files received over Bluetooth. Move the ones you want to keep before removing.");
    const QString unvouchedNote =
        QStringLiteral("Holds text Korvane cannot tell who wrote, so it may be yours. Review before removing.");
    const QString unvouchedDataNote =
        QStringLiteral("Holds data Korvane cannot tell who wrote, so it may be yours. Review before removing.");
    const QString unreadNote = QStringLiteral(
        "Part of this could not be read, so Korvane cannot tell what it holds. Review before removing.");

    ScopedEnvironment xdg{"XDG_DATA_HOME", std::nullopt};
    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
    FileURL home = fixture.folder("home");
    FakeProcesses processes;
    std::vector<FileURL> trashedURLs;
    TrashFunction fakeTrash = [this](const FileURL& url) { trashedURLs.push_back(url); };
};

// A judge's note without the line that names where it found what it says.
std::optional<QString> firstNoteLine(const std::optional<QString>& note)
{
    return note ? std::optional(note->section(QLatin1Char('\n'), 0, 0)) : std::nullopt;
}

} // namespace

TEST(AppCacheCleanerNames, ExclusionIgnoresCaseAndInvisibleCharacters)
{
    const struct {
        const char16_t* name;
        bool excluded;
    } rows[] = {
        {u"com.apple.Safari", true},
        {u"COM.APPLE.bird", true},
        {u"com.\u200Bapple.x", true},
        {u"Goo\u00ADgle", true},
        {u"HomeBrew", true},
        {u"ms-playwright", true},
        {u"org.swift.swiftpm", true},
        {u"PIP", true},
        {u"pypoetry", true},
        {u"GeoServices", true},
        {u"com.applesauce", false},
        {u"google-chrome", false},
        {u"pip-tools", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(AppCacheCleaner::isExcludedName(QString::fromUtf16(row.name)), row.excluded)
            << QString::fromUtf16(row.name).toStdString();
    EXPECT_EQ(AppCacheCleaner::sanitize(QString::fromUtf16(u"a\u200Db\u200Ec\uFEFFd\u00ADe")), "abcde");
    EXPECT_EQ(AppCacheCleaner::sanitize(QString::fromUtf16(u"caf\u00E9 \U0001F600")), QString::fromUtf16(u"caf\u00E9 \U0001F600"));
}

TEST(AppCacheCleanerNames, LivenessByIdentifierNameVendorAndExecutable)
{
    const FileURL caches = FileURL::fromPath("/home/u/.cache");
    const struct {
        const char* folder;
        RunningAppsSnapshot snapshot;
        bool live;
    } rows[] = {
        {"Com.Example.Editor", appsRunning({app("com.example.editor", "Editor")}), true},
        {"com.example.editor.helper", appsRunning({app("com.example.Editor", "Editor")}), true},
        {"com.example.editorx", appsRunning({app("com.example.editor", "Editor")}), false},
        {"Notes\u200B", appsRunning({app(std::nullopt, "notes")}), true},
        {"notes", appsRunning({app(std::nullopt, "Notepad")}), false},
        {"BraveSoftware", appsRunning({app("com.brave.Browser", "Brave Browser")}), true},
        {"microsoft", appsRunning({app("com.microsoft.VSCode", "Code")}), true},
        {"Mozilla", appsRunning({app("org.example.viewer", "Viewer")}), false},
        {"tool", appsRunning({}, {"/home/u/.cache/tool/bin/run"}), true},
        {"tool", appsRunning({}, {"/home/u/.cache/toolbox/run"}), false},
        // Folders several programs of one vendor share on this system.
        {"mozilla", appsRunning({app(std::nullopt, "firefox-esr")}), true},
        {"mozilla", appsRunning({}, {"/usr/lib/thunderbird/thunderbird"}), true},
        {"google-chrome", appsRunning({}, {"/opt/google/chrome/chrome"}), true},
        {"chromium", appsRunning({app(std::nullopt, "chromium")}), true},
        {"JetBrains", appsRunning({}, {"/opt/idea-IU/bin/idea"}), true},
        {"google-chrome", appsRunning({app(std::nullopt, "chromium")}), false},
        {"thumbnails", appsRunning({app(std::nullopt, "nautilus")}, {"/usr/bin/nautilus"}), false},
    };
    for (const auto& row : rows) {
        const QString name = QString::fromUtf8(row.folder);
        EXPECT_EQ(AppCacheCleaner::isLive(name, caches.appending(name), row.snapshot), row.live) << row.folder;
    }
}

TEST_F(AppCacheCleanerTest, EntriesAnotherCategoryTakesAreLeftToIt)
{
    for (const char* taken : {"pip/http/x", "uv/archive-v0/x", "pypoetry/cache/x", "ms-playwright/chromium-1/x",
                              "yarn/v6/x", "go-build/3f/x", "Homebrew/downloads/x", "huggingface/token",
                              "lm-studio/models/pub/m/x", "org.swift.swiftpm/x"})
        cache(QString::fromLatin1(taken), 4096);
    for (const char* offered : {"mozilla/firefox/x", "thumbnails/large/x", "fontconfig/x", "JetBrains/IU/x"})
        cache(QString::fromLatin1(offered), 4096);

    const auto result = cleaner().scan({});
    QStringList names = namesOf(result.appCaches);
    names.sort();
    EXPECT_EQ(names, (QStringList{"JetBrains", "fontconfig", "mozilla", "thumbnails"}));

    const auto outcome = cleaner().cleanCaches({itemAt(home.appending(".cache/go-build"), CleanupCategoryKind::appCaches)},
                                               true, [] { return RunningAppsSnapshot{}; });
    ASSERT_EQ(outcome.size(), 1u);
    EXPECT_EQ(outcome.front().status, OutcomeStatus::skipped);
}

TEST_F(AppCacheCleanerTest, ACacheThatAlsoHoldsWhatItsProgramCannotRebuildIsLeftForReview)
{
    cache("JetBrains/IntelliJIdea2024.1/LocalHistory/changes.storageData");
    cache("JetBrains/IntelliJIdea2024.1/index/x");
    cache("obexd/photo.jpg");
    cache("sessions/xfce4-session-host:0");
    cache("simple-scan/autosaves/autosave.book");
    cache("ibus/libpinyin/user_bigram.db");
    // Caches beside them, or whose data lies behind a link, stay plain caches.
    cache("jetbrains-toolbox/x");
    cache("simple-scan/simple-scan.log");
    fixture.file("home/.cache/ibus/bus/registry", 4096, '\0');
    fixture.folder("home/elsewhere/LocalHistory");
    cache("JetBrainsLinked/x");
    fixture.symlink("home/.cache/JetBrainsLinked/IDE", fixture.native("home/elsewhere"));

    const struct {
        const char* name;
        std::optional<QString> note;
    } rows[] = {
        {"JetBrains", editHistoryNote}, {"obexd", bluetoothNote}, {"sessions", sessionNote}, {"simple-scan", recoveryNote},
        {"ibus", learntNote},           {"jetbrains-toolbox", {}}, {"JetBrainsLinked", {}},
    };
    const auto result = cleaner().scan({});
    for (const auto& row : rows) {
        const CleanupCandidate& c = named(result.appCaches, QString::fromLatin1(row.name));
        EXPECT_EQ(firstNoteLine(c.warningNote), row.note) << row.name;
        EXPECT_EQ(c.safety, row.note ? SafetyLevel::caution : SafetyLevel::safe) << row.name;
        EXPECT_EQ(c.isSelectedByDefault, !row.note) << row.name;
    }

    // Without the data, the same entries are caches like any other.
    std::filesystem::remove_all(fixture.native("home/.cache/JetBrains/IntelliJIdea2024.1/LocalHistory"));
    std::filesystem::remove_all(fixture.native("home/.cache/simple-scan/autosaves"));
    std::filesystem::remove_all(fixture.native("home/.cache/ibus/libpinyin"));
    const auto plain = cleaner().scan({});
    for (const char* name : {"JetBrains", "simple-scan", "ibus"}) {
        EXPECT_TRUE(named(plain.appCaches, QString::fromLatin1(name)).isSelectedByDefault) << name;
        EXPECT_FALSE(named(plain.appCaches, QString::fromLatin1(name)).warningNote) << name;
    }
}

// Programs keep unsaved work and what they learnt in their cache folders under names of their own;
// an entry is judged by what it holds, to its last file, whatever program made it.
TEST_F(AppCacheCleanerTest, UnsavedWorkAndLearntWordsMakeAnyCacheOneToReview)
{
    const std::string drawnByAnEditor =
        "<?xml version=\"1.0\"?>\n<svg xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" "
        "inkscape:version=\"1.2.2\"><rect/></svg>\n";
    const std::string fetchedIcon = "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M0 0h1\"/></svg>\n";
    // A painting program's crash-recovery copy of an unsaved painting, its layers beside it.
    cache("mypaint/doc.2f4c81/autosave/stack.xml");
    cache("mypaint/doc.2f4c81/autosave/data/layer000.png", 64 * 1024);
    cache("mypaint/brushcache/x");
    // A drawing program's autosave of a modified drawing.
    fixture.fileWithContents("home/.cache/inkscape/automatic-save-drawing-2024_05_06_10_11_12_4242.svg", drawnByAnEditor);
    // The words an input method learnt.
    cache("ibus/libzhuyin/user_bigram.db");
    cache("ibus/libzhuyin/user_phrase_index.bin");
    // Others of the kind, told by the same words and kinds of file.
    cache("xournalpp/autosave/2024-05-06.autosave.xopp");
    cache("vim/swap/%home%u%notes.txt.swp");
    cache("mailer/Drafts/1");
    cache("painter/canvas.ora");
    cache("writer-tool/recent/letter.odt");
    fixture.fileWithContents("home/.cache/sketcher/drawing-1.svg", drawnByAnEditor);
    cache("some-ide/2024.1/local-history/x");
    cache("vim-undo/undo/%home%u%notes.txt");
    cache("typing-helper/user-1.0.db");
    cache("session-keeper/saved-sessions/last");
    cache("editor/backups/notes.txt~");
    // Kept below a folder whose name begins with a dot, as much as anywhere.
    cache("dot-keeper/.state/recovery/autosave1.xml");
    // Caches of what programs fetch or compute again, and names that only look alike.
    cache("chromium/Default/Cache/Cache_Data/f_00a1b2");
    cache("chromium/Default/Cache/Cache_Data/index");
    cache("chromium/Default/Code Cache/js/3f2a9b_0");
    cache("mozilla/firefox/x.default-esr/cache2/entries/4C0A1B2F3E");
    cache("mozilla/firefox/x.default-esr/startupCache/startupCache.8.little");
    cache("thumbnails/normal/0a1b2c3d4e5f60718293a4b5c6d7e8f9.png");
    cache("fontconfig/9b8e0b9e-le64.cache-8");
    cache("mesa_shader_cache/ab/cdef0123456789");
    // Packages and checkouts are named by their authors: "autosave", "drafts", "backup" there say
    // nothing of the user. Their files are still cleared only by their writer: TypeScript is not
    // installed here, so its typings' layout vouches for nothing and its item is data no one vouches
    // for (the zero-filled files elsewhere are blank, nothing to lose).
    cache("typescript/5.4/node_modules/autosave/index.js");
    cache("typescript/5.4/node_modules/drafts/README.md");
    cache("pipx/x/lib/python3.11/site-packages/django/contrib/sessions/models.py");
    cache("pipx/x/lib/python3.11/site-packages/backup/backup.db");
    cache("pre-commit/repo1a2b/.git/refs/heads/autosave");
    cache("pre-commit/repo1a2b/backup.py");
    cache("schemas/draft7.json");
    cache("lxsession/LXDE/run.log");
    fixture.fileWithContents("home/.cache/launcher/icons/terminal.svg", fetchedIcon);

    const struct {
        const char* name;
        std::optional<QString> note;
    } rows[] = {
        {"mypaint", recoveryNote},        {"inkscape", recoveryNote},      {"ibus", learntNote},
        {"xournalpp", recoveryNote},      {"vim", recoveryNote},           {"mailer", draftsNote},
        {"painter", documentsNote},       {"writer-tool", documentsNote},  {"sketcher", documentsNote},
        {"some-ide", editHistoryNote},    {"vim-undo", editHistoryNote},   {"typing-helper", learntNote},
        {"session-keeper", sessionNote},  {"editor", backupsNote},         {"chromium", {}},
        {"mozilla", {}},                  {"thumbnails", {}},              {"fontconfig", {}},
        {"mesa_shader_cache", {}},        {"typescript", unvouchedDataNote},              {"pipx", {}},
        {"pre-commit", {}},               {"schemas", {}},                 {"lxsession", {}},
        {"launcher", unvouchedNote},      {"dot-keeper", recoveryNote},
    };
    const auto result = cleaner().scan({});
    EXPECT_TRUE(result.appCaches.warnings.isEmpty()) << result.appCaches.warnings.join(u'\n').toStdString();
    for (const auto& row : rows) {
        const CleanupCandidate& c = named(result.appCaches, QString::fromLatin1(row.name));
        EXPECT_EQ(firstNoteLine(c.warningNote), row.note) << row.name;
        EXPECT_EQ(c.safety, row.note ? SafetyLevel::caution : SafetyLevel::safe) << row.name;
        EXPECT_EQ(c.isSelectedByDefault, !row.note) << row.name;
    }
}

// Names cannot tell a drawing from an icon; each SVG's beginning is read, however many there are:
// a cache of many icons is text no installed writer vouches for, and one drawing among them names
// its folder as holding the user's documents.
TEST_F(AppCacheCleanerTest, EveryDrawingIsReadHoweverManyIconsACacheHolds)
{
    const std::string icon = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n";
    for (int i = 0; i < 400; ++i) {
        fixture.fileWithContents(QStringLiteral("home/.cache/icons/%1.svg").arg(i), icon);
        fixture.fileWithContents(QStringLiteral("home/.cache/drawings/%1.svg").arg(i), icon);
    }
    fixture.fileWithContents("home/.cache/drawings/plan.svg", "<svg xmlns:inkscape=\"http://www.inkscape.org/namespaces/"
                                                             "inkscape\"><rect/></svg>\n");

    const auto result = cleaner().scan({});
    EXPECT_EQ(firstNoteLine(named(result.appCaches, "icons").warningNote), unvouchedNote);
    EXPECT_FALSE(named(result.appCaches, "icons").isSelectedByDefault);
    const CleanupCandidate& drawings = named(result.appCaches, "drawings");
    EXPECT_EQ(drawings.warningNote, documentsNote + QStringLiteral("\nFound in drawings/plan.svg: its first bytes show a "
                                                                   "document or drawing."));
    EXPECT_EQ(drawings.safety, SafetyLevel::caution);
    EXPECT_FALSE(drawings.isSelectedByDefault);
}

// What a cache holds may change between the scan and the clean: one offered as a cache is judged
// again, and one that now holds unsaved work stays. One the user ticked with its note shown goes.
TEST_F(AppCacheCleanerTest, CleaningJudgesAgainWhatACacheOfferedAsOneHoldsNow)
{
    cache("mypaint/brushcache/x");
    cache("simple-scan/autosaves/autosave.book");
    const auto scanned = cleaner().scan({});
    CleanupCandidate painter = named(scanned.appCaches, "mypaint");
    const CleanupCandidate scanner = named(scanned.appCaches, "simple-scan");
    ASSERT_EQ(painter.safety, SafetyLevel::safe);
    ASSERT_EQ(scanner.safety, SafetyLevel::caution);

    cache("mypaint/doc.2f4c81/autosave/stack.xml");
    const auto outcomes = cleaner().cleanCaches({painter, scanner}, true, {});
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::skipped);
    EXPECT_EQ(firstNoteLine(outcomes[0].message), recoveryNote);
    EXPECT_TRUE(exists(painter.url));
    EXPECT_EQ(outcomes[1].status, OutcomeStatus::succeeded);
    EXPECT_FALSE(exists(scanner.url));
}

// ~/.cache kept on another disk through a link is scanned where it leads; a link the safety policy
// refuses (to a system folder, the home folder ...) is named in one warning and nothing is offered.
TEST_F(AppCacheCleanerTest, ACachesFolderReachedThroughALinkIsScannedWhereItLeads)
{
    const FileURL disk = fixture.folder("disk/cache");
    const FileURL browser = fixture.file("disk/cache/browser/data", 4096, '\0').deletingLastComponent();
    fixture.symlink("home/.cache", disk.native());

    const auto result = cleaner().scan({});
    EXPECT_TRUE(result.appCaches.warnings.isEmpty()) << result.appCaches.warnings.join(u'\n').toStdString();
    ASSERT_EQ(namesOf(result.appCaches), QStringList{"browser"});
    const CleanupCandidate& found = result.appCaches.candidates.front();
    EXPECT_EQ(found.url, browser);
    EXPECT_EQ(found.subtitle, disk.path());
    EXPECT_TRUE(found.isSelectedByDefault);
    const auto outcomes = cleaner().cleanCaches({found}, true, {});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes.front().status, OutcomeStatus::succeeded);
    EXPECT_FALSE(exists(browser));

    std::filesystem::remove(home.appending(".cache").native());
    fixture.symlink("home/.cache", home.native());
    const auto refused = cleaner().scan({});
    EXPECT_TRUE(refused.appCaches.candidates.empty());
    EXPECT_EQ(refused.appCaches.warnings,
              QStringList{QStringLiteral("Skipped %1: it leads to %2, which the safety rules protect.")
                              .arg(home.appending(".cache").path(), home.path())});
}

// XDG_CACHE_HOME set to a personal folder (named in user-dirs.dirs, the English default, or the
// name a French desktop without user-dirs.dirs gives it): nothing in it is offered, and one warning
// names it.
TEST_F(AppCacheCleanerTest, ACachesFolderItsVariableSetsToAPersonalFolderIsNamedAndNothingOffered)
{
    const ScopedEnvironment language("LANGUAGE", std::nullopt);
    const ScopedEnvironment all("LC_ALL", std::nullopt);
    const ScopedEnvironment messages("LC_MESSAGES", std::nullopt);
    const struct {
        QString folder;
        std::string userDirs;
        const char* lang;
    } rows[] = {
        {QString::fromUtf8("Vidéos"), "XDG_VIDEOS_DIR=\"$HOME/Vid\xc3\xa9os\"\n", "C.UTF-8"},
        {QStringLiteral("Videos"), {}, "C.UTF-8"},
        {QStringLiteral("Images"), {}, "fr_FR.UTF-8"},
    };
    for (const auto& row : rows) {
        std::filesystem::remove(fixture.native("home/.config/user-dirs.dirs"));
        if (!row.userDirs.empty())
            fixture.fileWithContents("home/.config/user-dirs.dirs", row.userDirs);
        const FileURL folder = fixture.folder("home/" + row.folder);
        fixture.file("home/" + row.folder + "/wedding.mp4", 8192);
        fixture.file("home/" + row.folder + "/family/beach.jpg", 4096);
        const ScopedEnvironment lang("LANG", QByteArray(row.lang));
        const ScopedEnvironment cacheHome("XDG_CACHE_HOME", QFile::encodeName(folder.path()));

        const auto result = cleaner().scan({});
        EXPECT_TRUE(result.appCaches.candidates.empty()) << row.folder.toStdString();
        EXPECT_EQ(result.appCaches.warnings,
                  QStringList{QStringLiteral("Skipped %1: XDG_CACHE_HOME names this folder, which the safety rules protect.")
                                  .arg(folder.path())});
    }
}

TEST_F(AppCacheCleanerTest, ScanOffersMeasuredCachesAndTrashEntriesInSizeOrder)
{
    const FileURL big = fixture.fileWithContents("home/.cache/com.example.big/" + VouchedCacheFile::name(),
                                                 VouchedCacheFile::bytes(64 * 1024));
    cache("b-equal/data");
    cache("a-equal/data");
    cache("com.apple.Safari/data");
    cache("Pip/wheel");
    fixture.folder("home/.cache/empty");
    cache("com.example.editor/data");
    cache("runner/bin/tool");
    const FileURL old = trashed("old.txt", 16 * 1024);
    fixture.fileWithContents("home/.local/share/Trash/info/old.txt.trashinfo",
                             "[Trash Info]\nPath=" + home.appending("Documents/report%202023.txt").native()
                                 + "\nDeletionDate=2024-05-06T07:08:09\n");
    trashed("bin");
    fixture.folder("home/.local/share/Trash/files/emptyFolder");
    fixture.fileWithContents("home/.local/share/Trash/info/stray.trashinfo", "[Trash Info]\n");
    processes.entries = {{42, home.appending(".cache/runner/bin/tool").path()}};

    const auto result = cleaner().scan(appsRunning({app("com.example.Editor", "Editor")}));

    EXPECT_EQ(namesOf(result.appCaches), (QStringList{"com.example.big", "a-equal", "b-equal"}));
    EXPECT_EQ(result.appCaches.warnings,
              (QStringList{RunningProgramKeys::skippedWarning(home.appending(".cache/com.example.editor"), "Editor"),
                           RunningProgramKeys::skippedWarning(home.appending(".cache/runner"), "tool")}))
        << "the caches running programs keep are named, with the program";
    EXPECT_EQ(result.appCaches.kind, CleanupCategoryKind::appCaches);
    EXPECT_EQ(result.appCaches.title, "App Caches");
    const CleanupCandidate& first = result.appCaches.candidates.front();
    EXPECT_EQ(first.url, big.deletingLastComponent());
    EXPECT_EQ(first.subtitle, home.appending(".cache").path());
    EXPECT_EQ(first.allocatedBytes, treeBytesOf(first.url));
    EXPECT_GT(first.allocatedBytes, blocksOf(big)) << "the folder's own blocks count too";
    EXPECT_EQ(first.safety, SafetyLevel::safe);
    EXPECT_EQ(first.deletionMethod, DeletionMethod::trash);
    EXPECT_TRUE(first.isSelectedByDefault);
    // A cache starts ticked only where its writer vouches for it, and the note says who makes it again.
    EXPECT_TRUE(first.warningNote && first.warningNote->startsWith(QLatin1String("Holds a cache its program fetches")));
    EXPECT_TRUE(first.modifiedAt);

    EXPECT_EQ(namesOf(result.trash), (QStringList{"report 2023.txt", "emptyFolder"}))
        << "an item is named as it was before it was trashed; the stray description is no entry";
    EXPECT_EQ(result.trash.title, "Trash");
    const CleanupCandidate& entry = named(result.trash, "report 2023.txt");
    EXPECT_EQ(entry.url, old) << "it stays where it is in the Trash";
    EXPECT_EQ(entry.subtitle, home.appending("Documents").path()) << "its original folder";
    EXPECT_EQ(entry.modifiedAt, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))) << "the date it was trashed";
    const CleanupCandidate& undescribed = named(result.trash, "emptyFolder");
    EXPECT_EQ(undescribed.subtitle, home.appending(".local/share/Trash/files").path());
    EXPECT_FALSE(undescribed.modifiedAt) << "no description, no deletion date";
    EXPECT_EQ(entry.safety, SafetyLevel::caution);
    EXPECT_EQ(entry.deletionMethod, DeletionMethod::permanent);
    EXPECT_FALSE(entry.isSelectedByDefault);
    EXPECT_EQ(entry.warningNote, QStringLiteral("Emptying the Trash deletes this permanently."));
    EXPECT_EQ(named(result.trash, "emptyFolder").allocatedBytes, blocksOf(named(result.trash, "emptyFolder").url))
        << "an empty folder in the Trash still occupies its own blocks";
}

// A cache folder that holds a folder the user cannot read measures short and was never judged
// whole: it is left for review with a note that says so and names the folder, and the category
// warns of the folder once.
TEST_F(AppCacheCleanerTest, AFolderItCannotReadInsideACacheIsNamedInTheCacheNote)
{
    cache("example-browser/Default/data", 8192);
    cache("example-browser/locked/inner", 64 * 1024);
    cache("example-browser/also-locked/inner", 64 * 1024);
    cache("plain/data");
    fixture.setMode("home/.cache/example-browser/locked", 0);
    fixture.setMode("home/.cache/example-browser/also-locked", 0);
    AppCacheCleaner::ScanResult result;
    {
        const UnprivilegedScope unprivileged(fixture);
        if (unprivileged.active())
            result = cleaner().scan({});
    }
    fixture.setMode("home/.cache/example-browser/locked", 0755);
    fixture.setMode("home/.cache/example-browser/also-locked", 0755);
    if (result.appCaches.candidates.empty())
        GTEST_SKIP() << "cannot drop root privileges here";

    const QString alsoLocked = home.appending(".cache/example-browser/also-locked").path();
    const QString locked = home.appending(".cache/example-browser/locked").path();
    const CleanupCandidate& browser = named(result.appCaches, "example-browser");
    EXPECT_EQ(browser.warningNote, unreadNote + "\nSize unknown: could not read " + alsoLocked + ", " + locked);
    EXPECT_EQ(browser.safety, SafetyLevel::caution);
    EXPECT_FALSE(browser.isSelectedByDefault);
    EXPECT_FALSE(named(result.appCaches, "plain").warningNote);
    EXPECT_TRUE(named(result.appCaches, "plain").isSelectedByDefault);
    EXPECT_EQ(result.appCaches.warnings, (QStringList{"Cannot read " + alsoLocked + ": Permission denied",
                                                      "Cannot read " + locked + ": Permission denied"}));
}

// A cache that holds a folder which can be listed but not entered (an archive unpacked there with
// mode r--) was never read inside that folder: it is left for review, as one holding a folder the
// user cannot open is, measured as far as it can be, and the folder and the subfolder in it are
// named.
TEST_F(AppCacheCleanerTest, AFolderListedButNotEnteredLeavesItsCacheForReview)
{
    cache("unpacked/Letters/letter.odt", 64 * 1024);
    cache("unpacked/Letters/.bash_history", 8192);
    cache("unpacked/Letters/drafts/notes", 8192);
    fixture.setMode("home/.cache/unpacked/Letters", 0444);
    AppCacheCleaner::ScanResult result;
    {
        const UnprivilegedScope unprivileged(fixture);
        if (unprivileged.active())
            result = cleaner().scan({});
    }
    if (result.appCaches.candidates.empty())
        GTEST_SKIP() << "cannot drop root privileges here";

    const FileURL letters = home.appending(".cache/unpacked/Letters");
    const FileURL drafts = letters.appending("drafts");
    const CleanupCandidate& unpacked = named(result.appCaches, "unpacked");
    EXPECT_EQ(unpacked.safety, SafetyLevel::caution);
    EXPECT_FALSE(unpacked.isSelectedByDefault);
    EXPECT_EQ(unpacked.warningNote, unreadNote + "\nSize unknown: could not read " + letters.path() + ", " + drafts.path());
    EXPECT_EQ(unpacked.allocatedBytes, blocksOf(home.appending(".cache/unpacked")) + blocksOf(letters));
    EXPECT_EQ(result.appCaches.warnings, (QStringList{"Cannot read " + letters.path() + ": Permission denied",
                                                      "Cannot read " + drafts.path() + ": Permission denied"}));
}

// A file linked into two caches keeps its data under the other name whichever of them goes: each
// counts only what it alone holds, and says why its figure is smaller than its tree.
TEST_F(AppCacheCleanerTest, AFileLinkedIntoTwoCachesCountsInNeither)
{
    const FileURL shared = cache("alpha/shared", 1000 * 1000);
    cache("alpha/own", 8192);
    fixture.hardLink("home/.cache/beta/shared", "home/.cache/alpha/shared");
    cache("beta/own", 4096);

    const auto result = cleaner().scan({});
    const CleanupCandidate& alpha = named(result.appCaches, "alpha");
    const CleanupCandidate& beta = named(result.appCaches, "beta");
    EXPECT_EQ(alpha.allocatedBytes, treeBytesOf(alpha.url) - blocksOf(shared));
    EXPECT_EQ(beta.allocatedBytes, treeBytesOf(beta.url) - blocksOf(shared));
    EXPECT_EQ(result.appCaches.totalBytes(), alpha.allocatedBytes + beta.allocatedBytes);
    const QString held = QStringLiteral("Some of its data is also kept under other names (hard links) or shared with "
                                        "other files: removing it does not free that space, which is not counted.");
    EXPECT_TRUE(alpha.warningNote && alpha.warningNote->endsWith(held)) << alpha.warningNote.value_or("").toStdString();
}

TEST_F(AppCacheCleanerTest, ProgressRunsThroughBothPhasesWithoutReachingTheEnd)
{
    cache("one/data", 8192);
    cache("two/data", 8192);
    trashed("gone.txt");
    ProgressLog log;
    const auto result = cleaner().scan({}, log.handler());
    const auto updates = log.updates();

    ASSERT_FALSE(updates.empty());
    EXPECT_TRUE(sameUpdate(updates.front(), {"Scanning ~/.cache", std::nullopt, 0, std::nullopt, 0, 0.05}));
    const auto trashOpening = std::find_if(updates.begin(), updates.end(), [](const ScanProgressUpdate& u) {
        return u.phase == "Scanning ~/.local/share/Trash";
    });
    ASSERT_NE(trashOpening, updates.end());
    EXPECT_TRUE(sameUpdate(*trashOpening, {"Scanning ~/.local/share/Trash", std::nullopt, 0, std::nullopt,
                                           result.appCaches.totalBytes(), 0.65}));
    // The Trash is measured beside the caches, but its progress comes after theirs.
    for (auto u = updates.begin(); u != updates.end(); ++u)
        EXPECT_EQ(u->phase, u < trashOpening ? "Scanning ~/.cache" : "Scanning ~/.local/share/Trash");
    EXPECT_NEAR(*updates.back().progress, 0.98, 1e-9);
    EXPECT_EQ(updates.back().foundBytes, result.appCaches.totalBytes() + result.trash.totalBytes());
    for (const auto& u : updates)
        EXPECT_LE(*u.progress, 0.98 + 1e-9);

    ProgressLog trashOnly;
    const auto trash = cleaner().scanTrash(trashOnly.handler());
    EXPECT_EQ(namesOf(trash), QStringList{"gone.txt"});
    EXPECT_TRUE(sameUpdate(trashOnly.updates().front(),
                           {"Scanning ~/.local/share/Trash", std::nullopt, 0, std::nullopt, 0, 0.05}));
    EXPECT_NEAR(*trashOnly.updates().back().progress, 0.98, 1e-9);
}

TEST_F(AppCacheCleanerTest, TheTrashFollowsTheDataHomeVariable)
{
    fixture.file("home/data/Trash/files/elsewhere.txt", 10);
    const ScopedEnvironment dataHome("XDG_DATA_HOME", home.appending("data").native().c_str());
    ProgressLog log;
    const auto trash = cleaner().scanTrash(log.handler());
    EXPECT_EQ(namesOf(trash), QStringList{"elsewhere.txt"});
    EXPECT_EQ(log.updates().front().phase, "Scanning ~/data/Trash");
}

TEST_F(AppCacheCleanerTest, AStoppedScanOffersNothing)
{
    cache("one/data");
    trashed("two");
    std::stop_source stop;
    stop.request_stop();
    const auto result = cleaner().scan({}, {}, stop.get_token());
    EXPECT_TRUE(result.appCaches.candidates.empty());
    EXPECT_TRUE(result.trash.candidates.empty());
}

TEST_F(AppCacheCleanerTest, CleaningChecksTheTopLevelCacheAgainWithAFreshSnapshot)
{
    const FileURL keep = cache("com.example.editor/sub/file");
    const FileURL apple = cache("com.apple.Music/data");
    const FileURL gone = home.appending(".cache/vanished");
    const FileURL outside = fixture.file("home/Documents/notes.txt");
    const FileURL plain = cache("plain/data");
    int provided = 0;
    const RunningAppsProvider provider = [&] {
        ++provided;
        return appsRunning({app("com.example.editor", "Editor")});
    };
    const std::vector<CleanupCandidate> items = {
        itemAt(keep, CleanupCategoryKind::appCaches), itemAt(apple, CleanupCategoryKind::appCaches),
        itemAt(gone, CleanupCategoryKind::appCaches), itemAt(outside, CleanupCategoryKind::appCaches),
        itemAt(plain.deletingLastComponent(), CleanupCategoryKind::appCaches, 8192)};

    const auto outcomes = cleaner().cleanCaches(items, true, provider);

    ASSERT_EQ(outcomes.size(), items.size());
    EXPECT_EQ(provided, 5);
    const struct {
        OutcomeStatus status;
        QString message;
    } expected[] = {
        {OutcomeStatus::skipped, "Protected or in use by a running app."},
        {OutcomeStatus::skipped, "Protected or in use by a running app."},
        {OutcomeStatus::skipped, "Already removed."},
        {OutcomeStatus::skipped, SafetyViolationError::outsideAllowedRoots(outside).errorDescription()},
        {OutcomeStatus::succeeded, {}},
    };
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(outcomes[i].status, expected[i].status) << i;
        EXPECT_EQ(outcomes[i].message.value_or(QString()), expected[i].message) << i;
        EXPECT_EQ(outcomes[i].candidateID, items[i].id);
        EXPECT_EQ(outcomes[i].url, items[i].url);
    }
    EXPECT_EQ(outcomes[4].reclaimedBytes, 8192);
    EXPECT_EQ(outcomes[0].reclaimedBytes, 0);
    EXPECT_TRUE(exists(keep));
    EXPECT_TRUE(exists(apple));
    EXPECT_TRUE(exists(outside));
    EXPECT_FALSE(exists(plain.deletingLastComponent()));
    EXPECT_TRUE(trashedURLs.empty());
}

TEST_F(AppCacheCleanerTest, CleaningToTheTrashAndSkippingProgramsStartedSinceTheScan)
{
    const FileURL moved = cache("moved/data").deletingLastComponent();
    const FileURL running = cache("helper/bin/tool").deletingLastComponent().deletingLastComponent();
    processes.entries = {{7, running.appending("bin/tool").path()}};
    const auto outcomes = cleaner().cleanCaches(
        {itemAt(moved, CleanupCategoryKind::appCaches), itemAt(running, CleanupCategoryKind::appCaches)}, false, {});
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded);
    EXPECT_EQ(trashedURLs, std::vector<FileURL>{moved});
    EXPECT_EQ(outcomes[1].message, QStringLiteral("Protected or in use by a running app."));
    EXPECT_EQ(*processes.reads, 2) << "the process table is read afresh for every item";

    EXPECT_EQ(cleaner(false).cleanCaches({itemAt(running, CleanupCategoryKind::appCaches)}, true, {}).front().status,
              OutcomeStatus::succeeded)
        << "without merging only the provider's snapshot counts";
    EXPECT_EQ(*processes.reads, 2);
}

// The process table lists every user's programs: another user's browser keeps no one else's cache
// busy, while one of the user's own, or one whose owner could not be read, hides the cache from the
// scan with a warning that names it, and keeps the clean from removing it.
TEST_F(AppCacheCleanerTest, OnlyTheUsersOwnProgramsKeepACacheBusy)
{
    const FileURL mozilla = cache("mozilla/firefox/x.default-esr/cache2/entries/4C0A").deletingLastComponent()
                                .deletingLastComponent()
                                .deletingLastComponent()
                                .deletingLastComponent()
                                .deletingLastComponent();
    const uid_t self = ::getuid();
    const struct {
        const char* owner;
        std::optional<uid_t> uid;
        bool busy;
    } rows[] = {{"another user", self + 1, false}, {"the user", self, true}, {"unknown", std::nullopt, true}};
    for (const auto& row : rows) {
        processes.entries = {{30, "/usr/bin/bash", self}, {31, "/usr/lib/firefox-esr/firefox-esr", row.uid}};
        const auto result = cleaner().scan({});
        const auto outcome = cleaner().cleanCaches({itemAt(mozilla, CleanupCategoryKind::appCaches)}, false, {});
        ASSERT_EQ(outcome.size(), 1u);
        if (row.busy) {
            EXPECT_TRUE(namesOf(result.appCaches).isEmpty()) << row.owner;
            EXPECT_EQ(result.appCaches.warnings, QStringList{RunningProgramKeys::skippedWarning(mozilla, "firefox-esr")})
                << row.owner;
            EXPECT_EQ(outcome[0].status, OutcomeStatus::skipped) << row.owner;
        } else {
            EXPECT_EQ(namesOf(result.appCaches), QStringList{"mozilla"}) << row.owner;
            EXPECT_TRUE(result.appCaches.warnings.isEmpty()) << row.owner;
            EXPECT_EQ(outcome[0].status, OutcomeStatus::succeeded) << row.owner;
        }
    }
}

TEST_F(AppCacheCleanerTest, CancellingBeforeTheFirstItemCleansNothing)
{
    const FileURL item = cache("a/data");
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(cleaner().cleanCaches({itemAt(item, CleanupCategoryKind::appCaches)}, true, {}, stop.get_token()).empty());
    EXPECT_TRUE(cleaner().emptyTrash({itemAt(item, CleanupCategoryKind::trash)}, stop.get_token()).empty());
    EXPECT_TRUE(exists(item));
}

TEST_F(AppCacheCleanerTest, EmptyingTheTrashDeletesEntryAndDescriptionTogether)
{
    fixture.file("home/.local/share/Trash/files/locked/inner/file", 4096);
    const FileURL locked = home.appending(".local/share/Trash/files/locked");
    fixture.fileWithContents("home/.local/share/Trash/info/locked.trashinfo", "[Trash Info]\n");
    fixture.setMode("home/.local/share/Trash/files/locked/inner", 0500);
    const FileURL target = fixture.file("outside/keep.txt", 10);
    const FileURL link = fixture.symlink("home/.local/share/Trash/files/link", target.native());
    fixture.fileWithContents("home/.local/share/Trash/info/link.trashinfo", "[Trash Info]\n");
    const FileURL other = trashed("other.txt");
    const FileURL info = home.appending(".local/share/Trash/info");

    const auto outcomes = cleaner().emptyTrash({itemAt(locked, CleanupCategoryKind::trash, 100),
                                                itemAt(link, CleanupCategoryKind::trash, 0),
                                                itemAt(home.appending(".cache/x"), CleanupCategoryKind::trash)});

    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded);
    EXPECT_EQ(outcomes[0].reclaimedBytes, 100);
    EXPECT_EQ(outcomes[1].status, OutcomeStatus::succeeded);
    EXPECT_EQ(outcomes[2].status, OutcomeStatus::skipped) << "only the Trash's own entries";
    EXPECT_FALSE(exists(locked));
    EXPECT_FALSE(exists(info.appending("locked.trashinfo")));
    EXPECT_FALSE(exists(link));
    EXPECT_FALSE(exists(info.appending("link.trashinfo")));
    EXPECT_TRUE(exists(target)) << "a link is removed, never followed";
    EXPECT_TRUE(exists(other));
    EXPECT_TRUE(exists(info.appending("other.txt.trashinfo")));
    EXPECT_TRUE(trashedURLs.empty()) << "Trash entries are always deleted permanently";

    const auto again = cleaner().emptyTrash({itemAt(locked, CleanupCategoryKind::trash)});
    EXPECT_EQ(again.front().message, QStringLiteral("Already removed."));
}

TEST_F(AppCacheCleanerTest, ARunningProgramInsideTheTrashKeepsItsEntry)
{
    const FileURL program = fixture.file("home/.local/share/Trash/files/game/bin/game", 10);
    processes.entries = {{9, program.path()}};
    const FileURL entry = program.deletingLastComponent().deletingLastComponent();
    const auto outcome = cleaner().emptyTrash({itemAt(entry, CleanupCategoryKind::trash)}).front();
    EXPECT_EQ(outcome.status, OutcomeStatus::skipped);
    EXPECT_TRUE(exists(program));
}

// What the user's settings say could not be gathered (here the memory ran out, or the gathering
// failed with what is no standard exception, while the caches were measured): the scan says so in
// a warning, and no cache starts ticked, as one of them may be a history the settings name.
TEST_F(AppCacheCleanerTest, EvidenceThatCouldNotBeGatheredIsSaidAndNoCacheStartsTicked)
{
    cache("mesa_shader_cache/index");
    cache("other/index");
    const PreselectionEvidenceSource failings[] = {
        [](const PlatformLocations&) -> PreselectionEvidence { throw std::bad_alloc(); },
        [](const PlatformLocations&) -> PreselectionEvidence { throw 1; },
    };
    for (const PreselectionEvidenceSource& failing : failings) {
        const auto result = AppCacheCleaner(home, fakeTrash, true, processes.enumerator(), failing).scan({});
        EXPECT_TRUE(result.appCaches.warnings.contains(QString::fromLatin1(PreselectionEvidence::failedWarning)))
            << result.appCaches.warnings.join(u'\n').toStdString();
        for (const QString& name : {QStringLiteral("mesa_shader_cache"), QStringLiteral("other")}) {
            const CleanupCandidate& found = named(result.appCaches, name);
            EXPECT_EQ(found.safety, SafetyLevel::caution);
            EXPECT_FALSE(found.isSelectedByDefault);
            EXPECT_EQ(found.warningNote, QStringLiteral("Korvane could not read all of your settings, so it cannot tell "
                                                        "whether they name a history kept here. Review before removing."));
        }
    }

    const auto heard = AppCacheCleaner(home, fakeTrash, true, processes.enumerator(), PreselectionEvidenceSources::none()).scan({});
    EXPECT_TRUE(named(heard.appCaches, QStringLiteral("mesa_shader_cache")).isSelectedByDefault);
    EXPECT_TRUE(heard.appCaches.warnings.isEmpty());
}

// What the settings say may come only once the caches are listed, while their measuring threads
// have begun: each cache waits for it and is judged by it (a history the settings name keeps its
// cache back), whichever thread measures it.
TEST_F(AppCacheCleanerTest, EvidenceGatheredWhileTheCachesAreListedIsHeardByEachOfThem)
{
    const QStringList plain = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    for (const QString& name : plain)
        cache(name + "/data");
    fixture.fileWithContents("home/.cache/tool/state", "ls\n");
    const std::optional<std::string> history = UserDataJudge::pathWithoutLinks(home.appending(".cache/tool/state").native());
    ASSERT_TRUE(history);
    std::promise<void> opening;
    const std::shared_future<void> opened = opening.get_future().share();
    std::atomic<bool> told{false};
    const ScanProgressHandler onProgress = [&](const ScanProgressUpdate&) {
        if (!told.exchange(true))
            opening.set_value();
    };
    const PreselectionEvidenceSource late = [&](const PlatformLocations&) {
        // The caches' phase opens before their folder is listed; a scan that waited for this
        // evidence before it reported anything would end here all the same.
        opened.wait_for(std::chrono::seconds(10));
        PreselectionEvidence evidence;
        evidence.historyFiles = {*history};
        return evidence;
    };

    const auto result = AppCacheCleaner(home, fakeTrash, true, processes.enumerator(), late).scan({}, onProgress);

    const CleanupCandidate& tool = named(result.appCaches, QStringLiteral("tool"));
    EXPECT_EQ(tool.safety, SafetyLevel::caution);
    EXPECT_FALSE(tool.isSelectedByDefault);
    EXPECT_TRUE(tool.warningNote && tool.warningNote->contains(QStringLiteral("history of commands")))
        << tool.warningNote.value_or(QString()).toStdString();
    for (const QString& name : plain)
        EXPECT_TRUE(named(result.appCaches, name).isSelectedByDefault) << name.toStdString();
    EXPECT_TRUE(told);
}

// The Trash of another volume is listed beside the home's, each item with where it came from (a
// relative path is the volume's, from its mount point, also in its shared .Trash) and the volume in its note; emptying takes
// the entry and its description, and only while that Trash is still found: a volume gone since the
// scan takes its Trash out of what may be removed.
TEST_F(AppCacheCleanerTest, TheTrashOfEveryVolumeIsListedAndEmptied)
{
    trashed("home-item.txt");
    const FileURL volume = fixture.folder("media/usb");
    const FileURL usbTrash = fixture.folder("media/usb/.Trash/1000");
    const FileURL photo = fixture.file("media/usb/.Trash/1000/files/beach.jpg", 8192);
    fixture.fileWithContents("media/usb/.Trash/1000/info/beach.jpg.trashinfo",
                             "[Trash Info]\nPath=Photos/2024/beach.jpg\nDeletionDate=2024-07-01T10:00:00\n");
    std::vector<TrashFolder> folders{{home.appending(".local/share/Trash"), home.appending(".local/share"), std::nullopt},
                                     {usbTrash, volume, volume}};
    AppCacheCleaner withVolumes(home, fakeTrash, true, processes.enumerator(), {}, [&] { return folders; });

    const CleanupCategorySummary trash = withVolumes.scanTrash();
    EXPECT_TRUE(trash.warnings.isEmpty()) << trash.warnings.join("; ").toStdString();
    EXPECT_EQ(namesOf(trash), (QStringList{"beach.jpg", "home-item.txt"}));
    const CleanupCandidate& onVolume = named(trash, "beach.jpg");
    EXPECT_EQ(onVolume.url, photo);
    EXPECT_EQ(onVolume.subtitle, volume.appending("Photos/2024").path());
    EXPECT_EQ(onVolume.modifiedAt, QDateTime(QDate(2024, 7, 1), QTime(10, 0)));
    EXPECT_EQ(onVolume.warningNote, QStringLiteral("In the Trash of the volume at ") + volume.path()
                                        + QStringLiteral("\nEmptying the Trash deletes this permanently."));
    EXPECT_EQ(named(trash, "home-item.txt").warningNote, QStringLiteral("Emptying the Trash deletes this permanently."));

    folders.pop_back();
    EXPECT_EQ(withVolumes.emptyTrash({onVolume}).front().status, OutcomeStatus::skipped) << "its volume is no longer found";
    EXPECT_TRUE(exists(photo));
    folders.push_back({usbTrash, volume, volume});
    const auto emptied = withVolumes.emptyTrash({onVolume});
    EXPECT_EQ(emptied.front().status, OutcomeStatus::succeeded) << emptied.front().message.value_or("").toStdString();
    EXPECT_FALSE(exists(photo));
    EXPECT_FALSE(exists(usbTrash.appending("info/beach.jpg.trashinfo")));
    EXPECT_TRUE(trashedURLs.empty());
}

// A file moved to the Trash from a volume mounted in the home goes to that volume's Trash, which the
// Trash category then lists, with where it came from, and empties: what the finished sheet sends the
// user to look for is there.
TEST_F(AppCacheCleanerTest, WhatTheTrashMovedFromAMountedVolumeIsListedThere)
{
    const FileURL volume = fixture.folder("home/volume");
    const FileURL homeTrash = home.appending(".local/share/Trash");
    const auto answer = PrivateMountNamespace::run([&]() -> std::string {
        if (!PrivateMountNamespace::mountSmallVolume(volume))
            return "mount refused";
        const FileURL notes = fixture.file("home/volume/work/notes.txt", 1024);
        FreedesktopTrash::Locations locations = FreedesktopTrash::live(home);
        locations.homeTrash = homeTrash;
        const FreedesktopTrash mover(locations);
        try {
            mover(notes);
        } catch (const FreedesktopTrash::Failure& failure) {
            return failure.what();
        }
        const TrashFolders::Sources sources{homeTrash, [] { return KernelFiles::read(FileURL::fromNative("/proc/self/mountinfo")); },
                                            ::getuid()};
        AppCacheCleaner cleaner(home, fakeTrash, true, processes.enumerator(), {},
                                [sources] { return TrashFolders::find(sources); });
        const CleanupCategorySummary trash = cleaner.scanTrash();
        if (namesOf(trash) != QStringList{QStringLiteral("notes.txt")})
            return "the Trash lists " + namesOf(trash).join(", ").toStdString();
        const CleanupCandidate& item = trash.candidates.front();
        if (item.subtitle != volume.appending("work").path() || !item.warningNote
            || !item.warningNote->startsWith(QStringLiteral("In the Trash of the volume at ") + volume.path()))
            return "described as " + item.subtitle.toStdString() + ", " + item.warningNote.value_or("").toStdString();
        const CleanupItemOutcome emptied = cleaner.emptyTrash({item}).front();
        if (emptied.status != OutcomeStatus::succeeded)
            return "not emptied: " + emptied.message.value_or("").toStdString();
        return exists(item.url) ? "the item is still there" : "";
    });
    if (!answer)
        GTEST_SKIP() << PrivateMountNamespace::unavailable;
    EXPECT_EQ(*answer, "");
}

// A cache folder that is itself a mount point (a tmpfs, a loop volume, a bind mount of the user's
// documents) is no cache to offer: removal never reaches through a mount point, so it would be
// ticked and counted and then left alone. The warnings name it; a cache beside it is offered as ever.
TEST_F(AppCacheCleanerTest, ACacheFolderThatIsAMountPointIsNotOffered)
{
    cache("plain/blob", 8192);
    const FileURL ram = fixture.folder("home/.cache/ram");
    const FileURL view = fixture.folder("home/.cache/documents-view");
    const FileURL documents = fixture.folder("home/Documents");
    fixture.file("home/Documents/thesis.odt", 20000);
    const auto answer = PrivateMountNamespace::run([&]() -> std::string {
        if (!PrivateMountNamespace::mountSmallVolume(ram) || !PrivateMountNamespace::bindMount(documents, view))
            return "mount refused";
        const int fd = ::open(ram.appending("blob").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        const std::string bytes(100000, 'x');
        const bool written = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        if (fd >= 0)
            ::close(fd);
        if (!written)
            return "cannot write on the tmpfs";
        const AppCacheCleaner::ScanResult result = cleaner().scan(RunningAppsSnapshot::empty());
        if (namesOf(result.appCaches) != QStringList{QStringLiteral("plain")})
            return "offered " + namesOf(result.appCaches).join(", ").toStdString();
        for (const FileURL& point : {ram, view}) {
            const QString warning = QStringLiteral("Skipped %1: another volume or folder is mounted there, and Korvane "
                                                   "never removes a mount point.")
                                        .arg(point.path());
            if (!result.appCaches.warnings.contains(warning))
                return "no warning names " + point.native() + ": " + result.appCaches.warnings.join(" | ").toStdString();
        }
        return {};
    });
    if (!answer)
        GTEST_SKIP() << PrivateMountNamespace::unavailable;
    EXPECT_EQ(*answer, "");
}

namespace {

// A volume's Trash holding `names`, each of `bytes` bytes, made on the volume mounted at `top`
// without the fixture's helpers (they are not for a forked child). `before`: a folder made first,
// so that the Trash's entries get other inode numbers than on a volume made without it.
bool madeVolumeTrash(const FileURL& top, const std::vector<std::string>& names, std::size_t bytes, bool before = false)
{
    const std::string trash = top.native() + "/.Trash-" + std::to_string(::getuid());
    if ((before && ::mkdir((top.native() + "/first").c_str(), 0755) != 0) || ::mkdir(trash.c_str(), 0700) != 0
        || ::mkdir((trash + "/files").c_str(), 0700) != 0 || ::mkdir((trash + "/info").c_str(), 0700) != 0)
        return false;
    const std::string content(bytes, 'v');
    for (const std::string& name : names) {
        const int fd = ::open((trash + "/files/" + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const bool written = fd >= 0 && ::write(fd, content.data(), content.size()) == ssize_t(content.size());
        if (fd >= 0)
            ::close(fd);
        if (!written)
            return false;
    }
    return true;
}

// The volume at `top` unmounted (lazily: the scan may still hold a folder of it open) and a new
// one mounted in its place, holding a Trash of the same names.
bool replacedVolume(const FileURL& top, const std::vector<std::string>& names)
{
    return ::umount2(top.c_str(), MNT_DETACH) == 0 && PrivateMountNamespace::mountSmallVolume(top)
        && madeVolumeTrash(top, names, 10, true);
}

} // namespace

// A volume's Trash whose volume was replaced by another while the scan measured it, or between the
// scan and the emptying (a removable disk swapped for another with a Trash of the same names), is not
// emptied with the first one's figures: the items are held to the entries the scan measured, on the
// mount it measured them on. The new volume's files stay.
TEST_F(AppCacheCleanerTest, TheTrashOfAVolumeReplacedSinceItWasMeasuredIsNotEmptied)
{
    const FileURL volume = fixture.folder("home/volume");
    const FileURL homeTrash = home.appending(".local/share/Trash");
    const std::vector<std::string> names = {"a.iso", "b.iso"};
    const auto answer = PrivateMountNamespace::run([&]() -> std::string {
        const TrashFolders::Sources sources{homeTrash, [] { return KernelFiles::read(FileURL::fromNative("/proc/self/mountinfo")); },
                                            ::getuid()};
        AppCacheCleaner cleaner(home, fakeTrash, true, processes.enumerator(), {}, [sources] { return TrashFolders::find(sources); });
        if (!PrivateMountNamespace::mountSmallVolume(volume) || !madeVolumeTrash(volume, names, 100000))
            return "cannot make the first volume";
        // During the scan: the volume is replaced once the first of its items was measured (the
        // measuring threads report at once, one of them replaces it).
        std::mutex replacing;
        std::optional<bool> replaced;
        const CleanupCategorySummary during = cleaner.scanTrash([&](const ScanProgressUpdate& update) {
            const std::lock_guard lock(replacing);
            if (!replaced && update.totalItems && update.completedItems >= 1)
                replaced = replacedVolume(volume, names);
        });
        if (replaced != true)
            return "the volume was not replaced during the scan";
        if (!during.candidates.empty())
            return "offered " + namesOf(during).join(", ").toStdString() + " of a volume replaced during the scan";
        if (!during.warnings.contains(QStringLiteral("The volume at %1 changed while it was scanned: its Trash is listed at "
                                                     "the next scan.")
                                          .arg(volume.path())))
            return "no warning: " + during.warnings.join(" | ").toStdString();

        // After the scan: the items are handed over, the volume replaced, the Trash emptied.
        if (::umount2(volume.c_str(), MNT_DETACH) != 0 || !PrivateMountNamespace::mountSmallVolume(volume)
            || !madeVolumeTrash(volume, names, 100000))
            return "cannot make the third volume";
        CleanupCategorySummary after = cleaner.scanTrash();
        if (namesOf(after).size() != 2)
            return "the scan lists " + namesOf(after).join(", ").toStdString();
        if (!replacedVolume(volume, names))
            return "the volume was not replaced after the scan";
        CleanerSupport::recordIdentities(after.candidates);
        for (const CleanupItemOutcome& outcome : cleaner.emptyTrash(after.candidates)) {
            if (outcome.status == OutcomeStatus::succeeded)
                return "emptied " + outcome.url.native() + " of the new volume";
            if (!FixtureHome::exists(outcome.url))
                return outcome.url.native() + " of the new volume is gone";
        }
        return {};
    });
    if (!answer)
        GTEST_SKIP() << PrivateMountNamespace::unavailable;
    EXPECT_EQ(*answer, "");
}
