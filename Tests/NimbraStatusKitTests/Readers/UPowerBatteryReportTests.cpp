/*
 * Asks for battery data over a private message bus on which fake objects answer under UPower's
 * names. The service lists device paths, the report reads each device's properties, and the
 * battery parser turns them into one record. The fakes live on the test's thread, which has to
 * keep its event loop running while the blocking request waits on a worker thread. Without a bus
 * daemon the tests are skipped.
 */
#include "NimbraStatusKit/Readers/UPowerBatteryReport.h"

#include "TestSupport/EventLoopWait.h"
#include "TestSupport/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>

#include <gtest/gtest.h>

#include <future>

namespace {

// The parts of the power service the report asks for.
class FakePowerService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UPower")
public:
    QList<QDBusObjectPath> paths;

public Q_SLOTS:
    // Reached over the bus by its slot name, so the spelling must match UPower's method.
    QList<QDBusObjectPath> EnumerateDevices() { return paths; }
};

// Qt answers property requests straight from the fields below, under the interface named in the
// class info.
class FakePowerDevice : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UPower.Device")
    Q_PROPERTY(uint Type MEMBER type)
    Q_PROPERTY(bool PowerSupply MEMBER powerSupply)
    Q_PROPERTY(bool IsPresent MEMBER isPresent)
    Q_PROPERTY(double Capacity MEMBER capacity)
    Q_PROPERTY(int ChargeCycles MEMBER chargeCycles)
public:
    // UPower's numbering: 1 is line power and 2 is a battery.
    uint type = 0;
    bool powerSupply = true;
    bool isPresent = true;
    double capacity = 0;
    // UPower reports -1 when the cycle count is unknown; the adapter keeps this value.
    int chargeCycles = -1;
};

// The report blocks, as it does on its worker; the bus is served by this thread meanwhile.
template <class Call>
auto onWorker(Call call)
{
    // Called on this thread, the request would block the very event loop that has to answer it.
    auto future = std::async(std::launch::async, call);
    // A zero wait just polls the future, so events are handled between checks.
    EXPECT_TRUE(waitUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return future.get();
}

} // namespace

TEST(UPowerBatteryReport, ReadsTheDevicesThePowerServiceLists)
{
    PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no message bus daemon";
    QDBusConnection server = bus.client(QStringLiteral("power-service"));
    FakePowerService service;
    FakePowerDevice adapter;
    adapter.type = 1;
    FakePowerDevice battery;
    battery.type = 2;
    battery.capacity = 91.6;
    battery.chargeCycles = 233;
    service.paths = {QDBusObjectPath("/org/freedesktop/UPower/devices/line_power_AC"),
                     QDBusObjectPath("/org/freedesktop/UPower/devices/battery_BAT0")};
    ASSERT_TRUE(server.registerObject("/org/freedesktop/UPower", &service, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(server.registerObject(service.paths[0].path(), &adapter, QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(server.registerObject(service.paths[1].path(), &battery, QDBusConnection::ExportAllProperties));
    // The name is claimed after the objects are registered, so whoever finds the service also
    // finds its devices.
    ASSERT_TRUE(server.registerService("org.freedesktop.UPower"));

    const QDBusConnection client = bus.client(QStringLiteral("report"));
    const auto devices = onWorker([&] { return UPowerBatteryReport::devices(client); });
    ASSERT_TRUE(devices);
    // The adapter is in the raw list too; it is the parser below that picks the battery.
    ASSERT_EQ(devices->size(), 2);
    EXPECT_EQ(devices->at(1).value("Capacity").toDouble(), 91.6);
    // 91.6 % is rounded to 92, and the condition is unknown because none of the properties offered
    // states it.
    EXPECT_EQ(SystemProfilerBatteryReader::parse(*devices), SystemProfilerBatteryInfo(92, BatteryCondition::unknown, 233));
}

TEST(UPowerBatteryReport, NoServiceOrNoBusGivesNothing)
{
    PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no message bus daemon";
    const QDBusConnection client = bus.client(QStringLiteral("report"));
    // The bus runs but nobody owns UPower's name, so the call fails and gives nothing.
    EXPECT_FALSE(onWorker([&] { return UPowerBatteryReport::devices(client); }));
    // No worker is needed: a connection that was never made has no reply to wait for.
    EXPECT_FALSE(UPowerBatteryReport::devices(QDBusConnection(QStringLiteral("never-connected"))));
}

#include "UPowerBatteryReportTests.moc"
