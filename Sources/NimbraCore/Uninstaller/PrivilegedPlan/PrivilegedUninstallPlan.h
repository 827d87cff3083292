#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Packages/DpkgLock.h"
#include "NimbraCore/Models/Applications/AppLeftoverItem.h"
#include "NimbraCore/Uninstaller/Removal/PlannedPackage.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

// A package that stands for the application itself: removing the application means asking its
// package manager to remove the package, never deleting the package's files.
struct PrivilegedPackageRemoval {
    enum class Manager { debian, snap };

    Manager manager = Manager::debian;
    QString name; // the Debian package ("foo", "foo:amd64") or the snap ("foo")

    friend bool operator==(const PrivilegedPackageRemoval&, const PrivilegedPackageRemoval&) = default;
};

// Who looks on while a batch's package removal waits for another package manager to let go of
// dpkg's lock. A stop while it waits, or before its package manager starts, ends the removal
// there (nothing of the packages is removed); one under way goes on to its end. onWaiting hears
// who holds the lock while the batch waits, and none once the wait is over; it is called on the
// thread that runs the batch. A default value stops nothing and hears nothing.
struct PackageManagerWatch {
    std::stop_token stop{};
    std::function<void(const std::optional<DpkgLock::Holder>&)> onWaiting{};
};

// One batch of work that needs administrator rights, approved by the user once. Built by the
// uninstall executor, carried out by PrivilegedUninstallRunner. A plain value.
struct PrivilegedUninstallPlan {
    // The application's display name. The system's authorization dialog shows its own text, so
    // the name reaches no prompt here; it is kept for the executor's records.
    QString appName;
    // System services (unit files directly in /etc/systemd/system), stopped and disabled before
    // their files are removed.
    std::vector<FileURL> bootoutSystem;
    // Services every user gets (unit files directly in /etc/systemd/user), stopped in the user's
    // own service manager and disabled for every user before their files are removed.
    // Login items of /etc/xdg/autostart have nothing to stop and belong to neither list.
    std::vector<FileURL> bootoutAgents;
    // The parts of an application installed by hand outside the home besides its desktop entry
    // (its folder, its image), deleted for good; read like removeTargets. These and the desktop
    // entry deleted by path go together or not at all: when the helper would refuse one, nothing
    // of the batch goes.
    std::vector<AppLeftoverItem> appParts;
    // The leftovers to delete for good; read: id, displayName, url, allocatedBytes.
    std::vector<AppLeftoverItem> removeTargets;
    // Configuration items in /etc of the packages in forgetPkgIDs: never removed by path, only
    // reported on (gone or kept) once the purges ran. Read like removeTargets.
    std::vector<AppLeftoverItem> purgeTargets;
    // The application's desktop entry, when the application itself is removed in this batch.
    std::optional<FileURL> removeBundleURL;
    // The package that owns removeBundleURL: the application is removed through its package
    // manager. Without one, the entry itself is deleted, which only permanentlyDelete allows.
    std::optional<PrivilegedPackageRemoval> bundlePackage;
    // Debian packages whose records are forgotten: packages left in dpkg's config-files state are
    // purged, and only when every removal of the batch went through.
    QStringList forgetPkgIDs;
    // Packages only the application needs (AppLeftoverItem::exclusivePackage, named by
    // displayName), removed in one run of bundlePackage's manager together with it; read like
    // removeTargets. Only with a bundlePackage.
    std::vector<AppLeftoverItem> exclusivePackages;
    // Debian packages the user approved to go with a Debian bundlePackage in its one apt run (the
    // plan its confirmation showed, AppRemovalPlan::packages): those that install the
    // application's launchers, those that hold its program and those apt takes along. Only with a
    // Debian bundlePackage.
    std::vector<PlannedPackage> packagesAlongside;
    // The user chose permanent removal. Administrator removal cannot move anything to the Trash,
    // so without this choice a bundle that would be deleted by path is reported failed instead.
    bool permanentlyDelete = false;
    // Not part of the work: who looks on while its package removal waits.
    PackageManagerWatch packageManagerWatch{};
};
