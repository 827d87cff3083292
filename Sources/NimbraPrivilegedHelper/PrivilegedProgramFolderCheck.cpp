#include "NimbraPrivilegedHelper/PrivilegedProgramFolderCheck.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Safety/ValidatedPathWalker.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherProgramResolver.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherTargets.h"
#include "NimbraCore/Platform/Desktop/Launchers/WrapperScript.h"
#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Programs/ExecutableFile.h"
#include "NimbraCore/Platform/Places/AdministratorPlaces.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Uninstaller/Inventory/AppFolderClimb.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>

namespace {

constexpr qint64 largestNamingLauncher = 64 * 1024;

std::optional<std::string> followedPath(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::optional<std::string>(resolved.get()) : std::nullopt;
}

bool liesIn(const std::string& path, const std::string& folder)
{
    return path.starts_with(folder + '/');
}

// Whether the text names a path at or inside the folder, as written or as its links lead.
bool mentions(const QString& text, const std::vector<QString>& spellings)
{
    for (const QString& folder : spellings) {
        for (qsizetype at = text.indexOf(folder); at >= 0; at = text.indexOf(folder, at + 1)) {
            const qsizetype end = at + folder.size();
            if (end == text.size() || !(text.at(end).isLetterOrNumber() || text.at(end) == u'_' || text.at(end) == u'-'
                                        || text.at(end) == u'.'))
                return true;
        }
    }
    return false;
}

// Whether the file (link-free) may be a program by its bytes or its name (ExecutableFile).
bool mayBeProgram(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const OwnedDescriptor folder(::open(path.substr(0, slash).c_str(), noFollowFolderFlags));
    return folder && ExecutableFile::mayBeProgramAt(folder.get(), path.c_str() + slash + 1);
}

// The folder, reached from "/" without following a link.
OwnedDescriptor openSystemFolder(const FileURL& folder)
{
    const std::vector<std::string> pieces = SafetyBlocklistRules::pathPieces(folder);
    ValidatedPathWalker::FolderWalk walk = ValidatedPathWalker::openFolders(pieces, pieces.size());
    return walk.error == 0 && walk.folder ? std::move(walk.folder) : OwnedDescriptor();
}

bool isFolderEntry(int folderFd, const std::string& name, unsigned char type)
{
    struct stat st {};
    return type == DT_DIR
        || (type == DT_UNKNOWN && ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode));
}

// Every launcher of the open folder, and of its subfolders down to `depth`, with its path.
void forEachLauncher(int folderFd, const std::string& path, int depth,
                     const std::function<void(const QByteArray&, const std::string&)>& visit)
{
    std::vector<std::string> names;
    std::vector<unsigned char> types;
    if (FolderNames::listSorted(folderFd, names, &types) != 0)
        return;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (isFolderEntry(folderFd, names[i], types[i])) {
            if (depth == 0 || FolderNames::isHidden(names[i]))
                continue;
            if (const OwnedDescriptor sub(::openat(folderFd, names[i].c_str(), noFollowFolderFlags)); sub)
                forEachLauncher(sub.get(), path + '/' + names[i], depth - 1, visit);
            continue;
        }
        if (!names[i].ends_with(".desktop"))
            continue;
        if (const auto text = BoundedFileReader::readAt(folderFd, names[i].c_str(), largestNamingLauncher))
            visit(*text, path + '/' + names[i]);
    }
}

// The files the programs reach: each program and what it is handed, at any depth.
void addReached(const std::vector<LauncherProgramResolver::Program>& programs, std::vector<const LauncherProgramResolver::Program*>& into)
{
    for (const LauncherProgramResolver::Program& program : programs) {
        if (program.file)
            into.push_back(&program);
        addReached(program.handed, into);
    }
}

} // namespace

PrivilegedProgramFolderCheck::PrivilegedProgramFolderCheck(FileURL systemRoot, std::uint32_t trustedOwner)
    : systemRoot_(std::move(systemRoot)), rootPieces_(SafetyBlocklistRules::pathPieces(systemRoot_)),
      programs_(systemRoot_, trustedOwner)
{
}

std::optional<std::string> PrivilegedProgramFolderCheck::refusal(const std::string& path) const
{
    const std::vector<std::string> pieces = SafetyBlocklistRules::pathPieces(FileURL::fromNative(path));
    if (pieces.size() != rootPieces_.size() + 2 || !std::equal(rootPieces_.begin(), rootPieces_.end(), pieces.begin())
        || pieces[rootPieces_.size()] != "opt" || FolderNames::isHidden(pieces.back()) || pieces.back() == "..")
        return std::nullopt;
    const OwnedDescriptor opt = openSystemFolder(systemRoot_.appendingNative("opt"));
    struct stat st {};
    if (!opt || ::fstatat(opt.get(), pieces.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    const auto folder = followedPath(path);
    if (!folder)
        return std::nullopt;
    const Named named = namedPrograms(*folder, path);
    if (named.untold)
        return "The launcher " + *named.untold + " names something inside it, and what it starts there cannot be told.";
    // Each file named inside it with the folder it lies in; the program in the shallowest folder must
    // hold the others. A document a launcher hands on is named too, yet is no program to start from:
    // above the program's folder, it is something else the folder holds.
    std::vector<std::pair<std::string, std::string>> inside;
    for (const std::string& program : named.programs) {
        if (liesIn(program, *folder))
            inside.emplace_back(program.substr(0, program.rfind('/')), program);
    }
    if (!inside.empty()) {
        const auto programFirst =
            std::stable_partition(inside.begin(), inside.end(), [](const auto& each) { return mayBeProgram(each.second); });
        const auto shallowest = std::min_element(inside.begin(), programFirst == inside.begin() ? inside.end() : programFirst,
                                                 [](const auto& a, const auto& b) {
            return a.first.size() < b.first.size() || (a.first.size() == b.first.size() && a.first < b.first);
        });
        for (auto each = inside.begin(); each != inside.end(); ++each) {
            const auto& [programFolder, program] = *each;
            if (programFolder == shallowest->first || liesIn(programFolder, shallowest->first))
                continue;
            if (each >= programFirst && programFirst != inside.begin())
                return "Beside " + shallowest->second + ", another launcher names " + program + " in it.";
            return "It holds the programs of more than one application: " + shallowest->second + " and " + program + '.';
        }
        std::rotate(inside.begin(), shallowest, shallowest + 1);
    }
    std::vector<std::string> starts;
    for (const auto& [programFolder, program] : inside)
        starts.push_back(program);
    if (starts.size() > 1)
        starts.resize(1);
    if (starts.empty()) {
        const auto unnamed = AppFolderClimb::shallowestPrograms(FileURL::fromNative(*folder), AppFolderClimb::Limits());
        if (!unnamed)
            return "What it holds could not be told.";
        for (const FileURL& program : *unnamed)
            starts.push_back(program.native());
    }
    if (starts.empty())
        return std::nullopt;
    return climbRefusal(*folder, starts, named.programs);
}

std::optional<std::string> PrivilegedProgramFolderCheck::climbRefusal(const std::string& folder, const std::vector<std::string>& starts,
                                                                     const std::vector<std::string>& named) const
{
    const AppFolderClimb::Named isNamed = [&](const FileURL& file) {
        const std::string path = followedPath(file.native()).value_or(file.native());
        return std::any_of(named.begin(), named.end(), [&](const std::string& program) { return program == path || liesIn(program, path); });
    };
    const FileURL top = FileURL::fromNative(folder);
    std::optional<AppFolderClimb::Result> first;
    for (const std::string& start : starts) {
        const auto climbed = AppFolderClimb::climbFrom(FileURL::fromNative(start), top, isNamed);
        if (climbed && !climbed->stopped && climbed->folder == top)
            return std::nullopt;
        if (!first)
            first = climbed;
    }
    if (!first || !first->stopped || first->stopped->others.empty())
        return "What it holds beside " + starts.front() + " could not be told.";
    std::string others;
    for (const FileURL& other : first->stopped->others)
        others += (others.empty() ? "" : ", ") + other.native();
    return "It holds the programs of more than one application: " + starts.front() + " and " + others + '.';
}

PrivilegedProgramFolderCheck::Named PrivilegedProgramFolderCheck::namedPrograms(const std::string& folder,
                                                                             const std::string& spelled) const
{
    Named named;
    for (const char* launchers : AdministratorPlaces::packageLauncherFolders) {
        const FileURL place = systemRoot_.appendingNative(launchers);
        if (const OwnedDescriptor opened = openSystemFolder(place))
            forEachLauncher(opened.get(), place.native(), AdministratorPlaces::deepestLauncherFolders,
                            [&](const QByteArray& text, const std::string& launcher) { addLauncher(text, launcher, folder, spelled, named); });
    }
    for (const FileURL& commands : PlatformLocations::systemProgramFolders(systemRoot_)) {
        const OwnedDescriptor opened = openSystemFolder(commands);
        std::vector<std::string> names;
        std::vector<unsigned char> types;
        if (!opened || FolderNames::listSorted(opened.get(), names, &types) != 0)
            continue;
        const std::string place = commands.native();
        for (std::size_t i = 0; i < names.size(); ++i) {
            struct stat st {};
            const bool link = types[i] == DT_LNK
                || (types[i] == DT_UNKNOWN && ::fstatat(opened.get(), names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
                    && S_ISLNK(st.st_mode));
            if (link) {
                if (auto target = followedPath(place + '/' + names[i]))
                    named.programs.push_back(std::move(*target));
            }
        }
    }
    return named;
}

// A launcher's programs, as the user side reads them, and through a wrapper script root alone can
// change, the programs its lines start. A launcher naming the folder in its words or its wrapper's
// lines must be told to start something there.
void PrivilegedProgramFolderCheck::addLauncher(const QByteArray& text, const std::string& launcher, const std::string& folder,
                                               const std::string& spelled, Named& named) const
{
    const auto entry = DesktopEntry::parse(text, DesktopEntry::Keys::unlocalized);
    if (!entry)
        return;
    const std::string root = systemRoot_.native() == "/" ? std::string() : systemRoot_.native();
    // As the system names it (a launcher's Path= is taken below the system root) and as reached.
    const std::string system = !root.empty() && spelled.starts_with(root + '/') ? spelled.substr(root.size()) : spelled;
    const std::vector<QString> spellings{QString::fromStdString(folder), QString::fromStdString(spelled), QString::fromStdString(system)};
    const QStringList arguments = entry->execArguments().value_or(QStringList());
    const QString workingPath = entry->value(QStringLiteral("Path")).value_or(QString()).trimmed();
    const std::optional<FileURL> working =
        workingPath.startsWith(u'/') ? std::optional(FileURL::fromNative(root + workingPath.toStdString())) : std::nullopt;
    bool naming = mentions(arguments.join(u' ') + u'\n' + workingPath + u'\n' + entry->value(QStringLiteral("TryExec")).value_or(QString()),
                           spellings);
    bool told = false;
    // A program the launcher starts: one inside the folder tells what it starts there (a path
    // inside it that leads nowhere starts nothing there).
    const auto note = [&](const FileURL& file, bool started) {
        told = told || (started && (liesIn(file.native(), folder) || liesIn(file.native(), spelled)));
        if (auto real = followedPath(file.native())) {
            told = told || (started && liesIn(*real, folder));
            named.programs.push_back(std::move(*real));
        }
    };
    const LauncherProgramResolver resolver(FileURL(), PlatformLocations::systemProgramFolders(systemRoot_));
    const std::vector<LauncherProgramResolver::Program> programs = resolver.programs(arguments, working);
    std::vector<const LauncherProgramResolver::Program*> reached;
    addReached(programs, reached);
    for (const LauncherProgramResolver::Program* program : reached) {
        note(*program->file, true);
        const auto script = BoundedFileReader::read(*program->file, WrapperScript::largestScript, nullptr, RegularFile::Links::followed);
        const auto lines = script ? WrapperScript::shellLines(*script) : std::nullopt;
        if (!lines)
            continue;
        naming = naming || mentions(*lines, spellings);
        const std::string& path = program->file->native();
        const auto trusted = programs_.reach(!root.empty() && path.starts_with(root + '/') ? path.substr(root.size()) : path);
        if (!trusted || !trusted->trusted)
            continue;
        const std::vector<LauncherProgramResolver::Program> started = WrapperScript::programsOf(resolver, *lines, *program->file, program->arguments);
        std::vector<const LauncherProgramResolver::Program*> inScript;
        addReached(started, inScript);
        for (const LauncherProgramResolver::Program* inner : inScript)
            note(*inner->file, true);
    }
    for (const QString& other : LauncherTargets::namedPrograms(*entry))
        note(FileURL::fromPath(other), false);
    if (naming && !told && !named.untold)
        named.untold = launcher;
}
