#pragma once

#include <QObject>

#include <functional>
#include <memory>

// What the program needs of an update mechanism: a can-check flag with its change signal, the two
// automatic settings (kept by the mechanism itself, which may refuse a value), and a check action.
// GUI thread only.
class SoftwareUpdateService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] virtual bool canCheckForUpdates() const = 0;
    [[nodiscard]] virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool enabled) = 0;
    [[nodiscard]] virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool enabled) = 0;
    virtual void checkForUpdates() = 0;

Q_SIGNALS:
    void canCheckForUpdatesChanged();
};

// Builds the mechanism; it calls willRelaunch on the GUI thread just before it restarts the program.
using SoftwareUpdateServiceFactory = std::function<std::unique_ptr<SoftwareUpdateService>(std::function<void()> willRelaunch)>;
