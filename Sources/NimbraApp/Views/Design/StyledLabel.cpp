/*
 * Keeps a label's full text apart from the text it shows, and recomputes the shown text whenever
 * the width, the full text or an eliding option changes. The setters store their option and end in
 * applyElision(), which is the one place that picks the shortening. Size hints are measured on the
 * full text. Callers must set text through setFullText(), since text set directly is overwritten
 * at the next resize.
 */
#include "NimbraApp/Views/Design/StyledLabel.h"

#include "NimbraApp/Views/Design/ElidedWords.h"

#include <QFontMetrics>

StyledLabel::StyledLabel(AppFont::TextStyle style, QFont::Weight weight, const QColor& colour, QWidget* parent)
    : QLabel(parent)
{
    // Keeps markup in a text from being interpreted; it is shown as written.
    setTextFormat(Qt::PlainText);
    setFont(AppFont::font(style, weight));
    setColour(colour);
}

void StyledLabel::setColour(const QColor& colour)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    setPalette(palette);
}

void StyledLabel::setWrapping(bool wrap)
{
    setWordWrap(wrap);
    // A wrapping label shows its whole text, so an elide mode set earlier is dropped.
    if (wrap)
        elide_ = Qt::ElideNone;
    applyElision();
}

void StyledLabel::setElideMode(Qt::TextElideMode mode)
{
    elide_ = mode;
    // Lets a layout make the label narrower than its hint; the vertical policy is left as it was.
    if (mode != Qt::ElideNone)
        setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
    applyElision();
}

void StyledLabel::setLetterSpacing(qreal points)
{
    QFont spaced = font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, points);
    setFont(spaced);
}

void StyledLabel::setFullText(const QString& text)
{
    fullText_ = text;
    applyElision();
    // The hint depends on the full text, which can change while the shortened text stays the same.
    updateGeometry();
}

void StyledLabel::setKeepsWholeWords(bool keeps)
{
    keepsWholeWords_ = keeps;
    applyElision();
}

void StyledLabel::setKeptEnding(const QString& ending)
{
    keptEnding_ = ending;
    applyElision();
}

QSize StyledLabel::sizeHint() const
{
    if (wordWrap()) {
        // The ideal width of a wrapping label is its text on one line; the height follows the
        // width it is given.
        const QSize line = fontMetrics().size(0, fullText_);
        const QMargins margins = contentsMargins();
        return {line.width() + margins.left() + margins.right(), line.height() + margins.top() + margins.bottom()};
    }
    if (elide_ == Qt::ElideNone)
        return QLabel::sizeHint();
    // Measuring the shown text instead would make a shortened label ask only for its shortened
    // width, and it would not grow back.
    const QSize text = fontMetrics().size(Qt::TextSingleLine, fullText_);
    const QMargins margins = contentsMargins();
    return {text.width() + margins.left() + margins.right(), text.height() + margins.top() + margins.bottom()};
}

QSize StyledLabel::minimumSizeHint() const
{
    if (elide_ == Qt::ElideNone)
        return QLabel::minimumSizeHint();
    return {0, QLabel::minimumSizeHint().height()};
}


void StyledLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    applyElision();
}

void StyledLabel::applyElision()
{
    // Before the label has a width there is nothing to fit the text into, so it holds the full
    // text.
    if (elide_ == Qt::ElideNone || width() <= 0) {
        setText(fullText_);
        return;
    }
    // A kept ending counts only while the text really ends with it, and it then selects shortening
    // in the middle whatever side the elide mode names. For "2.1 (3 May)" with the ending "(3
    // May)", the part before the ending gives way first.
    const bool keepsEnding = !keptEnding_.isEmpty() && fullText_.endsWith(keptEnding_);
    if (keepsEnding || keepsWholeWords_) {
        // A pixel to spare: the label draws with whole-pixel metrics.
        const QFontMetricsF metrics(font());
        const qreal room = width() - 1;
        setText(keepsEnding || elide_ == Qt::ElideMiddle ? ElidedWords::middle(metrics, fullText_, room, keepsEnding ? keptEnding_ : QString())
                                                          : ElidedWords::end(metrics, fullText_, room));
        return;
    }
    setText(fontMetrics().elidedText(fullText_, elide_, width()));
}
