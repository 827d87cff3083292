#include "NimbraApp/ViewModels/CurrentOwnerTable.h"

#include "NimbraCore/Platform/Files/Identity/FileStamp.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"

CurrentOwnerTable::CurrentOwnerTable(PlatformLocations locations, FileURL root)
    : locations_(std::move(locations)), root_(std::move(root))
{
}

void CurrentOwnerTable::set(std::shared_ptr<const InstalledOwnerTable> table)
{
    const std::lock_guard lock(mutex_);
    table_ = std::move(table);
}

std::shared_ptr<const InstalledOwnerTable> CurrentOwnerTable::get()
{
    const std::lock_guard lock(mutex_);
    // A package installed or removed since rewrote dpkg's status: the owners it knew are stale.
    const bool stale = table_ && table_->statusRead()
        && table_->dpkgStatusStamp() != FileStamp::of(PlatformLocations::dpkgDatabase(root_).appendingNative("status"));
    if (!table_ || stale) {
        QStringList ignored; // the inventory reports the same records' problems
        table_ = std::make_shared<const InstalledOwnerTable>(InstalledOwnerTable::read(locations_, root_, ignored));
    }
    return table_;
}

std::shared_ptr<const InstalledOwnerTable> CurrentOwnerTable::held()
{
    const std::lock_guard lock(mutex_);
    return table_;
}
