#pragma once

#include <optional>
#include <string>
#include <unordered_map>

// The paths of many files in a few folders with their links resolved, as realpath(3) resolves
// them, each folder resolved once: realpath reads every part of a path again for every path, which
// makes a hundred files of one home a thousand calls. A file whose own name is a link is resolved
// by realpath itself. What one object answers is what the file system showed when it first asked:
// it is made for one reading of settings, not to be kept. Not safe to share between threads.
class ResolvedPaths {
public:
    // realpath(path): the absolute path without links, or none where a part of it cannot be
    // reached (missing, not a folder, not searchable). `path` is absolute.
    [[nodiscard]] std::optional<std::string> resolved(const std::string& path);

private:
    std::unordered_map<std::string, std::optional<std::string>> folders_; // as named: resolved
};
