/*
 * Checks the table of package-manager caches and the path rules built on it, with made-up paths
 * and no files on disk. A row's folder is worked out from a set of places, by default those of
 * /home/user with an empty environment; a second set with XDG variables shows which rows move. The
 * same places and a path key are then handed to the target checks, which accept just the folder or
 * entry that a row offers. The last test covers the names shown for entries.
 */
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Scanners/Developer/PackageManagers/PackageManagerCacheSpecs.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// A stand-in for the safety policy's path key: "." and ".." resolved, composed, case-folded.
QString testKey(const FileURL& url)
{
    // ".gradle/caches/../caches/modules-2" gets the same key as ".gradle/caches/modules-2".
    // Comparing keys would therefore accept it, so the refusal expected in KnownTargets has to
    // come from looking at the path as written.
    QStringList parts;
    for (const QString& part : url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            parts.removeLast();
        else if (part != QLatin1String("."))
            parts << part;
    }
    // Composing first gives a letter with a separate accent the same key as the single accented
    // letter; folding then removes differences of case.
    return (QLatin1Char('/') + parts.join(QLatin1Char('/'))).normalized(QString::NormalizationForm_C).toCaseFolded();
}

// This is the home folder, not a caches folder. It must stay above places, which is built from it
// when the program starts.
const FileURL cacheHome = FileURL::fromPath(QStringLiteral("/home/user"));
// The empty environment keeps XDG variables of the machine running the tests from moving the rows.
const PlatformLocations places = BasePlaceRule::places(cacheHome, QProcessEnvironment());

bool known(const QString& relative, const PlatformLocations& where = places)
{
    return PackageManagerCacheSpecs::isKnownTarget(cacheHome.appending(relative), where, testKey);
}

} // namespace

TEST(PackageManagerCacheSpecs, TableShape)
{
    const auto& rows = PackageManagerCacheSpecs::all();
    // Ends the test on a wrong count, since the checks below reach into the table by position.
    ASSERT_EQ(rows.size(), 19u);
    QSet<QString> folders;
    for (const auto& row : rows) {
        folders.insert(row.folder(places).path());
        const bool dotCache = row.isDotCacheCatchAll();
        EXPECT_EQ(row.safety, dotCache ? SafetyLevel::caution : SafetyLevel::safe) << row.title.toStdString();
        EXPECT_EQ(row.selectedByDefault, !dotCache) << row.title.toStdString();
    }
    // As many different folders as rows means that no two rows share a folder.
    EXPECT_EQ(folders.size(), 19);
    EXPECT_EQ(rows.front().relativePath, ".gradle/caches");
    EXPECT_EQ(rows[2].mode, PackageManagerCacheSpec::Mode::pnpmPrune);
    EXPECT_TRUE(rows.back().isDotCacheCatchAll());
}

TEST(PackageManagerCacheSpecs, RowsLieWhereTheToolsKeepTheirCachesHere)
{
    QProcessEnvironment env;
    env.insert("XDG_CACHE_HOME", "/data/cache");
    env.insert("XDG_DATA_HOME", "/data/share");
    const PlatformLocations moved = BasePlaceRule::places(cacheHome, env);
    const auto folderOf = [](const char* title, const PlatformLocations& where) {
        for (const auto& row : PackageManagerCacheSpecs::all()) {
            if (row.title == QLatin1String(title))
                return row.folder(where).path().toStdString();
        }
        // An unknown title gives an empty path, so the comparison fails and prints it instead of
        // the helper stopping the test.
        return std::string();
    };
    EXPECT_EQ(folderOf("pip cache", places), "/home/user/.cache/pip");
    EXPECT_EQ(folderOf("pip cache", moved), "/data/cache/pip");
    EXPECT_EQ(folderOf("pnpm store", places), "/home/user/.local/share/pnpm/store");
    EXPECT_EQ(folderOf("pnpm store", moved), "/data/share/pnpm/store");
    EXPECT_EQ(folderOf("Playwright browsers", moved), "/data/cache/ms-playwright");
    EXPECT_EQ(folderOf("Go build cache", places), "/home/user/.cache/go-build");
    // Cargo's folder hangs off the home folder, so the XDG variables don't move it.
    EXPECT_EQ(folderOf("Cargo registry", moved), "/home/user/.cargo/registry");

    // ~/.cache is the caches folder by default: its entries are application caches, not tool caches.
    EXPECT_FALSE(known(".cache/thumbnails"));
    EXPECT_FALSE(known(".cache/mozilla"));
    EXPECT_TRUE(known(".cache/thumbnails", moved)) << "with the caches folder elsewhere, ~/.cache is a tool cache";
    // uv has a row of its own, which has moved to /data/cache. Its name stays excluded from the
    // ~/.cache row, so a leftover there isn't a target.
    EXPECT_FALSE(known(".cache/uv", moved));
    EXPECT_TRUE(PackageManagerCacheSpecs::isKnownTarget(FileURL::fromPath("/data/cache/pip/http"), moved, testKey));
    // One fewer than the 19 rows: the ~/.cache row drops out while ~/.cache is itself the caches
    // folder, and returns once that folder lies elsewhere.
    EXPECT_EQ(PackageManagerCacheSpecs::activeFolders(places).size(), 18u);
    EXPECT_EQ(PackageManagerCacheSpecs::activeFolders(moved).size(), 19u);
}

TEST(PackageManagerCacheSpecs, NameTestsNormalizeCaseAndForm)
{
    // Names are compared whole once case is evened out, so "BIN" matches a preserved name and
    // "bins" doesn't.
    EXPECT_TRUE(PackageManagerCacheSpecs::isPreserved("Debug.KeyStore"));
    EXPECT_TRUE(PackageManagerCacheSpecs::isPreserved("BIN"));
    EXPECT_FALSE(PackageManagerCacheSpecs::isPreserved("bins"));
    EXPECT_TRUE(PackageManagerCacheSpecs::isExcludedDotCache("LM-Studio"));
    EXPECT_FALSE(PackageManagerCacheSpecs::isExcludedDotCache("pip"));
}

TEST(PackageManagerCacheSpecs, KnownTargets)
{
    struct Case {
        const char* relative;
        bool expected;
    };
    // What counts depends on the row. Where entries are offered, only the level right below the
    // folder does: .gradle/caches/modules-2, but neither .gradle/caches nor anything deeper. Where
    // the folder is offered whole, only the folder itself does: .npm/_cacache, but not its
    // index-v5. Preserved and excluded names are refused in any case. A Node version must start
    // with "v" or "V", so "18.0.0" and ".v18" fail.
    const Case cases[] = {
        {".gradle/caches", false},
        {".gradle/caches/modules-2", true},
        {".gradle/caches/modules-2/files-2.1", false},
        {".npm/_cacache", true},
        {".npm/_cacache/index-v5", false},
        {".local/share/pnpm/store", true},
        {".local/share/PNPM/Store", true},
        {".local/share/pnpm/store/v3", false},
        {"Library/pnpm/store", false},
        {".android/cache/bin", false},
        {".android/cache/AVD", false},
        {".gradle/caches/Debug.Keystore", false},
        {".cache/huggingface", false},
        {".cache/lm-studio", false},
        {".cache/uv", false},
        {".cache/uv/archive-v0", true},
        {".cache/go-build", true},
        {".cache/go-build/3f", false},
        {".cache/yarn/v6", true},
        {".cache/pip/http", true},
        {".cache/pip", false},
        {".nvm/versions/node/v20.1.0", true},
        {".nvm/versions/node/V18.0.0", true},
        {".nvm/versions/node/18.0.0", false},
        {".nvm/versions/node/.v18", false},
        {".nvm/versions/node/v20.1.0/bin", false},
        {".gradle/caches/../caches/modules-2", false},
        {"./.npm/_cacache", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(known(QString::fromUtf8(c.relative)), c.expected) << c.relative;
    // The right ending isn't enough: the path must lie under the home folder that the places were
    // built from.
    EXPECT_FALSE(PackageManagerCacheSpecs::isKnownTarget(FileURL::fromPath("/tmp/.npm/_cacache"), places, testKey));
}

TEST(PackageManagerCacheSpecs, PnpmStoreIsExactlyTheStoreFolder)
{
    const auto isStore = [](const QString& relative) {
        return PackageManagerCacheSpecs::isPnpmStore(cacheHome.appending(relative), places, testKey);
    };
    EXPECT_TRUE(isStore(".local/share/pnpm/store"));
    EXPECT_TRUE(isStore(".LOCAL/Share/Pnpm/STORE"));
    EXPECT_FALSE(isStore(".local/share/pnpm/store/v3"));
    // Its key equals that of the store, yet it is refused, because a path with ".." in it is never
    // taken for the store.
    EXPECT_FALSE(isStore(".local/share/pnpm/../pnpm/store"));
    EXPECT_FALSE(isStore("Library/pnpm/store"));
    // A name that merely starts with a dot isn't a dot component; otherwise every target under
    // ~/.cache would be refused.
    EXPECT_FALSE(PackageManagerCacheSpecs::hasDotComponent(cacheHome.appending(".cache/.hidden")));
}

// Entries are named so a user knows them, never by a bare inside word such as "v6" or "http".
TEST(PackageManagerCacheSpecs, EntryTitlesSayWhatTheEntryIs)
{
    const auto row = [](const char* title) {
        for (const auto& spec : PackageManagerCacheSpecs::all()) {
            if (spec.title == QLatin1String(title))
                return spec;
        }
        // Marks the test as failed but still returns an empty row, so the remaining cases run.
        ADD_FAILURE() << title;
        return PackageManagerCacheSpec{};
    };
    // Entries known by name get wording of their own, and the others get the row's title with the
    // entry in brackets. The known names match by exact case: "http" becomes "pip HTTP cache",
    // while "HTTP" falls back to "pip cache (HTTP)".
    const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
        {"Yarn cache", "v6", "Yarn cache (v6)"},
        {"pip cache", "http", "pip HTTP cache"},
        {"pip cache", "http-v2", "pip HTTP cache (v2)"},
        {"pip cache", "wheels", "pip wheel cache"},
        {"pip cache", "HTTP", "pip cache (HTTP)"},
        {"Cargo registry", "index", "Cargo registry index"},
        {"Gradle caches", "modules-2", "Gradle dependency cache"},
        {"Gradle caches", "8.5", "Gradle caches (8.5)"},
        {"uv cache", "archive-v0", "uv cache (archive-v0)"},
        {".cache", "fontconfig", "fontconfig (.cache)"},
    };
    for (const auto& [title, entry, expected] : cases)
        EXPECT_EQ(PackageManagerCacheSpecs::entryTitle(row(title), QString::fromUtf8(entry)), QString::fromUtf8(expected))
            << title << " / " << entry;
}
