#pragma once

#include "NimbraApp/Analytics/AnalyticsTracker.h"
#include "NimbraApp/Shell/AppUpdater.h"
#include "NimbraApp/ViewModels/AppLocalization.h"
#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraStatusKit/Monitor/SystemMonitor.h"

#include <QSettings>

#include <functional>
#include <memory>

// The shared objects of the main program, built once at start and then owned by the application
// delegate for the life of the program. The store, the monitor and the localization object are
// required (the delegate stops the program at once without one); analytics and the updater may be
// null while they are not part of the build.
struct AppLaunchDependencies {
    std::shared_ptr<QSettings> defaults; // shared with the menu-bar helper
    std::unique_ptr<CleanerStore> store;
    std::unique_ptr<SystemMonitor> monitor; // carries the menu-bar settings; never samples here
    std::unique_ptr<AnalyticsTracker> analytics;
    std::unique_ptr<AppLocalization> localization;
    std::unique_ptr<AppUpdater> updater;

    // What a language the user chose does beyond the window: the monitor takes it, the
    // helper is told to reload, and the change is counted (when there is a tracker). Both
    // outlive the hook.
    [[nodiscard]] static AppLocalization::LanguageChangeHook languageChangeHook(SystemMonitor& monitor,
                                                                                AnalyticsTracker* analytics,
                                                                                std::function<void()> postSettingsChanged);
};
