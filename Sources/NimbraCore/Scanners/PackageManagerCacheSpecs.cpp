#include "NimbraCore/Scanners/PackageManagerCacheSpecs.h"

#include <QStringList>

namespace {

using Mode = PackageManagerCacheSpec::Mode;

QString normalizedName(const QString& name)
{
    return name.normalized(QString::NormalizationForm_C).toLower();
}

// The remainder of target below folderKey when target names an entry directly inside it.
std::optional<QString> directEntry(const QString& target, const QString& folderKey)
{
    const QString prefix = folderKey + QLatin1Char('/');
    if (!target.startsWith(prefix))
        return std::nullopt;
    const QString rest = target.mid(prefix.size());
    if (rest.isEmpty() || rest.contains(QLatin1Char('/')))
        return std::nullopt;
    return rest;
}

bool isNvmVersionShape(const QString& target, const QString& leaf, const FileURL& home,
                       const PackageManagerCacheSpecs::PathKeyFunction& key)
{
    const QString nvmKey = key(home.appending(QStringLiteral(".nvm/versions/node")));
    return directEntry(target, nvmKey) && !leaf.startsWith(QLatin1Char('.'))
        && leaf.toLower().startsWith(QLatin1Char('v'));
}

bool rowMatches(const PackageManagerCacheSpec& row, const QString& target, const QString& leaf, const FileURL& home,
                const PackageManagerCacheSpecs::PathKeyFunction& key)
{
    const QString rowKey = key(home.appending(row.relativePath));
    if (row.mode != Mode::children)
        return target == rowKey;
    if (!directEntry(target, rowKey) || PackageManagerCacheSpecs::isPreserved(leaf))
        return false;
    return row.relativePath != QLatin1String(".cache") || !PackageManagerCacheSpecs::isExcludedDotCache(leaf);
}

} // namespace

const std::vector<PackageManagerCacheSpec>& PackageManagerCacheSpecs::all()
{
    static const std::vector<PackageManagerCacheSpec> rows = {
        {QStringLiteral("Gradle caches"), QStringLiteral(".gradle/caches"), Mode::children, SafetyLevel::safe, true},
        {QStringLiteral("Android cache"), QStringLiteral(".android/cache"), Mode::children, SafetyLevel::safe, true},
        {QStringLiteral("pnpm store"), QStringLiteral("Library/pnpm/store"), Mode::pnpmPrune, SafetyLevel::safe, true},
        {QStringLiteral("Pub hosted"), QStringLiteral(".pub-cache/hosted"), Mode::whole, SafetyLevel::safe, true},
        {QStringLiteral("Pub git"), QStringLiteral(".pub-cache/git"), Mode::whole, SafetyLevel::safe, true},
        {QStringLiteral("Pub hosted hashes"), QStringLiteral(".pub-cache/hosted-hashes"), Mode::whole, SafetyLevel::safe, true},
        {QStringLiteral("Cargo registry"), QStringLiteral(".cargo/registry"), Mode::children, SafetyLevel::safe, true},
        {QStringLiteral("npm cache"), QStringLiteral(".npm/_cacache"), Mode::whole, SafetyLevel::safe, true},
        {QStringLiteral("npx cache"), QStringLiteral(".npm/_npx"), Mode::whole, SafetyLevel::safe, true},
        {QStringLiteral("Bun cache"), QStringLiteral(".bun/install/cache"), Mode::children, SafetyLevel::safe, true},
        {QStringLiteral("Playwright browsers"), QStringLiteral("Library/Caches/ms-playwright"), Mode::children, SafetyLevel::safe, true},
        {QStringLiteral("SwiftPM cache"), QStringLiteral("Library/Caches/org.swift.swiftpm"), Mode::children, SafetyLevel::safe, true},
        {QStringLiteral("pip cache"), QStringLiteral("Library/Caches/pip"), Mode::children, SafetyLevel::safe, true},
        {QStringLiteral("uv cache"), QStringLiteral(".cache/uv"), Mode::children, SafetyLevel::safe, true},
        {QStringLiteral("Poetry cache"), QStringLiteral("Library/Caches/pypoetry"), Mode::children, SafetyLevel::safe, true},
        {QStringLiteral("nvm cache"), QStringLiteral(".nvm/.cache"), Mode::children, SafetyLevel::safe, true},
        {QStringLiteral(".cache"), QStringLiteral(".cache"), Mode::children, SafetyLevel::caution, false},
    };
    return rows;
}

const QSet<QString>& PackageManagerCacheSpecs::preservedNames()
{
    static const QSet<QString> names = {QStringLiteral("bin"), QStringLiteral("avd"), QStringLiteral("debug.keystore")};
    return names;
}

const QSet<QString>& PackageManagerCacheSpecs::excludedDotCacheNames()
{
    static const QSet<QString> names = {QStringLiteral("huggingface"), QStringLiteral("lm-studio"), QStringLiteral("uv")};
    return names;
}

bool PackageManagerCacheSpecs::isPreserved(const QString& name)
{
    return preservedNames().contains(normalizedName(name));
}

bool PackageManagerCacheSpecs::isExcludedDotCache(const QString& name)
{
    return excludedDotCacheNames().contains(normalizedName(name));
}

bool PackageManagerCacheSpecs::hasDotComponent(const FileURL& url)
{
    const QStringList pieces = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return pieces.contains(QStringLiteral(".")) || pieces.contains(QStringLiteral(".."));
}

bool PackageManagerCacheSpecs::isPnpmStore(const FileURL& url, const FileURL& homeDirectory, const PathKeyFunction& key)
{
    return !hasDotComponent(url) && key(url) == key(homeDirectory.appending(QStringLiteral("Library/pnpm/store")));
}

bool PackageManagerCacheSpecs::isKnownTarget(const FileURL& url, const FileURL& homeDirectory, const PathKeyFunction& key)
{
    if (hasDotComponent(url))
        return false;
    const QString target = key(url);
    const QString leaf = url.lastComponent();
    if (isNvmVersionShape(target, leaf, homeDirectory, key))
        return true;
    for (const auto& row : all()) {
        if (rowMatches(row, target, leaf, homeDirectory, key))
            return true;
    }
    return false;
}
