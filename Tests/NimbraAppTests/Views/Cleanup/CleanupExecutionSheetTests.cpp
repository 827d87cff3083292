// The cleanup sheet over a store with a fake cleaner: confirm, run, finish, and when it may close.

#include "NimbraAppTests/ViewModels/UninstallerStoreSupport.h"
#include "NimbraAppTests/Views/Cleanup/CleanupTestSupport.h"
#include "NimbraAppTests/Views/Design/DesignTestSupport.h"

#include "NimbraApp/Views/Cleanup/CleanupConfirmStep.h"
#include "NimbraApp/Views/Cleanup/CleanupExecutionSheet.h"
#include "NimbraApp/Views/Cleanup/CleanupFinishedStep.h"
#include "NimbraApp/Views/Cleanup/CleanupRunningStep.h"
#include "NimbraApp/Views/Cleanup/SheetStepHost.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/PrimaryGlassButton.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"

#include <QCheckBox>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

using namespace CleanupTest;
using Phase = CleanupExecutionSheet::Phase;

namespace {

struct OpenSheet : SheetFixture {
    std::unique_ptr<CleanupExecutionSheet> sheet;
    QStringList announcements;

    explicit OpenSheet(AppLanguage language = AppLanguage::english) : SheetFixture(language) {}

    CleanupExecutionSheet& open(CleanupSheetMode mode, bool reduceMotion = false)
    {
        sheet = std::make_unique<CleanupExecutionSheet>(std::move(mode), *store, *l10n);
        DesignEnvironment::install(sheet.get())->setAccessibility(AccessibilitySettings{reduceMotion, false, false});
        sheet->setAnnouncer([this](const QString& text) { announcements.append(text); });
        sheet->show();
        DesignTest::settle();
        return *sheet;
    }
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
    pressKey(sheet.focusWidget(), Qt::Key_Return);
    EXPECT_EQ(sheet.phase(), Phase::running);
    EXPECT_TRUE(sheet.movedToTrash());
    EXPECT_EQ(s.announcements, QStringList({"Cleanup started"}));

    ASSERT_TRUE(waitFor([&] { return s.finished(); }));
    CleanupFinishedStep* finished = sheet.finishedStep();
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(finished->report().outcomes.size(), 2u);
    EXPECT_EQ(finished->headlineLabel()->text(), "Finished with problems");
    EXPECT_EQ(s.announcements.last(), "Cleanup finished. Freed " + byteText(3'000'000) + ".");

    // The animated change settles with the old step gone and the new one fully shown.
    auto* host = sheet.findChild<SheetStepHost*>();
    EXPECT_TRUE(waitFor([&] { return host->leavingStep() == nullptr && !host->isFadingIn(); }));
    EXPECT_EQ(host->incomingOffset(), 0);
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
    pressKey(sheet.finishedStep(), Qt::Key_Return);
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
        pressKey(sheet.focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(sheet.isVisible()) << removing.name;
        EXPECT_FALSE(store.isCleaning()) << removing.name;
        EXPECT_EQ(store.cleanupRunsStarted(), 0) << removing.name;
        EXPECT_EQ(*s.cleaner.handled, 0) << removing.name;
    }
}

// Enter presses a focused Confirm too; on a check box Return leaves the box alone and takes the
// step's default, which an irreversible action does not have; a held key presses nothing more.
TEST(CleanupExecutionSheet, ReturnOnOtherControlsOfTheConfirmStep)
{
    OpenSheet s;
    CleanerStore& store = s.makeStore();
    s.select({candidate(CleanupCategoryKind::appCaches, QStringLiteral("cache"), 10)});
    auto& sheet = s.open(everything);
    CleanupConfirmStep* step = sheet.confirmStep();

    ASSERT_TRUE(tabTo(sheet, step->permanentBox()));
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(sheet.focusWidget(), &held);
    EXPECT_EQ(sheet.phase(), Phase::confirm) << "a repeat of a held key";
    step->permanentBox()->click();
    ASSERT_TRUE(store.permanentDelete());
    step->setAcknowledged(true);
    pressKey(sheet.focusWidget(), Qt::Key_Return);
    EXPECT_EQ(sheet.phase(), Phase::confirm) << "Return never confirms an irreversible action by default";
    EXPECT_TRUE(store.permanentDelete()) << "nor toggles the box";

    ASSERT_TRUE(tabTo(sheet, step->confirmButton()));
    pressKey(sheet.focusWidget(), Qt::Key_Enter);
    EXPECT_EQ(sheet.phase(), Phase::running);
    EXPECT_FALSE(sheet.movedToTrash());
    ASSERT_TRUE(waitFor([&] { return s.finished(); }));
    EXPECT_EQ(sheet.focusWidget(), sheet.finishedStep()) << "each step starts with the keyboard on no button";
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
                           QStringLiteral("Dọn dẹp hoàn tất. Đã giải phóng 0 KB.")}));
}

// What went counts, also from an item a stop or an error ended part way; a skip claims nothing.
TEST(CleanupExecutionSheet, FreedCountsWhatEveryOutcomeRemoved)
{
    const auto r = report({outcome("a", OutcomeStatus::succeeded, 1'000), outcome("b", OutcomeStatus::succeeded, 2'000),
                           outcome("cut", OutcomeStatus::stopped, 400),
                           CleanupItemOutcome{QUuid::createUuid(), std::nullopt, "partly", {}, 30, OutcomeStatus::failed, {}},
                           CleanupItemOutcome{QUuid::createUuid(), std::nullopt, "odd", {}, 9'999, OutcomeStatus::skipped, {}}});
    EXPECT_EQ(CleanupExecutionSheet::freed(r), 3'430);
    EXPECT_EQ(CleanupExecutionSheet::announcement(r, AppLanguage::english),
              "Cleanup finished. Freed " + byteText(3'430, QLocale::c()) + ".");
    EXPECT_EQ(CleanupExecutionSheet::freed(report({outcome("s", OutcomeStatus::skipped)})), 0);
    EXPECT_EQ(CleanupExecutionSheet::announcement(report({}), AppLanguage::english),
              "Cleanup finished. Freed " + byteText(0, QLocale::c()) + ".");
}
