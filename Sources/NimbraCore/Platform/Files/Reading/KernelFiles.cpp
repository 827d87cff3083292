/*
 * Reads small text files whole and turns their text into numbers, fields and ordered names. The
 * readers that take a path or a folder descriptor open the file in their own way, then share one
 * loop that gathers the text up to a limit. The single-value readers pass that text on to trimmed
 * or to a parser, so a missing file and a malformed value both come out as nullopt. The parsers
 * check the form of the text first and convert it afterwards through one template. Nothing is kept
 * between calls.
 */
#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"

#include "NimbraCore/Platform/Files/Folders/DirectoryEntries.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Repeats the read because one call may return less than the file holds. It ends at a read of 0
// bytes, at the limit or, with oneLine, at a line end. An error after some text has arrived drops
// that text, so a caller never gets the part before a failure.
std::optional<std::string> readAllFrom(const OwnedDescriptor& file, std::size_t limit, bool oneLine = false)
{
    if (!file)
        return std::nullopt;
    std::string text;
    char buffer[8192];
    while (text.size() < limit) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        // The last piece is cut to the room left: with a limit of 4096, a first read of 8192 bytes
        // adds 4096 and ends the loop.
        text.append(buffer, std::min(std::size_t(got), limit - text.size()));
        if (oneLine && text.ends_with('\n'))
            break;
    }
    return text;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Empty text is no run, which is how "-" alone, "5." and ".5" are refused by the parsers below.
bool isDigitRun(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), isDigit);
}

// The callers check the form first: from_chars would also take a minus, "inf" and exponents.
template <class Number, class... Format>
std::optional<Number> wholeNumber(std::string_view text, Format... format)
{
    Number value{};
    // from_chars stops without an error at the first character that does not fit, so the end is
    // compared too: "12ab" would otherwise pass as 12. A value too large for Number sets the
    // error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, format...);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The digit run starting at i, without leading zeros, and the index after it.
std::pair<std::string_view, std::size_t> digitRunAt(std::string_view s, std::size_t i)
{
    std::size_t end = i;
    while (end < s.size() && isDigit(s[end]))
        ++end;
    // Stops one digit before the end so that zeros alone keep a digit: "007" gives "7" and "000"
    // gives "0".
    std::size_t start = i;
    while (start + 1 < end && s[start] == '0')
        ++start;
    return {s.substr(start, end - start), end};
}

} // namespace

namespace KernelFiles {

std::optional<std::string> read(const FileURL& path, std::size_t limit)
{
    return readAllFrom(OwnedDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)), limit);
}

std::optional<std::string> readAt(int folderFd, const char* relative, std::size_t limit)
{
    return readAllFrom(OwnedDescriptor(::openat(folderFd, relative, O_RDONLY | O_CLOEXEC | O_NOCTTY)), limit);
}

std::optional<std::string> readOneLineAt(int folderFd, const char* relative)
{
    return readAllFrom(OwnedDescriptor(::openat(folderFd, relative, O_RDONLY | O_CLOEXEC | O_NOCTTY)), 65536, true);
}

std::optional<std::string> readLine(const FileURL& path)
{
    auto text = read(path, 4096);
    if (!text)
        return std::nullopt;
    std::string_view view(*text);
    // Without a line end find gives npos, and substr then keeps the whole text.
    view = view.substr(0, view.find('\n'));
    return std::string(trimmed(view));
}

std::optional<std::int64_t> readInteger(const FileURL& path)
{
    const auto text = read(path, 4096);
    return text ? parseInteger(*text) : std::nullopt;
}

std::optional<std::uint64_t> readUnsigned(const FileURL& path)
{
    const auto text = read(path, 4096);
    return text ? parseUnsigned(*text) : std::nullopt;
}

bool exists(const FileURL& path)
{
    // stat follows links, so a link whose target is gone counts as missing, as does a path that
    // cannot be searched.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::optional<std::vector<std::string>> list(const FileURL& folder)
{
    const OwnedDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        return std::nullopt;
    std::vector<std::string> names;
    char buffer[16384];
    if (forEachDirectoryEntry(fd.get(), buffer, sizeof buffer, [&](std::string_view name, unsigned char) {
            names.emplace_back(name);
        }) != 0)
        return std::nullopt;
    return names;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<std::int64_t> parseInteger(std::string_view text)
{
    text = trimmed(text);
    // The minus is set aside for the digit check alone and converted with the rest: "-5" is
    // checked as "5", while "--5" still has a minus left and is refused.
    return isDigitRun(text.starts_with('-') ? text.substr(1) : text) ? wholeNumber<std::int64_t>(text) : std::nullopt;
}

std::optional<std::uint64_t> parseUnsigned(std::string_view text)
{
    text = trimmed(text);
    return isDigitRun(text) ? wholeNumber<std::uint64_t>(text) : std::nullopt;
}

std::optional<double> parseDecimal(std::string_view text)
{
    text = trimmed(text);
    const std::size_t point = text.find('.');
    // Everything after the first point must be digits, so "1.2.3" fails on "2.3".
    if (point == std::string_view::npos || !isDigitRun(text.substr(0, point)) || !isDigitRun(text.substr(point + 1)))
        return std::nullopt;
    const auto value = wholeNumber<double>(text, std::chars_format::fixed);
    return value && std::isfinite(*value) ? value : std::nullopt;
}

std::optional<std::uint64_t> parseHexadecimal(std::string_view text)
{
    text = trimmed(text);
    if (text.starts_with("0x"))
        text.remove_prefix(2);
    // all_of holds for empty text, so a bare "0x" gets past this check and is refused by
    // wholeNumber. The prefix has to go beforehand, since from_chars takes none even in base 16.
    const bool hexDigits = std::all_of(text.begin(), text.end(), [](char c) {
        return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
    return hexDigits ? wholeNumber<std::uint64_t>(text, 16) : std::nullopt;
}

std::optional<std::int32_t> parseProcessId(std::string_view name)
{
    const auto value = isDigitRun(name) ? wholeNumber<std::uint64_t>(name) : std::nullopt;
    // The range is checked at 64 bits, before narrowing: 2147483648 is refused instead of turning
    // negative.
    if (!value || *value == 0 || *value > std::uint64_t(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return std::int32_t(*value);
}

// The parts are views into line, so its text must outlive them. Blanks in a row, or at either end,
// make no empty field.
std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        if (i > start)
            parts.push_back(line.substr(start, i - start));
    }
    return parts;
}

bool naturalLess(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const auto [runA, nextA] = digitRunAt(a, i);
            const auto [runB, nextB] = digitRunAt(b, j);
            // Without leading zeros the longer run is the larger number, so 2 comes before 10 by
            // length alone, and runs of any length compare without overflowing. Runs of equal
            // length compare digit by digit.
            if (runA.size() != runB.size())
                return runA.size() < runB.size();
            if (runA != runB)
                return runA < runB;
            i = nextA;
            j = nextB;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    // One name is used up here, and the one with less left comes first: "sda" before "sda1". "a01"
    // and "a1" both end here with nothing left, so neither is less and an ordered set would hold
    // them as one.
    return a.size() - i < b.size() - j;
}

} // namespace KernelFiles
