#include "NimbraCore/Platform/Processes/ProcFsProcessTable.h"

#include "NimbraCore/Platform/Files/KernelFiles.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

constexpr size_t pathBufferSize = 4096;

std::optional<std::string> executableLink(const FileURL& processFolder)
{
    char buffer[pathBufferSize];
    const ssize_t n = ::readlink(processFolder.appendingNative("exe").c_str(), buffer, sizeof buffer);
    if (n <= 0)
        return std::nullopt;
    std::string path(buffer, size_t(n));
    static const std::string deleted = " (deleted)";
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
    const std::string argument(buffer, strnlen(buffer, size_t(n)));
    if (argument.empty() || argument.front() != '/')
        return std::nullopt;
    return argument;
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
        if (!path)
            path = firstArgument(processFolder);
        if (path)
            entries.push_back({*pid, QString::fromUtf8(path->data(), qsizetype(path->size()))});
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    return entries;
}
