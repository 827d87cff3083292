#include "NimbraCore/Platform/Processes/ProcessUsageTable.h"

#include "NimbraCore/Platform/Files/Folders/DirectoryEntries.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"
#include "NimbraCore/Platform/Processes/CommandLineWords.h"
#include "NimbraCore/Platform/Processes/OpenFileTable.h"

#include <algorithm>
#include <array>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr std::string_view deletedTargetMark = " (deleted)";
// A longer command line or environment is read to this length.
constexpr std::size_t argumentsLimit = 256 * 1024;
// The maps of the largest programs (a browser's) take a few MB.
constexpr std::size_t mapsLimit = std::size_t(32) << 20;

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
// already resolved, mount tables already compared with this process's own. Processes read on
// several threads at once share it: a lookup is made outside the lock, and one made twice at once
// answers the same.
struct ReadingShare {
    ReadingShare(const std::vector<std::string>& ownPrograms, std::optional<std::string> ownMountinfo)
        : ownPrograms(ownPrograms), ownMountinfo(std::move(ownMountinfo))
    {
    }

    const std::vector<std::string>& ownPrograms;
    std::optional<std::string> ownMountinfo;
    // This process's mount namespace (<root>/self/ns/mnt): a process in the same one has the
    // same mounts, and its table need not be read.
    std::optional<std::string> ownNamespace;

    bool isExecutableFile(const std::string& path)
    {
        if (const auto known = lookedUp(executables, path))
            return *known;
        struct stat st {};
        const bool executable = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
        const std::lock_guard lock(mutex);
        return executables.try_emplace(path, executable).first->second;
    }

    // The reference lives as long as the share (the elements of an unordered_map stay in place).
    const std::string& resolvedPath(const std::string& path)
    {
        if (const std::string* known = lookedUp(resolved, path))
            return *known;
        std::string real = OpenFileTable::resolvedPath(FileURL::fromNative(path));
        const std::lock_guard lock(mutex);
        return resolved.try_emplace(path, std::move(real)).first->second;
    }

    const MountAliases* aliasesFor(std::string mountinfo)
    {
        if (!ownMountinfo)
            return nullptr;
        if (const auto* known = lookedUp(aliases, mountinfo))
            return (*known)->isIdentity() ? nullptr : known->get();
        auto made = std::make_shared<const MountAliases>(mountinfo, *ownMountinfo);
        const std::lock_guard lock(mutex);
        const auto& kept = aliases.try_emplace(std::move(mountinfo), std::move(made)).first->second;
        return kept->isIdentity() ? nullptr : kept.get();
    }

private:
    template <class Value>
    const Value* lookedUp(const std::unordered_map<std::string, Value>& table, const std::string& key)
    {
        const std::lock_guard lock(mutex);
        const auto found = table.find(key);
        return found == table.end() ? nullptr : &found->second;
    }

    std::mutex mutex;
    std::unordered_map<std::string, bool> executables;
    std::unordered_map<std::string, std::string> resolved;
    std::unordered_map<std::string, std::shared_ptr<const MountAliases>> aliases;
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

    // Listed straight into a buffer on the stack: a listing's own buffer, made and freed for every
    // process, cost a reading of a thousand processes a tenth of its time.
    bool readDescriptors()
    {
        const OwnedDescriptor descriptors(::openat(folder_, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!descriptors)
            return false;
        char buffer[8192];
        return forEachDirectoryEntry(descriptors.get(), buffer, sizeof buffer, [&](std::string_view name, unsigned char) {
                   auto target = procLinkTarget(descriptors.get(), name.data());
                   if (target && !target->ends_with(deletedTargetMark))
                       usage_.paths.push_back(std::move(*target));
               })
            == 0;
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
    return read([](std::size_t count, const std::function<void(std::size_t)>& work) {
        for (std::size_t i = 0; i < count; ++i)
            work(i);
    });
}

ProcessUsageReading ProcessUsageTable::read(const ForEachIndex& forEach) const
{
    ProcessUsageReading reading;
    const OwnedDescriptor root(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root)
        return reading;
    std::vector<std::pair<pid_t, std::string>> listed;
    char buffer[8192];
    if (forEachDirectoryEntry(root.get(), buffer, sizeof buffer, [&](std::string_view name, unsigned char) {
            if (const auto pid = KernelFiles::parseProcessId(name))
                listed.emplace_back(*pid, name);
        })
        != 0)
        return reading;
    // At least the reading process itself is listed in a real table: a folder without a single
    // process (a proc file system that is not mounted) tells nothing of what runs.
    reading.tableRead = !listed.empty();
    ReadingShare share(ownPrograms_, KernelFiles::readAt(root.get(), "self/mountinfo", mapsLimit));
    share.ownNamespace = linkText(root.get(), "self/ns/mnt");
    if (share.ownMountinfo)
        reading.ownMounts = std::make_shared<const MountAliases>(*share.ownMountinfo, *share.ownMountinfo);
    std::vector<ProcessUsage> usages(listed.size());
    // The processes whose open files were read, or that are Korvane's own: their locks are known.
    std::vector<char> seen(listed.size(), 0);
    forEach(listed.size(), [&](std::size_t i) {
        const auto& [pid, name] = listed[i];
        if (pid == leftOut_) {
            seen[i] = 1;
            return;
        }
        const OwnedDescriptor folder(::openat(root.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder)
            return;
        usages[i].pid = pid;
        ProcessReading process(folder.get(), usages[i], share);
        seen[i] = !process.read() || process.descriptorsRead();
    });
    std::unordered_set<pid_t> seenIds;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (seen[i])
            seenIds.insert(listed[i].first);
        if (!usages[i].paths.empty() || !usages[i].unanchored.empty())
            reading.processes.push_back(std::move(usages[i]));
    }
    if (const auto locks = KernelFiles::readAt(root.get(), "locks", mapsLimit)) {
        for (const FileLock& lock : FileLocks::parse(*locks)) {
            if (lock.holder <= 0 || !seenIds.contains(lock.holder))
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
