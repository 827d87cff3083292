#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <optional>

// What the password database says about the user running this program.
class UserAccount {
public:
    // The login shell; none when the entry cannot be read or names no absolute path.
    [[nodiscard]] static std::optional<FileURL> loginShell();
};
