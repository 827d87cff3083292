#pragma once

#include <QDBusConnection>
#include <QObject>

#include <functional>

// Tells the helper that its login session ended: the connection to the session bus was lost (the
// bus daemon went away, as at a logout that leaves the X server running or when a dbus-run-session
// ends). A display that closes ends the program from inside Qt already: the platform plugin exits
// when its connection breaks. Lives on the GUI thread; the handler runs there once, from a queued
// call, also when the connection was lost before the watcher was made. A bus that is not connected
// at all is not watched (the helper then has no session to follow).
class SessionEndWatcher : public QObject {
    Q_OBJECT
public:
    SessionEndWatcher(QDBusConnection bus, std::function<void()> onEnd, QObject* parent = nullptr);

    [[nodiscard]] bool isWatching() const { return watching_; }

public Q_SLOTS:
    void busDisconnected();

private:
    std::function<void()> onEnd_;
    bool watching_ = false;
};
