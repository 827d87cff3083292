#pragma once

#include "NimbraCore/Models/FileURL.h"
#include "NimbraStatusKit/StatusBarController.h"
#include "NimbraStatusKit/StatusItem.h"
#include "NimbraStatusKit/SystemMonitor.h"

#include <QObject>
#include <QSettings>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The menu-bar helper's start and stop. At launch it ends at once when another helper runs or
// when the settings show no item; otherwise it builds the sampling monitor on the main program's
// preferences and the status-bar controller on the desktop's status area. It opens (or raises)
// the main program and quits both programs on the popovers' requests. GUI thread only.
class MenuBarAppDelegate : public QObject {
    Q_OBJECT
public:
    // What the helper does to the desktop; the live record does it for real.
    struct Platform {
        // This program's identifier; single instance is the ownership of its bus name.
        QString ownBundleID;
        // False when the name is taken or there is no bus.
        std::function<bool(const QString& bundleID)> claimInstance;
        std::function<bool(const QString& bundleID)> isApplicationRunning;
        std::function<std::shared_ptr<QSettings>(const QString& mainBundleID)> sharedDefaults;
        std::function<std::unique_ptr<SystemMonitor>(std::shared_ptr<QSettings> defaults)> makeMonitor;
        std::function<std::unique_ptr<StatusBar>()> makeStatusBar;
        std::function<StatusBarController::Link(std::shared_ptr<QSettings> defaults)> link;
        // Ends the event loop; the program then exits.
        std::function<void()> terminate;
        // The main program next to this one (or installed), none when it cannot be found.
        std::function<std::optional<FileURL>(const QString& mainBundleID)> locateMainApp;
        std::function<bool(const FileURL& executable)> isExecutableRunning;
        // Asks the running main program to show its window; false when nobody answered.
        std::function<bool(const QString& mainBundleID)> activate;
        std::function<void(const FileURL& executable)> startDetached;
        std::function<void(const QString& notification)> post;

        [[nodiscard]] static Platform live();
    };

    explicit MenuBarAppDelegate(Platform platform, QObject* parent = nullptr);
    ~MenuBarAppDelegate() override;

    // Call once from the running event loop.
    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    // Brings the main program to the front, starting it when it does not run.
    void openMainApp();
    // Asks a running main program to quit completely (it then tells the helper to exit); without
    // one the helper ends itself.
    void quitAll();
    // By identifier, else by executable.
    [[nodiscard]] bool runningMainApplication(const QString& mainID, const std::optional<FileURL>& executable) const;

    [[nodiscard]] SystemMonitor* monitor() const { return monitor_.get(); }
    [[nodiscard]] StatusBarController* controller() const { return controller_.get(); }
    [[nodiscard]] QString mainBundleID() const;

private:
    [[nodiscard]] std::optional<FileURL> mainExecutable() const;

    Platform platform_;
    std::unique_ptr<SystemMonitor> monitor_;
    std::unique_ptr<StatusBar> statusBar_;
    std::unique_ptr<StatusBarController> controller_;
};
