/*
 * Carries measured figures from one copy of the records to another, matched by pathKey, so that
 * rows listed earlier can be completed when the measuring is done.
 */
#include "NimbraCore/Uninstaller/Inventory/InstalledAppFigures.h"

InstalledAppFigures InstalledAppFigures::of(const std::vector<InstalledAppRecord>& records)
{
    InstalledAppFigures figures;
    for (const InstalledAppRecord& record : records)
        figures.byPathKey.insert(record.pathKey, {record.allocatedBytes, record.exclusivePackages, record.owner.origin});
    return figures;
}

bool InstalledAppFigures::applyTo(InstalledAppRecord& record) const
{
    const auto found = byPathKey.constFind(record.pathKey);
    if (found == byPathKey.constEnd())
        return false;
    record.allocatedBytes = found->allocatedBytes;
    record.exclusivePackages = found->exclusivePackages;
    record.owner.origin = found->origin;
    return true;
}

bool InstalledAppFigures::applyTo(std::vector<InstalledAppRecord>& records) const
{
    bool all = true;
    // The call stands before && so that a record without figures does not keep the later ones from
    // getting theirs.
    for (InstalledAppRecord& record : records)
        all = applyTo(record) && all;
    return all;
}
