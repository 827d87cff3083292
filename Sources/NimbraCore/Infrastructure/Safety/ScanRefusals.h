#pragma once

#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"
#include "NimbraCore/Infrastructure/Safety/ValidatedPathWalker.h"
#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>

#include <optional>

// Why a scan leaves out an entry it found, in the words of the safety policy that would refuse to
// remove it, so that no scan offers what no removal would take. Any thread.
namespace ScanRefusals {

// "Skipped <path>: <reason>" when the guard refuses the entry, none when it accepts it (a location
// it returns is released at once). Never throws. A step judging many findings passes one chain for
// all of them, so that the folders they share are opened once.
[[nodiscard]] std::optional<QString> scanRefusal(const SafetyPolicyGuard& guard, const FileURL& url,
                                                 ValidatedPathWalker::FolderChain* folders = nullptr);

} // namespace ScanRefusals
