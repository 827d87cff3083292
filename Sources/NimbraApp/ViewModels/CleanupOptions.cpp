/*
 * Builds the two callables through which a cleanup reaches the host; each holds its own copy of
 * the host actions.
 */
#include "NimbraApp/ViewModels/CleanupOptions.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace {

RunningAppsSnapshot captureOnGuiThread(const HostActions& host)
{
    auto* app = QCoreApplication::instance();
    // A blocking queued call to the current thread would deadlock, so the host is asked directly,
    // as it is without an application object.
    if (app == nullptr || QThread::currentThread() == app->thread())
        return host.captureRunningApps();
    RunningAppsSnapshot snapshot;
    QMetaObject::invokeMethod(
        app, [&host] { return host.captureRunningApps(); }, Qt::BlockingQueuedConnection, &snapshot);
    return snapshot;
}

} // namespace

RunningAppsProvider CleanupOptions::processProvider() const
{
    return [host = host] { return captureOnGuiThread(host); };
}

std::function<bool()> CleanupOptions::quitHandler() const
{
    return [host = host] { return host.quitDockerApp(); };
}
