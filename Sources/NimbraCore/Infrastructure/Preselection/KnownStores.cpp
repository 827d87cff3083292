#include "NimbraCore/Infrastructure/Preselection/KnownStores.h"

#include "NimbraCore/Infrastructure/Preselection/StoreFormats.h"
#include "NimbraCore/Platform/Files/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/RegularFile.h"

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

// How many of a store's entries are read to confirm it.
constexpr int storeSampleSize = 4;
// What one look into a folder for a sample reads of its listing.
constexpr std::size_t storeListingBytes = 16 * 1024;
// What is read of an entry's start, and of the metadata at a Gecko entry's end.
constexpr std::size_t storeHeadBytes = 4096;
constexpr std::size_t geckoMetadataBytes = 16 * 1024;

constexpr const char* storeWriters[KnownStores::layoutCount] = {
    "the web engine Gecko (Firefox, Thunderbird)",
    "the web engine Chromium (Chromium, Electron programs)",
    "the web engine WebKitGTK",
    "the toolkit Qt",
    "the graphics library Mesa",
    "the font library Fontconfig",
    "the desktop's thumbnailers",
};

// Databases a program fills again as it is used, by the tables only it makes.
struct CacheDatabase {
    std::array<const char*, 2> tables; // all of them, each as "CREATE TABLE <name> "; unused ones null
    const char* writer;
};
constexpr CacheDatabase cacheDatabases[] = {
    {{"CREATE TABLE soup_hsts_policies ", nullptr}, "the network library libsoup"},
    {{"CREATE TABLE IconInfo ", "CREATE TABLE PageURL "}, "the web engine WebKitGTK"},
};

bool isHexName(std::string_view name, std::size_t length, bool upper)
{
    return name.size() == length && std::all_of(name.begin(), name.end(), [upper](char c) {
               return (c >= '0' && c <= '9') || (upper ? (c >= 'A' && c <= 'F') : (c >= 'a' && c <= 'f'));
           });
}

// The n-th name of the path counted from its end (0: its own), or empty.
std::string_view nameFromEnd(std::string_view path, int n)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    for (;; --n) {
        const std::size_t slash = path.rfind('/');
        const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
        if (n == 0)
            return name;
        if (slash == std::string_view::npos || slash == 0)
            return {};
        path = path.substr(0, slash);
    }
}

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

// --- Reading a sample ---------------------------------------------------------------------------

// The first bytes of the regular file `name` of the open folder (never a link, a FIFO or a device).
std::optional<std::string> storeHead(int folderFd, const char* name, std::size_t length = storeHeadBytes)
{
    struct stat st {};
    const OwnedDescriptor fd = RegularFile::openAt(folderFd, name, st);
    if (!fd)
        return std::nullopt;
    std::string bytes(std::min<std::size_t>(length, std::size_t(std::max<off_t>(st.st_size, 0))), '\0');
    const ssize_t read = bytes.empty() ? 0 : ::pread(fd.get(), bytes.data(), bytes.size(), 0);
    if (read < 0)
        return std::nullopt;
    bytes.resize(std::size_t(read));
    return bytes;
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

using StoreEntryCheck = std::function<bool(int folderFd, const char* name)>;

// What a store's sample showed so far.
struct StoreSample {
    int tried = 0;
    bool failed = false;
    [[nodiscard]] bool full() const { return failed || tried >= storeSampleSize; }
    [[nodiscard]] bool confirms() const { return tried > 0 && !failed; }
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

// A body kept apart from the entry that describes it (WebKit's "-blob", Chromium's sparse ranges)
// has no header of its own: the sample reads the entries.
bool isBareBody(StoreLayout layout, std::string_view name)
{
    return (layout == StoreLayout::webKit && name.ends_with("-blob")) || (layout == StoreLayout::chromium && name.ends_with("_s"));
}

// Checks the fitting files of the open folder until the sample is full.
void sampleFolder(int folderFd, StoreLayout layout, const StoreEntryCheck& check, StoreSample& sample)
{
    for (const auto& [name, type] : firstEntries(folderFd)) {
        if (sample.full())
            return;
        if ((type != DT_REG && type != DT_UNKNOWN) || !KnownStores::fitsEntry(layout, name) || isBareBody(layout, name))
            continue;
        ++sample.tried;
        sample.failed = !check(folderFd, name.c_str());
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

// --- Each store -----------------------------------------------------------------------------------

bool confirmGecko(int rootFd)
{
    StoreSample sample;
    if (const OwnedDescriptor entries = openSubfolder(rootFd, "entries"); entries)
        sampleFolder(entries.get(), StoreLayout::gecko, isGeckoEntryFile, sample);
    return sample.confirms();
}

bool confirmChromium(int rootFd)
{
    const std::optional<std::string> index = storeHead(rootFd, "index");
    if (!index || !StoreFormats::isChromiumIndex(*index))
        return false;
    StoreSample sample;
    sampleFolder(rootFd, StoreLayout::chromium, [](int folderFd, const char* name) {
        const std::optional<std::string> head = storeHead(folderFd, name);
        return head && StoreFormats::isChromiumEntry(*head);
    }, sample);
    return sample.confirms();
}

bool confirmWebKit(int rootFd, std::string_view rootName)
{
    const std::optional<unsigned> version = numberAfter(rootName, "Version ");
    const OwnedDescriptor records = openSubfolder(rootFd, "Records");
    if (!version || !records)
        return false;
    StoreSample sample;
    const auto isPartition = [](std::string_view name) { return isHexName(name, 40, true); };
    sampleSubfolders(records.get(), isPartition, [&](int partitionFd, const std::string&) {
        const auto isType = [](std::string_view name) { return !name.empty() && name[0] != '.'; };
        sampleSubfolders(partitionFd, isType, [&](int typeFd, const std::string& type) {
            sampleFolder(typeFd, StoreLayout::webKit, [&](int folderFd, const char* name) {
                const std::optional<std::string> head = storeHead(folderFd, name);
                return head && StoreFormats::isWebKitRecord(*head, *version, type, name);
            }, sample);
        }, sample);
    }, sample);
    return sample.confirms();
}

bool confirmQt(int rootFd, std::string_view rootName)
{
    const std::optional<unsigned> version = numberAfter(rootName, "data");
    if (!version)
        return false;
    StoreSample sample;
    const auto isLetter = [](std::string_view name) { return name.size() == 1 && name[0] != '.'; };
    sampleSubfolders(rootFd, isLetter, [&](int letterFd, const std::string&) {
        sampleFolder(letterFd, StoreLayout::qt, [&](int folderFd, const char* name) {
            const std::optional<std::string> head = storeHead(folderFd, name);
            return head && StoreFormats::isQtCacheFile(*head, *version);
        }, sample);
    }, sample);
    return sample.confirms();
}

bool confirmMesa(int rootFd)
{
    StoreSample sample;
    std::optional<std::string> keys; // one driver's, the same in every file
    const auto isShard = [](std::string_view name) { return isHexName(name, 2, false); };
    sampleSubfolders(rootFd, isShard, [&](int shardFd, const std::string&) {
        sampleFolder(shardFd, StoreLayout::mesa, [&](int folderFd, const char* name) {
            const std::optional<std::string> head = storeHead(folderFd, name);
            const std::string_view found = head ? StoreFormats::mesaDriverKeys(*head) : std::string_view();
            if (found.empty() || (keys && *keys != found))
                return false;
            keys = std::string(found);
            return true;
        }, sample);
    }, sample);
    return sample.confirms();
}

bool confirmFontconfig(int rootFd)
{
    StoreSample sample;
    sampleFolder(rootFd, StoreLayout::fontconfig, [](int folderFd, const char* name) {
        const std::optional<std::string> head = storeHead(folderFd, name, 64);
        return head && StoreFormats::isFontconfigCache(*head, name);
    }, sample);
    return sample.confirms();
}

bool confirmThumbnails(int rootFd)
{
    StoreSample sample;
    const auto isThumbnailFile = [](int folderFd, const char* name) {
        const std::optional<std::string> head = storeHead(folderFd, name);
        return head && StoreFormats::isThumbnail(*head, name);
    };
    sampleSubfolders(rootFd, isThumbnailSize, [&](int sizeFd, const std::string&) {
        sampleFolder(sizeFd, StoreLayout::thumbnails, isThumbnailFile, sample);
    }, sample);
    if (const OwnedDescriptor failed = openSubfolder(rootFd, "fail"); failed && !sample.full()) {
        const auto isProgram = [](std::string_view name) { return !name.empty() && name[0] != '.'; };
        sampleSubfolders(failed.get(), isProgram, [&](int programFd, const std::string&) {
            sampleFolder(programFd, StoreLayout::thumbnails, isThumbnailFile, sample);
        }, sample);
    }
    return sample.confirms();
}

void addPlacement(KnownStores::Placements& placements, StoreLayout layout, int rootLevels)
{
    placements.placed[placements.count++] = {layout, rootLevels};
}

} // namespace

KnownStores::Placements KnownStores::placementsOf(std::string_view folder)
{
    Placements placements;
    const std::string_view own = nameFromEnd(folder, 0);
    if (own.empty() || own[0] == '.')
        return placements;
    const std::string_view parent = nameFromEnd(folder, 1);
    if (own == "entries" && parent == "cache2")
        addPlacement(placements, Layout::gecko, 1);
    addPlacement(placements, Layout::chromium, 0);
    if (own == "Blobs" && numberAfter(parent, "Version ") && nameFromEnd(folder, 2) == "WebKitCache")
        addPlacement(placements, Layout::webKit, 1);
    else if (isHexName(parent, 40, true) && nameFromEnd(folder, 2) == "Records" && numberAfter(nameFromEnd(folder, 3), "Version ")
             && nameFromEnd(folder, 4) == "WebKitCache")
        addPlacement(placements, Layout::webKit, 3);
    if (own.size() == 1 && numberAfter(parent, "data"))
        addPlacement(placements, Layout::qt, 1);
    if (isHexName(own, 2, false) && parent == "mesa_shader_cache")
        addPlacement(placements, Layout::mesa, 1);
    addPlacement(placements, Layout::fontconfig, 0);
    if (isThumbnailSize(own) && parent == "thumbnails")
        addPlacement(placements, Layout::thumbnails, 1);
    else if (parent == "fail" && nameFromEnd(folder, 2) == "thumbnails")
        addPlacement(placements, Layout::thumbnails, 2);
    return placements;
}

bool KnownStores::fitsEntry(Layout layout, std::string_view name)
{
    switch (layout) {
    case Layout::gecko: return isHexName(name, 40, true);
    case Layout::chromium:
        return name.size() == 18 && isHexName(name.substr(0, 16), 16, false) && name[16] == '_'
            && (name[17] == '0' || name[17] == '1' || name[17] == 's');
    case Layout::webKit: return isHexName(name.substr(0, 40), 40, true) && (name.size() == 40 || name.substr(40) == "-blob");
    case Layout::qt: return name.size() > 2 && name[0] != '.' && name.ends_with(".d");
    case Layout::mesa: return isHexName(name, 38, false);
    case Layout::fontconfig: return isFontconfigName(name);
    case Layout::thumbnails: return name.size() == 36 && isHexName(name.substr(0, 32), 32, false) && name.ends_with(".png");
    }
    return false;
}

bool KnownStores::confirmed(Layout layout, int rootFd, std::string_view rootName)
{
    switch (layout) {
    case Layout::gecko: return confirmGecko(rootFd);
    case Layout::chromium: return confirmChromium(rootFd);
    case Layout::webKit: return confirmWebKit(rootFd, rootName);
    case Layout::qt: return confirmQt(rootFd, rootName);
    case Layout::mesa: return confirmMesa(rootFd);
    case Layout::fontconfig: return confirmFontconfig(rootFd);
    case Layout::thumbnails: return confirmThumbnails(rootFd);
    }
    return false;
}

const char* KnownStores::databaseWriter(std::string_view head)
{
    if (!head.starts_with(std::string_view("SQLite format 3\0", 16)))
        return nullptr;
    for (const CacheDatabase& database : cacheDatabases) {
        if (std::all_of(database.tables.begin(), database.tables.end(),
                        [&](const char* table) { return !table || head.find(table) != std::string_view::npos; }))
            return database.writer;
    }
    return nullptr;
}

const char* KnownStores::writer(Layout layout)
{
    return storeWriters[std::size_t(layout)];
}

QStringList KnownStores::writers()
{
    QStringList all;
    for (const char* name : storeWriters)
        all.append(QString::fromLatin1(name));
    for (const CacheDatabase& database : cacheDatabases) {
        if (!all.contains(QString::fromLatin1(database.writer)))
            all.append(QString::fromLatin1(database.writer));
    }
    return all;
}
