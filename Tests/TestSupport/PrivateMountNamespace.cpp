#include "TestSupport/PrivateMountNamespace.h"

#include "TestSupport/ChildProcess.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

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

// mkfs.<type> where Debian puts it.
std::optional<std::string> mkfsProgram(const std::string& type)
{
    for (const char* folder : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
        const std::string program = folder + std::string("mkfs.") + type;
        if (::access(program.c_str(), X_OK) == 0)
            return program;
    }
    return std::nullopt;
}

// Runs the program with its arguments, its output dropped; true when it ended with status 0.
bool ranQuietly(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

std::string madeImage(const FileURL& image, const std::string& type, int megabytes)
{
    const std::optional<std::string> mkfs = mkfsProgram(type);
    if (!mkfs)
        return "mkfs." + type + " is missing: install " + (type == "xfs" ? "xfsprogs" : type + "-progs");
    ::unlink(image.c_str());
    const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool sized = fd >= 0 && ::ftruncate(fd, off_t(megabytes) << 20) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!sized)
        return "cannot make " + image.native() + ": " + std::strerror(errno);
    if (!ranQuietly({*mkfs, "-q", image.native()}))
        return *mkfs + " failed on " + image.native();
    return {};
}

bool mountImage(const FileURL& image, const FileURL& target, const std::string& type)
{
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    const int number = control >= 0 ? ::ioctl(control, LOOP_CTL_GET_FREE) : -1;
    const int error = errno;
    if (control >= 0)
        ::close(control);
    if (number < 0) {
        errno = error;
        return false;
    }
    const int backing = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
    const std::string device = "/dev/loop" + std::to_string(number);
    const int loop = backing >= 0 ? ::open(device.c_str(), O_RDWR | O_CLOEXEC) : -1;
    struct loop_config config {};
    config.fd = std::uint32_t(backing);
    config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
    // Until it is mounted, the device goes with its last descriptor (AUTOCLEAR); afterwards with
    // the mount.
    const bool mounted = loop >= 0 && ::ioctl(loop, LOOP_CONFIGURE, &config) == 0
        && ::mount(device.c_str(), target.c_str(), type.c_str(), 0, nullptr) == 0;
    const int failure = errno;
    if (loop >= 0)
        ::close(loop);
    if (backing >= 0)
        ::close(backing);
    errno = failure;
    return mounted;
}

VolumeAnswer runOnNewVolume(const FileURL& image, const std::string& type, const FileURL& target,
                            const std::function<std::string()>& body)
{
    if (std::string made = madeImage(image, type, 160); !made.empty())
        return {std::move(made), {}};
    static constexpr std::string_view refused = "unmountable: ";
    const std::optional<std::string> answer = run([&]() -> std::string {
        if (!mountImage(image, target, type))
            return std::string(refused) + std::strerror(errno);
        return body();
    });
    if (!answer)
        return {{}, unavailable};
    if (answer->rfind(refused, 0) == 0)
        return {{}, "this machine allows no loop volume to be mounted here (" + answer->substr(refused.size()) + ")"};
    return {*answer, {}};
}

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
