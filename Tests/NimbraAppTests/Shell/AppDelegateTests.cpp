/*
 * Takes the delegate through launch, reopening, hiding its window, quitting and changes of
 * language, and checks what the recorded desktop was asked to do. Launching leaves work to the
 * event loop, so checks made before letEventsRun() see the state in between and those after it the
 * result. Quitting turns on two things a test sets: whether the store is cleaning, and what the
 * alert answers. A quit posted by the helper also stops the helper, once the quit goes through.
 */
#include "AppDelegateTestSupport.h"
#include "NimbraApp/Platform/WindowEventSource.h"
#include "NimbraStatusKit/Link/MenuBarSync.h"
#include "TestSupport/EventLoopWait.h"
#include "TestSupport/ThreadGate.h"

#include <gtest/gtest.h>

#include <atomic>

TEST(AppDelegate, MenuBarOnlyLaunchStartsTheHelperWhenItHasItemsAndQuitsWithoutAWindow)
{
    struct Case {
        QByteArray ini;
        std::vector<bool> syncs;
    };
    // A menu bar that is switched off or has an empty item list needs no helper, so no sync is
    // expected. With no settings written the defaults apply, and these do have items: one sync
    // with true.
    const Case cases[] = {
        {"[General]\nnimbra.menuBar.enabled=false\n", {}},
        {"[General]\nnimbra.menuBar.items=\n", {}},
        {"", {true}},
    };
    for (const auto& c : cases) {
        DelegateFixture fixture;
        // This is the argument by which the recorded desktop recognises a login launch.
        fixture.desktop.arguments << QStringLiteral("--menu-bar-only");
        auto delegate = fixture.make(c.ini);
        delegate->applicationDidFinishLaunching();
        letEventsRun();
        EXPECT_EQ(fixture.desktop.migrations, 1);
        EXPECT_EQ(fixture.desktop.syncs, c.syncs) << c.ini.toStdString();
        EXPECT_EQ(fixture.desktop.exits, 1);
        EXPECT_EQ(fixture.desktop.opened, 0);
        EXPECT_TRUE(fixture.events.empty()) << "no app_open on this path";
        EXPECT_TRUE(fixture.desktop.observers.empty());
    }
}

TEST(AppDelegate, NormalLaunchOpensExactlyOneWindowWhicheverRegistersFirst)
{
    DelegateFixture fixture;
    auto delegate = fixture.make();
    delegate->applicationDidFinishLaunching();
    // make() has already registered an opener, so this is the second, arriving after the launch
    // but before events run. The two must still lead to one window between them.
    delegate->registerMainWindowOpener([&fixture] {
        ++fixture.desktop.opened;
        fixture.desktop.addWindow();
    });
    // Launching only marks the window as owed; the event loop opens it.
    EXPECT_TRUE(delegate->isMainWindowPendingAtLaunch());
    letEventsRun();
    EXPECT_EQ(fixture.desktop.opened, 1);
    EXPECT_FALSE(delegate->isMainWindowPendingAtLaunch());
    EXPECT_EQ(fixture.desktop.syncs, std::vector<bool>{true});
    EXPECT_EQ(fixture.events, std::vector<QString>{QStringLiteral("app_open")});
    // One observer for the helper's quit request and one for changed settings, the two
    // notifications the tests below post.
    EXPECT_EQ(fixture.desktop.observers.size(), 2u);
    EXPECT_EQ(fixture.desktop.exits, 0);

    DelegateFixture late;
    auto second = late.make();
    // Takes back the opener that make() registered, so that the launch finds none.
    second->registerMainWindowOpener({});
    second->applicationDidFinishLaunching();
    letEventsRun();
    EXPECT_EQ(late.desktop.opened, 0) << "no opener yet: the window stays owed";
    EXPECT_TRUE(second->isMainWindowPendingAtLaunch());
    // Registering an opener is enough to settle the owed window; no second launch is needed.
    second->registerMainWindowOpener([&late] {
        ++late.desktop.opened;
        late.desktop.addWindow();
    });
    letEventsRun();
    EXPECT_EQ(late.desktop.opened, 1);
}

TEST(AppDelegate, ReopenRestoresAMinimisedWindowOrOpensANewOne)
{
    DelegateFixture fixture;
    auto delegate = fixture.make();
    QWidget* window = fixture.desktop.addWindow();
    // True means a main window is already visible and there is nothing to do. False means the
    // delegate has dealt with the request itself, by restoring a window or opening one.
    EXPECT_TRUE(delegate->applicationShouldHandleReopen());
    EXPECT_EQ(fixture.desktop.opened, 0);

    window->showMinimized();
    EXPECT_FALSE(delegate->hasVisibleMainWindow()) << "a minimised window does not count";
    EXPECT_FALSE(delegate->applicationShouldHandleReopen());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(fixture.desktop.opened, 0);

    // Closing hides the widget without deleting it, so it is still in the desktop's list. Unlike a
    // minimised window it is not brought back: a new one is opened.
    window->close();
    EXPECT_FALSE(delegate->applicationShouldHandleReopen());
    EXPECT_EQ(fixture.desktop.opened, 1);
}

TEST(AppDelegate, HidingTheLastMainWindowReleasesIdleStateAndShowingItMarksItVisible)
{
    DelegateFixture fixture;
    auto delegate = fixture.make();
    delegate->applicationDidFinishLaunching();
    letEventsRun();
    MainWindowVisibility& visibility = delegate->mainWindowVisibility();
    ASSERT_EQ(fixture.desktop.windows.size(), 1u);
    QWidget* window = fixture.desktop.windows.front();
    // Emitted by hand, so the test does not depend on the window system giving the window focus.
    Q_EMIT delegate->windowEvents().windowDidBecomeMain(window);
    EXPECT_TRUE(waitUntil([&] { return visibility.isVisible(); }));

    CleanerStore& store = delegate->store();
    // The categories stand for the idle state: they must outlast the dialog and be gone once the
    // window is hidden.
    store.setCategories({makeSummary(CleanupCategoryKind::appLogs, {makeCandidate(CleanupCategoryKind::appLogs, 5, SafetyLevel::safe)})});
    // The dialog is a child of the main window and not in the desktop's window list, so its
    // closing must not pass for that of a main window.
    QWidget* dialog = new QWidget(window, Qt::Dialog);
    dialog->show();
    dialog->close();
    letEventsRun();
    EXPECT_TRUE(visibility.isVisible()) << "another window closing changes nothing";
    EXPECT_FALSE(store.categories().empty());

    window->showMinimized();
    EXPECT_TRUE(waitUntil([&] { return !visibility.isVisible(); }));
    EXPECT_TRUE(store.categories().empty()) << "the idle state was released";

    window->showNormal();
    EXPECT_TRUE(waitUntil([&] { return visibility.isVisible(); }));
}

TEST(AppDelegate, HidingTheWindowDuringAScanKeepsTheResults)
{
    DelegateFixture fixture;
    auto delegate = fixture.make();
    delegate->applicationDidFinishLaunching();
    letEventsRun();
    CleanerStore& store = delegate->store();
    store.setCategories({makeSummary(CleanupCategoryKind::trash, {makeCandidate(CleanupCategoryKind::trash, 5, SafetyLevel::safe)})});
    // No scan is really running; the flag alone must keep the categories from being released.
    store.setIsScanning(true);
    // Made visible first, or the wait below would be met before the closing had any effect.
    delegate->mainWindowVisibility().setIsVisible(true);
    fixture.desktop.windows.front()->close();
    EXPECT_TRUE(waitUntil([&] { return !delegate->mainWindowVisibility().isVisible(); }));
    EXPECT_FALSE(store.categories().empty());
}

TEST(AppDelegate, QuitAskedByTheHelperStopsTheHelperUnlessTheUserKeepsACleanupRunning)
{
    DelegateFixture fixture;
    auto delegate = fixture.make();
    delegate->applicationDidFinishLaunching();
    letEventsRun();

    // Only the flag is set, with no run behind it. The alert gives its default answer,
    // keepRunning, so the request is refused.
    delegate->store().setIsCleaning(true);
    fixture.desktop.post(MenuBarSync::quitMainAppNotification);
    EXPECT_EQ(fixture.desktop.alerts.size(), 1u);
    EXPECT_EQ(fixture.desktop.exits, 0);
    EXPECT_EQ(fixture.desktop.helperTerminations, 0);
    EXPECT_FALSE(delegate->isQuittingCompletely()) << "the helper's request is forgotten";

    delegate->store().setIsCleaning(false);
    // Uses the same delegate to show that the refused request left nothing behind: if it were
    // still remembered, this quit would stop the helper.
    delegate->terminate();
    EXPECT_EQ(fixture.desktop.helperTerminations, 0) << "an ordinary quit never stops the helper";
    EXPECT_EQ(fixture.desktop.exits, 1);

    // With no cleanup running the same request goes through without a question, stopping the
    // helper and ending the program.
    DelegateFixture second;
    auto other = second.make();
    other->applicationDidFinishLaunching();
    letEventsRun();
    second.desktop.post(MenuBarSync::quitMainAppNotification);
    EXPECT_EQ(second.desktop.helperTerminations, 1);
    EXPECT_EQ(second.desktop.exits, 1);
    EXPECT_TRUE(second.desktop.observers.empty()) << "observers are removed at termination";
}

TEST(AppDelegate, KeepRunningKeepsTheProgramAndBringsTheWindowForward)
{
    DelegateFixture fixture;
    // The language is read from the preferences when the delegate is built, and the alert's texts
    // must follow it.
    auto delegate = fixture.make("[General]\nnimbra.appLanguage=vi\n");
    delegate->store().setIsCleaning(true);
    // The delegate was never launched, so the one window counted below can only come from the
    // refused quit.
    EXPECT_EQ(delegate->applicationShouldTerminate(), AppDelegate::TerminateReply::cancel);
    ASSERT_EQ(fixture.desktop.alerts.size(), 1u);
    const auto& alert = fixture.desktop.alerts.front();
    EXPECT_EQ(alert.message, QStringLiteral("Quá trình dọn dẹp đang chạy"));
    EXPECT_EQ(alert.keepRunningButton, QStringLiteral("Tiếp tục chạy"));
    EXPECT_EQ(alert.quitAnywayButton, QStringLiteral("Vẫn thoát"));
    EXPECT_EQ(fixture.desktop.opened, 1) << "no window was open: one is opened to show the cleanup";
}

TEST(AppDelegate, AQuitRequestMadeWhileTheQuestionIsAskedAsksNothingMore)
{
    DelegateFixture fixture;
    auto delegate = fixture.make();
    delegate->store().setIsCleaning(true);
    auto* raw = delegate.get();
    // Runs inside the first terminate(), while its alert is still up. If the inner call asked
    // again, that alert would run this handler too, and so on without end.
    fixture.desktop.onAlert = [raw] { raw->terminate(); }; // the alert closing the last window
    delegate->terminate();
    EXPECT_EQ(fixture.desktop.alerts.size(), 1u);
    EXPECT_EQ(fixture.desktop.exits, 0);
}

TEST(AppDelegate, QuitAnywayWaitsForTheCurrentItemBeforeTheProgramEnds)
{
    DelegateFixture fixture;
    auto delegate = fixture.make();
    delegate->applicationDidFinishLaunching();
    letEventsRun();
    fixture.desktop.answer = QuitDuringCleanupAlert::Answer::quitAnyway;
    CleanerStore& store = delegate->store();
    store.setIsCleaning(true);

    // Unlike a refusal, this answer keeps the helper's request in mind. The delegate now waits for
    // the cleaning flag to fall, and stops neither the program nor the helper before that.
    fixture.desktop.post(MenuBarSync::quitMainAppNotification);
    EXPECT_TRUE(delegate->isAwaitingCleanupStop());
    EXPECT_EQ(fixture.desktop.exits, 0) << "the item in progress is still being removed";
    EXPECT_EQ(fixture.desktop.helperTerminations, 0);
    delegate->terminate();
    EXPECT_EQ(fixture.desktop.alerts.size(), 1u) << "a second quit request while waiting asks nothing";

    // The end of the cleaning is what the delegate waits for. The exit may follow through the
    // event loop, hence the wait.
    store.setIsCleaning(false);
    EXPECT_TRUE(waitUntil([&] { return fixture.desktop.exits == 1; }));
    EXPECT_EQ(fixture.desktop.helperTerminations, 1) << "the helper's request goes ahead with the quit";
}

TEST(AppDelegate, QuitAnywayDuringARealRunEndsOnlyAfterTheItemInProgressIsReported)
{
    DelegateFixture fixture;
    const auto gate = std::make_shared<ThreadGate>();
    const auto removed = std::make_shared<std::atomic<int>>(0);
    // Set before make() passes the services to the store. The gate holds the item in progress
    // until the test opens it, and the count rises only after that. Both are shared pointers, so
    // they last as long as the closure that uses them, and the count is atomic because the cleanup
    // runs apart from the test's thread.
    fixture.services.cleanItem = [gate, removed](const CleanupCandidate& candidate, const CleanupOptions&) {
        gate->wait();
        ++*removed;
        return CleanerServices::Outcomes{CleanupItemOutcome::make(candidate.id, candidate.displayName, candidate.url,
                                                                  candidate.allocatedBytes, OutcomeStatus::succeeded)};
    };
    auto delegate = fixture.make();
    CleanerStore& store = delegate->store();
    const auto first = makeCandidate(CleanupCategoryKind::appLogs, 10, SafetyLevel::safe, false, QStringLiteral("first"));
    const auto second = makeCandidate(CleanupCategoryKind::appLogs, 20, SafetyLevel::safe, false, QStringLiteral("second"));
    store.setCategories({makeSummary(CleanupCategoryKind::appLogs, {first, second})});
    store.setSelected(std::vector<QUuid>{first.id, second.id}, true);
    store.executeCleanup(std::nullopt);
    // From here the first item is held inside cleanItem, so the quit below falls in the middle of
    // a removal.
    ASSERT_TRUE(waitUntil([&] { return gate->arrived() == 1; }));

    fixture.desktop.answer = QuitDuringCleanupAlert::Answer::quitAnyway;
    delegate->terminate();
    ASSERT_TRUE(store.cleanupTask());
    // Cancelling does not break off the item in progress; it keeps the next one from being
    // started.
    EXPECT_TRUE(store.cleanupTask()->isCancelled());
    EXPECT_EQ(fixture.desktop.exits, 0) << "the first item is still being removed";

    // Lets the first item finish: the count goes from 0 to 1, the cancelled run stops before the
    // second, and the report holds one outcome for the two items selected.
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return fixture.desktop.exits == 1; }));
    EXPECT_EQ(*removed, 1) << "the second item was never started";
    ASSERT_TRUE(store.cleanupReport()) << "the run was reported before the program ended";
    EXPECT_EQ(store.cleanupReport()->outcomes.size(), 1u);
    // value(0) gives an empty string when there are no logs, so the check fails instead of reading
    // past the end.
    EXPECT_TRUE(store.cleanupReport()->logs.value(0).startsWith(QStringLiteral("Cancelled")));
}

TEST(AppDelegate, LanguageFromTheOtherProgramIsTakenQuietlyAndTheUsersChoiceIsAnnounced)
{
    DelegateFixture fixture;
    auto delegate = fixture.make();
    delegate->applicationDidFinishLaunching();
    letEventsRun();
    // Drops the app_open event of the launch, so that what follows is counted from nothing.
    fixture.events.clear();

    // A second settings object on the same file plays the other program. sync() writes the value
    // out before the notification tells the delegate to look.
    QSettings other(fixture.preferences.path(), QSettings::IniFormat);
    other.setValue(QLatin1String(AppLanguage::defaultsKey), QStringLiteral("vi"));
    other.sync();
    fixture.desktop.post(MenuBarSync::settingsChangedNotification);
    EXPECT_EQ(delegate->localization().language(), AppLanguage::vietnamese);
    EXPECT_EQ(delegate->systemMonitor().language(), AppLanguage::vietnamese);
    // Nothing is posted back for a language that came from the other side; otherwise the two
    // programs could keep notifying each other.
    EXPECT_EQ(fixture.settingsPosts, 0);
    EXPECT_TRUE(fixture.events.empty());

    // The user's own choice takes the full path: the monitor follows, the other program is told
    // once and one event is recorded.
    delegate->localization().setLanguage(AppLanguage::english);
    EXPECT_EQ(delegate->systemMonitor().language(), AppLanguage::english);
    EXPECT_EQ(fixture.settingsPosts, 1);
    EXPECT_EQ(fixture.events, std::vector<QString>{QStringLiteral("app_language_changed")});
}

TEST(AppDelegate, TheWindowGetsTheMonitorAndSynchronisesTheHelperThroughTheDesktop)
{
    DelegateFixture fixture;
    auto delegate = fixture.make();
    const MainWindowEnvironment environment = delegate->windowEnvironment(nullptr);
    // Addresses are compared: the window must share the delegate's monitor and not get one of its
    // own.
    EXPECT_EQ(&environment.monitor, &delegate->systemMonitor());
    ASSERT_TRUE(environment.syncMenuBarHelper);
    // The delegate was not launched, so these two calls are the only syncs recorded, and they must
    // arrive unchanged and in order.
    environment.syncMenuBarHelper(false);
    environment.syncMenuBarHelper(true);
    EXPECT_EQ(fixture.desktop.syncs, (std::vector<bool>{false, true}));
}
