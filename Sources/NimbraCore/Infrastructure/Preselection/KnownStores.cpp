#include "NimbraCore/Infrastructure/Preselection/KnownStores.h"

#include "NimbraCore/Infrastructure/Preselection/FileHead.h"

#include "NimbraCore/Infrastructure/Preselection/StoreFormats.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Reading/RegularFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using StoreLayout = KnownStores::Layout;

// How many of a store's entries must be formed as its writer's to confirm it, and how many are
// tried at most.
constexpr int storeSampleSize = 4;
constexpr int storeSampleTries = 8;
// What one look into a folder for a sample reads of its listing.
constexpr std::size_t storeListingBytes = 16 * 1024;
// What is read of an entry's start, and of the metadata at a Gecko entry's end.
constexpr std::size_t storeHeadBytes = 4096;
constexpr std::size_t geckoMetadataBytes = 16 * 1024;

bool isHexName(std::string_view name, std::size_t length, bool upper)
{
    return name.size() == length && std::all_of(name.begin(), name.end(), [upper](char c) {
               return (c >= '0' && c <= '9') || (upper ? (c >= 'A' && c <= 'F') : (c >= 'a' && c <= 'f'));
           });
}

using FolderNames::nameFromEnd;

// The number a name such as "Version 17" or "data8" ends with, after `prefix`.
std::optional<unsigned> numberAfter(std::string_view name, std::string_view prefix)
{
    if (!name.starts_with(prefix) || name.size() == prefix.size() || name.size() > prefix.size() + 4)
        return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(name.data() + prefix.size(), name.data() + name.size(), value);
    return error == std::errc() && end == name.data() + name.size() ? std::optional(value) : std::nullopt;
}

bool isThumbnailSize(std::string_view name)
{
    return name == "normal" || name == "large" || name == "x-large" || name == "xx-large";
}

bool isFontconfigName(std::string_view name)
{
    const std::size_t dash = name.find('-');
    if (dash != 32 || !isHexName(name.substr(0, 32), 32, false))
        return false;
    const std::string_view rest = name.substr(33);
    for (const std::string_view form : {"le64.cache-", "le32.cache-", "be64.cache-", "be32.cache-"}) {
        if (rest.starts_with(form) && rest.size() > form.size() && rest.size() <= form.size() + 3)
            return std::all_of(rest.begin() + std::ptrdiff_t(form.size()), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
    }
    return false;
}

// --- Reading an entry ----------------------------------------------------------------------------

// The first bytes of the regular file `name` of the open folder (never a link, a FIFO or a device).
std::optional<std::string> storeHead(int folderFd, const char* name, std::size_t length = storeHeadBytes)
{
    return FileHead::readStart(folderFd, name, length);
}

bool isGeckoEntryFile(int folderFd, const char* name)
{
    struct stat st {};
    const OwnedDescriptor fd = RegularFile::openAt(folderFd, name, st);
    if (!fd || st.st_size < 4)
        return false;
    char tail[4];
    if (::pread(fd.get(), tail, sizeof tail, st.st_size - 4) != 4)
        return false;
    const std::int64_t offset = StoreFormats::geckoMetadataOffset(std::string_view(tail, 4), st.st_size);
    if (offset < 0)
        return false;
    std::string metadata(std::min<std::size_t>(geckoMetadataBytes, std::size_t(st.st_size - offset)), '\0');
    const ssize_t read = ::pread(fd.get(), metadata.data(), metadata.size(), offset);
    return read > 0 && StoreFormats::isGeckoMetadata(std::string_view(metadata.data(), std::size_t(read)), offset);
}

// What an entry is checked against besides its own bytes and name.
struct EntryContext {
    std::optional<unsigned> version; // WebKit's and Qt's, from the root's name
    std::string_view type;           // WebKit's: the folder a record lies in
    std::string keys;                // Mesa's: the driver's keys each entry begins with; the first sets them
};

bool isMesaEntry(int folderFd, const char* name, EntryContext& context)
{
    const std::optional<std::string> head = storeHead(folderFd, name);
    const std::string_view found = head ? StoreFormats::mesaDriverKeys(*head) : std::string_view();
    if (found.empty() || (!context.keys.empty() && context.keys != found))
        return false;
    context.keys = found;
    return true;
}

// Whether the file is formed as an entry of the layout, by its own bytes.
bool isEntryOf(StoreLayout layout, int folderFd, const char* name, EntryContext& context)
{
    if (layout == StoreLayout::gecko)
        return isGeckoEntryFile(folderFd, name);
    if (layout == StoreLayout::mesa)
        return isMesaEntry(folderFd, name, context);
    const std::optional<std::string> head = storeHead(folderFd, name, layout == StoreLayout::fontconfig ? 64 : storeHeadBytes);
    if (!head)
        return false;
    switch (layout) {
    case StoreLayout::chromium: return StoreFormats::isChromiumEntry(*head);
    case StoreLayout::webKit: return context.version && StoreFormats::isWebKitRecord(*head, *context.version, context.type, name);
    case StoreLayout::qt: return context.version && StoreFormats::isQtCacheFile(*head, *context.version);
    case StoreLayout::fontconfig: return StoreFormats::isFontconfigCache(*head, name);
    case StoreLayout::thumbnails: return StoreFormats::isThumbnail(*head, name);
    case StoreLayout::gecko:
    case StoreLayout::mesa:
    case StoreLayout::preCommit: break;
    }
    return false;
}

// A body kept apart from the entry that describes it (WebKit's "-blob" and Blobs folder, Chromium's
// sparse ranges) has no header of its own: only the entries show the format.
bool isBareBody(const KnownStores::Placement& placement, std::string_view name)
{
    return (placement.layout == StoreLayout::webKit && (name.ends_with("-blob") || placement.rootLevels == 1))
        || (placement.layout == StoreLayout::chromium && name.ends_with("_s"));
}

// --- Reading a sample ---------------------------------------------------------------------------

// What a store's sample showed so far. Past an entry not formed as the writer's the sample reads
// on, so that one cut short is outweighed by those that read right, and a folder of mostly other
// files is not.
struct StoreSample {
    int formed = 0;
    int tried = 0;
    [[nodiscard]] bool full() const { return formed >= storeSampleSize || tried >= storeSampleTries; }
    [[nodiscard]] KnownStores::Sampled result(std::string keys) const
    {
        const bool vouched = formed > tried - formed;
        return {vouched, vouched && formed == tried, vouched ? std::move(keys) : std::string()};
    }
};

// The names of the first entries a folder lists (one read of its listing), with their types.
std::vector<std::pair<std::string, unsigned char>> firstEntries(int folderFd)
{
    std::vector<std::pair<std::string, unsigned char>> entries;
    std::array<char, storeListingBytes> buffer;
    const ssize_t filled = ::getdents64(folderFd, buffer.data(), buffer.size());
    for (ssize_t offset = 0; offset < filled;) {
        const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + offset);
        offset += entry->d_reclen;
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..")
            entries.emplace_back(name, entry->d_type);
    }
    return entries;
}

OwnedDescriptor openSubfolder(int folderFd, const std::string& name)
{
    return OwnedDescriptor(::openat(folderFd, name.c_str(), noFollowFolderFlags));
}

// Checks the fitting files of the open folder, so placed, until the sample is full.
void sampleFolder(int folderFd, const KnownStores::Placement& placement, EntryContext& context, StoreSample& sample)
{
    for (const auto& [name, type] : firstEntries(folderFd)) {
        if (sample.full())
            return;
        if ((type != DT_REG && type != DT_UNKNOWN) || !KnownStores::fitsEntry(placement, name) || isBareBody(placement, name))
            continue;
        ++sample.tried;
        if (isEntryOf(placement.layout, folderFd, name.c_str(), context))
            ++sample.formed;
    }
}

// Samples the fitting files of the subfolders of the open folder that `accepts` names.
void sampleSubfolders(int folderFd, const std::function<bool(std::string_view)>& accepts,
                      const std::function<void(int, const std::string&)>& sampleOne, const StoreSample& sample)
{
    for (const auto& [name, type] : firstEntries(folderFd)) {
        if (sample.full())
            return;
        if ((type != DT_DIR && type != DT_UNKNOWN) || !accepts(name))
            continue;
        if (const OwnedDescriptor sub = openSubfolder(folderFd, name); sub)
            sampleOne(sub.get(), name);
    }
}

// A name of decimal digits, as rand() gives them: Gecko's doomed entries and trash folders.
bool isRandomNumber(std::string_view name)
{
    return !name.empty() && name.size() <= 10 && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isGeckoTrash(std::string_view name)
{
    return name.starts_with("trash") && isRandomNumber(name.substr(5));
}

// "repoab12_x9z": the folder pre-commit clones a hook repository into (mkdtemp's name).
bool isPreCommitClone(std::string_view name)
{
    return name.size() == 12 && name.starts_with("repo") && std::all_of(name.begin() + 4, name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
           });
}

// How many folders above the listed folder the clone lies whose parent is a pre-commit store's root,
// counting the folder itself as 0; none outside a clone.
std::optional<int> levelsToPreCommitClone(std::string_view folder)
{
    // One pass from the end, name by name.
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    for (int level = 0; level < 32 && !folder.empty(); ++level) {
        const std::size_t slash = folder.rfind('/');
        if (isPreCommitClone(slash == std::string_view::npos ? folder : folder.substr(slash + 1)))
            return level;
        if (slash == std::string_view::npos)
            break;
        folder = folder.substr(0, slash);
    }
    return std::nullopt;
}

// --- Each store -----------------------------------------------------------------------------------

// Its live entries first, then what a clear left behind (a cleared cache's new entries folder may
// hold none yet), then the entries it doomed.
void sampleGecko(int rootFd, EntryContext& context, StoreSample& sample)
{
    if (const OwnedDescriptor entries = openSubfolder(rootFd, "entries"); entries)
        sampleFolder(entries.get(), {StoreLayout::gecko, 1}, context, sample);
    sampleSubfolders(rootFd, isGeckoTrash, [&](int trashFd, const std::string&) {
        sampleFolder(trashFd, {StoreLayout::gecko, 1, true}, context, sample);
    }, sample);
    if (const OwnedDescriptor doomed = openSubfolder(rootFd, "doomed"); doomed && !sample.full())
        sampleFolder(doomed.get(), {StoreLayout::gecko, 1, true}, context, sample);
}

void sampleWebKit(int rootFd, EntryContext& context, StoreSample& sample)
{
    const OwnedDescriptor records = openSubfolder(rootFd, "Records");
    if (!context.version || !records)
        return;
    const auto isPartition = [](std::string_view name) { return isHexName(name, 40, true); };
    sampleSubfolders(records.get(), isPartition, [&](int partitionFd, const std::string&) {
        const auto isType = [](std::string_view name) { return !name.empty() && name[0] != '.'; };
        sampleSubfolders(partitionFd, isType, [&](int typeFd, const std::string& type) {
            context.type = type;
            sampleFolder(typeFd, {StoreLayout::webKit, 3}, context, sample);
        }, sample);
    }, sample);
}

void sampleThumbnails(int rootFd, EntryContext& context, StoreSample& sample)
{
    sampleSubfolders(rootFd, isThumbnailSize, [&](int sizeFd, const std::string&) {
        sampleFolder(sizeFd, {StoreLayout::thumbnails, 1}, context, sample);
    }, sample);
    if (const OwnedDescriptor failed = openSubfolder(rootFd, "fail"); failed && !sample.full()) {
        const auto isProgram = [](std::string_view name) { return !name.empty() && name[0] != '.'; };
        sampleSubfolders(failed.get(), isProgram, [&](int programFd, const std::string&) {
            sampleFolder(programFd, {StoreLayout::thumbnails, 2}, context, sample);
        }, sample);
    }
}

void sampleStore(StoreLayout layout, int rootFd, EntryContext& context, StoreSample& sample)
{
    const auto isLetter = [](std::string_view name) { return name.size() == 1 && name[0] != '.'; };
    const auto isShard = [](std::string_view name) { return isHexName(name, 2, false); };
    switch (layout) {
    case StoreLayout::gecko: sampleGecko(rootFd, context, sample); break;
    case StoreLayout::chromium: {
        const std::optional<std::string> index = storeHead(rootFd, "index");
        if (index && StoreFormats::isChromiumIndex(*index))
            sampleFolder(rootFd, {StoreLayout::chromium, 0}, context, sample);
        break;
    }
    case StoreLayout::webKit: sampleWebKit(rootFd, context, sample); break;
    case StoreLayout::qt:
        if (context.version) {
            sampleSubfolders(rootFd, isLetter, [&](int letterFd, const std::string&) {
                sampleFolder(letterFd, {StoreLayout::qt, 1}, context, sample);
            }, sample);
        }
        break;
    case StoreLayout::mesa:
        sampleSubfolders(rootFd, isShard, [&](int shardFd, const std::string&) {
            sampleFolder(shardFd, {StoreLayout::mesa, 1}, context, sample);
        }, sample);
        break;
    case StoreLayout::fontconfig: sampleFolder(rootFd, {StoreLayout::fontconfig, 0}, context, sample); break;
    case StoreLayout::thumbnails: sampleThumbnails(rootFd, context, sample); break;
    case StoreLayout::preCommit: {
        // Its database of the clones it made, by the tables only pre-commit makes: what it names
        // it made. Its clones are then known by their folders' names.
        const std::optional<std::string> database = storeHead(rootFd, "db.db");
        sample.tried = 1;
        sample.formed = database && database->starts_with(std::string_view("SQLite format 3\0", 16))
                && database->find("CREATE TABLE repos (") != std::string::npos
                && database->find("CREATE TABLE configs (") != std::string::npos
            ? 1
            : 0;
        break;
    }
    }
}

std::optional<unsigned> storeVersionOf(StoreLayout layout, std::string_view rootName)
{
    if (layout == StoreLayout::webKit)
        return numberAfter(rootName, "Version ");
    if (layout == StoreLayout::qt)
        return numberAfter(rootName, "data");
    return std::nullopt;
}

void addPlacement(KnownStores::Placements& placements, const KnownStores::Placement& placement)
{
    placements.placed[placements.count++] = placement;
}

} // namespace

KnownStores::Placements KnownStores::placementsOf(std::string_view folder)
{
    Placements placements;
    const std::string_view own = nameFromEnd(folder, 0);
    if (own.empty())
        return placements;
    // Everything below a hook repository's clone is the clone's, its dot-folders too; the store's
    // root holds the database that names the clones.
    if (const std::optional<int> clone = levelsToPreCommitClone(folder))
        addPlacement(placements, {Layout::preCommit, *clone + 1});
    else
        addPlacement(placements, {Layout::preCommit, 0});
    if (own[0] == '.')
        return placements;
    const std::string_view parent = nameFromEnd(folder, 1);
    if (parent == "cache2" && own == "entries")
        addPlacement(placements, {Layout::gecko, 1});
    else if (parent == "cache2" && own == "doomed")
        addPlacement(placements, {Layout::gecko, 1, true});
    else if (parent == "cache2" && isGeckoTrash(own))
        addPlacement(placements, {Layout::gecko, 1, true});
    addPlacement(placements, {Layout::chromium, 0});
    if (own == "Blobs" && numberAfter(parent, "Version ") && nameFromEnd(folder, 2) == "WebKitCache")
        addPlacement(placements, {Layout::webKit, 1});
    else if (isHexName(parent, 40, true) && nameFromEnd(folder, 2) == "Records" && numberAfter(nameFromEnd(folder, 3), "Version ")
             && nameFromEnd(folder, 4) == "WebKitCache")
        addPlacement(placements, {Layout::webKit, 3});
    if (own.size() == 1 && numberAfter(parent, "data"))
        addPlacement(placements, {Layout::qt, 1});
    if (isHexName(own, 2, false) && parent == "mesa_shader_cache")
        addPlacement(placements, {Layout::mesa, 1});
    addPlacement(placements, {Layout::fontconfig, 0});
    if (isThumbnailSize(own) && parent == "thumbnails")
        addPlacement(placements, {Layout::thumbnails, 1});
    else if (parent == "fail" && nameFromEnd(folder, 2) == "thumbnails")
        addPlacement(placements, {Layout::thumbnails, 2});
    return placements;
}

bool KnownStores::fitsEntry(const Placement& placement, std::string_view name)
{
    switch (placement.layout) {
    case Layout::gecko: return isHexName(name, 40, true) || (placement.letGo && isRandomNumber(name));
    case Layout::chromium:
        return name.size() == 18 && isHexName(name.substr(0, 16), 16, false) && name[16] == '_'
            && (name[17] == '0' || name[17] == '1' || name[17] == 's');
    case Layout::webKit: return isHexName(name.substr(0, 40), 40, true) && (name.size() == 40 || name.substr(40) == "-blob");
    case Layout::qt: return name.size() > 2 && name[0] != '.' && name.ends_with(".d");
    case Layout::mesa: return isHexName(name, 38, false);
    case Layout::fontconfig: return isFontconfigName(name);
    case Layout::thumbnails: return name.size() == 36 && isHexName(name.substr(0, 32), 32, false) && name.ends_with(".png");
    case Layout::preCommit:
        return placement.rootLevels > 0 || name == "README" || name == "db.db" || name == "db.db-journal" || name == ".lock";
    }
    return false;
}

KnownStores::Sampled KnownStores::sample(Layout layout, int rootFd, std::string_view rootName)
{
    EntryContext context;
    context.version = storeVersionOf(layout, rootName);
    StoreSample sample;
    sampleStore(layout, rootFd, context, sample);
    return sample.result(std::move(context.keys));
}

bool KnownStores::isFormedEntry(const Placement& placement, const Sampled& sampled, std::string_view rootName, int folderFd,
                                std::string_view folderName, const char* name)
{
    if (isBareBody(placement, name))
        return false;
    EntryContext context;
    context.version = storeVersionOf(placement.layout, rootName);
    context.type = folderName;
    context.keys = sampled.keys;
    return isEntryOf(placement.layout, folderFd, name, context);
}

