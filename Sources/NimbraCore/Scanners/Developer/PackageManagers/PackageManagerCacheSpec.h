#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Cleanup/SafetyLevel.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <QString>

// One package-manager cache: where the tool keeps it on this system, how its folder becomes
// findings and how they are offered. The row's folder is its base folder with relativePath
// appended.
struct PackageManagerCacheSpec {
    // whole:     the folder itself is one finding; only that exact folder may be removed later;
    // children:  every entry directly inside the folder is one finding, never the folder itself;
    // pnpmPrune: the folder is one finding, cleaned by pnpm's own store pruning, not removed.
    enum class Mode { whole, children, pnpmPrune };
    // home: the home folder; caches: the caches folder ($XDG_CACHE_HOME); data: the data folder
    // ($XDG_DATA_HOME). Tools that follow the base-directory rules keep their caches there.
    enum class Base { home, caches, data };

    QString title; // starts every finding's display name; the same text in both languages
    Base base = Base::home;
    QString relativePath; // components joined by "/", no leading "/"
    Mode mode = Mode::children;
    SafetyLevel safety = SafetyLevel::safe;
    bool selectedByDefault = true;

    [[nodiscard]] FileURL folder(const PlatformLocations& places) const
    {
        switch (base) {
        case Base::caches: return places.cacheHome().appending(relativePath);
        case Base::data: return places.dataHome().appending(relativePath);
        case Base::home: break;
        }
        return places.home().appending(relativePath);
    }
    // The catch-all of ~/.cache: tools that keep a cache there without a row of their own. It
    // offers nothing where ~/.cache is the caches folder, whose entries are application caches
    // (also where ~/.cache is a link to it).
    [[nodiscard]] bool isDotCacheCatchAll() const { return base == Base::home && relativePath == QLatin1String(".cache"); }
    [[nodiscard]] bool isActive(const PlatformLocations& places) const
    {
        return !isDotCacheCatchAll() || places.reachedPath(folder(places)) != places.cacheHome();
    }
};
