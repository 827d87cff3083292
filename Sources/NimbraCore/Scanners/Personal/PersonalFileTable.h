#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Scanners/Personal/PersonalFileWalker.h"
#include "NimbraCore/Scanners/Personal/ScannedPersonalFile.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The files a personal-file walk listed, held compactly for callers that keep many of them: each
// folder's path once, each file a fixed record (48 bytes) whose name lies in its folder's block of
// names. A file costs about 70 bytes here where a ScannedPersonalFile with its whole path costs
// three times as much, so a walk of a million files fits in about 70 MB; whole paths and date
// objects are made only for the files a caller hands on (file(), url()).
//
// Filled by one thread; once filled, any number of threads may read it. Records never move while
// the table grows, so pointers to them stay valid for the table's life.
class PersonalFileTable {
public:
    struct Entry {
        std::int64_t logicalBytes = 0;
        std::int64_t allocatedBytes = 0;
        std::int64_t modifiedMSecs = 0; // since 1970, UTC
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint32_t folder = 0;            // index in the table's folders
        std::uint32_t nameOffset : 31 = 0;   // of the name in its folder's names
        std::uint32_t hasOtherNames : 1 = 0; // the file had several names (hard links) when listed
    };
    static_assert(sizeof(Entry) == 48);

    // Appends the files of one folder that keep(file) lets through, in the order given; a folder
    // from which none is kept is not recorded.
    template <class Keep>
    void add(const FileURL& folder, const std::vector<PersonalFileWalker::ListedFile>& files, bool inDownloads,
             const Keep& keep);
    void add(const FileURL& folder, const std::vector<PersonalFileWalker::ListedFile>& files, bool inDownloads)
    {
        add(folder, files, inDownloads, [](const PersonalFileWalker::ListedFile&) { return true; });
    }

    [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }
    [[nodiscard]] bool empty() const noexcept { return entries_.empty(); }
    [[nodiscard]] const Entry& operator[](std::size_t i) const { return entries_[i]; }
    // Lets the first record go, for a caller that reads the records once, in order, while it makes
    // larger ones of them. Pointers to the others stay valid; indices then count from the next.
    void dropFirst() { entries_.pop_front(); }

    [[nodiscard]] const FileURL& folderOf(const Entry& entry) const { return folders_[entry.folder].url; }
    // The exact bytes of the name; the character after it is a NUL.
    [[nodiscard]] std::string_view name(const Entry& entry) const;
    // The whole path written into `path` (its earlier content replaced), for system calls made
    // without an allocation per file.
    void writePath(const Entry& entry, std::string& path) const;
    // The same path relative to base, a folder that holds the file (commonFolder()).
    void writePathBelow(const Entry& entry, const FileURL& base, std::string& path) const;
    // The deepest folder that every file of the table lies in; empty for an empty table.
    [[nodiscard]] FileURL commonFolder() const;
    [[nodiscard]] FileURL url(const Entry& entry) const;
    [[nodiscard]] ScannedPersonalFile file(const Entry& entry) const;
    // Whether a walk with these options lists the file (PersonalFileWalker::keeps).
    [[nodiscard]] bool keeps(const Entry& entry, const PersonalFileWalker::Options& options) const;
    // The files these options keep, in table order.
    [[nodiscard]] std::vector<ScannedPersonalFile> files(const PersonalFileWalker::Options& options) const;
    // A table of these records of this table alone, in the order given, so that the rest can go.
    [[nodiscard]] PersonalFileTable subset(std::span<const Entry* const> entries) const;

private:
    struct Folder {
        FileURL url;
        std::string names; // each name followed by a NUL
        bool inDownloads = false;
    };

    static constexpr std::size_t maxNameBytes = std::size_t(1) << 31;

    Folder& addFolder(const FileURL& folder, bool inDownloads);

    std::vector<Folder> folders_;
    std::deque<Entry> entries_;
};

template <class Keep>
void PersonalFileTable::add(const FileURL& folder, const std::vector<PersonalFileWalker::ListedFile>& files,
                            bool inDownloads, const Keep& keep)
{
    Folder* current = nullptr;
    for (const PersonalFileWalker::ListedFile& file : files) {
        if (!keep(file))
            continue;
        // A folder's names are addressed by 31-bit offsets: one with more starts another record.
        if (!current || current->names.size() + file.name.size() + 1 > maxNameBytes)
            current = &addFolder(folder, inDownloads);
        entries_.push_back({file.logicalBytes, file.allocatedBytes, file.modifiedAt.toMSecsSinceEpoch(), file.device,
                            file.inode, std::uint32_t(folders_.size() - 1), std::uint32_t(current->names.size()),
                            file.hasOtherNames ? 1u : 0u});
        current->names.append(file.name);
        current->names.push_back('\0');
    }
    if (current)
        current->names.shrink_to_fit();
}
