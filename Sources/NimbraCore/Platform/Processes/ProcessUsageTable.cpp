#include "NimbraCore/Platform/Processes/ProcessUsageTable.h"

#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"
#include "NimbraCore/Platform/Processes/OpenFileTable.h"

#include <algorithm>
#include <array>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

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

bool isExecutableFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

// What one process's entries tell, gathered into its usage.
class ProcessReading {
public:
    ProcessReading(int folder, ProcessUsage& usage) : folder_(folder), usage_(usage) {}

    void read()
    {
        if (const auto comm = KernelFiles::readAt(folder_, "comm", 256))
            usage_.name = std::string(KernelFiles::trimmed(*comm));
        if (auto executable = procLinkTarget(folder_, "exe")) {
            if (executable->ends_with(deletedTargetMark))
                executable->resize(executable->size() - deletedTargetMark.size());
            usage_.paths.push_back(std::move(*executable));
        }
        workingFolder_ = procLinkTarget(folder_, "cwd");
        if (workingFolder_ && workingFolder_->ends_with(deletedTargetMark))
            workingFolder_.reset();
        if (workingFolder_)
            usage_.paths.push_back(*workingFolder_);
        readCommandLine();
        readDescriptors();
        if (const auto maps = KernelFiles::readAt(folder_, "maps", mapsLimit)) {
            for (std::string& path : ProcessUsageTable::mappedPaths(*maps))
                usage_.paths.push_back(std::move(path));
        }
        std::sort(usage_.paths.begin(), usage_.paths.end());
        usage_.paths.erase(std::unique(usage_.paths.begin(), usage_.paths.end()), usage_.paths.end());
    }

private:
    void readCommandLine()
    {
        const auto text = KernelFiles::readAt(folder_, "cmdline", argumentsLimit);
        const std::vector<std::string_view> arguments = text ? nulSeparated(*text) : std::vector<std::string_view>{};
        if (arguments.empty() || arguments.front().empty())
            return;
        const std::string_view program = arguments.front();
        if (usage_.name.empty())
            usage_.name = std::string(program.substr(program.rfind('/') + 1));
        addWithResolution(program.find('/') == std::string_view::npos ? foundOnSearchPath(program)
                                                                       : ProcessUsageTable::absolutePath(program, workingFolder_));
        for (std::size_t i = 1; i < arguments.size(); ++i)
            addArgument(arguments[i]);
    }

    // Every argument that may be a path counts (the script an interpreter runs among them), as
    // does the value of an option written "--name=value" that holds a "/". Which argument is the
    // script depends on the program's own options, so none is told apart.
    void addArgument(std::string_view argument)
    {
        if (argument.empty())
            return;
        if (argument.front() != '-')
            return addWithResolution(ProcessUsageTable::absolutePath(argument, workingFolder_));
        const std::size_t equals = argument.find('=');
        if (equals != std::string_view::npos && argument.find('/', equals) != std::string_view::npos)
            addWithResolution(ProcessUsageTable::absolutePath(argument.substr(equals + 1), workingFolder_));
    }

    // A program named without a folder is the first of its name on the process's own search path.
    std::optional<std::string> foundOnSearchPath(std::string_view program) const
    {
        const auto environ = KernelFiles::readAt(folder_, "environ", argumentsLimit);
        const auto searchPath = environ ? ProcessUsageTable::searchPath(*environ) : std::nullopt;
        if (!searchPath)
            return std::nullopt;
        std::string_view rest(*searchPath);
        while (true) {
            const std::size_t colon = rest.find(':');
            const std::string_view folder = rest.substr(0, colon);
            const std::string named = std::string(folder.empty() ? "." : folder) + '/' + std::string(program);
            const auto candidate = ProcessUsageTable::absolutePath(named, workingFolder_);
            if (candidate && isExecutableFile(*candidate))
                return candidate;
            if (colon == std::string_view::npos)
                return std::nullopt;
            rest.remove_prefix(colon + 1);
        }
    }

    void readDescriptors()
    {
        const OwnedDescriptor descriptors(::openat(folder_, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const Listing listing = descriptors ? listingOf(descriptors.get()) : nullptr;
        if (!listing)
            return;
        while (const dirent* entry = ::readdir(listing.get())) {
            if (entry->d_name[0] == '.')
                continue;
            auto target = procLinkTarget(descriptors.get(), entry->d_name);
            if (target && !target->ends_with(deletedTargetMark))
                usage_.paths.push_back(std::move(*target));
        }
    }

    void addWithResolution(const std::optional<std::string>& path)
    {
        if (!path)
            return;
        usage_.paths.push_back(*path);
        if (std::string real = OpenFileTable::resolvedPath(FileURL::fromNative(*path)); real != *path)
            usage_.paths.push_back(std::move(real));
    }

    int folder_;
    ProcessUsage& usage_;
    std::optional<std::string> workingFolder_;
};

} // namespace

ProcessUsageTable::ProcessUsageTable(FileURL root, std::optional<pid_t> leftOut)
    : root_(std::move(root)), leftOut_(leftOut)
{
}

ProcessUsageReading ProcessUsageTable::read() const
{
    ProcessUsageReading reading;
    const OwnedDescriptor root(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const Listing listing = root ? listingOf(root.get()) : nullptr;
    if (!listing)
        return reading;
    while (const dirent* entry = ::readdir(listing.get())) {
        const auto pid = KernelFiles::parseProcessId(entry->d_name);
        if (!pid)
            continue;
        // At least the reading process itself is listed in a real table: a folder without a single
        // process (a proc file system that is not mounted) tells nothing of what runs.
        reading.tableRead = true;
        if (pid == leftOut_)
            continue;
        const OwnedDescriptor folder(::openat(root.get(), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder)
            continue;
        ProcessUsage usage;
        usage.pid = *pid;
        ProcessReading(folder.get(), usage).read();
        if (!usage.paths.empty())
            reading.processes.push_back(std::move(usage));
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
