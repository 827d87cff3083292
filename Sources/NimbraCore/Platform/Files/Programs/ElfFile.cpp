/*
 * Reads little-endian ELF files through their table of segments, either to list what the dynamic
 * section names or to look for given names among the strings of the loaded segments. Each public
 * function first has segmentsOf turn the header into Segment records and gives up when that yields
 * none. linksAt then goes from the dynamic segment to its entries, from these to the string table,
 * and from there to library and folder names. namedStrings instead searches the loaded ranges in
 * overlapping chunks. No state outlives a call.
 */
#include "NimbraCore/Platform/Files/Programs/ElfFile.h"

#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Programs/ElfHeader.h"
#include "NimbraCore/Platform/Files/Reading/PositionedRead.h"
#include "NimbraCore/Platform/Files/Reading/RegularFile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <string_view>

namespace {

// A dynamic section or string table larger than these names nothing this reading needs.
constexpr std::uint64_t largestDynamicSection = 64 * 1024;
constexpr std::uint64_t largestStringTable = 4 * 1024 * 1024;
constexpr std::uint16_t mostSegments = 128;

// Tags of the dynamic section's entries. The value beside a tag is an offset into the string table
// for 1, 15 and 29, a loaded address for 5 and a byte count for 10.
constexpr std::int64_t neededTag = 1;
constexpr std::int64_t stringTableTag = 5;
constexpr std::int64_t stringTableSizeTag = 10;
constexpr std::int64_t runPathOldTag = 15; // DT_RPATH
constexpr std::int64_t runPathTag = 29;    // DT_RUNPATH

// An entry of the segment table with its numbers widened to 64 bits, so that code working on
// segments needs no case for the file's width.
struct Segment {
    std::uint32_t type = 0;
    std::uint64_t offset = 0;
    std::uint64_t address = 0;
    std::uint64_t fileSize = 0;
};

// The header's segments; none for a file that is no little-endian ELF file.
std::optional<std::vector<Segment>> segmentsOf(int fd, bool& wide, std::uint16_t& fileType)
{
    const ElfHeader header = ElfHeader::of(fd);
    if (header.kind != ElfHeader::Kind::littleEndian)
        return std::nullopt;
    wide = header.wide;
    fileType = header.fileType;
    // Count and entry size come from the file, so both are checked before the loop. Entries may be
    // longer than the 56 or 32 bytes read, since the loop steps by the stated size; shorter ones
    // would make a read run into the next entry. A count of zero with a valid entry size gives an
    // empty list, not none.
    if (header.segmentCount > mostSegments || header.segmentEntrySize < (wide ? 56 : 32))
        return std::nullopt;
    std::vector<Segment> segments;
    for (std::uint16_t i = 0; i < header.segmentCount; ++i) {
        std::array<unsigned char, 56> entry{};
        if (!PositionedRead::exactly(fd, entry.data(), wide ? 56 : 32, header.segmentTable + std::uint64_t(i) * header.segmentEntrySize))
            return std::nullopt;
        Segment segment;
        segment.type = ElfHeader::littleEndian<std::uint32_t>(entry.data());
        // The widths order their fields differently: a 64-bit entry keeps its flags at byte 4 and
        // so has the file offset at 8, while a 32-bit entry has the offset at 4.
        if (wide) {
            segment.offset = ElfHeader::littleEndian<std::uint64_t>(entry.data() + 8);
            segment.address = ElfHeader::littleEndian<std::uint64_t>(entry.data() + 16);
            segment.fileSize = ElfHeader::littleEndian<std::uint64_t>(entry.data() + 32);
        } else {
            segment.offset = ElfHeader::littleEndian<std::uint32_t>(entry.data() + 4);
            segment.address = ElfHeader::littleEndian<std::uint32_t>(entry.data() + 8);
            segment.fileSize = ElfHeader::littleEndian<std::uint32_t>(entry.data() + 16);
        }
        segments.push_back(segment);
    }
    return segments;
}

// Where in the file the loaded address lies; none when no loaded segment holds it.
std::optional<std::uint64_t> fileOffsetOf(const std::vector<Segment>& segments, std::uint64_t address)
{
    for (const Segment& segment : segments) {
        // Subtracting after the lower bound is checked cannot wrap, while adding size to address
        // could. With offset 0x1000, address 0x401000 and size 0x500, the address 0x401200 lies
        // 0x200 in and gives 0x1200.
        if (segment.type == ElfHeader::loadSegment && address >= segment.address && address - segment.address < segment.fileSize)
            return segment.offset + (address - segment.address);
    }
    return std::nullopt;
}

std::string stringAt(const std::string& table, std::uint64_t offset)
{
    if (offset >= table.size())
        return {};
    // Copies up to the next NUL; a last string without one ends with the table, because
    // std::string keeps its own terminator behind the data.
    return std::string(table.c_str() + offset);
}

} // namespace

std::optional<ElfFile::Links> ElfFile::linksAt(int folderFd, const char* name, bool programsOnly)
{
    const OwnedDescriptor fd = RegularFile::openAt(folderFd, name);
    if (!fd)
        return std::nullopt;
    bool wide = false;
    std::uint16_t fileType = 0;
    const auto segments = segmentsOf(fd.get(), wide, fileType);
    if (!segments)
        return std::nullopt;
    Links links;
    // Points into `segments`, which must stay unchanged while this is used. If several dynamic
    // segments are listed, the last one counts.
    const Segment* dynamic = nullptr;
    bool interpreter = false;
    for (const Segment& segment : *segments) {
        if (segment.type == ElfHeader::dynamicSegment)
            dynamic = &segment;
        interpreter = interpreter || segment.type == ElfHeader::interpreterSegment;
    }
    // Decided before the dynamic section and string table are read, so a library passed over here
    // costs only its header and segment table.
    if (programsOnly && !interpreter)
        return std::nullopt;
    if (!dynamic)
        return links; // linked statically: it needs nothing
    if (dynamic->fileSize > largestDynamicSection)
        return std::nullopt;
    std::string section(dynamic->fileSize, '\0');
    if (!PositionedRead::exactly(fd.get(), section.data(), section.size(), dynamic->offset))
        return std::nullopt;
    const std::size_t entrySize = wide ? 16 : 8;
    std::vector<std::uint64_t> needed;
    std::vector<std::uint64_t> runPaths;
    std::optional<std::uint64_t> stringTable;
    std::uint64_t stringTableSize = 0;
    // Stops at the null tag or at the last whole entry; leftover bytes shorter than an entry are
    // ignored. Names are only collected as offsets here, because the string table's entry may come
    // after them.
    for (std::size_t at = 0; at + entrySize <= section.size(); at += entrySize) {
        const auto* entry = reinterpret_cast<const unsigned char*>(section.data() + at);
        // Tags are signed, so a 32-bit one goes through int32_t to keep its sign when widened.
        const std::int64_t tag = wide ? std::int64_t(ElfHeader::littleEndian<std::uint64_t>(entry)) : std::int32_t(ElfHeader::littleEndian<std::uint32_t>(entry));
        const std::uint64_t value = wide ? ElfHeader::littleEndian<std::uint64_t>(entry + 8) : ElfHeader::littleEndian<std::uint32_t>(entry + 4);
        if (tag == 0)
            break;
        if (tag == neededTag)
            needed.push_back(value);
        else if (tag == runPathTag || tag == runPathOldTag)
            runPaths.push_back(value);
        else if (tag == stringTableTag)
            stringTable = value;
        else if (tag == stringTableSizeTag)
            stringTableSize = value;
    }
    if (needed.empty() && runPaths.empty())
        return links;
    // The entry gives the string table's address in memory, which has to be mapped back through
    // the loaded segments before it can be read from the file.
    const auto tableOffset = stringTable ? fileOffsetOf(*segments, *stringTable) : std::nullopt;
    if (!tableOffset || stringTableSize == 0 || stringTableSize > largestStringTable)
        return std::nullopt;
    std::string table(stringTableSize, '\0');
    if (!PositionedRead::exactly(fd.get(), table.data(), table.size(), *tableOffset))
        return std::nullopt;
    for (std::uint64_t offset : needed) {
        if (std::string library = stringAt(table, offset); !library.empty())
            links.needed.push_back(std::move(library));
    }
    for (std::uint64_t offset : runPaths) {
        const std::string paths = stringAt(table, offset);
        // Splits at colons and drops empty parts: "$ORIGIN/lib::/opt/x" gives "$ORIGIN/lib" (0 to
        // 11), nothing at 12, then "/opt/x" (13 to 19). A missing colon counts as the end, after
        // which `from` is one past the size and the loop stops.
        for (std::size_t from = 0; from <= paths.size();) {
            const std::size_t colon = std::min(paths.find(':', from), paths.size());
            if (colon > from)
                links.searchFolders.push_back(paths.substr(from, colon - from));
            from = colon + 1;
        }
    }
    return links;
}

bool ElfFile::isSharedLibraryAt(int folderFd, const char* name)
{
    const OwnedDescriptor fd = RegularFile::openAt(folderFd, name);
    if (!fd)
        return false;
    bool wide = false;
    std::uint16_t fileType = 0;
    const auto segments = segmentsOf(fd.get(), wide, fileType);
    // The type alone does not settle it, since a position-independent program is a shared object
    // too; the interpreter segment looked for below tells them apart.
    if (!segments || fileType != ElfHeader::sharedObjectType)
        return false;
    for (const Segment& segment : *segments) {
        if (segment.type == ElfHeader::interpreterSegment)
            return false;
    }
    return true;
}

namespace {

// A name as a program's strings hold it: its bytes, then the NUL that ends it, in ASCII and in
// UTF-16 (each character followed by a zero byte).
struct WrittenName {
    // Position in the caller's list, shared by both spellings of a name, so that finding either
    // one settles it.
    std::size_t index;
    std::string bytes;
    bool wide;
};

std::vector<WrittenName> writtenNames(const std::vector<std::string>& names)
{
    std::vector<WrittenName> written;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // An empty name would be a bare NUL and match at nearly every string's end. For "ab" the
        // two spellings are the bytes a, b, 0 and a, 0, b, 0, 0, 0.
        if (names[i].empty())
            continue;
        written.push_back({i, names[i] + '\0', false});
        std::string wide;
        for (const char c : names[i]) {
            wide += c;
            wide += '\0';
        }
        written.push_back({i, wide + std::string(2, '\0'), true});
    }
    return written;
}

// Whether the match at `at` of `chunk` begins a string: after a NUL or a "/", in its own width.
bool beginsString(std::string_view chunk, std::size_t at, bool wide)
{
    // The two bytes before a wide match are one UTF-16 unit, low byte first, so the high byte must
    // be zero and the low one NUL or "/".
    if (wide)
        return at >= 2 && chunk[at - 1] == '\0' && (chunk[at - 2] == '\0' || chunk[at - 2] == '/');
    return at >= 1 && (chunk[at - 1] == '\0' || chunk[at - 1] == '/');
}

} // namespace

std::vector<std::string> ElfFile::namedStrings(int fd, const std::vector<std::string>& names, std::uint64_t mostBytes)
{
    bool wide = false;
    std::uint16_t fileType = 0;
    const auto segments = segmentsOf(fd, wide, fileType);
    if (!segments || names.empty())
        return {};
    // The loaded parts of the file, each once.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    for (const Segment& segment : *segments) {
        if (segment.type == ElfHeader::loadSegment && segment.fileSize > 0)
            ranges.emplace_back(segment.offset, segment.offset + segment.fileSize);
    }
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<std::uint64_t, std::uint64_t>> merged;
    std::uint64_t total = 0;
    for (const auto& range : ranges) {
        // Sorted ranges that overlap or touch become one: 0 to 100 and 100 to 150 give 0 to 150.
        // This keeps bytes from being counted twice and lets a string cross from one segment into
        // the next.
        if (!merged.empty() && range.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    }
    for (const auto& range : merged)
        total += range.second - range.first;
    if (total > mostBytes)
        return {};
    const std::vector<WrittenName> written = writtenNames(names);
    std::size_t longest = 0;
    for (const WrittenName& name : written)
        longest = std::max(longest, name.bytes.size());
    // Chunks read one after another, each beginning with the end of the one before, so that a
    // string across their border is seen whole with the two bytes before it.
    constexpr std::size_t chunkSize = 1 << 20;
    // Lengths include the ending NUL. A longest name of 13 characters takes 28 bytes in UTF-16, so
    // 30 are carried over.
    const std::size_t carried = longest + 2;
    std::set<std::size_t> found;
    std::string chunk;
    for (const auto& [from, to] : merged) {
        chunk.clear();
        // Ends early once every name is found; later ranges then fail this condition at once.
        for (std::uint64_t at = from; at < to && found.size() < names.size();) {
            const std::size_t size = std::size_t(std::min<std::uint64_t>(chunkSize, to - at));
            const std::size_t kept = chunk.size() > carried ? carried : chunk.size();
            chunk.erase(0, chunk.size() - kept);
            chunk.resize(kept + size);
            // A failed read discards the names found so far, so a partial search is never returned
            // as a result.
            if (!PositionedRead::exactly(fd, chunk.data() + kept, size, at))
                return {};
            at += size;
            const std::string_view view(chunk);
            for (const WrittenName& name : written) {
                if (found.count(name.index) > 0)
                    continue;
                // A hit that does not begin a string is passed by one byte only, so that an
                // overlapping match is still seen. A written name has at least two bytes, which
                // keeps the step within the chunk.
                for (const char* hit = view.data();; ++hit) {
                    hit = static_cast<const char*>(
                        ::memmem(hit, std::size_t(view.data() + view.size() - hit), name.bytes.data(), name.bytes.size()));
                    if (!hit)
                        break;
                    if (beginsString(view, std::size_t(hit - view.data()), name.wide)) {
                        found.insert(name.index);
                        break;
                    }
                }
            }
        }
    }
    std::vector<std::string> named;
    // The set is ordered by index, so results keep the order of `names`, and a name listed twice
    // is returned twice.
    for (const std::size_t index : found)
        named.push_back(names[index]);
    return named;
}
