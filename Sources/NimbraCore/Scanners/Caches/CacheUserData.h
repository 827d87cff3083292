#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>
#include <QStringList>

#include <optional>

// Entries of the caches folder that also hold what their program cannot make again: things a user
// keeps that a program puts into its cache folder. Such an entry is still offered whole, but with
// caution, unselected, under a note that says what it holds.
//
//   entry         holding it                   what it is
//   JetBrains     <IDE>/LocalHistory           an IDE's local history of the user's edits
//   obexd         the entry itself             files received over Bluetooth (obexd's own folder)
//   sessions      the entry itself             a saved desktop session (xfce4-session)
//   simple-scan   autosaves                    scanned pages not saved yet
//   ibus          libpinyin, pinyin            the words an input method has learnt
//
// Entry names are compared without regard to letter case; the folders inside them by their exact
// names. Links are never followed. Pure reads; any thread.
namespace CacheUserData {

// The note for a top-level entry of the caches folder that holds such data; none for any other
// (also when the folder that would hold it is not there).
[[nodiscard]] std::optional<QString> note(const FileURL& entry);
// Every note, in table order.
[[nodiscard]] QStringList notes();

} // namespace CacheUserData
