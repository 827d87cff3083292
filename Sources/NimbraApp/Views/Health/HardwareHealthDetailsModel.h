#pragma once

#include "NimbraApp/Views/Health/HardwareMetricItem.h"
#include "NimbraApp/Views/Overview/WelcomeCardsModel.h"
#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Hardware/BatteryStatus.h"
#include "NimbraCore/Models/Hardware/HardwareHealthLevel.h"
#include "NimbraCore/Models/Hardware/SsdHealth.h"

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

// The widget-free content of the hardware-health card's detail columns (SSD and battery) and of
// its applications row. Missing data never reads as an error: it leaves its own part out. Colours
// are theme tokens. Pure; GUI thread (the byte and grouped formats read the default locale).
class HardwareHealthDetailsModel {
public:
    HardwareHealthDetailsModel() = delete;

    // The tint colours the icon, the badge and the bar; the text tint the badge's text.
    struct Tints {
        QColor tint;
        QColor text;
        friend bool operator==(const Tints&, const Tints&) = default;
    };

    struct Header {
        QString symbol;
        QString title;
        QString subtitle;
        QString badge;
        Tints tints;
        friend bool operator==(const Header&, const Header&) = default;
    };

    // A large percentage with its caption over a thin bar.
    struct Progress {
        QString percentText;
        QString caption;
        double fraction = 0;
        friend bool operator==(const Progress&, const Progress&) = default;
    };

    struct SsdColumn {
        Header header;
        Progress endurance;
        std::vector<HardwareMetricItem> items;
        // The warning sentences in one text; empty when there are none.
        QString warnings;
        QColor warningsColor;
    };

    struct BatteryColumn {
        Header header;
        // Set only without a health record: the one line shown instead of the bar and figures.
        std::optional<QString> message;
        std::optional<Progress> capacity;
        std::vector<HardwareMetricItem> items;
    };

    struct AppsRow {
        QColor tint;
        QString title;
        QString subtitle;
        QString manageTitle;
    };

    [[nodiscard]] static Tints tints(HardwareHealthLevel level);
    // Critical first, then worn (more than 79 % used), else healthy.
    [[nodiscard]] static Tints ssdTints(const SsdHealth& ssd);
    // Healthy without a health record.
    [[nodiscard]] static HardwareHealthLevel batteryLevel(const BatteryStatus& battery);
    // "Charging", else "Plugged in" on external power, else "On battery".
    [[nodiscard]] static QString powerState(const BatteryStatus& battery, AppLanguage language);

    [[nodiscard]] static SsdColumn ssdColumn(const SsdHealth& ssd, AppLanguage language);
    // `isLoading`: a reading is under way, so a missing health record may still come.
    [[nodiscard]] static BatteryColumn batteryColumn(const BatteryStatus& battery, bool isLoading, AppLanguage language);
    // Seven figures, eight with a temperature.
    [[nodiscard]] static std::vector<HardwareMetricItem> ssdItems(const SsdHealth& ssd, AppLanguage language);
    // Each figure only when its inputs are present: none to five.
    [[nodiscard]] static std::vector<HardwareMetricItem> batteryItems(const BatteryHealth& health, AppLanguage language);
    // "Charging power" (zero or more) or "Power draw" with the magnitude; none without a usable
    // voltage and amperage.
    [[nodiscard]] static std::optional<HardwareMetricItem> powerItem(const BatteryHealth& health, AppLanguage language);
    [[nodiscard]] static AppsRow appsRow(const WelcomeCardsModel::InstalledApps& apps, AppLanguage language);

private:
    [[nodiscard]] static QString ssdSubtitle(const SsdHealth& ssd);
    [[nodiscard]] static QString batteryBadge(const BatteryStatus& battery, bool isLoading, AppLanguage language);
    [[nodiscard]] static Progress capacityProgress(const BatteryHealth& health, AppLanguage language);
};
