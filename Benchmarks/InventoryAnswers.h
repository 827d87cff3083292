#pragma once

#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Uninstaller/Leftovers/AppInspectionResult.h"

#include <QStringList>
#include <QTextStream>

#include <vector>

// What the Applications list and each application's detail show, written one fact a line in a fixed
// order, so that two builds' answers over one system compare with diff: every row with its owner,
// origin, size, date and the packages only it needs, then what the full leftover search of each
// application finds (its items, their sizes and flags, and its bundle inspection). The ids made
// afresh by each search are left out; warnings come sorted, as records are built on several threads.
namespace InventoryAnswers {

inline QString optionalText(const std::optional<QString>& text)
{
    return text ? *text : QStringLiteral("-");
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
}

inline void writeInspection(QTextStream& out, const AppInspectionResult& result)
{
    for (const AppLeftoverItem& item : result.items) {
        out << "  leftover " << item.url.path() << " | " << item.displayName << " | " << item.folder << " | "
            << item.allocatedBytes << " | " << rawValue(item.matchKind) << " | " << rawValue(item.componentCategory)
            << " | " << rawValue(item.safety) << " | " << (item.isSelectedByDefault ? "selected" : "-") << " | "
            << (item.isSharedLocked ? "locked" : "-") << " | " << (item.requiresAdmin ? "admin" : "-") << " | "
            << optionalText(item.pkgReceiptID) << " | " << optionalText(item.note) << " | "
            << (item.identity ? "identified" : "-") << "\n";
    }
    QStringList warnings = result.warnings;
    warnings.sort();
    for (const QString& warning : warnings)
        out << "  leftover warning " << warning << "\n";
    const AppBundleInspection& bundle = result.bundle;
    for (const AppOwnedItem& own : bundle.ownFiles)
        out << "  own " << own.name << " | " << (own.url ? own.url->path() : QStringLiteral("-")) << " | "
            << own.allocatedBytes << " | " << (own.requiresAdmin ? "admin" : "-") << "\n";
    out << "  login items " << bundle.loginItems.join(u',') << "\n";
    out << "  uninstaller " << (bundle.embeddedUninstallerURL ? bundle.embeddedUninstallerURL->path() : QStringLiteral("-"))
        << "\n";
    out << "  receipts " << bundle.pkgReceiptIDs.join(u',') << "\n";
}

inline void writeWarnings(QTextStream& out, QStringList warnings)
{
    warnings.sort();
    for (const QString& warning : warnings)
        out << "warning " << warning << "\n";
}

} // namespace InventoryAnswers
