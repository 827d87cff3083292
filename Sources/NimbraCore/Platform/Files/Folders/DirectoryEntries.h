#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

// Reads every entry of an open folder in bulk (getdents64) into a caller-owned buffer and calls
// visit(name, d_type) for each one except "." and ".." (name.data() is NUL-terminated, valid during
// the call). d_type may be DT_UNKNOWN on file systems that do not report types. Returns 0 when
// the folder was read to its end, otherwise the errno of the failed read (the entries read before
// it were visited).
template <class Visit>
int forEachDirectoryEntry(int folderFd, char* buffer, std::size_t bufferSize, Visit&& visit)
{
    for (;;) {
        const ssize_t filled = ::getdents64(folderFd, buffer, bufferSize);
        if (filled == 0)
            return 0;
        if (filled < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        for (ssize_t offset = 0; offset < filled;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + offset);
            offset += entry->d_reclen;
            const std::string_view name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            visit(name, entry->d_type);
        }
    }
}
