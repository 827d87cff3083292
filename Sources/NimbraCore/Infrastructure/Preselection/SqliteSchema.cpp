#include "NimbraCore/Infrastructure/Preselection/SqliteSchema.h"

#include "NimbraCore/Infrastructure/Preselection/FileHead.h"

#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Reading/RegularFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace SqliteSchema {
namespace {

constexpr std::string_view sqliteMagic("SQLite format 3\0", 16);
constexpr std::size_t fileHeaderBytes = 100;
constexpr std::size_t walHeaderBytes = 32;
constexpr std::size_t frameHeaderBytes = 24;

std::uint32_t bigEndian(std::string_view bytes, std::size_t at, std::size_t width)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// A varint of the record format at `at`, which moves past it; none past the end.
std::optional<std::uint64_t> varint(std::string_view bytes, std::size_t& at)
{
    std::uint64_t value = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= bytes.size())
            return std::nullopt;
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        if (i == 8)
            return (value << 8) | byte;
        value = (value << 7) | (byte & 0x7f);
        if ((byte & 0x80) == 0)
            return value;
    }
    return value;
}

// The length of a value of the serial type.
std::size_t valueBytes(std::uint64_t type)
{
    constexpr std::size_t integerBytes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0, 0, 0};
    if (type < 12)
        return integerBytes[type];
    return std::size_t((type - 12) / 2);
}

// The page size a database header names (1 stands for 65536).
std::size_t pageSizeOf(std::uint32_t named)
{
    return named == 1 ? 65536 : named;
}

// The tables the schema page (`page`, the whole first page, the file's header at its start) lists.
std::optional<std::vector<std::string>> tablesOnPage(std::string_view page)
{
    if (page.size() < fileHeaderBytes + 8 || !page.starts_with(sqliteMagic))
        return std::nullopt;
    // A leaf of the schema's table: every row on this page. An interior page spreads them further.
    if (static_cast<unsigned char>(page[fileHeaderBytes]) != 0x0d)
        return std::nullopt;
    const std::size_t reserved = static_cast<unsigned char>(page[20]);
    const std::size_t usable = page.size() - reserved;
    const std::size_t maxLocal = usable - 35;
    const std::uint32_t cells = bigEndian(page, fileHeaderBytes + 3, 2);
    std::vector<std::string> tables;
    for (std::uint32_t cell = 0; cell < cells; ++cell) {
        const std::size_t pointerAt = fileHeaderBytes + 8 + 2 * cell;
        if (pointerAt + 2 > page.size())
            return std::nullopt;
        std::size_t at = bigEndian(page, pointerAt, 2);
        const std::optional<std::uint64_t> payload = varint(page, at);
        const std::optional<std::uint64_t> rowid = varint(page, at);
        // A row too long for the page goes on in an overflow page: the schema is not all here.
        if (!payload || !rowid || *payload > maxLocal || at + *payload > usable)
            return std::nullopt;
        const std::string_view record = page.substr(at, std::size_t(*payload));
        std::size_t headerAt = 0;
        const std::optional<std::uint64_t> headerBytes = varint(record, headerAt);
        if (!headerBytes || *headerBytes > record.size())
            return std::nullopt;
        // type, name, tbl_name, rootpage, sql
        std::uint64_t types[5] = {};
        for (std::uint64_t& type : types) {
            const std::optional<std::uint64_t> read = headerAt < *headerBytes ? varint(record, headerAt) : std::nullopt;
            if (!read)
                return std::nullopt;
            type = *read;
        }
        std::size_t valueAt = std::size_t(*headerBytes);
        std::string_view values[2];
        for (int column = 0; column < 2; ++column) {
            const std::size_t length = valueBytes(types[column]);
            if (types[column] < 13 || types[column] % 2 == 0 || valueAt + length > record.size())
                return std::nullopt;
            values[column] = record.substr(valueAt, length);
            valueAt += length;
        }
        if (values[0] == "table" && !values[1].starts_with("sqlite_"))
            tables.emplace_back(values[1]);
    }
    return tables;
}

} // namespace
} // namespace SqliteSchema

std::optional<std::vector<std::string>> SqliteSchema::tables(std::string_view head)
{
    if (head.size() < fileHeaderBytes || !head.starts_with(sqliteMagic))
        return std::nullopt;
    const std::size_t pageSize = pageSizeOf(bigEndian(head, 16, 2));
    if (pageSize < 512 || head.size() < pageSize)
        return std::nullopt;
    return tablesOnPage(head.substr(0, pageSize));
}

bool SqliteSchema::isLog(std::string_view bytes)
{
    return bytes.size() >= walHeaderBytes && (bytes.starts_with("\x37\x7f\x06\x82") || bytes.starts_with("\x37\x7f\x06\x83"));
}

std::optional<std::vector<std::string>> SqliteSchema::tablesInLog(std::string_view wal)
{
    if (!isLog(wal))
        return std::nullopt;
    const std::size_t pageSize = pageSizeOf(bigEndian(wal, 8, 4));
    if (pageSize < 512 || pageSize > 65536)
        return std::nullopt;
    // The frames of the log's own salts (older ones stay behind a restarted log), the newest copy of
    // page 1 winning.
    const std::string_view salts = wal.substr(16, 8);
    std::optional<std::string_view> newest;
    for (std::size_t at = walHeaderBytes; at + frameHeaderBytes + pageSize <= wal.size(); at += frameHeaderBytes + pageSize) {
        if (wal.substr(at + 8, 8) != salts)
            break;
        if (bigEndian(wal, at, 4) == 1)
            newest = wal.substr(at + frameHeaderBytes, pageSize);
    }
    if (!newest)
        return std::nullopt;
    return tablesOnPage(*newest);
}

namespace SqliteSchema {
namespace {

// How much of a database's first page, and of its write-ahead log, is read to find its schema.
constexpr std::size_t databaseHeadBytes = 4096;
constexpr std::size_t walReadBytes = 256 * 1024;
constexpr std::string_view rollbackJournalMagic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);

// The first bytes of the regular file `name` of the open folder, up to `length`; none where it
// cannot be read or no folder is open.
std::optional<std::string> siblingHead(int folderFd, const std::string& name, std::size_t length)
{
    return FileHead::readStart(folderFd, name.c_str(), length);
}

// The tables of the database `name` of the open folder: its own first page's, or where that lists
// none and it is in write-ahead-log mode, its log's.
std::optional<std::vector<std::string>> databaseTables(int folderFd, const std::string& name, std::string_view head)
{
    std::optional<std::vector<std::string>> tables = SqliteSchema::tables(head);
    if (tables && tables->empty() && head.size() > 19 && head[18] == 2) {
        if (const std::optional<std::string> log = siblingHead(folderFd, name + "-wal", walReadBytes))
            return SqliteSchema::tablesInLog(*log);
    }
    return tables;
}

// Whether the bytes begin SQLite's index of a write-ahead log ("-shm"): its header, version 3007000
// in either byte order, written twice. The two copies differ where a writer was stopped between
// them (the second is written first), as a killed process leaves its index: the version begins
// both all the same.
bool isLogIndex(std::string_view head)
{
    if (head.size() < 96)
        return false;
    const std::string_view version = head.substr(0, 4);
    return (version == std::string_view("\x18\xe2\x2d\0", 4) || version == std::string_view("\0\x2d\xe2\x18", 4))
        && head.substr(48, 4) == version;
}

std::string withoutSuffix(std::string_view name, std::string_view suffix)
{
    return std::string(name.substr(0, name.size() - suffix.size()));
}

// The tables of the database `database` of the open folder whose log or log index is judged: the
// newest schema its log holds, or, where the log holds no copy of the schema's page (written back,
// emptied after a checkpoint), the database's own first page.
std::optional<std::vector<std::string>> loggedDatabaseTables(int folderFd, const std::string& database,
                                                             const std::optional<std::string>& log)
{
    if (log) {
        if (std::optional<std::vector<std::string>> tables = SqliteSchema::tablesInLog(*log))
            return tables;
    }
    const std::optional<std::string> main = siblingHead(folderFd, database, databaseHeadBytes);
    return main ? SqliteSchema::tables(*main) : std::nullopt;
}

} // namespace
} // namespace SqliteSchema

bool SqliteSchema::mayBeDatabaseFile(std::string_view name, std::string_view head)
{
    // Asked of every file a database's rule may hold for: most begin with a byte none of these do.
    if (head.empty())
        return false;
    switch (static_cast<unsigned char>(head.front())) {
    case 'S':    // a database
    case 0x37:   // a write-ahead log
    case 0x18:   // a log's index, either byte order
    case 0x00:
    case 0xd9: break; // a rollback journal
    default: return false;
    }
    return head.starts_with(sqliteMagic) || isLog(head) || (name.ends_with("-shm") && isLogIndex(head))
        || (name.ends_with("-journal") && head.starts_with(rollbackJournalMagic));
}

std::optional<std::vector<std::string>> SqliteSchema::tablesOfFile(int folderFd, std::string_view name, std::string_view head)
{
    if (head.starts_with(sqliteMagic))
        return databaseTables(folderFd, std::string(name), head);
    if (isLog(head)) {
        const std::string database = name.ends_with("-wal") ? withoutSuffix(name, "-wal") : std::string();
        const std::optional<std::string> log = siblingHead(folderFd, std::string(name), walReadBytes);
        if (database.empty())
            return log ? tablesInLog(*log) : std::nullopt;
        return loggedDatabaseTables(folderFd, database, log);
    }
    if (name.ends_with("-shm") && isLogIndex(head)) {
        const std::string database = withoutSuffix(name, "-shm");
        return loggedDatabaseTables(folderFd, database, siblingHead(folderFd, database + "-wal", walReadBytes));
    }
    if (name.ends_with("-journal") && head.starts_with(rollbackJournalMagic)) {
        const std::string database = withoutSuffix(name, "-journal");
        if (const std::optional<std::string> main = siblingHead(folderFd, database, databaseHeadBytes))
            return databaseTables(folderFd, database, *main);
    }
    return std::nullopt;
}
