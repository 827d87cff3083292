// Where a status item's popup opens and how it stays on the screen: the placement rule on a table
// of trays at every edge, then shown popups whose content grows after they opened.

#include "NimbraStatusKitTests/Popover/PopoverOnScreen.h"

#include "NimbraStatusKit/Popover/PopoverPlacement.h"
#include "TestSupport/EventLoopWait.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

QString rectText(const QRect& r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

// A 1600x1000 screen: panels of 28 pixels at the top or the bottom, of 40 at the left or the right,
// or none that reserves room (a bare tray window, or the pointer).
TEST(PopoverPlacement, ThePopupOpensBesideItsItemAndStaysWithinTheAvailableArea)
{
    const QRect whole(0, 0, 1600, 1000);
    const QRect belowTopPanel(0, 28, 1600, 972);
    const QRect aboveBottomPanel(0, 0, 1600, 972);
    const QRect rightOfLeftPanel(40, 0, 1560, 1000);
    const QRect leftOfRightPanel(0, 0, 1560, 1000);
    const QSize memory(320, 522);
    const QSize cpu(320, 643);
    struct Case {
        const char* name;
        QRect anchor;
        QSize size;
        QRect available;
        QRect expected;
        bool coversItem = false;
    };
    const Case cases[] = {
        {"top panel: below, centred on the item", {800, 2, 24, 24}, memory, belowTopPanel, {651, 30, 320, 522}},
        {"top tray reserving nothing", {800, 0, 41, 24}, {320, 400}, whole, {660, 28, 320, 400}},
        {"top tray at the right end: moved left", {1580, 0, 20, 24}, {320, 400}, whole, {1280, 28, 320, 400}},
        {"top panel at the left end: moved right", {0, 0, 24, 24}, memory, belowTopPanel, {0, 28, 320, 522}},
        {"bottom tray reserving nothing", {800, 976, 41, 24}, {320, 400}, whole, {660, 572, 320, 400}},
        {"bottom tray, memory panel", {800, 976, 24, 24}, memory, whole, {651, 450, 320, 522}},
        {"bottom tray, CPU panel", {800, 976, 24, 24}, cpu, whole, {651, 329, 320, 643}},
        {"bottom panel: above the item", {800, 974, 24, 24}, cpu, aboveBottomPanel, {651, 327, 320, 643}},
        {"left panel: right of the item, centred on it", {8, 500, 24, 24}, memory, rightOfLeftPanel, {40, 250, 320, 522}},
        {"left panel, low item: moved up", {8, 970, 24, 24}, cpu, rightOfLeftPanel, {40, 357, 320, 643}},
        {"right panel: left of the item, the gap over the panel", {1568, 500, 24, 24}, memory, leftOfRightPanel, {1240, 250, 320, 522}},
        {"right panel, high item: moved down", {1568, 4, 24, 24}, cpu, leftOfRightPanel, {1240, 0, 320, 643}},
        {"left tray reserving nothing: right of the item", {1, 500, 22, 26}, memory, whole, {27, 251, 320, 522}},
        {"right tray reserving nothing: left of the item", {1577, 500, 22, 26}, memory, whole, {1253, 251, 320, 522}},
        {"item in a corner, reserving nothing: below", {1576, 0, 24, 24}, memory, whole, {1280, 28, 320, 522}},
        {"taller than the area: cut to its height", {800, 974, 24, 24}, {320, 1400}, aboveBottomPanel, {651, 0, 320, 972}},
        {"taller, top panel", {800, 2, 24, 24}, {320, 1400}, belowTopPanel, {651, 28, 320, 972}},
        {"taller, left panel", {8, 500, 24, 24}, {320, 1400}, rightOfLeftPanel, {40, 0, 320, 1000}},
        {"fits only over the gap", {800, 2, 24, 24}, {320, 971}, belowTopPanel, {651, 29, 320, 971}},
        {"pointer in the upper half: below it", {800, 300, 1, 1}, {320, 500}, whole, {640, 305, 320, 500}},
        {"pointer mid-screen, room on neither side", {800, 500, 1, 1}, {320, 700}, whole, {640, 0, 320, 700}, true},
        {"wider than the area", {100, 0, 24, 24}, {400, 200}, QRect(0, 0, 300, 600), {0, 28, 300, 200}},
        {"second screen to the right", {3400, 0, 24, 24}, memory, QRect(1600, 28, 1920, 1052), {3200, 28, 320, 522}},
    };
    for (const Case& c : cases) {
        const QRect frame = PopoverPlacement::frame(c.anchor, c.size, c.available);
        EXPECT_EQ(rectText(frame), rectText(c.expected)) << c.name;
        EXPECT_TRUE(c.available.contains(frame)) << c.name;
        EXPECT_EQ(frame.intersects(c.anchor), c.coversItem) << c.name;
    }
}

// Shows a popup from an item at the bottom or the top of the screen and lets its content grow
// after it opened (its process list filling); the popup is placed again each time, beside its
// item, within the screen, with its buttons in sight.
class GrowingPopover : public ::testing::Test {
protected:
    QRect available() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
    QRect bottomItem() const { return {available().center().x(), available().bottom() - 23, 24, 24}; }
    QRect topItem() const { return {available().center().x() - 200, available().top(), 24, 24}; }

    // The button's place on the screen as the user sees it, the content scrolled to its end.
    static QRect onScreen(StatusPopover& popover, QWidget* button)
    {
        QScrollBar* bar = popover.scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
        return QRect(button->mapToGlobal(QPoint(0, 0)), button->size())
            .intersected(QRect(popover.scrollArea()->viewport()->mapToGlobal(QPoint(0, 0)),
                               popover.scrollArea()->viewport()->size()));
    }
};

TEST_F(GrowingPopover, PanelsStayBesideTheirItemAndOnTheScreen)
{
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::vietnamese}) {
        for (const StatusMetric metric : {StatusMetric::memory, StatusMetric::cpu, StatusMetric::disk}) {
            for (const bool atBottom : {true, false}) {
                const QRect item = atBottom ? bottomItem() : topItem();
                const PopoverFixtures::Scene scene{metric, PopoverFixtures::laptop(), rawValue(metric), {}};
                PopoverOnScreen shown(scene, language, item);
                StatusPopover& popover = shown.popover();
                const std::string label = (rawValue(metric) + (atBottom ? " at the bottom, " : " at the top, ")
                                           + language.text("English", "Vietnamese")).toStdString();
                const QRect frame = popover.geometry();
                EXPECT_TRUE(available().contains(frame)) << label << ": " << frame.y() << "+" << frame.height();
                const QSize content = shown.content().size();
                const int roomBesideItem = available().height() - item.height() - PopoverPlacement::anchorGap;
                if (content.height() <= roomBesideItem) {
                    EXPECT_EQ(frame.height(), content.height()) << label;
                    if (atBottom)
                        EXPECT_EQ(frame.bottom() + 1, item.top() - PopoverPlacement::anchorGap) << label;
                    else
                        EXPECT_EQ(frame.top(), item.bottom() + 1 + PopoverPlacement::anchorGap) << label;
                }
                for (QPushButton* button : {shown.content().openAppButton(), shown.content().quitButton()}) {
                    const QRect seen = onScreen(popover, button);
                    EXPECT_EQ(seen.size(), button->size()) << label << ": " << button->text().toStdString();
                    EXPECT_TRUE(available().contains(seen)) << label << ": " << button->text().toStdString();
                }
            }
        }
    }
}

// A content that grows past the screen's height in steps: the popup is cut to the available
// height, scrolls, and shrinks back with its content.
TEST_F(GrowingPopover, ContentTallerThanTheScreenScrolls)
{
    for (const bool atBottom : {true, false}) {
        const QRect item = atBottom ? bottomItem() : topItem();
        StatusPopover popover;
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setSizeConstraint(QLayout::SetFixedSize);
        auto* last = new QPushButton(QStringLiteral("Quit"));
        column->addWidget(last);
        // A row above the button, which stays last.
        const auto addRow = [&] {
            auto* row = new QLabel(QStringLiteral("row"));
            row->setFixedSize(300, 40);
            column->insertWidget(column->count() - 1, row);
        };
        addRow();
        popover.setContentViewController(content);
        popover.showRelativeTo(item);
        while (content->height() < available().height() + 200) {
            addRow();
            drainPostedEvents();
            const QRect frame = popover.geometry();
            ASSERT_TRUE(available().contains(frame)) << atBottom << " " << content->height() << ": " << rectText(frame).toStdString();
            if (content->height() <= frame.height()) {
                EXPECT_EQ(frame.height(), content->height());
                EXPECT_FALSE(popover.scrollArea()->verticalScrollBar()->isVisible());
            }
        }
        EXPECT_EQ(popover.height(), available().height());
        EXPECT_TRUE(popover.scrollArea()->verticalScrollBar()->isVisible());
        EXPECT_GE(popover.width(), content->width() + 1) << "room for the scroll bar beside the content";
        EXPECT_EQ(onScreen(popover, last).size(), last->size()) << "the last control is reached by scrolling";

        while (column->count() > 3) {
            QLayoutItem* row = column->takeAt(0);
            delete row->widget();
            delete row;
        }
        drainPostedEvents();
        EXPECT_EQ(popover.size(), content->size()) << "back to its content's size";
        EXPECT_FALSE(popover.scrollArea()->verticalScrollBar()->isVisible());
        if (atBottom)
            EXPECT_EQ(popover.geometry().bottom() + 1, item.top() - PopoverPlacement::anchorGap);
        else
            EXPECT_EQ(popover.geometry().top(), item.bottom() + 1 + PopoverPlacement::anchorGap);
    }
}

} // namespace
