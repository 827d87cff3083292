/*
 * Sizes and paints a capsule button that shows a symbol followed by a title. The setters store
 * what to show and request a repaint, plus a new layout pass where the width can change.
 * sizeHint() and paintEvent() both measure through contentWidth(), so the room reserved and the
 * place of the drawn content follow the same arithmetic.
 */
#include "NimbraApp/Views/Category/CompactActionPill.h"

#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/FocusRing.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SymbolCatalog.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int pillHorizontalInset = 10;
constexpr int pillVerticalInset = 5;
constexpr int pillSymbolSpacing = 4;

// Needs a font sized in pixels: QFont::pixelSize() is -1 for one sized in points. An 11 px font
// gives a 12 px symbol.
int pillSymbolSide(const QFont& font) { return font.pixelSize() + 1; }

} // namespace

CompactActionPill::CompactActionPill(QWidget* parent) : QAbstractButton(parent)
{
    setFont(AppFont::font(AppFont::TextStyle::caption, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // Its row is as tall as the pills: the ring lies on its edge rather than outside it.
    new FocusRing(this, FocusRing::capsule, 0);
    border_ = ThemeSurface::border();
    labelColour_ = ThemeSurface::primaryText();
}

void CompactActionPill::setContent(const QString& symbol, const QString& title, const QColor& labelColour)
{
    symbol_ = symbol;
    labelColour_ = labelColour;
    setText(title);
    setAccessibleName(title);
    updateGeometry();
    update();
}

void CompactActionPill::setOutline(const QColor& border, qreal strokeWidth)
{
    border_ = border;
    strokeWidth_ = strokeWidth;
    update();
}

void CompactActionPill::reserveWidthFor(const QStringList& titles)
{
    reservedTitles_ = titles;
    updateGeometry();
    update();
}

int CompactActionPill::contentWidth(const QString& title) const
{
    return pillSymbolSide(font()) + pillSymbolSpacing + QFontMetrics(font()).horizontalAdvance(title);
}

QSize CompactActionPill::sizeHint() const
{
    // The current title counts too, so one that was not reserved still fits. With contents of 60
    // (current) and 84 (reserved), the pill is 84 + 2 * 10 = 104 wide.
    int content = contentWidth(text());
    for (const QString& title : reservedTitles_)
        content = std::max(content, contentWidth(title));
    const QFontMetrics metrics(font());
    return {content + 2 * pillHorizontalInset, std::max(metrics.height(), pillSymbolSide(font())) + 2 * pillVerticalInset};
}

void CompactActionPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SurfaceShape capsule = SurfaceShape::capsule();
    painter.fillPath(capsule.path(rect()), ThemeSurface::cardFill());
    SurfacePainter::strokeInsideEdge(painter, capsule, rect(), border_, strokeWidth_);
    const int side = pillSymbolSide(font());
    // Centres the current content in the reserved width: 60 in a 104 px pill starts at 22. In a
    // pill narrower than its content, the left inset holds and the right end is cut.
    const qreal left = std::max<qreal>(pillHorizontalInset, (width() - contentWidth(text())) / 2.0);
    const QRectF symbolRect(left, (height() - side) / 2.0, side, side);
    SymbolCatalog::paint(painter, symbolRect, symbol_, labelColour_);
    painter.setPen(labelColour_);
    painter.setFont(font());
    painter.drawText(QRectF(symbolRect.right() + pillSymbolSpacing, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}
