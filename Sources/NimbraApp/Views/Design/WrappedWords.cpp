#include "NimbraApp/Views/Design/WrappedWords.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Lays the text out in lines `width` wide from y = 0; the caller owns the finished layout.
std::unique_ptr<QTextLayout> wrappedLayout(const QFont& font, qreal width, const QString& text)
{
    QString laidOut = text;
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    auto layout = std::make_unique<QTextLayout>(laidOut, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    qreal y = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(std::max<qreal>(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

} // namespace

QStringList WrappedWords::lines(const QFont& font, qreal width, const QString& text)
{
    const auto layout = wrappedLayout(font, width, text);
    QStringList result;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        QString piece = layout->text().mid(line.textStart(), line.textLength());
        if (piece.endsWith(QChar::LineSeparator))
            piece.chop(1);
        result.append(piece);
    }
    return result;
}

QSizeF WrappedWords::size(const QFont& font, qreal width, const QString& text)
{
    const auto layout = wrappedLayout(font, width, text);
    qreal widest = 0;
    qreal height = 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        widest = std::max(widest, line.naturalTextWidth());
        height = line.y() + line.height();
    }
    return {std::ceil(widest), height};
}

void WrappedWords::draw(QPainter& painter, const QRectF& box, const QFont& font, const QString& text)
{
    const auto layout = wrappedLayout(font, box.width(), text);
    layout->draw(&painter, box.topLeft());
}
