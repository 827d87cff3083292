/*
 * Builds an application delegate on a recorded desktop, so that tests can launch, reopen and quit
 * it without touching the real one. The callbacks from platform() write to FakeDesktop's counters
 * and lists or read the values a test has set there; make() joins them with a store, monitor,
 * tracker and localization over one preferences file. These callbacks point back into the desktop
 * and the fixture, so the fixture must stay where it is and outlive the delegate: declare it
 * first.
 */
#pragma once

#include "NimbraApp/Shell/AppDelegate.h"
#include "NimbraAppTests/Views/MainWindow/MainWindowTestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <map>
#include <vector>

// The desktop as the delegate sees it, recorded.
struct FakeDesktop {
    // Read anew whenever the delegate asks, so a test can add flags up to the launch.
    QStringList arguments{QStringLiteral("Korvane")};
    int migrations = 0;
    std::vector<bool> syncs;
    bool helperFound = true; // the launcher calls the completion
    int helperTerminations = 0;
    std::map<QString, std::function<void()>> observers;
    // The pointers turn null when a window is deleted elsewhere, so the destructor does not delete
    // it twice and platform() leaves it out of its list.
    std::vector<QPointer<QWidget>> windows;
    QuitDuringCleanupAlert::Answer answer = QuitDuringCleanupAlert::Answer::keepRunning;
    std::vector<QuitDuringCleanupAlert> alerts;
    std::function<void()> onAlert; // runs while the alert is up
    int exits = 0;
    int opened = 0;

    ~FakeDesktop()
    {
        for (const auto& window : windows)
            delete window.data();
    }

    QWidget* addWindow(bool show = true)
    {
        auto* window = new QWidget;
        window->resize(400, 300);
        if (show)
            window->show();
        windows.emplace_back(window);
        return window;
    }

    AppDelegate::Platform platform()
    {
        AppDelegate::Platform p;
        p.arguments = [this] { return arguments; };
        p.migrateLegacyLoginItem = [this] { ++migrations; };
        p.wasLaunchedAsLoginItem = [](const QStringList& args) { return args.contains(QStringLiteral("--menu-bar-only")); };
        // The completion runs inside this call, before it returns, and not at all when helperFound
        // is false.
        p.syncHelper = [this](bool visible, const std::function<void()>& completion) {
            syncs.push_back(visible);
            if (completion && helperFound)
                completion();
        };
        p.terminateHelper = [this] { ++helperTerminations; };
        p.observeLink = [this](const QString& name, std::function<void()> handler) {
            observers[name] = std::move(handler);
            // The token's life is the observation: destroying it runs the lambda at once and takes
            // the name off the map. An empty map therefore shows that the delegate has let go of
            // its tokens.
            auto token = std::make_unique<QObject>();
            QObject::connect(token.get(), &QObject::destroyed, [this, name] { observers.erase(name); });
            return token;
        };
        p.windows = [this] {
            QWidgetList list;
            for (const auto& window : windows)
                if (window)
                    list << window.data();
            return list;
        };
        p.runQuitAlert = [this](const QuitDuringCleanupAlert& alert) {
            // Recorded before onAlert runs, so a quit requested from within finds this alert
            // already counted. The answer is read afterwards, which lets onAlert change it.
            alerts.push_back(alert);
            if (onAlert)
                onAlert();
            return answer;
        };
        p.exitEventLoop = [this] { ++exits; };
        p.brandIcon = [] { return std::optional<QIcon>(); };
        p.setApplicationIcon = [](const QIcon&) {};
        return p;
    }

    // Plays a notification from the other program. A name without an observer fails the test and
    // leaves this function, but the calling test goes on.
    void post(const QString& notification)
    {
        const auto found = observers.find(notification);
        ASSERT_NE(found, observers.end()) << notification.toStdString();
        found->second();
    }
};

struct DelegateFixture {
    FixtureHome home;
    PreferencesFile preferences;
    std::shared_ptr<ServiceCalls> calls = std::make_shared<ServiceCalls>();
    // Built from home and calls, which must stay declared above it. A test that replaces one
    // service does so before make(), which passes them to the store.
    CleanerServices services = countingServices(home.url(), calls);
    FakeDesktop desktop;
    std::vector<QString> events;
    int settingsPosts = 0;

    std::unique_ptr<AppDelegate> make(const QByteArray& ini = {})
    {
        // The block closes the file, and so writes it out, before the settings are opened on it.
        // An empty ini writes nothing and leaves the defaults in force.
        if (!ini.isEmpty()) {
            QFile file(preferences.path());
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(ini);
        }
        AppLaunchDependencies d;
        d.defaults = preferences.open();
        d.store = std::make_unique<CleanerStore>(services, HostActions::inert(), d.defaults);
        d.monitor = std::make_unique<SystemMonitor>(
            d.defaults, SystemMonitor::Configuration::withInterval(std::chrono::seconds(2), false, AppLanguage::english, [] {
                return HardwareSensors{};
            }));
        d.analytics = std::make_unique<AnalyticsTracker>(
            AnalyticsConfiguration::fromValues(QStringLiteral("G-TEST"), QStringLiteral("secret")), d.defaults,
            QStringLiteral("1.0"), true, [this](const AnalyticsTracker::Request& request) {
                const QJsonObject body = QJsonDocument::fromJson(request.body).object();
                // Keeps the name of the first event in a request, which is what the tests compare.
                events.push_back(body[QStringLiteral("events")].toArray().at(0).toObject()[QStringLiteral("name")].toString());
            });
        // Comes after the monitor and the tracker because the hook refers to both. Moving the
        // dependencies into the delegate later moves the owning pointers, not these objects, so
        // the references hold.
        d.localization = std::make_unique<AppLocalization>(
            d.defaults, AppLanguage::english,
            AppLaunchDependencies::languageChangeHook(*d.monitor, d.analytics.get(), [this] { ++settingsPosts; }));
        d.updater = std::make_unique<AppUpdater>(AppUpdater::Availability::unconfigured, QStringLiteral("1.0"));
        auto delegate = std::make_unique<AppDelegate>(std::move(d), desktop.platform());
        // A later registration by a test takes this opener's place; an empty one leaves the
        // delegate without any.
        delegate->registerMainWindowOpener([this] {
            ++desktop.opened;
            desktop.addWindow();
        });
        return delegate;
    }
};
