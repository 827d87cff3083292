#pragma once

#include "NimbraCore/Infrastructure/Sizing/FreedSpace.h"
#include "NimbraCore/Models/Cleanup/CleanupCandidate.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Files/Mounts/SharedExtents.h"
#include "NimbraCore/Scanners/Personal/ScannedPersonalFile.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// What an offer of a personal file says of the space it takes: the bytes removing it frees (none
// for a file that has other names, less the blocks the file system shares with another file) with
// the sentence that says why that is less than it occupies, and the volume it lies on when that is
// not the home folder's. One per scan, on the thread that makes the offers.
class PersonalFileSpace {
public:
    // mountPoints: the mount table's points (MountBoundary::liveMountPoints). reader: none for the
    // running system's, asked only on the volumes whose file system can share blocks; a test's own
    // is asked of every file.
    PersonalFileSpace(FileURL home, std::vector<std::string> mountPoints, SharedExtents::Reader reader = {});

    // The device of the home folder (its stat, a link followed); none when it cannot be examined.
    [[nodiscard]] static std::optional<std::uint64_t> deviceOf(const FileURL& home);

    // Gives the candidate of `file` what removing it frees as its bytes, and on a line after its note
    // the reason that is less than the file occupies. Its footprint stays only while it frees it all.
    void takeFreedSpace(CleanupCandidate& candidate, const ScannedPersonalFile& file);

    // "This copy lies on another volume than your home folder, mounted at <place>." for a file that
    // is not on the home's device (no mount point named where the table has none for it); none on
    // the home's device.
    [[nodiscard]] std::optional<QString> otherVolumeNote(const ScannedPersonalFile& file) const;

private:
    [[nodiscard]] bool mayShare(const ScannedPersonalFile& file);

    FileURL home_;
    std::optional<std::uint64_t> homeDevice_;
    std::vector<std::string> mountPoints_;
    SharedExtents::Reader reader_;
    std::unordered_map<std::uint64_t, bool> sharingDevices_;
};
