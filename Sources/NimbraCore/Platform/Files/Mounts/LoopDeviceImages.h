#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QByteArrayView>

#include <optional>
#include <vector>

// The disk-image files attached to the kernel's loop devices: what is mounted from an image file.
// Read from <sysBlock>/loop*/loop/backing_file (sysBlock is /sys/block on a live system, a small
// fixture tree in tests). Blocking but quick; callable from any thread.
namespace LoopDeviceImages {

// The live folder of block devices.
inline constexpr const char* liveSysBlock = "/sys/block";

// The backing file of every attached loop device, in the order the folder lists them; an empty list
// when nothing is attached. None when the devices cannot be read (the folder, or the backing-file
// entry of an attached device), so that callers can tell "nothing mounted" from "unknown".
[[nodiscard]] std::optional<std::vector<FileURL>> backingFiles(const FileURL& sysBlock);

// One backing_file entry: its path without the line end and without the " (deleted)" mark the kernel
// adds when the file was removed while attached; none for anything but an absolute path.
[[nodiscard]] std::optional<FileURL> parseBackingFile(QByteArrayView contents);

} // namespace LoopDeviceImages
