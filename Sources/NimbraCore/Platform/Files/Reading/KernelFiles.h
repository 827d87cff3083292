#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading the small text files of /proc and /sys. Every descriptor is opened close-on-exec and
// closed before the call returns, on every path. A file that cannot be opened or read gives none;
// parsers take the text and never look at the disk.
namespace KernelFiles {

// Files larger than this are cut off: no file the monitor reads comes near it.
inline constexpr std::size_t defaultLimit = 1 << 20;

[[nodiscard]] std::optional<std::string> read(const FileURL& path, std::size_t limit = defaultLimit);
// Relative to an open folder (relative must not be empty).
[[nodiscard]] std::optional<std::string> readAt(int folderFd, const char* relative, std::size_t limit = defaultLimit);
// A file the kernel writes as one line (such as /proc/<pid>/stat): a read that ends with the line
// end is taken as the whole file, which spares the read that would only see its end.
[[nodiscard]] std::optional<std::string> readOneLineAt(int folderFd, const char* relative);
// The first line, without its end and surrounding blanks.
[[nodiscard]] std::optional<std::string> readLine(const FileURL& path);
// The whole file as one number, as parseInteger and parseUnsigned take it.
[[nodiscard]] std::optional<std::int64_t> readInteger(const FileURL& path);
[[nodiscard]] std::optional<std::uint64_t> readUnsigned(const FileURL& path);
[[nodiscard]] bool exists(const FileURL& path);
// The names in a folder except "." and "..", in the order the folder lists them; none when the
// folder cannot be opened or read to its end.
[[nodiscard]] std::optional<std::vector<std::string>> list(const FileURL& folder);

[[nodiscard]] std::string_view trimmed(std::string_view text);
// Strict parses of the numbers the kernel writes, one number in the trimmed text and nothing
// else: no plus sign, exponent, "inf" or "nan", and none for a number out of range. A field the
// kernel never wrote is taken as missing rather than read as something close.
// "%d": an optional minus and decimal digits.
[[nodiscard]] std::optional<std::int64_t> parseInteger(std::string_view text);
// "%u": decimal digits only, as every counter is written.
[[nodiscard]] std::optional<std::uint64_t> parseUnsigned(std::string_view text);
// Digits, a point and digits, as uptime and the load averages are written.
[[nodiscard]] std::optional<double> parseDecimal(std::string_view text);
// "%x", with or without the "0x" before it.
[[nodiscard]] std::optional<std::uint64_t> parseHexadecimal(std::string_view text);
// A numbered folder of /proc as its process id: digits only (no blanks), 1 to the largest pid_t.
[[nodiscard]] std::optional<std::int32_t> parseProcessId(std::string_view name);
// The blank-separated fields of one line.
[[nodiscard]] std::vector<std::string_view> fields(std::string_view line);
// Calls visit(line) for every line of text, without its line end.
template <class Visit>
void forEachLine(std::string_view text, Visit&& visit)
{
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        visit(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}
// "Name" ordering as a person expects it: runs of digits compare by value ("hwmon2" before
// "hwmon10"), everything else byte by byte.
[[nodiscard]] bool naturalLess(std::string_view a, std::string_view b);

} // namespace KernelFiles
