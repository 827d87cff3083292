// The cleanup sheet over a store with a fake cleaner: confirm, run, finish, and when it may close.

#include "NimbraAppTests/ViewModels/UninstallerStoreSupport.h"
#include "NimbraAppTests/Views/Cleanup/CleanupTestSupport.h"
#include "NimbraAppTests/Views/Design/DesignTestSupport.h"

#include "NimbraApp/Views/Cleanup/CleanupConfirmStep.h"
#include "NimbraApp/Views/Cleanup/CleanupConfirmSummary.h"
#include "NimbraApp/Views/Cleanup/CleanupResultListModel.h"
#include "NimbraApp/Views/Cleanup/CleanupExecutionSheet.h"
#include "NimbraApp/Views/Cleanup/CleanupFinishedStep.h"
#include "NimbraApp/Views/Cleanup/CleanupRunningStep.h"
#include "NimbraApp/Views/Cleanup/SheetStepHost.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/PrimaryGlassButton.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"

#include <QCheckBox>
#include <QImage>
#include <QKeySequence>
#include <QMouseEvent>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

using namespace CleanupTest;
using Phase = CleanupExecutionSheet::Phase;

namespace {

struct OpenSheet : SheetFixture {
    std::unique_ptr<CleanupExecutionSheet> sheet;
    QStringList announcements;
    // The clock that times the sheet's key presses, in milliseconds; the test moves it.
    std::int64_t now = 1'000'000'000;

    explicit OpenSheet(AppLanguage language = AppLanguage::english) : SheetFixture(language) {}

    CleanupExecutionSheet& open(CleanupSheetMode mode, bool reduceMotion = false)
    {
        sheet = std::make_unique<CleanupExecutionSheet>(std::move(mode), *store, *l10n);
        DesignEnvironment::install(sheet.get())->setAccessibility(AccessibilitySettings{reduceMotion, false, false});
        sheet->setAnnouncer([this](const QString& text) { announcements.append(text); });
        sheet->setClock([this] { return now; });
        sheet->show();
        DesignTest::settle();
        return *sheet;
    }
    // Time enough for the step on screen to be seen.
    void later() { now += 2 * DeliberatePress::settleMilliseconds; }
    bool finished() const { return sheet->phase() == Phase::finished; }
    bool runEnded() const { return !store->isCleaning(); }
};

const auto everything = CleanupSheetMode::cleanup(std::nullopt);

// Tab, as the user presses it, until the keyboard is on `target`; false when it never gets there.
bool tabTo(QWidget& sheet, QWidget* target)
{
    for (int presses = 0; presses < 30 && sheet.focusWidget() != target; ++presses)
        pressKey(sheet.focusWidget() != nullptr ? sheet.focusWidget() : &sheet, Qt::Key_Tab);
    return sheet.focusWidget() == target;
}

// A store made ready for each sheet that removes something, and the sheet's mode; the removals
// themselves are the idle services', which fail the test when called.
struct RemovingSheet {
    const char* name;
    std::function<CleanupSheetMode(OpenSheet&)> prepare;
};

std::vector<RemovingSheet> removingSheets()
{
    const auto readyApps = [](CleanerStore& store, std::vector<InstalledAppRecord> apps) {
        auto state = store.uninstaller();
        state.installedApps = std::move(apps);
        state.appSizes = AppSizesState::measured;
        return state;
    };
    return {
        {"clean",
         [](OpenSheet& s) {
             s.select({candidate(CleanupCategoryKind::appCaches, QStringLiteral("cache"), 10)});
             return everything;
         }},
        {"emptying the Trash",
         [](OpenSheet& s) {
             s.select({candidate(CleanupCategoryKind::trash, QStringLiteral("old.txt"), 10, DeletionMethod::permanent,
                                 SafetyLevel::caution)});
             return CleanupSheetMode::cleanup(CleanupCategoryKind::trash);
         }},
        {"uninstall",
         [readyApps](OpenSheet& s) {
             const InstalledAppRecord editor = makeApp(QStringLiteral("Editor"), 1000);
             auto state = readyApps(*s.store, {editor});
             state.selectedApp = editor;
             state.leftoversOwnerID = editor.pathKey;
             s.store->setUninstaller(state);
             return CleanupSheetMode::uninstall(editor);
         }},
        {"batch uninstall",
         [readyApps](OpenSheet& s) {
             const InstalledAppRecord a = makeApp(QStringLiteral("Alpha"), 1000);
             const InstalledAppRecord b = makeApp(QStringLiteral("Beta"), 2000);
             auto state = readyApps(*s.store, {a, b});
             state.batchSelectedAppKeys = {a.pathKey, b.pathKey};
             state.batchLeftovers = {{a.pathKey, {makeLeftover(QStringLiteral("alpha-cache"), 1500)}},
                                     {b.pathKey, {makeLeftover(QStringLiteral("beta-cache"), 1500)}}};
             s.store->setUninstaller(state);
             return CleanupSheetMode::batchUninstall({a, b});
         }},
        {"orphaned leftovers",
         [](OpenSheet& s) {
             const AppLeftoverItem item = makeLeftover(QStringLiteral("gone-app"), 500);
             auto state = s.store->uninstaller();
             state.orphanedGroups = {{QStringLiteral("gone-app"), QStringLiteral("Gone App"), {item}}};
             state.selectedOrphanedIDs = {item.id};
             s.store->setUninstaller(state);
             return CleanupSheetMode::orphanedLeftovers({item});
         }},
        {"command-line package",
         [](OpenSheet& s) {
             const CLIToolRecord tool = makeTool(CLIToolManager::npm, QStringLiteral("left-pad"));
             CLIToolsState state = s.store->cliTools();
             state.records = {tool};
             state.selected = tool;
             state.leftoverOwnerID = tool.id;
             s.store->setCLITools(state);
             return CleanupSheetMode::cliToolUninstall(tool, {});
         }},
    };
}

} // namespace

TEST(CleanupExecutionSheet, ConfirmRunAndFinish)
{
    OpenSheet s;
    s.cleaner.results[QStringLiteral("locked")] = {OutcomeStatus::failed, QStringLiteral("Permission denied.")};
    s.makeStore();
    s.select({candidate(CleanupCategoryKind::appCaches, QStringLiteral("cache"), 3'000'000),
              candidate(CleanupCategoryKind::appLogs, QStringLiteral("locked"), 1'000)});
    auto& sheet = s.open(everything);
    ASSERT_EQ(sheet.phase(), Phase::confirm);
    EXPECT_EQ(sheet.size(), QSize(540, 520));

    // The keyboard starts on no button: Return is the step's default, Move to Trash.
    ASSERT_EQ(sheet.focusWidget(), sheet.confirmStep());
    s.later();
    tapKey(sheet.focusWidget(), Qt::Key_Return);
    EXPECT_EQ(sheet.phase(), Phase::running);
    EXPECT_TRUE(sheet.movedToTrash());
    EXPECT_EQ(s.announcements, QStringList({"Cleanup started"}));

    ASSERT_TRUE(waitFor([&] { return s.finished(); }));
    CleanupFinishedStep* finished = sheet.finishedStep();
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(finished->report().outcomes.size(), 2u);
    EXPECT_EQ(finished->headlineLabel()->text(), "Finished with problems");
    EXPECT_EQ(s.announcements.last(), "Cleanup finished. Moved " + byteText(3'000'000) + " to the Trash.");

    // The animated change settles with the old step gone and the new one fully shown.
    auto* host = sheet.findChild<SheetStepHost*>();
    EXPECT_TRUE(waitFor([&] { return host->leavingStep() == nullptr && !host->isFadingIn(); }));
    EXPECT_EQ(host->incomingOffset(), 0);
}

// A run to the Trash frees nothing until the Trash is emptied: every step says where the items go
// and went, in each language, and only what went for good is said to be freed.
TEST(CleanupExecutionSheet, EveryStepOfARunSaysWhereItsItemsGo)
{
    struct Case {
        AppLanguage language;
        bool permanent;
        QString confirm, running, footer, headline, counts, group;
    };
    const QString size = byteText(3'000'000);
    const QString none = byteText(0);
    const std::vector<Case> cases = {
        {AppLanguage::english, false, "About " + size + " moves to the Trash. The space comes back when you empty the Trash.",
         "0 of 1 item · " + none + " moved to the Trash", "Items already moved to the Trash stay there.",
         "Moved " + size + " to the Trash", "1 moved to the Trash, 0 skipped, 0 failed", "1 moved to the Trash"},
        {AppLanguage::vietnamese, false,
         QStringLiteral("Khoảng %1 sẽ được đưa vào Thùng rác. Dung lượng chỉ được giải phóng khi bạn đổ Thùng rác.").arg(size),
         QStringLiteral("0/1 mục · đã đưa %1 vào Thùng rác").arg(none), QStringLiteral("Những mục đã đưa vào Thùng rác vẫn nằm ở đó."),
         QStringLiteral("Đã đưa %1 vào Thùng rác").arg(size), QStringLiteral("1 đã đưa vào Thùng rác, 0 bỏ qua, 0 lỗi"),
         QStringLiteral("1 mục đã đưa vào Thùng rác")},
        {AppLanguage::english, true, "This frees about " + size + ".", "0 of 1 item · " + none + " freed",
         "Items already removed stay removed.", "Freed " + size, "1 removed, 0 skipped, 0 failed", "1 removed"},
    };
    for (const Case& c : cases) {
        OpenSheet s(c.language);
        s.cleaner.gateOpen->store(false);
        CleanerStore& store = s.makeStore();
        s.select({candidate(CleanupCategoryKind::appCaches, QStringLiteral("cache"), 3'000'000)});
        auto& sheet = s.open(everything);
        store.setPermanentDelete(c.permanent);
        finishTurn();
        EXPECT_EQ(sheet.confirmStep()->summary()->subtitleText(), c.confirm);
        sheet.confirmStep()->setAcknowledged(true);
        sheet.confirm();
        ASSERT_EQ(sheet.phase(), Phase::running);
        ASSERT_TRUE(waitFor([&] { return store.cleanupProgress().totalItems == 1; }));
        finishTurn();
        EXPECT_EQ(sheet.runningStep()->countLabel()->text(), c.running);
        EXPECT_EQ(sheet.runningStep()->footerNote()->text(), c.footer);
        s.cleaner.gateOpen->store(true);
        ASSERT_TRUE(waitFor([&] { return s.finished(); }));
        EXPECT_EQ(sheet.finishedStep()->headlineLabel()->text(), c.headline);
        EXPECT_EQ(sheet.finishedStep()->countsLabel()->text(), c.counts);
        EXPECT_EQ(sheet.finishedStep()->resultModel()->index(0).data().toString(), c.group);
        EXPECT_EQ(sheet.finishedStep()->trashNote()->isVisibleTo(sheet.finishedStep()), !c.permanent);
    }
}

TEST(CleanupExecutionSheet, WhereTheItemsGo)
{
    struct Case {
        const char* name;
        DeletionMethod method;
        bool permanent;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"trash items", DeletionMethod::trash, false, true},
        {"trash items, permanent chosen", DeletionMethod::trash, true, false},
        {"permanent items only", DeletionMethod::permanent, false, false},
        {"command-line items only", DeletionMethod::cliPrune, false, false},
    };
    for (const auto& c : cases) {
        OpenSheet s;
        s.makeStore();
        s.select({candidate(CleanupCategoryKind::appCaches, QStringLiteral("x"), 10, c.method)});
        auto& sheet = s.open(everything);
        s.store->setPermanentDelete(c.permanent);
        sheet.confirm();
        EXPECT_EQ(sheet.phase(), Phase::running) << c.name;
        EXPECT_EQ(sheet.movedToTrash(), c.expected) << c.name;
        EXPECT_TRUE(waitFor([&] { return s.finished(); })) << c.name;
    }
}

TEST(CleanupExecutionSheet, RefusedStartStaysOnConfirm)
{
    OpenSheet s;
    CleanerStore& store = s.makeStore();
    s.select({candidate(CleanupCategoryKind::appCaches, QStringLiteral("x"), 10)});
    auto& sheet = s.open(everything);
    store.setIsScanning(true);
    sheet.confirm();
    EXPECT_EQ(sheet.phase(), Phase::confirm);
    EXPECT_TRUE(s.announcements.isEmpty());
    EXPECT_TRUE(sheet.movedToTrash());

    // Another run going on: the store refuses, and that run is not this sheet's to follow.
    store.setIsScanning(false);
    store.setIsCleaning(true);
    store.setPermanentDelete(true);
    sheet.confirm();
    EXPECT_EQ(sheet.phase(), Phase::confirm);
    EXPECT_FALSE(sheet.movedToTrash()) << "recorded before asking the store";
    EXPECT_TRUE(s.announcements.isEmpty());
}

// A run that ends without writing a report leaves the previous run's report in the store; the
// sheet must not present it as the result of its own run.
TEST(CleanupExecutionSheet, NeverShowsAnotherRunsReport)
{
    OpenSheet s;
    CleanerStore& store = s.makeStore();
    store.setIsCleaning(true);
    store.setCleanupReport(report({outcome(QStringLiteral("earlier"), OutcomeStatus::succeeded, 7)}));
    store.setIsCleaning(false);
    s.select({candidate(CleanupCategoryKind::appCaches, QStringLiteral("x"), 10)});
    auto& sheet = s.open(everything);

    sheet.confirm();
    ASSERT_EQ(sheet.phase(), Phase::running);
    // The run stops before its task has touched the report.
    store.cleanupTask()->cancel();
    store.setIsCleaning(false);
    finishTurn();
    EXPECT_EQ(sheet.phase(), Phase::running);
    EXPECT_EQ(sheet.finishedStep(), nullptr);
    EXPECT_EQ(s.announcements, QStringList({"Cleanup started"}));

    // With no run going on, the sheet may be closed from the running step.
    pressKey(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
}

TEST(CleanupExecutionSheet, FinishedStepKeepsItsReportWhenTheStoreDropsIt)
{
    OpenSheet s;
    CleanerStore& store = s.makeStore();
    s.select({candidate(CleanupCategoryKind::appCaches, QStringLiteral("x"), 2'000'000)});
    auto& sheet = s.open(everything);
    sheet.confirm();
    ASSERT_TRUE(waitFor([&] { return s.finished(); }));
    const QString headline = sheet.finishedStep()->headlineLabel()->text();

    store.setCleanupReport(std::nullopt);
    finishTurn();
    ASSERT_NE(sheet.finishedStep(), nullptr);
    EXPECT_EQ(sheet.finishedStep()->headlineLabel()->text(), headline);
    EXPECT_EQ(sheet.finishedStep()->report().outcomes.size(), 1u);
}

TEST(CleanupExecutionSheet, StopAfterThisItem)
{
    OpenSheet s;
    s.cleaner.gateOpen->store(false);
    s.makeStore();
    s.select({candidate(CleanupCategoryKind::appCaches, QStringLiteral("first"), 10),
              candidate(CleanupCategoryKind::appCaches, QStringLiteral("second"), 10),
              candidate(CleanupCategoryKind::appCaches, QStringLiteral("third"), 10)});
    auto& sheet = s.open(everything);
    sheet.confirm();
    ASSERT_TRUE(waitFor([&] { return s.store->cleanupProgress().currentItemName.has_value(); }));

    GlassPillButton* stop = sheet.runningStep()->stopButton();
    stop->click();
    stop->click();
    EXPECT_EQ(sheet.phase(), Phase::running);
    s.cleaner.gateOpen->store(true);
    ASSERT_TRUE(waitFor([&] { return s.finished(); }));
    EXPECT_EQ(*s.cleaner.handled, 1);
    EXPECT_EQ(sheet.finishedStep()->headlineLabel()->text(), "Cleanup stopped");
    EXPECT_EQ(sheet.finishedStep()->report().logs, QStringList({"Cancelled. 2 items were not processed."}));
}

TEST(CleanupExecutionSheet, CannotBeClosedWhileCleaning)
{
    OpenSheet s;
    s.cleaner.gateOpen->store(false);
    CleanerStore& store = s.makeStore();
    s.select({candidate(CleanupCategoryKind::appCaches, QStringLiteral("x"), 10)});
    auto& sheet = s.open(everything);
    store.setPermanentDelete(true);
    sheet.confirm();
    ASSERT_TRUE(store.isCleaning());

    pressKey(&sheet, Qt::Key_Escape);
    sheet.reject();
    sheet.close();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(store.permanentDelete());
    EXPECT_EQ(store.cleanupTask().has_value(), true) << "closing attempts never cancel the run";
    EXPECT_FALSE(store.cleanupTask()->isCancelled());

    s.cleaner.gateOpen->store(true);
    ASSERT_TRUE(waitFor([&] { return s.finished(); }));
    s.later();
    tapKey(sheet.finishedStep(), Qt::Key_Return);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_FALSE(store.permanentDelete()) << "the choice ends with the sheet";
}

// Return presses the button the keyboard is on: a focused Cancel cancels, whatever the sheet
// would confirm, on every sheet that removes something.
TEST(CleanupExecutionSheet, ReturnOnAFocusedCancelCancelsEveryRemovingSheet)
{
    for (const RemovingSheet& removing : removingSheets()) {
        OpenSheet s;
        CleanerStore& store = s.makeStore();
        auto& sheet = s.open(removing.prepare(s));
        CleanupConfirmStep* step = sheet.confirmStep();
        ASSERT_NE(step, nullptr) << removing.name;
        step->setAcknowledged(true);
        finishTurn();
        ASSERT_TRUE(step->canConfirm()) << removing.name << ": the sheet could remove, so Cancel is what stops it";

        ASSERT_TRUE(tabTo(sheet, step->cancelButton())) << removing.name;
        s.later();
        tapKey(sheet.focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(sheet.isVisible()) << removing.name;
        EXPECT_FALSE(store.isCleaning()) << removing.name;
        EXPECT_EQ(store.cleanupRunsStarted(), 0) << removing.name;
        EXPECT_EQ(*s.cleaner.handled, 0) << removing.name;
    }
}

// Enter presses a focused Confirm too; on a check box Return leaves the box alone and takes the
// step's default, which an irreversible action does not have.
TEST(CleanupExecutionSheet, ReturnOnOtherControlsOfTheConfirmStep)
{
    OpenSheet s;
    CleanerStore& store = s.makeStore();
    s.select({candidate(CleanupCategoryKind::appCaches, QStringLiteral("cache"), 10)});
    auto& sheet = s.open(everything);
    CleanupConfirmStep* step = sheet.confirmStep();
    s.later();

    ASSERT_TRUE(tabTo(sheet, step->permanentBox()));
    step->permanentBox()->click();
    ASSERT_TRUE(store.permanentDelete());
    step->setAcknowledged(true);
    tapKey(sheet.focusWidget(), Qt::Key_Return);
    EXPECT_EQ(sheet.phase(), Phase::confirm) << "Return never confirms an irreversible action by default";
    EXPECT_TRUE(store.permanentDelete()) << "nor toggles the box";

    ASSERT_TRUE(tabTo(sheet, step->confirmButton()));
    tapKey(sheet.focusWidget(), Qt::Key_Enter);
    EXPECT_EQ(sheet.phase(), Phase::running);
    EXPECT_FALSE(sheet.movedToTrash());
    ASSERT_TRUE(waitFor([&] { return s.finished(); }));
    EXPECT_EQ(sheet.focusWidget(), sheet.finishedStep()) << "each step starts with the keyboard on no button";
}

namespace {

// One key's events while a step is on screen, as the window system sends them: `at` is when it is
// handled, `made` when the window system stamped it (-1: no stamp), both since the step was shown.
struct KeyStep {
    int at;
    QEvent::Type type;
    int made = -1;
    bool autoRepeat = false;
};

struct KeySequence {
    const char* name;
    std::vector<KeyStep> steps;
};

// Presses the user did not make on the step shown: none may confirm.
std::vector<KeySequence> strayPresses()
{
    // Held on the window behind since before the sheet opened: unflagged presses alone.
    std::vector<KeyStep> held{{0, QEvent::KeyPress}};
    for (int at = 660; at <= 2500; at += 33)
        held.push_back({at, QEvent::KeyPress});
    held.push_back({2520, QEvent::KeyRelease});
    // As X11 repeats a held key: a release and a press of one time, flagged only now and then.
    std::vector<KeyStep> x11;
    for (int at = 660, i = 0; at <= 2500; at += 33, ++i) {
        x11.push_back({at, QEvent::KeyRelease, at, i % 3 == 0});
        x11.push_back({at, QEvent::KeyPress, at, i % 3 == 0});
    }
    x11.push_back({2524, QEvent::KeyRelease, 2524});
    return {
        {"held since before the sheet opened", held},
        {"held, as X11 repeats it", x11},
        {"pressed before the sheet opened, released on it", {{700, QEvent::KeyRelease}}},
        {"pressed twice 80 ms apart", {{40, QEvent::KeyRelease}, {80, QEvent::KeyPress}, {130, QEvent::KeyRelease}}},
        {"pressed twice 80 ms apart, queued behind a busy moment",
         {{900, QEvent::KeyRelease, 40}, {950, QEvent::KeyPress, 80}, {960, QEvent::KeyRelease, 130}}},
    };
}

// A removing sheet opened and made ready to confirm, in the Trash or permanent mode, with the
// keyboard on Confirm or on the step; false when the sheet offers no such mode.
bool openReady(OpenSheet& s, const RemovingSheet& removing, bool permanent, bool onConfirm, bool reduceMotion = false)
{
    auto& sheet = s.open(removing.prepare(s), reduceMotion);
    CleanupConfirmStep* step = sheet.confirmStep();
    if (permanent) {
        if (!step->permanentBox()->isVisibleTo(step))
            return false;
        step->permanentBox()->click();
    }
    if (step->isIrreversible())
        step->setAcknowledged(true);
    finishTurn();
    EXPECT_TRUE(step->canConfirm()) << removing.name;
    EXPECT_TRUE(!onConfirm || tabTo(sheet, step->confirmButton())) << removing.name;
    return true;
}

std::string caseName(const RemovingSheet& removing, bool permanent, bool onConfirm, int key, const char* sequence)
{
    return std::string(removing.name) + (permanent ? ", permanent" : ", Trash") + (onConfirm ? ", on Confirm, " : ", on the step, ")
        + QKeySequence(key).toString().toStdString() + ": " + sequence;
}

} // namespace

// A confirmation is a press the user made while seeing the step: neither a held key's repeats
// (flagged or not), nor a press that began before the sheet opened or came within a moment of it.
TEST(CleanupExecutionSheet, OnlyAPressMadeWhileSeeingTheStepConfirms)
{
    for (const RemovingSheet& removing : removingSheets()) {
        for (const bool permanent : {false, true}) {
            for (const bool onConfirm : {false, true}) {
                for (const int key : {int(Qt::Key_Return), int(Qt::Key_Space)}) {
                    if (key == Qt::Key_Space && !onConfirm)
                        continue;
                    for (const KeySequence& sequence : strayPresses()) {
                        const std::string name = caseName(removing, permanent, onConfirm, key, sequence.name);
                        OpenSheet s;
                        CleanerStore& store = s.makeStore();
                        if (!openReady(s, removing, permanent, onConfirm))
                            break;
                        CleanupExecutionSheet& sheet = *s.sheet;
                        const std::int64_t shown = s.now;
                        for (const KeyStep& event : sequence.steps) {
                            s.now = shown + event.at;
                            sendKey(sheet.focusWidget(), event.type, key, event.made < 0 ? 0 : std::uint64_t(shown + event.made),
                                    event.autoRepeat);
                        }
                        EXPECT_EQ(sheet.phase(), Phase::confirm) << name;
                        EXPECT_EQ(store.cleanupRunsStarted(), 0) << name;
                        EXPECT_EQ(*s.cleaner.handled, 0) << name;
                    }
                }
            }
        }
    }
}

// The same sheets confirm on a press made a moment after the step appeared, released on it:
// through the focused Confirm, or Return's default where the action is reversible.
TEST(CleanupExecutionSheet, APressMadeWhileSeeingTheStepConfirms)
{
    for (const RemovingSheet& removing : removingSheets()) {
        for (const bool permanent : {false, true}) {
            for (const bool onConfirm : {false, true}) {
                const std::string name = caseName(removing, permanent, onConfirm, Qt::Key_Return, "a tap");
                OpenSheet s;
                CleanerStore& store = s.makeStore();
                if (!openReady(s, removing, permanent, onConfirm))
                    break;
                CleanupExecutionSheet& sheet = *s.sheet;
                const bool expected = onConfirm || !sheet.confirmStep()->isIrreversible();
                s.later();
                sendKey(sheet.focusWidget(), QEvent::KeyPress, Qt::Key_Return, std::uint64_t(s.now));
                EXPECT_EQ(sheet.phase(), Phase::confirm) << name << ": the release confirms, not the press";
                s.now += 90;
                sendKey(sheet.focusWidget(), QEvent::KeyRelease, Qt::Key_Return, std::uint64_t(s.now));
                EXPECT_EQ(store.cleanupRunsStarted(), expected ? 1 : 0) << name;
                if (expected)
                    EXPECT_TRUE(waitFor([&] { return s.finished(); })) << name;
            }
        }
    }
}

// The second click of a double click on Confirm lands on the step that follows, where it presses
// nothing: one run, not stopped, and its result stays on screen.
TEST(CleanupExecutionSheet, ADoubleClickOnConfirmConfirmsOnce)
{
    const auto mouse = [](QWidget* target, QEvent::Type type, QPoint at) {
        QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    };
    for (const RemovingSheet& removing : removingSheets()) {
        for (const bool permanent : {false, true}) {
            const std::string name = std::string(removing.name) + (permanent ? ", permanent" : ", Trash");
            OpenSheet s;
            s.cleaner.gateOpen->store(false);
            CleanerStore& store = s.makeStore();
            if (!openReady(s, removing, permanent, false, true))
                continue;
            CleanupExecutionSheet& sheet = *s.sheet;
            s.later();
            QAbstractButton* confirm = sheet.confirmStep()->confirmButton();
            // Near Confirm's trailing end, where the next step's Stop comes.
            const QPoint inside(confirm->width() - 8, confirm->height() / 2);
            const QPoint point = confirm->mapTo(&sheet, inside);
            mouse(confirm, QEvent::MouseButtonPress, inside);
            mouse(confirm, QEvent::MouseButtonRelease, inside);
            ASSERT_EQ(sheet.phase(), Phase::running) << name;
            s.now += 150;
            finishTurn();
            QWidget* under = sheet.childAt(point);
            ASSERT_NE(qobject_cast<QAbstractButton*>(under), nullptr) << name << ": the next step's button lies under the pointer";
            mouse(under, QEvent::MouseButtonDblClick, under->mapFrom(&sheet, point));
            mouse(under, QEvent::MouseButtonRelease, under->mapFrom(&sheet, point));
            s.cleaner.gateOpen->store(true);
            ASSERT_TRUE(waitFor([&] { return s.finished(); })) << name;
            EXPECT_EQ(store.cleanupRunsStarted(), 1) << name;
            EXPECT_NE(sheet.finishedStep()->headlineLabel()->text().toStdString(), "Cleanup stopped") << name;
            EXPECT_TRUE(sheet.isVisible()) << name;
        }
    }
}

// The store empties the selection as a run starts: the confirm step fading out keeps showing what
// was confirmed, never "0 items" or what a run without Trash items would do.
TEST(CleanupExecutionSheet, TheConfirmStepLeavesShowingWhatWasConfirmed)
{
    for (const RemovingSheet& removing : removingSheets()) {
        OpenSheet s;
        s.cleaner.gateOpen->store(false);
        s.makeStore();
        ASSERT_TRUE(openReady(s, removing, false, false));
        CleanupExecutionSheet& sheet = *s.sheet;
        QWidget* confirmStep = sheet.confirmStep();
        const QImage confirmed = confirmStep->grab().toImage();

        sheet.confirm();
        ASSERT_EQ(sheet.phase(), Phase::running) << removing.name;
        ASSERT_EQ(sheet.findChild<SheetStepHost*>()->leavingStep(), confirmStep) << removing.name;
        EXPECT_EQ(confirmStep->grab().toImage(), confirmed) << removing.name;
        s.cleaner.gateOpen->store(true);
        ASSERT_TRUE(waitFor([&] { return s.finished(); })) << removing.name;
    }
}

TEST(CleanupExecutionSheet, CancelAndEscapeCloseTheConfirmStep)
{
    for (const bool useEscape : {false, true}) {
        OpenSheet s;
        CleanerStore& store = s.makeStore();
        s.select({candidate(CleanupCategoryKind::appCaches, QStringLiteral("x"), 10)});
        auto& sheet = s.open(everything);
        sheet.confirmStep()->permanentBox()->click();
        ASSERT_TRUE(store.permanentDelete());
        if (useEscape)
            pressKey(sheet.confirmStep()->cancelButton(), Qt::Key_Escape);
        else
            sheet.confirmStep()->cancelButton()->click();
        EXPECT_FALSE(sheet.isVisible());
        EXPECT_FALSE(store.permanentDelete());
        EXPECT_FALSE(store.isCleaning());
    }
}

TEST(CleanupExecutionSheet, ReduceMotionChangesStepsAtOnceAndStillAnnounces)
{
    OpenSheet s(AppLanguage::vietnamese);
    s.makeStore();
    s.select({candidate(CleanupCategoryKind::appCaches, QStringLiteral("x"), 0)});
    auto& sheet = s.open(everything, true);
    auto* host = sheet.findChild<SheetStepHost*>();
    sheet.confirm();
    EXPECT_EQ(host->leavingStep(), nullptr);
    EXPECT_EQ(host->incomingOffset(), 0);
    EXPECT_FALSE(host->isFadingIn());
    ASSERT_TRUE(waitFor([&] { return s.finished(); }));
    EXPECT_EQ(host->leavingStep(), nullptr);
    EXPECT_EQ(s.announcements,
              QStringList({QStringLiteral("Đã bắt đầu dọn dẹp"),
                           QStringLiteral("Dọn dẹp hoàn tất. Đã đưa 0 KB vào Thùng rác.")}));
}

// What went counts, also from an item a stop or an error ended part way; a skip claims nothing.
TEST(CleanupExecutionSheet, FreedCountsWhatEveryOutcomeRemoved)
{
    const auto r = report({outcome("a", OutcomeStatus::succeeded, 1'000), outcome("b", OutcomeStatus::succeeded, 2'000),
                           outcome("cut", OutcomeStatus::stopped, 400),
                           CleanupItemOutcome{QUuid::createUuid(), std::nullopt, "partly", {}, 30, OutcomeStatus::failed, {}},
                           CleanupItemOutcome{QUuid::createUuid(), std::nullopt, "odd", {}, 9'999, OutcomeStatus::skipped, {}}});
    EXPECT_EQ(CleanupExecutionSheet::freed(r), 3'430);
    EXPECT_EQ(CleanupExecutionSheet::announcement(r, false, AppLanguage::english),
              "Cleanup finished. Freed " + byteText(3'430, QLocale::c()) + ".");
    EXPECT_EQ(CleanupExecutionSheet::freed(report({outcome("s", OutcomeStatus::skipped)})), 0);
    EXPECT_EQ(CleanupExecutionSheet::announcement(report({}), false, AppLanguage::english),
              "Cleanup finished. Freed " + byteText(0, QLocale::c()) + ".");
}
