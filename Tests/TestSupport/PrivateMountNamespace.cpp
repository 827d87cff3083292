#include "TestSupport/PrivateMountNamespace.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace PrivateMountNamespace {

namespace {

constexpr int namespaceRefused = 77;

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

[[noreturn]] void answerAndExit(int fd, const std::string& answer)
{
    std::size_t done = 0;
    while (done < answer.size()) {
        const ssize_t n = ::write(fd, answer.data() + done, answer.size() - done);
        if (n <= 0)
            ::_exit(1);
        done += std::size_t(n);
    }
    ::_exit(0);
}

} // namespace

std::optional<std::string> run(const std::function<std::string()>& body)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        if (!enterNamespaces(uid, gid) || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(namespaceRefused);
        std::string answer;
        try {
            answer = body();
        } catch (const std::exception& error) {
            answer = std::string("escaped exception: ") + error.what();
        }
        answerAndExit(fds[1], answer.empty() ? std::string("ok") : answer);
    }
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        return std::nullopt;
    }
    std::string answer;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        answer.append(buffer, std::size_t(std::max<ssize_t>(n, 0)));
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == namespaceRefused && answer.empty())
        return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child ended abnormally (status " + std::to_string(status) + "): " + answer;
    return answer == "ok" ? std::string() : answer;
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
