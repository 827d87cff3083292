#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>

#include <optional>
#include <sys/types.h>

// What the password database says about the user running this program, and about other accounts.
class UserAccount {
public:
    // The login name of the account; empty when the database has no entry for it.
    [[nodiscard]] static QString loginName(uid_t uid);
    // The login shell; none when the entry cannot be read or names no absolute path.
    [[nodiscard]] static std::optional<FileURL> loginShell();
    // The account's home folder; none when the entry cannot be read or names no absolute path.
    [[nodiscard]] static std::optional<FileURL> homeFolder(uid_t uid);
};
