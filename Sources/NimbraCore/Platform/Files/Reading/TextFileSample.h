#pragma once

#include <QByteArrayView>

#include <sys/stat.h>

#include <string_view>

// Whether a file holds text, judged by its beginning: a log a program writes is text, while a
// store's or database's journal that carries a log's name is not. Stateless; any thread.
namespace TextFileSample {

// How much of a file is judged.
inline constexpr qsizetype sampleBytes = 4096;

// No NUL byte and valid UTF-8 (so also ASCII). `truncated`: the bytes are the beginning of something
// longer, so a character cut off at their end still counts as whole.
[[nodiscard]] bool readsAsText(QByteArrayView bytes, bool truncated);

// How much of a gzip file is read, and how much it may inflate to, to judge every member of it:
// about 10 ms of inflating on a loaded machine (LogFolderReadingBenchmark), for a rotated text log
// that takes a tenth of it compressed.
inline constexpr qint64 gzipReadLimit = 16 * 1024 * 1024;

enum class Verdict { text, notText, tooLargeToCheck };

// A further question a caller asks of what it reads anyway: `matches` is called with each sample
// found to be text (a plain file's first sampleBytes, each gzip member's first sampleBytes
// inflated) until it answers true, which `matched` keeps. Not called for samples that are no text.
struct SampleCheck {
    bool (*matches)(QByteArrayView sample) = nullptr;
    bool matched = false;
};

// Whether judge reads a file of that name as a gzip stream: a name ending in ".gz" (any case)
// after at least one other character.
[[nodiscard]] bool namesGzipStream(std::string_view name);

// Whether the regular file `name` in the open folder holds text: its first sampleBytes read as
// text; for a name ending in ".gz" (any case), the first sampleBytes of the content of each gzip
// member do, every member read within gzipReadLimit (else tooLargeToCheck). notText for a link
// (never followed), anything but a regular file, a file that cannot be opened or read, a ".gz"
// file that is not a gzip stream or has bytes after its last member that begin none. An empty
// file is text. `examined`, when given, receives the fstat of the opened file once it was found to
// be a regular file (whatever the verdict), and is left as it was otherwise. `check`, when given,
// is asked of the samples read.
[[nodiscard]] Verdict judge(int folderFd, const char* name, struct stat* examined = nullptr, SampleCheck* check = nullptr);
// The same for a file the caller opened (to read, not following a link) and examined: `st` is its
// fstat, and `name` its name, which tells a gzip stream. notText for anything but a regular file.
[[nodiscard]] Verdict judgeOpenFile(int fd, const struct stat& st, const char* name, SampleCheck* check = nullptr);

} // namespace TextFileSample
