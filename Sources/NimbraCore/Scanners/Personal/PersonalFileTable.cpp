/*
 * Stores listed files as small records that refer to a folder by index and to a name by its offset
 * in that folder's block of names. Paths, URLs and dates are put together from these on request,
 * and a subset can be copied out with its own folders and offsets.
 */
#include "NimbraCore/Scanners/Personal/PersonalFileTable.h"

#include <QDateTime>

#include <limits>

// The reference points into a vector, so the next addFolder may invalidate it.
PersonalFileTable::Folder& PersonalFileTable::addFolder(const FileURL& folder, bool inDownloads)
{
    return folders_.emplace_back(Folder{folder, {}, inDownloads});
}

std::string_view PersonalFileTable::name(const Entry& entry) const
{
    const std::string& names = folders_[entry.folder].names;
    // The view's length comes from the NUL after the name, so each append must write one. The view
    // lasts until that folder's block of names changes or moves.
    return std::string_view(names.data() + entry.nameOffset);
}

void PersonalFileTable::writePath(const Entry& entry, std::string& path) const
{
    const std::string& folder = folderOf(entry).native();
    const std::string_view leaf = name(entry);
    path.assign(folder);
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    path.append(leaf);
}

void PersonalFileTable::writePathBelow(const Entry& entry, const FileURL& base, std::string& path) const
{
    // base must be a leading part of the folder's path. With base "/home/u", file "x" in
    // "/home/u/Docs" gives "Docs/x", and in "/home/u" itself just "x".
    std::string_view folder = std::string_view(folderOf(entry).native()).substr(base.native().size());
    if (folder.starts_with('/'))
        folder.remove_prefix(1);
    path.assign(folder);
    if (!path.empty())
        path.push_back('/');
    path.append(name(entry));
}

FileURL PersonalFileTable::commonFolder() const
{
    if (folders_.empty())
        return {};
    // Narrows the first folder's path against each other one. For "/a/bc" and "/a/b" four
    // characters agree, but the fifth is 'c', so the cut goes back to the slash at index 2.
    // Folders count even after dropFirst() has let their records go.
    std::string_view common = folders_.front().url.native();
    for (const Folder& folder : folders_) {
        const std::string_view path = folder.url.native();
        std::size_t same = 0;
        while (same < common.size() && same < path.size() && common[same] == path[same])
            ++same;
        // Whole names only: "/a/bc" and "/a/b" share "/a".
        const bool atBoundary = (same == common.size() || common[same] == '/') && (same == path.size() || path[same] == '/');
        if (!atBoundary)
            same = common.substr(0, same).rfind('/');
        if (same == std::string_view::npos)
            return {}; // relative paths without a first name in common
        // A cut at index 0 means that just the root is shared, so its slash is kept instead of
        // leaving an empty path.
        common = common.substr(0, same == 0 ? 1 : same);
    }
    return FileURL::fromNative(std::string(common));
}

FileURL PersonalFileTable::url(const Entry& entry) const
{
    return folderOf(entry).appendingNative(name(entry));
}

ScannedPersonalFile PersonalFileTable::file(const Entry& entry) const
{
    return {url(entry),
            entry.logicalBytes,
            entry.allocatedBytes,
            QDateTime::fromMSecsSinceEpoch(entry.modifiedMSecs, Qt::UTC),
            entry.device,
            entry.inode,
            entry.hasOtherNames != 0};
}

bool PersonalFileTable::keeps(const Entry& entry, const PersonalFileWalker::Options& options) const
{
    return PersonalFileWalker::keeps(entry.logicalBytes, entry.allocatedBytes, name(entry), options,
                                     folders_[entry.folder].inDownloads);
}

std::vector<ScannedPersonalFile> PersonalFileTable::files(const PersonalFileWalker::Options& options) const
{
    std::vector<ScannedPersonalFile> kept;
    for (const Entry& entry : entries_) {
        if (keeps(entry, options))
            kept.push_back(file(entry));
    }
    return kept;
}

PersonalFileTable PersonalFileTable::subset(std::span<const Entry* const> entries) const
{
    // The first pass numbers folders in order of first use and adds up their name bytes. Records
    // from folders 5, 2, 5 named "ab", "c", "def" make 5 the new folder 0 with 7 bytes and 2 the
    // new folder 1 with 2 bytes; "def" then gets offset 3. The pointers must be to records of this
    // table, whose folder indices they use.
    constexpr auto none = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> placed(folders_.size(), none); // each folder's record in the subset
    PersonalFileTable table;
    std::vector<std::size_t> nameBytes;
    for (const Entry* entry : entries) {
        std::uint32_t& folder = placed[entry->folder];
        if (folder == none) {
            folder = std::uint32_t(table.folders_.size());
            table.addFolder(folders_[entry->folder].url, folders_[entry->folder].inDownloads);
            nameBytes.push_back(0);
        }
        nameBytes[folder] += name(*entry).size() + 1;
    }
    for (std::size_t f = 0; f < nameBytes.size(); ++f)
        table.folders_[f].names.reserve(nameBytes[f]);
    for (const Entry* entry : entries) {
        Entry copied = *entry;
        copied.folder = placed[entry->folder];
        std::string& names = table.folders_[copied.folder].names;
        // The offset fits in 31 bits as long as no record is given twice, because the source block
        // already kept to that limit. The mask matches the width of the bit field.
        copied.nameOffset = std::uint32_t(names.size()) & 0x7fffffffu;
        names.append(name(*entry));
        names.push_back('\0');
        table.entries_.push_back(copied);
    }
    return table;
}
