/*
 * Lists the running processes of a proc tree with their program path and real owner. For each
 * numbered folder the exe link is asked first, and the command line's first argument only when
 * that link gives nothing. A process with neither is left out, while one whose owner cannot be
 * read stays in with no owner. Entries come back sorted by process id.
 */
#include "NimbraCore/Platform/Processes/ProcFsProcessTable.h"

#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t pathBufferSize = 4096;

std::optional<std::string> executableLink(const FileURL& processFolder)
{
    char buffer[pathBufferSize];
    const ssize_t n = ::readlink(processFolder.appendingNative("exe").c_str(), buffer, sizeof buffer);
    if (n <= 0)
        return std::nullopt;
    // readlink adds no closing zero byte, so the length it answers sets the end.
    std::string path(buffer, size_t(n));
    static const std::string deleted = " (deleted)";
    // A program replaced while it runs is still reported under its path: "/usr/bin/x (deleted)"
    // becomes "/usr/bin/x".
    if (path.size() > deleted.size() && path.ends_with(deleted))
        path.resize(path.size() - deleted.size());
    return path;
}

std::optional<std::string> firstArgument(const FileURL& processFolder)
{
    const int fd = ::open(processFolder.appendingNative("cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[pathBufferSize];
    ssize_t n;
    do {
        n = ::read(fd, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0)
        return std::nullopt;
    // The argument may fill the buffer without a zero byte, so the search stops at the bytes read.
    const std::string argument(buffer, strnlen(buffer, size_t(n)));
    if (argument.empty() || argument.front() != '/')
        return std::nullopt;
    return argument;
}

// The real user id, the first of the four ids of the status file's "Uid:" line.
std::optional<uid_t> realOwner(const FileURL& processFolder)
{
    const std::optional<std::string> status = KernelFiles::read(processFolder.appendingNative("status"), 8192);
    if (!status)
        return std::nullopt;
    std::optional<uid_t> owner;
    KernelFiles::forEachLine(*status, [&owner](std::string_view line) {
        if (owner || !line.starts_with("Uid:"))
            return;
        const std::vector<std::string_view> ids = KernelFiles::fields(line.substr(4));
        const std::optional<std::uint64_t> id = ids.empty() ? std::nullopt : KernelFiles::parseUnsigned(ids.front());
        // Checked before narrowing: with a 32-bit uid_t, 4294967296 would otherwise turn into 0,
        // which is root.
        if (id && *id <= std::numeric_limits<uid_t>::max())
            owner = uid_t(*id);
    });
    return owner;
}

} // namespace

ProcFsProcessTable::ProcFsProcessTable(FileURL root) : root_(std::move(root)) {}

std::vector<RunningProcessEntry> ProcFsProcessTable::enumerate() const
{
    std::vector<RunningProcessEntry> entries;
    DIR* dir = ::opendir(root_.c_str());
    if (!dir)
        return entries;
    while (const dirent* entry = ::readdir(dir)) {
        const std::optional<pid_t> pid = KernelFiles::parseProcessId(entry->d_name);
        if (!pid)
            continue;
        const FileURL processFolder = root_.appendingNative(entry->d_name);
        std::optional<std::string> path = executableLink(processFolder);
        // Kernel threads have no exe target and an empty command line, so they end up without a
        // path.
        if (!path)
            path = firstArgument(processFolder);
        if (path)
            entries.push_back({*pid, QString::fromUtf8(path->data(), qsizetype(path->size())), realOwner(processFolder)});
    }
    ::closedir(dir);
    // The order of readdir is unspecified; sorting by process id gives callers a steady one.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    return entries;
}
