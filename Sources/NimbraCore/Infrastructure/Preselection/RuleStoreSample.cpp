/*
 * Walks the folders below an open root depth first, hands their non-empty regular files to a
 * callback and lets its answers decide whether the sample holds. One Walk goes by reference
 * through the whole recursion, so its counts limit the total work and not that of a single folder,
 * and one refusal ends the walk at all levels.
 */
#include "NimbraCore/Infrastructure/Preselection/RuleStoreSample.h"

#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t listingBytes = 16 * 1024;
constexpr int mostFolders = 64;
constexpr int mostLevels = 12;

struct Walk {
    int enough = 0;
    int formed = 0;
    int folders = 0;
    bool refused = false;
    const std::function<RuleStoreSample::Tried(std::string_view, int, const char*, const struct stat&)>* tryFile = nullptr;

    [[nodiscard]] bool done() const { return refused || formed >= enough || folders >= mostFolders; }
};

// The names of the entries of the folder's first listing, with their types, sorted by name.
std::vector<std::pair<std::string, unsigned char>> sortedFirstEntries(int folderFd)
{
    std::vector<std::pair<std::string, unsigned char>> entries;
    std::array<char, listingBytes> buffer;
    // One call only: entries beyond the buffer are left out. A failed call gives -1, so the loop
    // does not run and an unreadable folder counts as empty.
    const ssize_t filled = ::getdents64(folderFd, buffer.data(), buffer.size());
    for (ssize_t offset = 0; offset < filled;) {
        const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + offset);
        offset += entry->d_reclen;
        const std::string_view name(entry->d_name);
        if (!name.starts_with('.'))
            entries.emplace_back(name, entry->d_type);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

void walkFolder(int folderFd, const std::string& relative, int level, Walk& walk)
{
    ++walk.folders;
    const auto entries = sortedFirstEntries(folderFd);
    std::vector<std::string> subfolders;
    for (const auto& [name, type] : entries) {
        if (walk.done())
            return;
        struct stat st {};
        // DT_UNKNOWN stays in because some file systems report no type; fstatat below then settles
        // it.
        if (type != DT_REG && type != DT_DIR && type != DT_UNKNOWN)
            continue;
        // A folder the listing names as one is opened as one or not at all (never through a link):
        // a store's first listing may name hundreds, which the sample need not examine first.
        if (type == DT_DIR) {
            subfolders.push_back(name);
            continue;
        }
        if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            subfolders.push_back(name);
            continue;
        }
        // An empty file has no bytes to judge, so it counts neither for the store nor against it.
        if (!S_ISREG(st.st_mode) || st.st_size == 0)
            continue;
        const std::string path = relative.empty() ? name : relative + "/" + name;
        switch ((*walk.tryFile)(path, folderFd, name.c_str(), st)) {
        case RuleStoreSample::Tried::formed: ++walk.formed; break;
        case RuleStoreSample::Tried::notFormed: walk.refused = true; return;
        case RuleStoreSample::Tried::notOne: break;
        }
    }
    // The root is level 0, so files at level 12 are still tried but the folders beside them are
    // not entered.
    if (level >= mostLevels)
        return;
    for (const std::string& name : subfolders) {
        if (walk.done())
            return;
        if (const OwnedDescriptor sub(::openat(folderFd, name.c_str(), noFollowFolderFlags)); sub)
            walkFolder(sub.get(), relative.empty() ? name : relative + "/" + name, level + 1, walk);
    }
}

} // namespace

bool RuleStoreSample::everyTriedFormed(
    int rootFd, int enough,
    const std::function<Tried(std::string_view relative, int folderFd, const char* name, const struct stat& st)>& tryFile)
{
    Walk walk;
    walk.enough = enough;
    walk.tryFile = &tryFile;
    walkFolder(rootFd, {}, 0, walk);
    // Fewer than `enough` will do: with 5 asked for, 2 formed and none refused, the answer is
    // true. A store where nothing formed confirms nothing.
    return !walk.refused && walk.formed > 0;
}
