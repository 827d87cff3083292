#pragma once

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

    friend bool operator==(const ExclusivePackage&, const ExclusivePackage&) = default;
};
