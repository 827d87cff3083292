#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Uninstaller/Inventory/SystemFolderCheck.h"

#include <cstdint>
#include <optional>
#include <string>

// The root side's own look at a folder directly in /opt before it goes: the same rule the user
// side asks before it promises the folder (SystemFolderCheck), read as root from what root alone
// can change, whatever the plan says. Blocking; any thread.
class PrivilegedProgramFolderCheck {
public:
    PrivilegedProgramFolderCheck(FileURL systemRoot, std::uint32_t trustedOwner);

    // Why the entry at `path` (absolute, below the system root) may not go: what it holds that is
    // not the application's, another application's program, or a launcher naming it whose program
    // cannot be told. None for one that may, and for anything but a folder directly in /opt.
    [[nodiscard]] std::optional<std::string> refusal(const std::string& path) const;

private:
    SystemFolderCheck check_;
};
