#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>

#include <optional>

// Decides whether a folder may be a scan root of the project scan, and says why not. Paths are
// compared case-insensitively, so a refusal also covers every case variant of a protected folder.
namespace ScanRootValidator {

// None when the folder may be a scan root, else the first reason against it (English; the settings
// screen translates it). Checks the path as written and with its links resolved, then asks the file
// system whether a folder exists there.
[[nodiscard]] std::optional<QString> rejectionReason(const FileURL& url, const FileURL& home);

// The form in which scan roots are kept and compared: "." and ".." dropped, links resolved as far
// as the folder exists, no trailing separator. A relative path is taken from the current folder.
[[nodiscard]] FileURL normalizedRoot(const FileURL& url);

// The text rejectionReason gives for a folder that passes every other check but is not there.
[[nodiscard]] QString missingFolderReason();

} // namespace ScanRootValidator
