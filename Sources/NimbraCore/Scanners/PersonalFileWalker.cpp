#include "NimbraCore/Scanners/PersonalFileWalker.h"

#include "NimbraCore/Infrastructure/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/ScanProgressThrottle.h"
#include "NimbraCore/Models/ScanCancellationFlag.h"
#include "NimbraCore/Models/ScanPathFormatter.h"
#include "NimbraCore/Platform/PlatformLocations.h"
#include "NimbraCore/Scanners/FolderNames.h"
#include "NimbraCore/Scanners/PersonalFolderPrefetch.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_set>

namespace {

using PersonalFolderLister::Subfolder;
using SlotRef = PersonalFolderPrefetch::SlotRef;

bool lstatDirectory(const FileURL& url, struct stat& st)
{
    return ::lstat(url.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The English description of the error, whatever the process locale: engine texts are English.
QString cannotRead(const FileURL& folder, int error)
{
    const char* reason = ::strerrordesc_np(error);
    return QStringLiteral("Cannot read %1: %2")
        .arg(folder.path(), reason ? QString::fromUtf8(reason) : QStringLiteral("Error %1").arg(error));
}

// The key of the Downloads folder, or a key no folder has when user-dirs.dirs switches it off.
QString downloadsKey(const FileURL& home)
{
    const auto downloads = PlatformLocations::live(home).userFolder(PlatformLocations::UserFolder::downloads);
    return downloads ? SafetyBlocklistRules::canonicalPathKey(*downloads) : QString();
}

// The walk proper runs on the calling thread and visits folders one by one, depth first, so that
// what it lists, and in which order, never depends on the helpers: they only list folders ahead
// of it (PersonalFolderPrefetch), and the tests that depend on what was met before (folders and
// files already seen, installers below Downloads) are made here, in walk order.
class Walk {
public:
    Walk(const PersonalFileWalker::Options& options, const FileURL& home, const std::function<bool()>& isCancelled,
         const ScanProgressHandler& onProgress)
        : options_(options), home_(home), isCancelled_(isCancelled), onProgress_(onProgress),
          downloadsKey_(options.skipDownloadsInstallers ? downloadsKey(home) : QString()), prefetch_(options)
    {
    }

    PersonalFileWalker::Result run(const std::vector<FileURL>& roots, std::stop_token stop)
    {
        const std::stop_callback stopListing(stop, [this] { prefetch_.stop(); });
        const bool complete = prefetch_.runWithHelpers([&] { return walkFrom(roots); });
        if (!complete)
            return {{}, std::move(result_.warnings)};
        return std::move(result_);
    }

private:
    bool cancelled() const { return isCancelled_ && isCancelled_(); }

    // False when the walk was cancelled.
    bool walkFrom(const std::vector<FileURL>& roots)
    {
        std::vector<Subfolder> seeds;
        for (auto root = roots.rbegin(); root != roots.rend(); ++root) {
            struct stat st {};
            if (lstatDirectory(*root, st))
                seeds.push_back({*root, 0, {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)}});
        }
        return prefetch_.walkDepthFirst(seeds, [this] { return cancelled(); },
                                        [this](const SlotRef& slot) { return visitFolder(slot); });
    }

    // The subfolders to go on to (among siblings the last name is walked first), or nothing when
    // the walk was cancelled while taking in the folder's listing.
    std::optional<std::vector<SlotRef>> visitFolder(const SlotRef& slot)
    {
        const Subfolder& folder = slot->folder;
        if (!visitedFolders_.insert(folder.identity).second)
            return std::vector<SlotRef>{};
        ++visitedCount_;
        reportProgress(folder.url);

        PersonalFolderPrefetch::Taken taken = prefetch_.take(slot);
        if (taken.listing.stopped)
            return std::nullopt;
        if (taken.listing.error != 0) {
            result_.warnings.append(cannotRead(folder.url, taken.listing.error));
            return std::vector<SlotRef>{};
        }
        const bool inDownloads = !downloadsKey_.isEmpty()
            && SafetyBlocklistRules::isAtOrBelow(SafetyBlocklistRules::canonicalPathKey(folder.url), downloadsKey_);
        for (ScannedPersonalFile& file : taken.listing.files) {
            if (cancelled())
                return std::nullopt;
            listFile(std::move(file), inDownloads);
        }
        return std::move(taken.subfolders);
    }

    void listFile(ScannedPersonalFile file, bool inDownloads)
    {
        if (!seenFiles_.insert({file.device, file.inode}).second)
            return;
        if (inDownloads
            && SafetyBlocklistRules::installerExtensions().contains(
                FolderNames::lowerCaseExtension(file.url.lastComponentNative())))
            return;
        if (file.allocatedBytes < 1)
            return;
        foundBytes_ += file.allocatedBytes;
        result_.files.push_back(std::move(file));
    }

    void reportProgress(const FileURL& folder)
    {
        if (!onProgress_)
            return;
        throttle_.emit(visitedCount_, visitedCount_ == 1, [&] {
            onProgress_({QStringLiteral("Scanning personal files"), ScanPathFormatter::compact(folder, home_),
                         visitedCount_, std::nullopt, foundBytes_, std::nullopt});
        });
    }

    const PersonalFileWalker::Options& options_;
    const FileURL& home_;
    const std::function<bool()>& isCancelled_;
    const ScanProgressHandler& onProgress_;
    const QString downloadsKey_;
    ScanProgressThrottle throttle_;
    PersonalFolderPrefetch prefetch_;
    std::unordered_set<FileKey> visitedFolders_;
    std::unordered_set<FileKey> seenFiles_;
    int visitedCount_ = 0;
    std::int64_t foundBytes_ = 0;
    PersonalFileWalker::Result result_;
};

} // namespace

namespace PersonalFileWalker {

std::vector<FileURL> defaultRoots(const FileURL& home)
{
    std::vector<FileURL> roots;
    for (const FileURL& root : PlatformLocations::live(home).personalFolders()) {
        struct stat st {};
        if (lstatDirectory(root, st))
            roots.push_back(root);
    }
    return roots;
}

Result scan(const std::vector<FileURL>& roots, const Options& options, const FileURL& home,
            const ScanProgressHandler& onProgress, std::stop_token stop)
{
    const ScanCancellationFlag flag(stop);
    return Walk(options, home, [&flag] { return flag.isCancelled(); }, onProgress).run(roots, std::move(stop));
}

Result walk(const std::vector<FileURL>& roots, const Options& options, const FileURL& home,
            const std::function<bool()>& isCancelled, const ScanProgressHandler& onProgress)
{
    return Walk(options, home, isCancelled, onProgress).run(roots, {});
}

} // namespace PersonalFileWalker
