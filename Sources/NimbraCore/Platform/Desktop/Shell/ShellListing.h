#pragma once

#include "NimbraCore/Platform/Desktop/Shell/ShellCommands.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The paths a command that lists files writes, as a loop over its output reads them
// (ShellStartupText): `find folder... [-name pattern] [-maxdepth n] [-type f]`, followed a few
// levels down, and `ls [-a] [-d] folder-or-glob...`, which names a folder's files by their names
// alone. Pure apart from the reading's own ways it is given; any thread.
namespace ShellListing {

// How deep `find` is followed into the folders it lists, as settings keep their files a level or
// two deep.
inline constexpr int findDepthLimit = 4;

// What a listing needs of the reading it serves.
struct Reading {
    // A word as a value (SettingsValue); none once the reading's budget is spent.
    std::function<std::optional<QString>(const QString& word)> value;
    // The paths a word makes as a glob, appended; false where it cannot be told or the budget is spent.
    std::function<bool(const QString& word, QStringList& paths)> paths;
    // The names in a folder, each listing spending the reading's budget; none for what is no folder.
    std::function<QStringList(const QString& folder)> names;
    // Spends characters made; false once the budget is spent.
    std::function<bool(qsizetype characters)> spend;
};

// The paths the command writes, in the order it writes them (each folder's names sorted); none for
// a command that is no such listing, or one whose folders cannot be told.
[[nodiscard]] std::optional<QStringList> listed(const ShellCommands::Words& words, const Reading& reading);

} // namespace ShellListing
