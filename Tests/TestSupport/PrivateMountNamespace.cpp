#include "TestSupport/PrivateMountNamespace.h"

#include "TestSupport/ChildProcess.h"

#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace PrivateMountNamespace {

namespace {

bool writeWhole(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    return fd >= 0 && ::close(fd) == 0 && written;
}

// The calling user becomes root of a new user namespace, which may then make a mount namespace.
bool enterNamespaces(uid_t uid, gid_t gid)
{
    if (::unshare(CLONE_NEWNS) == 0)
        return true;
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    return writeWhole("/proc/self/setgroups", "deny") && writeWhole("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
        && writeWhole("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

} // namespace

std::optional<std::string> run(const std::function<std::string()>& body)
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    return ChildProcess::run(
        [uid, gid] {
            return enterNamespaces(uid, gid) && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        },
        body);
}

bool bindMount(const FileURL& source, const FileURL& target)
{
    return ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

bool mountSmallVolume(const FileURL& target)
{
    return ::mount("tmpfs", target.c_str(), "tmpfs", 0, "size=4m") == 0;
}

} // namespace PrivateMountNamespace
