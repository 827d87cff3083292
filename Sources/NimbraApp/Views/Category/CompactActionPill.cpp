#include "NimbraApp/Views/Category/CompactActionPill.h"

#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SymbolCatalog.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int horizontalInset = 10;
constexpr int verticalInset = 5;
constexpr int symbolSpacing = 4;

int symbolSide(const QFont& font) { return font.pixelSize() + 1; }

} // namespace

CompactActionPill::CompactActionPill(QWidget* parent) : QAbstractButton(parent)
{
    setFont(AppFont::font(AppFont::TextStyle::caption, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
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

QSize CompactActionPill::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int width = symbolSide(font()) + symbolSpacing + metrics.horizontalAdvance(text()) + 2 * horizontalInset;
    return {width, std::max(metrics.height(), symbolSide(font())) + 2 * verticalInset};
}

void CompactActionPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SurfaceShape capsule = SurfaceShape::capsule();
    painter.fillPath(capsule.path(rect()), ThemeSurface::cardFill());
    SurfacePainter::strokeInsideEdge(painter, capsule, rect(), border_, strokeWidth_);
    const int side = symbolSide(font());
    const QRectF symbolRect(horizontalInset, (height() - side) / 2.0, side, side);
    SymbolCatalog::paint(painter, symbolRect, symbol_, labelColour_);
    painter.setPen(labelColour_);
    painter.setFont(font());
    painter.drawText(QRectF(symbolRect.right() + symbolSpacing, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}
