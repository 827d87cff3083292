#include "NimbraCore/Scanners/ProjectArtifactScanner.h"

#include "NimbraCore/Platform/PlatformLocations.h"

#include "NimbraCore/Infrastructure/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/SafetyPolicyGuard.h"
#include "NimbraCore/Infrastructure/ScanProgressThrottle.h"
#include "NimbraCore/Models/ScanCancellationFlag.h"
#include "NimbraCore/Models/ScanPathFormatter.h"
#include "NimbraCore/Platform/OwnedDescriptor.h"
#include "NimbraCore/Scanners/CacheEntryScanner.h"
#include "NimbraCore/Scanners/CleanerSupport.h"
#include "NimbraCore/Scanners/DiscoveredArtifact.h"
#include "NimbraCore/Scanners/FolderNames.h"
#include "NimbraCore/Scanners/ProjectArtifactRules.h"

#include <QFile>
#include <QHash>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace {

using CancelCheck = std::function<bool()>;
using Ecosystem = DiscoveredArtifact::Ecosystem;

struct ScanResult {
    std::vector<CleanupCandidate> candidates;
    QStringList warnings;
};

const QString& title()
{
    static const QString text = QStringLiteral("Project Artifacts");
    return text;
}

const QString& measuringPhase()
{
    static const QString text = QStringLiteral("Measuring artifacts");
    return text;
}

QString decoded(const std::string& raw)
{
    return QFile::decodeName(QByteArray(raw.data(), qsizetype(raw.size())));
}

QString projectDisplayName(const DiscoveredArtifact& artifact)
{
    return artifact.projectRoot.lastComponent() + QStringLiteral(" / ") + artifact.label;
}

// An error that means the folder is gone (or is no longer a folder) since its parent was listed.
bool vanished(int error)
{
    return error == ENOENT || error == ENOTDIR || error == ELOOP;
}

// The walk of the scan roots, depth first, each folder's children in ascending text order.
class Walker {
public:
    Walker(const FileURL& home, const CancelCheck& isCancelled, const ScanProgressHandler& onProgress)
        : home_(home), isCancelled_(isCancelled), onProgress_(onProgress)
    {
    }

    void visit(const FileURL& folder, int depth, bool insideProject, bool insideGodot,
               const std::optional<FileURL>& pythonProjectRoot);

    std::vector<DiscoveredArtifact> takeArtifacts() { return std::move(artifacts_); }
    [[nodiscard]] const QStringList& warnings() const { return warnings_; }

private:
    struct Listing {
        OwnedDescriptor dir;
        std::vector<std::string> names;
        QSet<QString> children;
    };

    [[nodiscard]] std::optional<Listing> list(const FileURL& folder);
    void reportProgress(const FileURL& folder);
    [[nodiscard]] QSet<QString> namesNotToDescend(const FileURL& folder, const std::vector<DiscoveredArtifact>& found,
                                                  bool isProject) const;

    const FileURL& home_;
    const CancelCheck& isCancelled_;
    const ScanProgressHandler& onProgress_;
    ScanProgressThrottle throttle_;
    int visitedDirectories_ = 0;
    std::vector<DiscoveredArtifact> artifacts_;
    QStringList warnings_;
};

void Walker::visit(const FileURL& folder, int depth, bool insideProject, bool insideGodot,
                   const std::optional<FileURL>& pythonProjectRoot)
{
    if (isCancelled_() || ProjectArtifactRules::isFlutterSDKRoot(folder))
        return;
    ++visitedDirectories_;
    reportProgress(folder);
    std::optional<Listing> listing = list(folder);
    if (!listing)
        return;
    const QSet<QString>& children = listing->children;
    std::vector<DiscoveredArtifact> found = ProjectArtifactRules::artifacts(folder, children);
    const bool isProject = ProjectArtifactRules::isProjectRoot(children);
    const bool isPython = ProjectArtifactRules::isPythonProject(children);
    if (!isPython && pythonProjectRoot) {
        if (auto nested = ProjectArtifactRules::nestedPythonArtifact(folder, children, *pythonProjectRoot))
            found.push_back(std::move(*nested));
    }
    artifacts_.insert(artifacts_.end(), found.begin(), found.end());
    const QSet<QString> skipped = namesNotToDescend(folder, found, isProject);
    if (depth > ProjectArtifactRules::maxDepth - 1)
        return;

    const bool childInsideProject = insideProject || isProject;
    const bool childInsideGodot = insideGodot || children.contains(QStringLiteral("project.godot"));
    std::optional<FileURL> childPythonRoot = pythonProjectRoot;
    if (isPython)
        childPythonRoot = folder;
    else if (isProject)
        childPythonRoot.reset();

    for (const std::string& raw : listing->names) {
        const QString name = decoded(raw);
        if (skipped.contains(name.toLower()) || !ProjectArtifactRules::shouldDescend(name, childInsideProject, childInsideGodot))
            continue;
        if (isCancelled_())
            return;
        struct stat st {};
        if (::fstatat(listing->dir.get(), raw.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
            visit(folder.appendingNative(raw), depth + 1, childInsideProject, childInsideGodot, childPythonRoot);
    }
}

std::optional<Walker::Listing> Walker::list(const FileURL& folder)
{
    Listing listing;
    listing.dir = OwnedDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const int error = listing.dir ? FolderNames::listSorted(listing.dir.get(), listing.names) : errno;
    if (error != 0) {
        if (!vanished(error))
            warnings_.append(CleanerSupport::cannotRead(folder, error));
        return std::nullopt;
    }
    for (const std::string& raw : listing.names)
        listing.children.insert(decoded(raw));
    return listing;
}

void Walker::reportProgress(const FileURL& folder)
{
    if (!onProgress_)
        return;
    throttle_.emit(visitedDirectories_, visitedDirectories_ == 1, [&] {
        const double progress = std::min(double(visitedDirectories_) / 300.0 * 0.3 + 0.05, 0.35);
        onProgress_({QStringLiteral("Scanning folders"), ScanPathFormatter::compact(folder, home_), visitedDirectories_,
                     std::nullopt, 0, progress});
    });
}

// Artifact folders directly in this folder, and a project's platform folders, are not walked.
QSet<QString> Walker::namesNotToDescend(const FileURL& folder, const std::vector<DiscoveredArtifact>& found,
                                        bool isProject) const
{
    QSet<QString> names;
    const QString folderKey = SafetyBlocklistRules::canonicalPathKey(folder);
    for (const DiscoveredArtifact& artifact : found) {
        if (SafetyBlocklistRules::canonicalPathKey(artifact.url.deletingLastComponent()) == folderKey)
            names.insert(artifact.url.lastComponent().toLower());
    }
    if (isProject)
        names.unite(QSet<QString>{QStringLiteral("android"), QStringLiteral("ios"), QStringLiteral("macos")});
    return names;
}

// What tells two found folders apart: (device, inode) while the folder can be examined, otherwise
// its canonical key, so a folder reached through two roots counts once while distinct folders whose
// names differ only in case stay distinct.
std::string identityOf(const FileURL& url)
{
    struct stat st {};
    if (::lstat(url.c_str(), &st) == 0)
        return "id:" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    return "key:" + SafetyBlocklistRules::canonicalPathKey(url).toStdString();
}

// The artifacts the safety policy accepts, each folder once, in discovery order; refusals become
// warnings. Empty when cancelled.
std::vector<DiscoveredArtifact> validated(std::vector<DiscoveredArtifact> found, const std::vector<FileURL>& roots,
                                          const FileURL& home, const CancelCheck& isCancelled, QStringList& warnings)
{
    const SafetyPolicyGuard guard(DeletionOperationContext::projectArtifact(roots), home, FileURL::fromPath(QStringLiteral("/")),
                                  {});
    std::set<std::string> seen;
    std::vector<DiscoveredArtifact> kept;
    for (DiscoveredArtifact& artifact : found) {
        if (isCancelled())
            return {};
        if (!seen.insert(identityOf(artifact.url)).second)
            continue;
        if (auto refusal = CleanerSupport::scanRefusal(guard, artifact.url))
            warnings.append(*refusal);
        else
            kept.push_back(std::move(artifact));
    }
    return kept;
}

std::vector<std::int64_t> measured(const std::vector<DiscoveredArtifact>& kept, const CancelCheck& isCancelled,
                                   const ScanProgressHandler& onProgress)
{
    std::vector<FileURL> urls;
    QHash<FileURL, QString> displayNames;
    for (const DiscoveredArtifact& artifact : kept) {
        urls.push_back(artifact.url);
        if (!displayNames.contains(artifact.url))
            displayNames.insert(artifact.url, projectDisplayName(artifact));
    }
    if (onProgress && !urls.empty())
        onProgress({measuringPhase(), std::nullopt, 0, int(urls.size()), 0, 0.35});
    ScanProgressThrottle throttle;
    MeasuredItemHandler onItem;
    if (onProgress) {
        onItem = [&](const FileURL& url, std::int64_t, int completed, int total, std::int64_t runningBytes) {
            const double fraction = double(completed) / double(total < 2 ? 1 : total) * 0.64 + 0.35;
            throttle.emit(completed, completed == 1 || completed == total, [&] {
                onProgress({measuringPhase(), displayNames.value(url, url.lastComponent()), completed, total,
                            runningBytes, fraction});
            });
        };
    }
    return CacheEntryScanner::measureConcurrently(urls, isCancelled, onItem);
}

std::optional<QDateTime> modificationTime(const FileURL& url)
{
    struct stat st {};
    if (::lstat(url.c_str(), &st) != 0)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
}

std::optional<QString> warningNote(const DiscoveredArtifact& artifact)
{
    if (artifact.ecosystem == Ecosystem::godot && artifact.label == QLatin1String("exports"))
        return QStringLiteral("Exported build output folder. Review before removing.");
    if (artifact.safety == SafetyLevel::caution)
        return QStringLiteral("Reinstall dependencies after removing.");
    return std::nullopt;
}

CleanupCandidate candidateFor(const DiscoveredArtifact& artifact, std::int64_t bytes)
{
    CleanupCandidate c;
    c.id = QUuid::createUuid();
    c.category = CleanupCategoryKind::projectArtifacts;
    c.displayName = projectDisplayName(artifact);
    c.subtitle = artifact.projectRoot.path();
    c.url = artifact.url;
    c.allocatedBytes = bytes;
    c.modifiedAt = modificationTime(artifact.url);
    c.safety = artifact.safety;
    c.deletionMethod = DeletionMethod::trash;
    c.isSelectedByDefault = artifact.selectedByDefault;
    c.warningNote = warningNote(artifact);
    if (artifact.ecosystem == Ecosystem::rust && artifact.label == QLatin1String("target"))
        c.cliAction = CliCleanupAction::cargoClean(artifact.projectRoot.appending(QStringLiteral("Cargo.toml")), artifact.url);
    return c;
}

ScanResult run(const std::vector<FileURL>& roots, const FileURL& home, const CancelCheck& isCancelled,
               const ScanProgressHandler& onProgress)
{
    Walker walker(home, isCancelled, onProgress);
    for (const FileURL& root : roots) {
        if (!ProjectArtifactRules::isDirectory(root))
            continue;
        if (isCancelled())
            return {};
        walker.visit(root, 0, false, false, std::nullopt);
    }
    if (isCancelled())
        return {};
    QStringList refusals;
    const std::vector<DiscoveredArtifact> kept = validated(walker.takeArtifacts(), roots, home, isCancelled, refusals);
    if (isCancelled())
        return {};
    const std::vector<std::int64_t> sizes = measured(kept, isCancelled, onProgress);
    if (isCancelled())
        return {};
    ScanResult result;
    for (size_t i = 0; i < std::min(kept.size(), sizes.size()); ++i) {
        if (sizes[i] >= 1)
            result.candidates.push_back(candidateFor(kept[i], sizes[i]));
    }
    CleanerSupport::sortLargestFirst(result.candidates);
    result.warnings = walker.warnings() + refusals;
    return result;
}

} // namespace

ProjectArtifactScanner::ProjectArtifactScanner(FileURL homeDirectory) : home_(std::move(homeDirectory)) {}

CleanupCategorySummary ProjectArtifactScanner::scan(const std::vector<FileURL>& roots, const ScanProgressHandler& onProgress,
                                                    std::stop_token stop) const
{
    const ScanCancellationFlag flag(std::move(stop));
    const CancelCheck isCancelled = [&flag] { return flag.isCancelled(); };
    ScanResult result = run(roots, home_, isCancelled, onProgress);
    return {CleanupCategoryKind::projectArtifacts, title(), std::move(result.candidates), std::move(result.warnings)};
}

std::vector<FileURL> ProjectArtifactScanner::defaultRoots(const FileURL& homeDirectory)
{
    using UserFolder = PlatformLocations::UserFolder;
    const PlatformLocations places = PlatformLocations::live(homeDirectory);
    std::vector<FileURL> roots;
    for (const auto& root : {places.userFolder(UserFolder::documents), places.userFolder(UserFolder::desktop),
                             std::optional(homeDirectory.appendingNative("development"))}) {
        struct stat info{};
        if (root && ::lstat(root->c_str(), &info) == 0 && S_ISDIR(info.st_mode)
            && std::find(roots.begin(), roots.end(), *root) == roots.end())
            roots.push_back(*root);
    }
    return roots;
}
