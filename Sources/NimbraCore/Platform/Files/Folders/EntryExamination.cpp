/*
 * Judges entries by descriptor-relative lstat: examine gives one entry's verdict, and folderPasses
 * lists a folder, applies examine to each name and recurses into folders until something is
 * refused.
 */
#include "NimbraCore/Platform/Files/Folders/EntryExamination.h"

#include "NimbraCore/Platform/Files/Folders/DirectoryEntries.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include <fcntl.h>

#include <cerrno>
#include <string>
#include <vector>

namespace EntryExamination {

Verdict examine(int folderFd, std::string_view name, const EntryCheck& refuses, struct stat& st)
{
    if (::fstatat(folderFd, name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Verdict::vanished : Verdict::refused;
    // An empty check is tested first, since calling an empty std::function throws.
    return refuses && refuses(name, st) ? Verdict::refused : Verdict::passes;
}

bool folderPasses(int parentFd, const char* name, int levels, const EntryCheck& refuses)
{
    // Stays open while its subfolders are judged, so the recursion holds one descriptor per level.
    const OwnedDescriptor fd(::openat(parentFd, name, noFollowFolderFlags));
    if (!fd)
        return false;
    std::vector<std::string> names;
    std::vector<char> buffer(32768);
    const auto keep = [&names](std::string_view child, unsigned char) { names.emplace_back(child); };
    if (forEachDirectoryEntry(fd.get(), buffer.data(), buffer.size(), keep) != 0)
        return false;
    for (const std::string& child : names) {
        struct stat st {};
        const Verdict verdict = examine(fd.get(), child, refuses, st);
        if (verdict == Verdict::refused)
            return false;
        // With levels 2, a subfolder is called with 1 and its own folders are examined but not
        // opened. A folder that vanishes after examine fails to open, which refuses the whole
        // tree.
        if (verdict == Verdict::passes && S_ISDIR(st.st_mode) && levels > 1
            && !folderPasses(fd.get(), child.c_str(), levels - 1, refuses))
            return false;
    }
    return true;
}

} // namespace EntryExamination
