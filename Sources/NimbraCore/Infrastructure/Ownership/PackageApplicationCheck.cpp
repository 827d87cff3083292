/*
 * Turns dpkg's records of one package into evidence, then turns that evidence into a reason to
 * keep the package or into none. read() loads the file list, scans the maintainer scripts and
 * hands both, with a launcher reader, to evidence(), which sorts the desktop entries into listed
 * and shown. The three refusal functions work on the finished Evidence alone and touch no files,
 * so one reading serves them all. An empty optional means "cannot be told" within the evidence,
 * but "nothing against it" as a refusal's result.
 */
#include "NimbraCore/Infrastructure/Ownership/PackageApplicationCheck.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopLaunchers.h"
#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"
#include "NimbraCore/Platform/Packages/DpkgDatabase.h"
#include "NimbraCore/Platform/Packages/PackageListReader.h"
#include "NimbraCore/Platform/Places/AdministratorPlaces.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <sys/stat.h>

namespace PackageApplicationCheck {

namespace {

// 16 << 20 is 16,777,216 bytes, the limit handed to the reader for each script.
constexpr qint64 largestScript = qint64(16) << 20;
constexpr std::array<const char*, 5> maintainerScripts = {"preinst", "postinst", "prerm", "postrm", "config"};
// What a script holds that writes a launcher: a path into a folder of launchers, or a tool that
// installs one there.
constexpr std::array<const char*, 4> launcherFolderSigns = {"/applications", "applications/", "xdg-desktop-menu",
                                                            "desktop-file-install"};

bool isShown(const DesktopEntry& entry)
{
    return entry.value(QStringLiteral("Type")) == QLatin1String("Application") && !DesktopLaunchers::isNoDisplay(entry)
        && !DesktopLaunchers::isHidden(entry);
}

} // namespace

bool isApplicationsEntry(std::string_view path)
{
    // The slash on both sides makes the folder name match whole:
    // "/usr/share/applications/kde/a.desktop" passes, "/opt/myapplications/a.desktop" does not.
    return path.ends_with(".desktop") && path.find("/applications/") != std::string_view::npos;
}

bool namesLauncherFolder(QByteArrayView script)
{
    // A view with an explicit size needs no terminator, and a zero byte in the script does not end
    // the search.
    const std::string_view text(script.data(), std::size_t(script.size()));
    return std::any_of(launcherFolderSigns.begin(), launcherFolderSigns.end(),
                       [&](const char* sign) { return text.find(sign) != std::string_view::npos; });
}

// The scripts are tried in array order and the first telling one decides: with no preinst and a
// postinst that names a folder the answer is true, and prerm is not opened. An unreadable script
// met before such a one gives none instead.
std::optional<bool> scriptsNameLauncherFolder(const FileURL& dpkgDatabase, const QString& listName)
{
    const FileURL info = dpkgDatabase.appendingNative("info");
    for (const char* script : maintainerScripts) {
        int error = 0;
        const auto text = BoundedFileReader::read(info.appending(listName + u'.' + QLatin1String(script)), largestScript, &error);
        // A package need not have every script, so a missing one is no evidence; any other failure
        // leaves the question open.
        if (!text && error == ENOENT)
            continue;
        if (!text)
            return std::nullopt;
        if (namesLauncherFolder(*text))
            return true;
    }
    return false;
}

std::optional<QString> desktopFileID(const std::string& systemPath)
{
    constexpr std::string_view suffix = ".desktop";
    const std::vector<std::string> pieces = SafetyBlocklistRules::pathPieces(FileURL::fromNative(systemPath));
    for (const char* folder : AdministratorPlaces::packageLauncherFolders) {
        const std::vector<std::string> base = SafetyBlocklistRules::pathPieces(FileURL::fromNative(std::string("/") + folder));
        // The path must be longer than the folder, which leaves at least one piece for the name
        // and keeps std::equal from reading past the end of pieces.
        if (pieces.size() <= base.size() || !std::equal(base.begin(), base.end(), pieces.begin()))
            continue;
        std::string id;
        // Below a folder /usr/share/applications, kde/foo.desktop becomes "kde-foo.desktop" here
        // and "kde-foo" once the suffix is cut.
        for (auto piece = pieces.begin() + std::ptrdiff_t(base.size()); piece != pieces.end(); ++piece)
            id += (id.empty() ? "" : "-") + *piece;
        if (!id.ends_with(suffix) || id.size() == suffix.size())
            return std::nullopt;
        id.resize(id.size() - suffix.size());
        return QString::fromStdString(id);
    }
    return std::nullopt;
}

Evidence evidence(const std::vector<std::string>* files, std::optional<bool> scripted, const ReadEntry& read)
{
    Evidence found;
    found.scripted = scripted;
    // An engaged but empty list says that no launcher is shown; a disengaged one says that this
    // cannot be told.
    found.shown.emplace();
    if (!files) {
        found.shown.reset();
        return found;
    }
    found.listRead = true;
    for (const std::string& path : *files) {
        if (!isApplicationsEntry(path))
            continue;
        found.listed.push_back(path);
        bool present = false;
        const auto entry = read(path, present);
        // Once reset, shown stays so: the branch below needs it engaged, so a later readable
        // launcher cannot hide the unreadable one. The loop still goes on to complete listed.
        if (!entry && present)
            found.shown.reset();
        else if (entry && found.shown && isShown(*entry))
            found.shown->push_back(path);
    }
    return found;
}

Evidence read(const FileURL& systemRoot, const QString& listName)
{
    int error = 0;
    const auto text = BoundedFileReader::read(DpkgDatabase(systemRoot).listFile(listName), DpkgDatabase::listSizeLimit, &error);
    // Only the entries that may be launchers are kept: the evidence looks at no other, and a listing
    // asks this of every package only an application needs, whose lists run to thousands of lines.
    std::optional<std::vector<std::string>> files;
    // A missing list becomes an empty one, so listRead turns true; other errors leave files
    // disengaged, which reaches evidence() as a null pointer.
    if (text || error == ENOENT)
        files.emplace();
    if (text) {
        PackageListReader::forEachLine(QByteArrayView(*text), [&](QByteArrayView line) {
            const std::string_view path(line.data(), std::size_t(line.size()));
            if (path.starts_with('/') && isApplicationsEntry(path))
                files->emplace_back(path);
        });
    }
    const auto below = [&](const std::string& path) {
        // Leading slashes are dropped so that the path is appended below systemRoot.
        const std::size_t start = path.find_first_not_of('/');
        return start == std::string::npos ? systemRoot : systemRoot.appendingNative(std::string_view(path).substr(start));
    };
    const ReadEntry readEntry = [&](const std::string& path, bool& present) {
        struct stat st {};
        // lstat does not follow links, so a dangling link counts as present; if no entry can be
        // read through it, shown becomes untold.
        present = ::lstat(below(path).c_str(), &st) == 0;
        return present ? DesktopEntry::read(below(path)) : std::nullopt;
    };
    return evidence(files ? &*files : nullptr, scriptsNameLauncherFolder(PlatformLocations::dpkgDatabase(systemRoot), listName),
                    readEntry);
}

std::optional<Refusal> unnamedRefusal(const Evidence& evidence)
{
    if (!evidence.listRead || !evidence.shown)
        return Refusal::untold;
    // Tested before the scripts, so a launcher known to be shown is reported as such even when a
    // script could not be read.
    if (!evidence.shown->empty())
        return Refusal::showsLauncher;
    if (!evidence.scripted)
        return Refusal::untold;
    return *evidence.scripted ? std::optional(Refusal::scriptsLauncher) : std::nullopt;
}

std::optional<Refusal> programRefusal(const Evidence& evidence)
{
    if (!evidence.listRead)
        return Refusal::untold;
    // Looks at listed, not shown: a NoDisplay entry passes unnamedRefusal but is refused here, as
    // is an entry that could not be read.
    if (!evidence.listed.empty())
        return Refusal::listsLauncher;
    if (!evidence.scripted)
        return Refusal::untold;
    return *evidence.scripted ? std::optional(Refusal::scriptsLauncher) : std::nullopt;
}

std::optional<Refusal> otherApplicationRefusal(const Evidence& evidence,
                                               const std::function<std::optional<bool>(const std::string&)>& isNamed)
{
    if (!evidence.listRead || !evidence.shown)
        return Refusal::untold;
    // The first launcher that is not surely named decides the reason. With none shown, isNamed is
    // not called and the scripts alone decide.
    for (const std::string& launcher : *evidence.shown) {
        const auto named = isNamed(launcher);
        if (!named)
            return Refusal::unknownApplication;
        if (!*named)
            return Refusal::unnamedApplication;
    }
    if (!evidence.scripted)
        return Refusal::untold;
    return *evidence.scripted ? std::optional(Refusal::scriptsLauncher) : std::nullopt;
}

QString stayingNote(Refusal refusal)
{
    switch (refusal) {
    case Refusal::scriptsLauncher: return QString::fromLatin1(scriptNote);
    case Refusal::untold:
    case Refusal::unknownApplication: return QString::fromLatin1(untoldNote);
    case Refusal::showsLauncher:
    case Refusal::listsLauncher:
    case Refusal::unnamedApplication: return QString::fromLatin1(launcherNote);
    }
    // Reached only by a value outside the enumerators; without a default label, compilers can warn
    // when a new Refusal has no case.
    return QString::fromLatin1(untoldNote);
}

} // namespace PackageApplicationCheck
