/*
 * Decides from names alone whether something still present claims a leftover entry, and what to
 * call the entry when nothing does. normalizedBundleID splits the work: a name it accepts is a
 * dotted identifier, compared on dot boundaries through matchesBidirectionally, while a name it
 * refuses is compared as a plain word with program, package and application names. A true answer
 * from the ownership checks means the entry is claimed, so unclear input such as an empty name
 * counts as owned. The remaining functions give group identifiers and display names, and read a
 * package's file list and desktop entries for the names its application went by. No state is
 * shared beyond constant tables built on first use.
 */
#include "NimbraCore/Uninstaller/Leftovers/OrphanedLeftoverRules.h"

#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Infrastructure/Ownership/LeftoverMatchingRules.h"

#include <QRegularExpression>

#include <algorithm>

namespace OrphanedLeftoverRules {

namespace {

QSet<QString> setOf(std::initializer_list<const char*> words)
{
    QSet<QString> set;
    for (const char* word : words)
        set.insert(QString::fromLatin1(word));
    return set;
}

// Compared with the last piece of a dotted name, so "org.vendor.json" is taken for a data file and
// not for an application. The set is built once, on the first call, and the reference stays valid
// afterwards.
const QSet<QString>& dataFileExtensions()
{
    static const QSet<QString> extensions = setOf(
        {"json", "txt", "db",  "sqlite", "sqlite3", "sql", "xml", "yaml", "yml", "ini", "conf", "cfg",
         "toml", "bak", "old", "tmp",    "dat",     "bin", "so",  "lock", "pid", "sock", "md",  "csv",
         "tsv",  "png", "jpg", "jpeg",   "pdf",     "zip", "tar", "gz",   "deb", "rpm",  "log", "appimage"});
    return extensions;
}

// Last pieces that say nothing about the application; derivedDisplayName steps back one piece when
// it meets one.
const QSet<QString>& genericDisplaySegments()
{
    static const QSet<QString> segments = setOf({"app", "linux", "desktop", "client", "gtk", "qt"});
    return segments;
}

// Capitals fail, so the piece must already be lower case. An empty piece fails too, which is what
// turns away "org..app", since normalizedBundleID keeps empty pieces when it splits.
bool isValidSegment(const QString& segment)
{
    return !segment.isEmpty() && std::all_of(segment.begin(), segment.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
    });
}

// Guards the shorter side of a comparison: without a dot, or with four characters or fewer, an
// identifier is too vague to claim others. "a.bcd" passes, "a.bc" and "vendor" do not.
bool isSpecific(const QString& id)
{
    return id.size() > 4 && id.contains(u'.');
}

// The added dot keeps the match on whole pieces: "org.x.tool" extends "org.x", but "org.xtool"
// does not.
bool extendsOrEquals(const QString& a, const QString& b)
{
    return a == b || a.startsWith(b + u'.');
}

// Works in one direction only: "org.gnome.shell.extensions" is excluded by the row
// "org.gnome.shell", while the shorter "org.gnome" is not. The identifier must be lower case, like
// the rows.
bool isExcluded(const QString& id)
{
    const auto& rows = excludedIDs();
    return std::any_of(rows.begin(), rows.end(), [&](const QString& row) { return extendsOrEquals(id, row); });
}

// A running process or application goes by one of the names.
bool runsProgramNamed(const QStringList& names, const RunningAppsSnapshot& running)
{
    // Only the last path component counts, lower-cased, so "/usr/bin/Mpv" answers to "mpv". The
    // names passed in must therefore be lower case. An identifier without a slash is compared
    // whole.
    const auto named = [&](const QString& text) { return names.contains(text.section(u'/', -1).toLower()); };
    return std::any_of(running.executablePaths.begin(), running.executablePaths.end(), named)
        || std::any_of(running.apps.begin(), running.apps.end(), [&](const RunningAppProcessInfo& app) {
               return (app.bundleID && named(*app.bundleID)) || (app.executableURL && named(app.executableURL->path()));
           });
}

// The name of a direct entry of the folder with that ending ("usr/bin/", "x" of "usr/bin/x"),
// the ending cut off; empty for any other path.
QString entryNameIn(const QString& path, QLatin1String folder, QLatin1String ending = {})
{
    if (!path.startsWith(folder) || !path.endsWith(ending))
        return {};
    // The folder ends in a slash and the endings contain none, so the two cannot overlap and the
    // length is never negative. "usr/share/applications/.desktop" leaves an empty name, which
    // callers treat as no entry.
    const QString name = path.mid(folder.size(), path.size() - folder.size() - ending.size());
    return name.contains(u'/') ? QString() : name;
}

bool isFolderWord(const QString& name)
{
    static const QRegularExpression word(QStringLiteral("^[a-z0-9][a-z0-9._+-]*$"));
    return word.match(name).hasMatch();
}

} // namespace

// Checked against the first piece only. This keeps ordinary dotted file names out:
// "my.app.settings" has three valid pieces, but "my" is not in the set.
const QSet<QString>& allowedTLDs()
{
    static const QSet<QString> tlds = setOf({"com", "org",  "net", "io",   "app",   "dev",      "co",    "me",
                                             "tv",  "ai",   "so",  "ch",   "de",    "jp",       "uk",    "fr",
                                             "eu",  "info", "gg",  "sh",   "pro",   "cloud",    "tech",  "studio",
                                             "design", "software", "tools", "xyz", "ca", "page", "im", "fm"});
    return tlds;
}

// Each row covers itself and whatever extends it by a dot, so a short row shields a whole vendor.
// Rows have to be lower case, because they are compared case-sensitively with lower-cased
// identifiers.
const std::vector<QString>& excludedIDs()
{
    static const std::vector<QString> rows = [] {
        std::vector<QString> list;
        for (const char* row :
             {"org.freedesktop", "org.gtk",          "org.gnome.shell",     "org.gnome.settingsdaemon",
              "org.gnome.desktop", "org.gnome.evolution-data-server", "ca.desrt", "org.a11y",
              "org.kde.kf5",     "org.kde.kf6",      "org.kde.plasma",      "org.x",
              "com.openssh",     "com.nvidia",       "com.intel",           "com.amd",
              "com.displaylink", "com.realtek",      "com.logi",            "com.logitech",
              "com.razer",       "com.corsair",      "com.wacom",           "com.google.keystone",
              "com.microsoft.autoupdate", "com.jetbrains.toolbox", "com.docker.docker", "com.homebrew",
              "org.homebrew",    "sh.brew",          "org.python",          "org.nodejs",
              "io.pnpm",         "org.rust-lang",    "org.golang",          "com.oracle.java",
              "net.java",        "org.openjdk",      "com.github.cli",      "org.gnupg",
              "org.cups",        "com.nimbra",       "com.korvane"})
            list.push_back(QString::fromLatin1(row));
        return list;
    }();
    return rows;
}

std::optional<QString> normalizedBundleID(const QString& name)
{
    const QString n = LeftoverMatchingRules::normalizedName(name);
    if (n.size() < 7)
        return std::nullopt;
    const QStringList pieces = n.split(u'.');
    if (pieces.size() < 3 || !allowedTLDs().contains(pieces.first()) || dataFileExtensions().contains(pieces.last()))
        return std::nullopt;
    if (!std::all_of(pieces.begin(), pieces.end(), isValidSegment))
        return std::nullopt;
    return n;
}

// "com.vendor.app.helper" becomes "com.vendor.app", so a helper's files join its application's
// group. "com.vendor.helper" stays whole, because three pieces are the least an identifier may
// have. Trimming stops at the first piece that is not a helper word.
QString rootGroupID(const QString& bundleID)
{
    QStringList pieces = bundleID.toLower().split(u'.', Qt::SkipEmptyParts);
    while (pieces.size() > 3
           && (LeftoverMatchingRules::helperWords().contains(pieces.last()) || pieces.last().startsWith(QLatin1String("helper"))))
        pieces.removeLast();
    return pieces.join(u'.');
}

QString derivedDisplayName(const QString& groupID)
{
    const QStringList pieces = groupID.split(u'.', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return groupID;
    QString last = pieces.last();
    // "com.vendor.client" is called "Vendor". With only two pieces the generic word is kept, since
    // the piece before it would be the top-level domain.
    if (genericDisplaySegments().contains(last.toLower()) && pieces.size() > 2)
        last = pieces.at(pieces.size() - 2);
    last.replace(u'-', u' ').replace(u'_', u' ');
    QStringList words = last.split(u' ', Qt::SkipEmptyParts);
    for (QString& word : words)
        word = word.left(1).toUpper() + word.mid(1);
    // A last piece made only of dashes or underscores leaves no words, so the identifier itself is
    // shown.
    return words.isEmpty() ? groupID : words.join(u' ');
}

// The side being extended must be specific, even when both are equal: "mpv" does not match "mpv"
// here, which is why plain names go through isNameOwned. Siblings such as "org.vendor.app" and
// "org.vendor.tool" do not match, but "org.vendor" matches both.
bool matchesBidirectionally(const QString& a, const QString& b)
{
    const QString left = a.toLower();
    const QString right = b.toLower();
    return (isSpecific(right) && extendsOrEquals(left, right)) || (isSpecific(left) && extendsOrEquals(right, left));
}

bool isExcludedOrOwned(const QString& id, const std::vector<InstalledAppRecord>& installedApps,
                       const RunningAppsSnapshot& running, const std::optional<QString>& ownBundleID,
                       const QSet<QString>& knownIDs)
{
    const QString lower = id.toLower();
    if (isExcluded(lower))
        return true;
    if (ownBundleID && !ownBundleID->isEmpty() && matchesBidirectionally(*ownBundleID, lower))
        return true;
    // Application groups must equal the identifier, ignoring case; the application's identifier
    // and its owner's name may also extend it or be extended by it.
    for (const InstalledAppRecord& app : installedApps) {
        if (matchesBidirectionally(app.id, lower) || app.applicationGroups.contains(lower, Qt::CaseInsensitive)
            || (!app.owner.name.isEmpty() && matchesBidirectionally(app.owner.name, lower)))
            return true;
    }
    for (const QString& known : knownIDs) {
        if (matchesBidirectionally(known, lower))
            return true;
    }
    return std::any_of(running.apps.begin(), running.apps.end(), [&](const RunningAppProcessInfo& app) {
        return app.bundleID && !app.bundleID->isEmpty() && matchesBidirectionally(*app.bundleID, lower);
    });
}

// The name must arrive lower case: it is looked up in the sets as it stands.
bool isNameOwned(const QString& name, const std::vector<InstalledAppRecord>& installedApps, const QSet<QString>& knownIDs,
                 const RunningAppsSnapshot& running)
{
    if (name.isEmpty() || LeftoverMatchingRules::isGenericName(name) || knownIDs.contains(name))
        return true;
    // The part of an owner's name after a colon is cut off, so "foo:amd64" answers to the folder
    // "foo".
    const bool installed = std::any_of(installedApps.begin(), installedApps.end(), [&](const InstalledAppRecord& app) {
        return app.id.toLower() == name || app.owner.name.section(u':', 0, 0).toLower() == name
            || LeftoverMatchingRules::identityNames(app).contains(name) || LeftoverMatchingRules::nameTokens(app).contains(name);
    });
    return installed || runsProgramNamed({name}, running);
}

QStringList launcherNames(const QStringList& packagePaths)
{
    QStringList names;
    // Also drops the empty string entryNameIn returns for a path that does not fit, so most
    // callers need not test for it. Names keep the order in which they are first met.
    const auto add = [&names](const QString& name) {
        const QString lower = name.toLower();
        if (isFolderWord(lower) && !names.contains(lower))
            names.append(lower);
    };
    for (const QString& path : packagePaths) {
        add(entryNameIn(path, QLatin1String("usr/share/applications/"), QLatin1String(".desktop")));
        for (const char* folder : {"usr/bin/", "usr/games/", "bin/"}) {
            if (const QString program = entryNameIn(path, QLatin1String(folder)); !program.isEmpty())
                add(LeftoverMatchingRules::programName(program));
        }
        for (const char* folder : {"usr/share/metainfo/", "usr/share/appdata/"}) {
            for (const char* ending : {".metainfo.xml", ".appdata.xml"})
                add(entryNameIn(path, QLatin1String(folder), QLatin1String(ending)));
        }
    }
    return names;
}

QStringList launcherFiles(const QStringList& packagePaths)
{
    QStringList files;
    for (const QString& path : packagePaths) {
        if (!entryNameIn(path, QLatin1String("usr/share/applications/"), QLatin1String(".desktop")).isEmpty()
            && !files.contains(path))
            files.append(path);
    }
    return files;
}

std::optional<QString> launcherDisplayName(const QHash<QString, QByteArray>& desktopFiles, const QString& package)
{
    // A hash has no dependable order; sorting makes the fallback to the first name give the same
    // result on each run.
    QStringList paths = desktopFiles.keys();
    paths.sort();
    std::optional<QString> first;
    for (const QString& path : std::as_const(paths)) {
        const std::optional<DesktopEntry> entry = DesktopEntry::parse(desktopFiles.value(path));
        // Reads through the entry without testing it, so it may only be called once the entry is
        // known to have parsed; the condition below tests that first.
        const auto flag = [&](const char* key) {
            return entry->value(QString::fromLatin1(key)).value_or(QString()).trimmed() == QLatin1String("true");
        };
        if (!entry || entry->value(QStringLiteral("Type")) != QLatin1String("Application") || flag("NoDisplay") || flag("Hidden"))
            continue;
        const QString name = entry->value(QStringLiteral("Name")).value_or(QString()).simplified();
        if (name.isEmpty())
            continue;
        // Cuts the eight characters of ".desktop", so the file name must be at least that long.
        // For package "foo", both "foo.desktop" and "org.vendor.foo.desktop" match and win at
        // once, even over a name found earlier. The package name must be lower case to match.
        const QString id = path.section(u'/', -1).chopped(8).toLower(); // ".desktop"
        if (id == package || id.endsWith(u'.' + package))
            return name;
        if (!first)
            first = name;
    }
    return first;
}

bool isOwnedByRunningProcess(const AppLeftoverItem& item, const RunningAppsSnapshot& running)
{
    const auto id = normalizedBundleID(item.displayName);
    // A plain name is checked against running programs under several guises, gathered first and
    // compared in one pass. Program paths are consulted only here; a dotted identifier is compared
    // with running applications' identifiers alone.
    if (!id) {
        const QString name = item.displayName.toLower();
        QStringList programs = PlatformLocations::programsUsingFolder(name);
        programs << name << PlatformLocations::programsUsingFolder(item.url.deletingLastComponent().lastComponent().toLower());
        // A program's dot-folder (~/.claws-mail) and its KDE settings files (konversationrc).
        if (name.startsWith(u'.'))
            programs << name.mid(1);
        // A stored folder value that names no known folder only skips the KDE names; the others
        // are still checked.
        if (const auto folder = leftoverFolderFromRawValue(item.folder))
            programs << LeftoverMatchingRules::kdeSettingsPrograms(name, *folder);
        return runsProgramNamed(programs, running);
    }
    return std::any_of(running.apps.begin(), running.apps.end(), [&](const RunningAppProcessInfo& app) {
        return app.bundleID && !app.bundleID->isEmpty() && matchesBidirectionally(*app.bundleID, *id);
    });
}

} // namespace OrphanedLeftoverRules
