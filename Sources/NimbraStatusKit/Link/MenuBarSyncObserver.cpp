#include "NimbraStatusKit/Link/MenuBarSyncObserver.h"

#include "NimbraCore/Platform/Files/Settings/SettingsFile.h"
#include "NimbraStatusKit/Link/MenuBarSync.h"

#include <QDBusMessage>

namespace {

constexpr int pingTimeoutMs = 2000;

} // namespace

MenuBarSyncObserver::MenuBarSyncObserver(QDBusConnection bus, QString member, std::function<void()> handler,
                                         std::shared_ptr<QSettings> reloadFirst)
    : bus_(std::move(bus)), member_(std::move(member)), handler_(std::move(handler)), reloadFirst_(std::move(reloadFirst))
{
    connected_ = bus_.connect(QString(), MenuBarSync::busPath, MenuBarSync::busInterface, member_, this, SLOT(deliver()));
    // The bus takes the match rule without answering; one round trip on the same connection makes
    // sure it is in force, so a signal sent right after this returns is not missed.
    // A blocking call on a connection that breaks under it can wait for ever: none on a broken one.
    if (connected_ && bus_.isConnected()) {
        const QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                                QStringLiteral("/org/freedesktop/DBus"),
                                                                QStringLiteral("org.freedesktop.DBus.Peer"),
                                                                QStringLiteral("Ping"));
        bus_.call(ping, QDBus::Block, pingTimeoutMs);
    }
}

MenuBarSyncObserver::~MenuBarSyncObserver()
{
    if (connected_)
        bus_.disconnect(QString(), MenuBarSync::busPath, MenuBarSync::busInterface, member_, this, SLOT(deliver()));
}

void MenuBarSyncObserver::deliver()
{
    // Queued so that a handler which removes its own observer never runs inside the bus dispatch.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (reloadFirst_)
                SettingsFile::sync(*reloadFirst_);
            if (handler_)
                handler_();
        },
        Qt::QueuedConnection);
}
