/*
 * Corrects what a cleanup candidate claims to free, and words a note for files that lie away from
 * the home folder's device. Both rest on the home device and mount points taken at construction;
 * whether a device's file system can share blocks is asked once per device and remembered.
 */
#include "NimbraCore/Scanners/Personal/PersonalFileSpace.h"

#include "NimbraCore/Models/Text/ScanPathFormatter.h"

#include <sys/stat.h>

#include <utility>

// homeDevice_ is computed from the member home_, because the parameter has been moved from by
// then; home_ must therefore stay declared before homeDevice_.
PersonalFileSpace::PersonalFileSpace(FileURL home, std::vector<std::string> mountPoints, SharedExtents::Reader reader)
    : home_(std::move(home)), homeDevice_(deviceOf(home_)), mountPoints_(std::move(mountPoints)), reader_(std::move(reader))
{
}

std::optional<std::uint64_t> PersonalFileSpace::deviceOf(const FileURL& home)
{
    struct stat st {};
    if (home.isEmpty() || ::stat(home.c_str(), &st) != 0)
        return std::nullopt;
    return std::uint64_t(st.st_dev);
}

void PersonalFileSpace::takeFreedSpace(CleanupCandidate& candidate, const ScannedPersonalFile& file)
{
    FreedSpace::File freed;
    if (file.hasOtherNames || mayShare(file))
        freed = FreedSpace::ofFile(file.url, reader_ ? reader_ : SharedExtents::live());
    // The walk's figure stands unless the file is still there and frees less.
    if (freed.kept == FreedSpace::Kept::nothing)
        return;
    // The minimum keeps a freshly read figure from raising the one the walk gave.
    candidate.allocatedBytes = std::min(freed.bytes, candidate.allocatedBytes);
    candidate.footprint = {};
    const std::optional<QString> why = FreedSpace::noteOf(freed);
    candidate.warningNote = candidate.warningNote ? *candidate.warningNote + QLatin1Char('\n') + *why : *why;
}

std::optional<QString> PersonalFileSpace::otherVolumeNote(const ScannedPersonalFile& file) const
{
    if (homeDevice_ && file.device == *homeDevice_)
        return std::nullopt;
    const std::string& path = file.url.native();
    const std::string* deepest = nullptr;
    // The longest matching point wins, since mounts nest. The '/' check keeps "/media/usb" from
    // claiming "/media/usb2/a", whose character at that position is '2'.
    for (const std::string& point : mountPoints_) {
        const bool holds = point == "/" || path == point
            || (path.size() > point.size() && path.compare(0, point.size(), point) == 0 && path[point.size()] == '/');
        if (holds && (!deepest || point.size() > deepest->size()))
            deepest = &point;
    }
    if (!deepest || *deepest == "/")
        return QStringLiteral("This copy lies on another volume than your home folder.");
    return QStringLiteral("This copy lies on another volume than your home folder, mounted at %1.")
        .arg(ScanPathFormatter::compact(FileURL::fromNative(*deepest), home_));
}

bool PersonalFileSpace::mayShare(const ScannedPersonalFile& file)
{
    if (reader_)
        return true;
    // try_emplace leaves a known device's answer alone, so the file system is asked through the
    // first file met there, and a "no" is remembered too.
    auto [known, first] = sharingDevices_.try_emplace(file.device, false);
    if (first)
        known->second = SharedExtents::fileSystemMayShare(file.url.c_str());
    return known->second;
}
