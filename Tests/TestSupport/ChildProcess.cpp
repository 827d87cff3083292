#include "TestSupport/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ChildProcess {

namespace {

constexpr int notPrepared = 77;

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

[[noreturn]] void runChild(int fd, const std::function<bool()>& prepare, const std::function<std::string()>& body)
{
    if (prepare && !prepare())
        ::_exit(notPrepared);
    std::string answer;
    try {
        answer = body();
    } catch (const std::exception& error) {
        answer = std::string("escaped exception: ") + error.what();
    }
    answerAndExit(fd, answer.empty() ? std::string("ok") : answer);
}

std::string readAll(int fd)
{
    std::string answer;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        answer.append(buffer, std::size_t(std::max<ssize_t>(n, 0)));
    return answer;
}

} // namespace

std::optional<std::string> run(const std::function<bool()>& prepare, const std::function<std::string()>& body)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        runChild(fds[1], prepare, body);
    }
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        return std::nullopt;
    }
    const std::string answer = readAll(fds[0]);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == notPrepared && answer.empty())
        return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child ended abnormally (status " + std::to_string(status) + "): " + answer;
    return answer == "ok" ? std::string() : answer;
}

} // namespace ChildProcess
