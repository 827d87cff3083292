#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>

#include <optional>
#include <sys/types.h>

// One process of the user as the desktop shell lists it. An executable inside a folder named
// "*.app" belongs to that bundle, whose Info.plist gives the identifier and the name; a process of
// a Flatpak sandbox has the sandbox's application id as its identifier; any other process has no
// bundle and is named after its executable.
struct RunningApplication {
    pid_t pid = 0;
    std::optional<QString> bundleID;
    std::optional<QString> localizedName;
    std::optional<FileURL> bundleURL;
    std::optional<FileURL> executableURL;
    // For a shell or an interpreter (python3, perl, node ...), the script its command line runs, its
    // links followed: the program the process is; none when it runs none (an interactive shell,
    // "python3 -c CODE") or the script cannot be found.
    std::optional<FileURL> scriptURL;
    // For a program of an AppImage (which its runtime runs from the image's mount or extraction
    // folder, never from the image file): the image, as the runtime's environment names it
    // (APPIMAGE, where the program or its script lies in APPDIR) or as the runtime that waits for it
    // as its parent runs it. None for any other process.
    std::optional<FileURL> appImageURL;
    // A program in a folder named as AppImage runtimes name their mount or extraction folders
    // (".mount_*", "appimage_extracted_*") whose image could not be told: what cannot be read counts
    // as running, for every AppImage.
    bool inUntoldAppImage = false;
    // The parent process; 0 where it could not be read.
    pid_t parentPID = 0;
    // A process that has exited but was not reaped yet.
    bool isTerminated = false;
};
