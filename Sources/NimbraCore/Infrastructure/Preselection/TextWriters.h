#pragma once

#include "NimbraCore/Infrastructure/Preselection/InstalledWriters.h"

#include <optional>
#include <string_view>

// The text files programs keep in the caches folder in a format of their own, told by the format
// (where the writer puts them, how it names them, what it writes first), whatever settings moved
// them. Text is no one's by its words or its shape: only such a format, with its writer installed
// (InstalledWriters), says a program wrote it and makes it again. Pure; any thread.
//
//   writer                 its files
//   Go                     <2 hex>/<64 hex>-a and -d in the folder named by the name's first two
//                          digits (the build cache wherever GOCACHE puts it), with its README's and
//                          trim.txt's own words beside them
//   zsh                    a completion dump ("#files: <n>\tversion: <v>" first) and the completion
//                          cache's files (a variable set to a here-document of words, named as the
//                          variable)
//   Matplotlib             fontlist-v<n>.json opening with its version and the font manager's keys
//   dmenu                  dmenu_run: the names of the programs on the search path, one a line
//   rofi                   rofi.pid: the number of the process that runs it
//   Midnight Commander     Tree, opening "Midnight Commander TreeStore v <n>"
//   node-gyp               node-gyp/<version>/installVersion and the headers under include/node
//   Neovim                 nvim/log: lines of a level, a time and the process
//   Openbox                openbox/openbox.log: lines of Openbox's own messages
//   pip                    selfcheck/<64 hex>.json: the time of its last check for a new version
//   Fontconfig, ccache     CACHEDIR.TAG: the tag of the cache directory standard, naming them
//   ccache                 stats: its counters, a number a line, in the folders of one hex digit;
//                          its results and manifests (<hex>/<hex>/<name>R or M, beginning with its
//                          magic number), data
//   Composer               .htaccess in its cache's root, "Deny from all"
//   RuboCop                <uid>/rubocop_cache/<40 hex>/<40 hex>/<40 hex>: a JSON list of offenses
// Go's and ccache's entries may be data; every other format is text.
namespace TextWriters {

// A text file the walk found: the folder holding it (a path, as the walk names it), its name, and
// its first bytes (`truncated`: the file goes on).
struct File {
    std::string_view folder;
    std::string_view name;
    std::string_view head;
    bool truncated = false;
    bool text = true; // the head reads as text
};

// The writer whose format the file shows, installed or not; none for any other (of data, only Go's
// and ccache's entries).
[[nodiscard]] std::optional<InstalledWriters::Writer> formatOf(const File& file);

} // namespace TextWriters
