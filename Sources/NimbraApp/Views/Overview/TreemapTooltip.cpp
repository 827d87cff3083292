/*
 * Draws the treemap's tooltip card and moves it in and out of view. setCell stores the item and
 * resizes the widget, present and dismiss drive one shared animation, and each animation step goes
 * through setAppearance to a repaint. The texts are not kept: description() builds them again for
 * measuring and for painting, so cardHeight and paintEvent must agree on rows, fonts and gaps.
 * presented_ holds the wanted state, which during a fade-out differs from whether the widget is
 * still visible.
 */
#include "NimbraApp/Views/Overview/TreemapTooltip.h"

#include "NimbraApp/Views/Design/AppMotion.h"
#include "NimbraApp/Views/Design/CategoryPalette.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Overview/OverviewStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

namespace {

constexpr int transitionMilliseconds = 180;
constexpr qreal tooltipSpacing = 3;

QFont headingFont() { return OverviewStyle::font(AppFont::TextStyle::headline); }
QFont tooltipCaptionFont(QFont::Weight weight = QFont::Normal) { return OverviewStyle::font(AppFont::TextStyle::caption, weight); }
QFont sizeFont() { return OverviewStyle::font(AppFont::TextStyle::body, QFont::DemiBold); }

} // namespace

TreemapTooltip::TreemapTooltip(QWidget* parent) : QWidget(parent), transition_(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    transition_->setDuration(transitionMilliseconds);
    transition_->setEasingCurve(QEasingCurve::OutCubic);
    connect(transition_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { setAppearance(value.toDouble()); });
    // The animation ends in both directions, so presented_ decides: after a fade-in the widget
    // stays, after a fade-out it is hidden here.
    connect(transition_, &QVariantAnimation::finished, this, [this] {
        if (!presented_)
            hide();
    });
    // An explicitly hidden child stays hidden when its parent is shown, so nothing appears before
    // the first present().
    hide();
}

void TreemapTooltip::setCell(const LaidOutTreemapRect& cell, std::int64_t total, bool isCaution)
{
    cell_ = cell;
    total_ = total;
    isCaution_ = isCaution;
    // The height comes from description(), which reads the three fields above, so they must be
    // stored first.
    resizeToCard();
    update();
}

TreemapDescriptions::Tooltip TreemapTooltip::description() const
{
    return TreemapDescriptions::tooltip(cell_, total_, isCaution_, OverviewStyle::language(this), OverviewStyle::categoryNames());
}

// Adds up the same rows that paintEvent steps through; a row or gap changed in one must change in
// the other. Without a category row there are two gaps of 3, with it three.
int TreemapTooltip::cardHeight() const
{
    const TreemapDescriptions::Tooltip tip = description();
    qreal height = 2 * TreemapDescriptions::tooltipPadding + QFontMetricsF(headingFont()).height();
    if (tip.categoryRow)
        height += tooltipSpacing + QFontMetricsF(tooltipCaptionFont()).height();
    height += tooltipSpacing + QFontMetricsF(sizeFont()).height() + tooltipSpacing + QFontMetricsF(tooltipCaptionFont()).height();
    // Rounded up, so that a height of 71.2 gives 72 and the last line keeps its full height.
    return static_cast<int>(std::ceil(height));
}

void TreemapTooltip::resizeToCard() { resize(cardWidth + 2 * margin, cardHeight() + 2 * margin); }

QRectF TreemapTooltip::cardGeometry() const
{
    // Undoes the shift made in present(): pos() is the widget's corner, and the card begins one
    // margin further in.
    return QRectF(pos() + QPointF(margin, margin), QSizeF(cardWidth, height() - 2 * margin));
}

void TreemapTooltip::present(const QPointF& offset)
{
    // The widget's corner lies a margin outside the card's: an offset of (100, 50) moves the
    // widget to (84, 34).
    move((offset - QPointF(margin, margin)).toPoint());
    raise();
    // A card that has settled is only moved. While a transition runs, the call goes on and starts
    // it again from the current appearance.
    if (presented_ && transition_->state() != QAbstractAnimation::Running)
        return;
    presented_ = true;
    show();
    transition_->stop();
    if (OverviewStyle::reduceMotion(this)) {
        setAppearance(1);
        return;
    }
    // Starting from the current value avoids a jump: a card called back at 0.4 of its fade-out
    // grows from 0.4 to 1. Both ends must be doubles, since QVariantAnimation interpolates only
    // between values of one type.
    transition_->setStartValue(appearance_);
    transition_->setEndValue(1.0);
    transition_->start();
}

void TreemapTooltip::dismiss()
{
    if (!presented_)
        return;
    // Cleared before the fade, so isPresented() is already false while the card is still fading,
    // and the finished handler knows to hide it.
    presented_ = false;
    transition_->stop();
    if (OverviewStyle::reduceMotion(this)) {
        setAppearance(0);
        hide();
        return;
    }
    transition_->setStartValue(appearance_);
    transition_->setEndValue(0.0);
    transition_->start();
}

void TreemapTooltip::setAppearance(double appearance)
{
    appearance_ = appearance;
    update();
}

void TreemapTooltip::paintEvent(QPaintEvent*)
{
    const bool contrast = OverviewStyle::increasedContrast(this);
    const QRectF card(margin, margin, cardWidth, height() - 2 * margin);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(appearance_);
    // Runs from 0.96 at appearance 0 through 0.98 at 0.5 to full size at 1.
    const qreal scale = 0.96 + 0.04 * appearance_;
    // Moving the origin to the card's centre and back makes it scale about its middle instead of
    // the widget's corner.
    painter.translate(card.center());
    painter.scale(scale, scale);
    painter.translate(-card.center());

    const SurfaceShape shape = SurfaceShape::roundedRect(TreemapDescriptions::tooltipCornerRadius);
    // The shadow reaches into the margin around the card, so it is painted before the clip below
    // is set, and before the fill so that it lies underneath.
    SurfacePainter::paintShadow(painter, shape, card, TreemapDescriptions::tooltipShadowColor(),
                                TreemapDescriptions::tooltipShadowRadius, QPointF(0, TreemapDescriptions::tooltipShadowOffsetY));
    painter.fillPath(shape.path(card), OverviewStyle::color(TreemapDescriptions::tooltipBackground(OverviewStyle::reduceTransparency(this))));
    SurfacePainter::strokeInsideEdge(painter, shape, card, OverviewStyle::color(TreemapDescriptions::tooltipBorder(contrast)),
                                     TreemapDescriptions::tooltipBorderWidth(contrast));

    const TreemapDescriptions::Tooltip tip = description();
    const qreal pad = TreemapDescriptions::tooltipPadding;
    const qreal textWidth = card.width() - 2 * pad;
    // Limits what follows to the text column. A heading that is not elided, or a long category
    // row, is cut at the padding.
    painter.setClipRect(card.adjusted(pad, 0, -pad, 0));
    qreal y = card.top() + pad;
    const QFontMetricsF heading(headingFont());
    painter.setFont(headingFont());
    painter.setPen(ThemeSurface::primaryText());
    const QString headingText = tip.headingTruncatesInMiddle ? heading.elidedText(tip.heading, Qt::ElideMiddle, textWidth) : tip.heading;
    painter.drawText(QRectF(card.left() + pad, y, textWidth, heading.height()), Qt::AlignLeft | Qt::AlignVCenter, headingText);
    y += heading.height() + tooltipSpacing;

    const QFontMetricsF caption(tooltipCaptionFont());
    if (tip.categoryRow) {
        qreal x = card.left() + pad;
        painter.setPen(Qt::NoPen);
        painter.setBrush(CategoryPalette::color(tip.categoryRow->kind));
        painter.drawEllipse(QRectF(x, y + (caption.height() - 6) / 2, 6, 6));
        x += 6 + 4;
        // Draws one piece of the category row and moves x past it: a text 50 wide moves x by 54.
        // The extra 1 in the rectangle leaves room for rounding.
        auto drawPart = [&](const QString& text, const QFont& font, const QColor& colour) {
            painter.setFont(font);
            painter.setPen(colour);
            const qreal w = QFontMetricsF(font).horizontalAdvance(text);
            painter.drawText(QRectF(x, y, w + 1, caption.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
            x += w + 4;
        };
        drawPart(tip.categoryRow->title, tooltipCaptionFont(), ThemeSurface::secondaryText());
        drawPart(tip.categoryRow->separator, tooltipCaptionFont(), ThemeSurface::tertiaryText());
        drawPart(tip.categoryRow->safetyWord, tooltipCaptionFont(QFont::Medium), OverviewStyle::color(tip.categoryRow->safetyColor));
        y += caption.height() + tooltipSpacing;
    }
    const QFontMetricsF size(sizeFont());
    painter.setFont(sizeFont());
    painter.setPen(ThemeSurface::primaryText());
    painter.drawText(QRectF(card.left() + pad, y, textWidth, size.height()), Qt::AlignLeft | Qt::AlignVCenter, tip.sizeText);
    y += size.height() + tooltipSpacing;
    painter.setFont(tooltipCaptionFont());
    painter.setPen(ThemeSurface::secondaryText());
    painter.drawText(QRectF(card.left() + pad, y, textWidth, caption.height()), Qt::AlignLeft | Qt::AlignVCenter, tip.shareText);
}

bool TreemapTooltip::event(QEvent* event)
{
    // Texts and fonts determine the height, so the card is measured again before repainting. The
    // event still goes to QWidget, which dispatches it to paintEvent and the other handlers.
    if (OverviewStyle::environmentMayHaveChanged(event)) {
        resizeToCard();
        update();
    }
    return QWidget::event(event);
}
