#pragma once

#include "TrayHost/TrayHostItem.h"

#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QString>

#include <map>
#include <memory>

// The host side of a desktop's tray, on a connection of its own: it owns a host name, tells the
// watcher it is there, and shows every item the watcher lists or announces (a TrayHostItem each)
// (the items that leave stay listed with what was read from them). Main thread only.
class TrayHost : public QObject {
    Q_OBJECT
public:
    explicit TrayHost(QDBusConnection bus, QObject* parent = nullptr);

    // Takes the host name and asks the watcher for its items; false when the name is taken.
    [[nodiscard]] bool start();
    // Every item that registered, by name, those that left the bus among them.
    [[nodiscard]] const std::map<QString, std::unique_ptr<TrayHostItem>>& items() const { return items_; }
    [[nodiscard]] bool hasLeft(const QString& item) const { return left_.contains(item); }

Q_SIGNALS:
    void itemShown(const QString& item);

private Q_SLOTS:
    void itemRegistered(const QString& item);
    void itemUnregistered(const QString& item);

private:
    QDBusConnection bus_;
    std::map<QString, std::unique_ptr<TrayHostItem>> items_;
    QSet<QString> left_;
};
