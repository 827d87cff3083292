#pragma once

#include "NimbraAppTests/Shell/FakeUpdateService.h"
#include "NimbraAppTests/ViewModels/StoreTestSupport.h"
#include "NimbraAppTests/Views/Design/DesignTestSupport.h"

#include "NimbraApp/Analytics/AnalyticsTracker.h"
#include "NimbraApp/Shell/AppUpdater.h"
#include "NimbraApp/Shell/LaunchAtLogin.h"
#include "NimbraApp/ViewModels/AppLocalization.h"
#include "NimbraApp/Views/Design/CardSurface.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/LiquidGlassBackdrop.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraStatusKit/Monitor/SystemMonitor.h"

#include <QAbstractButton>
#include <QVBoxLayout>

#include <memory>

// An updater of the given availability; `service` is its mechanism while updates are available.
struct UpdaterFixture {
    FakeUpdateService* service = nullptr;
    std::unique_ptr<AppUpdater> updater;

    explicit UpdaterFixture(AppUpdater::Availability availability, const QString& version = QStringLiteral("1.4.2 (57)"),
                            bool checks = false)
    {
        updater = std::make_unique<AppUpdater>(availability, version, [this, checks](std::function<void()>) {
            auto made = std::make_unique<FakeUpdateService>();
            made->checks = checks;
            made->downloads = false;
            service = made.get();
            return made;
        });
    }
};

// A store over counting services in a temporary home, the preferences it shares with the
// localization object, the analytics tracker and a monitor that only carries the menu-bar settings
// (as the main program's does), and a window root whose design environment follows the
// localization object's language, as the main window's does.
class SettingsFixture {
public:
    explicit SettingsFixture(DetectedDeveloperEnvironment detected = {},
                             FullDiskAccessStatus access = FullDiskAccessStatus::granted, const QByteArray& ini = {})
        : preferences_(ini), calls(std::make_shared<ServiceCalls>())
    {
        DesignTest::useInterfaceFont();
        defaults = preferences_.open();
        HostActions host = HostActions::inert();
        for (const char* folder : {"Documents", "Desktop", "development"}) // the default scan folders
            home.folder(QLatin1String(folder));
        store = std::make_unique<CleanerStore>(countingServices(home.url(), calls, detected, std::nullopt, access), host, defaults);
        localization = std::make_unique<AppLocalization>(defaults, AppLanguage::english, [this](AppLanguage) { ++languageHooks; });
        // A build that can send, so the analytics switch is live; requests go nowhere.
        analytics = std::make_unique<AnalyticsTracker>(
            AnalyticsConfiguration::fromValues(QStringLiteral("G-TEST"), QStringLiteral("secret")), defaults,
            QStringLiteral("1.0"), true, [](const AnalyticsTracker::Request&) {});
        monitor = std::make_unique<SystemMonitor>(
            defaults, SystemMonitor::Configuration::withInterval(std::chrono::hours(1), false, AppLanguage::english,
                                                                 [] { return HardwareSensors{}; }));
        root = std::make_unique<LiquidGlassBackdrop>();
        auto* column = new QVBoxLayout(root.get());
        column->setContentsMargins(16, 16, 16, 16);
        design_ = DesignEnvironment::install(root.get());
        design_->setLanguage(localization->language());
        QObject::connect(localization.get(), &AppLocalization::languageChanged, root.get(),
                         [this] { design_->setLanguage(localization->language()); });
        finishTurn();
    }

    // Places `widget` in the window root, shows the root at the given size and lets the turn end.
    template <class Widget>
    Widget* place(Widget* widget, QSize size = {560, 900})
    {
        root->layout()->addWidget(widget);
        root->resize(size);
        root->show();
        finishTurn();
        DesignTest::settle();
        return widget;
    }

    // The language of the window (as the main window does when the localization changes).
    void showLanguage(AppLanguage language) { localization->setPlainLanguage(language); }
    void setAccessibility(const AccessibilitySettings& settings) { design_->setAccessibility(settings); }

    // A temporary folder (with its parents) inside the home.
    FileURL folder(const QString& relative) { return home.folder(relative); }

    FixtureHome home;

private:
    PreferencesFile preferences_;
    DesignEnvironment* design_ = nullptr;

public:
    std::shared_ptr<ServiceCalls> calls;
    std::shared_ptr<QSettings> defaults;
    int languageHooks = 0;
    std::unique_ptr<CleanerStore> store;
    std::unique_ptr<AppLocalization> localization;
    std::unique_ptr<AnalyticsTracker> analytics;
    std::unique_ptr<SystemMonitor> monitor;
    std::unique_ptr<LiquidGlassBackdrop> root;
};

// Presses a button the way a click does (press, release, clicked).
inline void press(QAbstractButton* button)
{
    ASSERT_NE(button, nullptr);
    button->click();
    finishTurn();
}

inline QString textOf(const QLabel* label)
{
    const auto* styled = qobject_cast<const StyledLabel*>(label);
    return styled != nullptr ? styled->fullText() : label->text();
}

// Every visible label below `root` shows its whole text: a wrapping one is as tall as its lines
// need and ends inside its card, a one-line one is as wide as its text.
inline void expectTextsFit(const QWidget& root)
{
    for (const StyledLabel* label : root.findChildren<StyledLabel*>()) {
        if (!label->isVisibleTo(&root) || textOf(label).isEmpty())
            continue;
        if (!label->wordWrap()) {
            EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(textOf(label)))
                << "cut: " << textOf(label).toStdString();
            continue;
        }
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << textOf(label).toStdString();
        const QWidget* card = label->parentWidget();
        while (card->parentWidget() != nullptr && !qobject_cast<const CardSurface*>(card))
            card = card->parentWidget();
        EXPECT_LE(label->mapTo(card, QPoint(0, label->height())).y(), card->height() - CardSurface::padding)
            << "inside its card: " << textOf(label).toStdString();
    }
}
