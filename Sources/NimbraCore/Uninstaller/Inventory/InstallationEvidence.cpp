#include "NimbraCore/Uninstaller/Inventory/InstallationEvidence.h"

#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherProgramResolver.h"
#include "NimbraCore/Platform/Desktop/Launchers/WrapperScript.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Programs/ElfFile.h"
#include "NimbraCore/Platform/Files/Programs/ExecutableFile.h"
#include "NimbraCore/Platform/Files/Reading/PositionedRead.h"
#include "NimbraCore/Platform/Files/Reading/RegularFile.h"
#include "NimbraCore/Uninstaller/Inventory/InstallationLayouts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string_view>
#include <unistd.h>

namespace {

constexpr qint64 largestScriptOrLauncher = 64 * 1024;
constexpr qint64 largestManifest = 1024 * 1024;
// Candidate files looked at (each one stat, most one read) and manifest strings tried as paths.
constexpr std::size_t mostCandidates = 512;
constexpr std::size_t mostManifestStrings = 20000;
constexpr std::size_t mostLinkedFiles = 256;
constexpr int deepestCandidateFolder = 2;
constexpr int mostRounds = 16;
// The strings of the application's ELF files read for the helpers they name: a browser's or a
// messenger's program is 100 to 300 MB.
constexpr std::uint64_t mostStringBytesAFile = 512ULL << 20;
constexpr std::uint64_t mostStringBytes = 1ULL << 30;
constexpr std::size_t mostHelperCandidates = 32;
// What arrived with the installation: the files whose times tell its run, the lists read, the files
// a run is looked for in, and how much of a vendor's document is read.
constexpr std::size_t mostAnchors = 4096;
constexpr std::size_t mostListsRead = 64;
constexpr qint64 largestList = 64 * 1024;
constexpr std::size_t mostRunFiles = 20000;
constexpr int deepestRunFolder = 16;
constexpr std::size_t documentHead = 4096;
constexpr std::size_t mostBareWords = 1024;

std::optional<std::string> linkFree(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::optional<std::string>(resolved.get()) : std::nullopt;
}

bool strictlyIn(const std::string& path, const std::string& folder)
{
    return path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == '/';
}

std::string parentOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

bool isFolderPath(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The whole of a regular file of the folder no larger than `most`, where `trusted` lets it speak;
// with `head`, only a file that begins with it (a script's "#!"), no more than its head read else.
std::optional<QByteArray> readCandidate(int folderFd, const std::string& name, qint64 most, const InstallationEvidence::Trusted& trusted,
                                        std::string_view head = {})
{
    struct stat st {};
    const OwnedDescriptor fd = RegularFile::openAt(folderFd, name.c_str(), st);
    if (!fd || st.st_size > most || (trusted && !trusted(st)))
        return std::nullopt;
    if (!head.empty()) {
        std::string first(head.size(), '\0');
        if (::pread(fd.get(), first.data(), first.size(), 0) != ssize_t(first.size()) || first != head)
            return std::nullopt;
    }
    QByteArray bytes(qsizetype(st.st_size), '\0');
    bytes.resize(qsizetype(PositionedRead::upTo(fd.get(), bytes.data(), std::size_t(bytes.size()), 0)));
    return bytes;
}

// The entry of `folder` named `name` as Windows finds it, without regard to letter case.
std::optional<std::string> caseFreeEntry(const std::string& folder, const std::string& name)
{
    if (struct stat st {}; ::lstat((folder + '/' + name).c_str(), &st) == 0)
        return name;
    std::vector<std::string> names;
    const OwnedDescriptor dir(::open(folder.c_str(), noFollowFolderFlags));
    if (!dir || FolderNames::listSorted(dir.get(), names) != 0)
        return std::nullopt;
    const QString wanted = QString::fromStdString(name);
    for (const std::string& entry : names) {
        if (QString::fromStdString(entry).compare(wanted, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return std::nullopt;
}

// Where the relative path leads from `base`, links followed; none when it leads nowhere, names "."
// or ".." parts, or leaves `top`.
std::optional<std::string> resolvedFrom(const std::string& base, const QString& relative, const std::string& top, bool caseFree = false)
{
    const QStringList parts = relative.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return std::nullopt;
    std::string path = base;
    for (const QString& part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return std::nullopt;
        const std::string name = part.toStdString();
        const auto entry = caseFree ? caseFreeEntry(path, name) : std::optional(name);
        if (!entry)
            return std::nullopt;
        path += '/' + *entry;
    }
    const auto real = linkFree(path);
    if (!real || !strictlyIn(*real, top))
        return std::nullopt;
    return real;
}

// A path an installation's file names from the installation: after a variable, a command's output
// or "..", "." ("$IDE_HOME/jbr", "${HERE}/game", "$(dirname "$0")"/lib, "../lib"), or a relative
// path of two parts or more ("support/gog_com.shlib"). The first group is what leads it.
const QRegularExpression& installationPath()
{
    static const QRegularExpression expression(QStringLiteral(
        R"re((\$\{?[A-Za-z_][A-Za-z0-9_]*\}?"?|\)"?|(?<![A-Za-z0-9._+@-])\.\.?)/((?:[A-Za-z0-9._+@-]+/)*[A-Za-z0-9._+@-]+))re"));
    return expression;
}

const QRegularExpression& relativePath()
{
    static const QRegularExpression expression(
        QStringLiteral(R"re((?<![A-Za-z0-9._+@$/}"-])([A-Za-z0-9_+@-][A-Za-z0-9._+@-]*(?:/[A-Za-z0-9._+@-]+)+))re"));
    return expression;
}

} // namespace

struct InstallationEvidence::Claim {
    std::string file;
    std::vector<std::string> refs;    // it speaks for the installation once one of these is its own
    std::vector<std::string> files;   // what it then names
    std::vector<std::string> folders; // and the folders it names whole
    std::vector<std::string> bare;    // a script's: the files of its folder it names by their bare names
    std::optional<InstallationLayouts::Manifest> product;
    bool accepted = false;
};

namespace {

using Claim = InstallationEvidence::Claim;

struct Reading {
    const std::string& top;
    const std::vector<std::string>& levels;
    const std::string& systemRoot; // empty for "/"

    // An absolute path a file of the installation names, as the system names it, below the root.
    [[nodiscard]] std::string onSystem(const std::string& path) const
    {
        return systemRoot.empty() || path.starts_with(systemRoot + '/') ? path : systemRoot + path;
    }
};

void addResolved(Claim& claim, const std::string& path)
{
    (isFolderPath(path) ? claim.folders : claim.files).push_back(path);
}

// The folders from `folder` up to `top`: where a path a file names from the installation may start.
std::vector<std::string> basesFrom(std::string folder, const std::string& top)
{
    std::vector<std::string> bases{folder};
    while (folder != top && strictlyIn(folder, top)) {
        folder = parentOf(folder);
        bases.push_back(folder);
    }
    return bases;
}

// The paths the text names from the installation, tried from `folder` upward, never the file
// itself (a script naming its folder's parent as "$HERE/.."). With `asRefs`, a path led by a
// variable, a command's output or ".." ("$VSCODE_PATH/code") also makes the file speak.
void addInstallationPaths(Claim& claim, const QString& text, const std::string& folder, const Reading& reading, bool asRefs = false)
{
    const std::vector<std::string> bases = basesFrom(folder, reading.top);
    const auto tryAll = [&](const QString& relative, std::size_t firstBase, bool ref) {
        for (std::size_t i = firstBase; i < bases.size(); ++i) {
            const auto path = resolvedFrom(bases[i], relative, reading.top);
            if (!path || *path == claim.file)
                continue;
            addResolved(claim, *path);
            if (ref)
                claim.refs.push_back(*path);
            return;
        }
    };
    for (auto match = installationPath().globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        const QString lead = found.captured(1);
        tryAll(found.captured(2), lead == QLatin1String("..") ? 1 : 0, asRefs && lead != QLatin1String("."));
    }
    for (auto match = relativePath().globalMatch(text); match.hasNext();)
        tryAll(match.next().captured(1), 0, false);
}

void addReached(const std::vector<LauncherProgramResolver::Program>& programs, const Reading& reading, std::vector<std::string>& into)
{
    for (const LauncherProgramResolver::Program& program : programs) {
        if (program.file) {
            if (auto real = linkFree(reading.onSystem(program.file->native())))
                into.push_back(std::move(*real));
        }
        addReached(program.handed, reading, into);
    }
}

// A start script: it speaks once it starts or hands on a file of the application's.
std::optional<Claim> scriptClaim(const std::string& path, const QByteArray& text, const Reading& reading)
{
    const auto lines = WrapperScript::shellLines(text);
    if (!lines)
        return std::nullopt;
    Claim claim{path, {}, {}, {}, {}, std::nullopt, false};
    const LauncherProgramResolver resolver(FileURL(), {});
    addReached(WrapperScript::programsOf(resolver, *lines, FileURL::fromNative(path), {}), reading, claim.refs);
    std::erase(claim.refs, path);
    for (const std::string& reached : claim.refs) {
        if (strictlyIn(reached, reading.top))
            addResolved(claim, reached);
    }
    // A path it names from its own folder speaks as what it starts does: which branch of a
    // condition sets "$VSCODE_PATH" the reading cannot tell, the path after it it can.
    addInstallationPaths(claim, *lines, parentOf(path), reading, true);
    // The entries of its folder it names by their bare names, weighed once what arrived with the
    // installation is known (InstallationEvidence::acceptArrivedScripts).
    static const QRegularExpression word(QStringLiteral(R"(\.?[A-Za-z0-9_+@-][A-Za-z0-9._+@-]*)"));
    std::set<std::string> words;
    for (auto match = word.globalMatch(*lines); match.hasNext() && words.size() < mostBareWords;)
        words.insert(match.next().captured(0).toStdString());
    for (const std::string& name : words) {
        const std::string entry = parentOf(path) + '/' + name;
        if (struct stat st {}; entry != path && ::lstat(entry.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            claim.bare.push_back(entry);
    }
    // A GOG game's start script, beside the installer's shell library and the game's info.
    struct stat st {};
    if (::lstat((parentOf(path) + "/gameinfo").c_str(), &st) == 0 && S_ISREG(st.st_mode)
        && ::lstat((parentOf(path) + "/support/gog_com.shlib").c_str(), &st) == 0 && S_ISREG(st.st_mode))
        claim.product = InstallationLayouts::Manifest::gogGame;
    // One that starts nothing of it may still be the program itself, run by the launcher.
    return claim;
}

// The file a launcher in the installation names, by path from its folder or, written bare, as an
// entry of the installation's levels. A vendor's launcher names its program where the vendor's
// package puts it ("/usr/share/discord/Discord"): where that path leads nowhere, the entry of its
// name in the launcher's folder is the one it names.
std::optional<std::string> launcherFile(const QString& written, const std::string& folder, const Reading& reading)
{
    if (written.isEmpty())
        return std::nullopt;
    if (written.startsWith(u'/')) {
        if (auto real = linkFree(reading.onSystem(written.toStdString())))
            return real;
        return resolvedFrom(folder, written.section(u'/', -1), reading.top);
    }
    if (written.contains(u'/'))
        return resolvedFrom(folder, written, reading.top);
    for (const std::string& level : reading.levels) {
        if (auto path = resolvedFrom(level, written, reading.top))
            return path;
    }
    return resolvedFrom(folder, written, reading.top);
}

// The files of an icon named without its ending, as an icon theme looks for them (its symbolic
// variant too).
constexpr std::array<const char*, 5> iconEndings{".png", ".svg", ".xpm", ".ico", "-symbolic.svg"};

// Whether the folder holds nothing but the icon `icon` in its sizes, at any depth of a theme's
// layout ("Icon/16x16/sublime-text.png", "icons/hicolor/48x48/apps/app.svg"); `files` counts them.
bool holdsOnlyIcon(const std::string& folder, const std::string& icon, int depth, int& files)
{
    const OwnedDescriptor dir(::open(folder.c_str(), noFollowFolderFlags));
    std::vector<std::string> names;
    if (!dir || depth > 4 || FolderNames::listSorted(dir.get(), names) != 0)
        return false;
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || ++files > 256)
            return false;
        if (S_ISDIR(st.st_mode)) {
            --files;
            if (!holdsOnlyIcon(folder + '/' + name, icon, depth + 1, files))
                return false;
            continue;
        }
        const bool ofIcon = std::any_of(iconEndings.begin(), iconEndings.end(), [&](const char* ending) { return name == icon + ending; });
        if (!S_ISREG(st.st_mode) || !ofIcon)
            return false;
    }
    return true;
}

// The folders of `place` that hold only the icon a vendor's launcher names, in its sizes.
std::vector<std::string> iconFolders(const std::string& place, const std::string& icon, const std::string& top)
{
    const OwnedDescriptor dir(::open(place.c_str(), noFollowFolderFlags));
    std::vector<std::string> names;
    std::vector<std::string> folders;
    if (!dir || FolderNames::listSorted(dir.get(), names) != 0)
        return folders;
    for (const std::string& name : names) {
        const std::string path = place + '/' + name;
        int files = 0;
        if (isFolderPath(path) && strictlyIn(path, top) && holdsOnlyIcon(path, icon, 0, files) && files > 0)
            folders.push_back(path);
    }
    return folders;
}

// A vendor's launcher kept in the installation: it speaks once its Exec starts a file of the
// application's, and names its TryExec and its icon.
std::optional<Claim> launcherClaim(const std::string& path, const QByteArray& text, const Reading& reading)
{
    const auto entry = DesktopEntry::parse(text, DesktopEntry::Keys::unlocalized);
    // "%k" is the launcher's own file: Tor Browser's starts the script beside it by it.
    const auto arguments = entry ? entry->execArguments(QString::fromStdString(path)) : std::nullopt;
    if (!arguments || arguments->isEmpty())
        return std::nullopt;
    Claim claim{path, {}, {}, {}, {}, std::nullopt, false};
    const std::string folder = parentOf(path);
    const QString working = entry->value(QStringLiteral("Path")).value_or(QString()).trimmed();
    const LauncherProgramResolver resolver(FileURL(), {});
    const auto programs =
        resolver.programs(*arguments, FileURL::fromNative(working.startsWith(u'/') ? working.toStdString() : folder));
    std::vector<std::string> reached;
    addReached(programs, reading, reached);
    for (const LauncherProgramResolver::Program& program : programs) {
        if (auto file = launcherFile(program.written, folder, reading))
            reached.push_back(std::move(*file));
    }
    for (const std::string& file : reached) {
        claim.refs.push_back(file);
        if (strictlyIn(file, reading.top))
            addResolved(claim, file);
    }
    if (claim.refs.empty())
        return std::nullopt;
    if (auto tryExec = launcherFile(entry->value(QStringLiteral("TryExec")).value_or(QString()).trimmed(), folder, reading))
        claim.files.push_back(std::move(*tryExec));
    const QString icon = entry->value(QStringLiteral("Icon")).value_or(QString()).trimmed();
    if (icon.startsWith(u'/')) {
        if (auto file = launcherFile(icon, folder, reading); file && strictlyIn(*file, reading.top))
            claim.files.push_back(std::move(*file));
    } else if (!icon.isEmpty() && !icon.contains(u'/')) {
        std::vector<std::string> places{folder};
        places.insert(places.end(), reading.levels.begin(), reading.levels.end());
        for (const std::string& place : places) {
            if (auto file = resolvedFrom(place, icon, reading.top))
                claim.files.push_back(std::move(*file));
            for (const char* ending : iconEndings) {
                if (auto file = resolvedFrom(place, icon + QLatin1String(ending), reading.top))
                    claim.files.push_back(std::move(*file));
            }
            for (std::string& icons : iconFolders(place, icon.toStdString(), reading.top))
                claim.folders.push_back(std::move(icons));
        }
    }
    return claim;
}

// A Mozilla application's update manifest: every file and folder of the installation, one a line.
std::optional<Claim> mozillaClaim(const std::string& path, const QByteArray& text, const Reading& reading)
{
    static const QRegularExpression line(QStringLiteral(R"re(^\s*(?:remove|remove-cc|rmdir|add|add-if|add-if-not|patch|patch-if)\s+"([^"]+)"\s*$)re"),
                                         QRegularExpression::MultilineOption);
    Claim claim{path, {}, {}, {}, {}, InstallationLayouts::Manifest::mozillaUpdate, false};
    const std::string folder = parentOf(path);
    // It lists every file: a folder it lists is looked at entry by entry, never taken whole.
    for (auto match = line.globalMatch(QString::fromUtf8(text)); match.hasNext();) {
        if (auto listed = resolvedFrom(folder, match.next().captured(1), reading.top); listed && !isFolderPath(*listed)) {
            claim.refs.push_back(*listed);
            claim.files.push_back(*listed);
        }
    }
    if (claim.refs.empty())
        return std::nullopt;
    return claim;
}

void collectStrings(const QJsonValue& value, QStringList& strings)
{
    if (std::size_t(strings.size()) >= mostManifestStrings)
        return;
    if (value.isString()) {
        strings.append(value.toString());
    } else if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            collectStrings(item, strings);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            strings.append(it.key());
            collectStrings(it.value(), strings);
        }
    }
}

// A manifest in JSON (a JetBrains IDE's product-info.json, a GOG game's goggame-*.info): its values
// and keys that are paths from its own folder (a Windows path's "\" read as "/", its letter case as
// Windows reads it).
std::optional<Claim> jsonClaim(const std::string& path, const QByteArray& text, const Reading& reading)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (document.isNull())
        return std::nullopt;
    QStringList strings;
    collectStrings(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()), strings);
    Claim claim{path, {}, {}, {}, {}, std::nullopt, false};
    if (nameOf(path) == "product-info.json")
        claim.product = InstallationLayouts::Manifest::jetbrainsProduct;
    const std::string folder = parentOf(path);
    for (QString string : strings) {
        string = string.trimmed();
        if (string.isEmpty() || string.size() > 512 || string.contains(QLatin1String("://")) || string.startsWith(u'/'))
            continue;
        if (string.contains(u'$')) {
            addInstallationPaths(claim, string, folder, reading);
            continue;
        }
        const bool windows = string.contains(u'\\');
        if (windows)
            string.replace(u'\\', u'/');
        if (string.startsWith(QLatin1String("./")))
            string.remove(0, 2);
        if (auto found = resolvedFrom(folder, string, reading.top, windows)) {
            claim.refs.push_back(*found);
            addResolved(claim, *found);
        }
    }
    if (claim.refs.empty() && claim.files.empty() && claim.folders.empty())
        return std::nullopt;
    // What a "$VAR/..." names counts once the manifest speaks; only a path of its own makes it speak.
    return claim;
}

// An Eclipse launcher's "<program>.ini": it speaks for the program of its name beside it, and names
// the platform's launcher archive and libraries by paths from its folder.
std::optional<Claim> equinoxClaim(const std::string& path, const QByteArray& text, const Reading& reading)
{
    const QString lines = QString::fromUtf8(text);
    static const QRegularExpression launcherOption(QStringLiteral(R"(^(?:-startup|--launcher\.library)\s*$)"),
                                                   QRegularExpression::MultilineOption);
    if (!launcherOption.match(lines).hasMatch())
        return std::nullopt;
    const std::string name = nameOf(path);
    Claim claim{path, {parentOf(path) + '/' + name.substr(0, name.size() - 4)}, {}, {}, {},
                InstallationLayouts::Manifest::equinoxLauncher, false};
    const std::string folder = parentOf(path);
    for (const QString& line : lines.split(u'\n')) {
        const QString word = line.trimmed();
        if (word.isEmpty() || word.startsWith(u'-') || word.contains(u' '))
            continue;
        if (auto found = resolvedFrom(folder, word.startsWith(QLatin1String("./")) ? word.mid(2) : word, reading.top))
            addResolved(claim, *found);
    }
    return claim;
}

bool endsWith(const std::string& name, std::string_view ending)
{
    return name.size() > ending.size() && name.ends_with(ending);
}

} // namespace

InstallationEvidence::~InstallationEvidence() = default;

InstallationEvidence::InstallationEvidence(Input input) : input_(std::move(input))
{
    own_.insert(input_.program);
    for (const std::string& named : input_.named) {
        if (strictlyIn(named, input_.top))
            addName(named);
    }
    for (const std::string& folder : input_.runWhole) {
        if (folder == input_.top || strictlyIn(folder, input_.top))
            whole_.insert(folder);
    }
    collect();
    settle();
}

bool InstallationEvidence::names(const std::string& path) const
{
    return own_.count(path) > 0;
}

bool InstallationEvidence::vouches(const std::string& path) const
{
    for (std::string at = path;; at = parentOf(at)) {
        if (whole_.count(at) > 0)
            return true;
        if (at == input_.top || !strictlyIn(at, input_.top))
            return false;
    }
}

bool InstallationEvidence::namesInside(const std::string& folder) const
{
    const std::string prefix = folder + '/';
    const auto found = own_.lower_bound(prefix);
    return found != own_.end() && found->starts_with(prefix);
}

bool InstallationEvidence::isLevelOrAbove(const std::string& folder) const
{
    return std::any_of(input_.levels.begin(), input_.levels.end(),
                       [&](const std::string& level) { return level == folder || strictlyIn(level, folder); });
}

bool InstallationEvidence::addName(const std::string& path)
{
    if (isFolderPath(path))
        return addWhole(path);
    return own_.insert(path).second;
}

bool InstallationEvidence::addWhole(const std::string& folder)
{
    // A folder on the way down is judged entry by entry, never taken whole because something names it.
    if (isLevelOrAbove(folder) || !strictlyIn(folder, input_.top))
        return false;
    const bool added = whole_.insert(folder).second;
    own_.insert(folder);
    return added;
}

void InstallationEvidence::collect()
{
    std::size_t looked = 0;
    for (const std::string& level : input_.levels)
        collectIn(level, 0, true, looked);
}

void InstallationEvidence::collectIn(const std::string& folder, int depth, bool level, std::size_t& looked)
{
    const OwnedDescriptor dir(::open(folder.c_str(), noFollowFolderFlags));
    std::vector<std::string> names;
    std::vector<unsigned char> types;
    if (!dir || FolderNames::listSorted(dir.get(), names, &types) != 0)
        return;
    const Reading reading{input_.top, input_.levels, input_.systemRoot};
    for (std::size_t i = 0; i < names.size() && looked < mostCandidates; ++i) {
        const std::string& name = names[i];
        const std::string path = folder + '/' + name;
        struct stat st {};
        if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            const bool isLevel = std::find(input_.levels.begin(), input_.levels.end(), path) != input_.levels.end();
            if (!isLevel && depth < deepestCandidateFolder && !FolderNames::isHidden(name))
                collectIn(path, depth + 1, false, looked);
            continue;
        }
        if (!S_ISREG(st.st_mode))
            continue;
        std::optional<Claim> claim;
        const bool desktop = endsWith(name, ".desktop");
        const bool mozilla = level && (name == "precomplete" || name == "removed-files");
        const bool json = level && (endsWith(name, ".json") || endsWith(name, ".info"));
        const bool equinox = level && endsWith(name, ".ini");
        const bool script = (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0 || endsWith(name, ".sh");
        if (!desktop && !mozilla && !json && !equinox && !script)
            continue;
        ++looked;
        const qint64 most = json || mozilla ? largestManifest : largestScriptOrLauncher;
        const bool scriptOnly = !desktop && !mozilla && !json && !equinox;
        const auto text = readCandidate(dir.get(), name, most, input_.trusted, scriptOnly ? std::string_view("#!") : std::string_view());
        if (!text)
            continue;
        if (desktop)
            claim = launcherClaim(path, *text, reading);
        else if (mozilla)
            claim = mozillaClaim(path, *text, reading);
        else if (json)
            claim = jsonClaim(path, *text, reading);
        else if (equinox)
            claim = equinoxClaim(path, *text, reading);
        else if (text->startsWith("#!"))
            claim = scriptClaim(path, *text, reading);
        if (claim)
            claims_.push_back(std::move(*claim));
    }
}

void InstallationEvidence::settle()
{
    for (int round = 0; round < mostRounds; ++round) {
        bool changed = acceptClaims();
        changed = addLayouts() || changed;
        changed = addLibraries() || changed;
        changed = addProducts() || changed;
        changed = addListedNames() || changed;
        // What arrived with the installation once everything else of it is known, and the programs'
        // strings last, for what nothing cheaper named.
        if (!changed && !addArrivedWith() && !addNamedHelpers())
            return;
    }
}

bool InstallationEvidence::acceptClaims()
{
    bool changed = false;
    for (Claim& claim : claims_) {
        // A file of the application's (its start script run by the launcher) speaks for it anyway.
        if (!claim.accepted
            && (isOwn(claim.file) || std::any_of(claim.refs.begin(), claim.refs.end(), [&](const std::string& ref) { return isOwn(ref); })))
            changed = accept(claim) || changed;
    }
    return changed;
}

bool InstallationEvidence::accept(Claim& claim)
{
    bool changed = false;
    {
        claim.accepted = true;
        changed = own_.insert(claim.file).second || changed;
        for (const std::string& file : claim.files)
            changed = addName(file) || changed;
        for (const std::string& folder : claim.folders)
            changed = addWhole(folder) || changed;
        if (!claim.product)
            return changed;
        const std::string folder = parentOf(claim.file);
        for (const std::string& name : InstallationLayouts::beside(*claim.product)) {
            const std::string path = folder + '/' + name;
            if (struct stat st {}; ::lstat(path.c_str(), &st) == 0)
                changed = addName(path) || changed;
        }
        if (*claim.product == InstallationLayouts::Manifest::jetbrainsProduct)
            changed = addProductBin(folder) || changed;
    }
    return changed;
}

// A vendor's script that came with the installation (its installer, its uninstaller) and names a
// file of the application's by its bare name ("mv anki.xpm anki.png ..."): it is the application's,
// and so is every file of its folder it names so that came with it. One written since is the
// user's, whatever it names.
bool InstallationEvidence::acceptArrivedScripts()
{
    bool changed = false;
    for (bool more = true; more;) {
        more = false;
        for (Claim& claim : claims_) {
            if (claim.accepted || claim.bare.empty()
                || !std::any_of(claim.bare.begin(), claim.bare.end(), [&](const std::string& name) { return isOwn(name); }))
                continue;
            const OwnedDescriptor dir(::open(parentOf(claim.file).c_str(), noFollowFolderFlags));
            if (struct stat st {}; !dir || !arrivedWith(dir.get(), nameOf(claim.file), st))
                continue;
            more = true;
            changed = accept(claim) || changed;
            for (const std::string& name : claim.bare) {
                if (struct stat st {}; !isOwn(name) && arrivedWith(dir.get(), nameOf(name), st))
                    changed = own_.insert(name).second || changed;
            }
        }
    }
    return changed;
}

bool InstallationEvidence::addLayouts()
{
    bool changed = false;
    // The folders on the way down, and those holding a file of the application's (the runtime
    // folder its start script starts a program in), each looked at once a round.
    std::vector<std::string> folders = input_.levels;
    for (const std::string& path : own_) {
        const std::string folder = parentOf(path);
        if (strictlyIn(folder, input_.top) && std::find(folders.begin(), folders.end(), folder) == folders.end() && !vouches(folder)
            && folders.size() < input_.levels.size() + mostLinkedFiles)
            folders.push_back(folder);
    }
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const std::string& level = folders[i];
        if (laidOut_.count(level) > 0)
            continue;
        const OwnedDescriptor dir(::open(level.c_str(), noFollowFolderFlags));
        std::vector<std::string> entries;
        if (!dir || FolderNames::listSorted(dir.get(), entries) != 0)
            continue;
        // A runtime's layout counts around a program of the application's.
        const bool holdsProgram = parentOf(input_.program) == level || std::any_of(entries.begin(), entries.end(), [&](const std::string& name) {
            return names(level + '/' + name) && ExecutableFile::mayBeProgramAt(dir.get(), name.c_str());
        });
        if (!holdsProgram)
            continue;
        laidOut_.insert(level);
        std::vector<std::string> found = InstallationLayouts::chromiumEntries(dir.get(), entries);
        if (!found.empty())
            addProductCommands(level);
        if (parentOf(input_.program) == level) {
            const std::vector<std::string> engine = InstallationLayouts::engineEntries(dir.get(), entries, nameOf(input_.program));
            found.insert(found.end(), engine.begin(), engine.end());
        }
        for (const std::string& name : found)
            changed = addName(level + '/' + name) || changed;
        // A prefix laid out around its bin: the folders of its layout beside it, each judged file
        // by file by what arrived with the installation, as the user may keep a backup or a note
        // in its "etc" or "share".
        if (nameOf(level) == "bin" && strictlyIn(level, input_.top)) {
            const std::string parent = parentOf(level);
            std::vector<std::string> beside;
            if (FolderNames::listSorted(FileURL::fromNative(parent), beside) != 0)
                continue;
            for (const std::string& name : beside) {
                if (InstallationLayouts::isPrefixFolderName(name) && isFolderPath(parent + '/' + name))
                    productFolders_.insert(parent + '/' + name);
            }
        }
    }
    return changed;
}

// What a JetBrains IDE's archive holds in its "bin", which is the program's own folder and so is
// looked at entry by entry: its helpers and settings by name (InstallationLayouts::productBin).
bool InstallationEvidence::addProductBin(const std::string& root)
{
    const std::string bin = root + "/bin";
    std::vector<std::string> entries;
    if (FolderNames::listSorted(FileURL::fromNative(bin), entries) != 0)
        return false;
    // The stems of its start scripts name its native launcher and icons ("idea" of "idea.sh").
    std::vector<std::string> stems;
    for (const std::string& name : entries) {
        if (name.size() > 3 && name.ends_with(".sh") && names(bin + '/' + name))
            stems.push_back(name.substr(0, name.size() - 3));
    }
    bool changed = false;
    for (const std::string& name : entries) {
        const std::size_t dot = name.rfind('.');
        const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
        const bool launcher = std::find(stems.begin(), stems.end(), stem) != stems.end()
            && (dot == std::string::npos || name.ends_with(".png") || name.ends_with(".svg"));
        if ((launcher || InstallationLayouts::isProductBinEntry(InstallationLayouts::Manifest::jetbrainsProduct, name))
            && !isFolderPath(bin + '/' + name))
            changed = own_.insert(bin + '/' + name).second || changed;
    }
    return changed;
}

// An Electron editor's product manifest ("resources/app/product.json", as VS Code and its builds
// write it) names the commands its "bin" holds beside the start script.
void InstallationEvidence::addProductCommands(const std::string& level)
{
    const std::string app = level + "/resources/app";
    const OwnedDescriptor dir(::open(app.c_str(), noFollowFolderFlags));
    const auto text = dir ? readCandidate(dir.get(), "product.json", largestManifest, input_.trusted) : std::nullopt;
    const QJsonObject product = text ? QJsonDocument::fromJson(*text).object() : QJsonObject();
    for (const char* key : {"applicationName", "tunnelApplicationName", "serverApplicationName"}) {
        const QString command = product.value(QLatin1String(key)).toString();
        if (command.isEmpty() || command.contains(u'/'))
            continue;
        if (auto path = resolvedFrom(level, QStringLiteral("bin/") + command, input_.top); path && !isFolderPath(*path))
            own_.insert(*path);
    }
}

bool InstallationEvidence::addLibraries()
{
    bool changed = false;
    std::vector<std::string> files;
    for (const std::string& path : own_) {
        if (linked_.size() + files.size() >= mostLinkedFiles)
            break;
        if (linked_.count(path) == 0
            && std::find(input_.levels.begin(), input_.levels.end(), parentOf(path)) != input_.levels.end())
            files.push_back(path);
    }
    for (const std::string& path : files) {
        linked_.insert(path);
        const std::string folder = parentOf(path);
        const OwnedDescriptor dir(::open(folder.c_str(), noFollowFolderFlags));
        // A program's needs; a library's are the program's, whose evidence names it.
        const auto links = dir ? ElfFile::linksAt(dir.get(), nameOf(path).c_str(), true) : std::nullopt;
        if (!links)
            continue;
        std::vector<std::string> searched{folder};
        for (std::string runPath : links->searchFolders) {
            for (const char* origin : {"${ORIGIN}", "$ORIGIN"}) {
                if (runPath.starts_with(origin))
                    runPath = folder + runPath.substr(std::string_view(origin).size());
            }
            if (!runPath.starts_with('/'))
                continue;
            // A folder it searches for libraries holds what the installation put there, and may
            // hold what the user put there since: file by file, by what arrived with it.
            if (auto real = linkFree(runPath); real && strictlyIn(*real, input_.top)) {
                if (!isLevelOrAbove(*real))
                    productFolders_.insert(*real);
                searched.push_back(*real);
            }
        }
        for (const std::string& library : links->needed) {
            for (const std::string& place : searched) {
                if (auto found = resolvedFrom(place, QString::fromStdString(library), input_.top); found && !isFolderPath(*found)) {
                    changed = addName(*found) || changed;
                    break;
                }
            }
        }
    }
    return changed;
}

bool InstallationEvidence::addNamedHelpers()
{
    // The folders holding a file of the application's, as for its layouts.
    std::set<std::string> folders(input_.levels.begin(), input_.levels.end());
    for (const std::string& path : own_) {
        if (const std::string folder = parentOf(path); strictlyIn(folder, input_.top) && !vouches(folder))
            folders.insert(folder);
    }
    bool changed = false;
    for (const std::string& folder : folders) {
        const OwnedDescriptor dir(::open(folder.c_str(), noFollowFolderFlags));
        std::vector<std::string> entries;
        if (!dir || FolderNames::listSorted(dir.get(), entries) != 0)
            continue;
        std::vector<std::string> candidates;
        std::vector<std::string> dataFiles;
        std::vector<std::string> speakers;
        for (const std::string& name : entries) {
            const std::string path = folder + '/' + name;
            struct stat st {};
            if (isOwn(path)) {
                if (searched_.count(path) == 0)
                    speakers.push_back(name);
            } else if (candidates.size() < mostHelperCandidates && name.size() >= 3
                       && (ExecutableFile::isProgramAt(dir.get(), name.c_str()) || ElfFile::isSharedLibraryAt(dir.get(), name.c_str()))) {
                candidates.push_back(name);
            } else if (dataFiles.size() < mostHelperCandidates && name.size() >= 5 && name.find('.', 1) != std::string::npos
                       && !FolderNames::isHidden(name) && arrivedWith(dir.get(), name, st)) {
                // A file of data the program opens by its name ("config-path.cfg"), which came with it.
                dataFiles.push_back(name);
            }
        }
        candidates.insert(candidates.end(), dataFiles.begin(), dataFiles.end());
        for (const std::string& speaker : speakers) {
            if (candidates.empty())
                break;
            searched_.insert(folder + '/' + speaker);
            struct stat st {};
            const OwnedDescriptor fd = RegularFile::openAt(dir.get(), speaker.c_str(), st);
            std::array<char, 4> magic{};
            if (!fd || (input_.trusted && !input_.trusted(st)) || searchedBytes_ >= mostStringBytes
                || ::pread(fd.get(), magic.data(), magic.size(), 0) != ssize_t(magic.size()) || std::memcmp(magic.data(), "\x7f" "ELF", 4) != 0)
                continue;
            const std::uint64_t most = std::min(mostStringBytesAFile, mostStringBytes - searchedBytes_);
            searchedBytes_ += std::min(std::uint64_t(st.st_size), most);
            for (const std::string& named : ElfFile::namedStrings(fd.get(), candidates, most)) {
                changed = own_.insert(folder + '/' + named).second || changed;
                std::erase(candidates, named);
            }
        }
    }
    return changed;
}

bool InstallationEvidence::addProducts()
{
    bool changed = false;
    for (const std::string& level : input_.levels) {
        const OwnedDescriptor dir(::open(level.c_str(), noFollowFolderFlags));
        std::vector<std::string> entries;
        if (!dir || FolderNames::listSorted(dir.get(), entries) != 0)
            continue;
        const auto isOwnHere = [&](const std::string& relative) { return isOwn(level + '/' + relative); };
        // Its data folders may hold what the user added since (a portable install's settings, an
        // add-on): each is judged file by file by what arrived with the installation.
        for (const std::string& relative : InstallationLayouts::productEntries(dir.get(), entries, isOwnHere, input_.trusted)) {
            const std::string path = level + '/' + relative;
            if (isFolderPath(path))
                productFolders_.insert(path);
            else
                changed = addName(path) || changed;
        }
    }
    return changed;
}

// A file a start script or a manifest of the application's names, listing the installation's
// entries one bare name a line (NetBeans' "etc/netbeans.clusters"): every name it lists, where all
// of them lie in one folder from the file's own upward, a folder with what arrived in it.
bool InstallationEvidence::addListedNames()
{
    bool changed = false;
    for (const Claim& claim : claims_) {
        if (!claim.accepted)
            continue;
        for (const std::string& file : claim.files) {
            if (listed_.size() >= mostListsRead || !listed_.insert(file).second)
                continue;
            const OwnedDescriptor dir(::open(parentOf(file).c_str(), noFollowFolderFlags));
            const auto text = dir ? readCandidate(dir.get(), nameOf(file), largestList, input_.trusted) : std::nullopt;
            if (!text || text->contains('\0'))
                continue;
            static const QRegularExpression bare(QStringLiteral(R"(^[A-Za-z0-9_+-][A-Za-z0-9._+-]*$)"));
            QStringList names;
            bool list = true;
            for (const QString& line : QString::fromUtf8(*text).split(u'\n')) {
                const QString name = line.trimmed();
                if (name.isEmpty() || name.startsWith(u'#'))
                    continue;
                list = list && bare.match(name).hasMatch();
                names << name;
            }
            if (!list || names.size() < 2)
                continue;
            for (const std::string& base : basesFrom(parentOf(file), input_.top)) {
                const bool all = std::all_of(names.begin(), names.end(), [&](const QString& name) {
                    struct stat st {};
                    return ::lstat((base + '/' + name.toStdString()).c_str(), &st) == 0;
                });
                if (!all)
                    continue;
                // A folder it lists is judged file by file, as a product's data folder.
                for (const QString& name : names) {
                    const std::string path = base + '/' + name.toStdString();
                    if (isFolderPath(path))
                        productFolders_.insert(path);
                    else
                        changed = addName(path) || changed;
                }
                break;
            }
        }
    }
    return changed;
}

const std::optional<ExtractionTimes>& InstallationEvidence::extraction()
{
    if (extraction_)
        return *extraction_;
    // The files its own evidence names (never what the launchers hand the program, which may be the user's).
    std::vector<struct stat> anchors;
    for (const std::string& path : own_) {
        if (anchors.size() >= mostAnchors)
            break;
        if (std::find(input_.named.begin(), input_.named.end(), path) != input_.named.end())
            continue;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (!input_.trusted || input_.trusted(st)))
            anchors.push_back(st);
    }
    extraction_ = ExtractionTimes::of(anchors);
    return *extraction_;
}

bool InstallationEvidence::arrivedWith(int folderFd, const std::string& name, struct stat& st)
{
    const auto& times = extraction();
    return times && ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
        && (!input_.trusted || input_.trusted(st)) && times->holds(st);
}

bool InstallationEvidence::addArrivedWith()
{
    // A data folder found since the last look (a prefix's, once its bin held a program of the
    // application's) is walked then.
    bool changed = false;
    for (const std::string& folder : extraction() ? productFolders_ : std::set<std::string>()) {
        if (runWalked_.insert(folder).second)
            changed = addFilesOfRun(folder, *extraction(), 0, runLooked_) || changed;
    }
    if (arrivalsRead_)
        return changed;
    arrivalsRead_ = true;
    changed = acceptArrivedScripts() || changed;
    for (const std::string& level : input_.levels) {
        const OwnedDescriptor dir(::open(level.c_str(), noFollowFolderFlags));
        if (dir)
            changed = addVendorDocuments(dir.get(), level, false) || changed;
    }
    if (input_.installedWith.empty())
        return changed;
    std::vector<struct stat> anchors;
    for (const std::string& path : input_.installedWith) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (!input_.trusted || input_.trusted(st)))
            anchors.push_back(st);
    }
    if (struct stat st {}; !anchors.empty() && ::lstat(input_.program.c_str(), &st) == 0)
        anchors.push_back(st);
    const auto run = anchors.size() < 2 ? std::nullopt : ExtractionTimes::of(anchors);
    std::size_t looked = 0;
    for (const std::string& level : run ? input_.levels : std::vector<std::string>())
        changed = addFilesOfRun(level, *run, 0, looked) || changed;
    return changed;
}

// A vendor's documents in a level of the installation (or licence texts in a licence folder of it),
// and the files named after its program, that arrived with it.
bool InstallationEvidence::addVendorDocuments(int folderFd, const std::string& folder, bool licences)
{
    std::vector<std::string> names;
    if (FolderNames::listSorted(folderFd, names) != 0)
        return false;
    const std::string programName = nameOf(input_.program);
    const std::string programStem = InstallationLayouts::lowered(programName.substr(0, programName.find('.', 1)));
    const std::vector<std::string> products{InstallationLayouts::productWord(programName), InstallationLayouts::productWord(nameOf(input_.top))};
    bool changed = false;
    for (const std::string& name : names) {
        const std::string path = folder + '/' + name;
        if (isOwn(path))
            continue;
        struct stat st {};
        if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            const bool level = std::find(input_.levels.begin(), input_.levels.end(), path) != input_.levels.end();
            if (!level && (licences || InstallationLayouts::isLicenceFolderName(name)) && strictlyIn(path, input_.top)
                && std::count(path.begin() + long(input_.top.size()), path.end(), '/') <= 8) {
                const OwnedDescriptor inner(::openat(folderFd, name.c_str(), noFollowFolderFlags));
                if (inner)
                    changed = addVendorDocuments(inner.get(), path, true) || changed;
            }
            continue;
        }
        const bool document = licences || InstallationLayouts::isVendorDocumentName(name);
        const std::string lower = InstallationLayouts::lowered(name);
        const bool afterProgram = !licences && programStem.size() >= 3 && lower.size() > programStem.size() + 1
            && lower.starts_with(programStem + '.') && !ExecutableFile::mayBeProgramAt(folderFd, name.c_str());
        if ((!document && !afterProgram) || !arrivedWith(folderFd, name, st))
            continue;
        if (document && !afterProgram) {
            const OwnedDescriptor fd = RegularFile::openAt(folderFd, name.c_str());
            std::string head(documentHead, '\0');
            const ssize_t read = fd ? ::pread(fd.get(), head.data(), head.size(), 0) : -1;
            if (read <= 0)
                continue;
            head.resize(std::size_t(read));
            if (!InstallationLayouts::speaksForProduct(head, products))
                continue;
        }
        changed = own_.insert(path).second || changed;
    }
    return changed;
}

// Every file of the folder (and of its folders, but the levels on the way down, each looked at on
// its own) that the run wrote: the extraction's in a product's data folder, the installer's in a
// level of a Windows program.
bool InstallationEvidence::addFilesOfRun(const std::string& folder, const ExtractionTimes& run, int depth, std::size_t& looked)
{
    const OwnedDescriptor dir(::open(folder.c_str(), noFollowFolderFlags));
    std::vector<std::string> names;
    if (!dir || depth > deepestRunFolder || FolderNames::listSorted(dir.get(), names) != 0)
        return false;
    bool changed = false;
    for (const std::string& name : names) {
        if (++looked > mostRunFiles)
            return changed;
        const std::string path = folder + '/' + name;
        struct stat st {};
        if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (std::find(input_.levels.begin(), input_.levels.end(), path) == input_.levels.end())
                changed = addFilesOfRun(path, run, depth + 1, looked) || changed;
            continue;
        }
        if (S_ISREG(st.st_mode) && (!input_.trusted || input_.trusted(st)) && run.holds(st))
            changed = own_.insert(path).second || changed;
    }
    return changed;
}
