/*
 * Opens probe files to tell whether they can be read, and gives fixed answers where Linux has no
 * permission gate.
 */
#include "NimbraCore/Infrastructure/Probes/FullDiskAccessChecker.h"

#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include <fcntl.h>

#include <cerrno>

FullDiskAccessStatus FullDiskAccessChecker::currentStatus(const std::vector<FileURL>& probePaths)
{
    auto status = FullDiskAccessStatus::indeterminate;
    for (const FileURL& probe : probePaths) {
        const OwnedDescriptor fd(::open(probe.c_str(), O_RDONLY | O_CLOEXEC));
        if (fd)
            return FullDiskAccessStatus::granted;
        // A refusal only raises the status to denied: a later missing file does not lower it
        // again, and the loop goes on because a later probe may still open.
        if (errno == EPERM || errno == EACCES)
            status = FullDiskAccessStatus::denied;
    }
    return status;
}

const std::vector<FileURL>& FullDiskAccessChecker::defaultProbePaths()
{
    static const std::vector<FileURL> none;
    return none;
}

FullDiskAccessStatus FullDiskAccessChecker::liveStatus()
{
    return FullDiskAccessStatus::granted;
}

std::optional<QUrl> FullDiskAccessChecker::privacySettingsURL()
{
    return std::nullopt;
}
