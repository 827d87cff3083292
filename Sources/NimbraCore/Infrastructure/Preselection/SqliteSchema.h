#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The tables an SQLite database holds, read from its first page as SQLite keeps its schema there:
// the database file's own, or, for a database in write-ahead-log mode whose schema has not been
// written back yet, the newest copy of that page its journal ("-wal") holds. Only a schema that
// lies whole on that page is read: a larger one, cut short or spread over more pages, tells none.
// Pure, but for tablesOfFile, which reads the files beside one; any thread.
namespace SqliteSchema {

// The names of the tables (not SQLite's own, "sqlite_..."), in the order the page lists them, of the
// database whose file begins with `head`; none where the page is not all there or is no schema.
[[nodiscard]] std::optional<std::vector<std::string>> tables(std::string_view head);
// The same of the database whose write-ahead log begins with `wal`: from the newest copy of the
// first page among its frames; none where no whole copy of it lies in `wal`.
[[nodiscard]] std::optional<std::vector<std::string>> tablesInLog(std::string_view wal);
// Whether the bytes begin a write-ahead log.
[[nodiscard]] bool isLog(std::string_view bytes);

// Whether the file `name`, beginning with `head`, may be a database or one of the files SQLite keeps
// beside it (its write-ahead log, the log's index "-shm", its rollback journal), by its first bytes.
[[nodiscard]] bool mayBeDatabaseFile(std::string_view name, std::string_view head);
// The tables of the database the file `name` of the open folder `folderFd` belongs to, whose first
// bytes are `head`: a database's (its first page's, or where that lists none and it is in
// write-ahead-log mode, its log's), and the same database's for its log, the log's index and its
// journal (for a log and its index, the newest schema the log holds, else the database's own: a
// log written back and emptied holds none). Reads the files beside it where its own bytes do not hold the schema (none where
// `folderFd` is -1). None for any other file.
[[nodiscard]] std::optional<std::vector<std::string>> tablesOfFile(int folderFd, std::string_view name, std::string_view head);

} // namespace SqliteSchema
