/*
 * Checks the helper by walking from "/" to it one component at a time, holding each folder open
 * and testing its owner and mode before going a level deeper. The lookups append the helper's name
 * to a folder, in the live case the running program's own, and send the result through that walk.
 * A refusal comes back as a message for the user, and the path is returned only when the walk
 * found none.
 */
#include "NimbraCore/Uninstaller/Removal/PrivilegedHelperLocator.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Places/AdministratorPlaces.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivilegedHelperLocator {

namespace {

QString missing(const FileURL& path)
{
    return QStringLiteral("The administrator helper is missing: ") + path.path();
}

QString changeable(const FileURL& path)
{
    return QStringLiteral("The administrator helper can be changed without administrator rights, so it is not run: ")
        + path.path();
}

bool onlyAdministratorWrites(const struct stat& st, std::uint32_t administratorUID)
{
    return st.st_uid == administratorUID && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::optional<FileURL> runningProgramFolder()
{
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink adds no terminator and cuts a long target silently, so a full buffer counts as a
    // failure: the path may have lost its end.
    if (length <= 0 || size_t(length) >= sizeof buffer)
        return std::nullopt;
    return FileURL::fromNative(std::string(buffer, size_t(length))).deletingLastComponent();
}

} // namespace

std::optional<QString> untrustedReason(const FileURL& path, std::uint32_t administratorUID)
{
    const std::vector<std::string> pieces = SafetyBlocklistRules::pathPieces(path);
    if (!path.isAbsolute() || pieces.empty())
        return missing(path);
    for (const std::string& piece : pieces) {
        if (piece == "." || piece == "..")
            return missing(path);
    }
    OwnedDescriptor folder(::open("/", noFollowFolderFlags));
    struct stat st {};
    if (!folder || ::fstat(folder.get(), &st) != 0)
        return missing(path);
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        // Tests the folder opened in the round before: for /usr/bin/tool the loop tests "/" and
        // "/usr", and "/usr/bin" is tested after it.
        if (!onlyAdministratorWrites(st, administratorUID))
            return changeable(path);
        folder.reset(::openat(folder.get(), pieces[i].c_str(), noFollowFolderFlags));
        if (!folder)
            return errno == ENOENT ? missing(path) : changeable(path);
        if (::fstat(folder.get(), &st) != 0)
            return missing(path);
    }
    if (!onlyAdministratorWrites(st, administratorUID))
        return changeable(path);
    // Looks at the entry itself, so a link as the last component fails the regular-file test
    // below.
    if (::fstatat(folder.get(), pieces.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return missing(path);
    if (!S_ISREG(st.st_mode) || (st.st_mode & S_IXUSR) == 0)
        return missing(path);
    if (!onlyAdministratorWrites(st, administratorUID))
        return changeable(path);
    return std::nullopt;
}

Lookup locate(const FileURL& folder)
{
    const FileURL helper = folder.appendingNative(AdministratorPlaces::helperName);
    if (auto problem = untrustedReason(helper))
        return {std::nullopt, *problem};
    return {helper, {}};
}

Lookup live()
{
    const auto folder = runningProgramFolder();
    if (!folder)
        return {std::nullopt, missing(FileURL::fromNative(AdministratorPlaces::helperName))};
    return locate(*folder);
}

} // namespace PrivilegedHelperLocator
