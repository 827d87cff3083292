#pragma once

#include "NimbraApp/ViewModels/HardwareHealthState.h"
#include "NimbraApp/Views/Health/HardwareMetricItem.h"
#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Hardware/HardwareHealthLevel.h"

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

// The widget-free decisions of the hardware-health card: which of its three states shows, the
// overall verdict and its pill, what each radial gauge shows, the quick figures and the card's
// own texts. Colours are theme tokens. Pure; GUI thread (the byte and grouped formats read the
// default locale).
class HardwareHealthCardModel {
public:
    HardwareHealthCardModel() = delete;

    enum class Content { loading, noData, data };

    struct Pill {
        QString text;
        QColor textColor;
        QColor fill;
        QColor border;
        friend bool operator==(const Pill&, const Pill&) = default;
    };

    // What one radial gauge is created with.
    struct Gauge {
        QString valueText;
        QString microLabel;
        QString subtitle;
        double fraction = 0;
        QColor tint;
        friend bool operator==(const Gauge&, const Gauge&) = default;
    };

    // An SSD or a battery record is present; a reading that holds neither counts as none.
    [[nodiscard]] static bool hasSnapshot(const HardwareHealthState& state);
    // Loading only while nothing is held yet: a refresh over a held reading keeps showing it.
    [[nodiscard]] static Content content(const HardwareHealthState& state);

    // The worst of the SSD's level and the battery health's level; healthy when neither
    // contributes (a battery without a health record contributes nothing).
    [[nodiscard]] static HardwareHealthLevel overallLevel(const std::optional<SsdHealth>& ssd,
                                                          const std::optional<BatteryStatus>& battery);
    [[nodiscard]] static Pill pill(HardwareHealthLevel level, AppLanguage language);

    [[nodiscard]] static Gauge ssdGauge(const SsdHealth& ssd, AppLanguage language);
    // The maximum capacity when the reading has one, else the charge.
    [[nodiscard]] static Gauge batteryGauge(const BatteryStatus& battery, AppLanguage language);
    // Three SSD figures, then at most one battery figure (capacity before power).
    [[nodiscard]] static std::vector<HardwareMetricItem> quickItems(const std::optional<SsdHealth>& ssd,
                                                                    const std::optional<BatteryStatus>& battery,
                                                                    AppLanguage language);

    [[nodiscard]] static QString title(bool showsAppsRow, AppLanguage language);
    [[nodiscard]] static QString toggleTitle(bool showDetails, AppLanguage language);
    [[nodiscard]] static QString toggleSymbol(bool showDetails);
    [[nodiscard]] static QString refreshTooltip(AppLanguage language);
    [[nodiscard]] static QString refreshAccessibleName(AppLanguage language);
    [[nodiscard]] static QString loadingText(AppLanguage language);
    [[nodiscard]] static QString noDataText(AppLanguage language);

private:
    [[nodiscard]] static QString batterySubtitle(const BatteryStatus& battery, AppLanguage language);
    [[nodiscard]] static std::optional<HardwareMetricItem> batteryQuickItem(const BatteryHealth& health, AppLanguage language);
};
