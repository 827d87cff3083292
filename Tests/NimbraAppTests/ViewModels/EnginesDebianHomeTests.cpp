// A home shaped like a real Debian desktop home (XDG folders, localized user folders, caches of
// several kinds, logs beside settings and state, installers in the downloads) scanned through the
// live engines: every finding lands in its own category and no place is offered twice.
#include "NimbraApp/ViewModels/Engines.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCoreTests/Scanners/Support/CleanerTestSupport.h"
#include "TestSupport/FixtureHome.h"

#include <QSet>

#include <gtest/gtest.h>

#include <map>

namespace {

constexpr std::int64_t megabyte = 1'000'000;

const QString downloads = QString::fromUtf8("Téléchargements");
const QString videos = QString::fromUtf8("Vidéos");

// Program and folder names no real program on the test machine answers to, so that no cache or
// log is held back as live while the test runs.
void buildHome(FixtureHome& f)
{
    f.fileWithContents("home/.config/user-dirs.dirs",
                       "# written by xdg-user-dirs-update\n"
                       "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                       "XDG_DOWNLOAD_DIR=\"$HOME/T\xc3\xa9l\xc3\xa9\x63hargements\"\n"
                       "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
                       "XDG_MUSIC_DIR=\"$HOME/Musique\"\n"
                       "XDG_PICTURES_DIR=\"$HOME/Images\"\n"
                       "XDG_VIDEOS_DIR=\"$HOME/Vid\xc3\xa9os\"\n");
    // Application caches, and tool caches and model stores that share the caches folder.
    for (const char* cache : {".cache/example-browser/Cache/data", ".cache/thumbnails/large/a.png",
                              ".cache/fontconfig/abc-le64.cache-8", ".cache/mesa_shader_cache/index",
                              ".cache/pip/http/a/b", ".cache/uv/archive-v0/x", ".cache/go-build/3f/obj-d",
                              ".cache/yarn/v6/npm-left-pad/p", ".cache/huggingface/hub/models--org--tiny/blobs/x",
                              ".cache/huggingface/token", ".cache/lm-studio/models/pub/tiny/w.gguf"})
        f.file(QString::fromLatin1("home/") + QString::fromLatin1(cache), 16 * 1024);
    // Logs beside the settings and the state of the same applications.
    for (const char* kept : {".config/example-editor/User/settings.json", ".config/example-editor/Preferences",
                             ".config/dconf/user", ".local/state/example-tool/shada/main.shada",
                             ".local/state/example-tool/history", ".local/share/keyrings/login.keyring",
                             ".local/share/recently-used.xbel", ".xsession-errors"})
        f.file(QString::fromLatin1("home/") + QString::fromLatin1(kept), 8192);
    for (const char* log : {".config/example-editor/logs/20240101T000000/main.log", ".local/state/example-tool/log",
                            ".local/state/example-tool/lsp.log", ".local/share/example-session/session.log",
                            ".local/share/example-session/session.log.old", ".xsession-errors.old"})
        f.file(QString::fromLatin1("home/") + QString::fromLatin1(log), 8192);
    // Installers in the localized downloads folder, and one in the English folder nobody uses.
    for (const char* installer : {"tool_1.0_amd64.deb", "Tool-x86_64.AppImage", "Setup.dmg", "tool.flatpakref"}) {
        const QString relative = "home/" + downloads + "/" + QString::fromLatin1(installer);
        f.file(relative, 8192);
        f.setModifiedDaysAgo(relative, 45);
    }
    f.file("home/" + downloads + "/fresh.rpm", 8192);
    f.file("home/" + downloads + "/notes.txt", 8192);
    f.file("home/Downloads/stray.deb", 8192);
    // Large files in the localized video, music and picture folders, one in an English folder.
    f.allocatedFile("home/" + videos + "/holiday.mkv", 120 * megabyte);
    f.allocatedFile("home/Musique/concert.flac", 80 * megabyte);
    f.allocatedFile("home/Images/panorama.tiff", 60 * megabyte);
    f.allocatedFile("home/Videos/english.mkv", 90 * megabyte);
    // A duplicate across two personal folders, and the Trash.
    f.file("home/Documents/report.pdf", 2 * megabyte, 'r');
    f.setModifiedDaysAgo("home/Documents/report.pdf", 30);
    f.file("home/Bureau/report copy.pdf", 2 * megabyte, 'r');
    f.file("home/.local/share/Trash/files/old.txt", 4096);
    f.fileWithContents("home/.local/share/Trash/info/old.txt.trashinfo", "[Trash Info]\n");
}

std::map<CleanupCategoryKind, QStringList> namesByCategory(const std::vector<CleanupCategorySummary>& summaries)
{
    std::map<CleanupCategoryKind, QStringList> names;
    for (const auto& summary : summaries) {
        for (const auto& candidate : summary.candidates)
            names[summary.kind] << candidate.displayName;
        names[summary.kind].sort();
    }
    return names;
}

bool atOrBelow(const std::string& path, const std::string& root)
{
    return path == root || (path.size() > root.size() && path.starts_with(root) && path[root.size()] == '/');
}

} // namespace

TEST(EnginesOnADebianHome, EveryFindingLandsInItsOwnCategoryOnce)
{
    FixtureHome fixture(FixtureHome::Placement::besideExecutable);
    if (CleanerTests::fixtureIsInSystemFolder(fixture))
        GTEST_SKIP() << "the test program lies in a system folder, where the safety policy removes nothing";
    buildHome(fixture);
    const FileURL home = fixture.url("home");
    fixture.folder("sys/tmp");
    const Engines engines =
        Engines::live({home, [](const FileURL&) {}, fixture.url("sys/tmp"), fixture.url("sys"), {}, {}});

    std::vector<CleanupCategorySummary> found;
    const auto steps = engines.scanSteps();
    for (const char* id : {"appCaches", "appLogs", "oldInstallers", "largeFiles", "duplicateFiles", "packages", "aiModels"}) {
        const auto step = std::find_if(steps.begin(), steps.end(), [&](const ScanStep& s) { return s.id == id; });
        ASSERT_NE(step, steps.end()) << id;
        const auto output = step->runWithProgress({}, RunningAppsSnapshot::empty(), {}, {});
        found.insert(found.end(), output.summaries.begin(), output.summaries.end());
    }
    auto names = namesByCategory(found);

    EXPECT_EQ(names[CleanupCategoryKind::appCaches],
              (QStringList{"example-browser", "fontconfig", "mesa_shader_cache", "thumbnails"}))
        << "the tool caches and model stores in the caches folder belong to their own categories";
    EXPECT_EQ(names[CleanupCategoryKind::packageManagers],
              (QStringList{"Go build cache", "Yarn cache (v6)", "pip HTTP cache", "uv cache (archive-v0)"}));
    EXPECT_EQ(names[CleanupCategoryKind::aiModels], (QStringList{"Hugging Face / org/tiny", "LM Studio / pub/tiny"}));
    EXPECT_EQ(names[CleanupCategoryKind::appLogs],
              (QStringList{".xsession-errors.old", "example-editor / logs", "example-session / session.log",
                           "example-session / session.log.old", "example-tool / log", "example-tool / lsp.log"}))
        << "settings and state are never logs";
    EXPECT_EQ(names[CleanupCategoryKind::oldInstallers],
              (QStringList{"Setup.dmg", "Tool-x86_64.AppImage", "fresh.rpm", "tool.flatpakref", "tool_1.0_amd64.deb"}));
    EXPECT_EQ(names[CleanupCategoryKind::largeFiles], (QStringList{"concert.flac", "holiday.mkv", "panorama.tiff"}))
        << "the localized folders are searched, the English ones user-dirs.dirs replaced are not";
    EXPECT_EQ(names[CleanupCategoryKind::duplicateFiles], QStringList{"report copy.pdf"});
    EXPECT_EQ(names[CleanupCategoryKind::trash], QStringList{"old.txt"});

    // One path, one category: no finding is another finding or lies inside one.
    std::vector<std::pair<std::string, CleanupCategoryKind>> paths;
    for (const auto& summary : found) {
        for (const auto& candidate : summary.candidates)
            paths.emplace_back(candidate.url.native(), summary.kind);
    }
    for (size_t i = 0; i < paths.size(); ++i) {
        for (size_t j = 0; j < paths.size(); ++j) {
            if (i != j) {
                EXPECT_FALSE(atOrBelow(paths[i].first, paths[j].first)) << paths[i].first << " within " << paths[j].first;
            }
        }
    }
    // A machine whose loop devices cannot be read holds the disk image back with a warning of its own.
    for (const auto& summary : found) {
        QStringList warnings = summary.warnings;
        warnings.removeIf([](const QString& w) { return w.contains(QLatin1String("mounted disk images")); });
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('|').toStdString();
    }
}
