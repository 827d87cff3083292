/*
 * Lays out a title block and an optional button beside a tile that the row paints itself. The
 * constructor builds the widgets without texts, and setTexts later fills in the labels, the button
 * and the tile's tint, which paintEvent reads.
 */
#include "NimbraApp/Views/Health/HealthAppsRow.h"

#include "NimbraApp/Views/Design/ElidedTextLine.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/StackLayout.h"
#include "NimbraApp/Views/Design/SurfaceShape.h"
#include "NimbraApp/Views/Design/SymbolCatalog.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Health/HealthColumnHeader.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

constexpr int appTileSide = 34;

} // namespace

HealthAppsRow::HealthAppsRow(std::function<void()> onOpenApps, QWidget* parent) : QWidget(parent)
{
    auto* row = StackLayout::row(this, 12);
    row->addSpacing(appTileSide); // the tile is painted by the row itself
    const HealthColumnHeader::TitleBlock texts = HealthColumnHeader::titleBlock(this, Qt::ElideRight);
    title_ = texts.title;
    subtitle_ = texts.subtitle;
    row->addLayout(texts.layout, 1);
    StackLayout::addFlexibleSpace(row, 8);
    // An empty callback leaves manage_ null, so later code has to test it.
    if (onOpenApps) {
        manage_ = new GlassPillButton(QString(), this);
        // The lambda owns the callback, and the row as context object ends the connection when it
        // is destroyed.
        connect(manage_, &QAbstractButton::clicked, this, [onOpenApps = std::move(onOpenApps)] { onOpenApps(); });
        row->addWidget(manage_, 0, Qt::AlignVCenter);
    }
    // The spacing reserves only width for the painted tile; this keeps enough height for it.
    setMinimumHeight(appTileSide);
}

void HealthAppsRow::setTexts(const HardwareHealthDetailsModel::AppsRow& texts)
{
    tint_ = texts.tint;
    title_->setText(texts.title);
    subtitle_->setText(texts.subtitle);
    subtitle_->setToolTip(texts.subtitle);
    if (manage_ != nullptr) {
        manage_->setText(texts.manageTitle);
        // A new label can need another width, so the layout is told to ask again.
        manage_->updateGeometry();
    }
    // The labels do not repaint the tile, so a changed tint needs this.
    update();
}

QString HealthAppsRow::titleText() const { return title_->text(); }

QString HealthAppsRow::subtitleText() const { return subtitle_->text(); }

void HealthAppsRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred vertically: a row 50 high puts the tile at y = 8. The inset of 10 below leaves a
    // symbol 14 wide.
    const QRectF tile(0, (height() - appTileSide) / 2.0, appTileSide, appTileSide);
    painter.fillPath(SurfaceShape::roundedRect(10).path(tile), ThemeSurface::withOpacity(tint_, 0.12));
    SymbolCatalog::paint(painter, tile.adjusted(10, 10, -10, -10), QStringLiteral("square.grid.2x2"), tint_);
}
