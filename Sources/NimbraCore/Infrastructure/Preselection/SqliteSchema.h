#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The tables an SQLite database holds, read from its first page as SQLite keeps its schema there:
// the database file's own, or, for a database in write-ahead-log mode whose schema has not been
// written back yet, the newest copy of that page its journal ("-wal") holds. Only a schema that
// lies whole on that page is read: a larger one, cut short or spread over more pages, tells none.
// Pure; any thread.
namespace SqliteSchema {

// The names of the tables (not SQLite's own, "sqlite_..."), in the order the page lists them, of the
// database whose file begins with `head`; none where the page is not all there or is no schema.
[[nodiscard]] std::optional<std::vector<std::string>> tables(std::string_view head);
// The same of the database whose write-ahead log begins with `wal`: from the newest copy of the
// first page among its frames; none where no whole copy of it lies in `wal`.
[[nodiscard]] std::optional<std::vector<std::string>> tablesInLog(std::string_view wal);
// Whether the bytes begin a write-ahead log.
[[nodiscard]] bool isLog(std::string_view bytes);

} // namespace SqliteSchema
