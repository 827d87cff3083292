/*
 * Fetches power device properties from UPower in two steps: one call lists the device paths, then
 * one call per path gets that device's properties. No answer at all is reported as none, whereas a
 * service that answers with no devices gives an empty list. The calls run one after another and
 * each blocks.
 */
#include "NimbraStatusKit/Readers/UPowerBatteryReport.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {

const QString service = QStringLiteral("org.freedesktop.UPower");
const QString devicePath = QStringLiteral("/org/freedesktop/UPower");
const QString deviceInterface = QStringLiteral("org.freedesktop.UPower.Device");
// The limit is per call: with three devices there are four calls, so the worst case is 20 seconds.
constexpr int timeLimitMs = 5000;

std::optional<QList<QDBusObjectPath>> enumerateDevices(const QDBusConnection& bus)
{
    // The service name is passed a second time as the interface name, because the two are the same
    // string for the UPower root object.
    const QDBusMessage call = QDBusMessage::createMethodCall(service, devicePath, service, QStringLiteral("EnumerateDevices"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeLimitMs);
    // A timeout or a D-Bus error comes back as a message of another type, so this one test covers
    // both.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    QList<QDBusObjectPath> paths;
    const QDBusArgument argument = reply.arguments().constFirst().value<QDBusArgument>();
    argument >> paths;
    return paths;
}

std::optional<QVariantMap> deviceProperties(const QDBusConnection& bus, const QDBusObjectPath& path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path.path(), QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("GetAll"));
    call << deviceInterface;
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeLimitMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    QVariantMap properties;
    const QDBusArgument argument = reply.arguments().constFirst().value<QDBusArgument>();
    argument >> properties;
    return properties;
}

} // namespace

namespace UPowerBatteryReport {

std::optional<SystemProfilerBatteryReader::DeviceList> devices(const QDBusConnection& bus)
{
    if (!bus.isConnected())
        return std::nullopt;
    const auto paths = enumerateDevices(bus);
    if (!paths)
        return std::nullopt;
    SystemProfilerBatteryReader::DeviceList list;
    for (const QDBusObjectPath& path : *paths) {
        // A device that fails to answer, for example because it was unplugged after the listing,
        // is left out and the others are kept.
        if (auto properties = deviceProperties(bus, path))
            list.append(std::move(*properties));
    }
    return list;
}

SystemProfilerBatteryReader::Source liveSource()
{
    // The bus is obtained when the source is called, not when it is created.
    return [] { return devices(QDBusConnection::systemBus()); };
}

} // namespace UPowerBatteryReport
