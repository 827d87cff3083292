#include "NimbraCore/Platform/Desktop/Launchers/WineLauncher.h"

#include "NimbraCore/Platform/Desktop/Launchers/CommandWrappers.h"
#include "NimbraCore/Platform/Files/Programs/ShellLinkFile.h"

#include <QDir>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <span>
#include <sys/stat.h>

namespace {

using WineWords = std::span<const QString>;

QString wineWordName(const QString& word)
{
    return word.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1).toLower();
}

// wine, wine64 and the names Debian and Wine's own builds give them (wine-stable, wine64-development).
bool isWineProgram(const QString& name)
{
    return name == QLatin1String("wine") || name == QLatin1String("wine64") || name.startsWith(QLatin1String("wine-"))
        || name.startsWith(QLatin1String("wine64-"));
}

bool isEnvironmentSetting(const QString& word)
{
    const qsizetype equals = word.indexOf(u'=');
    if (equals <= 0 || word.at(0).isDigit())
        return false;
    return std::all_of(word.begin(), word.begin() + equals, [](QChar c) { return c.isLetterOrNumber() || c == u'_'; });
}

bool sameWindowsName(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

std::optional<QString> linkFreePathOf(const FileURL& url)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(url.c_str(), nullptr), &std::free);
    return resolved ? std::optional(FileURL::fromNative(resolved.get()).path()) : std::nullopt;
}

FileURL driveOf(const FileURL& prefix)
{
    return prefix.appendingNative("drive_c");
}

FileURL onDriveBelow(FileURL folder, const QStringList& parts)
{
    for (const QString& part : parts)
        folder = folder.appending(part);
    return folder;
}

// The parts of the path below the prefix's drive_c once every link on the way is followed; none
// when it does not lie strictly below it.
std::optional<QStringList> partsBelowDrive(const FileURL& path, const FileURL& prefix)
{
    const auto drive = linkFreePathOf(driveOf(prefix));
    const auto real = linkFreePathOf(path);
    if (!drive || !real || !real->startsWith(*drive + u'/'))
        return std::nullopt;
    return real->mid(drive->size() + 1).split(u'/', Qt::SkipEmptyParts);
}

bool isLinkEntry(const FileURL& url)
{
    struct stat st {};
    return ::lstat(url.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The parts of a place named on the prefix's drive below drive_c, the drive itself a folder and
// no part on the way a link: below "<prefix>/drive_c", or below a drive of dosdevices that is
// Wine's own link to drive_c ("dosdevices/c:"). None for anything else, and wherever a link on the
// way (drive_c itself, "C:\Documents" made a link) could lead the place out of the prefix.
std::optional<QStringList> linkFreePartsOnDrive(const FileURL& place, const FileURL& prefix)
{
    const FileURL drive = driveOf(prefix);
    struct stat st {};
    if (::lstat(drive.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    const QString path = QDir::cleanPath(place.path());
    const QString drivePath = QDir::cleanPath(drive.path());
    const QString devices = QDir::cleanPath(prefix.appendingNative("dosdevices").path()) + u'/';
    QStringList parts;
    if (path == drivePath || path.startsWith(drivePath + u'/')) {
        parts = path.mid(drivePath.size()).split(u'/', Qt::SkipEmptyParts);
    } else if (path.startsWith(devices)) {
        parts = path.mid(devices.size()).split(u'/', Qt::SkipEmptyParts);
        const FileURL device = FileURL::fromPath(devices + parts.value(0));
        if (parts.isEmpty() || !isLinkEntry(device) || linkFreePathOf(device) != linkFreePathOf(drive))
            return std::nullopt;
        parts.removeFirst();
    } else {
        return std::nullopt;
    }
    FileURL walked = drive;
    for (const QString& part : parts) {
        walked = walked.appending(part);
        if (isLinkEntry(walked))
            return std::nullopt;
    }
    return parts;
}

// The entry of the folder named as Wine finds it: the name itself, else the first entry that
// differs from it in letter case only.
std::optional<QString> matchingName(const FileURL& folder, const QString& name)
{
    struct stat st {};
    if (::lstat(folder.appending(name).c_str(), &st) == 0)
        return name;
    const QStringList entries =
        QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return std::nullopt;
}

// From `start`, each part of a Windows path taken as Wine takes it, then the place it leads to on
// the prefix's drive_c, spelled below "<prefix>/drive_c"; none when a part is missing, the place
// lies elsewhere, or a link lies on the way from drive_c (linkFreePartsOnDrive).
std::optional<FileURL> walkedOnDrive(FileURL start, const QString& windowsParts, const FileURL& prefix)
{
    const auto startParts = linkFreePartsOnDrive(start, prefix);
    if (!startParts)
        return std::nullopt;
    start = onDriveBelow(driveOf(prefix), *startParts);
    QString parts = windowsParts;
    parts.replace(u'/', u'\\');
    for (const QString& part : parts.split(u'\\', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            start = start.deletingLastComponent();
            continue;
        }
        const auto name = matchingName(start, part);
        if (!name)
            return std::nullopt;
        start = start.appending(*name);
        if (isLinkEntry(start))
            return std::nullopt;
    }
    const auto onDrive = partsBelowDrive(start, prefix);
    return onDrive ? std::optional(onDriveBelow(driveOf(prefix), *onDrive)) : std::nullopt;
}

// The program a Wine command names, as the words after Wine give it: a Windows path, or a Unix
// one handed to Wine's start program ("start.exe /Unix <path>"); none for Wine's own options.
struct NamedProgram {
    QString path;
    bool unix = false;
};

bool isStartOption(const QString& word)
{
    return word.size() > 1 && word.startsWith(u'/')
        && std::all_of(word.begin() + 1, word.end(), [](QChar c) { return c.isLetter(); });
}

std::optional<NamedProgram> namedProgram(WineWords words)
{
    if (words.empty() || words.front().startsWith(u'-'))
        return std::nullopt;
    const QString start = wineWordName(words.front());
    if (start != QLatin1String("start") && start != QLatin1String("start.exe"))
        return NamedProgram{words.front(), words.front().startsWith(u'/')};
    for (std::size_t i = 1; i < words.size(); ++i) {
        const QString& word = words[i];
        if (sameWindowsName(word, "/unix"))
            return i + 1 < words.size() ? std::optional(NamedProgram{words[i + 1], true}) : std::nullopt;
        if (sameWindowsName(word, "/d")) {
            ++i; // the folder it starts in
            continue;
        }
        if (!isStartOption(word))
            return NamedProgram{word, false};
    }
    return std::nullopt;
}

// Past env, its options and the settings before Wine: the words after Wine, and the prefix a
// WINEPREFIX setting names (empty when none does). None when the command is not Wine's.
std::optional<WineWords> wineArguments(WineWords words, QString& prefixSetting)
{
    if (!words.empty() && wineWordName(words.front()) == QLatin1String("env")) {
        words = words.subspan(1);
        const CommandWrappers::Wrapper& env = *CommandWrappers::named(u"env");
        while (const auto option = CommandWrappers::readOption(env, words)) {
            if (option->takes == CommandWrappers::OptionTakes::runsNone
                || option->takes == CommandWrappers::OptionTakes::splitString)
                return std::nullopt;
            words = words.subspan(std::min(option->words, words.size()));
        }
        if (!words.empty() && words.front() == QLatin1String("--"))
            words = words.subspan(1);
    }
    for (; !words.empty() && isEnvironmentSetting(words.front()); words = words.subspan(1)) {
        if (words.front().startsWith(QLatin1String("WINEPREFIX=")))
            prefixSetting = words.front().mid(11);
    }
    if (words.empty() || !isWineProgram(wineWordName(words.front())))
        return std::nullopt;
    return words.subspan(1);
}

} // namespace

std::optional<WineLauncher::Program> WineLauncher::read(const DesktopEntry& entry, const FileURL& home)
{
    const auto arguments = entry.execArguments();
    if (!arguments)
        return std::nullopt;
    QString prefixSetting;
    const auto words = wineArguments(WineWords(arguments->constData(), std::size_t(arguments->size())), prefixSetting);
    const auto named = words ? namedProgram(*words) : std::nullopt;
    if (!named || (!prefixSetting.isEmpty() && !prefixSetting.startsWith(u'/')))
        return std::nullopt;
    Program program;
    program.prefix = prefixSetting.isEmpty() ? home.appendingNative(".wine") : FileURL::fromPath(QDir::cleanPath(prefixSetting));
    const std::optional<FileURL> path =
        named->unix ? std::optional(FileURL::fromPath(QDir::cleanPath(named->path))) : unixPath(named->path, program.prefix);
    // Where the launcher names a program on another drive, no folder of the prefix is its own.
    bool elsewhere = !named->unix && !isOnPrefixDrive(named->path, program.prefix);
    std::optional<FileURL> folderHint;
    if (path && path->lastComponent().endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive)) {
        const auto link = ShellLinkFile::read(*path);
        // The shortcut goes with the program: only a file that reads as one is taken, whatever its name.
        if (link)
            program.shortcut = walkedOnDrive(*path, QString(), program.prefix);
        if (link && !link->target.isEmpty()) {
            program.file = unixPath(link->target, program.prefix);
            elsewhere = !isOnPrefixDrive(link->target, program.prefix);
        } else if (link && !link->relativePath.isEmpty()) {
            program.file = walkedOnDrive(path->deletingLastComponent(), link->relativePath, program.prefix);
        }
        if (link && !link->workingFolder.isEmpty())
            folderHint = unixPath(link->workingFolder, program.prefix);
    } else if (path) {
        program.file = walkedOnDrive(*path, QString(), program.prefix);
    }
    const QString workingFolder = entry.value(QStringLiteral("Path")).value_or(QString()).trimmed();
    if (!folderHint && workingFolder.startsWith(u'/')) {
        // A working folder reached through a link on the drive tells nothing of the program's.
        if (const auto parts = linkFreePartsOnDrive(FileURL::fromPath(workingFolder), program.prefix))
            folderHint = onDriveBelow(driveOf(program.prefix), *parts);
    }
    if (program.file) {
        program.folder = ownFolder(*program.file, false, program.prefix);
        program.start = program.file->deletingLastComponent();
    } else if (folderHint && !elsewhere) {
        program.folder = ownFolder(*folderHint, true, program.prefix);
        program.start = folderHint;
    }
    if (!program.folder)
        program.start.reset();
    return program;
}

bool WineLauncher::isOnPrefixDrive(const QString& windowsPath, const FileURL& prefix)
{
    if (windowsPath.size() < 2 || windowsPath.at(1) != u':' || !windowsPath.at(0).isLetter())
        return false;
    const QChar letter = windowsPath.at(0).toLower();
    const FileURL device = prefix.appendingNative("dosdevices").appending(letter + QStringLiteral(":"));
    struct stat st {};
    if (::lstat(device.c_str(), &st) != 0)
        return letter == u'c';
    const auto drive = linkFreePathOf(driveOf(prefix));
    return drive && linkFreePathOf(device) == drive;
}

std::optional<FileURL> WineLauncher::unixPath(const QString& windowsPath, const FileURL& prefix)
{
    if (!isOnPrefixDrive(windowsPath, prefix))
        return std::nullopt;
    return walkedOnDrive(driveOf(prefix), windowsPath.mid(2), prefix);
}

std::optional<FileURL> WineLauncher::ownFolder(const FileURL& fileOrFolder, bool isFolder, const FileURL& prefix)
{
    const auto parts = partsBelowDrive(fileOrFolder, prefix);
    if (!parts || parts->isEmpty())
        return std::nullopt;
    const qsizetype folders = parts->size() - (isFolder ? 0 : 1); // the folders it lies in, its own last
    const QString& top = parts->front();
    QStringList own;
    if (sameWindowsName(top, "Program Files") || sameWindowsName(top, "Program Files (x86)")) {
        // Programs of every vendor share a "Common Files", wherever it lies.
        const bool common = std::any_of(parts->begin() + 1, parts->begin() + std::max<qsizetype>(folders, 1),
                                        [](const QString& part) { return sameWindowsName(part, "Common Files"); });
        if (folders < 2 || common)
            return std::nullopt;
        own = parts->mid(0, 2);
    } else if (sameWindowsName(top, "users")) {
        // A user's own installs: users\<name>\AppData\Local\Programs\<App>.
        if (folders < 6 || !sameWindowsName(parts->at(2), "AppData") || !sameWindowsName(parts->at(3), "Local")
            || !sameWindowsName(parts->at(4), "Programs"))
            return std::nullopt;
        own = parts->mid(0, 6);
    } else {
        if (folders < 1 || sameWindowsName(top, "windows") || sameWindowsName(top, "ProgramData"))
            return std::nullopt;
        // A folder of its own directly in drive_c ("C:\Games\game.exe"), or one of a store's
        // folder of them there ("C:\GOG Games\Game\game.exe"), as Program Files keeps them.
        own = parts->mid(0, folders == 1 ? 1 : 2);
    }
    const FileURL folder = onDriveBelow(driveOf(prefix), own);
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? std::optional(folder) : std::nullopt;
}
