#include "NimbraApp/ViewModels/CurrentOwnerTable.h"

#include "NimbraCore/Uninstaller/InstalledOwnerTable.h"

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
    if (!table_) {
        QStringList ignored; // the inventory reports the same records' problems
        table_ = std::make_shared<const InstalledOwnerTable>(InstalledOwnerTable::read(locations_, root_, ignored));
    }
    return table_;
}
