#pragma once

#include "NimbraCore/Infrastructure/Preselection/InstalledWriters.h"
#include "NimbraCore/Infrastructure/Preselection/WriterCatalogue.h"

#include <cstddef>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Which writer of the catalogue a file the judge read is, by the catalogue's rules: its place, its
// path and its own format. A record rule of any writer that holds makes it the user's record; else
// the first rule of what a writer makes again that holds, of a writer installed, vouches for it.
// A rule below a place holds only in its writer's place; one that holds anywhere holds outside
// every other writer's place (a file moved into another writer's folder is no one's), but for the
// writers any copy of whose program writes it (a web engine embedded anywhere). Any thread.
namespace WriterRules {

// A file the judge read.
struct File {
    std::string_view path; // as the walk names it: its folder and its name
    std::string_view name;
    std::string_view raw;  // its first bytes as read; of a compressed stream, the start of what it holds
    std::string_view text; // what it holds, as UTF-8 text, where `isText`
    bool isText = false;
    bool textCutShort = false; // the file goes on past `text`
    std::int64_t size = -1;
    int folderFd = -1; // the open folder that holds it; -1 where none is open
    FileContent::Packing packing = FileContent::Packing::none; // the compressed stream it is
};

// Where the file lies among the writers' places.
struct Placed {
    std::optional<std::size_t> entry; // the writer whose place holds it (the innermost place)
    std::string_view below;           // its path below that place
    bool installed = false;           // that writer is installed
};

enum class Outcome {
    none,            // no rule holds
    record,          // a record rule holds: the user's record
    made,            // an installed writer makes it again
    madeByMissing,   // only writers that are not installed make it: it is no one's here
};

struct Found {
    Outcome outcome = Outcome::none;
    std::size_t entry = 0;
};

[[nodiscard]] Found judge(const WriterCatalogue::Catalogue& catalogue, const File& file, const Placed& placed,
                          const InstalledWriters::Set& installed);

// Whether the rule holds for the file, its path below a place being `below` where it lies in one
// of its writer's places (the caller tells which rules may apply where).
[[nodiscard]] bool holds(const WriterCatalogue::Rule& rule, const File& file, std::string_view below);

// A file that a rule of what an installed writer makes again tells by its path (anyContent, or
// sampled: its sample shows the rule's format), and the root of its store: the rule's plain leading folders where the file's path meets them
// (".../.cache/deno/npm" for "deno/npm/[^/]+/..."), or its writer's place.
struct StoreFile {
    std::size_t entry = 0;
    const WriterCatalogue::Rule* rule = nullptr;
    std::size_t rootLength = 0; // the root is the file's path up to here
};
// A rule that tells a file by its path alone and may hold for the files of a folder.
struct FolderRule {
    // The rule and its writer, and what each file's size and name are checked against, copied
    // from the catalogue: a folder's many files read them here, side by side, not from rules and
    // references spread through the catalogue's memory.
    const WriterCatalogue::Rule* rule = nullptr;
    std::size_t entry = 0;
    bool record = false;
    std::int64_t sizeAtLeast = INT64_MIN;
    std::int64_t sizeAtMost = INT64_MAX;
    const std::vector<std::string>* lastNames = nullptr; // null where any name may be
    // The lengths a file's name may have, bit n for n bytes (the last for any longer): most names
    // are refused by their length alone, before any text is compared.
    std::uint64_t nameLengths = ~std::uint64_t(0);
    // Told for every file of the folder at once (WriterCatalogue::Rule::anyLastName): it holds,
    // the store's root lying at rootLength of each file's path.
    bool told = false;
    std::size_t rootLength = 0;
    // Of one not told so: what a file's name must hold for a path of the folder to hold the rule's
    // pathText, where the folder's own path does not (the text wholly, or the part of it after its
    // last "/" as the name's start): its files' names are then checked, not their paths matched.
    enum class NameHolds : unsigned char { anything, text, textStart };
    NameHolds nameHolds = NameHolds::anything;
    std::string_view nameText; // of the rule's pathText
};
// The rules that tell a file by its path alone that may hold for the files of a folder (as the walk
// names it; `placed.below` its path below the place that holds it): those of an installed writer
// that apply there and whose plain leading folders its path holds, and every such rule of a
// writer's records; of one whose pattern takes any last name, only where it holds for the folder's
// files; of any other, only where a path of the folder may hold the rule's plain text. Found once
// for a folder's many files: those of what writers make again, then those of records, each in the
// catalogue's order.
[[nodiscard]] std::vector<FolderRule> storeRulesOf(const WriterCatalogue::Catalogue& catalogue, std::string_view folder,
                                                   const Placed& placed, const InstalledWriters::Set& installed);
// The same, in two steps for a caller that lists many folders of one placement (its writer and
// whether that is installed): the rules that may hold in any folder so placed, by the rule and
// its writer alone, found once for them, with what a folder's path is checked against copied
// beside each (a folder asks them all, and the catalogue's rules lie far apart); then those that
// may hold in the folder, by its path.
struct PlacedRule {
    FolderRule start; // what each folder's rule starts from
    bool anywhere = false;
    bool anyLastName = false;
    std::string storeFolders;
    std::string pathText;
};
[[nodiscard]] std::vector<PlacedRule> storeRulesPlaced(const WriterCatalogue::Catalogue& catalogue, const Placed& placed,
                                                       const InstalledWriters::Set& installed);
// What a caller that asks for the rules of many folders one after another, of the same placed
// rules, keeps of the last folder asked: its path, and where in it each rule's texts first occur.
// A folder whose path begins as the last one's did (its parent's, a sibling's) looks for a text
// only past that common start. Cleared by the caller whenever the placed rules change.
struct FolderTexts {
    std::string path; // the last folder's path and a "/"
    // Per placed rule: where its store folders first occur whole in that path (a "/" or the path's
    // start before them, a "/" after) and where its path text first occurs (npos where nowhere),
    // or `unknown`.
    struct At {
        std::size_t storeFolders;
        std::size_t pathText;
    };
    static constexpr std::size_t unknown = std::string_view::npos - 1;
    std::vector<At> firstAt;
};
[[nodiscard]] std::vector<FolderRule> storeRulesOf(const std::vector<PlacedRule>& placedRules, std::string_view folder,
                                                   const Placed& placed, FolderTexts* last = nullptr);
// The rules of folders asked one after another (a walk's thread, a store's sample): those of a
// placement found once for its folders, each folder's texts looked for past the start its path
// shares with the last folder's, and the same folder asked again so placed answered at once.
class FolderRulesAsked {
public:
    FolderRulesAsked(const WriterCatalogue::Catalogue& catalogue, const InstalledWriters::Set& installed)
        : catalogue_(&catalogue), installed_(&installed)
    {
    }
    // As storeRulesOf(catalogue, folder, placed, installed) answers; valid until the next call.
    [[nodiscard]] const std::vector<FolderRule>& of(std::string_view folder, const Placed& placed);

private:
    const WriterCatalogue::Catalogue* catalogue_;
    const InstalledWriters::Set* installed_;
    bool any_ = false; // a folder was asked
    std::optional<std::size_t> entry_;
    bool entryInstalled_ = false;
    std::vector<PlacedRule> placedRules_;
    FolderTexts texts_;
    std::string folder_;
    std::string below_;
    std::vector<FolderRule> rules_;
};
// Whether a rule of what writers make again among those may hold for a file of that name and size,
// by them alone: where none may, storeFileOf finds none, whatever the file's path.
[[nodiscard]] bool mayHoldByNameAndSize(const std::vector<FolderRule>& rules, std::string_view name, std::int64_t size);
// The first of those rules, by the catalogue's order, that holds for the file `name` of that size
// in the folder so placed (as storeRulesOf takes them); none where none does, or where a rule of a
// writer's records tells it by its path (it is then read as any file is). The file's path is made
// only where a rule not told for the folder as a whole may hold by the name and size.
[[nodiscard]] std::optional<StoreFile> storeFileOf(const std::vector<FolderRule>& rules, std::string_view folder,
                                                   std::string_view name, std::int64_t size, const Placed& placed);

} // namespace WriterRules
