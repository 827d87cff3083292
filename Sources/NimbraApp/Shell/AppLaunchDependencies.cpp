/*
 * Builds the closure run on a language change, which updates the monitor, then posts the change,
 * then counts it if there is a tracker.
 */
#include "NimbraApp/Shell/AppLaunchDependencies.h"

AppLocalization::LanguageChangeHook AppLaunchDependencies::languageChangeHook(SystemMonitor& monitor,
                                                                             AnalyticsTracker* analytics,
                                                                             std::function<void()> postSettingsChanged)
{
    // Only the post callback is owned by the closure; the monitor and tracker are borrowed.
    return [&monitor, analytics, post = std::move(postSettingsChanged)](AppLanguage language) {
        monitor.setLanguage(language);
        post();
        if (analytics)
            analytics->track(QStringLiteral("app_language_changed"),
                             {{QStringLiteral("app_language"), AnalyticsParamValue::string(language.rawValue())}});
    };
}
