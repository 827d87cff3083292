/*
 * Builds a legend row once as the content of a plain button and refills it through setRow().
 * Colors, percentages and wording arrive ready made in the model's row, except the dot's color,
 * which comes from the category palette. The row is also kept, so the owner can read back what is
 * shown.
 */
#include "NimbraApp/Views/Overview/StorageLegendRow.h"

#include "NimbraApp/Views/Design/CategoryPalette.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Overview/OverviewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A filled circle as large as its fixed 8 by 8 square. It is local to this file, so the header
// knows it only as a QWidget.
class Dot : public QWidget {
public:
    explicit Dot(QWidget* parent) : QWidget(parent) { setFixedSize(8, 8); }
    void setColor(const QColor& color)
    {
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor color_;
};

} // namespace

StorageLegendRow::StorageLegendRow(QWidget* parent) : PlainButton(parent)
{
    auto* content = new QWidget;
    auto* layout = OverviewStyle::row(content, 8);
    dot_ = new Dot(content);
    auto* names = new QWidget(content);
    auto* nameColumn = new QVBoxLayout(names);
    nameColumn->setContentsMargins(0, 0, 0, 0);
    nameColumn->setSpacing(0);
    title_ = OverviewStyle::label(names, OverviewStyle::font(AppFont::TextStyle::caption, QFont::Medium), ThemeSurface::primaryText());
    note_ = OverviewStyle::label(names, OverviewStyle::font(AppFont::TextStyle::caption2), ThemeSurface::tertiaryText());
    note_->setWordWrap(true);
    // Hidden until setRow() brings a note; a hidden label takes no room in the column.
    note_->hide();
    nameColumn->addWidget(title_);
    nameColumn->addWidget(note_);
    percent_ = OverviewStyle::label(content, OverviewStyle::font(AppFont::TextStyle::caption2), ThemeSurface::tertiaryText());
    // The fixed width lines the percentages up from row to row. The size beside it has only a
    // minimum, so a longer text can widen it.
    percent_->setFixedWidth(32);
    percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    size_ = OverviewStyle::label(content, OverviewStyle::font(AppFont::TextStyle::caption, QFont::DemiBold), ThemeSurface::primaryText());
    size_->setMinimumWidth(58);
    size_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(dot_);
    layout->addWidget(names, 1);
    OverviewStyle::addFlexibleSpace(layout, 4);
    layout->addWidget(percent_);
    layout->addWidget(size_);
    setContent(content, QMargins(8, 5, 8, 5));
    setCornerRadius(8);
}

void StorageLegendRow::setRow(const StorageOverviewModel::LegendRow& row)
{
    row_ = row;
    // The cast holds because the constructor always stores a Dot in dot_; keep the two in step.
    static_cast<Dot*>(dot_)->setColor(CategoryPalette::color(row.kind));
    title_->setText(row.shortTitle);
    note_->setText(row.note);
    note_->setVisible(!row.note.isEmpty());
    percent_->setText(row.percentText);
    size_->setText(row.sizeText);
    setHighlight(OverviewStyle::color(row.background), OverviewStyle::color(row.outline));
    setToolTip(row.help);
    // Joins the separate labels into one spoken name, such as "Title, 12%, 3 GB", with the note
    // added at the end only when there is one.
    setAccessibleName(row.shortTitle + QStringLiteral(", ") + row.percentText + QStringLiteral(", ") + row.sizeText
                      + (row.note.isEmpty() ? QString() : QStringLiteral(", ") + row.note));
}
