#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <functional>
#include <optional>
#include <string>

// Mounting in a test without changing the machine: the body runs in a forked child with a mount
// namespace of its own (inside a user namespace of its own when the test may not make one
// otherwise, as `unshare -rm` does), so every mount ends with the child. The body answers a text
// (empty for success, else what went wrong), carried back through a pipe; none when the machine
// allows no such namespace, and the test then skips.
namespace PrivateMountNamespace {

[[nodiscard]] std::optional<std::string> run(const std::function<std::string()>& body);

// Inside the body: bind-mounts the folder `source` on the folder `target`; false when refused.
[[nodiscard]] bool bindMount(const FileURL& source, const FileURL& target);

// Inside the body: mounts a new tmpfs of 4 MiB, a volume of its own, on the folder `target`; false
// when refused.
[[nodiscard]] bool mountSmallVolume(const FileURL& target);

// Before run(): a new, empty file-system image of `megabytes` (a sparse file) at `image`, made by
// mkfs.<type>. Empty when made; else what went wrong, naming the package that brings the tool
// where it is missing (btrfs-progs, xfsprogs).
[[nodiscard]] std::string madeImage(const FileURL& image, const std::string& type, int megabytes);

// Inside the body: mounts the image (of madeImage) of file-system type `type` on the folder
// `target` through a loop device that lets the image go once nothing holds the device (the mount
// ends with the child). False, with errno set, where this machine does not allow it (a loop device
// wants the administrator's rights outside a user namespace, and the kernel must know the type).
[[nodiscard]] bool mountImage(const FileURL& image, const FileURL& target, const std::string& type);

// What a body run on a mounted volume answered (empty for success), or why it could not run: the
// machine allows no private mount namespace, or no loop volume to be mounted (the test skips).
struct VolumeAnswer {
    std::string answer;
    std::string skipped;
};

// A new volume of `type` (madeImage: 160 MB at `image`) mounted on the folder `target` (mountImage)
// in a private namespace, where the body then runs. An image that cannot be made is a failure of
// the test, answered as such.
[[nodiscard]] VolumeAnswer runOnNewVolume(const FileURL& image, const std::string& type, const FileURL& target,
                                          const std::function<std::string()>& body);

// The message of a test that skips because run() answered none.
inline constexpr const char* unavailable = "this machine allows no private mount namespace (unshare -rm)";

} // namespace PrivateMountNamespace
