/*
 * Lays out and paints the head of a category screen by hand, with the segment bar as a child
 * widget placed below the painted row. setInputs turns raw values into a display model, and one
 * layout routine computes rectangles from that model and the fonts. Painting, size hints, tooltip
 * hit tests and bar placement each call that routine afresh, so they agree without a cached layout
 * that could go stale. A model change must therefore be followed by a new size hint, a new bar
 * position and a repaint, as setInputs does.
 */
#include "NimbraApp/Views/Category/CategoryHeroHeader.h"

#include "NimbraApp/Views/Design/AnimatedSegmentBar.h"
#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/CategoryPalette.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SymbolCatalog.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QtMath>

namespace {

constexpr qreal heroTileSide = 46;
constexpr qreal rowSpacing = 12;
constexpr qreal heroTitleSpacing = 5;
constexpr qreal heroBadgeSpacing = 12;
constexpr qreal heroDotSide = 6;
constexpr qreal dotSpacing = 5;
constexpr qreal heroBarSpacing = 8;
constexpr qreal barHeight = 4;

// Layout and painting both fetch their fonts here. They must use the same font for the same text,
// or it would be measured in one size and drawn in another.
QFont heroTitleFont() { return AppFont::font(AppFont::TextStyle::title2, QFont::Bold); }
QFont heroBadgeFont() { return AppFont::font(AppFont::TextStyle::caption); }
QFont bytesFont() { return AppFont::font(AppFont::TextStyle::title3, QFont::DemiBold); }

} // namespace

// The bar takes its colour from the parameter because inputs_ still holds its default kind while
// the initialisers run; the body stores the real one afterwards. The bar stays hidden until inputs
// with at least one byte arrive.
CategoryHeroHeader::CategoryHeroHeader(CleanupCategoryKind kind, QWidget* parent)
    : QWidget(parent),
      bar_(new AnimatedSegmentBar({0, 0, CategoryPalette::color(kind), ThemeSurface::withOpacity(ThemeSurface::caution(), 0.85),
                                   ThemeSurface::track(), barHeight, 4},
                                  this))
{
    inputs_.kind = kind;
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar_->hide();
}

void CategoryHeroHeader::setInputs(const CategoryHeroHeaderModel::Inputs& inputs, AppLanguage language)
{
    // The kind is kept across the assignment because the whole struct is overwritten, and painting
    // reads the tile's colour and symbol from it.
    const CleanupCategoryKind kind = inputs_.kind;
    inputs_ = inputs;
    inputs_.kind = kind;
    model_ = CategoryHeroHeaderModel::make(inputs_, language);
    // Without fractions the bar keeps its last values and is only hidden; sizeHint then leaves out
    // its 12 pixels (8 of spacing and 4 of bar).
    if (model_.barFractions)
        bar_->setFractions(model_.barFractions->first, model_.barFractions->second);
    bar_->setVisible(model_.barFractions.has_value());
    setAccessibleName(model_.accessibleText);
    // New badges or a vanished bar change the fixed height, so the parent layout has to ask for
    // the hint again. The bar is placed here as well, since a changed row height need not bring a
    // resize event.
    updateGeometry();
    placeBar();
    update();
}

// The row is as high as the tallest of tile, text column and selection block, and each is centred
// on its middle. With a title 22 high and badges 16 high the column is 22 + 5 + 16 = 43, so the
// tile's 46 decides and the title starts at 23 - 21.5 = 1.5.
CategoryHeroHeader::Geometry CategoryHeroHeader::geometry(qreal width) const
{
    Geometry g;
    const QFontMetricsF title(heroTitleFont());
    const QFontMetricsF badge(heroBadgeFont());
    const QFontMetricsF bytes(bytesFont());
    const qreal textColumn = title.height() + (model_.badges.empty() ? 0 : heroTitleSpacing + badge.height());
    const qreal trailing = model_.showsSelection ? bytes.height() + 2 + badge.height() : 0;
    g.rowHeight = std::max({heroTileSide, textColumn, trailing});
    const qreal middle = g.rowHeight / 2;
    g.tile = QRectF(0, middle - heroTileSide / 2, heroTileSide, heroTileSide);
    qreal top = middle - textColumn / 2;
    const qreal left = heroTileSide + rowSpacing;
    qreal trailingWidth = 0;
    if (model_.showsSelection) {
        trailingWidth = std::max(bytes.horizontalAdvance(model_.selectedBytesText), badge.horizontalAdvance(model_.selectionCaption));
        const qreal trailingTop = middle - trailing / 2;
        g.selectedBytes = QRectF(width - trailingWidth, trailingTop, trailingWidth, bytes.height());
        g.caption = QRectF(width - trailingWidth, trailingTop + bytes.height() + 2, trailingWidth, badge.height());
    }
    // The title gets what the tile and the selection block leave: at width 200 with a block 90
    // wide, 200 - 58 - (90 + 12) = 40. The floor of 0 prevents a negative width in a very narrow
    // widget.
    const qreal textWidth = std::max<qreal>(0, width - left - (trailingWidth > 0 ? trailingWidth + rowSpacing : 0));
    g.title = QRectF(left, top, textWidth, title.height());
    top += title.height() + heroTitleSpacing;
    qreal x = left;
    // One rectangle per badge, in model order; paintEvent and the tooltip test index both lists
    // with the same number.
    for (const auto& b : model_.badges) {
        const qreal w = (b.dot ? heroDotSide + dotSpacing : 0) + badge.horizontalAdvance(b.text);
        g.badges.emplace_back(x, top, w, badge.height());
        x += w + heroBadgeSpacing;
    }
    return g;
}

QSize CategoryHeroHeader::sizeHint() const
{
    // The row height does not depend on the width, so the hinted height holds at other widths too.
    const Geometry g = geometry(600);
    const qreal height = g.rowHeight + (model_.barFractions ? heroBarSpacing + barHeight : 0);
    return {600, qCeil(height)};
}

QSize CategoryHeroHeader::minimumSizeHint() const { return {200, sizeHint().height()}; }

void CategoryHeroHeader::placeBar()
{
    const Geometry g = geometry(width());
    // Rounded up to match sizeHint: a row of 46.5 puts the bar's top at 55 and its end at 59,
    // which is also the hinted height, 58.5 rounded up.
    bar_->setGeometry(0, qCeil(g.rowHeight + heroBarSpacing), width(), int(barHeight));
}

void CategoryHeroHeader::paintEvent(QPaintEvent*)
{
    const Geometry g = geometry(width());
    const QColor colour = CategoryPalette::color(inputs_.kind);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SurfaceShape tile = SurfaceShape::roundedRect(13);
    painter.fillPath(tile.path(g.tile), ThemeSurface::withOpacity(colour, 0.12));
    SurfacePainter::strokeInsideEdge(painter, tile, g.tile, ThemeSurface::withOpacity(colour, 0.3), 1);
    const qreal symbol = AppFont::pixelSize(AppFont::TextStyle::title3) + 7;
    SymbolCatalog::paint(painter, QRectF(g.tile.center() - QPointF(symbol / 2, symbol / 2), QSizeF(symbol, symbol)),
                         QString::fromLatin1(CategoryPalette::entry(inputs_.kind).symbol), colour);

    painter.setFont(heroTitleFont());
    painter.setPen(ThemeSurface::primaryText());
    // A title too long for its rectangle ends in an ellipsis; the accessible name still carries it
    // in full.
    painter.drawText(g.title, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(heroTitleFont()).elidedText(inputs_.title, Qt::ElideRight, g.title.width()));
    painter.setFont(heroBadgeFont());
    for (std::size_t i = 0; i < model_.badges.size(); ++i) {
        const auto& badge = model_.badges[i];
        QRectF text = g.badges[i];
        if (badge.dot) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(*badge.dot);
            painter.drawEllipse(QRectF(text.left(), text.center().y() - heroDotSide / 2, heroDotSide, heroDotSide));
            // Skips the 6 + 5 that geometry added for the dot, leaving the text exactly its
            // measured width.
            text.setLeft(text.left() + heroDotSide + dotSpacing);
        }
        // Set for each badge, because drawing a dot leaves the painter with NoPen, under which the
        // text would not show.
        painter.setPen(ThemeSurface::secondaryText());
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, badge.text);
    }
    if (model_.showsSelection) {
        painter.setFont(bytesFont());
        painter.setPen(ThemeSurface::primaryText());
        painter.drawText(g.selectedBytes, Qt::AlignRight | Qt::AlignVCenter, model_.selectedBytesText);
        painter.setFont(heroBadgeFont());
        painter.setPen(ThemeSurface::secondaryText());
        painter.drawText(g.caption, Qt::AlignRight | Qt::AlignVCenter, model_.selectionCaption);
    }
}

bool CategoryHeroHeader::event(QEvent* event)
{
    // The badges are painted rather than being widgets, so the one under the pointer is found by
    // its rectangle. Anywhere else an open tooltip is hidden, and the event is ignored but still
    // reported as handled.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const Geometry g = geometry(width());
        for (std::size_t i = 0; i < model_.badges.size(); ++i) {
            if (!model_.badges[i].tooltip.isEmpty() && g.badges[i].contains(help->pos())) {
                QToolTip::showText(help->globalPos(), model_.badges[i].tooltip, this);
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // No layout manages the bar, so a resize has to stretch it to the new width; the event then
    // goes on to QWidget.
    if (event->type() == QEvent::Resize)
        placeBar();
    return QWidget::event(event);
}
