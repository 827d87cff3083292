/*
 * Works out how much of an entry's occupied space goes when it is removed, and words the reason
 * when that is less than all of it. The path form reads an lstat and passes it to the stat form,
 * whose result feeds noteOf.
 */
#include "NimbraCore/Infrastructure/Sizing/FreedSpace.h"

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"

#include <fcntl.h>

#include <algorithm>

FreedSpace::File FreedSpace::ofFile(const struct stat& st, int dir, const char* name, const SharedExtents::Reader& reader)
{
    const std::int64_t occupied = ApfsSizeCalculator::allocatedBytes(st);
    // Folders must be answered before the link test, since on many file systems a folder's link
    // count rises with its subfolders.
    if (S_ISDIR(st.st_mode))
        return {occupied, occupied, Kept::nothing};
    if (st.st_nlink > 1)
        return {0, occupied, occupied > 0 ? Kept::otherNames : Kept::nothing};
    if (!S_ISREG(st.st_mode) || occupied == 0 || !reader)
        return {occupied, occupied, Kept::nothing};
    // An unknown share counts as 0, and the clamp keeps the result between 0 and occupied: with
    // 8192 occupied and 12288 reported, shared becomes 8192 and the freed bytes 0.
    const std::int64_t shared = std::clamp<std::int64_t>(reader(dir, name).value_or(0), 0, occupied);
    return {occupied - shared, occupied, shared > 0 ? Kept::sharedBlocks : Kept::nothing};
}

FreedSpace::File FreedSpace::ofFile(const FileURL& url, const SharedExtents::Reader& reader)
{
    struct stat st {};
    if (url.isEmpty() || ::lstat(url.c_str(), &st) != 0)
        return {};
    return ofFile(st, AT_FDCWD, url.c_str(), reader);
}

std::optional<QString> FreedSpace::noteOf(const File& file)
{
    switch (file.kept) {
    case Kept::nothing: return std::nullopt;
    case Kept::otherNames:
        return QStringLiteral("This file has other hard links, which keep its data: removing it frees no space.");
    case Kept::sharedBlocks:
        // Zero freed bytes under this reason means that the shared amount reached the whole
        // occupied size.
        if (file.bytes == 0)
            return QStringLiteral("This file shares all its blocks with another file (a copy or a snapshot): removing it "
                                  "frees no space.");
        return QStringLiteral("This file shares part of its blocks with another file (a copy or a snapshot): only the "
                              "space it alone holds is counted.");
    }
    return std::nullopt;
}

std::optional<QString> FreedSpace::heldElsewhereNote(std::int64_t heldElsewhere, bool estimated)
{
    if (heldElsewhere <= 0)
        return std::nullopt;
    QString note = QStringLiteral("Some of its data is also kept under other names (hard links) or shared with other "
                                  "files: removing it does not free that space, which is not counted.");
    if (estimated)
        note += QStringLiteral("\nThe space shared with other files is estimated from a sample of its files.");
    return note;
}
