/*
 * Builds the head of a detail column once, from a finished Header: symbol, title block, flexible
 * space, badge. The texts and colours are set in the constructor and no setter follows. titleBlock
 * is static so that other rows, such as HealthAppsRow, can reuse the same text styling.
 */
#include "NimbraApp/Views/Health/HealthColumnHeader.h"

#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/CapsuleLabel.h"
#include "NimbraApp/Views/Design/ElidedTextLine.h"
#include "NimbraApp/Views/Design/StackLayout.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QBoxLayout>
#include <QLabel>

namespace {

// Fill and border are the tint at low opacity, while the text takes its own colour from the pair.
CapsuleLabel::Look columnBadgeLook(const HardwareHealthDetailsModel::Tints& tints)
{
    CapsuleLabel::Look look;
    look.font = AppFont::font(AppFont::TextStyle::caption2, QFont::DemiBold);
    look.text = tints.text;
    look.fill = ThemeSurface::withOpacity(tints.tint, 0.14);
    look.border = ThemeSurface::withOpacity(tints.tint, 0.35);
    look.horizontalPadding = 8;
    look.verticalPadding = 3;
    return look;
}

// The fixed width of 24 around a symbol of size 16 makes titles start at the same distance in
// every header, whatever the symbol's shape.
QWidget* symbolBox(const QString& symbol, const QColor& tint, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setFixedWidth(24);
    auto* layout = StackLayout::row(box, 0);
    layout->addWidget(new SymbolView(symbol, tint, 16, box), 0, Qt::AlignCenter);
    return box;
}

} // namespace

HealthColumnHeader::HealthColumnHeader(const HardwareHealthDetailsModel::Header& header, QWidget* parent) : QWidget(parent)
{
    auto* row = StackLayout::row(this, 8);
    row->addWidget(symbolBox(header.symbol, header.tints.tint, this));
    // Eliding in the middle keeps both ends readable, for example a model at the start and its
    // firmware at the end.
    const TitleBlock texts = titleBlock(this, Qt::ElideMiddle);
    title_ = texts.title;
    subtitle_ = texts.subtitle;
    title_->setText(header.title);
    subtitle_->setText(header.subtitle);
    subtitle_->setToolTip(header.subtitle);
    row->addLayout(texts.layout, 1);
    StackLayout::addFlexibleSpace(row, 8);
    badge_ = new CapsuleLabel(columnBadgeLook(header.tints), this);
    badge_->setText(header.badge);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
}

HealthColumnHeader::TitleBlock HealthColumnHeader::titleBlock(QWidget* parent, Qt::TextElideMode subtitleElision)
{
    // The labels belong to the parent at once, but the layout is created without one; the caller
    // has to add it to its own layout, which then takes ownership.
    TitleBlock block{StackLayout::column(1), new QLabel(parent), new ElidedTextLine(subtitleElision, parent)};
    // Plain text keeps a title containing markup characters from being rendered as rich text.
    block.title->setTextFormat(Qt::PlainText);
    block.title->setFont(AppFont::font(AppFont::TextStyle::subheadline, QFont::DemiBold));
    // A palette is edited as a copy, so it has to be set back to take effect.
    QPalette palette = block.title->palette();
    palette.setColor(QPalette::WindowText, ThemeSurface::primaryText());
    block.title->setPalette(palette);
    block.subtitle->setFont(AppFont::font(AppFont::TextStyle::caption));
    block.subtitle->setColor(ThemeSurface::secondaryText());
    block.layout->addWidget(block.title);
    block.layout->addWidget(block.subtitle);
    return block;
}

QString HealthColumnHeader::titleText() const { return title_->text(); }

QString HealthColumnHeader::subtitleText() const { return subtitle_->text(); }
