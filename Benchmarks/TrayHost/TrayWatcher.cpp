/*
 * Keeps the lists of registered items and hosts and signals their changes. A registration adds the
 * name once and has its service watched; when that service leaves the bus, serviceLeft() removes
 * all it had registered. Items are matched by the part before the first slash.
 */
#include "TrayHost/TrayWatcher.h"

TrayWatcher::TrayWatcher(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), owners_(QString(), bus_, QDBusServiceWatcher::WatchForUnregistration)
{
    connect(&owners_, &QDBusServiceWatcher::serviceUnregistered, this, &TrayWatcher::serviceLeft);
}

bool TrayWatcher::publish()
{
    // Exported before the name is taken, so whoever sees the name appear finds the object there.
    return bus_.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                               QDBusConnection::ExportScriptableContents | QDBusConnection::ExportAllProperties)
        && bus_.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

void TrayWatcher::RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message)
{
    // An item may name its object path alone; its connection is then the service.
    const QString item = service.startsWith(u'/') ? message.service() + service : service;
    // A repeated registration is not announced again.
    if (items_.contains(item))
        return;
    items_ << item;
    owners_.addWatchedService(item.section(u'/', 0, 0));
    Q_EMIT StatusNotifierItemRegistered(item);
}

void TrayWatcher::RegisterStatusNotifierHost(const QString& service)
{
    if (hosts_.contains(service))
        return;
    hosts_ << service;
    owners_.addWatchedService(service);
    Q_EMIT StatusNotifierHostRegistered();
}

void TrayWatcher::serviceLeft(const QString& service)
{
    hosts_.removeAll(service);
    // Backwards, because takeAt() shifts the later entries down.
    for (qsizetype i = items_.size() - 1; i >= 0; --i) {
        if (items_[i].section(u'/', 0, 0) != service)
            continue;
        const QString item = items_.takeAt(i);
        Q_EMIT StatusNotifierItemUnregistered(item);
    }
    owners_.removeWatchedService(service);
}
