#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraStatusKit/Tray/StatusBarController.h"
#include "NimbraStatusKit/Tray/StatusItem.h"
#include "NimbraStatusKit/Monitor/SystemMonitor.h"

#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The tray helper's start and stop. One helper runs per login session: at launch it ends at once
// when another helper of this session owns the helper's name on the session bus, or when the
// settings show no item; otherwise it builds the sampling monitor on the main program's preferences
// and the status-bar controller on the desktop's status area, then takes the name (so an owned
// name means a helper that is up and listening), and ends with its session (when the session bus
// goes away). It opens (or raises) the main program of the same session and quits both
// programs on the popovers' requests. GUI thread only.
class MenuBarAppDelegate : public QObject {
    Q_OBJECT
public:
    // Where the main program's window opens: the screen it showed last, or the Overview (the
    // disk popover's "Free Up…").
    enum class MainScreen { lastShown, overview };

    // What the helper does to the desktop; the live record does it for real.
    struct Platform {
        // This program's identifier; single instance is the ownership of its name on the session bus.
        QString ownBundleID;
        // False when the name is taken or there is no bus.
        std::function<bool(const QString& bundleID)> claimInstance;
        // Whether a program of this session owns the name.
        std::function<bool(const QString& bundleID)> isApplicationRunning;
        std::function<std::shared_ptr<QSettings>(const QString& mainBundleID)> sharedDefaults;
        std::function<std::unique_ptr<SystemMonitor>(std::shared_ptr<QSettings> defaults)> makeMonitor;
        std::function<std::unique_ptr<StatusBar>()> makeStatusBar;
        std::function<StatusBarController::Link(std::shared_ptr<QSettings> defaults)> link;
        // Ends the event loop; the program then exits.
        std::function<void()> terminate;
        // Calls the handler once when the session ends, for as long as the returned object lives.
        std::function<std::unique_ptr<QObject>(std::function<void()> onEnd)> watchSessionEnd;
        // The main program next to this one (or installed), none when it cannot be found.
        std::function<std::optional<FileURL>(const QString& mainBundleID)> locateMainApp;
        // Asks the running main program to show its window on the screen; false when nobody answered.
        std::function<bool(const QString& mainBundleID, MainScreen screen)> activate;
        std::function<void(const FileURL& executable, const QStringList& arguments)> startDetached;
        std::function<void(const QString& notification)> post;

        [[nodiscard]] static Platform live();
    };

    explicit MenuBarAppDelegate(Platform platform, QObject* parent = nullptr);
    ~MenuBarAppDelegate() override;

    // Call once from the running event loop.
    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    // Brings the main program of this session to the front, starting it when it does not run.
    void openMainApp(MainScreen screen = MainScreen::lastShown);
    // Asks the running main program of this session to quit completely (it then tells the helper
    // to exit); without one the helper ends itself.
    void quitAll();
    // Whether the main program runs in this session: it owns its name on the session bus. One run
    // by the user in another session does not answer here and does not count.
    [[nodiscard]] bool runningMainApplication(const QString& mainID) const;

    [[nodiscard]] SystemMonitor* monitor() const { return monitor_.get(); }
    [[nodiscard]] StatusBarController* controller() const { return controller_.get(); }
    [[nodiscard]] QString mainBundleID() const;

private:
    [[nodiscard]] std::optional<FileURL> mainExecutable() const;
    void sessionEnded();

    Platform platform_;
    std::unique_ptr<QObject> sessionWatch_;
    std::unique_ptr<SystemMonitor> monitor_;
    std::unique_ptr<StatusBar> statusBar_;
    std::unique_ptr<StatusBarController> controller_;
};
