#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>

// The display form of a path: "~" for the home folder and "~/..." beneath it; anything else unchanged.
namespace ScanPathFormatter {
[[nodiscard]] QString compact(const FileURL& item, const FileURL& home);
}
