#include "NimbraMenuBar/SessionEndWatcher.h"

#include <QMetaObject>

#include <utility>

SessionEndWatcher::SessionEndWatcher(QDBusConnection bus, std::function<void()> onEnd, QObject* parent)
    : QObject(parent), onEnd_(std::move(onEnd))
{
    if (!bus.isConnected())
        return;
    // libdbus reports a lost connection to its own side as this local signal; nothing else is
    // sent on a bus that is gone.
    watching_ = bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                            QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"), this,
                            SLOT(busDisconnected()));
    // Lost before the signal was hooked: it was sent to nobody.
    if (!bus.isConnected())
        busDisconnected();
}

void SessionEndWatcher::busDisconnected()
{
    if (!onEnd_)
        return;
    // Queued: the handler ends the program, which must not happen inside the bus dispatch.
    QMetaObject::invokeMethod(this, [end = std::exchange(onEnd_, {})] { end(); }, Qt::QueuedConnection);
}
