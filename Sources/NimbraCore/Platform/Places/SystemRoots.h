#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>

// Where the kernel's own file systems are mounted: the live "/proc", "/sys" and "/dev", or the
// matching folders of a fixture tree. Every monitor reader takes one, so tests run on small trees
// written in the kernel's formats.
struct SystemRoots {
    FileURL proc = FileURL::fromPath(QStringLiteral("/proc"));
    FileURL sys = FileURL::fromPath(QStringLiteral("/sys"));
    FileURL dev = FileURL::fromPath(QStringLiteral("/dev"));

    [[nodiscard]] static SystemRoots live() { return {}; }
    // proc, sys and dev below one folder.
    [[nodiscard]] static SystemRoots under(const FileURL& root)
    {
        return {root.appendingNative("proc"), root.appendingNative("sys"), root.appendingNative("dev")};
    }

    friend bool operator==(const SystemRoots&, const SystemRoots&) = default;
};
