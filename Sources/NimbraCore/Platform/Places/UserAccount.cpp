/*
 * Looks up accounts in the password database, one query per call and with no state kept between
 * calls. The texts of an entry point into the buffer filled beside it, so each method holds both
 * until it has built its result.
 */
#include "NimbraCore/Platform/Places/UserAccount.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace {

// The password database's entry of the account; false when it has none. `buffer` holds its texts.
bool readAccount(uid_t uid, passwd& entry, std::vector<char>& buffer)
{
    // sysconf gives -1 when the system names no limit; 16384 bytes are used then.
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    buffer.assign(size_t(suggested > 0 ? suggested : 16384), '\0');
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when no entry matches, so only a non-null `found` proves that
    // `entry` was filled.
    return ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr;
}

} // namespace

QString UserAccount::loginName(uid_t uid)
{
    passwd entry{};
    std::vector<char> buffer;
    if (!readAccount(uid, entry, buffer) || !entry.pw_name)
        return {};
    return QString::fromLocal8Bit(entry.pw_name);
}

std::optional<FileURL> UserAccount::loginShell()
{
    passwd entry{};
    std::vector<char> buffer;
    if (!readAccount(::getuid(), entry, buffer) || !entry.pw_shell)
        return std::nullopt;
    const FileURL shell = FileURL::fromNative(entry.pw_shell);
    if (!shell.isAbsolute())
        return std::nullopt;
    return shell;
}

std::optional<FileURL> UserAccount::homeFolder(uid_t uid)
{
    passwd entry{};
    std::vector<char> buffer;
    if (!readAccount(uid, entry, buffer) || !entry.pw_dir)
        return std::nullopt;
    const FileURL home = FileURL::fromNative(entry.pw_dir);
    if (!home.isAbsolute())
        return std::nullopt;
    return home;
}
