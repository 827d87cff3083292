#pragma once

#include "NimbraCore/Models/SafetyLevel.h"

#include <QString>

// One package-manager cache below the home folder: how its folder becomes findings and how they
// are offered. The row's folder is the home folder with relativePath appended.
struct PackageManagerCacheSpec {
    // whole:     the folder itself is one finding; only that exact folder may be removed later;
    // children:  every entry directly inside the folder is one finding, never the folder itself;
    // pnpmPrune: the folder is one finding, cleaned by pnpm's own store pruning, not removed.
    enum class Mode { whole, children, pnpmPrune };

    QString title; // starts every finding's display name; the same text in both languages
    QString relativePath; // components joined by "/", no leading "/"
    Mode mode = Mode::children;
    SafetyLevel safety = SafetyLevel::safe;
    bool selectedByDefault = true;
};
