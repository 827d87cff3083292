#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>

#include <optional>
#include <sys/types.h>

// One process of the user as the desktop shell lists it. An executable inside a folder named
// "*.app" belongs to that bundle, whose Info.plist gives the identifier and the name; any other
// process has no bundle and is named after its executable.
struct RunningApplication {
    pid_t pid = 0;
    std::optional<QString> bundleID;
    std::optional<QString> localizedName;
    std::optional<FileURL> bundleURL;
    std::optional<FileURL> executableURL;
    // A process that has exited but was not reaped yet.
    bool isTerminated = false;
};
