#pragma once

#include <QByteArrayView>

#include <sys/stat.h>

// Whether a file holds text, judged by its beginning: a log a program writes is text, while a
// store's or database's journal that carries a log's name is not. Stateless; any thread.
namespace TextFileSample {

// How much of a file is judged.
inline constexpr qsizetype sampleBytes = 4096;

// No NUL byte and valid UTF-8 (so also ASCII). `truncated`: the bytes are the beginning of something
// longer, so a character cut off at their end still counts as whole.
[[nodiscard]] bool readsAsText(QByteArrayView bytes, bool truncated);

// Whether the regular file `name` in the open folder begins with text: its first sampleBytes, or for
// a name ending in ".gz" (any case) the first sampleBytes of what its gzip stream inflates to. False
// for a link (never followed), anything but a regular file, a file that cannot be opened or read,
// and a ".gz" file that is not a gzip stream. An empty file is text. `examined`, when given, receives
// the fstat of the opened file once it was found to be a regular file (whatever the verdict), and is
// left as it was otherwise.
[[nodiscard]] bool beginsWithText(int folderFd, const char* name, struct stat* examined = nullptr);
// The same for a file the caller opened (to read, not following a link) and examined: `st` is its
// fstat, and `name` its name, which tells a gzip stream. False for anything but a regular file.
[[nodiscard]] bool openFileBeginsWithText(int fd, const struct stat& st, const char* name);

} // namespace TextFileSample
