/*
 * Pins down which package manager cache paths count as cleanable targets, and how the table behind
 * that decision is laid out. The path checks build a URL under a fixed made-up home and hand it
 * over together with a key function, so that spellings differing in case or Unicode form compare
 * equal. No test creates the folders it names. The remaining tests check the table rows and the
 * name predicates directly.
 */
#include "NimbraCore/Scanners/PackageManagerCacheSpecs.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// A stand-in for the safety policy's path key: "." and ".." resolved, composed, case-folded.
QString testKey(const FileURL& url)
{
    QStringList parts;
    for (const QString& part : url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            parts.removeLast();
        else if (part != QLatin1String("."))
            parts << part;
    }
    // Splitting dropped the empty parts, so the leading slash is put back here:
    // "/home/user/library/PNPM/Store" becomes "/home/user/library/pnpm/store".
    return (QLatin1Char('/') + parts.join(QLatin1Char('/'))).normalized(QString::NormalizationForm_C).toCaseFolded();
}

const FileURL home = FileURL::fromPath(QStringLiteral("/home/user"));

bool known(const QString& relative)
{
    return PackageManagerCacheSpecs::isKnownTarget(home.appending(relative), home, testKey);
}

} // namespace

TEST(PackageManagerCacheSpecs, TableShape)
{
    const auto& rows = PackageManagerCacheSpecs::all();
    // Stops the test on a wrong count, since the indexed and front/back reads below need the rows
    // to exist.
    ASSERT_EQ(rows.size(), 17u);
    QSet<QString> paths;
    for (const auto& row : rows) {
        paths.insert(row.relativePath);
        const bool dotCache = row.relativePath == QLatin1String(".cache");
        EXPECT_EQ(row.safety, dotCache ? SafetyLevel::caution : SafetyLevel::safe) << row.relativePath.toStdString();
        EXPECT_EQ(row.selectedByDefault, !dotCache) << row.relativePath.toStdString();
    }
    // The set collapses duplicates, so 17 paths from 17 rows means no path is listed twice.
    EXPECT_EQ(paths.size(), 17);
    EXPECT_EQ(rows.front().relativePath, ".gradle/caches");
    EXPECT_EQ(rows[2].mode, PackageManagerCacheSpec::Mode::pnpmPrune);
    EXPECT_EQ(rows.back().relativePath, ".cache");
}

TEST(PackageManagerCacheSpecs, NameTestsNormalizeCaseAndForm)
{
    EXPECT_TRUE(PackageManagerCacheSpecs::isPreserved("Debug.KeyStore"));
    EXPECT_TRUE(PackageManagerCacheSpecs::isPreserved("BIN"));
    EXPECT_FALSE(PackageManagerCacheSpecs::isPreserved("bins"));
    EXPECT_TRUE(PackageManagerCacheSpecs::isExcludedDotCache("LM-Studio"));
    EXPECT_FALSE(PackageManagerCacheSpecs::isExcludedDotCache("pip"));
}

// Depth decides most cases: ".gradle/caches" is refused and its direct child "modules-2" accepted,
// while ".npm/_cacache" is itself the target and its children are refused. Preserved names such as
// "bin" and "Debug.Keystore" are refused even at an accepted depth.
TEST(PackageManagerCacheSpecs, KnownTargets)
{
    struct Case {
        const char* relative;
        bool expected;
    };
    const Case cases[] = {
        {".gradle/caches", false},
        {".gradle/caches/modules-2", true},
        {".gradle/caches/modules-2/files-2.1", false},
        {".npm/_cacache", true},
        {".npm/_cacache/index-v5", false},
        {"Library/pnpm/store", true},
        {"library/PNPM/Store", true},
        {"Library/pnpm/store/v3", false},
        {".android/cache/bin", false},
        {".android/cache/AVD", false},
        {".gradle/caches/Debug.Keystore", false},
        {".cache/huggingface", false},
        {".cache/lm-studio", false},
        {".cache/uv", false},
        {".cache/uv/archive-v0", true},
        {".cache/thumbnails", true},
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
    // The same tail that is accepted under the home folder is refused outside it.
    EXPECT_FALSE(PackageManagerCacheSpecs::isKnownTarget(FileURL::fromPath("/tmp/.npm/_cacache"), home, testKey));
}

TEST(PackageManagerCacheSpecs, PnpmStoreIsExactlyTheStoreFolder)
{
    const auto isStore = [](const QString& relative) {
        return PackageManagerCacheSpecs::isPnpmStore(home.appending(relative), home, testKey);
    };
    EXPECT_TRUE(isStore("Library/pnpm/store"));
    EXPECT_TRUE(isStore("LIBRARY/Pnpm/STORE"));
    EXPECT_FALSE(isStore("Library/pnpm/store/v3"));
    // testKey resolves this to the store's own key, so the refusal must come from the ".." in the
    // path as written, not from comparing keys.
    EXPECT_FALSE(isStore("Library/pnpm/../pnpm/store"));
    // A name that merely begins with a dot is no dot component; otherwise every target under
    // ".cache" would be refused.
    EXPECT_FALSE(PackageManagerCacheSpecs::hasDotComponent(home.appending(".cache/.hidden")));
}
