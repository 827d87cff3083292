#include "NimbraCore/Platform/Places/UserAccount.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

std::optional<FileURL> UserAccount::loginShell()
{
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(suggested > 0 ? suggested : 16384));
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_shell)
        return std::nullopt;
    const FileURL shell = FileURL::fromNative(found->pw_shell);
    if (!shell.isAbsolute())
        return std::nullopt;
    return shell;
}
