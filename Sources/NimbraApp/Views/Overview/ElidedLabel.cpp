/*
 * Keeps the full text in full_ and gives QLabel only a shortened copy, made again when the text,
 * size or font changes.
 */
#include "NimbraApp/Views/Overview/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), mode_(mode)
{
    setTextFormat(Qt::PlainText);
    // Ignored lets a layout make the label narrower than its size hint, which measures the full
    // text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

// QLabel::setText is not virtual, so a call through a QLabel pointer bypasses this and leaves
// full_ unchanged.
void ElidedLabel::setText(const QString& text)
{
    full_ = text;
    setAccessibleName(text);
    elide();
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(full_), metrics.height()};
}

QSize ElidedLabel::minimumSizeHint() const { return {0, QFontMetrics(font()).height()}; }

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void ElidedLabel::elide()
{
    // The qualified call avoids recursion and keeps full_ intact.
    QLabel::setText(QFontMetrics(font()).elidedText(full_, mode_, width()));
}
