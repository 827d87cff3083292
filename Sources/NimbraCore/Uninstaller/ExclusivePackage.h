#pragma once

#include "NimbraCore/Models/FileURL.h"

#include <QString>

#include <cstdint>

// A package that only one application needs: removing the application leaves it unneeded, and its
// package manager may remove it in the same run. A plain value.
struct ExclusivePackage {
    // As the application's package manager names it: a Debian package as apt does ("libvlc5",
    // "libfoo1:i386"), a Flatpak runtime by its ref ("org.gnome.Platform/x86_64/46"), a snap by its
    // name ("core22").
    QString name;
    std::int64_t bytes = 0; // what it takes on disk (a Debian package: its Installed-Size)
    // Where it lies: the list of a Debian package's files in dpkg's database, the runtime's folder,
    // the snap's mount folder.
    FileURL place;

    // Answers of a removal with the application: the packages changed since they were listed (the
    // names follow), so nothing of the application was removed; or the application was not removed,
    // so neither were they.
    static constexpr const char* notOnlyItsOwnMessage = "Nothing was removed: no longer needed only by this app: ";
    static constexpr const char* onlyWithItsApplicationMessage = "Removed only together with its application.";

    friend bool operator==(const ExclusivePackage&, const ExclusivePackage&) = default;
};
