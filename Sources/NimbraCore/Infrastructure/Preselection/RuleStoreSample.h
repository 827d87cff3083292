#pragma once

#include <sys/stat.h>

#include <functional>
#include <string_view>

// The sample that confirms a store of a writer's files told by their path alone (a package
// manager's unpacked packages, a build cache's entries: WriterRules::storeFileOf): a few of its
// files, found in a fixed order below its root, each read and judged as any file is. Any thread.
namespace RuleStoreSample {

// What one file of the sample showed.
enum class Tried {
    notOne,    // not a file of the store: not counted
    formed,    // its writer's, as its own bytes show
    notFormed, // not its writer's: the store's names no longer tell its files
};

// Calls `tryFile` with the regular files below the open folder `rootFd`, their paths relative to it,
// in a fixed order (the first listing of each folder, sorted by name, its files before its
// folders; no folder or file whose name begins with a dot, none past 64 folders or 12 levels),
// until `enough` were formed or one was not. Whether every file tried was formed, at least one.
[[nodiscard]] bool everyTriedFormed(
    int rootFd, int enough,
    const std::function<Tried(std::string_view relative, int folderFd, const char* name, const struct stat& st)>& tryFile);

} // namespace RuleStoreSample
