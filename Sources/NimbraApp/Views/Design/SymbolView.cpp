/*
 * Keeps a symbol name and a tint and hands both to SymbolCatalog::paint at each repaint; the side
 * is fixed at construction, so setSymbol asks for a repaint and no new layout.
 */
#include "NimbraApp/Views/Design/SymbolView.h"

#include "NimbraApp/Views/Design/SymbolCatalog.h"

#include <QPainter>

SymbolView::SymbolView(const QString& symbol, const QColor& tint, int side, QWidget* parent)
    : QWidget(parent), symbol_(symbol), tint_(tint), side_(side)
{
    setFixedSize(side, side);
}

void SymbolView::setSymbol(const QString& symbol, const QColor& tint)
{
    symbol_ = symbol;
    tint_ = tint;
    update();
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    SymbolCatalog::paint(painter, rect(), symbol_, tint_);
}
