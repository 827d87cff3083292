#include "NimbraCore/Scanners/Caches/RunningProgramKeys.h"

#include <gtest/gtest.h>

#include <optional>

// One set of keys asked about folder after folder, as a scan asks: an executable inside a folder
// is found by the folder's canonical key whatever parent was asked about before, and a folder
// whose path is no plain one is still asked in full.
TEST(RunningProgramKeys, FindsTheExecutableInsideEachFolderAskedInTurn)
{
    RunningAppsSnapshot snapshot;
    snapshot.executablePaths = {"/home/u/.cache/Tool/bin/run", "/opt/x/bin/y"};
    const RunningProgramKeys keys(snapshot);
    const struct {
        const char* folder;
        std::optional<QString> user;
    } rows[] = {
        {"/home/u/.config/tool", std::nullopt},
        {"/home/u/.cache/a", std::nullopt},
        {"/home/u/.cache/TOOL", "run"},
        {"/home/u/.config/tool", std::nullopt},
        {"/home/u/.cache/tool", "run"},
        {"/home/u/.cache/x/../Tool", "run"},
        {"/opt/x", "y"},
        {"/opt/x/bin/y", "y"},
        {"/opt/xy", std::nullopt},
    };
    for (const auto& row : rows) {
        const FileURL folder = FileURL::fromPath(row.folder);
        EXPECT_EQ(keys.cacheUser(folder.lastComponent(), folder), row.user) << row.folder;
    }
}
