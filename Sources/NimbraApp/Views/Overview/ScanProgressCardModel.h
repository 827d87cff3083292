#pragma once

#include "NimbraApp/ViewModels/ScanProgress.h"
#include "NimbraApp/Views/Overview/ColorChoice.h"
#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

// Texts, figures and looks of the live scan card and its module rows, from plain values of the
// store's scan progress. Pure; the widget calls it at every redraw (and the elapsed text once a
// second) on the GUI thread.
class ScanProgressCardModel {
public:
    ScanProgressCardModel() = delete;

    enum class ModuleState { running, completed, cancelled };

    // What a row reads of one scan module. phaseText is already translated for display.
    struct Module {
        QString id;
        QString title; // shown as it stands in both languages
        ModuleState state = ModuleState::running;
        QString phaseText;
        std::optional<QString> currentPath;
        int completedItems = 0;
        std::optional<int> totalItems;
        std::int64_t foundBytes = 0;
        int foundCount = 0;
        QDateTime startedAt;
        std::optional<QDateTime> finishedAt;
        std::optional<double> fraction; // the module's own, 0...1, when known
    };

    struct Dot {
        double scale = 0.9;
        double opacity = 0.65;
    };

    struct ExpandButton {
        QString text;
        QString symbol;
    };

    struct Metric {
        QString title;
        QString value;
    };

    struct StatusIcon {
        enum class Kind { spinner, symbol };
        Kind kind = Kind::spinner;
        QString symbol;
        ColorChoice color;
    };

    // Up to three running parts and the time the module has run so far, or a completed module's
    // duration.
    struct Telemetry {
        std::optional<double> barFraction;
        std::optional<QString> count;
        std::optional<QString> foundBytes;
        std::optional<QString> duration;
    };

    struct RowSurface {
        ColorChoice fill;
        ColorChoice stroke;
    };

    [[nodiscard]] static QString title(AppLanguage language);
    // The overall fraction as a whole percent, 0...100.
    [[nodiscard]] static int percent(double detailedFraction);
    // "4.3s" below ten seconds (one decimal, so 9.96 s reads "10.0s"), whole seconds truncated from
    // there ("125s"); an end before the start reads "0.0s".
    [[nodiscard]] static QString elapsed(const QDateTime& from, const QDateTime& to);
    [[nodiscard]] static QString elapsedAccessibilityLabel(const QString& elapsedText, AppLanguage language);
    [[nodiscard]] static bool pulseLive(bool reduceMotion, bool appearsActive) { return !reduceMotion && appearsActive; }
    [[nodiscard]] static Dot dot(bool pulseLive, bool pulse);
    [[nodiscard]] static double badgeOutlineOpacity(bool increasedContrast) { return increasedContrast ? 0.6 : 0.25; }
    [[nodiscard]] static ColorChoice border(bool increasedContrast);
    [[nodiscard]] static ExpandButton expandButton(bool isExpanded, AppLanguage language);
    [[nodiscard]] static std::array<Metric, 3> metrics(int completedSteps, int totalSteps, int inspectedCount,
                                                       std::int64_t liveFoundBytes, AppLanguage language);
    [[nodiscard]] static bool showsModuleList(bool isExpanded, std::size_t moduleCount) { return isExpanded && moduleCount > 0; }

    [[nodiscard]] static QString subtitle(const Module& module, AppLanguage language);
    // The activity line in the interface language: the module's title and phase translated, the
    // path as it is. Without a known module the store's line is shown as it stands.
    [[nodiscard]] static std::optional<QString> activityText(const ScanProgress& progress, AppLanguage language);
    [[nodiscard]] static StatusIcon statusIcon(ModuleState state);
    // `now` is when the row is drawn: a running module's time runs up to it.
    [[nodiscard]] static Telemetry trailingTelemetry(const Module& module, AppLanguage language, const QDateTime& now);
    [[nodiscard]] static RowSurface rowSurface(ModuleState state, bool increasedContrast);
};
