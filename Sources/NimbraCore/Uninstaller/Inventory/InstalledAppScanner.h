#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Uninstaller/Inventory/AppOriginInspector.h"
#include "NimbraCore/Uninstaller/Inventory/AppRecordBuilder.h"
#include "NimbraCore/Uninstaller/Inventory/ExclusivePackageFinder.h"
#include "NimbraCore/Uninstaller/Inventory/InstalledAppFigures.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The result of one listing of the installed applications.
struct InstalledAppScan {
    std::vector<InstalledAppRecord> records; // sorted by display name
    // Who answers to which name on this system, read for this listing; the leftover and orphan
    // searches over these records ask it.
    std::shared_ptr<const InstalledOwnerTable> owners;
    // "Cannot read <path>: <reason>" and "Skipped <path>: <reason>" for entries and package
    // records that could not be used, in the order met.
    QStringList warnings;
};

// The rows of a listing before their figures, and the measuring that gives the figures.
struct InstalledAppRows {
    // Every record as the full listing gives it but for allocatedBytes (0), exclusivePackages
    // (empty) and the owner's origin (none).
    InstalledAppScan scan;
    // Measures those records: their files on disk, the packages only each needs, their origins.
    // Call it once, from any thread, after the rows are out; it reads no package list again. It
    // keeps what the measuring needs alive on its own.
    std::function<InstalledAppFigures()> measure;
};

// Lists the installed applications: the launchers shown in menus of the application folders, read
// as the menu reads them (DesktopLaunchers: regular files and links, the id of a Hidden launcher in
// effect deleted, NoDisplay ones not shown), each with its owner (the dpkg package whose file list
// holds the entry's path, the Flatpak or snap that exports it, or the files of an application
// installed by hand), one record per owner (AppRecordBuilder::groupedByOwner) and one per entry
// installed by hand. An entry of the user's own folder that only restyles an
// application installed elsewhere (same id, nothing of its own) is not a second application; two
// installations of one application (a Flatpak in both installations) are two records with one id.
//
// Only reads. A launcher that is a link is read where it leads (in the Flatpak exports only into
// that installation's own app folder); the record keeps the link's own path. Each record also gets
// the packages only it needs (ExclusivePackageFinder) when the scanner has a finder, which keeps
// its costly part between scans. Scans may run from any thread, several at once. At most eight
// records are completed, and then measured and inspected, at a time.
class InstalledAppScanner {
public:
    // prepareOrigins, when given, has what inspect asks read ahead (AppOriginInspector::prepare):
    // the scan runs it, and the finder's preparation, beside its reading of dpkg's records.
    InstalledAppScanner(PlatformLocations locations, FileURL systemRoot, AppOriginInspector::Inspect inspect,
                        QString locale, std::shared_ptr<ExclusivePackageFinder> exclusivePackages = nullptr,
                        std::function<void()> prepareOrigins = {});
    // The user's locations from this process's environment, the root "/", the origin inspection
    // over them, the locale of the environment and the live finder of packages only one
    // application needs.
    [[nodiscard]] static InstalledAppScanner live(const FileURL& home);
    // The same wiring over the system below another root, with the given locations and locale (a
    // generated desktop of a benchmark).
    [[nodiscard]] static InstalledAppScanner live(const PlatformLocations& locations, const FileURL& systemRoot,
                                                  const QString& locale);

    [[nodiscard]] std::vector<InstalledAppRecord> scanInstalledApps() const;
    // The whole listing: the rows, then their measuring.
    [[nodiscard]] InstalledAppScan scan() const;
    // The rows first, as a screen shows them before their sizes: the launchers, dpkg's records and
    // lists, the owners, versions, dates, programs and protection. The lists of the origins and
    // apt's configuration are read by the measuring.
    [[nodiscard]] InstalledAppRows listRows() const;

    // The launchers of the application folders (DesktopLaunchers::locate), most preferred folder
    // first, shadowed ones included.
    [[nodiscard]] std::vector<FoundDesktopEntry> collectEntries(QStringList& warnings) const;
    // When the file or folder was created, else last modified; none when it cannot be examined.
    // A final link is not followed.
    [[nodiscard]] static std::optional<QDateTime> installDate(const FileURL& url);
    // Without format and control characters (direction marks, zero-width characters), trimmed.
    [[nodiscard]] static QString sanitizeDisplayName(const QString& name);
    // The locale of messages from LC_ALL, LC_MESSAGES or LANG, first one set; "C" when none is.
    [[nodiscard]] static QString liveLocale();

private:
    [[nodiscard]] AppRecordBuilder::Context builderContext(std::shared_ptr<const InstalledOwnerTable> owners) const;

    PlatformLocations locations_;
    FileURL systemRoot_;
    AppOriginInspector::Inspect inspect_;
    QString locale_;
    std::shared_ptr<ExclusivePackageFinder> exclusivePackages_;
    std::function<void()> prepareOrigins_;
};
