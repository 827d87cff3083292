/*
 * Decides which folders and entries of a hand-installed program can be removed, starting at the
 * program's folder and going up to a given top folder. climbFrom first resolves every path,
 * because the later string comparisons only hold between link-free paths, and then has one Judge
 * examine a level at a time, deepest first. Each level rests on the one below it, whose folder is
 * skipped as already decided, so the order of calls matters. The Judge's entry budget and its list
 * of files run by other launchers carry over from level to level. A separate breadth-first search
 * finds the programs nearest to a folder's surface.
 */
#include "NimbraCore/Uninstaller/Inventory/AppFolderClimb.h"

#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Programs/ExecutableFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>

namespace {

using ClimbReason = AppFolderClimb::Reason;
using ClimbKept = AppFolderClimb::Kept;

std::optional<std::string> climbRealPath(const std::string& path)
{
    // With a null buffer realpath allocates the result with malloc, so it has to be released with
    // free and not delete. A path that leads nowhere gives null, which becomes no value.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::optional<std::string>(resolved.get()) : std::nullopt;
}

bool climbStrictlyIn(const std::string& path, const std::string& folder)
{
    // The slash test keeps siblings apart: for the folder "/opt/app", "/opt/apple" fails because
    // position 8 holds "l", while "/opt/app/x" passes. The length test rules out the folder
    // itself, with or without a trailing slash. The folder must be passed without one.
    return path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == '/';
}

// The folders from `top` down to `start` through the link-free path: as the caller spelled `top`,
// and link-free; false when `start` is no folder at or below `top` once links are followed.
bool wayDown(const FileURL& start, const FileURL& top, std::vector<FileURL>& spelled, std::vector<std::string>& real)
{
    const auto realTop = climbRealPath(top.native());
    const auto realStart = climbRealPath(start.native());
    struct stat st {};
    if (!realTop || !realStart || ::stat(realStart->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // A start folder reached through a link that leads out of top is refused here, since no chain
    // of folders joins the two.
    if (*realStart != *realTop && !climbStrictlyIn(*realStart, *realTop))
        return false;
    spelled = {top};
    real = {*realTop};
    // With top "/opt/app" and start "/opt/app/lib/bin" this is "lib/bin", and the loop adds "lib"
    // and then "bin", giving three levels in both lists. When both are the same folder it is
    // empty, and each list holds top alone.
    const std::string below = *realStart == *realTop ? std::string() : realStart->substr(realTop->size() + 1);
    for (std::size_t from = 0; from < below.size();) {
        // For the last name find returns npos, which min turns into the end of the string; from
        // then passes the end and the loop stops.
        const std::size_t slash = std::min(below.find('/', from), below.size());
        const std::string_view name = std::string_view(below).substr(from, slash - from);
        spelled.push_back(spelled.back().appendingNative(name));
        real.push_back(real.back() + '/' + std::string(name));
        from = slash + 1;
    }
    return true;
}

// Sorting is what allows the binary searches in holds and noteLaunchedWithin. The paths must
// already be link-free, as they are compared as text; top itself is left out.
std::vector<std::string> sortedInside(const std::vector<std::string>& paths, const std::string& top)
{
    std::vector<std::string> inside;
    for (const std::string& path : paths) {
        if (climbStrictlyIn(path, top))
            inside.push_back(path);
    }
    std::sort(inside.begin(), inside.end());
    inside.erase(std::unique(inside.begin(), inside.end()), inside.end());
    return inside;
}

bool holds(const std::vector<std::string>& sorted, const std::string& path)
{
    return std::binary_search(sorted.begin(), sorted.end(), path);
}

// One climb's judging: what it may still look at, and what it met.
class Judge {
public:
    Judge(const InstallationEvidence& evidence, std::string top, std::vector<std::string> launched, std::vector<std::string> commands,
          std::vector<std::string> ownLaunched, AppFolderClimb::Limits limits)
        : evidence_(evidence), top_(std::move(top)), launched_(std::move(launched)), commands_(std::move(commands)),
          ownLaunched_(std::move(ownLaunched)), limits_(limits), left_(limits.entries)
    {
    }

    // An unreadable folder leaves both lists empty, just like a folder with no entries, so callers
    // must look at unreadable before they take an empty kept to mean that everything goes.
    struct Verdict {
        // The entries that are the application's, by their path below the folder: its own entries,
        // and inside each entry that is not wholly its own, what is.
        std::vector<std::string> own;
        std::vector<ClimbKept> kept; // spelled below the folder's spelling
        bool unreadable = false;
    };

    // The entries of the folder `path` (link-free, spelled `spelled`) but `wayDown`, which the
    // folder below decided.
    Verdict level(const std::string& path, const FileURL& spelled, const std::string& wayDown)
    {
        Verdict verdict;
        // Kept as a full path so that links beside it can be compared with it: for "/opt/app" and
        // "2.1" this is "/opt/app/2.1". It is empty for the program's own folder, which has no
        // level below it.
        wayDown_ = wayDown.empty() ? std::string() : path + '/' + wayDown;
        const OwnedDescriptor dir(::open(path.c_str(), noFollowFolderFlags));
        std::vector<std::string> names;
        std::vector<unsigned char> types;
        if (!dir || FolderNames::listSorted(dir.get(), names, &types) != 0) {
            verdict.unreadable = true;
            return verdict;
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == wayDown)
                continue;
            ClimbReason why = ClimbReason::unnamed;
            std::vector<std::string> ownInside;
            if (entry(dir.get(), path + '/' + names[i], names[i], 0, why, ownInside)) {
                verdict.own.push_back(names[i]);
                continue;
            }
            verdict.kept.push_back({spelled.appendingNative(names[i]), why});
            // A folder that stays can still give up part of its content. If "lib" holds the
            // application's "a.so" and a stray note, kept gets "lib" with the reason folder, and
            // own gets "lib/a.so".
            for (const std::string& inner : ownInside)
                verdict.own.push_back(names[i] + '/' + inner);
        }
        return verdict;
    }

    [[nodiscard]] const std::vector<std::string>& launchedInside() const { return launchedInside_; }

private:
    // Either kind of evidence is enough to claim a single path, but only vouches lets entry take a
    // folder without looking inside.
    bool isOwnNamed(const std::string& path) const { return evidence_.names(path) || evidence_.vouches(path); }

    // Whether the entry `name` of the open folder, at the link-free `path`, is the application's;
    // `why` says why not, and for a folder, `ownInside` what in it is (by its path below it).
    bool entry(int folderFd, const std::string& path, const std::string& name, int depth, ClimbReason& why,
               std::vector<std::string>& ownInside)
    {
        // Once the budget is spent every further entry is kept as untold, so running out can only
        // make less go, not more.
        if (left_ == 0) {
            why = ClimbReason::untold;
            return false;
        }
        --left_;
        struct stat st {};
        if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            why = ClimbReason::untold;
            // An entry that vanished after the folder was listed holds nothing back and counts as
            // the application's. Any other failure keeps it, as nothing is known about it.
            return errno == ENOENT;
        }
        // This comes before the tests that accept an entry, so that a file another launcher runs
        // is either kept or, where the application's own evidence claims it, noted for the result.
        if (holds(launched_, path) && !holds(ownLaunched_, path)) {
            if (!isOwnNamed(path)) {
                why = ClimbReason::launched;
                return false;
            }
            launchedInside_.push_back(path);
        }
        if (evidence_.vouches(path)) {
            // The folder is accepted unopened, so entry will not meet the files in it; those other
            // launchers run have to be looked up in the sorted list instead.
            if (S_ISDIR(st.st_mode))
                noteLaunchedWithin(path);
            return true;
        }
        // Tested before names, so a folder that is named but not vouched for is still judged by
        // its content.
        if (S_ISDIR(st.st_mode))
            return folder(folderFd, path, name, depth, why, ownInside);
        if (S_ISLNK(st.st_mode)) {
            // A link to what goes ("current" of a versioned folder) would lead nowhere without it.
            const auto target = climbRealPath(path);
            // Set before the outcome is known; callers read it only when the answer is false. A
            // link "current" to "2.1" goes when "2.1" is the folder the climb came up from, or
            // when evidence covers the target. A dangling link stays.
            why = ClimbReason::link;
            return target && climbStrictlyIn(*target, top_)
                && (isOwnNamed(*target) || (!wayDown_.empty() && (*target == wayDown_ || climbStrictlyIn(*target, wayDown_))));
        }
        if (evidence_.names(path))
            return true;
        // The first match wins: an executable that the search path links to is reported as a
        // command, not as a program. Only regular files are tried as programs, so sockets and
        // devices end as unnamed.
        why = holds(commands_, path)                                       ? ClimbReason::command
            : S_ISREG(st.st_mode) && ExecutableFile::mayBeProgramAt(folderFd, name.c_str()) ? ClimbReason::program
                                                                                            : ClimbReason::unnamed;
        return false;
    }

    // A folder nothing names whole: the application's where every entry in it is.
    bool folder(int parentFd, const std::string& path, const std::string& name, int depth, ClimbReason& why,
                std::vector<std::string>& ownInside)
    {
        // Entries of a judged level have depth 0, so with a limit of 32 folders at depths 0 to 31
        // are opened and one at depth 32 is kept as untold.
        if (depth >= limits_.depth) {
            why = ClimbReason::untold;
            return false;
        }
        const OwnedDescriptor dir(::openat(parentFd, name.c_str(), noFollowFolderFlags));
        std::vector<std::string> names;
        if (!dir || FolderNames::listSorted(dir.get(), names) != 0) {
            why = ClimbReason::untold;
            return false;
        }
        bool own = true;
        bool untold = true;
        std::vector<std::string> ownEntries;
        for (const std::string& inner : names) {
            ClimbReason innerWhy = ClimbReason::unnamed;
            std::vector<std::string> deeper;
            if (entry(dir.get(), path + '/' + inner, inner, depth + 1, innerWhy, deeper)) {
                ownEntries.push_back(inner);
                continue;
            }
            own = false;
            // Stays true only while every entry that was refused is untold. One unreadable entry
            // alone makes the folder untold; add a document beside it and the reason becomes
            // folder.
            untold = untold && innerWhy == ClimbReason::untold;
            for (const std::string& deep : deeper)
                ownEntries.push_back(inner + '/' + deep);
            if (left_ == 0)
                break;
        }
        why = untold ? ClimbReason::untold : ClimbReason::folder;
        // Where it is not wholly the application's, what in it is goes on its own; where the limits
        // were met, nothing of it.
        if (!own && left_ > 0)
            ownInside = std::move(ownEntries);
        return own;
    }

    void noteLaunchedWithin(const std::string& folder)
    {
        // The trailing slash keeps "lib64" out of the matches for "lib" and makes the matching
        // paths stand next to each other in sorted order, so the loop can stop at the first that
        // differs.
        const std::string prefix = folder + '/';
        for (auto it = std::lower_bound(launched_.begin(), launched_.end(), prefix); it != launched_.end() && it->starts_with(prefix); ++it) {
            if (!holds(ownLaunched_, *it))
                launchedInside_.push_back(*it);
        }
    }

    // Held by reference: the evidence must outlive the Judge.
    const InstallationEvidence& evidence_;
    std::string top_;
    std::vector<std::string> launched_;
    std::vector<std::string> commands_;
    std::vector<std::string> ownLaunched_;
    AppFolderClimb::Limits limits_;
    // Counts down over all levels of one climb, not per folder; the entry on the way down is
    // skipped before it would be counted.
    std::size_t left_;
    std::string wayDown_; // the link-free folder below the one judged, which goes
    std::vector<std::string> launchedInside_;
};

// Files that cannot be resolved are dropped. The order and any duplicates stay as given, so a
// caller that searches the result must sort it first.
std::vector<std::string> linkFreeOf(const std::vector<FileURL>& files)
{
    std::vector<std::string> paths;
    for (const FileURL& file : files) {
        if (auto real = climbRealPath(file.native()))
            paths.push_back(std::move(*real));
    }
    return paths;
}

} // namespace

std::optional<AppFolderClimb::Result> AppFolderClimb::climbFrom(const FileURL& program, const FileURL& top, const Evidence& evidence,
                                                                Limits limits)
{
    std::vector<FileURL> spelled;
    std::vector<std::string> real;
    const auto realProgram = climbRealPath(program.native());
    // The folder is taken from the program's path as written, while the program itself is resolved
    // separately. A program that is a link is therefore judged in the folder holding the link.
    if (!realProgram || !wayDown(program.deletingLastComponent(), top, spelled, real))
        return std::nullopt;
    const std::string& realTop = real.front();
    // Deepest first, the reverse of real, so levels.front() is the program's own folder below.
    std::vector<std::string> levels(real.rbegin(), real.rend());
    std::vector<std::string> named = linkFreeOf(evidence.named);
    // A root that resolves to "/" is passed on as an empty string, the same as no root at all.
    const auto realRoot = evidence.systemRoot.isEmpty() ? std::nullopt : climbRealPath(evidence.systemRoot.native());
    const InstallationEvidence reading({realTop, levels, *realProgram, named, linkFreeOf(evidence.runWhole), evidence.trusted,
                                        realRoot && *realRoot != "/" ? *realRoot : std::string(), linkFreeOf(evidence.installedWith)});
    // The application's own program and what its launchers name are no other application's.
    std::vector<std::string> ownLaunched = named;
    // Without these, another launcher for the same program would make it look like a foreign one
    // and keep its folder.
    ownLaunched.push_back(*realProgram);
    std::sort(ownLaunched.begin(), ownLaunched.end());
    Judge judge(reading, realTop, sortedInside(evidence.launched, realTop), sortedInside(evidence.commands, realTop),
                std::move(ownLaunched), limits);

    Result result;
    const FileURL& ownFolder = spelled.back();
    Judge::Verdict own = judge.level(levels.front(), ownFolder, std::string());
    // From here on a set stopped means that parts is not empty: its first element is the program,
    // or the widest whole folder when the stop comes higher up.
    if (own.unreadable || !own.kept.empty()) {
        // Its own folder stays: the program goes with what the evidence names beside it; where
        // nothing of the folder could be told, with what its launchers name.
        result.parts.push_back(ownFolder.appendingNative(program.lastComponentNative()));
        const std::string programName = realProgram->substr(realProgram->rfind('/') + 1);
        for (const std::string& name : own.own) {
            if (name != programName)
                result.parts.push_back(ownFolder.appendingNative(name));
        }
        if (own.unreadable) {
            for (const std::string& path : named) {
                // Only files directly in the folder qualify: for "/opt/app" the last slash of
                // "/opt/app/data.bin" is at 8, the folder's length, while that of "/opt/app/lib/x"
                // lies further on. The listing failed, so named paths are all there is to go by.
                if (path.rfind('/') == levels.front().size() && path.starts_with(levels.front() + '/'))
                    result.parts.push_back(ownFolder.appendingNative(path.substr(levels.front().size() + 1)));
            }
            own.kept = {{ownFolder, ClimbReason::untold}};
        }
        result.stopped = Stop{ownFolder, std::move(own.kept)};
    } else {
        result.folder = ownFolder;
    }
    // Up to the folder directly in the place: each folder goes whole while every entry in it does;
    // once one stays, what the evidence names in it and in the folders above goes on its own.
    for (std::size_t taken = spelled.size() - 1; taken > 0; --taken) {
        const FileURL& parent = spelled[taken - 1];
        Judge::Verdict above = judge.level(real[taken - 1], parent, spelled[taken].lastComponentNative());
        if (!result.stopped && !above.unreadable && above.kept.empty()) {
            result.folder = parent;
            continue;
        }
        // Only the first folder that stays is reported. The loop still goes on to top for the
        // entries that evidence claims there, but what those higher folders keep is not recorded.
        if (!result.stopped) {
            result.parts.push_back(spelled[taken]);
            result.stopped = Stop{parent, above.unreadable ? std::vector<ClimbKept>{{parent, ClimbReason::untold}} : std::move(above.kept)};
        }
        for (const std::string& name : above.own)
            result.parts.push_back(parent.appendingNative(name));
    }
    // Every level went whole, so folder has reached top and replaces any list of single parts.
    if (!result.stopped)
        result.parts = {*result.folder};
    // These paths are link-free, unlike folder and parts, which keep the caller's spelling of top.
    // Repeats are dropped while the order of discovery is kept.
    for (const std::string& path : judge.launchedInside()) {
        const FileURL file = FileURL::fromNative(path);
        if (std::find(result.launchedInside.begin(), result.launchedInside.end(), file) == result.launchedInside.end())
            result.launchedInside.push_back(file);
    }
    return result;
}

std::optional<AppFolderClimb::Result> AppFolderClimb::climbFrom(const FileURL& program, const FileURL& top, const Evidence& evidence)
{
    return climbFrom(program, top, evidence, Limits());
}

// Searches one depth at a time and finishes the whole level before answering, so programs in
// sibling folders are returned together and deeper ones are left out.
std::optional<std::vector<FileURL>> AppFolderClimb::shallowestPrograms(const FileURL& top, Limits limits)
{
    std::vector<FileURL> level{top};
    std::size_t left = limits.entries;
    for (int depth = 0; !level.empty() && depth <= limits.depth; ++depth) {
        std::vector<FileURL> programs;
        std::vector<FileURL> next;
        for (const FileURL& folder : level) {
            const OwnedDescriptor dir(::open(folder.c_str(), noFollowFolderFlags));
            std::vector<std::string> names;
            std::vector<unsigned char> types;
            // One folder that cannot be listed voids the whole answer, as it might hold a program.
            // The count is compared before it is subtracted because left is unsigned and would
            // wrap around; a folder that uses up exactly what is left still passes.
            if (!dir || FolderNames::listSorted(dir.get(), names, &types) != 0 || names.size() > left)
                return std::nullopt;
            left -= names.size();
            for (std::size_t i = 0; i < names.size(); ++i) {
                struct stat st {};
                if (::fstatat(dir.get(), names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                if (S_ISDIR(st.st_mode))
                    next.push_back(folder.appendingNative(names[i]));
                else if (S_ISREG(st.st_mode) && ExecutableFile::mayBeProgramAt(dir.get(), names[i].c_str()))
                    programs.push_back(folder.appendingNative(names[i]));
            }
        }
        if (!programs.empty())
            return programs;
        level = std::move(next);
    }
    // No folders left means that all of it was searched and no program found, which gives an empty
    // list. Folders still waiting mean the depth limit ended the search, so nothing can be said.
    return level.empty() ? std::optional(std::vector<FileURL>()) : std::nullopt;
}
