#include "NimbraStatusKit/MenuBarSyncObserver.h"

#include "NimbraStatusKit/MenuBarSync.h"

MenuBarSyncObserver::MenuBarSyncObserver(QDBusConnection bus, QString member, std::function<void()> handler,
                                         std::shared_ptr<QSettings> reloadFirst)
    : bus_(std::move(bus)), member_(std::move(member)), handler_(std::move(handler)), reloadFirst_(std::move(reloadFirst))
{
    connected_ = bus_.connect(QString(), MenuBarSync::busPath, MenuBarSync::busInterface, member_, this, SLOT(deliver()));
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
                reloadFirst_->sync();
            if (handler_)
                handler_();
        },
        Qt::QueuedConnection);
}
