#pragma once

#include "NimbraCore/Platform/Places/SystemRoots.h"
#include "TestSupport/FixtureHome.h"
#include "TestSupport/MachineTree.h"

#include <dirent.h>

#include <functional>

// A machine tree in a temporary folder for one test.
struct MachineFixture {
    explicit MachineFixture(const std::function<void(const MachineTree&)>& build = {}) : tree(home.path().toStdString())
    {
        if (build)
            build(tree);
    }

    [[nodiscard]] SystemRoots roots() const { return SystemRoots::under(home.url()); }
    [[nodiscard]] FileURL sys() const { return roots().sys; }

    FixtureHome home;
    MachineTree tree;
};

// The descriptors this process holds open right now.
inline int openDescriptorCount()
{
    int count = 0;
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(folder))
            count += entry->d_name[0] != '.';
        ::closedir(folder);
    }
    return count - 1; // the listing's own
}
