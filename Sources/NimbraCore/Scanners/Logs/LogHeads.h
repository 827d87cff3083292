#pragma once

#include "NimbraCore/Infrastructure/Preselection/UserDataJudge.h"

#include <sys/stat.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

// What the judge's reading of one log found at the beginning of each of its files, kept for
// LogTreeReading, which asks the same bytes whether they read as text (TextFileSample) and, where
// the log's lines are read, as a conversation (ConversationLines): each file is then read once.
// Only a file whose beginning was read as TextFileSample reads it (to sampleBytes or to its end,
// not cut short) is kept, and never a gzip stream, whose every member TextFileSample reads; any
// other file, and one the judge did not read, is read again. At most `capacity` files are kept
// (the reading of a log stops after as many entries): a log of more files costs no more memory,
// and the files left out are read again. Filled from the judge's threads, several at once; asked
// once the judge is done.
class LogHeads {
public:
    LogHeads(bool readingLines, std::size_t capacity);

    // What the judge is told of the heads it reads; valid while this lives.
    [[nodiscard]] const UserDataJudge::HeadWitness& witness() const { return witness_; }

    struct File {
        bool text = false;
        bool conversation = false; // only when lines are read
        struct stat st {};         // as the judge's walk found it
    };
    // The file at `path` (as the walk names it: the log's path, then '/' and each name); null when
    // it is to be read again.
    [[nodiscard]] const File* find(const std::string& path) const;

private:
    void record(std::string_view folder, std::string_view name, const struct stat& st, const FileHead::Head& head);

    const bool readingLines_;
    const std::size_t capacity_;
    const UserDataJudge::HeadWitness witness_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, File> files_;
};
