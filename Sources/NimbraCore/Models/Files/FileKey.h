#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>

// The identity of one file on this machine: the full device number and the inode number. A file
// with several names (hard links) has one key for all of them.
struct FileKey {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    // The key of an entry as lstat, fstat or fstatat describes it.
    [[nodiscard]] static FileKey of(const struct stat& st) noexcept
    {
        return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
    }

    [[nodiscard]] bool isKnown() const noexcept { return inode != 0; }
    friend bool operator==(const FileKey&, const FileKey&) = default;
};

template <>
struct std::hash<FileKey> {
    size_t operator()(const FileKey& key) const noexcept
    {
        const size_t h = std::hash<std::uint64_t>{}(key.device);
        return h ^ (std::hash<std::uint64_t>{}(key.inode) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }
};
