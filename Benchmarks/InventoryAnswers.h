#pragma once

#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Uninstaller/Leftovers/AppInspectionResult.h"
#include "NimbraCore/Uninstaller/Leftovers/OrphanedLeftoverScanner.h"

#include <QStringList>
#include <QTextStream>

#include <vector>

// What the Applications list and each application's detail show, written one fact a line in a fixed
// order, so that two builds' answers over one system compare with diff: every row with its owner,
// origin, size, date and the packages only it needs, then what the full leftover search of each
// application finds (its items, their sizes and flags, and its bundle inspection), and what gone
// applications left. The ids made afresh by each search are left out; warnings come sorted, as
// records are built on several threads.
namespace InventoryAnswers {

inline QString optionalText(const std::optional<QString>& text)
{
    return text ? *text : QStringLiteral("-");
}

// What the reading of the launchers' programs found: the packages holding them, what keeps each
// started program installed, the programs no shell finds, and of one installed by hand the file
// that stays, its packaged folder, the folder it shares with other programs, installer and prefix.
inline void writeProgramReading(QTextStream& out, const InstalledAppRecord& app)
{
    for (const InstalledAppRecord::ProgramPackage& package : app.programPackages)
        out << "  program package " << package.listName << " | " << package.program.path() << "\n";
    for (const InstalledAppRecord::StartedProgram& started : app.startedPrograms) {
        out << "  started " << started.path;
        for (const InstalledAppRecord::StartedProgram::Provider& provider : started.providers)
            out << " | " << provider.path << " " << (provider.listName.isEmpty() ? QStringLiteral("-") : provider.listName);
        out << "\n";
    }
    for (const FileURL& place : app.runningPlaces)
        out << "  runs " << place.path() << "\n";
    if (!app.missingPrograms.isEmpty())
        out << "  missing " << app.missingPrograms.join(u',') << "\n";
    if (app.programUntold)
        out << "  untold\n";
    if (app.keptProgram)
        out << "  kept " << app.keptProgram->file.path() << " | " << int(app.keptProgram->reason) << "\n";
    if (app.packagedFolder)
        out << "  packaged folder " << app.packagedFolder->folder.path() << " | " << app.packagedFolder->package << "\n";
    if (app.sharedFolder) {
        out << "  shared folder " << app.sharedFolder->folder.path() << " | " << app.sharedFolder->own.path() << " | "
            << (app.sharedFolder->ownStays ? "stays" : "goes");
        for (const InstalledAppRecord::StayingEntry& other : app.sharedFolder->others)
            out << " | " << other.entry.path() << " " << int(other.reason);
        if (!app.sharedFolder->refusal.isEmpty())
            out << " | refused: " << app.sharedFolder->refusal;
        out << "\n";
    }
    for (const InstalledAppRecord::OtherProgram& other : app.othersTaken)
        out << "  takes the program of " << other.displayName << " | " << other.program.path() << "\n";
    if (app.installedBy)
        out << "  installed by " << int(app.installedBy->kind) << " " << app.installedBy->account << "\n";
    if (app.winePrefix)
        out << "  prefix " << app.winePrefix->path() << "\n";
}

inline void writeRecord(QTextStream& out, const InstalledAppRecord& app)
{
    out << "app " << app.displayName << " | " << app.id << " | " << app.bundleName << " | " << app.bundleURL.path()
        << " | " << app.pathKey << " | " << app.version << " | " << app.allocatedBytes << " | "
        << (app.installedAt ? app.installedAt->toString(Qt::ISODateWithMs) : QStringLiteral("-")) << " | "
        << (app.isProtected ? "protected" : "-") << " | " << rawValue(app.owner.kind) << ":" << app.owner.name << " | "
        << (app.owner.needsAdministrator ? "admin" : "-") << " | " << optionalText(app.owner.origin) << " | "
        << app.executableName << " | " << optionalText(app.windowClass) << " | " << app.programs.join(u',') << " | "
        << app.shortcutOf << " | " << app.launcherIcon << " | " << app.bytesWithExclusivePackages() << "\n";
    for (const FileURL& file : app.owner.files)
        out << "  file " << file.path() << "\n";
    for (const AppLauncher& launcher : app.otherLaunchers)
        out << "  launcher " << launcher.id << " | " << launcher.displayName << " | " << launcher.url.path() << " | "
            << launcher.executableName << " | " << optionalText(launcher.windowClass) << "\n";
    for (const ExclusivePackage& package : app.exclusivePackages) {
        out << "  exclusive " << package.name << " | " << package.bytes << " | " << package.place.path();
        for (const ExclusivePackage::Application& other : package.applications)
            out << " | " << other.pathKey << (other.isItsPackage ? " (its package)" : "");
        out << "\n";
    }
    for (const InstalledAppRecord::FoundPart& part : app.foundParts)
        out << "  part " << part.url.path() << "\n";
    writeProgramReading(out, app);
}

inline void writeItem(QTextStream& out, const AppLeftoverItem& item)
{
    out << "  leftover " << item.url.path() << " | " << item.displayName << " | " << item.folder << " | "
        << item.allocatedBytes << " | " << rawValue(item.matchKind) << " | " << rawValue(item.componentCategory)
        << " | " << rawValue(item.safety) << " | " << (item.isSelectedByDefault ? "selected" : "-") << " | "
        << (item.isSharedLocked ? "locked" : "-") << " | " << (item.requiresAdmin ? "admin" : "-") << " | "
        << optionalText(item.pkgReceiptID) << " | " << optionalText(item.note) << " | "
        << (item.identity ? "identified" : "-") << " | " << item.commandsStartingProgram.join(u',') << "\n";
}

// Warnings sorted, so that two runs' answers compare whatever order the threads found them in.
inline void writeWarnings(QTextStream& out, QStringList warnings, const char* lead = "warning ")
{
    warnings.sort();
    for (const QString& warning : warnings)
        out << lead << warning << "\n";
}

inline void writeInspection(QTextStream& out, const AppInspectionResult& result)
{
    for (const AppLeftoverItem& item : result.items)
        writeItem(out, item);
    writeWarnings(out, result.warnings, "  leftover warning ");
    const AppBundleInspection& bundle = result.bundle;
    for (const AppOwnedItem& own : bundle.ownFiles)
        out << "  own " << own.name << " | " << (own.url ? own.url->path() : QStringLiteral("-")) << " | "
            << own.allocatedBytes << " | " << (own.requiresAdmin ? "admin" : "-") << "\n";
    out << "  login items " << bundle.loginItems.join(u',') << "\n";
    out << "  uninstaller " << (bundle.embeddedUninstallerURL ? bundle.embeddedUninstallerURL->path() : QStringLiteral("-"))
        << "\n";
    out << "  receipts " << bundle.pkgReceiptIDs.join(u',') << "\n";
}

// The groups of what gone applications left, largest first as the search gives them, then its
// warnings sorted.
inline void writeOrphans(QTextStream& out, const OrphanedLeftoverScan& scan)
{
    for (const OrphanedAppGroup& group : scan.groups) {
        out << "orphan " << group.id << " | " << group.displayName << "\n";
        for (const AppLeftoverItem& item : group.items)
            writeItem(out, item);
    }
    writeWarnings(out, scan.warnings, "orphan warning ");
}


} // namespace InventoryAnswers
