/*
 * Walks the numbered folders of a proc tree and gathers the paths each process holds. read() does
 * the one pass behind all the queries: it collects descriptor links, and on request also working
 * folders and path arguments. What cannot be opened or read adds nothing, so a process that ends
 * during the pass does not stop it, and an unreadable root gives empty lists. The static helpers
 * then compare a path with such a list as plain text, which is why the path's links are resolved
 * first.
 */
#include "NimbraCore/Platform/Processes/OpenFileTable.h"

#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

constexpr std::string_view deletedTargetSuffix = " (deleted)";
// A longer command line is read to this length.
constexpr std::size_t commandLineLimit = 256 * 1024;

using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Digits only, so entries such as "self" and "sys" are passed over.
bool isProcessName(const char* name)
{
    if (!*name)
        return false;
    for (const char* c = name; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
    }
    return true;
}

// A link's target when it is an absolute path the kernel does not mark as deleted.
std::optional<FileURL> linkedPath(int folderFd, const char* name)
{
    std::array<char, 4096> buffer; // filled by readlinkat up to the length it answers
    const ssize_t n = ::readlinkat(folderFd, name, buffer.data(), buffer.size());
    // An answer that fills the whole buffer may have been cut short, so it is dropped. The slash
    // test leaves out targets such as "socket:[123]".
    if (n <= 0 || size_t(n) == buffer.size() || buffer[0] != '/')
        return std::nullopt;
    std::string target(buffer.data(), size_t(n));
    if (target.ends_with(deletedTargetSuffix))
        return std::nullopt;
    return FileURL::fromNative(std::move(target));
}

// Links are read relative to the opened fd folder. A descriptor closed since the listing fails in
// linkedPath() and is skipped.
void collectDescriptors(int procfd, const char* pid, std::vector<FileURL>& out)
{
    const std::string fdFolder = std::string(pid) + "/fd";
    OwnedDescriptor fds(::openat(procfd, fdFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fds)
        return;
    const DirHandle dir = listingOf(fds.get());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (entry->d_name[0] == '.')
            continue;
        if (auto target = linkedPath(fds.get(), entry->d_name))
            out.push_back(std::move(*target));
    }
}

// The arguments of a process's command line that are absolute paths.
void collectPathArguments(int procfd, const char* pid, std::vector<FileURL>& out)
{
    const std::optional<std::string> commandLine = KernelFiles::readAt(procfd, (std::string(pid) + "/cmdline").c_str(),
                                                                       commandLineLimit);
    if (!commandLine)
        return;
    std::string_view rest(*commandLine);
    // Arguments are separated by zero bytes: "dpkg", "-i", "/tmp/a.deb" gives only the last. An
    // option such as "--root=/x" does not begin with a slash and is not taken.
    while (!rest.empty()) {
        const std::size_t end = rest.find('\0');
        const std::string_view argument = rest.substr(0, end);
        if (argument.starts_with('/'))
            out.push_back(FileURL::fromNative(std::string(argument)));
        // A last piece without a closing zero byte has been taken by now; there is nothing left to
        // step past.
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
}

} // namespace

OpenFileTable::OpenFileTable(FileURL root) : root_(std::move(root)) {}

std::vector<FileURL> OpenFileTable::openFiles() const
{
    Holdings holdings;
    read(holdings, false);
    // The move is needed: a member of a local object would otherwise be copied on return.
    return std::move(holdings.openFiles);
}

std::vector<FileURL> OpenFileTable::heldPaths() const { return holdings().heldPaths; }

OpenFileTable::Holdings OpenFileTable::holdings() const
{
    Holdings holdings;
    read(holdings, true);
    return holdings;
}

void OpenFileTable::read(Holdings& holdings, bool withWorkAndArguments) const
{
    OwnedDescriptor procfd(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!procfd)
        return;
    const DirHandle dir = listingOf(procfd.get());
    if (!dir)
        return;
    std::vector<FileURL>& open = holdings.openFiles;
    std::vector<FileURL>& held = holdings.heldPaths;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (!isProcessName(entry->d_name))
            continue;
        // Marks where this process's files begin in the shared list. With 5 files already there
        // and 3 added, positions 5 to 7 are copied to the held paths.
        const std::size_t first = open.size();
        collectDescriptors(procfd.get(), entry->d_name, open);
        if (!withWorkAndArguments)
            continue;
        // Each process's open files, then its working folder, then its arguments, as heldPaths() lists them.
        held.insert(held.end(), open.begin() + std::ptrdiff_t(first), open.end());
        if (auto folder = linkedPath(procfd.get(), (std::string(entry->d_name) + "/cwd").c_str()))
            held.push_back(std::move(*folder));
        collectPathArguments(procfd.get(), entry->d_name, held);
    }
}

namespace {

bool holdsOpenResolved(const std::string& wanted, const std::vector<FileURL>& openFiles)
{
    for (const FileURL& open : openFiles) {
        const std::string& candidate = open.native();
        // "/a/b" is held by an open "/a/b" or "/a/b/c", but not by "/a/bc": the character after
        // the prefix must be a slash.
        if (candidate == wanted || (candidate.size() > wanted.size() && candidate.starts_with(wanted)
                                    && candidate[wanted.size()] == '/'))
            return true;
    }
    return false;
}

} // namespace

std::string OpenFileTable::resolvedPath(const FileURL& path)
{
    // realpath allocates its answer with malloc, hence free as the deleter. A path that does not
    // exist takes the fallback.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : path.native();
}

bool OpenFileTable::holdsOpen(const FileURL& path, const std::vector<FileURL>& openFiles)
{
    return holdsOpenResolved(resolvedPath(path), openFiles);
}

std::string OpenFileTable::resolvedChild(const std::string& resolvedFolder, const std::string& name)
{
    // For the folder "/" and the name "usr" this gives "/usr"; "//usr" would match no path the
    // kernel names.
    const bool atRoot = !resolvedFolder.empty() && resolvedFolder.back() == '/';
    return resolvedFolder + (atRoot ? "" : "/") + name;
}

bool OpenFileTable::holdsOpenIn(const std::string& resolvedFolder, const std::string& name,
                                const std::vector<FileURL>& openFiles)
{
    // Only text is compared, with no file system access per entry. A name that is itself a link
    // would be compared unresolved.
    return holdsOpenResolved(resolvedChild(resolvedFolder, name), openFiles);
}
