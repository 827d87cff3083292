/*
 * Holds the table of package-manager caches and decides from it whether a location may be offered
 * or cleaned. Each row is resolved to a folder through the platform's places, and a target path is
 * compared with it by a key function the caller supplies. Whole and pnpm rows match their folder
 * exactly, while children rows match one level below it, minus the reserved names. nvm version
 * folders have no row and are recognised by shape. The same table supplies the display names, so
 * scan and clean rest on one set of rows.
 */
#include "NimbraCore/Scanners/Developer/PackageManagers/PackageManagerCacheSpecs.h"

#include <QStringList>

namespace {

using Mode = PackageManagerCacheSpec::Mode;
using CacheBase = PackageManagerCacheSpec::Base;

// Brings a name to the form used in the reserved-name sets. "BIN" becomes "bin", and an accented
// letter written as base plus mark becomes the single composed letter.
QString normalizedCacheName(const QString& name)
{
    return name.normalized(QString::NormalizationForm_C).toLower();
}

// The remainder of target below folderKey when target names an entry directly inside it.
std::optional<QString> directEntry(const QString& target, const QString& folderKey)
{
    // For the folder "/home/u/.cache/pip", the target ".../pip/http" gives "http",
    // ".../pip/http/a" gives nothing because it lies deeper, and ".../pipx" gives nothing because
    // the slash is part of the prefix.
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
    const QString nvmKey = key(home.appendingNative(".nvm/versions/node"));
    // Tests only place and name, so "v18.0.0" directly under the folder passes and
    // ".../v18.0.0/bin" does not. Whether the version is in use is not known here; the cleaner
    // must ask that separately.
    return directEntry(target, nvmKey) && !leaf.startsWith(QLatin1Char('.'))
        && leaf.toLower().startsWith(QLatin1Char('v'));
}

bool rowMatches(const PackageManagerCacheSpec& row, const QString& target, const QString& leaf,
                const PlatformLocations& places, const PackageManagerCacheSpecs::PathKeyFunction& key)
{
    // An inactive row matches nothing. Without this, where ~/.cache is the caches folder, any
    // application's cache in it would pass as a target of the catch-all row.
    if (!row.isActive(places))
        return false;
    const QString rowKey = key(row.folder(places));
    // Whole and pnpm rows accept their own folder and nothing inside it: ".npm/_cacache" matches,
    // ".npm/_cacache/tmp" does not.
    if (row.mode != Mode::children)
        return target == rowKey;
    // The row's own folder is not an entry of itself, so a children row never accepts the folder
    // it lists.
    if (!directEntry(target, rowKey) || PackageManagerCacheSpecs::isPreserved(leaf))
        return false;
    // The extra exclusions apply to the catch-all alone. An entry named "huggingface" inside
    // another row's folder is not held back by them.
    return !row.isDotCacheCatchAll() || !PackageManagerCacheSpecs::isExcludedDotCache(leaf);
}

// Entries that tools name after what they hold inside, keyed by their row's title.
struct NamedEntry {
    // Must equal the title in the row table letter for letter. If one is changed without the
    // other, the entry falls back to the general form of name.
    const char* rowTitle;
    const char* entry;
    const char* title;
};

constexpr NamedEntry namedEntries[] = {
    {"pip cache", "http", "pip HTTP cache"},
    {"pip cache", "http-v2", "pip HTTP cache (v2)"},
    {"pip cache", "wheels", "pip wheel cache"},
    {"pip cache", "selfcheck", "pip version check"},
    {"Cargo registry", "index", "Cargo registry index"},
    {"Cargo registry", "cache", "Cargo crate downloads"},
    {"Cargo registry", "src", "Cargo crate sources"},
    {"Gradle caches", "modules-2", "Gradle dependency cache"},
    {"Gradle caches", "build-cache-1", "Gradle build cache"},
    {"Poetry cache", "cache", "Poetry package cache"},
    {"Poetry cache", "artifacts", "Poetry downloads"},
    {"Poetry cache", "virtualenvs", "Poetry virtual environments"},
};

} // namespace

QString PackageManagerCacheSpecs::entryTitle(const PackageManagerCacheSpec& row, const QString& entryName)
{
    for (const NamedEntry& named : namedEntries) {
        // Both comparisons respect letter case. "modules-2" in the Gradle row becomes "Gradle
        // dependency cache", while an entry without a name of its own, such as "jars-9", becomes
        // "Gradle caches (jars-9)".
        if (row.title == QLatin1String(named.rowTitle) && entryName == QLatin1String(named.entry))
            return QString::fromLatin1(named.title);
    }
    if (row.isDotCacheCatchAll())
        return entryName + QStringLiteral(" (") + row.title + QLatin1Char(')');
    return row.title + QStringLiteral(" (") + entryName + QLatin1Char(')');
}

QStringList PackageManagerCacheSpecs::namedEntryTitles()
{
    QStringList titles;
    for (const NamedEntry& named : namedEntries)
        titles << QString::fromLatin1(named.title);
    return titles;
}

const std::vector<PackageManagerCacheSpec>& PackageManagerCacheSpecs::all()
{
    // Built once on first use and kept until the program ends, so the returned reference stays
    // valid. The three .pub-cache rows name single folders on purpose of scope: a sibling such as
    // .pub-cache/bin matches no row and so is not a known target.
    static const std::vector<PackageManagerCacheSpec> rows = {
        {QStringLiteral("Gradle caches"), CacheBase::home, QStringLiteral(".gradle/caches"), Mode::children, SafetyLevel::safe, true},
        {QStringLiteral("Android cache"), CacheBase::home, QStringLiteral(".android/cache"), Mode::children, SafetyLevel::safe, true},
        {QStringLiteral("pnpm store"), CacheBase::data, QStringLiteral("pnpm/store"), Mode::pnpmPrune, SafetyLevel::safe, true},
        {QStringLiteral("Pub hosted"), CacheBase::home, QStringLiteral(".pub-cache/hosted"), Mode::whole, SafetyLevel::safe, true},
        {QStringLiteral("Pub git"), CacheBase::home, QStringLiteral(".pub-cache/git"), Mode::whole, SafetyLevel::safe, true},
        {QStringLiteral("Pub hosted hashes"), CacheBase::home, QStringLiteral(".pub-cache/hosted-hashes"), Mode::whole, SafetyLevel::safe, true},
        {QStringLiteral("Cargo registry"), CacheBase::home, QStringLiteral(".cargo/registry"), Mode::children, SafetyLevel::safe, true},
        {QStringLiteral("npm cache"), CacheBase::home, QStringLiteral(".npm/_cacache"), Mode::whole, SafetyLevel::safe, true},
        {QStringLiteral("npx cache"), CacheBase::home, QStringLiteral(".npm/_npx"), Mode::whole, SafetyLevel::safe, true},
        {QStringLiteral("Bun cache"), CacheBase::home, QStringLiteral(".bun/install/cache"), Mode::children, SafetyLevel::safe, true},
        {QStringLiteral("Playwright browsers"), CacheBase::caches, QStringLiteral("ms-playwright"), Mode::children, SafetyLevel::safe, true},
        {QStringLiteral("SwiftPM cache"), CacheBase::caches, QStringLiteral("org.swift.swiftpm"), Mode::children, SafetyLevel::safe, true},
        {QStringLiteral("pip cache"), CacheBase::caches, QStringLiteral("pip"), Mode::children, SafetyLevel::safe, true},
        {QStringLiteral("uv cache"), CacheBase::caches, QStringLiteral("uv"), Mode::children, SafetyLevel::safe, true},
        {QStringLiteral("Poetry cache"), CacheBase::caches, QStringLiteral("pypoetry"), Mode::children, SafetyLevel::safe, true},
        {QStringLiteral("nvm cache"), CacheBase::home, QStringLiteral(".nvm/.cache"), Mode::children, SafetyLevel::safe, true},
        {QStringLiteral("Yarn cache"), CacheBase::caches, QStringLiteral("yarn"), Mode::children, SafetyLevel::safe, true},
        {QStringLiteral("Go build cache"), CacheBase::caches, QStringLiteral("go-build"), Mode::whole, SafetyLevel::safe, true},
        {QStringLiteral(".cache"), CacheBase::home, QStringLiteral(".cache"), Mode::children, SafetyLevel::caution, false},
    };
    return rows;
}

std::vector<FileURL> PackageManagerCacheSpecs::activeFolders(const PlatformLocations& places)
{
    std::vector<FileURL> folders;
    for (const auto& row : all()) {
        if (row.isActive(places))
            folders.push_back(row.folder(places));
    }
    return folders;
}

const QSet<QString>& PackageManagerCacheSpecs::preservedNames()
{
    // Entries must be written in lower case and composed form, because isPreserved normalises the
    // name before looking it up; "Bin" in this set would never match.
    static const QSet<QString> names = {QStringLiteral("bin"), QStringLiteral("avd"), QStringLiteral("debug.keystore")};
    return names;
}

const QSet<QString>& PackageManagerCacheSpecs::excludedDotCacheNames()
{
    // "uv" has a row of its own under the caches folder, so the catch-all leaves it out and does
    // not offer that cache a second time as a single entry.
    static const QSet<QString> names = {QStringLiteral("huggingface"), QStringLiteral("lm-studio"), QStringLiteral("uv")};
    return names;
}

bool PackageManagerCacheSpecs::isPreserved(const QString& name)
{
    return preservedNames().contains(normalizedCacheName(name));
}

bool PackageManagerCacheSpecs::isExcludedDotCache(const QString& name)
{
    return excludedDotCacheNames().contains(normalizedCacheName(name));
}

bool PackageManagerCacheSpecs::hasDotComponent(const FileURL& url)
{
    // Looks at the raw path because keys no longer contain dot parts. In "/home/u/.cache/pip/../x"
    // the ".." is found, while ".cache" is an ordinary name since only whole components count.
    const QStringList pieces = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return pieces.contains(QStringLiteral(".")) || pieces.contains(QStringLiteral(".."));
}

bool PackageManagerCacheSpecs::isPnpmStore(const FileURL& url, const PlatformLocations& places, const PathKeyFunction& key)
{
    return !hasDotComponent(url) && key(url) == key(places.pnpmStore());
}

bool PackageManagerCacheSpecs::isKnownTarget(const FileURL& url, const PlatformLocations& places, const PathKeyFunction& key)
{
    // Has to come before the key is made: once the dot parts are gone from the key, a path that
    // steps out of a folder could look like an entry inside it.
    if (hasDotComponent(url))
        return false;
    const QString target = key(url);
    // The name is taken from the path as given, while the target is a key. The name rules do their
    // own case folding, so they do not depend on the key function for it.
    const QString leaf = url.lastComponent();
    // Checked apart from the table because the only nvm row covers .nvm/.cache, not the installed
    // versions.
    if (isNvmVersionShape(target, leaf, places.home(), key))
        return true;
    for (const auto& row : all()) {
        if (rowMatches(row, target, leaf, places, key))
            return true;
    }
    return false;
}
