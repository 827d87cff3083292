#include "NimbraApp/Views/Settings/SettingsChoiceButton.h"

#include "NimbraApp/Views/Design/FocusRing.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

SettingsChoiceButton::SettingsChoiceButton(const QString& text, SurfaceShape shape, QMargins padding, QWidget* parent)
    : QAbstractButton(parent), shape_(shape), padding_(padding)
{
    setText(text);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::clickOnReturn(this);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SettingsChoiceButton::setLook(const Look& look)
{
    look_ = look;
    updateGeometry();
    update();
}

void SettingsChoiceButton::reserveRoomFor(const QFont& font)
{
    reserved_ = font;
    updateGeometry();
}

void SettingsChoiceButton::setChosen(bool chosen) { setChecked(chosen); }

QSize SettingsChoiceButton::sizeHint() const
{
    QSizeF text = QFontMetricsF(look_.font).size(Qt::TextSingleLine, this->text());
    if (reserved_)
        text = text.expandedTo(QFontMetricsF(*reserved_).size(Qt::TextSingleLine, this->text()));
    return {qCeil(text.width()) + padding_.left() + padding_.right(), qCeil(text.height()) + padding_.top() + padding_.bottom()};
}

void SettingsChoiceButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const QRectF bounds = rect();
    if (look_.fill.alpha() > 0)
        painter.fillPath(shape_.path(bounds), look_.fill);
    if (look_.border.alpha() > 0)
        SurfacePainter::strokeInsideEdge(painter, shape_, bounds, look_.border, look_.borderWidth);
    if (hasFocus())
        SurfacePainter::strokeInsideEdge(painter, shape_, bounds, QColor(0, 122, 255, 150), 1.5);
    painter.setFont(look_.font);
    painter.setPen(look_.text);
    painter.drawText(bounds.marginsRemoved(QMarginsF(padding_)), Qt::AlignCenter, text());
}
