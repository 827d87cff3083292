#pragma once

#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include <QString>

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

// A path the safety guard has validated: an open descriptor of its parent folder, reached from "/"
// without following any link, and the leaf name. Removals work relative to parentFD(), so they act
// on the folder the walk reached even if the path changes afterwards. Owns the descriptor and closes
// it when destroyed, unless it was borrowed from a folder chain for a judgement that ends at once;
// move-only. Used by one caller at a time; parentFD() must not outlive it.
class ValidatedLocation {
public:
    // A parent descriptor someone else keeps open for as long as the location is used.
    struct Borrowed {
        int fd;
    };

    // leafStatus: the leaf as the walk found it (not following a link), none when it was missing.
    ValidatedLocation(OwnedDescriptor parent, std::string name, const struct stat* leafStatus,
                      std::optional<std::uint32_t> expectedOwnerUID, bool regularOrDirectoryOnly)
        : parent_(std::move(parent)), name_(std::move(name)), leafExists_(leafStatus != nullptr),
          expectedOwnerUID_(expectedOwnerUID), regularOrDirectoryOnly_(regularOrDirectoryOnly)
    {
        if (leafStatus)
            leafStatus_ = *leafStatus;
    }
    ValidatedLocation(Borrowed parent, std::string name, const struct stat* leafStatus,
                      std::optional<std::uint32_t> expectedOwnerUID, bool regularOrDirectoryOnly)
        : ValidatedLocation(OwnedDescriptor(), std::move(name), leafStatus, expectedOwnerUID, regularOrDirectoryOnly)
    {
        borrowed_ = parent.fd;
    }

    [[nodiscard]] int parentFD() const noexcept { return parent_ ? parent_.get() : borrowed_; }
    // The last component of the validated path, as its exact bytes.
    [[nodiscard]] const std::string& name() const noexcept { return name_; }
    // Whether the leaf existed (not following a link) when the walk ended.
    [[nodiscard]] bool leafExists() const noexcept { return leafExists_; }
    // What the walk found at the leaf; meaningful only when it exists.
    [[nodiscard]] const struct stat& leafStatus() const noexcept { return leafStatus_; }
    // The user every removed entry must belong to; set for temporary items only.
    [[nodiscard]] const std::optional<std::uint32_t>& expectedOwnerUID() const noexcept { return expectedOwnerUID_; }
    // Removal may touch only regular files and folders; set for temporary items only.
    [[nodiscard]] bool regularOrDirectoryOnly() const noexcept { return regularOrDirectoryOnly_; }

private:
    OwnedDescriptor parent_;
    int borrowed_ = -1;
    std::string name_;
    struct stat leafStatus_ {};
    bool leafExists_;
    std::optional<std::uint32_t> expectedOwnerUID_;
    bool regularOrDirectoryOnly_;
};
