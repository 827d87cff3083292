#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Files/Identity/FileStamp.h"
#include "NimbraCore/Platform/Packages/DpkgDatabase.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"
#include "NimbraCore/Models/Applications/AppComponentCategory.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

// The records dpkg keeps of the package that installed an application, read as files (the status
// file, info/<package>.list and info/<package>.conffiles): which packages are the application's
// (its receipts) and what of theirs outlives removing them. Removing a package takes its files
// away except its configuration files below /etc, which stay until the package is purged: those
// are the receipts' leftovers, each reported as the item it belongs to (/etc/<name>, or the entry
// in a folder many packages share such as /etc/xdg/autostart), never the files inside it. A folder
// that another package dpkg records also lists is shared too (/etc/X11/app-defaults holds files of
// xterm and x11-utils): only the package's own entries in it are its items, so that a purge takes
// each of them away whole.
//
// Only reads. The status file is read once and kept until clearCache() or until dpkg rewrites it
// (a package installed or removed while the program runs). With the owner table of the current
// inventory, nothing the table's reading of dpkg's records holds is read again while dpkg's status
// is the one it read: its records and the packages that list each path of /etc. Any thread; the
// operations run one at a time.
class PkgReceiptInspector {
public:
    // The note of a package's configuration item, %1 the package; an English text that the
    // translation tables use as key.
    static constexpr const char* settingsNote =
        "Settings the package %1 installed. Purging the package removes them, with administrator approval.";

    struct DiscoveredEntry {
        FileURL url;
        QString pkgID;             // the package's name as dpkg files it ("<name>" or "<name>:<arch>")
        bool requiresAdmin = true; // dpkg installs only for the whole system
        AppComponentCategory category = AppComponentCategory::systemFiles;

        friend bool operator==(const DiscoveredEntry&, const DiscoveredEntry&) = default;
    };
    struct Discovery {
        QStringList receiptIDs;
        std::vector<DiscoveredEntry> entries;
    };

    // The owner table of the current inventory, when there is one.
    using OwnerTableSource = std::function<std::shared_ptr<const InstalledOwnerTable>()>;

    explicit PkgReceiptInspector(FileURL systemRoot, OwnerTableSource owners = {});

    // The next question reads the status file again.
    void clearCache();
    // The package that owns the application when dpkg installed it and still records it; empty for
    // a protected application and any other kind of owner (the status file is then not read).
    [[nodiscard]] QStringList matchingReceipts(const InstalledAppRecord& app, const std::vector<InstalledAppRecord>& allApps);
    // The receipts, and the existing items their configuration files belong to (a dangling link
    // counts as existing), the first receipt naming an item keeping it. A receipt whose status
    // record or file list cannot be read is left out: without them nothing tells where its files
    // are.
    [[nodiscard]] Discovery discoverPaths(const InstalledAppRecord& app, const std::vector<InstalledAppRecord>& allApps);

    // The existing items the configuration files of a package belong to (installed or removed, by
    // its name as dpkg files it), without repeats; empty when the package is not recorded.
    [[nodiscard]] std::vector<FileURL> packageConfigItems(const QString& pkgID);
    // The packages removed with their configuration files kept (dpkg's config-files state).
    [[nodiscard]] std::vector<DpkgPackage> removedWithConfig();
    // Whether dpkg records the package (by its name without architecture) as installed.
    [[nodiscard]] bool isInstalledPackage(const QString& name);

    // Whether a path of /etc, as dpkg lists it, is also listed by a package other than the one
    // asking; false when nothing tells.
    using SharedTest = std::function<bool(const std::string& path)>;
    // The item a configuration file belongs to, below the system root: the entry directly in /etc
    // or in a folder many packages share, or deeper while that entry is a folder isShared names;
    // none for a path outside /etc, with "." or ".." parts, that is a shared folder or a
    // base-system file itself, or that another package lists too.
    [[nodiscard]] static std::optional<DiscoveredEntry> resolveOwnedEntry(const std::string& path, const QString& pkgID,
                                                                          const FileURL& systemRoot,
                                                                          const SharedTest& isShared = {});

private:
    using Listers = std::unordered_map<std::string, QStringList>;

    // Every record of dpkg's status, and where each listName's records lie in it; called holding
    // the lock, with the owner table of the moment.
    [[nodiscard]] const std::vector<DpkgPackage>& loadAllPackages(const std::shared_ptr<const InstalledOwnerTable>& table);
    // Forgets what was read when dpkg's status file changed since; called holding the lock.
    void forgetIfStatusChanged();
    // The owner table when it read dpkg's status as it is now (statusStamp_); called holding the lock.
    [[nodiscard]] std::shared_ptr<const InstalledOwnerTable> currentTable(std::shared_ptr<const InstalledOwnerTable> table) const;
    // The packages listing each path of /etc, read once until clearCache() or dpkg's next run.
    [[nodiscard]] std::shared_ptr<const Listers> etcListers(const std::shared_ptr<const InstalledOwnerTable>& table);
    // The existing items of the package's configuration files, without repeats.
    [[nodiscard]] std::vector<DiscoveredEntry> configEntries(const DpkgPackage& package,
                                                             const std::shared_ptr<const InstalledOwnerTable>& table);
    [[nodiscard]] std::vector<std::string> conffilesOf(const DpkgPackage& package) const;
    [[nodiscard]] std::optional<DpkgPackage> packageNamed(const QString& pkgID,
                                                          const std::shared_ptr<const InstalledOwnerTable>& table);
    [[nodiscard]] std::shared_ptr<const InstalledOwnerTable> ownerTable() const;

    FileURL systemRoot_;
    DpkgDatabase database_;
    OwnerTableSource owners_;
    std::mutex mutex_;
    std::shared_ptr<const std::vector<DpkgPackage>> cachedPackages_;
    QHash<QString, std::vector<size_t>> packagesByListName_; // indexes of cachedPackages_, in order
    std::shared_ptr<const Listers> cachedListers_;
    FileStamp statusStamp_; // of the status file the caches were read with
};
