/*
 * Keeps a run's places and all folders above them in two sets, so a path is judged by looking up
 * itself and its parents, without a walk over the places.
 */
#include "NimbraApp/ViewModels/RunPaths.h"

#include <string_view>

RunPaths RunPaths::of(const std::vector<CleanupItemOutcome>& outcomes,
                      const std::function<bool(const CleanupItemOutcome&)>& counts)
{
    std::vector<FileURL> places;
    for (const CleanupItemOutcome& outcome : outcomes) {
        if (!counts || counts(outcome))
            places.push_back(outcome.url);
    }
    return of(places);
}

RunPaths RunPaths::of(const std::vector<FileURL>& places)
{
    RunPaths paths;
    for (const FileURL& url : places) {
        if (url.isEmpty())
            continue;
        const std::string& place = url.native();
        paths.places_.insert(place);
        // For "/a/b/c" this adds "/a/b", then "/a". It stops at index 0, where the cut would be
        // empty; the root is added below.
        for (size_t slash = place.rfind('/'); slash != std::string::npos && slash > 0; slash = place.rfind('/', slash - 1))
            paths.holders_.insert(place.substr(0, slash));
        if (place.size() > 1 && place.front() == '/')
            paths.holders_.insert(std::string("/"));
    }
    return paths;
}

bool RunPaths::covers(const FileURL& url) const
{
    std::string_view view(url.native());
    while (!view.empty()) {
        if (places_.contains(view))
            return true;
        // Cutting at slashes compares whole components: "/a/b" covers "/a/b/c" but not "/a/bc".
        const size_t slash = view.rfind('/');
        if (slash == std::string_view::npos || slash == 0)
            return places_.contains(std::string_view("/"));
        view = view.substr(0, slash);
    }
    return false;
}

bool RunPaths::overlaps(const FileURL& url) const
{
    return holders_.contains(std::string_view(url.native())) || covers(url);
}
