#pragma once

#include "TestSupport/TestPatience.h"

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>

// A message bus of its own for one test, so that signals of tests running side by side on the
// session bus never mix. isRunning() is false when no bus daemon can be started; the test then
// skips. Connections made here are closed and the daemon stopped when it goes away.
class PrivateBus {
public:
    PrivateBus()
    {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        // A loaded machine may take long to start the daemon: a test skips only where there is none.
        if (!daemon_.waitForStarted(TestPatience::processMilliseconds))
            return;
        const QDeadlineTimer deadline(TestPatience::processMilliseconds);
        while (!daemon_.canReadLine() && daemon_.state() == QProcess::Running && !deadline.hasExpired())
            daemon_.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        for (const QString& name : names_)
            QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished(TestPatience::processMilliseconds);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    [[nodiscard]] bool isRunning() const { return !address_.isEmpty(); }
    // Ends the daemon, as when a login session ends: every client loses its connection.
    void stop()
    {
        daemon_.terminate();
        if (!daemon_.waitForFinished(TestPatience::processMilliseconds)) {
            daemon_.kill();
            daemon_.waitForFinished(TestPatience::processMilliseconds);
        }
    }
    // For a child process: its DBUS_SESSION_BUS_ADDRESS.
    [[nodiscard]] const QString& address() const { return address_; }

    // A separate client of the bus under a name unique to this bus.
    QDBusConnection client(const QString& name)
    {
        const QString unique = name + QStringLiteral("@") + address_;
        if (!names_.contains(unique))
            names_.append(unique);
        return QDBusConnection::connectToBus(address_, unique);
    }
    void disconnect(const QString& name) { QDBusConnection::disconnectFromBus(name + QStringLiteral("@") + address_); }

private:
    QProcess daemon_;
    QString address_;
    QStringList names_;
};
