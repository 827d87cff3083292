// Xcode archives and the CoreDevice installation cache.
#include "NimbraCore/Scanners/Developer/Xcode/XcodeCacheCleaner.h"

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"
#include "NimbraCore/Scanners/Caches/CacheEntryScanner.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"

namespace {

// Finds Xcode archive bundles and the CoreDevice installation cache and turns them into cleanup
// candidates, removing nothing itself. Both scans take the same path: confirm a real folder, open
// a progress phase, measure, drop what holds nothing, ask the safety guard built here, then make
// the candidate and hand it its measurement. Refusals and unreadable places end up in the caller's
// warnings. A running Xcode stops neither scan; it only changes the note shown on the candidates.
SafetyPolicyGuard archiveScanGuard(const FileURL& home)
{
    return SafetyPolicyGuard(DeletionOperationContext::of(DeletionOperationContext::Case::xcodeCache), home,
                             FileURL::fromPath(QStringLiteral("/")), {});
}

// The visible entries of a folder, in text order; none when it cannot be listed (a link included).
std::vector<std::string> visibleArchiveNames(const FileURL& folder)
{
    std::vector<std::string> names;
    // A listing error gives an empty result and drops whatever names holds, so callers treat an
    // unlistable folder like an empty one, without a warning.
    if (FolderNames::listSorted(folder, names) != 0)
        return {};
    std::erase_if(names, [](const std::string& name) { return FolderNames::isHidden(name); });
    return names;
}

// The bundles of the two-level layout: day folders, then the archives inside each. Only real
// folders count at every level; a bundle lying in the root itself is read as a day folder.
std::vector<FileURL> archiveBundles(const FileURL& root)
{
    std::vector<FileURL> bundles;
    for (const std::string& day : visibleArchiveNames(root)) {
        const FileURL dayFolder = root.appendingNative(day);
        // For Archives/App.xcarchive this test passes and the bundle is searched as if it were a
        // day, so it is not offered itself.
        if (!CleanerSupport::isRealFolder(dayFolder))
            continue;
        for (const std::string& name : visibleArchiveNames(dayFolder)) {
            const FileURL bundle = dayFolder.appendingNative(name);
            // The suffix is compared first, so the file system is asked only about matching names.
            // The comparison is case-sensitive: 2024-05-01/App.xcarchive is taken, App.XCARCHIVE
            // is not.
            if (name.ends_with(".xcarchive") && CleanerSupport::isRealFolder(bundle))
                bundles.push_back(bundle);
        }
    }
    return bundles;
}

QString archiveNote(bool xcodeActive)
{
    // The running notice replaces the description instead of joining it, so the advice to review
    // appears only when Xcode was not active during the scan.
    return xcodeActive ? QStringLiteral("Xcode is running; quit it before cleaning.")
                       : QStringLiteral("Signed app archive used for App Store distribution and crash symbolication. "
                                        "Review before removing.");
}

QString coreDeviceNote(bool xcodeActive)
{
    return xcodeActive ? QStringLiteral("Xcode is running; quit it before cleaning.")
                       : QStringLiteral("Cached Xcode device installation deltas. Rebuilt on next device run.");
}

} // namespace

XcodeCacheCleaner::Candidates XcodeCacheCleaner::scanXcodeArchives(bool active, std::int64_t baseBytes,
                                                                   QStringList& warnings,
                                                                   const ScanProgressHandler& onProgress) const
{
    const FileURL root = developer().appendingNative("Xcode/Archives");
    // Leaving before the phase opens means a home without archives reports no progress step for
    // them.
    if (!CleanerSupport::isRealFolder(root))
        return {};
    CleanerSupport::PhaseProgress(QStringLiteral("Scanning Xcode Archives"), onProgress).open(baseBytes, 0.55);
    const std::vector<FileURL> bundles = archiveBundles(root);
    if (bundles.empty())
        return {};

    // The loop pairs measured[i] with bundles[i], so neither list may be filtered or reordered
    // before it ends.
    const std::vector<ApfsSizeCalculator::Measurement> measured = CacheEntryScanner::measureEach(bundles);
    const SafetyPolicyGuard guard = archiveScanGuard(home_);
    Candidates found;
    std::vector<ApfsSizeCalculator::Measurement> offered;
    ValidatedPathWalker::FolderChain folders;
    for (size_t i = 0; i < bundles.size(); ++i) {
        const ApfsSizeCalculator::Measurement& each = measured[i];
        // Zero bytes count as empty only when everything could be read. A bundle with 0 bytes and
        // one unreadable path goes on to the guard, because its real size is unknown.
        if (each.unreadable.empty() && ApfsSizeCalculator::holdsNothing(bundles[i], each.bytes))
            continue;
        const auto modified = CleanerSupport::modifiedDate(bundles[i]);
        // One refused bundle costs only itself: its reason becomes a warning and the loop goes on.
        // It also stays out of offered, so its unreadable paths are not reported on top.
        if (auto refusal = CleanerSupport::scanRefusal(guard, bundles[i], &folders)) {
            warnings.append(*refusal);
            continue;
        }
        // The false leaves the archive unselected, so the user has to choose it.
        found.push_back(folderEntryCandidate(QStringLiteral("Xcode Archive / ") + bundles[i].lastComponent(),
                                             bundles[i], each.bytes, modified, SafetyLevel::caution, false,
                                             archiveNote(active)));
        CleanerSupport::takeMeasured(found.back(), each);
        offered.push_back(each);
    }
    // Runs once after the loop, which puts the refusals ahead of the unreadable places in the
    // warnings.
    CacheEntryScanner::appendUnreadable(offered, warnings);
    return found;
}

XcodeCacheCleaner::Candidates XcodeCacheCleaner::scanCoreDeviceCaches(bool active, std::int64_t baseBytes,
                                                                      QStringList& warnings,
                                                                      const ScanProgressHandler& onProgress) const
{
    // This cache lies in a container below Library, outside developer(), so the path starts from
    // home_.
    const FileURL cache = home_.appendingNative(
        "Library/Containers/com.apple.CoreDevice.CoreDeviceService/Data/Library/Caches/AppInstallationBinaryDeltas");
    if (!CleanerSupport::isRealFolder(cache))
        return {};
    CleanerSupport::PhaseProgress(QStringLiteral("Scanning CoreDevice caches"), onProgress).open(baseBytes, 0.68);
    const ApfsSizeCalculator::Measurement measured = ApfsSizeCalculator::measure(cache);
    // As with archives, an unreadable part keeps a seemingly empty cache in the scan.
    if (measured.unreadable.empty() && ApfsSizeCalculator::holdsNothing(cache, measured.bytes))
        return {};
    const auto modified = CleanerSupport::modifiedDate(cache);
    if (auto refusal = CleanerSupport::scanRefusal(archiveScanGuard(home_), cache)) {
        warnings.append(*refusal);
        return {};
    }
    // The folder is offered whole, as a single candidate, not child by child.
    CleanupCandidate made = folderEntryCandidate(QStringLiteral("CoreDeviceService / ") + cache.lastComponent(), cache,
                                                 measured.bytes, modified, SafetyLevel::caution, false, coreDeviceNote(active));
    CleanerSupport::takeMeasured(made, measured);
    CacheEntryScanner::appendUnreadable({measured}, warnings);
    return {made};
}
