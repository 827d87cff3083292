#include "NimbraApp/Platform/SingleInstanceLink.h"

#include "NimbraStatusKit/MenuBarSync.h"

#include <QDBusMessage>

SingleInstanceLink::Claim SingleInstanceLink::claim(const QString& mainBundleID, QDBusConnection bus)
{
    if (!bus.isConnected())
        return Claim::unavailable;
    if (!MenuBarSync::claimInstance(mainBundleID, bus))
        return MenuBarSync::isRunning(mainBundleID, bus) ? Claim::heldElsewhere : Claim::unavailable;
    bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots);
    return Claim::owned;
}

bool SingleInstanceLink::askRunningInstanceToReopen(const QString& mainBundleID, QDBusConnection bus)
{
    const auto call = QDBusMessage::createMethodCall(mainBundleID, objectPath, interfaceName, QStringLiteral("reopen"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void SingleInstanceLink::reopen()
{
    if (onReopen_)
        onReopen_();
}
