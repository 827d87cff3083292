#pragma once

#include "NimbraApp/Views/Design/CardSurface.h"
#include "NimbraApp/Views/Health/HardwareHealthCardModel.h"
#include "NimbraApp/Views/Overview/OverviewDashboardModel.h"
#include "NimbraApp/Views/Overview/WelcomeCardsModel.h"

#include <QPointer>

#include <functional>

class CapsuleLabel;
class CleanerStore;
class FittedTextLine;
class GlassPillButton;
class HealthAppsRow;
class HealthMetricGrid;
class PlainButton;
class QLabel;
class RadialArcGaugeView;
class SymbolView;

// The card that reports the health of the internal SSD and of the battery from the store's last
// hardware-health reading: a header with the overall verdict, a details toggle and a refresh
// button; then a loading line, the no-data line, or one radial gauge per device with either the
// detail columns or the quick figures under them; and, when asked, the applications row at its
// foot. It starts no reading when shown (its hosts ask the store); its refresh button forces one.
// The details state is its own and is never saved. It follows the store's hardware-health state,
// the design environment's language and contrast, and reads the installed applications each time
// it is shown. GUI thread only.
class HardwareHealthCard : public CardSurface {
    Q_OBJECT
public:
    using Options = OverviewDashboardModel::HealthCardOptions;
    using InstalledAppsSource = std::function<WelcomeCardsModel::InstalledApps()>;

    // `store` outlives the card. `onOpenApps` is handed to the applications row (no "Manage"
    // button without it); `installedApps` unset reads as none listed yet.
    HardwareHealthCard(CleanerStore* store, Options options, std::function<void()> onOpenApps = {},
                       InstalledAppsSource installedApps = {}, QWidget* parent = nullptr);

    [[nodiscard]] const Options& options() const { return options_; }
    [[nodiscard]] bool showDetails() const { return showDetails_; }
    // What the details toggle does: flips between the detail columns and the summary.
    void toggleDetails();
    [[nodiscard]] HardwareHealthCardModel::Content content() const;

    [[nodiscard]] QString titleText() const;
    [[nodiscard]] CapsuleLabel* statusPill() const { return pill_; }
    [[nodiscard]] GlassPillButton* detailsToggle() const { return toggle_; }
    [[nodiscard]] PlainButton* refreshButton() const { return refresh_; }
    [[nodiscard]] QWidget* loadingRow() const { return loading_; }
    [[nodiscard]] QLabel* messageLabel() const { return noData_; }
    // Null while the reading holds no such record.
    [[nodiscard]] RadialArcGaugeView* ssdGauge() const { return ssdGauge_; }
    [[nodiscard]] RadialArcGaugeView* batteryGauge() const { return batteryGauge_; }
    // Null unless the quick figures show.
    [[nodiscard]] HealthMetricGrid* quickGrid() const { return quickGrid_; }
    // Null unless the details show.
    [[nodiscard]] QWidget* detailsView() const { return details_; }
    [[nodiscard]] QWidget* ssdColumnView() const { return ssdColumn_; }
    [[nodiscard]] QWidget* batteryColumnView() const { return batteryColumn_; }
    // Null without the applications row.
    [[nodiscard]] HealthAppsRow* appsRowView() const { return appsRow_; }

protected:
    bool event(QEvent* event) override;

private:
    QLayout* headerRow();
    QWidget* makeLoadingRow();
    void refresh();
    void refreshHeader(const HardwareHealthState& state, AppLanguage language);
    void overallStatusPill(HardwareHealthLevel level, AppLanguage language);
    void gaugesRow(const std::optional<SsdHealth>& ssd, const std::optional<BatteryStatus>& battery, AppLanguage language);
    void refreshBelowGauges(const HardwareHealthState& state, AppLanguage language);
    QWidget* detailsView(const std::optional<SsdHealth>& ssd, const std::optional<BatteryStatus>& battery, AppLanguage language);
    QWidget* quickTelemetryGrid(const std::optional<SsdHealth>& ssd, const std::optional<BatteryStatus>& battery,
                                AppLanguage language);
    QWidget* ssdColumn(const SsdHealth& ssd, AppLanguage language, QWidget* parent);
    QWidget* batteryColumn(const BatteryStatus& battery, AppLanguage language, QWidget* parent);
    void appsRow(AppLanguage language);

    // What the part under the gauges was last built from; it is rebuilt only when this changes.
    struct BelowKey {
        HardwareHealthState state;
        AppLanguage::Value language;
        bool showDetails;
        friend bool operator==(const BelowKey&, const BelowKey&) = default;
    };

    QPointer<CleanerStore> store_;
    Options options_;
    InstalledAppsSource installedApps_;
    bool showDetails_ = false;
    FittedTextLine* title_ = nullptr;
    CapsuleLabel* pill_ = nullptr;
    GlassPillButton* toggle_ = nullptr;
    PlainButton* refresh_ = nullptr;
    SymbolView* refreshSymbol_ = nullptr;
    QWidget* loading_ = nullptr;
    QLabel* loadingText_ = nullptr;
    QLabel* noData_ = nullptr;
    QWidget* gauges_ = nullptr;
    RadialArcGaugeView* ssdGauge_ = nullptr;
    RadialArcGaugeView* batteryGauge_ = nullptr;
    QWidget* below_ = nullptr;
    std::optional<BelowKey> belowKey_;
    QWidget* belowPart_ = nullptr;
    QWidget* details_ = nullptr;
    QWidget* ssdColumn_ = nullptr;
    QWidget* batteryColumn_ = nullptr;
    HealthMetricGrid* quickGrid_ = nullptr;
    HealthAppsRow* appsRow_ = nullptr;
};
