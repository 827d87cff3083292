#include "NimbraCore/Platform/Packages/DpkgLock.h"

#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include <fcntl.h>
#include <unistd.h>

namespace DpkgLock {

namespace {

// The process that holds the lock file as a writer would want it, by fcntl's own answer: the lock
// is looked at, never taken, so a package manager that starts meanwhile is never kept waiting.
std::optional<Holder> holderOf(const FileURL& lockFile, const FileURL& processes)
{
    const OwnedDescriptor file(::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!file)
        return std::nullopt;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(file.get(), F_GETLK, &lock) != 0 || lock.l_type == F_UNLCK)
        return std::nullopt;
    Holder holder;
    // An open file description's lock (F_OFD_SETLK) names no process.
    if (lock.l_pid <= 0)
        return holder;
    holder.pid = lock.l_pid;
    const FileURL comm = processes.appendingNative(std::to_string(lock.l_pid)).appendingNative("comm");
    holder.program = KernelFiles::readLine(comm).value_or(std::string());
    return holder;
}

} // namespace

std::optional<Holder> holder(const FileURL& dpkgDatabase, const FileURL& processes)
{
    for (const char* name : {frontendLockName, databaseLockName}) {
        if (auto found = holderOf(dpkgDatabase.appendingNative(name), processes))
            return found;
    }
    return std::nullopt;
}

std::optional<Holder> holderInAptText(std::string_view text)
{
    constexpr std::string_view notice = "Could not get lock ";
    const std::size_t at = text.rfind(notice);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = text.substr(at + notice.size());
    rest = rest.substr(0, rest.find('\n'));
    constexpr std::string_view held = "It is held by process ";
    const std::size_t by = rest.find(held);
    Holder holder;
    if (by == std::string_view::npos)
        return holder;
    rest.remove_prefix(by + held.size());
    std::size_t digits = 0;
    while (digits < rest.size() && digits < 10 && rest[digits] >= '0' && rest[digits] <= '9')
        ++digits;
    if (const auto pid = KernelFiles::parseUnsigned(rest.substr(0, digits)); pid && digits > 0)
        holder.pid = std::int64_t(*pid);
    rest.remove_prefix(digits);
    // " (apt-get)": the name apt read from /proc, which holds no ")" of its own only when it is short.
    if (rest.starts_with(" (")) {
        const std::size_t close = rest.find(')', 2);
        if (close != std::string_view::npos && close - 2 <= 15)
            holder.program = std::string(rest.substr(2, close - 2));
    }
    return holder;
}

std::string busyMessageFor(const Holder& holder)
{
    const QString who = describe(holder);
    if (holder.program.empty() || holder.pid <= 0)
        return busyMessage;
    return "Nothing was removed: " + who.toStdString() + " is still busy. Try again once it has finished.";
}

QString describe(const Holder& holder)
{
    const QString process = holder.pid > 0 ? QStringLiteral("process ") + QString::number(holder.pid) : QString();
    if (holder.program.empty())
        return process;
    const QString program = QString::fromStdString(holder.program);
    return process.isEmpty() ? program : program + QStringLiteral(" (") + process + QLatin1Char(')');
}

} // namespace DpkgLock
