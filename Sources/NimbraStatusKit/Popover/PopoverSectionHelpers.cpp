#include "NimbraStatusKit/Popover/PopoverSectionHelpers.h"

#include "NimbraStatusKit/Popover/PopoverStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

class DotView : public QWidget {
public:
    DotView(int size, const QColor& colour) : colour_(colour)
    {
        setFixedSize(size, size);
        setObjectName(QStringLiteral("dot"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour_);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor colour_;
};

} // namespace

QWidget* PopoverSectionHelpers::makeDot(int size, const QColor& colour) { return new DotView(size, colour); }

QLabel* PopoverSectionHelpers::makeLabel(const QString& text, const QFont& font, const QColor& colour)
{
    auto* label = new QLabel(text);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* PopoverSectionHelpers::makeNote(const QString& text, const QColor& colour)
{
    QLabel* note = makeLabel(text, PopoverStyle::systemFont(PopoverStyle::smallFontSize), colour);
    note->setWordWrap(true);
    note->setObjectName(QStringLiteral("note"));
    return note;
}

QWidget* PopoverSectionHelpers::makeSectionHeader(const QString& title, const std::optional<QString>& value)
{
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("sectionHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(makeLabel(title, PopoverStyle::systemFont(PopoverStyle::smallFontSize, QFont::DemiBold),
                             PopoverStyle::secondaryLabel));
    row->addStretch(1);
    if (value) {
        QLabel* valueLabel = makeLabel(*value, PopoverStyle::monospacedDigitFont(PopoverStyle::smallFontSize, QFont::DemiBold),
                                       PopoverStyle::label);
        valueLabel->setObjectName(QStringLiteral("value"));
        row->addWidget(valueLabel);
    }
    return header;
}

void PopoverSectionHelpers::removeArrangedViews(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item->layout();
        delete item;
    }
}
