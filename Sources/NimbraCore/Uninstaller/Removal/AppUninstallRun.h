#pragma once

#include "NimbraCore/Infrastructure/Removal/RemovalWatch.h"
#include "NimbraCore/Models/Cleanup/DeletionOperationContext.h"
#include "NimbraCore/Uninstaller/Removal/AppRemovalPlan.h"
#include "NimbraCore/Uninstaller/Removal/AppUninstallExecutor.h"
#include "NimbraCore/Uninstaller/Removal/ConfigPurgeSelection.h"

#include <QUuid>

#include <exception>
#include <optional>
#include <set>
#include <vector>

// One call of AppUninstallExecutor::uninstall: the application removed through its owner, then the
// leftovers, collected into outcomes in the order the executor documents. Used once, by the
// thread that made it, while the executor's lock is held.
class AppUninstallRun {
public:
    AppUninstallRun(const AppUninstallExecutor& executor, const InstalledAppRecord& app,
                    const std::vector<AppLeftoverItem>& leftovers, bool permanently,
                    const RunningAppsSnapshot& activeProcesses, const QStringList& receiptIDs, bool allowFallback,
                    const UninstallWatch& watch, const std::optional<AppRemovalPlan>& plan);

    [[nodiscard]] std::vector<CleanupItemOutcome> perform();

private:
    // What became of the application when its owner removed it with the user's own rights.
    struct Attempt {
        enum class Kind { removed, gone, failed, escalate };
        Kind kind = Kind::failed;
        QString message;                  // removed: how; failed: why
        std::vector<FileURL> adminParts;  // escalate: what needs administrator rights
        std::vector<FileURL> homeParts;   // escalate: what the user removes once those went
    };

    [[nodiscard]] std::vector<CleanupItemOutcome> skipAll(const QString& message) const;
    void prepareAdminItems();
    [[nodiscard]] Attempt removeFlatpak();
    [[nodiscard]] std::vector<FileURL> takenParts() const;
    // The chosen runtimes, when they are still only the application's; none otherwise.
    [[nodiscard]] std::optional<QStringList> flatpakRuntimes() const;
    // The application's own files that the plan keeps, and those a launcher of another application
    // runs now: they stay, and their bytes are not counted as freed.
    void keepSharedParts();
    [[nodiscard]] Attempt removeUserInstall() const;
    [[nodiscard]] Attempt escalationFor(Attempt escalation) const;
    // Why the administrator rules refuse the part; none when they accept it.
    [[nodiscard]] std::optional<QString> escalationRefusal(const FileURL& part) const;
    [[nodiscard]] bool isInHome(const FileURL& url) const;

    // The administrator batch with the chosen administrator items, and the given extra work.
    [[nodiscard]] std::vector<CleanupItemOutcome> runBatch(PrivilegedUninstallPlan plan) const;
    [[nodiscard]] std::vector<CleanupItemOutcome> packageRoute();
    [[nodiscard]] std::vector<CleanupItemOutcome> escalatedRoute(const Attempt& attempt);
    [[nodiscard]] std::vector<CleanupItemOutcome> afterRemoval(CleanupItemOutcome bundle);
    void appendLeftovers(std::vector<CleanupItemOutcome>& outcomes, bool bundleGone) const;
    // The user's rules for one of the application's parts: its image files admitted wherever they
    // lie, a launcher as its desktop entry.
    [[nodiscard]] DeletionOperationContext partsContext(const FileURL& part) const;
    // Judges every part as the removal will (the safety policy, the identity the inventory found)
    // without removing any; the error of the first refused.
    [[nodiscard]] std::optional<std::exception_ptr> checkParts(const std::vector<FileURL>& parts) const;
    // Removes parts with the user's rights, in order; the error of the first that fails.
    [[nodiscard]] std::optional<std::exception_ptr> removeParts(const std::vector<FileURL>& parts, bool& anyRemoved) const;

    [[nodiscard]] CleanupItemOutcome bundleOutcome(OutcomeStatus status, const QString& message) const;
    [[nodiscard]] std::int64_t partWayBytes(std::int64_t freedByAdministrator) const;
    // What the parts that go take: the plan's figure, less a part kept since; without a plan, the
    // application's size without the parts kept.
    [[nodiscard]] std::int64_t ownBytes() const;
    // A batch outcome of the application itself, turned into the executor's: its name and size
    // when it went, "Already removed." and nothing reclaimed when it was gone already.
    [[nodiscard]] CleanupItemOutcome ownBundleOutcome(const CleanupItemOutcome& batch) const;
    // Whether the launcher of an application of a Debian package is still there after its package
    // went, though no package of the base system keeps it (InstalledAppRecord::stayingLaunchers).
    [[nodiscard]] bool launcherStays() const;
    [[nodiscard]] static bool isGone(const CleanupItemOutcome& outcome);

    const AppUninstallExecutor& executor_;
    const AppUninstallExecutor::Collaborators& c_;
    const InstalledAppRecord& app_;
    const std::vector<AppLeftoverItem>& leftovers_;
    bool permanently_;
    const RunningAppsSnapshot& activeProcesses_;
    QStringList receiptIDs_;
    bool allowFallback_;
    const UninstallWatch& watch_;
    const std::optional<AppRemovalPlan>& plan_;

    RunningAppsSnapshot snapshot_;
    std::vector<AppLeftoverItem> ordinary_;
    std::vector<AppLeftoverItem> removeTargets_;
    std::vector<AppLeftoverItem> packages_; // packages only the application needs, chosen
    ConfigPurgeSelection purges_;
    std::vector<CleanupItemOutcome> skipped_;
    std::vector<CleanupItemOutcome> packageOutcomes_; // of a Flatpak's runtime, once its run ended
    std::vector<FileURL> sharedParts_;                // kept: another launcher runs them
    // Of the parts kept that the plan would have taken (without a plan: of every part kept).
    std::int64_t keptBytes_ = 0;
    // What the removals of the application's own parts with the user's rights freed, whole or part way.
    RemovalWatch partsTally_ = RemovalWatch::tallyOnly();

};
