#include "NimbraCore/Platform/Processes/ProcessUsageTable.h"

#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"
#include "NimbraCore/Platform/Processes/CommandLineWords.h"
#include "NimbraCore/Platform/Processes/OpenFileTable.h"

#include <algorithm>
#include <array>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr std::string_view deletedTargetMark = " (deleted)";
// A longer command line or environment is read to this length.
constexpr std::size_t argumentsLimit = 256 * 1024;
// The maps of the largest programs (a browser's) take a few MB.
constexpr std::size_t mapsLimit = std::size_t(32) << 20;

using Listing = std::unique_ptr<DIR, DirCloser>;

std::optional<std::string> procLinkTarget(int folder, const char* name)
{
    std::array<char, 4096> buffer; // filled by readlinkat up to the length it answers
    const ssize_t n = ::readlinkat(folder, name, buffer.data(), buffer.size());
    if (n <= 0 || std::size_t(n) == buffer.size() || buffer[0] != '/')
        return std::nullopt;
    return std::string(buffer.data(), std::size_t(n));
}

// A link's target as it stands (a namespace's "mnt:[4026531841]" included).
std::optional<std::string> linkText(int folder, const char* name)
{
    std::array<char, 256> buffer; // filled by readlinkat up to the length it answers
    const ssize_t n = ::readlinkat(folder, name, buffer.data(), buffer.size());
    if (n <= 0 || std::size_t(n) == buffer.size())
        return std::nullopt;
    return std::string(buffer.data(), std::size_t(n));
}

std::vector<std::string_view> nulSeparated(std::string_view text)
{
    std::vector<std::string_view> parts;
    while (!text.empty()) {
        const std::size_t end = text.find('\0');
        parts.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return parts;
}

// The variables whose values list folders or files a program loads from: a process with one of
// them uses what it names (a virtual environment's packages, a project's classes or libraries).
constexpr std::string_view searchVariables[] = {
    "PYTHONPATH", "PYTHONHOME", "VIRTUAL_ENV", "CONDA_PREFIX", "CLASSPATH", "NODE_PATH", "LD_LIBRARY_PATH",
    "LD_PRELOAD", "PERL5LIB", "PERLLIB", "RUBYLIB", "GEM_HOME", "GEM_PATH", "JAVA_HOME", "CARGO_TARGET_DIR",
};

// What the processes of one reading share: programs already looked up on a search path, links
// already resolved, mount tables already compared with this process's own.
struct ReadingShare {
    const std::vector<std::string>& ownPrograms;
    std::optional<std::string> ownMountinfo;
    std::unordered_map<std::string, bool> executables;
    std::unordered_map<std::string, std::string> resolved;
    std::unordered_map<std::string, std::shared_ptr<const MountAliases>> aliases;

    bool isExecutableFile(const std::string& path)
    {
        const auto [known, added] = executables.try_emplace(path, false);
        if (added) {
            struct stat st {};
            known->second = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
        }
        return known->second;
    }

    const std::string& resolvedPath(const std::string& path)
    {
        const auto [known, added] = resolved.try_emplace(path);
        if (added)
            known->second = OpenFileTable::resolvedPath(FileURL::fromNative(path));
        return known->second;
    }

    // This process's mount namespace (<root>/self/ns/mnt): a process in the same one has the
    // same mounts, and its table need not be read.
    std::optional<std::string> ownNamespace;

    const MountAliases* aliasesFor(std::string mountinfo)
    {
        if (!ownMountinfo)
            return nullptr;
        auto [known, added] = aliases.try_emplace(std::move(mountinfo));
        if (added)
            known->second = std::make_shared<const MountAliases>(known->first, *ownMountinfo);
        return known->second->isIdentity() ? nullptr : known->second.get();
    }
};

// A relative path as text without "." parts; none when it climbs out with "..".
std::optional<std::string> unanchoredPath(std::string_view path)
{
    std::string normal;
    std::string_view rest = path;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (part == "..")
            return std::nullopt;
        if (!part.empty() && part != ".")
            normal.append(normal.empty() ? "" : "/").append(part);
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    return normal.find('/') == std::string::npos ? std::nullopt : std::optional(normal);
}

// What one process's entries tell, gathered into its usage.
class ProcessReading {
public:
    ProcessReading(int folder, ProcessUsage& usage, ReadingShare& share) : folder_(folder), usage_(usage), share_(share) {}

    // False for a process of Korvane's own programs, which is not read further.
    bool read()
    {
        if (const auto comm = KernelFiles::readAt(folder_, "comm", 256))
            usage_.name = std::string(KernelFiles::trimmed(*comm));
        if (auto executable = procLinkTarget(folder_, "exe")) {
            if (executable->ends_with(deletedTargetMark))
                executable->resize(executable->size() - deletedTargetMark.size());
            if (std::find(share_.ownPrograms.begin(), share_.ownPrograms.end(), *executable) != share_.ownPrograms.end())
                return false;
            usage_.paths.push_back(std::move(*executable));
        }
        workingFolder_ = procLinkTarget(folder_, "cwd");
        if (workingFolder_ && workingFolder_->ends_with(deletedTargetMark))
            workingFolder_.reset();
        if (workingFolder_)
            usage_.paths.push_back(*workingFolder_);
        environ_ = KernelFiles::readAt(folder_, "environ", argumentsLimit);
        readCommandLine();
        readSearchVariables();
        descriptorsRead_ = readDescriptors();
        if (const auto maps = KernelFiles::readAt(folder_, "maps", mapsLimit)) {
            for (std::string& path : ProcessUsageTable::mappedPaths(*maps))
                usage_.paths.push_back(std::move(path));
        }
        addAliases();
        sortedUnique(usage_.paths);
        sortedUnique(usage_.unanchored);
        return true;
    }

    [[nodiscard]] bool descriptorsRead() const { return descriptorsRead_; }

private:
    static void sortedUnique(std::vector<std::string>& texts)
    {
        std::sort(texts.begin(), texts.end());
        texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    }

    void readCommandLine()
    {
        const auto text = KernelFiles::readAt(folder_, "cmdline", argumentsLimit);
        const std::vector<std::string_view> arguments = text ? nulSeparated(*text) : std::vector<std::string_view>{};
        if (arguments.empty() || arguments.front().empty())
            return;
        // A program that rewrote its title (npm exec) leaves its whole command line in the first
        // argument, its words separated by blanks: the first word is then the program.
        std::vector<std::string> texts;
        std::vector<std::string> titleWords;
        if (arguments.front().find(' ') != std::string_view::npos) {
            titleWords = CommandLineWords::shellWords(arguments.front());
            CommandLineWords::appendPathTexts(arguments.front(), texts);
            if (titleWords.empty())
                return;
        }
        const std::string_view program = titleWords.empty() ? arguments.front() : std::string_view(titleWords.front());
        if (usage_.name.empty())
            usage_.name = std::string(program.substr(program.rfind('/') + 1));
        if (program.find('/') == std::string_view::npos)
            addWithResolution(foundOnSearchPath(program));
        else
            addNamed(program);
        for (std::size_t i = 1; i < arguments.size(); ++i)
            CommandLineWords::appendPathTexts(arguments[i], texts);
        for (const std::string& named : texts)
            addNamed(named);
    }

    // A text that may be a path: an absolute one as it stands, a relative one from the working
    // folder, or, where that could not be read, as a path that may lie in any folder.
    void addNamed(std::string_view named)
    {
        if (named.front() == '/' || workingFolder_)
            return addWithResolution(ProcessUsageTable::absolutePath(named, workingFolder_));
        if (auto relative = unanchoredPath(named))
            usage_.unanchored.push_back(std::move(*relative));
    }

    void readSearchVariables()
    {
        if (!environ_)
            return;
        std::vector<std::string> texts;
        for (const std::string_view entry : nulSeparated(*environ_)) {
            const std::size_t equals = entry.find('=');
            const std::string_view name = entry.substr(0, equals);
            if (equals == std::string_view::npos
                || std::find(std::begin(searchVariables), std::end(searchVariables), name) == std::end(searchVariables))
                continue;
            for (const std::string& part : CommandLineWords::shellWords(entry.substr(equals + 1)))
                CommandLineWords::appendPathTexts(part, texts);
        }
        for (const std::string& named : texts)
            addNamed(named);
    }

    // A program named without a folder is the first of its name on the process's own search path,
    // looked for in its first folders only (searchPathBudget).
    std::optional<std::string> foundOnSearchPath(std::string_view program) const
    {
        const auto searchPath = environ_ ? ProcessUsageTable::searchPath(*environ_) : std::nullopt;
        if (!searchPath)
            return std::nullopt;
        std::string_view rest(*searchPath);
        for (int looked = 0; looked < ProcessUsageTable::searchPathBudget; ++looked) {
            const std::size_t colon = rest.find(':');
            const std::string_view folder = rest.substr(0, colon);
            const std::string named = std::string(folder.empty() ? "." : folder) + '/' + std::string(program);
            const auto candidate = ProcessUsageTable::absolutePath(named, workingFolder_);
            if (candidate && share_.isExecutableFile(*candidate))
                return candidate;
            if (colon == std::string_view::npos)
                return std::nullopt;
            rest.remove_prefix(colon + 1);
        }
        return std::nullopt;
    }

    bool readDescriptors()
    {
        const OwnedDescriptor descriptors(::openat(folder_, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const Listing listing = descriptors ? listingOf(descriptors.get()) : nullptr;
        if (!listing)
            return false;
        while (const dirent* entry = ::readdir(listing.get())) {
            if (entry->d_name[0] == '.')
                continue;
            auto target = procLinkTarget(descriptors.get(), entry->d_name);
            if (target && !target->ends_with(deletedTargetMark))
                usage_.paths.push_back(std::move(*target));
        }
        return true;
    }

    // Each path named through a mount that shows it elsewhere in this process's table, as named there.
    void addAliases()
    {
        const auto space = share_.ownNamespace ? linkText(folder_, "ns/mnt") : std::nullopt;
        auto mountinfo = space && space == share_.ownNamespace ? share_.ownMountinfo
                                                               : KernelFiles::readAt(folder_, "mountinfo", mapsLimit);
        const MountAliases* aliases = mountinfo ? share_.aliasesFor(std::move(*mountinfo)) : nullptr;
        if (!aliases)
            return;
        const std::size_t named = usage_.paths.size();
        for (std::size_t k = 0; k < named; ++k) {
            if (auto alias = aliases->alias(usage_.paths[k]))
                usage_.paths.push_back(std::move(*alias));
        }
    }

    void addWithResolution(const std::optional<std::string>& path)
    {
        if (!path)
            return;
        usage_.paths.push_back(*path);
        if (const std::string& real = share_.resolvedPath(*path); real != *path)
            usage_.paths.push_back(real);
    }

    int folder_;
    ProcessUsage& usage_;
    ReadingShare& share_;
    std::optional<std::string> workingFolder_;
    std::optional<std::string> environ_;
    bool descriptorsRead_ = false;
};

} // namespace

ProcessUsageTable::ProcessUsageTable(FileURL root, std::optional<pid_t> leftOut, std::vector<std::string> ownPrograms)
    : root_(std::move(root)), leftOut_(leftOut), ownPrograms_(std::move(ownPrograms))
{
}

ProcessUsageReading ProcessUsageTable::read() const
{
    ProcessUsageReading reading;
    const OwnedDescriptor root(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const Listing listing = root ? listingOf(root.get()) : nullptr;
    if (!listing)
        return reading;
    ReadingShare share{ownPrograms_, KernelFiles::readAt(root.get(), "self/mountinfo", mapsLimit), {}, {}, {}, {}};
    share.ownNamespace = linkText(root.get(), "self/ns/mnt");
    if (share.ownMountinfo)
        reading.ownMounts = std::make_shared<const MountAliases>(*share.ownMountinfo, *share.ownMountinfo);
    // The processes whose open files were read, or that are Korvane's own: their locks are known.
    std::unordered_set<pid_t> seen;
    while (const dirent* entry = ::readdir(listing.get())) {
        const auto pid = KernelFiles::parseProcessId(entry->d_name);
        if (!pid)
            continue;
        // At least the reading process itself is listed in a real table: a folder without a single
        // process (a proc file system that is not mounted) tells nothing of what runs.
        reading.tableRead = true;
        if (pid == leftOut_) {
            seen.insert(*pid);
            continue;
        }
        const OwnedDescriptor folder(::openat(root.get(), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder)
            continue;
        ProcessUsage usage;
        usage.pid = *pid;
        ProcessReading process(folder.get(), usage, share);
        if (!process.read() || process.descriptorsRead())
            seen.insert(*pid);
        if (!usage.paths.empty() || !usage.unanchored.empty())
            reading.processes.push_back(std::move(usage));
    }
    if (const auto locks = KernelFiles::readAt(root.get(), "locks", mapsLimit)) {
        for (const FileLock& lock : FileLocks::parse(*locks)) {
            if (lock.holder <= 0 || !seen.contains(lock.holder))
                reading.unseenLocks.push_back(lock);
        }
    }
    return reading;
}

std::vector<std::string> ProcessUsageTable::mappedPaths(std::string_view maps)
{
    std::vector<std::string> paths;
    KernelFiles::forEachLine(maps, [&paths](std::string_view line) {
        // address, permissions, offset, device and inode, then the path after blanks (it may hold
        // blanks itself).
        for (int field = 0; field < 5; ++field) {
            const std::size_t blank = line.find(' ');
            if (blank == std::string_view::npos)
                return;
            line.remove_prefix(blank + 1);
        }
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string_view::npos || line[start] != '/' || line.ends_with(deletedTargetMark))
            return;
        const std::string_view path = line.substr(start);
        if (paths.empty() || paths.back() != path)
            paths.emplace_back(path);
    });
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

std::optional<std::string> ProcessUsageTable::searchPath(std::string_view environ)
{
    for (const std::string_view entry : nulSeparated(environ)) {
        if (entry.starts_with("PATH="))
            return std::string(entry.substr(5));
    }
    return std::nullopt;
}

std::optional<std::string> ProcessUsageTable::absolutePath(std::string_view path, const std::optional<std::string>& folder)
{
    if (path.empty() || (path.front() != '/' && !folder))
        return std::nullopt;
    const std::string joined = path.front() == '/' ? std::string(path) : *folder + '/' + std::string(path);
    std::vector<std::string_view> parts;
    std::string_view rest(joined);
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    std::string normal;
    for (const std::string_view part : parts) {
        normal += '/';
        normal += part;
    }
    return normal.empty() ? std::string("/") : normal;
}
