// The nvm and Homebrew passes of the package-manager cleaner.
#include "NimbraCore/Scanners/Developer/PackageManagers/PackageManagerCacheCleaner.h"

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"
#include "NimbraCore/Models/Scanning/CancellationError.h"
#include "NimbraCore/Platform/Files/Folders/DirectoryEntries.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Scanners/Caches/CacheEntryScanner.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "NimbraCore/Scanners/Developer/PackageManagers/NvmVersionSpecs.h"

#include <QUuid>

#include <fcntl.h>

#include <algorithm>
#include <array>

namespace {

using Case = DeletionOperationContext::Case;

// Builds the finding for one unused Node version. It starts unselected and at caution level,
// because removing it also takes the global npm packages installed under that version.
CleanupCandidate nvmCandidate(const FileURL& folder, std::int64_t bytes)
{
    CleanupCandidate c;
    c.id = QUuid::createUuid();
    c.category = CleanupCategoryKind::packageManagers;
    c.displayName = QStringLiteral("nvm Node / ") + folder.lastComponent();
    c.subtitle = folder.path();
    c.url = folder;
    c.allocatedBytes = bytes;
    c.modifiedAt = CleanerSupport::modifiedDate(folder);
    c.safety = SafetyLevel::caution;
    c.deletionMethod = DeletionMethod::trash;
    c.isSelectedByDefault = false;
    c.warningNote = QStringLiteral(
        "Unused nvm Node.js runtime and its global npm packages. Reinstall with 'nvm install' if needed.");
    return c;
}

CleanupCandidate homebrewCandidate(const FileURL& cacheFolder, std::int64_t bytes)
{
    CleanupCandidate c;
    c.id = QUuid::createUuid();
    c.category = CleanupCategoryKind::packageManagers;
    c.displayName = QStringLiteral("Homebrew cleanup");
    c.subtitle = QStringLiteral("Old Cellar versions, download cache & temp files (brew cleanup --prune=all)");
    // runBrewCleanup compares this location with the Homebrew cache folder and skips the item when
    // they differ, so it has to be that folder even though brew also removes old versions
    // elsewhere.
    c.url = cacheFolder;
    c.allocatedBytes = bytes;
    c.safety = SafetyLevel::caution;
    c.deletionMethod = DeletionMethod::cliPrune;
    c.isSelectedByDefault = false;
    c.warningNote =
        QStringLiteral("Removes old Cellar versions and download cache via brew cleanup --prune=all. Cannot be undone.");
    // This action is what makes cleanOne hand the item to runBrewCleanup; without it the item
    // would go on to the known-target check and plain removal.
    c.cliAction = CliCleanupAction::brewCleanup();
    return c;
}

// Whether the folder (never through a link) holds any entry.
bool holdsAnyEntry(const FileURL& folder)
{
    const OwnedDescriptor opened(::open(folder.c_str(), noFollowFolderFlags));
    // A folder that is missing or cannot be opened counts as empty, so the scan then gives no
    // warning about a leftover Homebrew cache.
    if (!opened)
        return false;
    bool found = false;
    std::array<char, 4096> buffer{};
    forEachDirectoryEntry(opened.get(), buffer.data(), buffer.size(), [&found](std::string_view, unsigned char) { found = true; });
    return found;
}

// Whether some entry of the folder is a download brew has not finished; an unreadable or missing
// folder has none.
bool hasUnfinishedDownloads(const FileURL& downloads)
{
    // Unlike holdsAnyEntry, this follows a link at the folder itself, so unfinished downloads
    // behind a linked folder are still seen. O_CLOEXEC keeps the descriptor from leaking into a
    // tool started at the same time.
    const OwnedDescriptor folder(::open(downloads.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return false;
    bool found = false;
    std::array<char, 16384> buffer{};
    forEachDirectoryEntry(folder.get(), buffer.data(), buffer.size(), [&found](std::string_view name, unsigned char) {
        // The earlier result is kept with "or": after "a.tar.gz.incomplete" sets the flag, a later
        // "b.tar.gz" must not clear it again.
        found = found || name.ends_with(".incomplete");
    });
    return found;
}

CleanupItemOutcome outcome(const CleanupCandidate& item, OutcomeStatus status, std::int64_t bytes,
                           std::optional<QString> message)
{
    return CleanupItemOutcome::make(item.id, item.displayName, item.url, bytes, status, std::move(message));
}

} // namespace

// --- nvm -----------------------------------------------------------------------------------------

PackageManagerCacheCleaner::Found PackageManagerCacheCleaner::scanNvmVersions(std::stop_token stop) const
{
    const FileURL versions = NvmVersionSpecs::versionsFolder(home_);
    // Without a real versions folder there is nothing to offer, and the result is empty with no
    // warning.
    if (!CleanerSupport::isRealFolder(versions))
        return {};
    const QStringList installed = NvmVersionSpecs::visibleVersionNames(versions);
    // One snapshot of the running paths serves both the choice of protected versions and the
    // safety guard below, so the two cannot disagree about what is running during this scan.
    const QSet<QString> running = runningPaths_();
    const QSet<QString> kept = NvmVersionSpecs::protectedVersionNames(installed, NvmVersionSpecs::nvmRoot(home_), running);
    std::vector<FileURL> folders;
    for (const QString& name : installed) {
        // Protected versions are dropped before measuring, so no time goes into sizing folders
        // that will not be offered.
        if (!kept.contains(name))
            folders.push_back(versions.appending(name));
    }
    if (folders.empty())
        return {};

    // The results are paired with the folders by index in the loop below, so the folder list must
    // not be reordered or filtered between here and there.
    const std::vector<ApfsSizeCalculator::Measurement> measured =
        CacheEntryScanner::measureEach(folders, [&stop] { return stop.stop_requested(); });
    const SafetyPolicyGuard guard(DeletionOperationContext::of(Case::packageManagerCache), home_, CleanerSupport::systemRoot(), running);
    Found found;
    // Holds the measurements of offered folders only. The unreadable-path warnings at the end are
    // built from it, so skipped and refused folders add none.
    std::vector<ApfsSizeCalculator::Measurement> offered;
    ValidatedPathWalker::FolderChain opened;
    for (size_t i = 0; i < folders.size(); ++i) {
        const ApfsSizeCalculator::Measurement& each = measured[i];
        // An empty version folder is left out only when everything in it could be read. With
        // unreadable parts, a size of 0 proves nothing, so the folder goes on to the guard.
        if (each.unreadable.empty() && ApfsSizeCalculator::holdsNothing(folders[i], each.bytes))
            continue;
        // A folder the guard refuses becomes a warning instead of a finding, and the scan carries
        // on with the next version.
        if (auto refusal = CleanerSupport::scanRefusal(guard, folders[i], &opened)) {
            found.warnings << *refusal;
            continue;
        }
        found.candidates.push_back(nvmCandidate(folders[i], each.bytes));
        CleanerSupport::takeMeasured(found.candidates.back(), each);
        offered.push_back(each);
    }
    CacheEntryScanner::appendUnreadable(offered, found.warnings);
    return found;
}

// --- Homebrew ------------------------------------------------------------------------------------

std::optional<CleanupCandidate> PackageManagerCacheCleaner::scanHomebrewCleanup(QStringList& warnings,
                                                                                std::stop_token stop) const
{
    const auto brew = brewResolver_();
    if (!brew) {
        // Homebrew's own cleanup is the only way its cache is cleaned: without brew, say why it is not offered.
        if (holdsAnyEntry(homebrewCacheFolder(home_)))
            warnings << QStringLiteral("Homebrew cache found but Homebrew is not installed; the cache is left untouched.");
        return std::nullopt;
    }
    ProcessOutput output;
    try {
        // The dry run only asks brew what it would remove. An error thrown here turns into a
        // warning and no finding, so the rest of the scan is not brought down by it.
        output = brewRunner_(*brew, HomebrewCleanupSupport::dryRunArguments(), HomebrewCleanupSupport::dryRunTimeout,
                             std::move(stop));
    } catch (const std::exception& error) {
        warnings << QStringLiteral("Could not inspect Homebrew cleanup: ") + describe(error);
        return std::nullopt;
    }
    if (output.exitCode != 0) {
        const QString reason = output.stderrText.trimmed();
        // A failed dry run is explained only when brew wrote something to its error output; with
        // blank output the finding is dropped silently.
        if (!reason.isEmpty())
            warnings << QStringLiteral("brew cleanup --dry-run failed: ") + reason;
        return std::nullopt;
    }

    const FileURL cache = homebrewCacheFolder(home_);
    // brew's own figure when it gives one; else the cache is measured here, and what that misses is said.
    ApfsSizeCalculator::Measurement measured{HomebrewCleanupSupport::parseDryRunBytes(output.stdoutText).value_or(0), {}, {}};
    // Only zero leads on to measuring the folder; a negative figure ends the scan of Homebrew
    // without a finding.
    if (measured.bytes < 0)
        return std::nullopt;
    // Zero stands both for "brew gave no figure" and for a figure of 0. The finding then survives
    // only if the output lists something with "Would remove:" and the cache is a real folder,
    // whose measured size replaces the zero.
    if (measured.bytes == 0) {
        if (!output.stdoutText.contains(QLatin1String("Would remove:")) || !CleanerSupport::isRealFolder(cache))
            return std::nullopt;
        measured = ApfsSizeCalculator::measure(cache);
        // The same rule as for nvm versions: a cache that was fully read and holds nothing is not
        // offered, while one with unreadable parts still is.
        if (measured.unreadable.empty() && ApfsSizeCalculator::holdsNothing(cache, measured.bytes))
            return std::nullopt;
    }
    // A location the policy refuses is not offered, and no warning is given. runBrewCleanup asks
    // the same question again before it runs brew.
    if (cliPruneRefusal(cache))
        return std::nullopt;
    CleanupCandidate made = homebrewCandidate(cache, measured.bytes);
    CleanerSupport::takeMeasured(made, measured);
    CacheEntryScanner::appendUnreadable({measured}, warnings);
    return made;
}

bool PackageManagerCacheCleaner::homebrewIsBusy() const
{
    const QSet<QString> running = runningPaths_();
    // Much of brew runs as a Ruby process, which a search for "brew" would miss. Lower-casing lets
    // a path such as ".../Library/Homebrew/vendor/portable-ruby/current/bin/ruby" match the
    // pattern, which is written in lower case.
    const bool rubyRunning = std::any_of(running.begin(), running.end(), [](const QString& path) {
        return path.toLower().contains(QLatin1String("/homebrew/vendor/portable-ruby/"));
    });
    // Any one of the three signs is enough. An unfinished download counts even when no brew
    // process is seen, and it stays a reason to wait until its file is gone.
    return RunningProcessInspector::isRunning(QStringLiteral("brew"), running) || rubyRunning
        || hasUnfinishedDownloads(homebrewCacheFolder(home_).appending(QStringLiteral("downloads")));
}

CleanupItemOutcome PackageManagerCacheCleaner::runBrewCleanup(const CleanupCandidate& item, std::stop_token stop) const
{
    const FileURL cache = homebrewCacheFolder(home_);
    // Keys are compared, not raw paths, so different spellings of the same location match. The
    // command itself takes no path from the item, so this check ties the run to the item the user
    // chose.
    if (SafetyBlocklistRules::canonicalPathKey(item.url) != SafetyBlocklistRules::canonicalPathKey(cache))
        return CleanerSupport::skipped(item, QStringLiteral("Not the Homebrew cache location."));
    if (auto refusal = cliPruneRefusal(item.url))
        return CleanerSupport::skipped(item, *refusal);
    const auto brew = brewResolver_();
    if (!brew)
        return CleanerSupport::skipped(item, QStringLiteral("Homebrew is not installed; cache left untouched."));
    // Asked last, just before brew starts, so the answer is as fresh as possible; brew may still
    // be started by someone else in between.
    if (homebrewIsBusy()) {
        return CleanerSupport::skipped(
            item, QStringLiteral("Homebrew is running or has unfinished downloads; wait for it to finish."));
    }

    ProcessOutput output;
    try {
        output = brewRunner_(*brew, HomebrewCleanupSupport::cleanupArguments(), HomebrewCleanupSupport::cleanupTimeout,
                             std::move(stop));
    } catch (const CancellationError&) {
        return CleanerSupport::cancelledTool(item, QStringLiteral("brew cleanup"), OutcomeStatus::failed);
    } catch (const std::exception& error) {
        return outcome(item, OutcomeStatus::failed, 0, describe(error));
    }
    // The size reported is the one recorded by the scan. The cache is not measured again as in
    // pnpmPrune, since brew also frees space outside that folder.
    if (output.exitCode == 0)
        return outcome(item, OutcomeStatus::succeeded, item.allocatedBytes, QStringLiteral("brew cleanup --prune=all"));
    // The reason shown is the first text that is not blank: brew's error output, then its normal
    // output, then a fixed sentence, so a failure never carries an empty message.
    QString message = output.stderrText.trimmed();
    if (message.isEmpty())
        message = output.stdoutText.trimmed();
    if (message.isEmpty())
        message = QStringLiteral("brew cleanup failed");
    return outcome(item, OutcomeStatus::failed, 0, message);
}
