/*
 * Hands each question about a program folder unchanged to one SystemFolderCheck, set up with the
 * given root and owner.
 */
#include "NimbraPrivilegedHelper/PrivilegedProgramFolderCheck.h"

PrivilegedProgramFolderCheck::PrivilegedProgramFolderCheck(FileURL systemRoot, std::uint32_t trustedOwner)
    : check_(std::move(systemRoot), trustedOwner)
{
}

std::optional<std::string> PrivilegedProgramFolderCheck::refusal(const std::string& path) const
{
    return check_.refusal(path);
}
