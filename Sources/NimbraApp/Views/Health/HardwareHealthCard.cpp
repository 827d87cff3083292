/*
 * Builds the hardware-health card once and then updates it in place from the store's state. The
 * constructor creates the fixed parts, and a single refresh pass sets their texts and visibility,
 * places or removes the gauges, and has the part below them rebuilt if needed. Store signals, the
 * details toggle and changes in the design environment all lead back to that pass, except that a
 * change in the uninstaller updates just the applications row. The refresh button asks the store
 * for a new reading, whose result comes back through the store's signal.
 */
#include "NimbraApp/Views/Health/HardwareHealthCard.h"

#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Design/ActivitySpinner.h"
#include "NimbraApp/Views/Design/CapsuleLabel.h"
#include "NimbraApp/Views/Design/DividerLine.h"
#include "NimbraApp/Views/Design/FittedTextLine.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/PlainButton.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Health/HealthAppsRow.h"
#include "NimbraApp/Views/Health/RadialArcGaugeView.h"
#include "NimbraApp/Views/Overview/OverviewStyle.h"

#include <QBoxLayout>
#include <QLabel>

namespace {

using Model = HardwareHealthCardModel;

// Only the colours come from the pill; its text is set separately, so a change of level has to
// update both look and text.
CapsuleLabel::Look healthPillLook(const Model::Pill& pill)
{
    CapsuleLabel::Look look;
    look.font = OverviewStyle::font(AppFont::TextStyle::caption2, QFont::DemiBold);
    look.text = pill.textColor;
    look.fill = pill.fill;
    look.border = pill.border;
    look.horizontalPadding = 8;
    look.verticalPadding = 3;
    return look;
}

RadialArcGaugeView::Content gaugeContent(const Model::Gauge& gauge)
{
    return {gauge.valueText, gauge.microLabel, gauge.subtitle, gauge.fraction, gauge.tint};
}

// A gauge lives while its record does: one that comes back is new and grows from 0 again.
void placeGauge(RadialArcGaugeView*& slot, const std::optional<Model::Gauge>& gauge, QWidget* row, int index)
{
    // The slot is the card's own member, so it must be nulled after the delete: the next call
    // tells an existing gauge from a missing one by this pointer.
    if (!gauge) {
        delete slot;
        slot = nullptr;
        return;
    }
    // Updating the existing gauge instead of making a new one keeps it from starting over at each
    // refresh.
    if (slot != nullptr) {
        slot->setContent(gaugeContent(*gauge));
        return;
    }
    slot = new RadialArcGaugeView(gaugeContent(*gauge), row);
    static_cast<QBoxLayout*>(row->layout())->insertWidget(index, slot, 1);
}

} // namespace

HardwareHealthCard::HardwareHealthCard(CleanerStore* store, Options options, std::function<void()> onOpenApps,
                                       InstalledAppsSource installedApps, QWidget* parent)
    : CardSurface(options.fillsHeight, parent), store_(store), options_(options), installedApps_(std::move(installedApps))
{
    auto* content = new QWidget;
    auto* column = OverviewStyle::column(content, 12);
    column->addLayout(headerRow());
    loading_ = makeLoadingRow();
    noData_ = OverviewStyle::label(content, OverviewStyle::font(AppFont::TextStyle::subheadline), ThemeSurface::secondaryText(), true);
    gauges_ = new QWidget(content);
    OverviewStyle::row(gauges_, 12);
    below_ = new QWidget(content);
    OverviewStyle::column(below_, 0);
    // The cast gives the list a single element type; the label's pointer type differs from the
    // others and the loop would not compile.
    for (QWidget* part : {loading_, static_cast<QWidget*>(noData_), gauges_, below_})
        column->addWidget(part);
    // The flexible space comes before the divider, so spare height goes above the applications row
    // and the row stays at the foot of the card.
    if (options_.showsAppsRow) {
        OverviewStyle::addFlexibleSpace(column, 0);
        column->addWidget(new DividerLine(false, content));
        appsRow_ = new HealthAppsRow(std::move(onOpenApps), content);
        column->addWidget(appsRow_);
    }
    setContent(content);
    setContentStretches(options_.showsAppsRow);
    connect(store_, &CleanerStore::hardwareHealthChanged, this, &HardwareHealthCard::refresh);
    // The applications row depends on the uninstaller's state but the health parts do not, so this
    // skips the full refresh.
    connect(store_, &CleanerStore::uninstallerChanged, this, [this] { appsRow(OverviewStyle::language(this)); });
    // This comes last because refreshing writes to the header, loading, message and gauge widgets
    // without null checks.
    refresh();
}

// The widgets are created without a parent; they get one when the constructor adds the returned
// layout to the content's column.
QLayout* HardwareHealthCard::headerRow()
{
    auto* row = OverviewStyle::row(8);
    title_ = new FittedTextLine(OverviewStyle::font(AppFont::TextStyle::headline), ThemeSurface::primaryText(), 0.9);
    // The healthy look is just a starting value: the refresh at the end of construction replaces
    // it, or hides the pill when there is no record.
    pill_ = new CapsuleLabel(healthPillLook(Model::pill(HardwareHealthLevel::healthy, AppLanguage::english)));
    toggle_ = new GlassPillButton;
    toggle_->setFont(OverviewStyle::font(AppFont::TextStyle::caption, QFont::Medium));
    connect(toggle_, &QAbstractButton::clicked, this, &HardwareHealthCard::toggleDetails);
    refresh_ = new PlainButton;
    refreshSymbol_ = new SymbolView(QStringLiteral("arrow.clockwise"), ThemeSurface::secondaryText(), 12);
    refresh_->setContent(refreshSymbol_, QMargins(4, 4, 4, 4));
    refresh_->setCornerRadius(6);
    refresh_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(refresh_, &QAbstractButton::clicked, this, [this] {
        if (store_)
            store_->refreshHardwareHealth(true);
    });
    row->addWidget(title_);
    row->addWidget(pill_, 0, Qt::AlignVCenter);
    OverviewStyle::addFlexibleSpace(row, 8);
    row->addWidget(toggle_, 0, Qt::AlignVCenter);
    row->addWidget(refresh_, 0, Qt::AlignVCenter);
    return row;
}

QWidget* HardwareHealthCard::makeLoadingRow()
{
    auto* line = new QWidget;
    auto* row = OverviewStyle::row(line, 8);
    loadingText_ = OverviewStyle::label(line, OverviewStyle::font(AppFont::TextStyle::subheadline), ThemeSurface::secondaryText());
    row->addStretch(1);
    row->addWidget(new ActivitySpinner(14, line), 0, Qt::AlignVCenter);
    row->addWidget(loadingText_);
    row->addStretch(1);
    return line;
}

// A store that is gone counts as no data.
HardwareHealthCardModel::Content HardwareHealthCard::content() const
{
    return store_ ? Model::content(store_->hardwareHealth()) : Model::Content::noData;
}

QString HardwareHealthCard::titleText() const { return title_->text(); }

void HardwareHealthCard::toggleDetails()
{
    showDetails_ = !showDetails_;
    refresh();
}

// Brings the whole card in line with the store. Loading, message and gauges exclude each other
// because all three are shown from one content value. If the store is gone, the card keeps what it
// last showed.
void HardwareHealthCard::refresh()
{
    if (!store_)
        return;
    const AppLanguage language = OverviewStyle::language(this);
    const HardwareHealthState& state = store_->hardwareHealth();
    const Model::Content shown = Model::content(state);
    refreshHeader(state, language);
    loadingText_->setText(Model::loadingText(language));
    loading_->setVisible(shown == Model::Content::loading);
    noData_->setText(Model::noDataText(language));
    noData_->setVisible(shown == Model::Content::noData);
    const bool data = shown == Model::Content::data;
    // The data case implies that a snapshot exists, so it can be dereferenced here; in the other
    // cases empty records are passed, which removes both gauges.
    gaugesRow(data ? state.snapshot->ssd : std::nullopt, data ? state.snapshot->battery : std::nullopt, language);
    gauges_->setVisible(data);
    refreshBelowGauges(state, language);
    appsRow(language);
    // Without a reading there is nothing to fill the height of a taller neighbour with: the card
    // keeps to its message and the applications row instead of standing as a large empty box.
    setFillsHeight(options_.fillsHeight && shown != Model::Content::noData);
    updateGeometry();
}

void HardwareHealthCard::refreshHeader(const HardwareHealthState& state, AppLanguage language)
{
    title_->setText(Model::title(options_.showsAppsRow, language));
    const bool hasSnapshot = Model::hasSnapshot(state);
    // The level can be worked out only with a snapshot. Without one the pill keeps its old text
    // but is hidden just below.
    if (hasSnapshot)
        overallStatusPill(Model::overallLevel(state.snapshot->ssd, state.snapshot->battery), language);
    pill_->setVisible(hasSnapshot);
    toggle_->setText(Model::toggleTitle(showDetails_, language));
    toggle_->setSymbol(Model::toggleSymbol(showDetails_));
    toggle_->setVisible(hasSnapshot);
    // A reading in progress blocks another request from this button; the faded symbol shows the
    // same state.
    refresh_->setEnabled(!state.isLoading);
    refreshSymbol_->setSymbol(QStringLiteral("arrow.clockwise"),
                              ThemeSurface::withOpacity(ThemeSurface::secondaryText(), state.isLoading ? 0.4 : 1.0));
    refresh_->setToolTip(Model::refreshTooltip(language));
    refresh_->setAccessibleName(Model::refreshAccessibleName(language));
}

void HardwareHealthCard::overallStatusPill(HardwareHealthLevel level, AppLanguage language)
{
    const Model::Pill pill = Model::pill(level, language);
    pill_->setLook(healthPillLook(pill));
    pill_->setText(pill.text);
}

// The SSD gauge is placed first because the battery's position depends on it: index 1 beside an
// SSD gauge, index 0 alone. If an SSD record turns up later, its gauge goes in at index 0 and
// pushes the battery to the right.
void HardwareHealthCard::gaugesRow(const std::optional<SsdHealth>& ssd, const std::optional<BatteryStatus>& battery,
                                   AppLanguage language)
{
    placeGauge(ssdGauge_, ssd ? std::optional(Model::ssdGauge(*ssd, language)) : std::nullopt, gauges_, 0);
    placeGauge(batteryGauge_, battery ? std::optional(Model::batteryGauge(*battery, language)) : std::nullopt, gauges_,
               ssdGauge_ != nullptr ? 1 : 0);
}

bool HardwareHealthCard::event(QEvent* event)
{
    // Being shown counts as a reason to refresh because the installed applications are read during
    // the refresh and may have changed while the card was hidden.
    if (OverviewStyle::environmentMayHaveChanged(event) || event->type() == QEvent::Show)
        refresh();
    return CardSurface::event(event);
}
