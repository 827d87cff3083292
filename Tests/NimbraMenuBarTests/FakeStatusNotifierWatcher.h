#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QImage>
#include <QObject>
#include <QStringList>

#include <optional>

// The desktop's tray host as seen on the bus: it owns the watcher name, says a host is there, and
// keeps the items that register. Items that left the bus no longer count. For the tests that run
// the real helper on a private bus.
class FakeStatusNotifierWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registered)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    explicit FakeStatusNotifierWatcher(QDBusConnection bus) : bus_(std::move(bus)) {}

    [[nodiscard]] bool publish()
    {
        return bus_.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))
            && bus_.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                   QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportAllProperties);
    }

    [[nodiscard]] QStringList registered() const { return registered_; }
    [[nodiscard]] bool isHostRegistered() const { return true; }
    [[nodiscard]] int protocolVersion() const { return 0; }

    // The registered items whose service is still on the bus.
    [[nodiscard]] QStringList liveItems() const
    {
        QStringList live;
        for (const QString& service : registered_)
            if (bus_.interface()->isServiceRegistered(serviceName(service)))
                live << service;
        return live;
    }

    // The tooltip texts of the live items (title and text joined by a blank).
    [[nodiscard]] QStringList liveTooltips() const
    {
        QStringList tips;
        for (const QString& service : liveItems())
            tips << tooltip(service);
        return tips;
    }

    [[nodiscard]] QString tooltip(const QString& service) const
    {
        const QDBusArgument argument = property(service, QStringLiteral("ToolTip"));
        QString icon, title, text;
        argument.beginStructure();
        argument >> icon;
        (void)pixmaps(argument);
        argument >> title >> text;
        argument.endStructure();
        return (title + u' ' + text).trimmed();
    }

    // The largest picture an item offers.
    // Every size the item offers.
    [[nodiscard]] QList<QImage> iconPixmaps(const QString& service) const
    {
        return pixmaps(property(service, QStringLiteral("IconPixmap")));
    }

public Q_SLOTS:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message)
    {
        // An item may give its path alone; the sender is then its service.
        registered_ << (service.startsWith(u'/') ? message.service() + service : service);
    }
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString&) {}

private:
    static QString serviceName(const QString& item) { return item.section(u'/', 0, 0); }
    static QString objectPath(const QString& item)
    {
        const QString path = item.section(u'/', 1);
        return path.isEmpty() ? QStringLiteral("/StatusNotifierItem") : u'/' + path;
    }

    [[nodiscard]] QDBusArgument property(const QString& item, const QString& name) const
    {
        QDBusMessage get = QDBusMessage::createMethodCall(serviceName(item), objectPath(item),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << name;
        const QDBusMessage reply = bus_.call(get, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>();
    }

    // An array of (width, height, ARGB32 in network byte order).
    static QList<QImage> pixmaps(const QDBusArgument& argument)
    {
        QList<QImage> images;
        argument.beginArray();
        while (!argument.atEnd()) {
            int width = 0, height = 0;
            QByteArray data;
            argument.beginStructure();
            argument >> width >> height >> data;
            argument.endStructure();
            if (width <= 0 || width * height * 4 != data.size())
                continue;
            QImage image(width, height, QImage::Format_ARGB32);
            for (int i = 0; i < width * height; ++i) {
                const auto* p = reinterpret_cast<const uchar*>(data.constData()) + 4 * i;
                reinterpret_cast<QRgb*>(image.bits())[i] = qRgba(p[1], p[2], p[3], p[0]);
            }
            images << image;
        }
        argument.endArray();
        return images;
    }

    QDBusConnection bus_;
    QStringList registered_;
};
