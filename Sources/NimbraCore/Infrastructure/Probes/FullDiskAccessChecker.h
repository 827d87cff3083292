#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Cleanup/FullDiskAccessStatus.h"

#include <QUrl>

#include <optional>
#include <vector>

// Whether the program may read every file of the user. Linux has no such permission gate, so the
// live answer is always granted and there is no settings page to open. Stateless; any thread.
namespace FullDiskAccessChecker {
// granted when any probe opens for reading; otherwise denied when any was refused by permission
// (EPERM, EACCES); otherwise (other failures, an empty list) indeterminate. Nothing is read and no
// descriptor stays open.
[[nodiscard]] FullDiskAccessStatus currentStatus(const std::vector<FileURL>& probePaths);
// The files only a program with full access could open: none on Linux.
[[nodiscard]] const std::vector<FileURL>& defaultProbePaths();
// What the program reports: always granted on Linux.
[[nodiscard]] FullDiskAccessStatus liveStatus();
// Where the user grants access: absent on Linux, so the settings action opens nothing.
[[nodiscard]] std::optional<QUrl> privacySettingsURL();
} // namespace FullDiskAccessChecker
