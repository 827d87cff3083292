// The parts of the hardware-health card under its gauges: the detail columns, the quick figures
// and the applications row.

#include "NimbraApp/Views/Health/HardwareHealthCard.h"

#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Design/DividerLine.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Health/HealthAppsRow.h"
#include "NimbraApp/Views/Health/HealthColumnHeader.h"
#include "NimbraApp/Views/Health/HealthMetricGrid.h"
#include "NimbraApp/Views/Health/HealthProgressRow.h"
#include "NimbraApp/Views/Overview/OverviewStyle.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

using Details = HardwareHealthDetailsModel;
using Model = HardwareHealthCardModel;

// The quick figures' frame: the subtle inset box, its border strong under increased contrast.
class QuickFigures : public QWidget {
public:
    // The layout makes this frame the grid's parent, so deleting the frame deletes the grid as
    // well.
    QuickFigures(HealthMetricGrid* grid, QWidget* parent) : QWidget(parent)
    {
        auto* layout = OverviewStyle::column(this, 0);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->addWidget(grid);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Contrast is read at each paint, so a repaint is enough to pick up a change and the frame
        // need not be rebuilt.
        const bool contrast = OverviewStyle::increasedContrast(this);
        OverviewStyle::paintInsetBox(this, ColorChoice::of(contrast ? SurfaceToken::borderStrong : SurfaceToken::border), 1);
    }
};

QLabel* captionText(QWidget* parent, const QString& text, const QColor& colour)
{
    QLabel* label = OverviewStyle::label(parent, OverviewStyle::font(AppFont::TextStyle::caption), colour, true);
    label->setText(text);
    return label;
}

} // namespace

// Rebuilds the part under the gauges when the state, the language or the details choice differs
// from the last build. Other refreshes, such as showing the card again, return early and leave the
// widgets alone.
void HardwareHealthCard::refreshBelowGauges(const HardwareHealthState& state, AppLanguage language)
{
    BelowKey key{state, language, showDetails_};
    // The key is empty before the first build, and an empty optional never equals a value, so the
    // first call goes on to build.
    if (belowKey_ == key)
        return;
    belowKey_ = std::move(key);
    delete belowPart_;
    // The columns and the grid were children of the deleted part, so their pointers would dangle
    // if they were not cleared together with it.
    belowPart_ = details_ = ssdColumn_ = batteryColumn_ = nullptr;
    quickGrid_ = nullptr;
    // Only the data case guarantees a snapshot to dereference. In the other cases nothing is built
    // and the container is hidden.
    if (Model::content(state) == Model::Content::data) {
        const auto& ssd = state.snapshot->ssd;
        const auto& battery = state.snapshot->battery;
        if (showDetails_)
            belowPart_ = details_ = detailsView(ssd, battery, language);
        else if (options_.showQuickSummary)
            belowPart_ = quickTelemetryGrid(ssd, battery, language);
    }
    if (belowPart_ != nullptr)
        below_->layout()->addWidget(belowPart_);
    // The part can be null even with data: the quick summary may be switched off or have no
    // figures. Hiding the container then keeps an empty area from taking up space in the column.
    below_->setVisible(belowPart_ != nullptr);
}

// Stacks one column for each record present. The column pointers are set here as a side effect and
// stay null for a missing record, since the caller cleared them beforehand.
QWidget* HardwareHealthCard::detailsView(const std::optional<SsdHealth>& ssd, const std::optional<BatteryStatus>& battery,
                                         AppLanguage language)
{
    auto* view = new QWidget(below_);
    auto* column = OverviewStyle::column(view, 12);
    column->setContentsMargins(0, 4, 0, 0);
    if (ssd)
        column->addWidget(ssdColumn_ = ssdColumn(*ssd, language, view));
    // The divider separates two columns, so a single record gets none.
    if (ssd && battery)
        column->addWidget(new DividerLine(true, view));
    if (battery)
        column->addWidget(batteryColumn_ = batteryColumn(*battery, language, view));
    return view;
}

QWidget* HardwareHealthCard::quickTelemetryGrid(const std::optional<SsdHealth>& ssd, const std::optional<BatteryStatus>& battery,
                                                AppLanguage language)
{
    std::vector<HardwareMetricItem> items = Model::quickItems(ssd, battery, language);
    // This happens, for example, when the only record is a battery without health details.
    // Returning before the grid is made leaves its pointer null, as the accessor promises.
    if (items.empty())
        return nullptr;
    quickGrid_ = new HealthMetricGrid(std::move(items), 8);
    return new QuickFigures(quickGrid_, below_);
}

QWidget* HardwareHealthCard::ssdColumn(const SsdHealth& ssd, AppLanguage language, QWidget* parent)
{
    const Details::SsdColumn texts = Details::ssdColumn(ssd, language);
    auto* view = new QWidget(parent);
    auto* column = OverviewStyle::column(view, 8);
    column->addWidget(new HealthColumnHeader(texts.header, view));
    column->addWidget(new HealthProgressRow(texts.endurance, texts.header.tints.tint, view));
    column->addWidget(new HealthMetricGrid(texts.items, 4, view));
    if (!texts.warnings.isEmpty())
        column->addWidget(captionText(view, texts.warnings, texts.warningsColor));
    // The group carries the same name as its visible header, so assistive technologies can
    // announce which device the figures belong to.
    view->setAccessibleName(texts.header.title);
    return view;
}

QWidget* HardwareHealthCard::batteryColumn(const BatteryStatus& battery, AppLanguage language, QWidget* parent)
{
    // The loading flag comes from the store rather than from a parameter, and a store that is gone
    // counts as not loading. Message, capacity and items are each optional below, so the column
    // can shrink to its header.
    const Details::BatteryColumn texts = Details::batteryColumn(battery, store_ && store_->hardwareHealth().isLoading, language);
    auto* view = new QWidget(parent);
    auto* column = OverviewStyle::column(view, 8);
    column->addWidget(new HealthColumnHeader(texts.header, view));
    if (texts.message)
        column->addWidget(captionText(view, *texts.message, ThemeSurface::secondaryText()));
    if (texts.capacity)
        column->addWidget(new HealthProgressRow(*texts.capacity, texts.header.tints.tint, view));
    if (!texts.items.empty())
        column->addWidget(new HealthMetricGrid(texts.items, 4, view));
    view->setAccessibleName(texts.header.title);
    return view;
}

void HardwareHealthCard::appsRow(AppLanguage language)
{
    // The row exists only if the options asked for it, yet both the refresh and the uninstaller
    // signal call this regardless.
    if (appsRow_ == nullptr)
        return;
    // The source is asked on each call and nothing is cached, so the row shows the list as it
    // stands now.
    const WelcomeCardsModel::InstalledApps apps = installedApps_ ? installedApps_() : WelcomeCardsModel::InstalledApps{};
    appsRow_->setTexts(Details::appsRow(apps, language));
}
