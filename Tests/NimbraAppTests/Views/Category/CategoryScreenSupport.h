/*
 * Drives widgets with synthetic input, records signal emissions, and sets up a category screen
 * over a store with fake services. The input helpers use sendEvent, so a widget's handlers have
 * run by the time a helper returns. A screen test makes the fixture, calls fillScanResult to
 * publish the fixed categories, then makeScreen for one kind. What the screen asks of the host or
 * the main window ends up in a list and a counter that the callbacks and the test share through
 * shared_ptr.
 */
#pragma once

#include "NimbraApp/ViewModels/AppLocalization.h"
#include "NimbraApp/Views/Category/CategoryDetailView.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraAppTests/ViewModels/StoreTestSupport.h"
#include "NimbraAppTests/Views/Category/CategoryTestSupport.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

namespace CategoryTestInput {

// A left click at a point of the widget: press and release, as the window system sends them.
inline void click(QWidget* widget, QPoint at)
{
    // Handlers may read either position, so both come from the one widget point. The events can
    // live on the stack because sendEvent delivers at once and takes no ownership.
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    // A release names the button that went up but lists none as still held, which is how Qt
    // reports buttons() after the change.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// The centre depends on the current size, so the widget must be laid out first: one of 100 by 40
// is clicked at (49, 19).
inline void click(QWidget* widget) { click(widget, widget->rect().center()); }

// The pointer entering the widget and moving to a point (hover tracking included).
inline void hover(QWidget* widget, QPoint at)
{
    const QPointF local(at);
    QEnterEvent enter(local, local, QPointF(widget->mapToGlobal(at)));
    QCoreApplication::sendEvent(widget, &enter);
    QHoverEvent move(QEvent::HoverMove, local, QPointF(widget->mapToGlobal(at)), local);
    QCoreApplication::sendEvent(widget, &move);
    // QApplication discards a move with no button held unless the widget has mouse tracking on, so
    // the hover event above is what reaches a widget that relies on hover alone.
    QMouseEvent mouse(QEvent::MouseMove, local, QPointF(widget->mapToGlobal(at)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &mouse);
}

// Typing the text key by key.
inline void type(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        // The key code is 0 and just the text is set, so code that compares key() finds no match.
        // A character outside the basic plane is two QChars and arrives as two presses.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

} // namespace CategoryTestInput

// Records each emission of a signal with its arguments.
template <class... Args>
class Recorder {
public:
    template <class Sender, class Signal>
    Recorder(const Sender* sender, Signal signal)
    {
        // The lambda captures this, so the connection must end with the recorder: context_ as the
        // receiver does that, and being declared after calls it is destroyed first.
        QObject::connect(sender, signal, &context_, [this](const Args&... args) { calls.emplace_back(args...); });
    }
    std::vector<std::tuple<Args...>> calls;

private:
    QObject context_;
};

// A store over fake services holding a fixed scan result, the screen's collaborators, and what
// the screen asked of the host and the main window.
class CategoryScreenFixture {
public:
    using K = CleanupCategoryKind;

    CategoryScreenFixture()
    {
        CleanerServices services = countingServices(home, std::make_shared<ServiceCalls>());
        // The Trash takes a moment to measure, as it does on a real disk.
        services.scanTrash = [scans = trashScans, summary = trashSummary()] {
            // The count rises after the delay, so a raised count means the wait is over. The
            // lambda holds its own share of the counter instead of capturing this, so it doesn't
            // depend on the fixture's lifetime.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            ++*scans;
            return summary;
        };
        HostActions host = HostActions::inert();
        host.revealInFinder = [revealed = revealed](const FileURL& url) { revealed->push_back(url); };
        store = std::make_unique<CleanerStore>(std::move(services), host, preferences.open());
        localization = std::make_unique<AppLocalization>(preferences.open(), AppLanguage::english);
    }

    // The fixed scan result: five app caches (two safe), Xcode data with grouped names, a large
    // file with a note, two docker items, and the Trash.
    void fillScanResult()
    {
        store->setCategories({
            makeSummary(K::xcodeAndSimulators,
                        {candidate({.category = K::xcodeAndSimulators, .name = "DerivedData / MyApp",
                                    .path = home.path() + "/Library/Developer/Xcode/DerivedData/MyApp-abc", .bytes = 2'400'000'000,
                                    .modified = QDateTime::currentDateTime().addDays(-2)}),
                         candidate({.category = K::xcodeAndSimulators, .name = "iOS DeviceSupport / 17.2",
                                    .path = home.path() + "/Library/Developer/Xcode/iOS DeviceSupport/17.2", .bytes = 5'100'000'000,
                                    .safety = SafetyLevel::caution, .note = "Needed to debug devices running this version."})}),
            makeSummary(K::appCaches, appCaches, {QStringLiteral("Cannot read /home/tester/.cache/locked: Permission denied")}),
            makeSummary(K::largeFiles, {candidate({.category = K::largeFiles, .name = "ubuntu.iso",
                                                   .path = home.path() + "/Downloads/ubuntu.iso", .bytes = 4'700'000'000,
                                                   .safety = SafetyLevel::caution, .modified = QDateTime::currentDateTime().addMonths(-7),
                                                   .note = "Personal file: check before deleting."})}),
            makeSummary(K::trash, trash),
            makeSummary(K::docker, {candidate({.category = K::docker, .name = "Unused images", .path = "/var/lib/docker",
                                               .bytes = 3'000'000'000, .safety = SafetyLevel::caution,
                                               .method = DeletionMethod::cliPrune, .action = CliCleanupAction::dockerSafePrune()})}),
        });
        finishTurn();
    }

    // The measured Trash is empty while fillScanResult publishes two Trash items, so a test can
    // tell a finished Trash scan from the filled-in result.
    [[nodiscard]] static CleanupCategorySummary trashSummary() { return makeSummary(K::trash, {}); }

    std::unique_ptr<CategoryDetailView> makeScreen(CleanupCategoryKind kind)
    {
        // The screen gets plain pointers to the store and the localization, which the fixture
        // owns, so the fixture has to outlive the screen.
        auto screen = std::make_unique<CategoryDetailView>(store.get(), kind, localization.get(), store->host(),
                                                           [reviews = reviews] { ++*reviews; });
        DesignContext context;
        // The language is read once, at this point; call setLanguage before makeScreen for a
        // context that starts in another language.
        context.language = localization->language();
        CategoryDetailView::provideDesignServices(context);
        DesignEnvironment::install(screen.get())->setContext(context);
        return screen;
    }

    void setLanguage(AppLanguage language)
    {
        localization->setPlainLanguage(language);
        finishTurn();
    }

    // Declared ahead of appCaches and trash because their default initializers build paths from
    // it, and members are initialized in declaration order.
    const FileURL home = FileURL::fromPath(QStringLiteral("/home/tester"));
    PreferencesFile preferences;
    std::shared_ptr<std::atomic<int>> trashScans = std::make_shared<std::atomic<int>>(0); // counted on the worker
    std::shared_ptr<std::vector<FileURL>> revealed = std::make_shared<std::vector<FileURL>>();
    std::shared_ptr<int> reviews = std::make_shared<int>(0);
    // Declared after preferences, like the localization, so both are destroyed before the object
    // they opened their settings from.
    std::unique_ptr<CleanerStore> store;
    std::unique_ptr<AppLocalization> localization;

    // The five rows add up to 4,095,000,000 bytes. Google Chrome and pip keep the default safe
    // level, 1,560,000,000 bytes together, and Homebrew downloads is the one row with a
    // command-line action.
    std::vector<CleanupCandidate> appCaches{
        candidate({.category = K::appCaches, .name = "Google Chrome", .path = home.path() + "/.cache/google-chrome",
                   .bytes = 1'250'000'000, .subtitle = "Rebuilt by the browser", .modified = QDateTime::currentDateTime().addDays(-1)}),
        candidate({.category = K::appCaches, .name = "Spotify", .path = home.path() + "/.cache/spotify", .bytes = 640'000'000,
                   .safety = SafetyLevel::caution, .note = "Offline music will be downloaded again."}),
        candidate({.category = K::appCaches, .name = "pip", .path = home.path() + "/.cache/pip", .bytes = 310'000'000}),
        candidate({.category = K::appCaches, .name = "Thumbnails", .path = home.path() + "/.cache/thumbnails", .bytes = 95'000'000,
                   .safety = SafetyLevel::caution}),
        candidate({.category = K::appCaches, .name = "Homebrew downloads", .path = home.path() + "/.cache/Homebrew",
                   .bytes = 1'800'000'000, .safety = SafetyLevel::caution, .method = DeletionMethod::cliPrune,
                   .action = CliCleanupAction::brewCleanup()}),
    };
    std::vector<CleanupCandidate> trash{
        candidate({.category = K::trash, .name = "old-report.pdf", .path = home.path() + "/.local/share/Trash/files/old-report.pdf",
                   .bytes = 2'300'000, .method = DeletionMethod::permanent}),
        candidate({.category = K::trash, .name = "screenshots", .path = home.path() + "/.local/share/Trash/files/screenshots",
                   .bytes = 88'000'000, .method = DeletionMethod::permanent}),
    };
};
