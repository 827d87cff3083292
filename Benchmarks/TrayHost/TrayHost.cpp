/*
 * Acts as a StatusNotifier host on the given bus: it claims a host name, announces it to the
 * watcher and keeps one TrayHostItem per item string. Items arrive through the watcher's signals
 * and through the reply to a single property query; both end in itemRegistered, which drops
 * repeats. Unregistering only marks an item, so its object stays until the same string registers
 * again.
 */
#include "TrayHost/TrayHost.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QStringList>

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

} // namespace

TrayHost::TrayHost(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {}

bool TrayHost::start()
{
    // The process id keeps hosts in separate processes from claiming the same name.
    const QString name = QStringLiteral("org.kde.StatusNotifierHost-%1").arg(QCoreApplication::applicationPid());
    if (!bus_.registerService(name))
        return false;
    // Subscribed before the list is requested, so an item registering in between is not missed.
    bus_.connect(watcherService, watcherPath, watcherService, QStringLiteral("StatusNotifierItemRegistered"), this,
                 SLOT(itemRegistered(QString)));
    bus_.connect(watcherService, watcherPath, watcherService, QStringLiteral("StatusNotifierItemUnregistered"), this,
                 SLOT(itemUnregistered(QString)));
    // Asynchronous: the watcher may live in this very thread.
    QDBusMessage hello = QDBusMessage::createMethodCall(watcherService, watcherPath, watcherService,
                                                        QStringLiteral("RegisterStatusNotifierHost"));
    hello << name;
    bus_.asyncCall(hello);
    QDBusMessage listed = QDBusMessage::createMethodCall(watcherService, watcherPath,
                                                         QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("Get"));
    listed << watcherService << QStringLiteral("RegisteredStatusNotifierItems");
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(listed), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
        pending->deleteLater();
        const QDBusMessage reply = pending->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        // Properties.Get wraps its value in a variant, hence the two unwrapping steps.
        for (const QString& item : reply.arguments().first().value<QDBusVariant>().variant().toStringList())
            itemRegistered(item);
    });
    return true;
}

void TrayHost::itemRegistered(const QString& item)
{
    // A known item passes only after leaving: register, unregister, register builds a second
    // TrayHostItem, and insert_or_assign below destroys the first.
    if (items_.contains(item) && !left_.contains(item))
        return;
    left_.remove(item);
    auto shown = std::make_unique<TrayHostItem>(bus_, item);
    connect(shown.get(), &TrayHostItem::shown, this, [this, item] { Q_EMIT itemShown(item); });
    items_.insert_or_assign(item, std::move(shown));
}

void TrayHost::itemUnregistered(const QString& item) { left_.insert(item); }
