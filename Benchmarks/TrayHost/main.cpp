// A stand-in for a desktop's tray, to measure the tray helper as a desktop runs it (plain virtual X
// servers have none): a watcher and a host on the session bus, each on a connection of its own. It
// prints "ready" once the watcher's name is owned, "shown <item>" when an item's first icon arrived,
// and, on SIGTERM or SIGINT, one line per item with what the host read from it, then ends.
#include "TrayHost/TrayHost.h"
#include "TrayHost/TrayWatcher.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

void printSummary(const TrayHost& host, QTextStream& out)
{
    for (const auto& [name, item] : host.items()) {
        const TrayHostItem::Counts& c = item->counts();
        out << "item " << name << (host.hasLeft(name) ? " (left)" : "") << ": " << c.iconReads << " icon reads, "
            << c.pictures << " pictures (" << c.pictureBytes / 1024 << " KiB, " << c.malformedPictures
            << " malformed, largest side " << item->iconSide() << "), " << c.tooltipReads << " tooltip reads, "
            << c.layoutReads << " menu layouts, " << c.otherReads << " other reads, " << c.errors
            << " errors; tooltip \"" << item->tooltip() << "\"\n";
    }
    out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    TrayWatcher watcher(QDBusConnection::sessionBus());
    if (!watcher.publish()) {
        std::fprintf(stderr, "TrayHost: cannot own the watcher name on the session bus\n");
        return 1;
    }
    TrayHost host(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tray-host")));
    if (!host.start()) {
        std::fprintf(stderr, "TrayHost: cannot own the host name on the session bus\n");
        return 1;
    }
    QObject::connect(&host, &TrayHost::itemShown, &host, [&out](const QString& item) {
        out << "shown " << item << '\n';
        out.flush();
    });
    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &application, [] {
        if (stopRequested)
            QCoreApplication::quit();
    });
    poll.start(100);
    out << "ready\n";
    out.flush();
    const int status = application.exec();
    printSummary(host, out);
    return status;
}
