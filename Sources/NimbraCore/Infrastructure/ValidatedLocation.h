#pragma once

#include "NimbraCore/Platform/OwnedDescriptor.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// A path the safety guard has validated: an open descriptor of its parent folder, reached from "/"
// without following any link, and the leaf name. Removals work relative to parentFD(), so they act
// on the folder the walk reached even if the path changes afterwards. Owns the descriptor and closes
// it when destroyed; move-only. Used by one caller at a time; parentFD() must not outlive it.
class ValidatedLocation {
public:
    ValidatedLocation(OwnedDescriptor parent, std::string name, bool leafExists, std::optional<std::uint32_t> expectedOwnerUID,
                      bool regularOrDirectoryOnly)
        : parent_(std::move(parent)), name_(std::move(name)), leafExists_(leafExists),
          expectedOwnerUID_(expectedOwnerUID), regularOrDirectoryOnly_(regularOrDirectoryOnly)
    {
    }

    [[nodiscard]] int parentFD() const noexcept { return parent_.get(); }
    // The last component of the validated path, as its exact bytes.
    [[nodiscard]] const std::string& name() const noexcept { return name_; }
    // Whether the leaf existed (not following a link) when the walk ended.
    [[nodiscard]] bool leafExists() const noexcept { return leafExists_; }
    // The user every removed entry must belong to; set for temporary items only.
    [[nodiscard]] const std::optional<std::uint32_t>& expectedOwnerUID() const noexcept { return expectedOwnerUID_; }
    // Removal may touch only regular files and folders; set for temporary items only.
    [[nodiscard]] bool regularOrDirectoryOnly() const noexcept { return regularOrDirectoryOnly_; }

private:
    OwnedDescriptor parent_;
    std::string name_;
    bool leafExists_;
    std::optional<std::uint32_t> expectedOwnerUID_;
    bool regularOrDirectoryOnly_;
};
