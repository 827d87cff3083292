/*
 * Claims the session-wide bus name and passes incoming bus calls to the handlers set by the owner.
 */
#include "NimbraApp/Platform/SingleInstanceLink.h"

#include "NimbraStatusKit/Link/MenuBarSync.h"

SingleInstanceLink::Claim SingleInstanceLink::claim(const QString& mainBundleID, QDBusConnection bus)
{
    if (!bus.isConnected())
        return Claim::unavailable;
    // A failed claim alone does not tell why, so a second query separates a running instance from
    // a bus that can't be used.
    if (!MenuBarSync::claimInstance(mainBundleID, bus))
        return MenuBarSync::isRunning(mainBundleID, bus) ? Claim::heldElsewhere : Claim::unavailable;
    // Exports just the slots marked Q_SCRIPTABLE, reopen and showOverview.
    bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots);
    return Claim::owned;
}

bool SingleInstanceLink::askRunningInstanceToReopen(const QString& mainBundleID, QDBusConnection bus)
{
    return MenuBarSync::askToReopen(mainBundleID, std::move(bus));
}

bool SingleInstanceLink::askRunningInstanceToShowOverview(const QString& mainBundleID, QDBusConnection bus)
{
    return MenuBarSync::askToShowOverview(mainBundleID, std::move(bus));
}

void SingleInstanceLink::showOverview()
{
    if (onShowOverview_)
        onShowOverview_();
}

void SingleInstanceLink::reopen()
{
    if (onReopen_)
        onReopen_();
}
