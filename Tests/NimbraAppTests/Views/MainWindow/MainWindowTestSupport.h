#pragma once

#include "NimbraApp/Shell/MainWindowVisibility.h"
#include "NimbraApp/ViewModels/AppLocalization.h"
#include "NimbraStatusKit/Monitor/SystemMonitor.h"
#include "NimbraAppTests/ViewModels/StoreTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLocale>
#include <QWidget>

#include <memory>

// A monitor that only carries the menu-bar settings kept in `defaults`: it reads no sensor and
// samples once an hour at most.
inline std::unique_ptr<SystemMonitor> settingsOnlyMonitor(std::shared_ptr<QSettings> defaults)
{
    return std::make_unique<SystemMonitor>(
        std::move(defaults), SystemMonitor::Configuration::withInterval(std::chrono::hours(1), false, AppLanguage::english,
                                                                        [] { return HardwareSensors{}; }));
}

// A store over counting services, its preferences, an English localization object and a monitor
// carrying the menu-bar settings, for the widgets of the main window.
struct WindowFixture {
    FixtureHome home;
    PreferencesFile preferences;
    std::shared_ptr<ServiceCalls> calls = std::make_shared<ServiceCalls>();
    std::optional<VolumeSpaceSnapshot> volume;
    CleanerServices services = countingServices(home.url(), calls);
    std::unique_ptr<CleanerStore> store;
    std::unique_ptr<AppLocalization> localization;
    std::unique_ptr<SystemMonitor> monitor;
    MainWindowVisibility visibility;

    WindowFixture() { QLocale::setDefault(QLocale::c()); }
    ~WindowFixture() { QLocale::setDefault(QLocale::system()); }

    CleanerStore& makeStore()
    {
        store = std::make_unique<CleanerStore>(services, HostActions::inert(), preferences.open());
        localization = std::make_unique<AppLocalization>(preferences.open(), AppLanguage::english);
        monitor = settingsOnlyMonitor(preferences.open());
        return *store;
    }
};

// The texts of every label below a widget, in creation order.
inline QStringList labelTexts(const QWidget& root)
{
    QStringList texts;
    for (const QLabel* label : root.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// Runs the event loop for a while, for checks that something did not happen.
inline void letEventsRun(int milliseconds = 50)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents();
    }
}
