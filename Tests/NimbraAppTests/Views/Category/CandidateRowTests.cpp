/*
 * Checks how candidate rows of the category screen look, lay out and answer the pointer, the
 * keyboard and accessibility actions, and what the details panel and the caution popover say.
 * Tests on the fixture drive a whole shown screen: they take a point from the row delegate's
 * layout, send input there, let the event loop turn, then read the outcome from the store, the row
 * list, the model or the clipboard. The plain tests build a look, a panel or a popover straight
 * from a small candidate spec. Points hold only for the layout they were read from, so geometry is
 * read again after a row opens.
 */
#include "NimbraApp/Views/Category/CandidateListModel.h"
#include "NimbraApp/Views/Category/CandidateListView.h"
#include "NimbraApp/Views/Category/CandidateRowDelegate.h"
#include "NimbraApp/Views/Category/CandidateRowExpandedDetailView.h"
#include "NimbraApp/Views/Category/CandidateRowLook.h"
#include "NimbraApp/Views/Category/CandidateTablePanel.h"
#include "NimbraApp/Views/Category/CautionBadgePopover.h"
#include "NimbraApp/Views/Category/CautionExpandedDetailNote.h"
#include "NimbraApp/Views/Category/CompactActionPill.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Design/WarningsDisclosure.h"
#include "NimbraAppTests/Views/Category/CategoryScreenSupport.h"
#include "NimbraAppTests/Views/Design/DesignTestSupport.h"
#include "TestSupport/EventLoopWait.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QHelpEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <cstdlib>
#include <tuple>

#include <gtest/gtest.h>

namespace {

using K = CleanupCategoryKind;
using Part = CandidateRowDelegate::Part;

// Holds one shown App Caches screen per test. The helpers take an index into fixture.appCaches,
// not a list row, except layoutOf, which takes a row; mixing the two aims at the wrong candidate.
class CandidateRowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the font comes before any widget is measured, the scan result before
        // the screen that reads it, and settling before any test asks for a row's rectangle.
        DesignTest::useInterfaceFont();
        fixture.fillScanResult();
        screen = fixture.makeScreen(K::appCaches);
        screen->resize(1000, 760);
        screen->show();
        DesignTest::settle();
        list = screen->tablePanel()->list();
        model = screen->listModel();
    }

    // Looks the row up by candidate id, so a test does not depend on the order in which the model
    // lists the fixture's candidates.
    int rowOf(int fixtureIndex) const { return model->rowOf(fixture.appCaches[std::size_t(fixtureIndex)].id); }
    // Asks the delegate for the row's parts at its present rectangle, in viewport coordinates. The
    // answer is a snapshot: call it again after a row opens or the list scrolls.
    CandidateRowLayout layoutOf(int row) const
    {
        return list->rowDelegate()->layoutFor(list->visualRect(model->index(row)), row);
    }
    // Hands the click to the viewport itself, whatever widget may lie over that point. It does not
    // wait, so callers run finishTurn before they look at the outcome.
    void click(const QPointF& at) { CategoryTestInput::click(list->viewport(), at.toPoint()); }
    // A click delivered to the window, which hands it to whichever widget lies under the point,
    // as the window system would.
    void clickInWindow(const QPointF& inViewport)
    {
        QWidget* window = list->window();
        // The native window takes positions in its own coordinates, so the viewport point is
        // mapped up to the window first.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          list->viewport()->mapTo(window, inViewport.toPoint()));
        finishTurn();
    }
    bool expanded(int fixtureIndex) const
    {
        return screen->rowList().expandedCandidateIDs().contains(fixture.appCaches[std::size_t(fixtureIndex)].id);
    }
    bool selected(int fixtureIndex) const
    {
        return fixture.store->selectedCandidateIDs().contains(fixture.appCaches[std::size_t(fixtureIndex)].id);
    }

    // Declared before the screen, so it is destroyed after it: the screen never outlives the store
    // it was made with.
    CategoryScreenFixture fixture;
    std::unique_ptr<CategoryDetailView> screen;
    // Borrowed from the screen, as is the model; neither is deleted here.
    CandidateListView* list = nullptr;
    CandidateListModel* model = nullptr;
};

// Fixes the home folder at /home/tester and the language at English. A spec's path under that
// folder can therefore be written with "~" in its subtitle, and a test of another language's row
// texts must call make itself.
CandidateRowModel modelFor(const CandidateSpec& spec)
{
    return CandidateRowModel::make(candidate(spec), FileURL::fromPath(QStringLiteral("/home/tester")), AppLanguage::english);
}

} // namespace

TEST_F(CandidateRowTest, ClicksOnTheCheckboxOrTheLineToggleTheSelection)
{
    const int pip = rowOf(2);
    // The selection starts empty for this row: the first click turns it on and the click on the
    // title turns it off again, so the two together show that both places toggle rather than set.
    click(layoutOf(pip).checkbox.center());
    finishTurn();
    EXPECT_TRUE(selected(2));
    click(layoutOf(pip).title.center());
    finishTurn();
    EXPECT_FALSE(selected(2));

    // The expand button expands instead of selecting.
    click(layoutOf(pip).expandButton.center());
    finishTurn();
    EXPECT_TRUE(screen->rowList().expandedCandidateIDs().contains(fixture.appCaches[2].id));
    EXPECT_FALSE(selected(2));

    // While a cleanup runs a click changes nothing.
    fixture.store->setIsCleaning(true);
    finishTurn();
    // Row 0 was not selected earlier in this test, so a selection here could come only from this
    // click.
    click(layoutOf(rowOf(0)).checkbox.center());
    finishTurn();
    EXPECT_FALSE(selected(0));
}

// An open row's details panel lies over the row; the summary line above it must still answer as a
// closed row's does.
TEST_F(CandidateRowTest, TheSummaryLineOfAnOpenRowWorksAsAClosedRowsDoes)
{
    const int spotify = rowOf(1);
    const int brew = rowOf(4);
    const int chrome = rowOf(0);
    // The layout is asked for anew on each pass, because opening one row pushes the rows below it
    // down.
    for (int row : {spotify, brew, chrome})
        clickInWindow(layoutOf(row).expandButton.center());
    ASSERT_TRUE(expanded(1) && expanded(4) && expanded(0));
    DesignTest::settle();
    ASSERT_NE(list->detailPanel(spotify), nullptr);
    // The open Spotify row runs past the bottom edge: a press must not scroll it from under the
    // pointer before the release.
    ASSERT_GT(list->visualRect(model->index(spotify)).bottom(), list->viewport()->height());
    // Kept to compare after all the toggles, which proves that none of the presses scrolled the
    // list.
    const int scrolled = list->verticalScrollBar()->value();

    // One place to click, with the row it belongs to and a name that the failure message prints.
    struct Toggle {
        const char* where;
        int fixtureIndex;
        QPointF at;
    };
    // Taken once, after settling, and reused for three of the clicks below; that is valid as long
    // as no click scrolls the list or changes a row's height.
    const CandidateRowLayout open = layoutOf(spotify);
    // The note is said once, in the caution box of the details, not in the summary line too.
    EXPECT_FALSE(open.noteText);
    const auto* box = list->detailPanel(spotify)->findChild<CautionExpandedDetailNote*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->noteText(), QStringLiteral("Offline music will be downloaded again."));
    // The look must leave the note out as well as the layout: one decides what is drawn and read
    // out, the other what room is kept for it.
    EXPECT_FALSE(CandidateRowLook::make(model->rowModel(spotify), model->rowState(spotify), false, {}, AppLanguage::english).note);
    ASSERT_TRUE(layoutOf(brew).irreversibleBadge);
    ASSERT_TRUE(layoutOf(chrome).reveal);
    // Puts the pointer over the place of the reveal button first, so that the missing reveal is
    // due to the row being open and not to a pointer that is elsewhere.
    CategoryTestInput::hover(list->viewport(), layoutOf(chrome).reveal->center().toPoint());
    // Every point is worked out before the first click. Three of the five hit the same row, so
    // each pass compares with the state just before it: starting unselected, the Spotify row goes
    // on, off, on.
    for (const Toggle& toggle : {Toggle{"checkbox", 1, open.checkbox.center()}, Toggle{"title", 1, open.title.center()},
                                 Toggle{"size", 1, open.sizeText.center()},
                                 Toggle{"irreversible badge", 4, layoutOf(brew).irreversibleBadge->center()},
                                 Toggle{"hidden reveal button", 0, layoutOf(chrome).reveal->center()}}) {
        const bool before = selected(toggle.fixtureIndex);
        clickInWindow(toggle.at);
        EXPECT_NE(selected(toggle.fixtureIndex), before) << toggle.where;
        EXPECT_TRUE(expanded(toggle.fixtureIndex)) << toggle.where;
    }
    EXPECT_TRUE(fixture.revealed->empty()) << "an open row's reveal button takes no clicks";
    EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);

    clickInWindow(layoutOf(spotify).safetyBadge.center());
    ASSERT_NE(list->cautionPopover(), nullptr) << "the caution badge explains itself";
    // Closed and given a turn of the event loop, so that the next click reaches the list and not
    // an open popover.
    list->cautionPopover()->close();
    finishTurn();

    // A click inside the panel is the panel's, not the row's.
    const bool before = selected(1);
    // The point lies 4 pixels inside the panel's bottom right corner. It is mapped to the viewport
    // because clickInWindow expects viewport coordinates.
    QWidget* panel = list->detailPanel(spotify);
    clickInWindow(QPointF(panel->mapTo(list->viewport(), QPoint(panel->width() - 4, panel->height() - 4))));
    EXPECT_EQ(selected(1), before);

    clickInWindow(layoutOf(spotify).expandButton.center());
    EXPECT_FALSE(expanded(1)) << "the arrow closes the row";
    EXPECT_EQ(selected(1), before);
}

// Without a mark on the keyboard's row, Space toggles a row the user cannot see; Return, which
// does nothing in a plain list, toggles as on the uninstaller's rows.
TEST_F(CandidateRowTest, TheKeyboardsRowIsRingedAndSpaceOrReturnTogglesIt)
{
    // Key presses go to the application's focus widget, which exists only while a window is
    // active.
    screen->activateWindow();
    QApplication::processEvents();
    // Works on list rows, not fixture indexes, since the arrow keys move through the rows in the
    // order shown.
    const auto rowSelected = [&](int row) { return fixture.store->selectedCandidateIDs().contains(model->candidateAt(row).id); };
    // Tells from the painted pixels whether the ring is there. It reads one pixel, 2 in from the
    // row's left edge at mid height, and adds up how far red, green and blue are from the accent
    // colour. Blended edges are allowed for: 20 off in each channel gives 60 and counts as ringed,
    // 30 in each gives 90 and does not.
    const auto ringed = [&](int row) {
        const QRect rect = list->visualRect(model->index(row));
        const QColor seen = list->viewport()->grab().toImage().pixelColor(rect.left() + 2, rect.center().y());
        const QColor accent = ThemeSurface::accent();
        return std::abs(seen.red() - accent.red()) + std::abs(seen.green() - accent.green()) + std::abs(seen.blue() - accent.blue()) < 90;
    };
    const int first = 0;
    const bool firstBefore = rowSelected(first);
    clickInWindow(layoutOf(first).title.center());
    ASSERT_TRUE(list->hasFocus());
    EXPECT_NE(rowSelected(first), firstBefore);
    // A keyboardRow of -1 means that no row is marked. The click still leaves the list knowing its
    // place: the Down key below moves on from row 0 to row 1.
    EXPECT_EQ(list->keyboardRow(), -1) << "the pointer shows where a click went";
    EXPECT_FALSE(ringed(first));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    finishTurn();
    const int second = 1;
    ASSERT_EQ(list->keyboardRow(), second);
    EXPECT_TRUE(ringed(second));
    EXPECT_FALSE(ringed(first));
    // Three presses on one row flip it three times, so each is compared with the state just before
    // it and not with a fixed value.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        const bool before = rowSelected(second);
        QTest::keyClick(QApplication::focusWidget(), key);
        finishTurn();
        EXPECT_NE(rowSelected(second), before) << QKeySequence(key).toString().toStdString();
    }

    clickInWindow(layoutOf(first).title.center());
    EXPECT_EQ(list->keyboardRow(), -1) << "a click takes the ring away";
    EXPECT_FALSE(ringed(second));
}

// Right opens the keyboard's row and Left closes it, as a tree opens and closes a branch; neither
// toggles the selection, and a second press changes nothing.
TEST_F(CandidateRowTest, RightOpensTheKeyboardsRowAndLeftClosesIt)
{
    screen->activateWindow();
    QApplication::processEvents();
    const auto open = [&](int row) { return screen->rowList().expandedCandidateIDs().contains(model->candidateAt(row).id); };
    const auto rowSelected = [&](int row) { return fixture.store->selectedCandidateIDs().contains(model->candidateAt(row).id); };
    // The click gives the list the focus and a starting row. It also toggles row 0, which is why
    // the selection is watched on row 1 alone.
    clickInWindow(layoutOf(0).title.center());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    finishTurn();
    const int row = list->keyboardRow();
    ASSERT_EQ(row, 1);
    const bool selectedBefore = rowSelected(row);
    ASSERT_FALSE(open(row));

    // Each key comes twice in a row. A key that merely toggled the row would pass its first press
    // and fail its second.
    const struct {
        Qt::Key key;
        bool open;
    } presses[] = {{Qt::Key_Right, true}, {Qt::Key_Right, true}, {Qt::Key_Left, false}, {Qt::Key_Left, false}};
    for (const auto& press : presses) {
        QTest::keyClick(QApplication::focusWidget(), press.key);
        DesignTest::settle();
        EXPECT_EQ(open(row), press.open) << QKeySequence(press.key).toString().toStdString();
        EXPECT_EQ(list->keyboardRow(), row);
    }
    EXPECT_EQ(rowSelected(row), selectedBefore);
    // Row 0 was the one clicked, so this shows that the keys follow the keyboard's row and not the
    // last clicked one.
    EXPECT_FALSE(open(0));
}

TEST_F(CandidateRowTest, TheCautionBadgesTooltipWrapsAndNamesTheTrashOnce)
{
    const QPoint badge = layoutOf(rowOf(1)).safetyBadge.center().toPoint();
    // The event is made by hand and sent directly, so the test need not hold the pointer still
    // until Qt asks for a tooltip. It carries the point twice: in the viewport, to find the badge,
    // and on the screen, to place the tip.
    QHelpEvent help(QEvent::ToolTip, badge, list->viewport()->mapToGlobal(badge));
    QCoreApplication::sendEvent(list->viewport(), &help);
    ASSERT_TRUE(QToolTip::isVisible());
    const QString tip = QToolTip::text();
    EXPECT_TRUE(Qt::mightBeRichText(tip)) << "a rich tooltip wraps; a plain one runs across the screen";
    EXPECT_TRUE(tip.contains(QStringLiteral("Offline music will be downloaded again.")));
    EXPECT_EQ(tip.count(QStringLiteral("Moves to Trash by default")), 1);
    // Qt has one tooltip for the whole application; left open, it would still be showing in the
    // next test.
    QToolTip::hideText();
}

TEST_F(CandidateRowTest, RevealActsOnlyUnderThePointerAndOnlyForRevealableItems)
{
    const int chrome = rowOf(0);
    const auto layout = layoutOf(chrome);
    ASSERT_TRUE(layout.reveal);
    // The button answers only while the pointer is on the row, so the hover has to be taken in
    // before the click.
    CategoryTestInput::hover(list->viewport(), layout.reveal->center().toPoint());
    DesignTest::settle();
    click(layout.reveal->center());
    finishTurn();
    // Asserted rather than expected, because front() on an empty container is undefined.
    ASSERT_EQ(fixture.revealed->size(), 1u);
    EXPECT_EQ(fixture.revealed->front(), fixture.appCaches[0].url);

    // Homebrew cleanup cannot be revealed: no button, no menu entry, no action.
    const int brew = rowOf(4);
    EXPECT_FALSE(layoutOf(brew).reveal);
    // The look is made as if the pointer were on the row (the third argument), so the inactive
    // reveal comes from the item itself and not from a missing hover.
    const auto look = CandidateRowLook::make(model->rowModel(brew), model->rowState(brew), true, {}, AppLanguage::english);
    EXPECT_EQ(look.menu.size(), 2u);
    EXPECT_FALSE(look.revealActive);
    for (const auto& action : look.namedActions)
        EXPECT_NE(action.action, CandidateRowLook::Action::reveal);
}

TEST_F(CandidateRowTest, WarningsFollowTheLastRowAndCopyPathTakesTheFullPath)
{
    auto* footer = qobject_cast<WarningsDisclosure*>(list->footerWidget());
    ASSERT_NE(footer, nullptr);
    // The footer is a row of the model too, placed after the candidates: with n candidates it has
    // index n, and rowCount is n + 1. Code that walks all rows must tell it apart with isFooter.
    const int last = model->rowCount() - 1;
    ASSERT_TRUE(model->isFooter(last));
    EXPECT_EQ(last, model->candidateRowCount());
    // The height before opening, measured on the row and not on the widget: what matters is that
    // the list makes room for the widget.
    const int closed = list->visualRect(model->index(last)).height();
    footer->setExpanded(true);
    DesignTest::settle();
    EXPECT_GT(list->visualRect(model->index(last)).height(), closed) << "the opened list makes its row taller";

    // Emitted as the list itself would do it, with a row number. The clipboard is read on the next
    // line without a turn of the event loop, so the answer to the signal has to be immediate.
    Q_EMIT list->copyPathRequested(rowOf(1));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("/home/tester/.cache/spotify"));
}

TEST_F(CandidateRowTest, EachRowIsOneAccessibleElementWithItsActions)
{
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->childCount(), 5);
    const int brew = rowOf(4);
    // A row's accessible child index is its model row number; indexOfChild below must lead back to
    // the same number, or assistive tools lose their place.
    QAccessibleInterface* row = table->child(brew);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(table->indexOfChild(row), brew);
    // The name joins its parts with commas, in the order title, size, safety level, warning. Only
    // the start is compared, and what follows the last comma is left open.
    EXPECT_TRUE(row->text(QAccessible::Name).startsWith(QStringLiteral("Homebrew downloads, 1.8 GB, Caution, Can't be undone, ")));
    EXPECT_EQ(row->text(QAccessible::Value), QStringLiteral("Not selected"));
    auto* actions = row->actionInterface();
    ASSERT_NE(actions, nullptr);
    // The toggle goes by Qt's standard action name, which assistive tools know, while the details
    // action goes by its visible words.
    EXPECT_EQ(actions->actionNames(), (QStringList{QAccessibleActionInterface::toggleAction(), QStringLiteral("Show full details")}));
    actions->doAction(QAccessibleActionInterface::toggleAction());
    finishTurn();
    EXPECT_TRUE(selected(4));
    EXPECT_EQ(row->text(QAccessible::Value), QStringLiteral("Selected"));
    actions->doAction(QStringLiteral("Show full details"));
    EXPECT_TRUE(screen->rowList().expandedCandidateIDs().contains(fixture.appCaches[4].id));
    // The name follows the state, so the same action must be called by its new name to close the
    // row again.
    EXPECT_EQ(actions->actionNames().last(), QStringLiteral("Hide full details"));

    fixture.setLanguage(AppLanguage::vietnamese);
    // Asked for afresh after the language change, for the same row; the selection made above must
    // still be there in the new language.
    QAccessibleInterface* again = QAccessible::queryAccessibleInterface(list)->child(rowOf(4));
    EXPECT_EQ(again->text(QAccessible::Value), QStringLiteral("Đã chọn"));
    EXPECT_TRUE(again->text(QAccessible::Name).contains(QStringLiteral("Xem xét, Không thể hoàn tác")));

    // A running cleanup takes the toggle out of the offered actions, in keeping with clicks, which
    // change nothing at that time.
    fixture.store->setIsCleaning(true);
    finishTurn();
    EXPECT_FALSE(again->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()))
        << "a disabled row offers no default action";
}

TEST(CandidateRowLook, ColoursBarAndNotes)
{
    const auto item = modelFor({.bytes = 100, .safety = SafetyLevel::caution, .note = "Check first"});
    // One state is carried through the whole test and altered between the calls to make, so a
    // field set early stays in force until it is set again.
    CandidateRowLook::State state;
    state.maxBytes = 10'000;
    state.categoryAccent = QColor(0x10, 0x20, 0x30);
    state.isSelected = true;
    state.isHighlighted = true;
    auto look = CandidateRowLook::make(item, state, false, {}, AppLanguage::english);
    EXPECT_EQ(look.rowFill, ThemeSurface::accentSoft());
    EXPECT_EQ(look.indicatorColour, ThemeSurface::accent());
    // A full bar is 112 points long, so 100 of 10,000 bytes would give 1.12 points; the minimum
    // lifts that to 4.
    EXPECT_EQ(look.sizeBarLength, 4.0) << "1 % of the largest still shows 4 points";
    EXPECT_EQ(look.sizeBarColour, ThemeSurface::caution());
    EXPECT_EQ(look.note->symbol, QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(look.note->symbolColour, ThemeSurface::caution());
    EXPECT_EQ(look.accessibleHint, QStringLiteral("Check first"));
    // A safe row's note informs: it carries no warning sign.
    const auto safe = modelFor({.bytes = 100, .safety = SafetyLevel::safe, .note = "Made again after removing"});
    // The state is the same as for the caution row, so the different symbol and colour come from
    // the safety level alone.
    const auto safeLook = CandidateRowLook::make(safe, state, false, {}, AppLanguage::english);
    ASSERT_TRUE(safeLook.note);
    EXPECT_EQ(safeLook.note->text, QStringLiteral("Made again after removing"));
    EXPECT_EQ(safeLook.note->symbol, QStringLiteral("info.circle"));
    EXPECT_EQ(safeLook.note->symbolColour, ThemeSurface::secondaryText());

    state.isHighlighted = false;
    state.isSelected = false;
    // A reason for being disabled takes the place of the item's own note: "Check first" gives way
    // to "Locked" in the note and in the hint.
    state.disabledReason = QStringLiteral("Locked");
    state.isDisabled = true;
    // With transparency reduced, a row that is neither selected nor highlighted gets a solid white
    // fill.
    look = CandidateRowLook::make(item, state, false, {.reduceTransparency = true}, AppLanguage::english);
    EXPECT_EQ(look.rowFill, QColor(Qt::white));
    EXPECT_EQ(look.note->symbol, QStringLiteral("lock.fill"));
    EXPECT_EQ(look.note->text, QStringLiteral("Locked"));
    EXPECT_EQ(look.accessibleHint, QStringLiteral("Locked"));
    EXPECT_TRUE(look.accessibleLabel.contains(QStringLiteral(", Locked, ")));
    EXPECT_FALSE(look.hasDefaultAction);

    state.isExpanded = true;
    look = CandidateRowLook::make(item, state, true, {.increaseContrast = true}, AppLanguage::english);
    EXPECT_FALSE(look.revealActive) << "hidden while expanded, even under the pointer";
    EXPECT_TRUE(look.chevronTurned);
    EXPECT_EQ(look.expandBorderWidth, 1.5);
    // The two titles differ in capitals on purpose of their setting: the menu entry has each word
    // capitalised, the accessible action is written as a sentence.
    EXPECT_EQ(look.menu.front().title, QStringLiteral("Hide Full Details"));
    EXPECT_EQ(look.namedActions.back().title, QStringLiteral("Hide full details"));

    // The edges of the bar's length, with the expected points for each pair of sizes.
    struct Bar {
        std::int64_t bytes;
        std::int64_t maxBytes;
        qreal length;
    };
    // An empty item gets no bar at all, not the minimum. With a largest size of 0 the bar falls
    // back to 4 points, so nothing is divided by zero. 200 of 100 is held at the full 112, and 50
    // of 100 gives half, 56.
    for (const Bar& bar : {Bar{0, 100, 0}, Bar{5, 0, 4}, Bar{200, 100, 112}, Bar{50, 100, 56}})
        EXPECT_EQ(CandidateRowLook::sizeBarLengthFor(bar.bytes, bar.maxBytes), bar.length) << bar.bytes << "/" << bar.maxBytes;
}

TEST(CandidateRowExpandedDetail, CopyPathConfirmsForOneAndAHalfSecondsAfterTheLastCopy)
{
    DesignTest::useInterfaceFont();
    // With home at /home/tester, "~/very" stands for /home/tester/very, a folder that the path
    // already contains.
    const auto model = modelFor({.path = "/home/tester/very/long/path/item", .subtitle = "~/very"});
    CandidateRowExpandedDetailView panel(model, AppLanguage::english, {});
    EXPECT_FALSE(panel.detailsText()) << "a subtitle naming a folder above the item says nothing more";
    EXPECT_EQ(panel.footerText(), QStringLiteral("Moves to Trash by default"));
    EXPECT_FALSE(panel.showsCautionNote());
    // Filled with other text first, so that the path found afterwards can only have come from the
    // click.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    CategoryTestInput::click(panel.copyAction());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("/home/tester/very/long/path/item"));
    EXPECT_TRUE(panel.isCopied());
    EXPECT_EQ(panel.copyAction()->text(), QStringLiteral("Copied"));
    EXPECT_EQ(panel.copyAction()->labelColour(), ThemeSurface::safeText());
    // Each copy starts the confirmation's wait afresh; the wait is checked on its timer, not on the
    // clock, so a slow machine cannot end it early or late in the test's eyes.
    auto* wait = panel.findChild<QTimer*>();
    // The timer is found as a child of the panel, without an accessor. It has to be a single shot:
    // a repeating one would go on firing after the label had changed back.
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(wait->isActive());
    EXPECT_TRUE(wait->isSingleShot());
    EXPECT_EQ(wait->interval(), CandidateRowExpandedDetailView::confirmationMilliseconds);
    wait->stop(); // as if the first wait were about to end
    panel.copyPath();
    EXPECT_TRUE(wait->isActive()) << "the second copy started a new wait";
    EXPECT_TRUE(panel.isCopied());
    // Waits for the state to change rather than for a set time, and lets the event loop run so
    // that the timer can fire.
    ASSERT_TRUE(waitUntil([&] { return !panel.isCopied(); })) << "the confirmation ends when its wait is over";
    EXPECT_EQ(panel.copyAction()->text(), QStringLiteral("Copy Path"));
}

// "Copied" is shorter than "Copy Path" (and far shorter than "Sao chép đường dẫn"): the pills
// stay where they were, so the pointer is still on the button it just pressed.
TEST(CandidateRowExpandedDetail, CopyingMovesNeitherPill)
{
    DesignTest::useInterfaceFont();
    const auto model = modelFor({.path = "/home/tester/item"});
    // Both languages are tried because the label's two texts differ in width by different amounts.
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::vietnamese}) {
        SCOPED_TRACE(language.rawValue().toStdString());
        QWidget window;
        // The window on the stack owns the layout, and adding the panel makes it the window's
        // child, so each pass deletes both with the window.
        auto* layout = new QVBoxLayout(&window);
        // The reveal handler does nothing: its pill has to be on screen to be measured, but is not
        // pressed.
        auto* panel = new CandidateRowExpandedDetailView(model, language, [] {});
        layout->addWidget(panel);
        window.resize(900, 200);
        window.show();
        DesignTest::settle();
        ASSERT_TRUE(panel->revealAction());
        // Positions are taken in the window, not in the parent, so a shift of any container in
        // between shows up as well.
        const QRect copyBefore(panel->copyAction()->mapTo(&window, QPoint()), panel->copyAction()->size());
        const QRect revealBefore(panel->revealAction()->mapTo(&window, QPoint()), panel->revealAction()->size());
        // Only 4 pixels in from the left edge at mid height: if the pill moved right by more than
        // that, or shrank towards its middle, the pointer would no longer be on it and the last
        // check would fail.
        const QPoint pressed = copyBefore.topLeft() + QPoint(4, copyBefore.height() / 2);
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, pressed);
        QApplication::processEvents();
        ASSERT_TRUE(panel->isCopied());
        EXPECT_EQ(QRect(panel->copyAction()->mapTo(&window, QPoint()), panel->copyAction()->size()), copyBefore);
        EXPECT_EQ(QRect(panel->revealAction()->mapTo(&window, QPoint()), panel->revealAction()->size()), revealBefore);
        EXPECT_EQ(window.childAt(pressed), panel->copyAction());
    }
}

TEST(CandidateRowExpandedDetail, FooterDetailsAndCautionNote)
{
    DesignTest::useInterfaceFont();
    int reveals = 0;
    // The note holds nothing but white space, to tell a blank note from the caution box itself:
    // the box depends on the safety level and stays, while its note line goes.
    const auto model = modelFor({.path = "/home/tester/x", .safety = SafetyLevel::caution, .method = DeletionMethod::cliPrune,
                                 .subtitle = "Rust build output", .modified = QDateTime(QDate(2024, 1, 5), QTime(15, 4)),
                                 .note = "  \n "});
    // The handler counts into a local by reference; the counter is declared before the panel and
    // so outlives it.
    CandidateRowExpandedDetailView panel(model, AppLanguage::english, [&reveals] { ++reveals; });
    EXPECT_EQ(panel.detailsText(), QStringLiteral("Rust build output"));
    // The time 15:04 is written in the English twelve-hour form, and a middle dot parts the date
    // from the removal method.
    EXPECT_EQ(panel.footerText(), QStringLiteral("Modified Jan 5, 2024 at 3:04 PM \u00B7 CLI cleanup"));
    ASSERT_TRUE(panel.showsCautionNote());
    auto* note = panel.findChild<CautionExpandedDetailNote*>();
    EXPECT_FALSE(note->noteText()) << "a blank note shows no line";
    // The box's body speaks of the method too: a command-line cleanup does not put the item in the
    // Trash.
    EXPECT_TRUE(note->bodyText().contains(QStringLiteral("bypasses Trash")));
    CategoryTestInput::click(panel.revealAction());
    EXPECT_EQ(reveals, 1);

    // The footer names the removal method: the note does not say it again.
    const auto largeFile = modelFor({.safety = SafetyLevel::caution,
                                     .note = "Personal file \u2014 review before removing. Moves to Trash by default."});
    CandidateRowExpandedDetailView personal(largeFile, AppLanguage::english, {});
    // Only the second sentence is dropped here. The popover below shortens the same note further,
    // to "Personal file.", so the two places trim by different rules.
    EXPECT_EQ(personal.findChild<CautionExpandedDetailNote*>()->noteText(), QStringLiteral("Personal file \u2014 review before removing."));
    EXPECT_TRUE(personal.footerText().endsWith(QStringLiteral("Moves to Trash by default")));

    const auto brew = modelFor({.action = CliCleanupAction::brewCleanup()});
    CandidateRowExpandedDetailView hidden(brew, AppLanguage::vietnamese, {});
    EXPECT_EQ(hidden.revealAction(), nullptr);
    EXPECT_EQ(hidden.copyAction()->text(), QStringLiteral("Sao chép đường dẫn"));
}

TEST(CandidateRowExpandedDetail, TrashItemNamesItsOriginalLocationAndDeletionDate)
{
    DesignTest::useInterfaceFont();
    // The path is where the item lies now, inside the Trash, and the subtitle is where it came
    // from; the panel must show both and not swap them.
    const CleanupCandidate item = candidate({.category = CleanupCategoryKind::trash, .name = "logs",
                                             .path = "/home/tester/.local/share/Trash/files/logs.2",
                                             .method = DeletionMethod::permanent, .subtitle = "/home/tester/.config/app",
                                             .modified = QDateTime(QDate(2024, 1, 5), QTime(15, 4))});
    // The same date is worded as a deletion and not as a modification for an item in the Trash, in
    // each language's own date order and clock.
    for (const auto& [language, label, footer] : std::vector<std::tuple<AppLanguage, QString, QString>>{
             {AppLanguage::english, QStringLiteral("ORIGINAL LOCATION"),
              QStringLiteral("Deleted Jan 5, 2024 at 3:04 PM \u00B7 Deletes permanently")},
             {AppLanguage::vietnamese, QStringLiteral("VỊ TRÍ BAN ĐẦU"),
              QStringLiteral("Đã xóa 5 thg 1, 2024 lúc 15:04 \u00B7 Xóa vĩnh viễn")}}) {
        // Built directly because modelFor would fix the language at English.
        const auto model = CandidateRowModel::make(item, FileURL::fromPath(QStringLiteral("/home/tester")), language);
        CandidateRowExpandedDetailView panel(model, language, {});
        EXPECT_EQ(panel.pathText(), QStringLiteral("/home/tester/.local/share/Trash/files/logs.2"));
        EXPECT_EQ(panel.detailsText(), QStringLiteral("/home/tester/.config/app"));
        // The heading has no accessor, so the texts of all styled labels are gathered. The check
        // wants one label with exactly this text, and the joined list shows in the message what
        // was there instead.
        QStringList labels;
        for (const QWidget* child : panel.findChildren<QWidget*>())
            if (const auto* styled = qobject_cast<const StyledLabel*>(child))
                labels << styled->fullText();
        EXPECT_TRUE(labels.contains(label)) << labels.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(panel.footerText(), footer);
    }
}

TEST(CautionBadgePopover, NoteIsTranslatedTrimmedAndOptional)
{
    DesignTest::useInterfaceFont();
    CautionBadgePopover blank(QStringLiteral(" \n "), false, AppLanguage::english);
    EXPECT_FALSE(blank.noteText());
    EXPECT_EQ(blank.width(), CautionBadgePopover::fixedWidth);
    // White space is cut from the two ends only; the line break inside the note is the writer's
    // and stays.
    CautionBadgePopover noted(QStringLiteral("  Keep this.\nReally.  "), true, AppLanguage::english);
    EXPECT_EQ(noted.noteText(), QStringLiteral("Keep this.\nReally."));
    EXPECT_TRUE(noted.bodyText().contains(QStringLiteral("verify first")));
    // Fitting the size to the content may change the height, but the width must not move with the
    // length of the note.
    noted.adjustSize();
    EXPECT_EQ(noted.width(), CautionBadgePopover::fixedWidth);
}

// The panel says each thing once: a note's sentence that its title or body already says is left
// out of the note (the Large Files note, and a leftover note ending with the title's words).
TEST(CautionBadgePopover, ANoteDoesNotRepeatTheTitleOrTheBody)
{
    DesignTest::useInterfaceFont();
    const QString largeFile = QStringLiteral("Personal file \u2014 review before removing. Moves to Trash by default.");
    const QString leftover = QStringLiteral("Matched by app name only. Review before removing.");
    // A note, the language it is shown in and what must be left of it; nullopt means that nothing
    // is left and the line is not shown. The Large Files note loses its second sentence and the
    // words after the dash, and "Personal file" gets a full stop of its own. The last case repeats
    // nothing and comes through unchanged, line break included.
    const struct {
        QString note;
        AppLanguage language;
        std::optional<QString> shown;
    } cases[] = {
        {largeFile, AppLanguage::english, QStringLiteral("Personal file.")},
        {largeFile, AppLanguage::vietnamese, QStringLiteral("Tệp cá nhân.")},
        {leftover, AppLanguage::english, QStringLiteral("Matched by app name only.")},
        {QStringLiteral("Review before removing."), AppLanguage::english, std::nullopt},
        {QStringLiteral("Keep this.\nReally."), AppLanguage::english, QStringLiteral("Keep this.\nReally.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note.toStdString());
        CautionBadgePopover popover(c.note, false, c.language);
        EXPECT_EQ(popover.noteText(), c.shown);
        // Joined with line breaks, so that no phrase can be matched across the seam of two parts.
        // A missing note counts as empty text.
        const QString all = popover.titleText() + u'\n' + popover.noteText().value_or(QString()) + u'\n' + popover.bodyText();
        for (const QString& once : {QStringLiteral("Moves to Trash by default"), QStringLiteral("Mặc định đưa vào Thùng rác")})
            EXPECT_LE(all.count(once, Qt::CaseInsensitive), 1) << all.toStdString();
        // The panel itself says this once in English even when the note does not, so exactly 1 is
        // expected. In Vietnamese 0 shows that no English wording is left over from the note.
        EXPECT_EQ(all.count(QStringLiteral("review before removing"), Qt::CaseInsensitive), c.language == AppLanguage::english ? 1 : 0)
            << all.toStdString();
    }
}
