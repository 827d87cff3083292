#include "NimbraCore/Scanners/PersonalFileWalker.h"

#include "NimbraCore/Platform/PlatformLocations.h"

#include "NimbraCore/Infrastructure/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/ScanProgressThrottle.h"
#include "NimbraCore/Models/ScanCancellationFlag.h"
#include "NimbraCore/Models/ScanPathFormatter.h"
#include "NimbraCore/Platform/DirectorySizeLister.h"
#include "NimbraCore/Platform/OwnedDescriptor.h"
#include "NimbraCore/Scanners/FolderNames.h"
#include "NimbraCore/Scanners/ProjectArtifactRules.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <string_view>
#include <unordered_set>

namespace {

struct PendingFolder {
    FileURL url;
    int depth = 0;
    FileKey identity;
};

FileKey identityOf(const struct stat& st)
{
    return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

bool lstatDirectory(const FileURL& url, struct stat& st)
{
    return ::lstat(url.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isMobileDocuments(std::string_view name)
{
    constexpr std::string_view folded = "mobile documents";
    return name.size() == folded.size() && ::strncasecmp(name.data(), folded.data(), folded.size()) == 0;
}

QString decoded(std::string_view raw)
{
    return QFile::decodeName(QByteArray(raw.data(), qsizetype(raw.size())));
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

// In UTC: a local-time value costs a time-zone lookup per file, a large share of a walk.
QDateTime modificationTime(const struct stat& st)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, Qt::UTC);
}

class Walk {
public:
    Walk(const PersonalFileWalker::Options& options, const FileURL& home, const std::function<bool()>& isCancelled,
         const ScanProgressHandler& onProgress)
        : options_(options), home_(home), isCancelled_(isCancelled), onProgress_(onProgress),
          downloadsKey_(downloadsKey(home))
    {
    }

    PersonalFileWalker::Result run(const std::vector<FileURL>& roots)
    {
        for (auto root = roots.rbegin(); root != roots.rend(); ++root) {
            struct stat st {};
            if (lstatDirectory(*root, st))
                pending_.push_back({*root, 0, identityOf(st)});
        }
        while (!pending_.empty()) {
            const PendingFolder folder = std::move(pending_.back());
            pending_.pop_back();
            if (cancelled() || !visitFolder(folder))
                return {{}, std::move(result_.warnings)};
        }
        return std::move(result_);
    }

private:
    bool cancelled() const { return isCancelled_ && isCancelled_(); }

    // False when the walk was cancelled while listing.
    bool visitFolder(const PendingFolder& folder)
    {
        if (!visitedFolders_.insert(folder.identity).second)
            return true;
        ++visitedCount_;
        reportProgress(folder.url);

        const OwnedDescriptor dir(::open(folder.url.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        int error = dir ? FolderNames::listSorted(dir.get(), names_) : errno;
        if (error != 0) {
            result_.warnings.append(cannotRead(folder.url, error));
            return true;
        }
        const bool inDownloads = options_.skipDownloadsInstallers && !downloadsKey_.isEmpty()
            && SafetyBlocklistRules::isAtOrBelow(SafetyBlocklistRules::canonicalPathKey(folder.url), downloadsKey_);
        std::vector<PendingFolder> subfolders;
        for (const std::string& name : names_) {
            if (cancelled())
                return false;
            visitEntry(dir.get(), folder, name, inDownloads, subfolders);
        }
        // Taken from the end: among siblings the last name is walked first.
        pending_.insert(pending_.end(), std::make_move_iterator(subfolders.begin()),
                        std::make_move_iterator(subfolders.end()));
        return true;
    }

    void visitEntry(int dirFd, const PendingFolder& folder, const std::string& name, bool inDownloads,
                    std::vector<PendingFolder>& subfolders)
    {
        if (FolderNames::isHidden(name) || isMobileDocuments(name))
            return;
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        if (S_ISDIR(st.st_mode)) {
            if (enters(folder.depth, name))
                subfolders.push_back({folder.url.appendingNative(name), folder.depth + 1, identityOf(st)});
        } else if (S_ISREG(st.st_mode)) {
            listFile(folder, name, st, inDownloads);
        }
    }

    // This platform marks no folder as a package except by its extension, and has no cloud
    // placeholders apart from names ending in ".icloud".
    bool enters(int depth, const std::string& name) const
    {
        if (depth >= options_.maxDepth || ProjectArtifactRules::prunedNames().contains(decoded(name).toLower()))
            return false;
        const QString extension = FolderNames::lowerCaseExtension(name);
        return extension.isEmpty() || !SafetyBlocklistRules::blockedPackageExtensions().contains(extension);
    }

    void listFile(const PendingFolder& folder, const std::string& name, const struct stat& st, bool inDownloads)
    {
        if (decoded(name).toLower().endsWith(QLatin1String(".icloud")) || st.st_size < options_.minimumLogicalBytes)
            return;
        if (!seenFiles_.insert(identityOf(st)).second)
            return;
        if (inDownloads && SafetyBlocklistRules::installerExtensions().contains(FolderNames::lowerCaseExtension(name)))
            return;
        const std::int64_t allocated = std::int64_t(st.st_blocks) * 512;
        if (allocated < 1)
            return;
        foundBytes_ += allocated;
        result_.files.push_back({folder.url.appendingNative(name), std::int64_t(st.st_size), allocated,
                                 modificationTime(st), std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)});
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
    std::vector<PendingFolder> pending_;
    std::unordered_set<FileKey> visitedFolders_;
    std::unordered_set<FileKey> seenFiles_;
    std::vector<std::string> names_;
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
    const ScanCancellationFlag flag(std::move(stop));
    return walk(roots, options, home, [&flag] { return flag.isCancelled(); }, onProgress);
}

Result walk(const std::vector<FileURL>& roots, const Options& options, const FileURL& home,
            const std::function<bool()>& isCancelled, const ScanProgressHandler& onProgress)
{
    return Walk(options, home, isCancelled, onProgress).run(roots);
}

} // namespace PersonalFileWalker
