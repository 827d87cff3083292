#include "NimbraApp/Views/Overview/ProportionalTreemapModel.h"
#include "NimbraApp/Views/Overview/TreemapLayoutKey.h"

#include "OverviewTestSupport.h"
#include "TreemapTestTrees.h"

#include <gtest/gtest.h>

using namespace TreemapTestTrees;
using TreemapModel = ProportionalTreemapModel;

namespace {

LaidOutTreemapRect cell(const QString& id, QRectF rect, std::optional<CleanupCategoryKind> kind = CleanupCategoryKind::trash,
                        bool isOther = false)
{
    LaidOutTreemapRect c;
    c.id = id;
    c.title = QStringLiteral("title ") + id;
    c.bytes = 1000;
    c.category = isOther ? std::nullopt : kind;
    c.candidateID = (isOther || !kind) ? std::nullopt : std::optional<QUuid>(QUuid::createUuid());
    c.rect = rect;
    c.isOther = isOther;
    c.otherCount = isOther ? 3 : 0;
    return c;
}

std::vector<CleanupCandidate> candidatesOf(const TreemapRectNode& node, SafetyLevel safety)
{
    std::vector<CleanupCandidate> out;
    for (const auto& category : node.children) {
        for (const auto& leaf : category.children) {
            CleanupCandidate c;
            c.id = *leaf.candidateID;
            c.category = *leaf.category;
            c.allocatedBytes = leaf.bytes;
            c.safety = safety;
            out.push_back(c);
        }
    }
    return out;
}

} // namespace

TEST(TreemapLayoutKey, SignatureSummarisesTheCategories)
{
    const TreemapRectNode tree = root({
        category(CleanupCategoryKind::trash, {leaf("a", 100), leaf("b", 60), leaf("c", 40)}),
        category(CleanupCategoryKind::appLogs, {leaf("d", 100)}),
    });
    EXPECT_EQ(TreemapLayoutKey::signature(&tree), QStringLiteral("300-trash:200:3,appLogs:100:1"));
    EXPECT_EQ(TreemapLayoutKey::signature(nullptr), QString());
}

TEST(TreemapLayoutKey, ChangesWithSizeOrLeafIdentityEvenWhenTheSignatureDoesNot)
{
    const QSizeF size(400, 280);
    const TreemapRectNode first = flat({300, 200});
    const TreemapRectNode same = first;
    const TreemapRectNode refreshed = flat({300, 200}); // the same sizes, new candidate ids
    ASSERT_EQ(TreemapLayoutKey::signature(&first), TreemapLayoutKey::signature(&refreshed));

    EXPECT_EQ(TreemapLayoutKey(size, &first), TreemapLayoutKey(size, &same));
    EXPECT_NE(TreemapLayoutKey(size, &first), TreemapLayoutKey(size, &refreshed));
    EXPECT_NE(TreemapLayoutKey(size, &first), TreemapLayoutKey(QSizeF(400, 280.5), &first));
    EXPECT_NE(TreemapLayoutKey(size, &first), TreemapLayoutKey(size, nullptr));
}

TEST(ProportionalTreemapModel, RefreshWithNewCandidatesRenewsIdsAndCautionMarks)
{
    const QSizeF size(400, 280);
    const TreemapRectNode before = flat({300, 200});
    const TreemapMapState old = TreemapModel::relayout(&before, size, candidatesOf(before, SafetyLevel::safe));
    EXPECT_TRUE(old.cautionIDs.isEmpty());

    // A rescan finds the same sizes again, now as caution candidates with fresh ids.
    const TreemapRectNode after = flat({300, 200});
    const auto candidates = candidatesOf(after, SafetyLevel::caution);
    const TreemapLayoutKey cached(size, &before);
    const TreemapLayoutKey current(size, &after);
    ASSERT_NE(cached, current) << "the cached layout must not survive the refresh";

    const TreemapMapState fresh = TreemapModel::relayout(&after, size, candidates);
    ASSERT_EQ(fresh.rects.size(), 2u);
    for (const auto& c : fresh.rects) {
        EXPECT_TRUE(TreemapModel::isCaution(c, fresh.cautionIDs)) << c.id.toStdString();
        EXPECT_FALSE(TreemapModel::isCaution(c, old.cautionIDs));
    }
    EXPECT_NE(fresh.rects[0].candidateID, old.rects[0].candidateID);
}

TEST(ProportionalTreemapModel, HitTestingAndOpening)
{
    const std::vector<LaidOutTreemapRect> rects = {
        cell("a", {0, 0, 100, 100}),
        cell("b", {100, 0, 50, 100}, std::nullopt),
        cell("other", {150, 0, 50, 100}, std::nullopt, true),
    };
    EXPECT_EQ(TreemapModel::cellAt(rects, {0, 0}), 0u);
    EXPECT_EQ(TreemapModel::cellAt(rects, {100, 50}), 1u) << "a shared edge belongs to the following cell";
    EXPECT_EQ(TreemapModel::cellAt(rects, {199.9, 99.9}), 2u);
    EXPECT_EQ(TreemapModel::cellAt(rects, {200, 50}), std::nullopt);

    const auto open = TreemapModel::openRequest(rects[0]);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->category, CleanupCategoryKind::trash);
    EXPECT_EQ(open->candidateID, rects[0].candidateID);
    EXPECT_FALSE(TreemapModel::openRequest(rects[1])) << "no category";
    EXPECT_FALSE(TreemapModel::openRequest(rects[2])) << "aggregate";
}

TEST(ProportionalTreemapModel, KeyboardNavigationIsLinearAndClamped)
{
    using Move = TreemapModel::Move;
    struct Case {
        std::optional<int> from;
        Move move;
        std::size_t count;
        std::optional<int> to;
    };
    const std::vector<Case> cases = {
        {std::nullopt, Move::right, 3, 0}, {std::nullopt, Move::left, 3, 0}, {std::nullopt, Move::up, 3, 0},
        {0, Move::down, 3, 1},             {1, Move::right, 3, 2},           {2, Move::right, 3, 2},
        {0, Move::left, 3, 0},             {0, Move::up, 3, 0},              {7, Move::left, 3, 2},
        {0, Move::right, 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TreemapModel::move(c.from, c.move, c.count), c.to) << c.from.value_or(-1) << " count " << c.count;
    EXPECT_EQ(TreemapModel::indexOnFocus(std::nullopt), 0);
    EXPECT_EQ(TreemapModel::indexOnFocus(2), 2);
}

TEST(ProportionalTreemapModel, ActiveCellAndKeyActivation)
{
    const std::vector<LaidOutTreemapRect> rects = {cell("a", {0, 0, 100, 100}),
                                                   cell("other", {100, 0, 50, 100}, std::nullopt, true)};
    EXPECT_EQ(TreemapModel::activeID(QStringLiteral("a"), 1, rects), QStringLiteral("a")) << "the pointer wins";
    EXPECT_EQ(TreemapModel::activeID(std::nullopt, 1, rects), QStringLiteral("other"));
    EXPECT_EQ(TreemapModel::activeID(std::nullopt, 2, rects), std::nullopt);
    EXPECT_EQ(TreemapModel::activeID(std::nullopt, -1, rects), std::nullopt);

    auto key = TreemapModel::activateKeyboardCell(std::nullopt, rects);
    EXPECT_FALSE(key.handled) << "without a highlight the key passes on";
    key = TreemapModel::activateKeyboardCell(5, rects);
    EXPECT_FALSE(key.handled);
    key = TreemapModel::activateKeyboardCell(1, rects);
    EXPECT_TRUE(key.handled) << "the aggregate consumes the key";
    EXPECT_FALSE(key.open);
    key = TreemapModel::activateKeyboardCell(0, rects);
    EXPECT_TRUE(key.handled);
    ASSERT_TRUE(key.open);
    EXPECT_EQ(key.open->candidateID, rects[0].candidateID);
}

TEST(ProportionalTreemapModel, TooltipFollowsPointerOrKeyboardCellAndStaysInside)
{
    const QSizeF map(400, 280);
    struct Case {
        QPointF anchor;
        QPointF offset;
    };
    const std::vector<Case> cases = {
        {{10, 10}, {22, 26}},
        {{300, 10}, {164, 26}},   // pushed left so 236 points fit
        {{10, 168}, {22, 184}},   // exactly 112 points below the anchor still fit
        {{10, 169}, {22, 65}},    // above the anchor
        {{10, 50.5}, {22, 66.5}},
        {{-40, 20}, {0, 36}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TreemapModel::tooltipOffset(map, c.anchor), c.offset) << c.anchor.x() << "," << c.anchor.y();
    EXPECT_EQ(TreemapModel::tooltipOffset(QSizeF(200, 80), {150, 40}), QPointF(0, 0)) << "never negative";

    const std::vector<LaidOutTreemapRect> rects = {cell("a", {0, 0, 200, 100}), cell("b", {200, 0, 200, 100})};
    const QSet<QUuid> caution{*rects[1].candidateID};
    auto tip = TreemapModel::tooltip(map, std::nullopt, 1, {5, 5}, rects, caution);
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->cellIndex, 1u);
    EXPECT_EQ(tip->offset, TreemapModel::tooltipOffset(map, {300, 50})) << "keyboard: the cell's centre";
    EXPECT_TRUE(tip->isCaution);
    tip = TreemapModel::tooltip(map, QStringLiteral("a"), 1, {5, 5}, rects, caution);
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->cellIndex, 0u);
    EXPECT_EQ(tip->offset, QPointF(17, 21)) << "pointer: the hover point";
    EXPECT_FALSE(TreemapModel::tooltip(map, QStringLiteral("gone"), std::nullopt, {5, 5}, rects, caution)) << "stale id";
    EXPECT_FALSE(TreemapModel::tooltip(map, std::nullopt, std::nullopt, {5, 5}, rects, caution));
}

TEST(ProportionalTreemapModel, CellPaintingByKindActivityAndContrast)
{
    const LaidOutTreemapRect item = cell("a", {0, 0, 100, 60}, CleanupCategoryKind::appLogs);
    const LaidOutTreemapRect other = cell("other", {100, 0, 50, 60}, std::nullopt, true);
    const LaidOutTreemapRect bare = cell("x", {150, 0, 50, 60}, std::nullopt);

    auto paint = TreemapModel::cellPaint(item, std::nullopt, false);
    ASSERT_TRUE(paint);
    EXPECT_EQ(paint->shape, QRectF(1.5, 1.5, 97, 57));
    EXPECT_EQ(paint->opacity, 1.0);
    EXPECT_EQ(paint->fill, ColorChoice::ofCategory(CleanupCategoryKind::appLogs, 0.11));
    EXPECT_EQ(paint->stroke, ColorChoice::ofCategory(CleanupCategoryKind::appLogs, 0.3));
    EXPECT_EQ(paint->strokeWidth, 1.0);

    paint = TreemapModel::cellPaint(item, QStringLiteral("other"), true);
    EXPECT_EQ(paint->opacity, 0.65) << "dimmed while another cell is active";
    EXPECT_FALSE(paint->isActive);
    EXPECT_EQ(paint->stroke, ColorChoice::ofCategory(CleanupCategoryKind::appLogs, 0.75));
    EXPECT_EQ(paint->strokeWidth, 2.0);

    paint = TreemapModel::cellPaint(other, QStringLiteral("other"), true);
    EXPECT_TRUE(paint->isActive);
    EXPECT_EQ(paint->opacity, 1.0);
    EXPECT_EQ(paint->fill, ColorChoice::of(SurfaceToken::cardSubtleFill));
    EXPECT_EQ(paint->stroke, ColorChoice::of(SurfaceToken::borderStrong));
    EXPECT_EQ(TreemapModel::cellPaint(other, std::nullopt, false)->stroke, ColorChoice::of(SurfaceToken::border));

    paint = TreemapModel::cellPaint(bare, std::nullopt, false);
    EXPECT_TRUE(paint->fill.isClear());
    EXPECT_TRUE(paint->stroke.isClear());

    EXPECT_FALSE(TreemapModel::cellPaint(cell("thin", {0, 0, 3, 50}), std::nullopt, false)) << "nothing left after the inset";
}

TEST(ProportionalTreemapModel, LabelsDependOnTheInsetCellSize)
{
    ScopedLocale locale;
    using Style = TreemapModel::CellText::Style;
    using Marker = TreemapModel::CellMarker::Kind;
    // Cell sizes are given with the 3 points of inset added, so r is the size named in the case.
    struct Case {
        double width, height;
        std::vector<Style> styles;
        Marker marker;
    };
    const std::vector<Case> cases = {
        {96, 44, {Style::title, Style::size}, Marker::categoryDot},
        {95, 44, {Style::size}, Marker::categoryDot},
        {96, 43, {Style::size}, Marker::categoryDot},
        {56, 24, {Style::size}, Marker::categoryDot},
        {55, 44, {}, Marker::none},
        {96, 23, {}, Marker::none},
    };
    for (const auto& c : cases) {
        const auto label = TreemapModel::cellLabel(cell("a", {10, 20, c.width + 3, c.height + 3}), {}, AppLanguage::english);
        std::vector<Style> styles;
        for (const auto& t : label.texts)
            styles.push_back(t.style);
        EXPECT_EQ(styles, c.styles) << c.width << "x" << c.height;
        EXPECT_EQ(label.marker.kind, c.marker) << c.width << "x" << c.height;
    }

    LaidOutTreemapRect big = cell("a", {10, 20, 203, 103});
    big.bytes = 1'250'000;
    auto label = TreemapModel::cellLabel(big, {}, AppLanguage::english);
    ASSERT_EQ(label.texts.size(), 2u);
    EXPECT_EQ(label.texts[0].text, QStringLiteral("title a"));
    EXPECT_EQ(label.texts[0].box, QRectF(18.5, 27.5, 170, 18));
    EXPECT_EQ(label.texts[0].color, ColorChoice::of(SurfaceToken::primaryText));
    EXPECT_EQ(label.texts[1].text, QStringLiteral("1.3 MB"));
    EXPECT_EQ(label.texts[1].box, QRectF(18.5, 45.5, 180, 15));
    EXPECT_EQ(label.texts[1].color, ColorChoice::of(SurfaceToken::secondaryText));
    EXPECT_EQ(label.marker.dot, QRectF(200.5, 27.5, 5, 5));
    EXPECT_EQ(label.marker.color, ColorChoice::ofCategory(CleanupCategoryKind::trash));

    label = TreemapModel::cellLabel(big, {*big.candidateID}, AppLanguage::english);
    EXPECT_EQ(label.marker.kind, Marker::caution) << "the warning glyph replaces the dot";
    EXPECT_EQ(label.marker.cautionTopRight, QPointF(205.5, 27.5));
    EXPECT_EQ(label.marker.color, ColorChoice::of(SurfaceToken::cautionText));

    const auto aggregate = TreemapModel::cellLabel(cell("other", {0, 0, 203, 103}, std::nullopt, true), {}, AppLanguage::vietnamese);
    EXPECT_EQ(aggregate.texts[0].text, QStringLiteral("Khác"));
    EXPECT_EQ(aggregate.marker.kind, Marker::none);
}

TEST(ProportionalTreemapModel, TextsThatDoNotFitAreShortenedOrLeftOut)
{
    using Style = TreemapModel::CellText::Style;
    // Ten points per character, whatever the style.
    const auto width = [](Style, const QString& text) { return 10.0 * text.size(); };
    const auto text = [](Style style, const char* value, double room) {
        return TreemapModel::CellText{style, QString::fromUtf8(value), QRectF(0, 0, room, 15), ColorChoice::of(SurfaceToken::primaryText)};
    };
    struct Case {
        Style style;
        const char* text;
        double room;
        const char* shown; // null: left out
    };
    const std::vector<Case> cases = {
        {Style::size, "6.3 MB", 60, "6.3 MB"},
        {Style::size, "6.3 MB", 59, nullptr},
        {Style::title, "holiday.mov", 110, "holiday.mov"},
        {Style::title, "holiday.mov", 80, "holiday…"},
        {Style::title, "big movie", 50, "big…"}, // no blank before the ellipsis
        {Style::title, "holiday.mov", 15, nullptr},
    };
    for (const Case& c : cases) {
        const auto fitted = TreemapModel::fittedTexts({text(c.style, c.text, c.room)}, width);
        if (c.shown == nullptr) {
            EXPECT_TRUE(fitted.empty()) << c.text << " in " << c.room;
            continue;
        }
        ASSERT_EQ(fitted.size(), 1u) << c.text << " in " << c.room;
        EXPECT_EQ(fitted[0].text, QString::fromUtf8(c.shown));
    }
}
