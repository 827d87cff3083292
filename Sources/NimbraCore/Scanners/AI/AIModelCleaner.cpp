/*
 * Finds the model files that Ollama, LM Studio and Hugging Face tools have downloaded, and removes
 * the ones handed back for cleaning. scan goes through the three stores in turn; each measures its
 * folders, puts them to a safety guard and builds candidates through modelCandidate, and the
 * joined list is sorted by size. clean does not rely on those findings: cleanOne tests the
 * location and the running apps again before GuardedRemoval acts. A running app thus changes only
 * the note during a scan but blocks the removal later. Both entry points hold the same mutex, so
 * they do not overlap on one object.
 */
#include "NimbraCore/Scanners/AI/AIModelCleaner.h"

#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Infrastructure/Removal/GuardedRemoval.h"
#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Scanners/AI/AIModelSpecs.h"
#include "NimbraCore/Scanners/Caches/CacheEntryScanner.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"

#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

namespace {

using Case = DeletionOperationContext::Case;

constexpr int ollamaNameLimit = 64;
constexpr int ollamaNamesShown = 3;

// The set of running paths is left empty on purpose: models in use are still listed, with a note
// that says so. cleanOne passes the real paths when it comes to removal.
SafetyPolicyGuard modelScanGuard(const FileURL& home)
{
    return SafetyPolicyGuard(DeletionOperationContext::of(Case::aiModel), home, CleanerSupport::systemRoot(), {});
}

// Gives the candidates of all three stores the same cautious settings: caution level, trash, and
// not selected by default, because getting the weights back means a long download. Callers add the
// measured details afterwards with takeMeasured.
CleanupCandidate modelCandidate(const QString& displayName, const QString& subtitle, const FileURL& url,
                                std::int64_t bytes, std::optional<QDateTime> modified, const QString& note)
{
    CleanupCandidate c;
    c.id = QUuid::createUuid();
    c.category = CleanupCategoryKind::aiModels;
    c.displayName = displayName;
    c.subtitle = subtitle;
    c.url = url;
    c.allocatedBytes = bytes;
    c.modifiedAt = std::move(modified);
    c.safety = SafetyLevel::caution;
    c.deletionMethod = DeletionMethod::trash;
    c.isSelectedByDefault = false;
    c.warningNote = note;
    c.cliAction = CliCleanupAction::none();
    return c;
}

// While the app runs, the request to quit replaces the usual note. The candidate stays in the
// list, although cleanOne would skip it in that state.
QString ollamaNote(bool live)
{
    return live ? QStringLiteral("Ollama is running; quit it before removing models.")
                : QStringLiteral("Removes all downloaded Ollama models. Re-pull with 'ollama pull' if needed.");
}

QString lmStudioNote(bool live)
{
    return live ? QStringLiteral("LM Studio is running; quit it before removing models.")
                : QStringLiteral("Large local model weights. Re-downloading may take time.");
}

// The entry names of a folder opened without following a final link, in text order; the errno of
// a failed open or read otherwise.
int listFolder(int parentFd, const char* name, OwnedDescriptor& folder, std::vector<std::string>& names)
{
    // Opening by name relative to an open parent keeps the listing tied to that parent, even if a
    // folder above it is renamed meanwhile. errno is read straight after the failed open, before
    // another call can change it.
    folder.reset(::openat(parentFd, name, noFollowFolderFlags));
    if (!folder)
        return errno;
    return FolderNames::listSorted(folder.get(), names);
}

// Returns 0 when the entry cannot be examined, for instance because it has just vanished. That
// value equals neither the file nor the folder type, so collectLMStudioRoot skips the entry, as it
// does a link.
mode_t typeAt(int folderFd, const std::string& name)
{
    struct stat st {};
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    return st.st_mode & S_IFMT;
}

} // namespace

AIModelCleaner::AIModelCleaner(FileURL homeDirectory, TrashFunction trash, bool mergesLiveProcesses,
                               RunningProcessInspector::Enumerator processes)
    : home_(std::move(homeDirectory)), trash_(std::move(trash)), mergesLiveProcesses_(mergesLiveProcesses),
      processes_(std::move(processes))
{
}

// Gives the full count but at most three names: five models a to e read "5 models: a, b, c, …". An
// empty list gives an empty text, which scanOllama replaces with the folder path.
QString AIModelCleaner::ollamaSummary(const QStringList& names)
{
    if (names.isEmpty())
        return {};
    const qsizetype n = names.size();
    QString text = QString::number(n) + (n == 1 ? QStringLiteral(" model: ") : QStringLiteral(" models: "))
        + names.mid(0, ollamaNamesShown).join(QStringLiteral(", "));
    if (n > ollamaNamesShown)
        text += QStringLiteral(", \u2026");
    return text;
}

std::optional<QDateTime> AIModelCleaner::modifiedDate(const FileURL& url)
{
    return CleanerSupport::modifiedDate(url);
}

// --- Scan ----------------------------------------------------------------------------------------

CleanupCategorySummary AIModelCleaner::scan(const RunningAppsSnapshot& activeProcesses,
                                            const ScanProgressHandler& onProgress, std::stop_token stop)
{
    // The lock is held for the whole scan, so a clean on the same object waits until the scan is
    // done.
    std::lock_guard lock(mutex_);
    const RunningAppsSnapshot snapshot = CleanerSupport::withLiveProcesses(activeProcesses, mergesLiveProcesses_, processes_);
    const bool ollamaLive = AIModelSpecs::isOllamaActive(snapshot);
    const bool lmStudioLive = AIModelSpecs::isLMStudioActive(snapshot);
    CleanupCategorySummary summary{CleanupCategoryKind::aiModels, QStringLiteral("AI Models"), {}, {}};
    // Computes the total of the candidates gathered so far on each call, so a phase opens with the
    // bytes of the stores before it.
    const auto found = [&summary] { return summary.totalBytes(); };
    const auto append = [&summary](StoreFindings&& findings) {
        for (CleanupCandidate& c : findings.candidates)
            summary.candidates.push_back(std::move(c));
        summary.warnings.append(findings.warnings);
    };

    CleanerSupport::PhaseProgress(QStringLiteral("Scanning Ollama models"), onProgress).open(0, 0.05);
    if (auto ollama = scanOllama(ollamaLive, summary.warnings))
        summary.candidates.push_back(std::move(*ollama));

    CleanerSupport::PhaseProgress(QStringLiteral("Scanning LM Studio models"), onProgress).open(found(), 0.35);
    append(scanLMStudio(lmStudioLive));

    // The total is taken once before the last phase because scanHub adds its own running bytes to
    // it while its candidates are not yet in the summary.
    const std::int64_t base = found();
    CleanerSupport::PhaseProgress(QStringLiteral("Scanning Hugging Face cache"), onProgress).open(base, 0.65);
    append(scanHuggingFace(base, onProgress, std::move(stop)));

    CleanerSupport::sortLargestFirst(summary.candidates);
    return summary;
}

// Offers the whole models folder as a single candidate; the model names serve only as its
// subtitle.
std::optional<CleanupCandidate> AIModelCleaner::scanOllama(bool live, QStringList& warnings) const
{
    const FileURL folder = home_.appendingNative(".ollama/models");
    if (!CleanerSupport::isRealFolder(folder))
        return std::nullopt;
    const ApfsSizeCalculator::Measurement measured = ApfsSizeCalculator::measure(folder);
    // Nothing measured proves the folder empty only if all of it could be read. With unreadable
    // parts it is still offered, and a warning tells about them.
    if (measured.unreadable.empty() && ApfsSizeCalculator::holdsNothing(folder, measured.bytes))
        return std::nullopt;
    const SafetyPolicyGuard guard = modelScanGuard(home_);
    if (auto refusal = CleanerSupport::scanRefusal(guard, folder)) {
        warnings.append(*refusal);
        return std::nullopt;
    }
    const QString names = ollamaSummary(AIModelSpecs::ollamaModelNames(folder, ollamaNameLimit));
    const auto modified = modifiedDate(folder);
    // The folder may have changed while its model names were read: it is checked again.
    if (auto refusal = CleanerSupport::scanRefusal(guard, folder)) {
        warnings.append(*refusal);
        return std::nullopt;
    }
    CleanupCandidate made = modelCandidate(QStringLiteral("Ollama / Local models"), names.isEmpty() ? folder.path() : names,
                                           folder, measured.bytes, modified, ollamaNote(live));
    CleanerSupport::takeMeasured(made, measured);
    // Added only after both guard checks have passed, so a refused folder leaves its refusal as
    // the only warning.
    CacheEntryScanner::appendUnreadable({measured}, warnings);
    return made;
}

// Works in three steps: collect the entries of both possible roots, measure them together, then
// judge them one by one.
AIModelCleaner::StoreFindings AIModelCleaner::scanLMStudio(bool live) const
{
    StoreFindings findings;
    std::vector<NamedEntry> entries;
    for (const char* root : {".lmstudio/models", ".cache/lm-studio/models"})
        collectLMStudioRoot(home_.appendingNative(root), entries, findings.warnings);

    std::vector<FileURL> urls;
    urls.reserve(entries.size());
    for (const NamedEntry& entry : entries)
        urls.push_back(entry.url);
    // The measurements are matched to the entries by index below, so neither list may be reordered
    // or filtered between here and the loop.
    const std::vector<ApfsSizeCalculator::Measurement> measured = CacheEntryScanner::measureEach(urls);

    const SafetyPolicyGuard guard = modelScanGuard(home_);
    ValidatedPathWalker::FolderChain folders;
    std::vector<ApfsSizeCalculator::Measurement> offered;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ApfsSizeCalculator::Measurement& each = measured[i];
        // Also drops an empty publisher folder, which collectLMStudioRoot adds under its own name
        // when it finds no model folder inside.
        if (each.unreadable.empty() && ApfsSizeCalculator::holdsNothing(entries[i].url, each.bytes))
            continue;
        const auto modified = modifiedDate(entries[i].url);
        if (auto refusal = CleanerSupport::scanRefusal(guard, entries[i].url, &folders)) {
            findings.warnings.append(*refusal);
            continue;
        }
        CleanupCandidate made = modelCandidate(entries[i].displayName, entries[i].url.path(), entries[i].url, each.bytes,
                                               modified, lmStudioNote(live));
        CleanerSupport::takeMeasured(made, each);
        findings.candidates.push_back(std::move(made));
        // Keeps the measurements of offered entries only, so the warnings about unreadable parts
        // do not mention entries that were dropped or refused.
        offered.push_back(each);
    }
    CacheEntryScanner::appendUnreadable(offered, findings.warnings);
    return findings;
}

// Publisher folders give their model folders (or themselves when they hold none); loose files in
// the root are offered as they are. Links are never entered or offered.
void AIModelCleaner::collectLMStudioRoot(const FileURL& root, std::vector<NamedEntry>& entries,
                                         QStringList& warnings) const
{
    // Not having one of the two roots is normal, so a missing root, or one that is a link, passes
    // without a warning.
    if (!CleanerSupport::isRealFolder(root))
        return;
    OwnedDescriptor rootFd;
    std::vector<std::string> publishers;
    // The root has no open parent yet, so it is opened by its path. Its descriptor then serves for
    // looking at the publishers, and theirs for looking at the models.
    if (const int error = listFolder(AT_FDCWD, root.c_str(), rootFd, publishers)) {
        warnings.append(CleanerSupport::cannotRead(root, error));
        return;
    }
    const QString prefix = QStringLiteral("LM Studio / ");
    for (const std::string& publisher : publishers) {
        if (FolderNames::isHidden(publisher))
            continue;
        const FileURL publisherURL = root.appendingNative(publisher);
        const mode_t type = typeAt(rootFd.get(), publisher);
        if (type == S_IFREG) {
            entries.push_back({publisherURL, prefix + FolderNames::decoded(publisher)});
            continue;
        }
        if (type != S_IFDIR)
            continue;
        OwnedDescriptor publisherFd;
        std::vector<std::string> names;
        // A publisher folder that cannot be listed is reported and not offered, since it is
        // unknown whether it holds model folders.
        if (const int error = listFolder(rootFd.get(), publisher.c_str(), publisherFd, names)) {
            warnings.append(CleanerSupport::cannotRead(publisherURL, error));
            continue;
        }
        // Comparing the count afterwards shows whether this publisher added a model folder. If
        // "acme" holds a folder "tiny", the entry is "LM Studio / acme/tiny" and loose files
        // beside it are not listed; if it holds only files, "LM Studio / acme" is offered as a
        // whole.
        const size_t before = entries.size();
        for (const std::string& model : names) {
            if (!FolderNames::isHidden(model) && typeAt(publisherFd.get(), model) == S_IFDIR)
                entries.push_back({publisherURL.appendingNative(model),
                                   prefix + FolderNames::decoded(publisher) + QLatin1Char('/')
                                       + FolderNames::decoded(model)});
        }
        if (entries.size() == before)
            entries.push_back({publisherURL, prefix + FolderNames::decoded(publisher)});
    }
}

AIModelCleaner::StoreFindings AIModelCleaner::scanHuggingFace(std::int64_t baseBytes,
                                                              const ScanProgressHandler& onProgress,
                                                              std::stop_token stop) const
{
    StoreFindings findings;
    const PlatformLocations places = BasePlaceRule::livePlaces(home_);
    for (const FileURL& hub : AIModelSpecs::huggingFaceHubs(places)) {
        // A hub in a caches folder the safety rules refuse (a personal folder) is not looked at.
        if (auto refusal = places.refusalAround(hub)) {
            // The refusal is worth a warning only when the hub exists; otherwise the user would
            // read about a place that holds no models.
            if (CleanerSupport::isRealFolder(hub))
                findings.warnings << *refusal;
            continue;
        }
        StoreFindings found = scanHub(hub, baseBytes, onProgress, stop);
        findings.candidates.insert(findings.candidates.end(), found.candidates.begin(), found.candidates.end());
        findings.warnings += found.warnings;
    }
    return findings;
}

// Lists and measures one hub through CacheEntryScanner, then puts each entry to the guard. A hub
// that is missing or is a link gives no findings and no warning.
AIModelCleaner::StoreFindings AIModelCleaner::scanHub(const FileURL& hub, std::int64_t baseBytes,
                                                      const ScanProgressHandler& onProgress, std::stop_token stop) const
{
    if (!CleanerSupport::isRealFolder(hub))
        return {};
    const CleanerSupport::PhaseProgress progress(QStringLiteral("Scanning Hugging Face cache"), onProgress);
    const auto onItem = [&](const FileURL& url, std::int64_t, int measured, int total, std::int64_t running) {
        // This phase covers the span from 0.65 to 0.98: with 5 of 10 entries measured the bar
        // stands at 0.65 + 0.33 * 0.5 = 0.815. Taking at least 1 as the total avoids a division by
        // zero.
        progress.item(url, measured, total, baseBytes + running, 0.65 + 0.33 * double(measured) / double(std::max(total, 1)));
    };
    const auto hidden = [](const QString& name) { return name.startsWith(QLatin1Char('.')); };
    const EntryScan listing = CacheEntryScanner::scan(hub, true, hidden, onItem, std::move(stop));

    // Starts with the warnings of the listing, so the guard's refusals follow them.
    StoreFindings findings{{}, listing.warnings};
    const SafetyPolicyGuard guard = modelScanGuard(home_);
    ValidatedPathWalker::FolderChain folders;
    for (const CacheEntry& entry : listing.entries) {
        if (auto refusal = CleanerSupport::scanRefusal(guard, entry.url, &folders)) {
            findings.warnings.append(*refusal);
            continue;
        }
        CleanupCandidate made = modelCandidate(
            QStringLiteral("Hugging Face / ") + AIModelSpecs::formatHuggingFaceName(entry.url.lastComponent()),
            entry.url.path(), entry.url, entry.bytes, entry.modifiedAt,
            QStringLiteral("Cached Hugging Face weights. Tools re-download on next use."));
        CleanerSupport::takeMeasured(made, entry.footprint, entry.unreadable, entry.heldElsewhere,
                                 entry.sharedEstimated);
        findings.candidates.push_back(std::move(made));
    }
    return findings;
}

// --- Clean ---------------------------------------------------------------------------------------

std::vector<CleanupItemOutcome> AIModelCleaner::clean(const std::vector<CleanupCandidate>& items, bool permanentlyDelete,
                                                      const RunningAppsProvider& processProvider, std::stop_token stop,
                                                      const RemovalWatch& watch)
{
    std::lock_guard lock(mutex_);
    // cleanEach supplies the snapshot that cleanOne judges by; the state of the apps at scan time
    // plays no part here.
    const auto cleanOneItem = [&](const CleanupCandidate& item, const RunningAppsSnapshot& fresh) {
        return cleanOne(item, fresh, permanentlyDelete, watch);
    };
    return CleanerSupport::cleanEach(items, processProvider, mergesLiveProcesses_, processes_, stop, cleanOneItem);
}

// The location test comes first, so an item outside the known model folders is refused whatever
// else holds. The Ollama and LM Studio tests apply only to their own folders. Hugging Face entries
// have no app test of their own and go straight to the guarded removal.
CleanupItemOutcome AIModelCleaner::cleanOne(const CleanupCandidate& item, const RunningAppsSnapshot& fresh,
                                            bool permanentlyDelete, const RemovalWatch& watch) const
{
    if (!AIModelSpecs::isKnownTarget(item.url, home_))
        return CleanerSupport::skipped(item, QStringLiteral("Not a known AI model cache location."));
    if (AIModelSpecs::isOllamaTarget(item.url, home_) && AIModelSpecs::isOllamaActive(fresh))
        return CleanerSupport::skipped(item, QStringLiteral("Ollama is running; quit it first."));
    if (AIModelSpecs::isLMStudioTarget(item.url, home_) && AIModelSpecs::isLMStudioActive(fresh))
        return CleanerSupport::skipped(item, QStringLiteral("LM Studio is running; quit it first."));
    // Unlike the scan's guard, this call receives the executable paths of the running programs, so
    // the removal can take them into account for all three stores.
    return GuardedRemoval::remove(item, DeletionOperationContext::of(Case::aiModel), home_, CleanerSupport::systemRoot(),
                                  fresh.executablePaths, permanentlyDelete, trash_, false, {}, watch);
}
