#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QSettings>

#include <functional>
#include <memory>

// One registration for one link notification, in force once the constructor returns (it waits
// for one round trip to the bus). It lives on the thread that created it (the GUI thread) and
// calls its handler there, once per delivery, from a queued call; destroying it removes the
// registration from the bus.
class MenuBarSyncObserver : public QObject {
    Q_OBJECT
public:
    MenuBarSyncObserver(QDBusConnection bus, QString member, std::function<void()> handler,
                        std::shared_ptr<QSettings> reloadFirst);
    ~MenuBarSyncObserver() override;

    // False when the bus refused the registration (no session bus): the handler never runs.
    [[nodiscard]] bool isConnected() const { return connected_; }

public Q_SLOTS:
    void deliver();

private:
    QDBusConnection bus_;
    QString member_;
    std::function<void()> handler_;
    std::shared_ptr<QSettings> reloadFirst_;
    bool connected_ = false;
};
