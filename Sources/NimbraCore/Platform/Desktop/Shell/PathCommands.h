#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

// The programs a user can run by their name: the executables in the folders of a search path.
// Any thread.
namespace PathCommands {

// More folders than a search path has, and more entries than a folder of programs holds: past
// them a listing is incomplete.
inline constexpr int mostFolders = 128;
inline constexpr int mostEntries = 32768;

struct Listing {
    std::vector<std::string> names;  // sorted, without repeats
    std::optional<QString> incomplete; // a folder that holds more than was listed
};

// The names of the programs in the folders, each given as the path to read: their regular files and
// links (PathCommands.cpp says why the execute bit is not asked), not their folders. A folder that
// cannot be read lists nothing; one reached again under another name is listed once.
[[nodiscard]] Listing executables(const QStringList& folders);

} // namespace PathCommands
