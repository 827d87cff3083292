/*
 * Tells which running program keeps a cache or log folder in use. The constructor turns each
 * application of the snapshot into comparable keys; a folder is then tried against the
 * applications, the vendors' shared folders and the executables lying inside it, and the first
 * match supplies the name to show. Log folders get one looser test by name prefix after that. The
 * set of executable names and the sorted key table are filled on first need under once flags, and
 * the last parent's answer sits behind a mutex, so const calls from several threads can share
 * them.
 */
#include "NimbraCore/Scanners/Caches/RunningProgramKeys.h"

#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Scanners/Caches/AppCacheCleaner.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

// Cache folders that vendors share between several applications: live while any application
// whose identifier carries the vendor's mark runs.
const QHash<QString, QString>& vendorBundleMarkers()
{
    // The values are searched for, case included, in lower-cased identifiers, so they must be
    // lower case. They may differ from the folder's key: "bravesoftware" looks for "brave", which
    // an identifier such as "com.brave.browser" contains.
    static const QHash<QString, QString> table = {
        {QStringLiteral("jetbrains"), QStringLiteral("jetbrains")},
        {QStringLiteral("mozilla"), QStringLiteral("mozilla")},
        {QStringLiteral("microsoft"), QStringLiteral("microsoft")},
        {QStringLiteral("adobe"), QStringLiteral("adobe")},
        {QStringLiteral("bravesoftware"), QStringLiteral("brave")},
    };
    return table;
}

// What may follow an application's name in the name of one of its log folders ("Editor-2024").
bool isNameSeparator(QChar c)
{
    return c == u'-' || c == u'.' || c == u'_' || c == u' ';
}

QString executableName(QString path)
{
    // Stopping at one character leaves "/" whole, which then gives an empty name. "/opt/app/"
    // gives "app", and a path without a slash is returned as it is, since lastIndexOf yields -1.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The folder holding `path` where the path is plain (absolute, every component a name), so that
// the key of anything inside `path` begins with that folder's key; none otherwise.
std::optional<QString> plainParent(const QString& path)
{
    if (!path.startsWith(u'/') || path.size() < 2 || path.endsWith(u'/') || path.contains(QLatin1String("//")))
        return std::nullopt;
    // mid(1) drops the leading slash, which would otherwise yield an empty first part. A "." or
    // ".." would make the textual parent differ from the real one.
    for (const QStringView part : QStringView(path).mid(1).split(u'/')) {
        if (part == u"." || part == u"..")
            return std::nullopt;
    }
    const qsizetype slash = path.lastIndexOf(u'/');
    // For "/usr" the slash is at 0 and left(0) would be empty, so the root is spelled out;
    // "/usr/lib" gives "/usr".
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

RunningProgramKeys::RunningProgramKeys(const RunningAppsSnapshot& snapshot) : executablePaths_(snapshot.executablePaths)
{
    applications_.reserve(snapshot.apps.size());
    for (const RunningAppProcessInfo& app : snapshot.apps) {
        Application keyed{app.sanitizedName, app.bundleID.value_or(QString()).toLower(),
                          AppCacheCleaner::nameKey(app.sanitizedName),
                          app.executableURL ? app.executableURL->lastComponent().toLower() : QString()};
        // Only the shown name falls back to the identifier or the executable. The key stays the
        // one made from the empty name.
        if (keyed.shownName.isEmpty())
            keyed.shownName = app.bundleID.value_or(keyed.executable);
        applications_.push_back(std::move(keyed));
    }
}

const QSet<QString>& RunningProgramKeys::runningNames() const
{
    // Callers that arrive while the set is being filled wait for it. Names are composed (NFC) so
    // that an accented letter stored as letter plus mark equals the single character;
    // byVendorFolder composes its side in the same way.
    std::call_once(namesMade_, [this] {
        for (const QString& path : executablePaths_)
            runningNames_.insert(executableName(path).normalized(QString::NormalizationForm_C));
    });
    return runningNames_;
}

const RunningProgramKeys::Executables& RunningProgramKeys::executables() const
{
    std::call_once(executablesMade_, [this] {
        const std::vector<QString> keys = RunningProcessInspector::executableKeys(executablePaths_);
        std::vector<std::pair<QString, QString>> keyed;
        keyed.reserve(keys.size());
        // Keys and paths are paired by position alone: this needs executableKeys to return one key
        // per path, in the iteration order of this same set, which must not change in between.
        auto key = keys.begin();
        for (const QString& path : executablePaths_)
            keyed.emplace_back(*key++, path);
        // Pairs sort by key first, which the binary searches rely on. Splitting them afterwards
        // keeps the indexes equal, so a position found in keys also picks the path.
        std::sort(keyed.begin(), keyed.end());
        for (auto& [sortedKey, path] : keyed) {
            executables_.keys.push_back(std::move(sortedKey));
            executables_.paths.push_back(std::move(path));
        }
    });
    return executables_;
}

std::optional<QString> RunningProgramKeys::cacheUser(const QString& name, const FileURL& folder) const
{
    const QString key = AppCacheCleaner::nameKey(name);
    if (auto user = byApplication(key))
        return user;
    if (auto user = byVendorFolder(key))
        return user;
    return byExecutableInside(folder);
}

std::optional<QString> RunningProgramKeys::logUser(const QString& name, const FileURL& folder) const
{
    if (auto user = cacheUser(name, folder))
        return user;
    const QString key = AppCacheCleaner::nameKey(name);
    // The folder's key must be longer than the application's, which keeps at() in range. With the
    // key "edit", "edit-2024" matches but "editor" does not, as "o" is no separator. An empty key
    // would begin every name, so it is passed over.
    for (const Application& app : applications_) {
        if (!app.key.isEmpty() && key.size() > app.key.size() && key.startsWith(app.key)
            && isNameSeparator(key.at(app.key.size())))
            return app.shownName;
    }
    return std::nullopt;
}

std::optional<QString> RunningProgramKeys::byApplication(const QString& key) const
{
    const auto marker = vendorBundleMarkers().constFind(key);
    const bool vendorFolder = marker != vendorBundleMarkers().constEnd();
    for (const Application& app : applications_) {
        const QString& id = app.identifier;
        // Matches the identifier itself or a dotted extension of it: "org.app" covers "org.app"
        // and "org.app.helper" but not "org.application". The size is compared before at() reads
        // the next character, and an empty identifier, a prefix of everything, is excluded.
        const bool byIdentifier = !id.isEmpty() && key.startsWith(id) && (key.size() == id.size() || key.at(id.size()) == u'.');
        if (byIdentifier || app.key == key || (vendorFolder && id.contains(*marker)))
            return app.shownName;
    }
    return std::nullopt;
}

// A folder several programs of one vendor share is live while any of them runs, as an
// application of the snapshot or as any running executable.
std::optional<QString> RunningProgramKeys::byVendorFolder(const QString& key) const
{
    const QStringList programs = PlatformLocations::programsUsingFolder(key);
    if (programs.isEmpty())
        return std::nullopt;
    // Applications are asked before bare executables because they carry a name the user knows; the
    // loop after this one can only answer with the program's name from the list.
    for (const Application& app : applications_) {
        if (programs.contains(app.key) || (!app.executable.isEmpty() && programs.contains(app.executable)))
            return app.shownName;
    }
    for (const QString& program : programs) {
        if (runningNames().contains(program.normalized(QString::NormalizationForm_C)))
            return program;
    }
    return std::nullopt;
}

// An executable of the snapshot at the folder or inside it.
std::optional<QString> RunningProgramKeys::byExecutableInside(const FileURL& folder) const
{
    if (executablePaths_.isEmpty())
        return std::nullopt;
    const QString path = folder.path();
    // A key costs far more to make than a search: most folders are ruled out by their parent's.
    if (const std::optional<QString> parent = plainParent(path); parent && !holdsExecutablesBelow(*parent))
        return std::nullopt;
    const QString folderKey = SafetyBlocklistRules::canonicalPathKey(FileURL::fromPath(path));
    // The closing slash keeps "/opt/app" from claiming "/opt/apple/run". The root's key already
    // ends in one, and a second would match nothing.
    const QString prefix = folderKey == QLatin1String("/") ? folderKey : folderKey + QLatin1Char('/');
    const Executables& running = executables();
    const auto found = [&](std::vector<QString>::const_iterator at) {
        return std::optional(executableName(running.paths[size_t(at - running.keys.begin())]));
    };
    // An exact hit means that the path asked about is itself a running executable.
    if (const auto at = std::lower_bound(running.keys.begin(), running.keys.end(), folderKey);
        at != running.keys.end() && *at == folderKey)
        return found(at);
    // A second search is needed because other keys can sort between the folder's key and its
    // contents: "-" comes before "/", so "/opt/app-x/run" precedes "/opt/app/run". If any key
    // begins with the prefix, the first one not below it does.
    if (const auto at = std::lower_bound(running.keys.begin(), running.keys.end(), prefix);
        at != running.keys.end() && at->startsWith(prefix))
        return found(at);
    return std::nullopt;
}

bool RunningProgramKeys::holdsExecutablesBelow(const QString& parent) const
{
    // Held through the whole computation, so that the remembered parent and its answer always
    // belong together.
    const std::lock_guard lock(lastParentMutex_);
    // An empty lastParent_ means that nothing has been remembered yet; plainParent never yields an
    // empty path.
    if (parent != lastParent_ || lastParent_.isEmpty()) {
        const QString key = SafetyBlocklistRules::canonicalPathKey(FileURL::fromPath(parent));
        const QString prefix = key == QLatin1String("/") ? key : key + QLatin1Char('/');
        const std::vector<QString>& keys = executables().keys;
        const auto at = std::lower_bound(keys.begin(), keys.end(), prefix);
        lastParent_ = parent;
        lastParentHolds_ = at != keys.end() && at->startsWith(prefix);
    }
    return lastParentHolds_;
}

QString RunningProgramKeys::skippedWarning(const FileURL& item, const QString& program)
{
    // Both values go into one arg() call, which replaces them in a single pass. With chained
    // calls, a "%2" inside the path would be taken for the program's place.
    return QStringLiteral("Skipped %1: %2 is running. Quit it and scan again to include it.").arg(item.path(), program);
}
