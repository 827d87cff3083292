/*
 * Turns laid-out treemap cells into localized text and picks the tooltip card's colours. The
 * tooltip and the accessibility list draw on the same share, size and safety helpers, so both
 * report the same figures and rating for a cell. Each branches on isOther, because the aggregate
 * is described by how many items it folds rather than by a title, category and rating. Nothing is
 * kept between calls: language, total and caution state arrive as arguments, so text already
 * handed out does not follow a later change to them.
 */
#include "NimbraApp/Views/Overview/TreemapDescriptions.h"

#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"
#include "NimbraApp/Views/Overview/ShareOfTotal.h"

#include <algorithm>
#include <numeric>

namespace {

QString categoryTitle(const LaidOutTreemapRect& cell, AppLanguage language, const CategoryNames& names)
{
    // The category is optional, so it is tested before being dereferenced; without one the title
    // is empty.
    return cell.category ? names.title(*cell.category, language) : QString();
}

// With otherCount 12 and share 5 the English label reads "Other, 12 smaller items, ", then the
// size, then ", 5 percent". English spells the unit out, while Vietnamese keeps the sign.
QString aggregateLabel(const LaidOutTreemapRect& cell, const QString& size, int share, AppLanguage language)
{
    const QString count = QString::number(cell.otherCount);
    if (language == AppLanguage::vietnamese)
        return QStringLiteral("Khác, ") + count + QStringLiteral(" mục nhỏ, ") + size + QStringLiteral(", ")
            + QString::number(share) + QStringLiteral("%");
    return QStringLiteral("Other, ") + count + QStringLiteral(" smaller items, ") + size + QStringLiteral(", ")
        + QString::number(share) + QStringLiteral(" percent");
}

} // namespace

int TreemapDescriptions::share(const LaidOutTreemapRect& cell, std::int64_t total)
{
    return shareOfTotal(cell.bytes, total);
}

QString TreemapDescriptions::sizeText(const LaidOutTreemapRect& cell, AppLanguage language)
{
    return byteText(cell.bytes, language);
}

QString TreemapDescriptions::safetyWord(bool isCaution, AppLanguage language)
{
    return isCaution ? language.text(QStringLiteral("Caution"), QStringLiteral("Xem xét"))
                     : language.text(QStringLiteral("Safe"), QStringLiteral("An toàn"));
}

TreemapDescriptions::Tooltip TreemapDescriptions::tooltip(const LaidOutTreemapRect& cell, std::int64_t total, bool isCaution,
                                                          AppLanguage language, const CategoryNames& names)
{
    Tooltip tip;
    // For the aggregate isCaution is ignored and categoryRow stays unset.
    if (cell.isOther) {
        tip.heading = language.text(QStringLiteral("Smaller items ("), QStringLiteral("Các mục nhỏ khác ("))
            + QString::number(cell.otherCount) + QLatin1Char(')');
    } else {
        tip.heading = CoreMessageLocalizer::itemName(cell.title, language);
        tip.headingTruncatesInMiddle = true;
        // The safety word travels inside the category row, so a cell without a category shows
        // neither.
        if (cell.category)
            tip.categoryRow = CategoryRow{*cell.category, names.title(*cell.category, language), QStringLiteral("·"),
                                          safetyWord(isCaution, language),
                                          ColorChoice::of(isCaution ? SurfaceToken::cautionText : SurfaceToken::safeText)};
    }
    tip.sizeText = sizeText(cell, language);
    tip.shareText = QString::number(share(cell, total))
        + language.text(QStringLiteral("% of reclaimable"), QStringLiteral("% tổng phần có thể dọn"));
    return tip;
}

std::vector<TreemapDescriptions::AccessibilityElement>
TreemapDescriptions::accessibilityElements(const std::vector<LaidOutTreemapRect>& rects, std::int64_t total,
                                           const QSet<QUuid>& cautionIDs, AppLanguage language, const CategoryNames& names)
{
    // Sorts indices rather than cells, so each element can still point back into `rects` through
    // cellIndex. Cells of 10, 30 and 30 bytes give the order 1, 2, 0, the two equal ones keeping
    // their places.
    std::vector<std::size_t> order(rects.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return rects[a].bytes > rects[b].bytes; });

    std::vector<AccessibilityElement> elements;
    elements.reserve(rects.size());
    for (std::size_t index : order) {
        const LaidOutTreemapRect& cell = rects[index];
        const QString size = sizeText(cell, language);
        const int pct = share(cell, total);
        if (cell.isOther) {
            // Not a button and without a hint, since the aggregate stands for many items and has
            // no single category to open.
            elements.push_back({cell.id, index, aggregateLabel(cell, size, pct, language), false, {}});
            continue;
        }
        const QString category = categoryTitle(cell, language, names);
        // The id is tested before the lookup; a cell without a candidate is worded as not needing
        // caution.
        const bool caution = cell.candidateID && cautionIDs.contains(*cell.candidateID);
        const QString label = CoreMessageLocalizer::itemName(cell.title, language) + QStringLiteral(", ") + category + QStringLiteral(", ")
            + safetyWord(caution, language) + QStringLiteral(", ") + size + QStringLiteral(", ") + QString::number(pct)
            + QStringLiteral("%");
        const QString hint = language.text(QStringLiteral("Opens "), QStringLiteral("Mở ")) + category;
        elements.push_back({cell.id, index, label, true, hint});
    }
    return elements;
}

QString TreemapDescriptions::accessibilityContainerLabel(AppLanguage language)
{
    return language.text(QStringLiteral("Space Map"), QStringLiteral("Bản đồ dung lượng"));
}

ColorChoice TreemapDescriptions::tooltipBackground(bool reduceTransparency)
{
    return ColorChoice::white(reduceTransparency ? 1.0 : 0.96);
}

ColorChoice TreemapDescriptions::tooltipBorder(bool increasedContrast)
{
    return ColorChoice::of(increasedContrast ? SurfaceToken::borderStrong : SurfaceToken::border);
}

QColor TreemapDescriptions::tooltipShadowColor()
{
    // The three-argument fromRgb gives an opaque colour, so the alpha has to be set afterwards.
    QColor color = QColor::fromRgb(15, 23, 42);
    color.setAlphaF(0.14f);
    return color;
}
