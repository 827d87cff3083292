#pragma once

#include "NimbraCore/Models/Cleanup/CleanupItemOutcome.h"
#include "NimbraCore/Models/Files/FileURL.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

// The places a removal run reached, by their paths as the outcomes name them, for finding the rows
// of every list that share them: a row at or below one of them (in what was cleaned), or a row
// holding one (a folder something inside of was cleaned). Plain value; any thread.
class RunPaths {
public:
    RunPaths() = default;
    // The places of the outcomes `counts` answers true for (every outcome when it is empty).
    [[nodiscard]] static RunPaths of(const std::vector<CleanupItemOutcome>& outcomes,
                                     const std::function<bool(const CleanupItemOutcome&)>& counts = {});

    // The places of these paths.
    [[nodiscard]] static RunPaths of(const std::vector<FileURL>& places);

    [[nodiscard]] bool empty() const noexcept { return places_.empty(); }
    // The path is one of the places or lies below one.
    [[nodiscard]] bool covers(const FileURL& url) const;
    // The path is one of the places, lies below one or holds one.
    [[nodiscard]] bool overlaps(const FileURL& url) const;

private:
    using PathSet = std::set<std::string, std::less<>>;
    PathSet places_;
    PathSet holders_; // every folder above a place
};
