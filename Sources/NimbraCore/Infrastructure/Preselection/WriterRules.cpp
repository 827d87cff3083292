#include "NimbraCore/Infrastructure/Preselection/WriterRules.h"

#include "NimbraCore/Infrastructure/Preselection/SqliteSchema.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace WriterRules {
namespace {

using WriterCatalogue::Rule;
using WriterCatalogue::RuleRef;

// Calls `each` with every whole line of the text (the last one left out where the text goes on
// past it), until it answers false; false when a line was refused or there was none.
template <typename Each>
bool everyLine(std::string_view text, bool cutShort, Each each)
{
    bool any = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos && cutShort)
            break;
        if (!each(text.substr(0, std::min(end, text.size()))))
            return false;
        any = true;
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return any;
}

// Whether the text is a JSON object whose first level holds every key of `keys`, as far as its
// beginning shows: a key past the end of what was read does not count.
bool hasJsonKeys(std::string_view text, const std::vector<std::string>& keys)
{
    std::size_t at = text.find_first_not_of(" \t\r\n");
    if (at == std::string_view::npos || text[at] != '{')
        return false;
    std::vector<bool> found(keys.size(), false);
    std::size_t missing = keys.size();
    int depth = 0;
    for (; at < text.size() && missing > 0; ++at) {
        const char c = text[at];
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth <= 0)
                return false; // the object closed
        } else if (c == '"') {
            const std::size_t start = at + 1;
            std::size_t end = start;
            while (end < text.size() && text[end] != '"')
                end += text[end] == '\\' ? 2 : 1;
            if (end >= text.size())
                return false;
            const std::size_t next = text.find_first_not_of(" \t\r\n", end + 1);
            if (depth == 1 && next != std::string_view::npos && text[next] == ':') {
                const std::string_view key = text.substr(start, end - start);
                for (std::size_t i = 0; i < keys.size(); ++i) {
                    if (!found[i] && keys[i] == key) {
                        found[i] = true;
                        --missing;
                    }
                }
            }
            at = end;
        }
    }
    return missing == 0;
}

// A template with "{group}" replaced by the path's groups.
std::string filled(std::string_view text, const std::vector<std::string>& names, const std::vector<std::string_view>& groups)
{
    std::string out;
    while (!text.empty()) {
        const std::size_t open = text.find('{');
        if (open == std::string_view::npos)
            break;
        const std::size_t close = text.find('}', open);
        const std::string_view name = close == std::string_view::npos ? std::string_view() : text.substr(open + 1, close - open - 1);
        const auto known = std::find(names.begin(), names.end(), name);
        if (known == names.end()) {
            out.append(text.substr(0, open + 1));
            text.remove_prefix(open + 1);
            continue;
        }
        out.append(text.substr(0, open)).append(groups[std::size_t(known - names.begin())]);
        text.remove_prefix(close + 1);
    }
    return out.append(text);
}

bool isRegularBeside(int folderFd, const std::string& path)
{
    struct stat st {};
    return folderFd >= 0 && ::fstatat(folderFd, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

bool tablesAre(const std::vector<std::string>& tables, const std::vector<std::string>& known)
{
    // Every table is one of its writer's (a table of anyone else's makes it no cache), and the
    // first of them is there.
    return !tables.empty() && std::find(tables.begin(), tables.end(), known.front()) != tables.end()
        && std::all_of(tables.begin(), tables.end(),
                       [&](const std::string& table) { return std::find(known.begin(), known.end(), table) != known.end(); });
}

// Whether the folder's path holds the folders, whole names: "deno/npm" in ".../.cache/deno/npm" or
// ".../deno/npm/x" (or at its start, for a path below a place).
bool holdsFolders(std::string_view folder, std::string_view folders)
{
    for (std::size_t at = folder.find(folders); at != std::string_view::npos; at = folder.find(folders, at + 1)) {
        const std::size_t end = at + folders.size();
        if ((at == 0 || folder[at - 1] == '/') && (end == folder.size() || folder[end] == '/'))
            return true;
    }
    return false;
}

// Whether a rule of the entry may hold for a file so placed.
bool applies(const WriterCatalogue::Catalogue& catalogue, const RuleRef& ref, const Placed& placed)
{
    if (!ref.rule->anywhere)
        return placed.entry == ref.entry;
    return ref.record || !placed.entry || *placed.entry == ref.entry || catalogue.entries()[ref.entry].anyCopy;
}

} // namespace

bool holds(const Rule& rule, const File& file, std::string_view below)
{
    // The checks that cost least and fail most come first. A compressed stream is its writer's only
    // where the rule names its compression (and what it holds then shows the format).
    if (rule.packed != file.packing)
        return false;
    if ((rule.size && file.size != *rule.size) || (rule.minSize && file.size < *rule.minSize))
        return false;
    if (!rule.magic.empty() && file.raw.substr(std::min(rule.magicAt, file.raw.size()), rule.magic.size()) != rule.magic)
        return false;
    if (rule.needsText() && !file.isText)
        return false;
    if (!rule.beginsLead.empty() && !file.text.starts_with(rule.beginsLead))
        return false;
    // The text begins with `begins`, each "{group}" in it filled with a part of the path: its tail
    // lies within that many bytes of the start.
    if (!rule.beginsTail.empty()) {
        const auto filledAtMost = rule.begins.size()
            + std::size_t(std::count(rule.begins.begin(), rule.begins.end(), '{')) * std::max(file.path.size(), below.size());
        if (file.text.substr(0, filledAtMost).find(rule.beginsTail) == std::string_view::npos)
            return false;
    }
    if (!rule.sqliteTables.empty() && !SqliteSchema::mayBeDatabaseFile(file.name, file.raw))
        return false;
    // A head's pattern is anchored at the file's start and most files fail it at their first bytes.
    if (!rule.head.empty() && !rule.head.matches(file.text, file.textCutShort))
        return false;
    thread_local std::vector<std::string_view> groups;
    const std::string_view subject = rule.anywhere ? file.path : below;
    if (rule.groups.empty() ? !rule.path.matches(subject) : !rule.path.matches(subject, rule.groupNumbers, groups))
        return false;
    if (!rule.lines.empty()
        && !everyLine(file.text, file.textCutShort, [&](std::string_view line) { return rule.lines.matches(line); }))
        return false;
    if (!rule.jsonKeys.empty() && !hasJsonKeys(file.text, rule.jsonKeys))
        return false;
    if (rule.begins.size() > rule.beginsLead.size() && !file.text.starts_with(filled(rule.begins, rule.groups, groups)))
        return false;
    if (!rule.beside.empty() && !isRegularBeside(file.folderFd, filled(rule.beside, rule.groups, groups)))
        return false;
    if (!rule.sqliteTables.empty()) {
        const std::optional<std::vector<std::string>> tables = SqliteSchema::tablesOfFile(file.folderFd, file.name, file.raw);
        if (!tables || !tablesAre(*tables, rule.sqliteTables))
            return false;
    }
    return true;
}

namespace {

// Where the rule's store's root ends in the path of a file it holds (as the walk names it; `below`
// the path below its place), or none where the rule does not hold by the path.
std::optional<std::size_t> storeRootLength(const Rule& rule, std::string_view path, const Placed& placed, std::string_view below)
{
    static const std::vector<int> wholeMatch = {0};
    thread_local std::vector<std::string_view> match;
    std::size_t placeEnd = 0; // where the match begins: after the folder above it
    if (rule.anywhere) {
        if (!rule.path.matches(path, wholeMatch, match) || match.front().empty())
            return std::nullopt;
        placeEnd = std::size_t(match.front().data() - path.data());
        if (path[placeEnd] != '/')
            return std::nullopt; // a walk's path names its folders: a match begins after one
        ++placeEnd;
    } else {
        // Its store's root is named as the walk names the place: where the walk's path ends as the
        // path below the place does.
        if (!placed.entry || !rule.path.matches(below) || path.size() <= below.size() || !path.ends_with(below)
            || path[path.size() - below.size() - 1] != '/')
            return std::nullopt;
        placeEnd = path.size() - below.size();
    }
    return rule.storeFolders.empty() ? placeEnd - 1 : placeEnd + rule.storeFolders.size();
}

// The bit of FolderRule::nameLengths of a name of that length.
std::uint64_t lengthBit(std::size_t length)
{
    return std::uint64_t(1) << std::min<std::size_t>(length, 63);
}

// The bits of every length from `least` on.
std::uint64_t lengthsFrom(std::size_t least)
{
    return ~(lengthBit(least) - 1);
}

// Where the paths of the folder's files (as the walk names them: the folder, a "/", a name) may
// hold the rule's plain text, told on the folder's rule: in the folder's own path, whatever the
// name; else, a name holding no "/", only in the name: the text wholly where it names no folder,
// or where its folders end the folder's path, the rest of it as the name's start. False where no
// file's path of the folder can hold it. `folderPath`: the folder's path and a "/" after it.
// `inFolderPath`: whether the folder's path holds the text.
bool pathsMayHold(std::string_view folderPath, bool inFolderPath, std::string_view text, FolderRule& folderRule)
{
    if (inFolderPath)
        return true;
    const std::size_t slash = text.rfind('/');
    std::size_t nameTextAt = 0;
    if (slash == std::string_view::npos) {
        folderRule.nameHolds = FolderRule::NameHolds::text;
    } else if (slash + 1 < text.size() && folderPath.ends_with(text.substr(0, slash + 1))) {
        folderRule.nameHolds = FolderRule::NameHolds::textStart;
        nameTextAt = slash + 1;
    } else {
        return false;
    }
    // Viewed in the catalogue's rule, which outlives every folder's rules.
    folderRule.nameText = std::string_view(folderRule.rule->pathText).substr(nameTextAt);
    folderRule.nameLengths &= lengthsFrom(folderRule.nameText.size());
    return true;
}

// Where `text` first occurs in `path`, given where it first occurred in the path asked before
// (`at`, FolderTexts::unknown where that is not known), which shares its first `common` bytes with
// this one: an occurrence that lay wholly within them is the first again, and where there was none,
// any in this path ends past them. `at` becomes the answer.
std::size_t firstOccurrence(std::string_view path, std::string_view text, std::size_t& at, std::size_t common)
{
    if (at != FolderTexts::unknown) {
        if (at != std::string_view::npos && at + text.size() <= common)
            return at;
        at = path.find(text, common >= text.size() ? common - text.size() + 1 : 0);
    } else {
        at = path.find(text);
    }
    return at;
}

// The same for folders named whole: a "/" or the path's start before them, a "/" after (`path`
// ends with one), all of which must lie within the common start for an occurrence to be the same.
std::size_t firstWholeOccurrence(std::string_view path, std::string_view folders, std::size_t& at, std::size_t common)
{
    const std::size_t span = folders.size() + 1;
    if (at != FolderTexts::unknown && at != std::string_view::npos && at + span <= common)
        return at;
    std::size_t from = at != FolderTexts::unknown && common >= span ? common - span + 1 : 0;
    for (at = path.find(folders, from); at != std::string_view::npos; at = path.find(folders, at + 1)) {
        const std::size_t end = at + folders.size();
        if ((at == 0 || path[at - 1] == '/') && end < path.size() && path[end] == '/')
            return at;
    }
    return at;
}

} // namespace

std::vector<PlacedRule> storeRulesPlaced(const WriterCatalogue::Catalogue& catalogue, const Placed& placed,
                                         const InstalledWriters::Set& installed)
{
    std::vector<PlacedRule> rules;
    // What writers make again before the records, each in the catalogue's order: a record's rule
    // changes a verdict only where one of the others holds (storeFileOf).
    for (const bool records : {false, true}) {
        for (const RuleRef& ref : catalogue.pathOnlyRules()) {
            if (ref.record != records || !applies(catalogue, ref, placed))
                continue;
            if (!ref.record && !catalogue.entries()[ref.entry].anyCopy && !installed.has(ref.entry)
                && !(placed.entry == ref.entry && placed.installed))
                continue;
            const Rule& rule = *ref.rule;
            FolderRule start{&rule, ref.entry, ref.record};
            if (rule.minSize)
                start.sizeAtLeast = *rule.minSize;
            if (rule.size) {
                start.sizeAtLeast = std::max(start.sizeAtLeast, *rule.size);
                start.sizeAtMost = *rule.size;
            }
            if (!rule.lastNames.empty()) {
                start.lastNames = &rule.lastNames;
                start.nameLengths = 0;
                for (const std::string& name : rule.lastNames)
                    start.nameLengths |= lengthBit(name.size());
            }
            rules.push_back({start, rule.anywhere, rule.anyLastName, rule.storeFolders, rule.pathText});
        }
    }
    return rules;
}

std::vector<FolderRule> storeRulesOf(const std::vector<PlacedRule>& placedRules, std::string_view folder, const Placed& placed,
                                     FolderTexts* last)
{
    std::vector<FolderRule> rules;
    rules.reserve(placedRules.size());
    thread_local std::string folderPath;
    thread_local std::string anyFile;
    thread_local std::string anyBelow;
    folderPath.assign(folder);
    if (folderPath.empty() || folderPath.back() != '/')
        folderPath.push_back('/');
    // Without a last folder to start from, every text is looked for through the whole path.
    FolderTexts none;
    FolderTexts& texts = last ? *last : none;
    if (texts.firstAt.size() != placedRules.size()) {
        texts.path.clear();
        texts.firstAt.assign(placedRules.size(), {FolderTexts::unknown, FolderTexts::unknown});
    }
    const std::size_t common = std::size_t(
        std::mismatch(texts.path.begin(), texts.path.end(), folderPath.begin(), folderPath.end()).first - texts.path.begin());
    for (std::size_t i = 0; i < placedRules.size(); ++i) {
        const PlacedRule& placedRule = placedRules[i];
        FolderTexts::At& at = texts.firstAt[i];
        // What is not looked for in this path is not known of it.
        const std::size_t storeFoldersAt = std::exchange(at.storeFolders, FolderTexts::unknown);
        const std::size_t pathTextAt = std::exchange(at.pathText, FolderTexts::unknown);
        if (!placedRule.storeFolders.empty()) {
            bool held = false;
            if (placedRule.anywhere) {
                at.storeFolders = storeFoldersAt;
                held = firstWholeOccurrence(folderPath, placedRule.storeFolders, at.storeFolders, common) != std::string_view::npos;
            } else {
                held = holdsFolders(placed.below, placedRule.storeFolders);
            }
            if (!held)
                continue;
        }
        FolderRule folderRule = placedRule.start;
        if (placedRule.anyLastName) {
            // A file of any name there: the rule holds for each or for none.
            anyFile.assign(folder).append("/x");
            anyBelow.assign(placed.below).append(placed.below.empty() ? "x" : "/x");
            const std::optional<std::size_t> rootLength = storeRootLength(*folderRule.rule, anyFile, placed, anyBelow);
            if (!rootLength)
                continue;
            folderRule.told = true;
            folderRule.rootLength = *rootLength;
        } else if (!placedRule.pathText.empty()) {
            at.pathText = pathTextAt;
            const bool inFolderPath =
                firstOccurrence(folderPath, placedRule.pathText, at.pathText, common) != std::string_view::npos;
            if (!pathsMayHold(folderPath, inFolderPath, placedRule.pathText, folderRule))
                continue;
        }
        rules.push_back(folderRule);
    }
    texts.path = folderPath;
    return rules;
}

std::vector<FolderRule> storeRulesOf(const WriterCatalogue::Catalogue& catalogue, std::string_view folder, const Placed& placed,
                                     const InstalledWriters::Set& installed)
{
    return storeRulesOf(storeRulesPlaced(catalogue, placed, installed), folder, placed);
}

const std::vector<FolderRule>& FolderRulesAsked::of(std::string_view folder, const Placed& placed)
{
    // The rules of a placement depend on its writer and whether that is installed alone.
    const bool samePlacement = any_ && entry_ == placed.entry && entryInstalled_ == placed.installed;
    if (samePlacement && folder_ == folder && below_ == placed.below)
        return rules_;
    if (!samePlacement) {
        placedRules_ = storeRulesPlaced(*catalogue_, placed, *installed_);
        texts_ = {};
        entry_ = placed.entry;
        entryInstalled_ = placed.installed;
        any_ = true;
    }
    folder_.assign(folder);
    below_.assign(placed.below);
    rules_ = storeRulesOf(placedRules_, folder, placed, &texts_);
    return rules_;
}

namespace {

bool mayHoldBySize(const FolderRule& folderRule, std::int64_t size)
{
    return size >= folderRule.sizeAtLeast && size <= folderRule.sizeAtMost;
}

bool mayHoldByName(const FolderRule& folderRule, std::string_view name)
{
    if ((folderRule.nameLengths & lengthBit(name.size())) == 0)
        return false;
    if (folderRule.lastNames
        && std::find(folderRule.lastNames->begin(), folderRule.lastNames->end(), name) == folderRule.lastNames->end())
        return false;
    switch (folderRule.nameHolds) {
    case FolderRule::NameHolds::anything: return true;
    case FolderRule::NameHolds::text: return name.find(folderRule.nameText) != std::string_view::npos;
    case FolderRule::NameHolds::textStart: return name.starts_with(folderRule.nameText);
    }
    return true;
}

} // namespace

bool mayHoldByNameAndSize(const std::vector<FolderRule>& rules, std::string_view name, std::int64_t size)
{
    for (const FolderRule& folderRule : rules) {
        if (folderRule.record)
            break; // the records come last
        if (mayHoldBySize(folderRule, size) && mayHoldByName(folderRule, name))
            return true;
    }
    return false;
}

std::optional<StoreFile> storeFileOf(const std::vector<FolderRule>& rules, std::string_view folder, std::string_view name,
                                    std::int64_t size, const Placed& placed)
{
    // The file's path as the walk names it, and below its place, made once a rule asks for them.
    thread_local std::string path;
    thread_local std::string below;
    bool made = false;
    std::optional<StoreFile> found;
    for (const FolderRule& folderRule : rules) {
        if (found && !folderRule.record)
            continue;
        if (!found && folderRule.record)
            break; // the records come last: without a store file, none of them changes the verdict
        // What costs least and fails most first: the size, the file's plain names, the rule's
        // plain text its name must hold.
        if (!mayHoldBySize(folderRule, size) || !mayHoldByName(folderRule, name))
            continue;
        const Rule& rule = *folderRule.rule;
        if (!folderRule.told && !made) {
            path.assign(folder);
            if (path.empty() || path.back() != '/')
                path.push_back('/');
            path.append(name);
            below.assign(placed.below);
            if (!below.empty())
                below.push_back('/');
            below.append(name);
            made = true;
        }
        const std::optional<std::size_t> rootLength =
            folderRule.told ? std::optional(folderRule.rootLength) : storeRootLength(rule, path, placed, below);
        if (!rootLength)
            continue;
        if (folderRule.record)
            return std::nullopt;
        found = StoreFile{folderRule.entry, &rule, *rootLength};
    }
    return found;
}

Found judge(const WriterCatalogue::Catalogue& catalogue, const File& file, const Placed& placed,
            const InstalledWriters::Set& installed)
{
    // Records first: whoever keeps it, a record is the user's. Then, of what writers make again,
    // the first an installed writer makes, by the catalogue's order. Neither depends on the order
    // the rules are asked in: the rules of the file's name, of its place, those that take any name
    // anywhere, and those of anyPaths its path may match.
    std::optional<Found> made;
    std::optional<Found> record;
    const auto ask = [&](const RuleRef& ref) {
        if ((ref.record && record && record->entry <= ref.entry) || !applies(catalogue, ref, placed))
            return;
        if (!ref.record && made && made->outcome == Outcome::made && made->entry <= ref.entry)
            return;
        if (!holds(*ref.rule, file, placed.below))
            return;
        if (ref.record) {
            record = Found{Outcome::record, ref.entry};
            return;
        }
        const WriterCatalogue::Entry& entry = catalogue.entries()[ref.entry];
        const bool isInstalled = entry.anyCopy || installed.has(ref.entry) || (placed.entry == ref.entry && placed.installed);
        const Found found{isInstalled ? Outcome::made : Outcome::madeByMissing, ref.entry};
        if (!made || (isInstalled && made->outcome != Outcome::made) || (made->outcome == found.outcome && ref.entry < made->entry))
            made = found;
    };
    for (const RuleRef& ref : catalogue.rulesNamed(file.name))
        ask(ref);
    if (placed.entry) {
        for (const RuleRef& ref : catalogue.patternRulesIn(*placed.entry))
            ask(ref);
    }
    for (const RuleRef& ref : catalogue.anyNameRules())
        ask(ref);
    if (!catalogue.anyPathRules().empty() && (!placed.entry || catalogue.anyPathMayHoldIn(*placed.entry))) {
        thread_local EndPatternSet::Candidates anyPaths;
        catalogue.anyPaths().candidates(file.path, anyPaths);
        anyPaths.forEach([&](std::size_t index) { ask(catalogue.anyPathRules()[index]); });
    }
    if (record)
        return *record;
    return made.value_or(Found{});
}

} // namespace WriterRules
