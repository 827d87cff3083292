/*
 * Names the program that wrote a cached file from three things alone: its folder, its name and its
 * first bytes. The entry point, formatOf, puts one File through a chain of yes-or-no tests, one
 * format or family each, and answers with the writer of the first that holds. The Go and ccache
 * entry tests run ahead of the check that the head is text, because those entries may be binary.
 * The tests keep no state and only look into the File's views, leaning on a few small helpers for
 * digits, hex names and whole lines.
 */
#include "NimbraCore/Infrastructure/Preselection/TextWriters.h"

#include "NimbraCore/Platform/Files/Folders/FolderNames.h"

#include <algorithm>
#include <functional>

namespace TextWriters {
namespace {

using InstalledWriters::Writer;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Unlike std::all_of, this answers false for empty text. Callers count on that: isIdentifier and
// isVersion read the first character right after it without a size check of their own.
template <typename Accepts>
bool allOf(std::string_view text, Accepts accepts)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), accepts);
}

// The length must match exactly and capitals fail: "3f" passes for 2, while "3F" and "3f0" do not.
bool isLowerHex(std::string_view text, std::size_t length)
{
    return text.size() == length && allOf(text, [](char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); });
}

bool isIdentifier(std::string_view text)
{
    return allOf(text, [](char c) { return isDigit(c) || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); })
        && !isDigit(text[0]);
}

using FolderNames::nameFromEnd;

// Calls `each` with every whole line of the head (the last one left out where the file goes on
// past it), until it answers false; false when a line was refused or there was none.
bool everyLine(const File& file, const std::function<bool(std::string_view)>& each)
{
    // For "a\nb", a complete file yields "a" and "b", a truncated one only "a". A truncated head
    // with no newline at all yields nothing, and so false.
    std::string_view text = file.head;
    bool any = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // What remains may be half a line, and judging it could refuse a file whose full line is
        // well formed.
        if (end == std::string_view::npos && file.truncated)
            break;
        const std::string_view line = text.substr(0, std::min(end, text.size()));
        if (!each(line))
            return false;
        any = true;
        // Steps over the newline too, so a closing newline leaves no empty line behind; a blank
        // line in the middle does reach `each`, as an empty view.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return any;
}

std::string_view firstLine(std::string_view text)
{
    return text.substr(0, std::min(text.find('\n'), text.size()));
}

// Takes off one closing newline at most, so "42\n" passes and "42\n\n" fails. Twenty digits hold
// the largest unsigned 64-bit number.
bool isNumberLine(std::string_view text)
{
    if (text.ends_with('\n'))
        text.remove_suffix(1);
    return text.size() <= 20 && allOf(text, isDigit);
}

// --- Go's build cache -----------------------------------------------------------------------

constexpr std::string_view goReadme = "This directory holds cached build artifacts from the Go build system.\n"
                                      "Run \"go clean -cache\" if the directory is getting too large.\n";

bool isGoBuildCacheFile(const File& file)
{
    // Each entry lies in the folder its name's first byte names: "<id>-a" records an action's
    // output, "<id>-d" holds it.
    const std::string_view name = file.name;
    // 66 is 64 hex digits and the two-character suffix. A name of this form is decided here by its
    // folder alone: "3f...-d" must lie in "3f".
    if (name.size() == 66 && isLowerHex(name.substr(0, 64), 64) && (name.ends_with("-a") || name.ends_with("-d")))
        return nameFromEnd(file.folder, 0) == name.substr(0, 2);
    if (name == "README")
        return file.head.starts_with(goReadme);
    // A truncated head is refused, since what follows the digits would be unknown.
    return (name == "trim.txt" || name == "testexpire.txt") && !file.truncated && isNumberLine(file.head);
}

// --- zsh ---------------------------------------------------------------------------------------

bool isZshCompletionDump(const File& file)
{
    // "#files: 990\tversion: 5.9"
    if (!file.head.starts_with("#files: "))
        return false;
    // Only this first line is judged; the file's name plays no part.
    const std::string_view line = firstLine(file.head);
    const std::size_t tab = line.find('\t');
    // "#files: " is 8 characters and holds no tab, so tab - 8 cannot wrap. In "#files:
    // 990\tversion: 5.9" the tab is at 11, which leaves "990"; a tab at 8 leaves empty text, which
    // allOf refuses.
    return tab != std::string_view::npos && allOf(line.substr(8, tab - 8), isDigit)
        && line.substr(tab + 1).starts_with("version: ");
}

bool isZshCompletionCache(const File& file)
{
    // What _store_cache writes: the variable, named as the file, set to the words of a here-document
    // ("_deb_packages_cache_avail=( ${(Q)"${(z)$(<<\EO:_deb_packages_cache_avail"), or to a quoted list.
    if (!file.head.starts_with(file.name) || !file.head.substr(file.name.size()).starts_with("=( ") || !isIdentifier(file.name))
        return false;
    // The 3 is the length of "=( ". An identifier holds no newline, so the first line reaches at
    // least this far and substr stays in range.
    const std::string_view rest = firstLine(file.head).substr(file.name.size() + 3);
    return rest == std::string("${(Q)\"${(z)$(<<\\EO:").append(file.name) || rest.starts_with('\'');
}

// --- The others ------------------------------------------------------------------------------

bool isMatplotlibFontList(const File& file)
{
    if (!file.name.starts_with("fontlist-v") || !file.name.ends_with(".json"))
        return false;
    const std::string_view head = file.head;
    return head.starts_with("{\n  \"_version\": ") && head.find("\"_FontManager__default_weight\"") != std::string_view::npos;
}

bool isDmenuList(const File& file)
{
    // dmenu_path's list of the programs on the search path: a name a line, none with a blank or a
    // slash (what is typed into dmenu is never kept).
    return file.name == "dmenu_run" && everyLine(file, [](std::string_view line) {
               // One blank line inside the list is enough to refuse the file.
               return !line.empty() && line.find_first_of(" \t/") == std::string_view::npos;
           });
}

bool isNodeGypHeaders(const File& file)
{
    // <cache>/node-gyp/<version>/installVersion, and <version>/include/node/... below it.
    const auto isVersion = [](std::string_view name) {
        // "18.17.1" passes; "v18.17.1" and ".5" do not.
        return allOf(name, [](char c) { return isDigit(c) || c == '.'; }) && isDigit(name.front());
    };
    if (file.name == "installVersion")
        return isVersion(nameFromEnd(file.folder, 0)) && nameFromEnd(file.folder, 1) == "node-gyp" && isNumberLine(file.head);
    if (!file.name.ends_with(".h") && !file.name.ends_with(".gypi"))
        return false;
    const std::size_t at = file.folder.find("/node-gyp/");
    if (at == std::string_view::npos)
        return false;
    // 10 is the length of "/node-gyp/". From "/c/node-gyp/18.17.1/include/node/v8" this keeps
    // "18.17.1/include/node/v8", which the next slash parts into version and "/include/node/v8".
    std::string_view below = file.folder.substr(at + 10);
    const std::size_t slash = below.find('/');
    return slash != std::string_view::npos && isVersion(below.substr(0, slash))
        && (below.substr(slash) == "/include/node" || below.substr(slash).starts_with("/include/node/"));
}

bool isNeovimLspLog(const File& file)
{
    // "[START][2026-12-17 18:05:43] LSP logging initiated", "[INFO][2026-12-17 18:05:43] .../lsp.lua:1392 ..."
    if (file.name != "lsp.log" || nameFromEnd(file.folder, 0) != "nvim")
        return false;
    return everyLine(file, [](std::string_view line) {
        for (const std::string_view level : {"[START][", "[ERROR][", "[WARN][", "[INFO][", "[DEBUG][", "[TRACE]["}) {
            if (line.starts_with(level)) {
                const std::string_view stamp = line.substr(level.size());
                // In "2026-12-17 18:05:43] x" the dash is at 4, the blank at 10 and the bracket at
                // 19. The size test comes first to keep these indexes in range.
                return stamp.size() > 20 && isDigit(stamp[0]) && stamp[4] == '-' && stamp[10] == ' ' && stamp[19] == ']';
            }
        }
        return false;
    });
}

bool isNeovimLog(const File& file)
{
    // "WARN  2026-12-17T11:57:37.022 31564 server_start:159: Failed to start server: ..."
    if (isNeovimLspLog(file))
        return true;
    if (file.name != "log" || nameFromEnd(file.folder, 0) != "nvim")
        return false;
    return everyLine(file, [](std::string_view line) {
        // The levels are padded to six characters, so the date starts at 6 whichever it is, which
        // puts its first dash at 10 and the "T" at 16.
        for (const std::string_view level : {"ERROR ", "WARN  ", "INFO  ", "DEBUG ", "TRACE "}) {
            if (line.starts_with(level))
                return line.size() > 25 && isDigit(line[6]) && line[10] == '-' && line[16] == 'T';
        }
        return false;
    });
}

bool isOpenboxLog(const File& file)
{
    if (file.name != "openbox.log" || nameFromEnd(file.folder, 0) != "openbox")
        return false;
    return everyLine(file, [](std::string_view line) {
        // Looks near the start only, so a name quoted later in a long message does not count.
        const std::string_view start = line.substr(0, 40);
        return start.find("Openbox-") != std::string_view::npos || start.find("ObRender-") != std::string_view::npos
            || start.find("ObT-") != std::string_view::npos;
    });
}

bool isPipSelfCheck(const File& file)
{
    // 69 is 64 hex digits and ".json".
    return file.name.size() == 69 && file.name.ends_with(".json") && nameFromEnd(file.folder, 0) == "selfcheck"
        && isLowerHex(file.name.substr(0, 64), 64) && file.head.starts_with("{\"key\"")
        && file.head.find("\"last_check\"") != std::string_view::npos;
}

// The cache directory standard's tag, as the program that made the folder writes it ("# This file is
// a cache directory tag created by fontconfig."); none for another writer or another file.
std::optional<Writer> cacheTagWriter(const File& file)
{
    constexpr std::string_view signature = "Signature: 8a477f597d28d172789f06886806bc55\n";
    constexpr std::string_view creator = "# This file is a cache directory tag created by ";
    if (file.name != "CACHEDIR.TAG" || !file.head.starts_with(signature)
        || !file.head.substr(signature.size()).starts_with(creator))
        return std::nullopt;
    // Both prefixes have matched by now, so their lengths are a valid offset. The rest of the line
    // must equal a creator's name with its full stop.
    const std::string_view by = firstLine(file.head.substr(signature.size() + creator.size()));
    if (by == "fontconfig.")
        return Writer::fontconfig;
    if (by == "ccache.")
        return Writer::ccache;
    return std::nullopt;
}

// A result ("...R") or manifest ("...M") ccache keeps in <hex>/<hex>/, beginning with its magic number.
bool isCcacheEntry(const File& file)
{
    const std::string_view name = file.name;
    // The size test also keeps back() from being called on an empty name.
    return name.size() > 20 && (name.back() == 'R' || name.back() == 'M') && file.head.starts_with("\xcc\xac")
        && isLowerHex(nameFromEnd(file.folder, 0), 1) && isLowerHex(nameFromEnd(file.folder, 1), 1);
}

bool isComposerGuard(const File& file)
{
    // The head is compared whole, which proves the file's content only when nothing follows it.
    return file.name == ".htaccess" && nameFromEnd(file.folder, 0) == "composer" && !file.truncated
        && (file.head == "Deny from all" || file.head == "Deny from all\n");
}

// An empty list must be the entire head; any other must open with an item whose first key is the
// severity.
bool isRubocopResult(const File& file)
{
    // <cache>/<uid>/rubocop_cache/<40 hex>/<40 hex>/<40 hex>, what it found in one file.
    return isLowerHex(file.name, 40) && isLowerHex(nameFromEnd(file.folder, 0), 40) && isLowerHex(nameFromEnd(file.folder, 1), 40)
        && nameFromEnd(file.folder, 2) == "rubocop_cache" && (file.head == "[]" || file.head.starts_with("[{\"severity\":"));
}

bool isCcacheCounters(const File& file)
{
    if (file.name != "stats")
        return false;
    const std::string_view folder = nameFromEnd(file.folder, 0);
    // Lines arrive here without their newline, and an empty one fails allOf.
    return folder.size() == 1 && isLowerHex(folder, 1)
        && everyLine(file, [](std::string_view line) { return line.size() <= 20 && allOf(line, isDigit); });
}

} // namespace
} // namespace TextWriters

std::optional<InstalledWriters::Writer> TextWriters::formatOf(const File& file)
{
    if (isGoBuildCacheFile(file))
        return Writer::go;
    if (isCcacheEntry(file))
        return Writer::ccache;
    // Moving this above the two tests before it would lose their binary entries.
    if (!file.text)
        return std::nullopt;
    if (isComposerGuard(file))
        return Writer::composer;
    if (isRubocopResult(file))
        return Writer::rubocop;
    if (isZshCompletionDump(file) || isZshCompletionCache(file))
        return Writer::zsh;
    if (isMatplotlibFontList(file))
        return Writer::matplotlib;
    if (isDmenuList(file))
        return Writer::dmenu;
    // The folder is not consulted here: the name and a lone number decide.
    if (file.name == "rofi.pid" && !file.truncated && isNumberLine(file.head))
        return Writer::rofi;
    if (file.name == "Tree" && file.head.starts_with("Midnight Commander TreeStore v "))
        return Writer::midnightCommander;
    if (isNodeGypHeaders(file))
        return Writer::nodeGyp;
    if (isNeovimLog(file))
        return Writer::neovim;
    if (isOpenboxLog(file))
        return Writer::openbox;
    if (isPipSelfCheck(file))
        return Writer::pip;
    if (isCcacheCounters(file))
        return Writer::ccache;
    // The last test, so its empty answer means that no format matched.
    return cacheTagWriter(file);
}
