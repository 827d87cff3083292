#include "NimbraCore/Scanners/Personal/PersonalFolderLister.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Scanners/Developer/Projects/ProjectArtifactRules.h"

#include <QDateTime>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <strings.h>
#include <string>
#include <string_view>

namespace {

using PersonalFolderLister::Listing;
using PersonalFolderLister::Subfolder;

bool isMobileDocuments(std::string_view name)
{
    constexpr std::string_view folded = "mobile documents";
    return name.size() == folded.size() && ::strncasecmp(name.data(), folded.data(), folded.size()) == 0;
}

// This platform marks no folder as a package except by its extension.
bool enters(int depth, const std::string& name, const PersonalFileWalker::Options& options)
{
    if (depth >= options.maxDepth || ProjectArtifactRules::prunedNames().contains(FolderNames::decoded(name).toLower()))
        return false;
    const QString extension = FolderNames::lowerCaseExtension(name);
    return extension.isEmpty() || !SafetyBlocklistRules::blockedPackageExtensions().contains(extension);
}

// There are no cloud placeholders here apart from names ending in ".icloud".
bool listsFile(const std::string& name, const struct stat& st, const PersonalFileWalker::Options& options)
{
    // Compared on the bytes: no lower-case form of a character outside ASCII contains these letters.
    constexpr std::string_view placeholder = ".icloud";
    const bool isPlaceholder = name.size() >= placeholder.size()
        && ::strncasecmp(name.data() + name.size() - placeholder.size(), placeholder.data(), placeholder.size()) == 0;
    return st.st_size >= options.minimumLogicalBytes && !isPlaceholder;
}

void examine(int dirFd, const Subfolder& folder, const std::string& name, const PersonalFileWalker::Options& options,
             Listing& listing)
{
    if (FolderNames::isHidden(name) || isMobileDocuments(name))
        return;
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    const FileKey identity = FileKey::of(st);
    if (S_ISDIR(st.st_mode)) {
        if (enters(folder.depth, name, options))
            listing.subfolders.push_back({folder.url.appendingNative(name), folder.depth + 1, identity});
    } else if (S_ISREG(st.st_mode) && listsFile(name, st, options)) {
        // In UTC: a local-time value costs a time-zone lookup per file, a large share of a walk.
        listing.files.push_back({name, std::int64_t(st.st_size), std::int64_t(st.st_blocks) * 512,
                                 CleanerSupport::modificationTime(st, Qt::UTC), identity.device, identity.inode,
                                 st.st_nlink > 1});
    }
}

} // namespace

namespace PersonalFolderLister {

Listing list(const Subfolder& folder, const PersonalFileWalker::Options& options, const std::atomic<bool>& stop)
{
    Listing listing;
    const OwnedDescriptor dir(::open(folder.url.c_str(), noFollowFolderFlags));
    static thread_local std::vector<std::string> names;
    listing.error = dir ? FolderNames::listSorted(dir.get(), names) : errno;
    if (listing.error != 0)
        return listing;
    // Personal folders hold files far more than folders; the listing is kept as it is made.
    listing.files.reserve(names.size());
    for (const std::string& name : names) {
        if (stop.load(std::memory_order_relaxed)) {
            listing.stopped = true;
            break;
        }
        examine(dir.get(), folder, name, options, listing);
    }
    return listing;
}

} // namespace PersonalFolderLister
