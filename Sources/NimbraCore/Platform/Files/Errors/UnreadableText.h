#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Files/UnreadableFolder.h"

#include <QString>

#include <optional>
#include <vector>

// The texts that say a place could not be read, in English whatever the process locale: the
// interface translates them, and a summary tells them from its other warnings by their opening.
// Pure functions; any thread.
namespace UnreadableText {

// "Cannot read <path>: <reason>".
[[nodiscard]] QString cannotRead(const FileURL& url, int error);
// Whether a warning of a summary is one of cannotRead's (a place that could not be read) rather
// than a note (a refusal, a missing tool, an item kept for a reason).
[[nodiscard]] bool isUnreadableWarning(const QString& warning);

// The opening of sizeUnknownNote, by which a note that holds one is found again.
inline constexpr const char* sizeUnknownOpening = "Size unknown: could not read ";
// "Size unknown: could not read <path>[, <path>…]" for the folders inside an item whose contents
// its size misses; none when there are none.
[[nodiscard]] std::optional<QString> sizeUnknownNote(const std::vector<UnreadableFolder>& folders);

} // namespace UnreadableText
