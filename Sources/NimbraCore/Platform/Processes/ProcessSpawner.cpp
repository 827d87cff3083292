/*
 * Starts a child process through posix_spawn and reports either its pid or an error number. Two
 * wrappers own the C structures that posix_spawn reads: one lists the descriptor and folder steps
 * the child takes before its exec, the other holds its process group and signal state. Both must
 * be configured before the spawn, and the first step that fails ends the attempt with its code,
 * before any child exists.
 */
#include "NimbraCore/Platform/Processes/ProcessSpawner.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>

namespace {

// Builds the null-terminated pointer array that posix_spawn expects: "/bin/ls" with {"-l"} gives
// {"/bin/ls", "-l", nullptr}. The pointers borrow from the strings passed in, which must outlive
// the array unchanged. An empty environment gives just the terminator, so the child starts with no
// variables instead of inheriting this program's.
std::vector<char*> cVector(const std::string* first, const std::vector<std::string>& rest)
{
    std::vector<char*> vector;
    vector.reserve(rest.size() + 2);
    if (first)
        vector.push_back(const_cast<char*>(first->c_str()));
    for (const std::string& entry : rest)
        vector.push_back(const_cast<char*>(entry.c_str()));
    vector.push_back(nullptr);
    return vector;
}

class FileActions {
public:
    FileActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
    ~FileActions()
    {
        if (ok_)
            ::posix_spawn_file_actions_destroy(&actions_);
    }
    // A copy would destroy the same C structure twice.
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;

    int configure(const std::optional<std::string>& directory, int outFD, int errFD)
    {
        if (!ok_)
            return ENOMEM;
        // No O_CLOEXEC on this one: it is the child's standard input.
        if (int rc = ::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0))
            return rc;
        // Steps run in the order they are added. Both copies must come before the final close:
        // with outFD 7, descriptor 7 becomes 1 and only then is 7 itself closed.
        if (int rc = ::posix_spawn_file_actions_adddup2(&actions_, outFD, STDOUT_FILENO))
            return rc;
        if (int rc = ::posix_spawn_file_actions_adddup2(&actions_, errFD, STDERR_FILENO))
            return rc;
        // The folder changes before the exec, so a relative executable path is looked up from the
        // new folder.
        if (directory)
            if (int rc = ::posix_spawn_file_actions_addchdir_np(&actions_, directory->c_str()))
                return rc;
        // Descriptors opened elsewhere in this program without O_CLOEXEC must not leak either.
        return ::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
    }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
    bool ok_ = false;
};

class Attributes {
public:
    Attributes() { ok_ = ::posix_spawnattr_init(&attributes_) == 0; }
    ~Attributes()
    {
        if (ok_)
            ::posix_spawnattr_destroy(&attributes_);
    }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;

    int configure()
    {
        if (!ok_)
            return ENOMEM;
        sigset_t none;
        sigemptyset(&none);
        // Dispositions this program may have set to "ignore" would otherwise survive the exec.
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGCHLD})
            sigaddset(&defaults, signal);
        // Group 0 means a new group whose id is the child's own pid.
        if (int rc = ::posix_spawnattr_setpgroup(&attributes_, 0))
            return rc;
        if (int rc = ::posix_spawnattr_setsigmask(&attributes_, &none))
            return rc;
        if (int rc = ::posix_spawnattr_setsigdefault(&attributes_, &defaults))
            return rc;
        // The setters above only store values; posix_spawn ignores each one whose flag is not set
        // here.
        return ::posix_spawnattr_setflags(&attributes_,
                                          POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
    bool ok_ = false;
};

} // namespace

ProcessSpawner::Result ProcessSpawner::spawn(const std::string& path, const std::vector<std::string>& arguments,
                                             const std::vector<std::string>& environment,
                                             const std::optional<std::string>& directory, int outFD,
                                             int errFD) noexcept
{
    try {
        FileActions actions;
        Attributes attributes;
        if (int rc = actions.configure(directory, outFD, errFD))
            return {-1, rc};
        if (int rc = attributes.configure())
            return {-1, rc};
        std::vector<char*> argv = cVector(&path, arguments);
        std::vector<char*> envp = cVector(nullptr, environment);
        pid_t pid = -1;
        const int rc = ::posix_spawn(&pid, path.c_str(), actions.get(), attributes.get(), argv.data(), envp.data());
        // posix_spawn returns its error number directly, so errno is not consulted.
        return rc == 0 ? Result{pid, 0} : Result{-1, rc};
    } catch (const std::bad_alloc&) {
        // Building the arrays may throw, which would end the program in a noexcept function.
        // Nothing allocates after the spawn, so no child is lost here.
        return {-1, ENOMEM};
    }
}
