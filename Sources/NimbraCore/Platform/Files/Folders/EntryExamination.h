#pragma once

#include <sys/stat.h>

#include <functional>
#include <string_view>

// Judging the entries of a folder one by one before anything in it is counted or removed. Every
// entry gets one lstat relative to its folder's descriptor (fstatat, a link is never followed) and
// goes to a per-entry check; an entry that cannot be examined is refused, one that vanished
// meanwhile is skipped. Stateless: callable from any thread.
namespace EntryExamination {

// Judges one entry by its name (as listed) and its lstat: true refuses it.
using EntryCheck = std::function<bool(std::string_view name, const struct stat& st)>;

enum class Verdict { passes, vanished, refused };

// lstat of the entry `name` of the open folder `folderFd` into `st`, then `refuses` (when set).
// `name.data()` is NUL-terminated. Vanished: it no longer exists (ENOENT); refused: `refuses` says
// so, or the lstat failed otherwise.
[[nodiscard]] Verdict examine(int folderFd, std::string_view name, const EntryCheck& refuses, struct stat& st);

// True when every entry of the folder `name` (relative to `parentFd`, or a path with AT_FDCWD) and
// of its folders down to `levels` levels passes (1, or less: only its own entries). False at the
// first refused entry, or when a folder of those levels cannot be opened (a link is never followed)
// or read to its end. Counts nothing. All names of a folder are read before any is examined, so the
// walk needs no listing buffer of the caller's.
[[nodiscard]] bool folderPasses(int parentFd, const char* name, int levels, const EntryCheck& refuses);

} // namespace EntryExamination
