#pragma once

// The kind of disk that holds the home folder. Solid-state only when the kernel reports the device
// does not rotate; a spinning disk, and a device whose kind cannot be told (a network or
// multi-device file system), is `other`.
enum class DiskKind { solidState, other };
