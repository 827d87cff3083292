#include "NimbraApp/Views/Design/ElidedTextBlock.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>

ElidedTextBlock::ElidedTextBlock(int maximumLines, QWidget* parent) : QLabel(parent), maximumLines_(std::max(1, maximumLines))
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ElidedTextBlock::setFullText(const QString& text)
{
    if (text == fullText_)
        return;
    fullText_ = text;
    setAccessibleName(text);
    reflow();
    updateGeometry();
}

QStringList ElidedTextBlock::wrappedLines(const QString& text, const QFont& font, int width, int maximumLines)
{
    if (text.isEmpty())
        return {};
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        if (lines.size() + 1 == maximumLines && line.textStart() + line.textLength() < text.size()) {
            // The last line allowed takes the rest of the text, shortened to the width.
            const QString rest = text.mid(line.textStart()).simplified();
            lines.append(QFontMetrics(font).elidedText(rest, Qt::ElideRight, std::max(1, width)));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

int ElidedTextBlock::roomWidth(int width) const
{
    const QMargins margins = contentsMargins();
    return width - margins.left() - margins.right() - 2 * margin();
}

int ElidedTextBlock::heightForWidth(int width) const
{
    const auto lines = wrappedLines(fullText_, font(), roomWidth(width), maximumLines_).size();
    const QMargins margins = contentsMargins();
    return int(lines) * fontMetrics().lineSpacing() + margins.top() + margins.bottom() + 2 * margin();
}

QSize ElidedTextBlock::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int width = fontMetrics().horizontalAdvance(fullText_) + margins.left() + margins.right() + 2 * margin();
    return {width, heightForWidth(width)};
}

QSize ElidedTextBlock::minimumSizeHint() const
{
    return {0, fontMetrics().lineSpacing()};
}

void ElidedTextBlock::reflow()
{
    const QString shown = wrappedLines(fullText_, font(), roomWidth(width()), maximumLines_).join(QLatin1Char('\n'));
    if (shown != text())
        setText(shown);
    setToolTip(shown == fullText_ ? QString() : fullText_);
}

void ElidedTextBlock::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    reflow();
}

void ElidedTextBlock::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        reflow();
        updateGeometry();
    }
}
