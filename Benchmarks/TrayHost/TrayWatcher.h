#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <QStringList>

// The watcher side of a desktop's tray: it owns the watcher name on the session bus, keeps the
// items that register until their service leaves the bus, and announces both on the bus, where
// the host hears them as it would hear another process. Main thread only.
class TrayWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    explicit TrayWatcher(QDBusConnection bus, QObject* parent = nullptr);

    // False when the name is taken or the object cannot be exported.
    [[nodiscard]] bool publish();

    [[nodiscard]] QStringList registeredItems() const { return items_; }
    [[nodiscard]] bool isHostRegistered() const { return !hosts_.isEmpty(); }
    [[nodiscard]] int protocolVersion() const { return 0; }

public Q_SLOTS:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message);
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString& service);

Q_SIGNALS:
    Q_SCRIPTABLE void StatusNotifierItemRegistered(const QString& item);
    Q_SCRIPTABLE void StatusNotifierItemUnregistered(const QString& item);
    Q_SCRIPTABLE void StatusNotifierHostRegistered();

private:
    void serviceLeft(const QString& service);

    QDBusConnection bus_;
    QDBusServiceWatcher owners_;
    QStringList items_;
    QStringList hosts_;
};
