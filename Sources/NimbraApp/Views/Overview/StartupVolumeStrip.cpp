/*
 * Lays out the strip's child widgets once and afterwards only changes their contents. Inputs from
 * the constructor or setInputs() are stored, strip() has the model turn them into texts, fractions
 * and colors for the current language and contrast, and refresh() hands these to the children. The
 * border belongs to no child: paintEvent() draws it from a freshly computed strip. An event that
 * may have changed the environment runs the same refresh.
 */
#include "NimbraApp/Views/Overview/StartupVolumeStrip.h"

#include "NimbraApp/Views/Design/AnimatedSegmentBar.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Design/CapsuleLabel.h"
#include "NimbraApp/Views/Design/ElidedTextLine.h"
#include "NimbraApp/Views/Overview/LegendDot.h"
#include "NimbraApp/Views/Overview/OverviewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

using OverviewStyle::tokenColor;

CapsuleLabel::Look stripLowBadgeLook()
{
    CapsuleLabel::Look look;
    look.font = OverviewStyle::font(AppFont::TextStyle::caption2, QFont::DemiBold);
    look.text = ThemeSurface::cautionText();
    look.fill = ThemeSurface::cautionSoft();
    look.border = ThemeSurface::cautionBorder();
    look.horizontalPadding = 6;
    look.verticalPadding = 1;
    return look;
}

} // namespace

// Creates the children top to bottom: header, bar, legend, reserved line, container row. The
// closing refresh() uses all of them, so a new child has to be created before that call.
StartupVolumeStrip::StartupVolumeStrip(Inputs inputs, QWidget* parent) : QWidget(parent), inputs_(std::move(inputs))
{
    const QFont caption = OverviewStyle::font(AppFont::TextStyle::caption, QFont::DemiBold);
    auto* layout = OverviewStyle::column(this, 8);
    layout->setContentsMargins(12, 12, 12, 12);

    auto* header = OverviewStyle::row(8);
    driveSymbol_ = new SymbolView(StartupVolumeStripModel::driveSymbol(), ThemeSurface::secondaryText(),
                                  AppFont::pixelSize(AppFont::TextStyle::caption) + 2, this);
    title_ = OverviewStyle::label(this, caption, ThemeSurface::primaryText());
    lowBadge_ = new CapsuleLabel(stripLowBadgeLook(), this);
    freeText_ = OverviewStyle::label(this, OverviewStyle::font(AppFont::TextStyle::caption, QFont::Medium), ThemeSurface::primaryText());
    auto* name = OverviewStyle::row(4); // the symbol and the name form one label
    name->addWidget(driveSymbol_);
    name->addWidget(title_);
    header->addLayout(name);
    header->addWidget(lowBadge_);
    OverviewStyle::addFlexibleSpace(header, 8);
    header->addWidget(freeText_);
    layout->addLayout(header);

    AnimatedSegmentBar::Options bar;
    bar.primaryStyle = ThemeSurface::secondaryText();
    bar.secondaryStyle = ThemeSurface::accent();
    bar.trackColor = ThemeSurface::track();
    bar.height = 8;
    bar.minVisibleWidth = 6;
    bar_ = new AnimatedSegmentBar(bar, this);
    layout->addWidget(bar_);

    // The legend has a widget and layout of its own, so rebuildLegend() can empty that layout
    // without touching the other rows.
    legend_ = new QWidget(this);
    legendLayout_ = OverviewStyle::row(legend_, 12);
    layout->addWidget(legend_);

    reservedText_ = new ElidedTextLine(Qt::ElideRight, this);
    reservedText_->setFont(OverviewStyle::font(AppFont::TextStyle::caption2));
    reservedText_->setColor(ThemeSurface::secondaryText());
    layout->addWidget(reservedText_);

    // The symbol and its text share one parent widget, so hiding that widget removes the whole
    // row, symbol included.
    containerRow_ = new QWidget(this);
    auto* containerLayout = OverviewStyle::row(containerRow_, 4);
    const QFont caption2 = OverviewStyle::font(AppFont::TextStyle::caption2);
    containerLayout->addWidget(new SymbolView(StartupVolumeStripModel::containerSymbol(), ThemeSurface::secondaryText(),
                                              AppFont::pixelSize(AppFont::TextStyle::caption2) + 2, containerRow_));
    // Eliding in the middle keeps both ends readable in a narrow panel: the runtime's name at the
    // start and the size at the end.
    containerText_ = new ElidedTextLine(Qt::ElideMiddle, containerRow_);
    containerText_->setFont(caption2);
    containerText_->setColor(ThemeSurface::secondaryText());
    containerLayout->addWidget(containerText_, 1);
    layout->addWidget(containerRow_);
    // Vertically the size hint is the upper limit, so spare height in the surrounding layout goes
    // elsewhere instead of stretching the strip.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    refresh();
}

// Computed anew at each call and never cached, because language and contrast are read from this
// widget and can change without new inputs.
StartupVolumeStripModel::Strip StartupVolumeStrip::strip() const
{
    return StartupVolumeStripModel::make(inputs_.volume, inputs_.reclaimableBytes, inputs_.isLow, inputs_.containers,
                                         inputs_.identity, OverviewStyle::language(this), OverviewStyle::increasedContrast(this));
}

void StartupVolumeStrip::setInputs(Inputs inputs)
{
    inputs_ = std::move(inputs);
    refresh();
}

void StartupVolumeStrip::refresh()
{
    // One computed strip feeds every child, so the bar, its spoken text and the legend agree with
    // each other.
    const StartupVolumeStripModel::Strip s = strip();
    title_->setText(s.title);
    driveSymbol_->setSymbol(StartupVolumeStripModel::driveSymbol(), OverviewStyle::color(s.driveIconColor));
    // Optional parts are hidden when the model leaves them out, and their text is emptied too, so
    // no old wording stays behind in a hidden widget.
    lowBadge_->setVisible(s.lowSpaceBadge.has_value());
    lowBadge_->setText(s.lowSpaceBadge.value_or(QString()));
    freeText_->setText(s.freeText);
    bar_->setFractions(s.primaryFraction, s.secondaryFraction);
    bar_->setAccessibleName(s.barAccessibilityLabel);
    bar_->setAccessibleDescription(s.barAccessibilityValue);
    rebuildLegend(s);
    reservedText_->setVisible(s.reservedLine.has_value());
    reservedText_->setText(s.reservedLine.value_or(QString()));
    containerRow_->setVisible(s.containerLine.has_value());
    containerText_->setText(s.containerLine.value_or(QString()));
    // The border is painted by this widget, not by a child, so changing the children's contents
    // does not by itself ask for it to be redrawn.
    update();
}

void StartupVolumeStrip::rebuildLegend(const StartupVolumeStripModel::Strip& s)
{
    // takeAt() hands over the layout item but not its widget, so both are deleted here, the widget
    // first because it is reached through the item. The trailing stretch has no widget; deleting
    // the null pointer does nothing.
    while (QLayoutItem* item = legendLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QFont caption2 = OverviewStyle::font(AppFont::TextStyle::caption2);
    for (const StartupVolumeStripModel::LegendEntry& entry : s.legend) {
        auto* dot = new LegendDot(OverviewStyle::color(entry.color), caption2, ThemeSurface::secondaryText(), entry.ringed, legend_);
        dot->setText(entry.text);
        legendLayout_->addWidget(dot);
    }
    // The stretch takes the leftover width and keeps the dots together at the leading edge. It is
    // an item of the layout like the dots, so the next rebuild removes it as well.
    legendLayout_->addStretch(1);
}

void StartupVolumeStrip::paintEvent(QPaintEvent*)
{
    const StartupVolumeStripModel::Strip s = strip();
    OverviewStyle::paintInsetBox(this, s.border, s.borderWidth);
}

bool StartupVolumeStrip::event(QEvent* event)
{
    // The event still goes on to QWidget, which needs it for its own handling.
    if (OverviewStyle::environmentMayHaveChanged(event))
        refresh();
    return QWidget::event(event);
}
