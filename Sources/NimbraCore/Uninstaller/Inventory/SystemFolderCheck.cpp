/*
 * Judges whether a folder directly in the opt folder below a system root holds one application,
 * and words the refusal when it does not; no value means no refusal, which is also the answer for
 * a path of another shape. The first question reads the system's launchers and the links in its
 * program folders, and later questions reuse that reading. refusal() matches it against the
 * folder, settles which programs inside to start from and hands them to climbRefusal(), which
 * climbs from them towards the folder. Where a launcher names the folder but what it starts there
 * stays unknown, the answer is a refusal.
 */
#include "NimbraCore/Uninstaller/Inventory/SystemFolderCheck.h"

#include "NimbraCore/Infrastructure/Safety/RootOwnedPath.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Safety/ValidatedPathWalker.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherProgramResolver.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherTargets.h"
#include "NimbraCore/Platform/Desktop/Launchers/WrapperScript.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Programs/ExecutableFile.h"
#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"
#include "NimbraCore/Platform/Places/AdministratorPlaces.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Uninstaller/Inventory/AppFolderClimb.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace {

constexpr qint64 largestNamingLauncher = 64 * 1024;
// The shallowest program files a climb is tried from where no launcher names one.
constexpr std::size_t mostStarts = 16;

std::optional<std::string> followedSystemPath(const std::string& path)
{
    // realpath needs the whole path to exist, so a dangling link or a loop of links gives none. It
    // allocates the buffer itself, hence the deleter that calls free.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::optional<std::string>(resolved.get()) : std::nullopt;
}

bool liesInFolder(const std::string& path, const std::string& folder)
{
    // The added slash keeps "/opt/foobar/x" out of "/opt/foo", and the folder does not lie in
    // itself. The folder must come without a trailing slash.
    return path.starts_with(folder + '/');
}

// Whether the text names a path at or inside the folder, as written or as its links lead.
bool mentions(const QString& text, const std::vector<QString>& spellings)
{
    for (const QString& folder : spellings) {
        for (qsizetype at = text.indexOf(folder); at >= 0; at = text.indexOf(folder, at + 1)) {
            // The character after the match decides: "/opt/foo/run" and "/opt/foo" at the end of a
            // word name the folder, while "/opt/foo-beta" and "/opt/foo.old" name a neighbour.
            // After such a neighbour the search goes on, since the folder itself may stand later
            // in the text.
            const qsizetype end = at + folder.size();
            if (end == text.size() || !(text.at(end).isLetterOrNumber() || text.at(end) == u'_' || text.at(end) == u'-'
                                        || text.at(end) == u'.'))
                return true;
        }
    }
    return false;
}

// Whether the file (link-free) may be a program by its bytes or its name (ExecutableFile).
bool mayBeProgramFile(const std::string& path)
{
    // Splits "/opt/foo/run" into the folder to open and the name "run", which is tested relative
    // to the open folder. A folder that cannot be opened makes the answer false.
    const std::size_t slash = path.rfind('/');
    const OwnedDescriptor folder(::open(path.substr(0, slash).c_str(), noFollowFolderFlags));
    return folder && ExecutableFile::mayBeProgramAt(folder.get(), path.c_str() + slash + 1);
}

// The folder, reached from "/" without following a link.
OwnedDescriptor openSystemFolder(const FileURL& folder)
{
    const std::vector<std::string> pieces = SafetyBlocklistRules::pathPieces(folder);
    ValidatedPathWalker::FolderWalk walk = ValidatedPathWalker::openFolders(pieces, pieces.size());
    // A failed or incomplete walk becomes an empty descriptor, which the callers test before they
    // use it.
    return walk.error == 0 && walk.folder ? std::move(walk.folder) : OwnedDescriptor();
}

bool isFolderEntry(int folderFd, const std::string& name, unsigned char type)
{
    // Some file systems leave the entry type unknown, and then the entry itself is asked. A link
    // to a folder is not a folder here, so the descent in forEachLauncher cannot leave the tree or
    // run in circles through links.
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
            // Depth counts the levels still allowed below this folder: at 0 its own launchers are
            // read and no subfolder is entered.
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
void addFolderReached(const std::vector<LauncherProgramResolver::Program>& programs, std::vector<const LauncherProgramResolver::Program*>& into)
{
    // The pointers lead into the caller's vector, which must outlive them unchanged. A program
    // comes before what it is handed, and namedPrograms() relies on that order when it takes the
    // first likely program as the launcher's own.
    for (const LauncherProgramResolver::Program& program : programs) {
        if (program.file)
            into.push_back(&program);
        addFolderReached(program.handed, into);
    }
}

const char* refusalReason(AppFolderClimb::Reason reason)
{
    switch (reason) {
    case AppFolderClimb::Reason::program: return "another program";
    case AppFolderClimb::Reason::launched: return "another launcher's file";
    case AppFolderClimb::Reason::command: return "a command's program";
    case AppFolderClimb::Reason::unnamed: return "nothing of the application names it";
    case AppFolderClimb::Reason::folder: return "it holds what is not the application's";
    case AppFolderClimb::Reason::link: return "a link elsewhere";
    case AppFolderClimb::Reason::untold: return "what it holds could not be told";
    }
    // Reached only by a value outside the enumerators above; leaving out a default lets the
    // compiler warn when a new reason has no text.
    return "";
}

} // namespace

// Both lists are filled inside the one call guarded by the flag and only read afterwards, so they
// need no other lock. The const methods can fill them because the check holds them through a
// pointer.
struct SystemFolderCheck::Read {
    std::once_flag once;
    std::vector<LauncherReading> launchers;
    std::vector<std::string> links; // where the program folders' links lead (link-free)
};

SystemFolderCheck::SystemFolderCheck(FileURL systemRoot, std::uint32_t trustedOwner)
    : systemRoot_(std::move(systemRoot)), rootPieces_(SafetyBlocklistRules::pathPieces(systemRoot_)), trustedOwner_(trustedOwner),
      read_(std::make_shared<Read>())
{
}

std::optional<std::string> SystemFolderCheck::refusal(const std::string& path) const
{
    const std::vector<std::string> pieces = SafetyBlocklistRules::pathPieces(FileURL::fromNative(path));
    // The path must be the root's pieces, then "opt", then one name. With "/" as root, "/opt/foo"
    // has 0 + 2 pieces and goes on, while "/opt/foo/lib" has three and is left without an opinion.
    if (pieces.size() != rootPieces_.size() + 2 || !std::equal(rootPieces_.begin(), rootPieces_.end(), pieces.begin())
        || pieces[rootPieces_.size()] != "opt" || FolderNames::isHidden(pieces.back()) || pieces.back() == "..")
        return std::nullopt;
    const OwnedDescriptor opt = openSystemFolder(systemRoot_.appendingNative("opt"));
    struct stat st {};
    // The entry is looked at without following it, so a link in opt that leads to a folder is not
    // judged as one.
    if (!opt || ::fstatat(opt.get(), pieces.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    // The files launchers reach are compared with their links resolved, so the folder needs its
    // resolved spelling too.
    const auto folder = followedSystemPath(path);
    if (!folder)
        return std::nullopt;
    const Named named = namedPrograms(*folder, path);
    // This comes before any program is counted: with one launcher untold, the lists below could
    // miss a second application.
    if (named.untold)
        return "The launcher " + *named.untold + " names something inside it, and what it starts there cannot be told.";
    // The programs launchers start inside it: two of them are two applications.
    std::vector<std::string> programs;
    for (const std::vector<std::string>& reached : named.launchers) {
        // namedPrograms() puts a likely program first where it finds one, but a list without any
        // still begins with some other file, so the test is repeated. Several launchers of the
        // same program count once.
        if (!reached.empty() && mayBeProgramFile(reached.front())
            && std::find(programs.begin(), programs.end(), reached.front()) == programs.end())
            programs.push_back(reached.front());
    }
    if (programs.size() > 1)
        return "It holds the programs of more than one application: " + programs[0] + " and " + programs[1] + '.';
    std::vector<std::string> starts = programs;
    // With no program named by a launcher, the starting points are guessed: first the files that
    // commands link to, then the shallowest programs found. The order matters because the cut to
    // sixteen drops from the end.
    if (starts.empty()) {
        for (const std::string& target : named.links) {
            if (liesInFolder(target, *folder) && mayBeProgramFile(target) && std::find(starts.begin(), starts.end(), target) == starts.end())
                starts.push_back(target);
        }
        const auto unnamed = AppFolderClimb::shallowestPrograms(FileURL::fromNative(*folder), AppFolderClimb::Limits());
        // A failed search is a refusal only when the links gave nothing either; otherwise the
        // climb goes on from the linked programs.
        if (!unnamed && starts.empty())
            return "What it holds could not be told.";
        for (const FileURL& program : unnamed.value_or(std::vector<FileURL>())) {
            if (std::find(starts.begin(), starts.end(), program.native()) == starts.end())
                starts.push_back(program.native());
        }
        if (starts.size() > mostStarts)
            starts.resize(mostStarts);
    }
    // The search worked and found no program, so there is nothing to climb from. climbRefusal()
    // reads starts.front() and must not be handed an empty list.
    if (starts.empty())
        return std::nullopt;
    return climbRefusal(*folder, starts, named);
}

std::optional<std::string> SystemFolderCheck::climbRefusal(const std::string& folder, const std::vector<std::string>& starts,
                                                          const Named& named) const
{
    // The climbs end at this folder, and one that takes in the whole of it settles the question.
    const FileURL top = FileURL::fromNative(folder);
    const std::uint32_t owner = trustedOwner_;
    std::optional<AppFolderClimb::Result> first;
    for (const std::string& start : starts) {
        // What the launchers of this program hand it there is its own; anything else they name is
        // another's.
        AppFolderClimb::Evidence evidence;
        evidence.systemRoot = systemRoot_;
        evidence.commands = named.links;
        evidence.trusted = [owner](const struct stat& st) { return RootOwnedPath::isTrusted(st, owner); };
        // If one launcher reaches {run, data} and another {manual}, a climb from run gets data as
        // named and manual as launched. The start itself is skipped in its own list, hence the
        // index from 1.
        for (const std::vector<std::string>& reached : named.launchers) {
            const bool own = !reached.empty() && reached.front() == start;
            for (std::size_t i = own ? 1 : 0; i < reached.size(); ++i) {
                if (own)
                    evidence.named.push_back(FileURL::fromNative(reached[i]));
                else
                    evidence.launched.push_back(reached[i]);
            }
        }
        const auto climbed = AppFolderClimb::climbFrom(FileURL::fromNative(start), top, evidence);
        // One start whose climb reaches the top unstopped is enough, so the remaining starts are
        // not tried.
        if (climbed && !climbed->stopped && climbed->folder == top)
            return std::nullopt;
        // Only the first climb that gave a result is kept, to explain the refusal if no start
        // succeeds.
        if (!first)
            first = climbed;
    }
    // Without a recorded stop there are no entries to list, so the text can only say that the rest
    // is unknown.
    if (!first || !first->stopped)
        return "What it holds beside " + starts.front() + " could not be told.";
    std::string kept;
    for (const AppFolderClimb::Kept& entry : first->stopped->kept)
        kept += (kept.empty() ? "" : ", ") + entry.entry.native() + " (" + refusalReason(entry.reason) + ')';
    return "It holds what is not the application's of " + starts.front() + ": " + kept + '.';
}

// Each system launcher read once, as the user side reads one, and through a wrapper script root
// alone can change, the programs its lines start: what it reaches and the text that may name a
// folder (its words, Path=, TryExec and its scripts' lines).
const std::vector<SystemFolderCheck::LauncherReading>& SystemFolderCheck::launchers() const
{
    // Threads that arrive during the first reading wait for it to end. Launchers and links are
    // filled in the same call, so whoever has called launchers() may read both.
    std::call_once(read_->once, [this] {
        for (const char* launchers : AdministratorPlaces::packageLauncherFolders) {
            const FileURL place = systemRoot_.appendingNative(launchers);
            if (const OwnedDescriptor opened = openSystemFolder(place))
                forEachLauncher(opened.get(), place.native(), AdministratorPlaces::deepestLauncherFolders,
                                [&](const QByteArray& text, const std::string& launcher) { readLauncher(text, launcher); });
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
                // Only links matter here: a program file lying in a search path folder itself says
                // nothing about opt. A link such as /usr/bin/foo to /opt/foo/run is stored as its
                // target, and one that leads nowhere is dropped.
                const bool link = types[i] == DT_LNK
                    || (types[i] == DT_UNKNOWN && ::fstatat(opened.get(), names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
                        && S_ISLNK(st.st_mode));
                if (link) {
                    if (auto target = followedSystemPath(place + '/' + names[i]))
                        read_->links.push_back(std::move(*target));
                }
            }
        }
    });
    return read_->launchers;
}

// Appends to the shared reading without a lock of its own, so it may run only inside the guarded
// call in launchers().
void SystemFolderCheck::readLauncher(const QByteArray& text, const std::string& launcher) const
{
    const auto entry = DesktopEntry::parse(text, DesktopEntry::Keys::unlocalized);
    if (!entry)
        return;
    // Empty for the real root, so that putting it before an absolute path does not double the
    // slash.
    const std::string root = systemRoot_.native() == "/" ? std::string() : systemRoot_.native();
    LauncherReading reading{launcher, {}, {}};
    const QStringList arguments = entry->execArguments().value_or(QStringList());
    const QString workingPath = entry->value(QStringLiteral("Path")).value_or(QString()).trimmed();
    // A relative Path= gives no working folder, though its text still goes into the words searched
    // for the folder's name.
    const std::optional<FileURL> working =
        workingPath.startsWith(u'/') ? std::optional(FileURL::fromNative(root + workingPath.toStdString())) : std::nullopt;
    // The line breaks keep the parts apart, so that the end of one and the start of the next
    // cannot read as a single path.
    reading.words = arguments.join(u' ') + u'\n' + workingPath + u'\n' + entry->value(QStringLiteral("TryExec")).value_or(QString());
    const auto note = [&](const FileURL& file, bool started) {
        // The path is kept as written and as resolved; the second is none when the file does not
        // exist. The flag tells a file that is started from one that is merely named.
        reading.reached.push_back({file.native(), followedSystemPath(file.native()), started});
    };
    const LauncherProgramResolver resolver(FileURL(), PlatformLocations::systemProgramFolders(systemRoot_));
    const std::vector<LauncherProgramResolver::Program> programs = resolver.programs(arguments, working);
    std::vector<const LauncherProgramResolver::Program*> reached;
    addFolderReached(programs, reached);
    for (const LauncherProgramResolver::Program* program : reached) {
        note(*program->file, true);
        const auto script = BoundedFileReader::read(*program->file, WrapperScript::largestScript, nullptr, RegularFile::Links::followed);
        const auto lines = script ? WrapperScript::shellLines(*script) : std::nullopt;
        if (!lines)
            continue;
        // Added before the ownership test on purpose of order: a script that fails the test still
        // counts as naming the folder, although the programs it starts are not followed. Such a
        // launcher can then end up untold, which leads to a refusal.
        reading.words += u'\n' + *lines;
        const std::string& path = program->file->native();
        // The path is handed over as the system names it: with the root /srv/image,
        // /srv/image/usr/bin/foo becomes /usr/bin/foo.
        const auto trusted = RootOwnedPath::reach(systemRoot_, trustedOwner_, !root.empty() && path.starts_with(root + '/') ? path.substr(root.size()) : path);
        if (!trusted || !trusted->trusted)
            continue;
        const std::vector<LauncherProgramResolver::Program> started = WrapperScript::programsOf(resolver, *lines, *program->file, program->arguments);
        std::vector<const LauncherProgramResolver::Program*> inScript;
        addFolderReached(started, inScript);
        // Programs found in a script are noted but not read as scripts in turn, so the reading
        // goes one wrapper deep.
        for (const LauncherProgramResolver::Program* inner : inScript)
            note(*inner->file, true);
    }
    // Noted last and as not started: they can add files inside the folder, but cannot settle what
    // the launcher starts there.
    for (const QString& other : LauncherTargets::namedPrograms(*entry))
        note(FileURL::fromPath(other), false);
    read_->launchers.push_back(std::move(reading));
}

SystemFolderCheck::Named SystemFolderCheck::namedPrograms(const std::string& folder, const std::string& spelled) const
{
    Named named;
    const std::string root = systemRoot_.native() == "/" ? std::string() : systemRoot_.native();
    // As the system names it (a launcher's Path= is taken below the system root) and as reached.
    const std::string system = !root.empty() && spelled.starts_with(root + '/') ? spelled.substr(root.size()) : spelled;
    // With the root /srv/image, the folder is looked for both as /srv/image/opt/foo and as
    // /opt/foo, the form a launcher's own text uses.
    const std::vector<QString> spellings{QString::fromStdString(folder), QString::fromStdString(spelled), QString::fromStdString(system)};
    for (const LauncherReading& launcher : launchers()) {
        // A program the launcher starts inside the folder tells what it starts there (a path inside
        // it that leads nowhere starts nothing there); one naming the folder must be told so.
        bool told = false;
        std::vector<std::string> inside;
        for (const ReachedFile& file : launcher.reached) {
            told = told || (file.started && (liesInFolder(file.written, folder) || liesInFolder(file.written, spelled)));
            // The resolved path decides what lies inside, so a launcher that starts /usr/bin/foo,
            // a link to /opt/foo/run, counts as reaching run.
            if (file.real && liesInFolder(*file.real, folder)) {
                told = told || file.started;
                if (std::find(inside.begin(), inside.end(), *file.real) == inside.end())
                    inside.push_back(*file.real);
            }
        }
        // Tested before launchers with nothing inside are skipped, because an untold launcher may
        // well have reached no file there. The first one found is enough for the message.
        if (mentions(launcher.words, spellings) && !told && !named.untold)
            named.untold = launcher.path;
        if (inside.empty())
            continue;
        // Its program first: the first file it reaches there that may be one.
        const auto program = std::find_if(inside.begin(), inside.end(), [](const std::string& file) { return mayBeProgramFile(file); });
        // Moves the program to the front and keeps the order of the rest: {data, run, help}
        // becomes {run, data, help}. refusal() and climbRefusal() both take front() as the
        // launcher's program.
        if (program != inside.end())
            std::rotate(inside.begin(), program, program + 1);
        named.launchers.push_back(std::move(inside));
    }
    // The links are filled by the launchers() call above, so this loop must stay after it.
    for (const std::string& target : read_->links) {
        if (liesInFolder(target, folder))
            named.links.push_back(target);
    }
    return named;
}
