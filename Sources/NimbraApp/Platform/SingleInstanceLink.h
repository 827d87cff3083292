#pragma once

#include "NimbraStatusKit/Link/MenuBarSync.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

// One main program per session. The first start owns the bus name of the main identifier and
// answers "reopen" calls, which a later start sends (the desktop's way of opening the program
// again) before it ends, and "showOverview" calls, which the tray helper's "Free Up…" sends. GUI
// thread only; the handlers run there.
class SingleInstanceLink : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.korvane.app.Main")
public:
    enum class Claim {
        owned,          // this process is the one instance
        heldElsewhere,  // another process owns the name
        unavailable,    // no session bus: run without the link
    };

    static inline const QString& objectPath = MenuBarSync::mainObjectPath;
    static inline const QString& interfaceName = MenuBarSync::mainInterface;

    using QObject::QObject;

    void setReopenHandler(std::function<void()> onReopen) { onReopen_ = std::move(onReopen); }
    void setShowOverviewHandler(std::function<void()> onShowOverview) { onShowOverview_ = std::move(onShowOverview); }

    Claim claim(const QString& mainBundleID, QDBusConnection bus = QDBusConnection::sessionBus());
    // True when the running instance took the request.
    static bool askRunningInstanceToReopen(const QString& mainBundleID,
                                           QDBusConnection bus = QDBusConnection::sessionBus());
    static bool askRunningInstanceToShowOverview(const QString& mainBundleID,
                                                 QDBusConnection bus = QDBusConnection::sessionBus());

public Q_SLOTS:
    Q_SCRIPTABLE void reopen();
    Q_SCRIPTABLE void showOverview();

private:
    std::function<void()> onReopen_;
    std::function<void()> onShowOverview_;
};
