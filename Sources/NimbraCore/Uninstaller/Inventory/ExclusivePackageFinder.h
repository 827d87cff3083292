#pragma once

#include "NimbraCore/Platform/Processes/ProcessRunner.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Files/Identity/FileStamp.h"
#include "NimbraCore/Platform/Packages/AptAutoRemoval.h"
#include "NimbraCore/Platform/Packages/SnapInstallation.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"

#include <QHash>

#include <functional>
#include <optional>

#include <memory>
#include <mutex>
#include <vector>

// Finds, for each application of an inventory, the packages only it needs (what its package
// manager would leave unneeded once it is gone): for a Debian package the automatically installed
// packages apt's autoremove would then take (AptAutoRemoval), for a Flatpak the runtime no other
// Flatpak of either installation uses, for a snap the bases and content snaps no other snap uses.
//
// The Debian analysis is the costly part (apt's configuration, apt's marks, the whole dependency
// graph): it is kept, with every answer it gave, while dpkg's status, apt's
// marks and apt's configuration files are unchanged, and built again after any of them changed.
// Calls run one at a time (a private mutex) and block: call from a worker thread.
class ExclusivePackageFinder {
public:
    struct Collaborators {
        PlatformLocations locations;
        FileURL systemRoot;
        ProcessRunFunction runner; // runs apt-config
    };

    // apt's settings from its configuration files below a root; none when apt-config must tell.
    using ConfigurationReader = std::function<std::optional<AptAutoRemoveSettings>(const FileURL& systemRoot)>;

    // Without a configuration reader, apt-config tells apt's settings.
    explicit ExclusivePackageFinder(Collaborators collaborators, ConfigurationReader readConfiguration = {});
    // The user's locations, the system below the root ("/" on this machine), the process runner, and
    // apt's settings read from its files (AptAutoRemoveSettings::readConfiguration) where they tell
    // what apt-config would.
    [[nodiscard]] static std::shared_ptr<ExclusivePackageFinder> live(const PlatformLocations& locations,
                                                                      const FileURL& systemRoot);

    // Sets exclusivePackages of every record that is not protected, from the owner table of the
    // same inventory (its reading of dpkg's status), each Debian package with the other records it
    // would take along (ExclusivePackage::applications).
    void fill(std::vector<InstalledAppRecord>& records, const InstalledOwnerTable& owners);
    // Reads apt's configuration now when the next analysis would: the inventory has it read while
    // it reads dpkg's records.
    void prepare();
    // The analysis for the table's reading of dpkg's status, kept from an earlier call when nothing
    // it rests on changed since; none without a dpkg status.
    [[nodiscard]] std::shared_ptr<const AptAutoRemoval> aptAnalysis(const InstalledOwnerTable& owners);
    // The Flatpak application's runtime when no other application or runtime of either
    // installation names it as runtime or SDK (as "flatpak uninstall --unused" counts), measured;
    // none when another does, or when some ref's metadata cannot be read. Reads the installations
    // now; any thread.
    [[nodiscard]] static std::optional<ExclusivePackage> flatpakRuntimeOnlyFor(const InstalledAppRecord& app,
                                                                               const PlatformLocations& locations,
                                                                               const FileURL& systemRoot);

private:
    struct AptCache;
    struct SettingsCache;
    // apt's settings as its configuration files below the root are now; called holding the lock.
    [[nodiscard]] AptAutoRemoveSettings settings(const FileURL& systemRoot);
    [[nodiscard]] static std::vector<FileStamp> configurationStamps(const FileURL& systemRoot);
    // These three take the analysis aptAnalysis gave for the inventory being filled.
    void attributeToOtherApplications(InstalledAppRecord& app,
                                      const QHash<QString, std::vector<ExclusivePackage::Application>>& byPackage,
                                      const InstalledOwnerTable& owners, const std::shared_ptr<const AptAutoRemoval>& analysis);
    void attributeToApplicationsTakenAlong(InstalledAppRecord& app, const std::vector<InstalledAppRecord>& records,
                                           const InstalledOwnerTable& owners,
                                           const std::shared_ptr<const AptAutoRemoval>& analysis);
    [[nodiscard]] std::vector<ExclusivePackage> debianPackages(const InstalledAppRecord& app, const InstalledOwnerTable& owners,
                                                               const std::shared_ptr<const AptAutoRemoval>& analysis);
    [[nodiscard]] std::vector<ExclusivePackage> snaps(const InstalledAppRecord& app,
                                                      const std::optional<std::vector<SnapInstallation::Description>>& all) const;
    [[nodiscard]] std::vector<FileStamp> aptStamps(const InstalledOwnerTable& owners) const;

    Collaborators c_;
    ConfigurationReader readConfiguration_;
    std::mutex mutex_;
    std::shared_ptr<AptCache> apt_;
    std::shared_ptr<SettingsCache> settings_;
};
