#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The caches programs keep in a format of their own, whatever program or package wrote them (a
// browser unpacked by hand or run from a Flatpak writes the same store as Debian's): where each
// keeps its entries, how they are named, and how a store is confirmed as its writer's from a few of
// its files (StoreFormats), never by its folders' names alone. An entry of a confirmed store is
// what its writer fetched or computed and makes again: downloaded content, whatever it holds, never
// the user's typing or conversation. Stateless; any thread.
//
//   writer                    its entries                                          confirmed by
//   Gecko's HTTP cache        cache2/entries/<40 hex digits>, and what it let go:  a sample of entries
//                             cache2/doomed/<number> (entries replaced or cleared
//                             while in use), cache2/trash<number>/ (a doomed or
//                             entries folder put aside, removed later)
//   Chromium's simple cache   <folder>/<16 hex digits>_0 (_1, _s) beside `index`   the index and a sample
//   WebKit's network cache    WebKitCache/Version <n>/Records/<hash>/<type>/<hash> a sample of records
//                             (and <hash>-blob beside it), Version <n>/Blobs/<hash>
//   Qt's network disk cache   data<n>/<letter>/<name>.d                            a sample of files
//   Mesa's shader cache       mesa_shader_cache/<2 hex digits>/<38 hex digits>     a sample, one driver's keys
//   Fontconfig's cache        <32 hex digits>-le64.cache-<n>                       a sample of files
//   thumbnails                thumbnails/<size>/<md5>.png, thumbnails/fail/<program>/<md5>.png   a sample
//   pre-commit's store        repo<8 letters or digits>/... (the hooks' clones and   its database's
//                             the environments made for them), README, db.db        tables, with
//                                                                                   pre-commit installed
//
// A store is its writer's when most of the entries its sample reads are formed as the writer forms
// them (an entry cut short, or a file of someone else's among them, does not unvouch it). Where each
// entry tried was formed so, the other files named and placed as its entries are taken as its
// writer's by their names; where one was not, names no longer tell, and a file is its entry only
// where its own bytes show it, as a file of what the store let go (Gecko's doomed and trash
// folders) always is.
// A folder whose name begins with a dot is no part of any store but a clone's (a hook repository's
// ".github"), nor is any file whose name does not fit its place. Who writes each layout, and whether
// it must be installed (pre-commit, which keeps its store as the tool's own), the writer catalogue
// says (WriterCatalogue's entry of the store), as it says the files a store keeps beside its
// entries (an index, a salt) and the databases a program fills again.
namespace KnownStores {

enum class Layout : unsigned char { gecko, chromium, webKit, qt, mesa, fontconfig, thumbnails, preCommit };
inline constexpr std::size_t layoutCount = 8;

// Where a folder stands in a store: the store's root lies `rootLevels` folders above it.
struct Placement {
    Layout layout = Layout::gecko;
    int rootLevels = 0;
    // The folder holds what the store let go (Gecko's doomed entries, and its trash folders of a
    // doomed folder or an entries folder put aside): a file there is the store's entry only where
    // its own bytes show it.
    bool letGo = false;
};
struct Placements {
    std::array<Placement, layoutCount> placed;
    std::size_t count = 0;
};

// What the sample of a store showed.
struct Sampled {
    bool vouched = false;   // its index where the writer keeps one, and most entries tried formed as its own
    bool everyRead = false; // each entry tried was formed so: the others are known by their names
    std::string keys;       // what each of its entries begins with, where its format says (Mesa's driver keys)
};

// The stores a folder the walk lists may hold entries of, by the last names of its path.
[[nodiscard]] Placements placementsOf(std::string_view folder);
// Whether `name` in a folder so placed is named as an entry of the store.
[[nodiscard]] bool fitsEntry(const Placement& placement, std::string_view name);
// The sample of the store whose root folder is open as `rootFd`, named `rootName`: its index where
// the writer keeps one, and its entries' format on a sample of them. Entries are tried until four
// are formed as the writer's or eight were tried, and most of those tried must be. Reads a few
// files and lists a few folders.
[[nodiscard]] Sampled sample(Layout layout, int rootFd, std::string_view rootName);
// Whether the file `name` of the open folder `folderFd` (named `folderName`, placed in the store
// whose root is named `rootName` and whose sample is `sampled`) is formed as the store's entry, by
// its own bytes. A body the store keeps apart from its entry (WebKit's blobs, Chromium's sparse
// ranges), having no header, never is. Reads the file.
[[nodiscard]] bool isFormedEntry(const Placement& placement, const Sampled& sampled, std::string_view rootName,
                                 int folderFd, std::string_view folderName, const char* name);

} // namespace KnownStores
