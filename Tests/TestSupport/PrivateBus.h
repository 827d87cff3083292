#pragma once

#include "TestSupport/TestPatience.h"

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <sys/un.h>

// A message bus of its own for one test, so that signals of tests running side by side on the
// session bus never mix. isRunning() is false when no bus daemon can be started; the test then
// skips. Connections made here are closed and the daemon stopped when it goes away.
class PrivateBus {
public:
    PrivateBus()
    {
        QStringList arguments{QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")};
        // Its socket in the test process's temporary folder rather than in /tmp, as the session
        // configuration has it: one left behind is seen there and removed with the folder. A path
        // too long for a socket ("/dbus-" and ten letters are added) keeps /tmp.
        const QString folder = QDir::tempPath();
        if (QFile::encodeName(folder).size() + 16 < qsizetype(sizeof(sockaddr_un::sun_path)))
            arguments << QStringLiteral("--address=unix:tmpdir=") + folder;
        daemon_.start(QStringLiteral("dbus-daemon"), arguments);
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
        // Asked to end, the daemon removes its socket; killed, it leaves it behind.
        if (daemon_.state() != QProcess::NotRunning)
            stop();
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
