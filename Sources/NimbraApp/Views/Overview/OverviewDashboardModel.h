#pragma once

#include <QSizeF>

// The widget-free decisions of the overview screen: whether the welcome page or the results
// dashboard shows (and in which welcome mode), the dashboard's width class and heights, and which
// optional children it holds. Pure; GUI thread.
class OverviewDashboardModel {
public:
    OverviewDashboardModel() = delete;

    struct StoreState {
        bool isScanning = false;
        bool hasScanned = false;
        bool hasTree = false; // the store holds a reclaimable-space tree
        int completedSteps = 0;
        int totalSteps = 0;
    };

    // The welcome page's modes: a scan runs without a tree yet; a scan ended (or a cleanup emptied
    // everything) without a tree; the same after a scan that stopped before all its steps.
    struct WelcomeFlags {
        bool isInitialScan = false;
        bool isEmptyDone = false;
        bool isCancelledEmpty = false;
        friend bool operator==(const WelcomeFlags&, const WelcomeFlags&) = default;
    };

    enum class Screen { welcome, results };

    struct Choice {
        Screen screen = Screen::welcome;
        WelcomeFlags flags;
        friend bool operator==(const Choice&, const Choice&) = default;
    };

    struct Geometry {
        bool wide = false;           // from 860 points
        double minContentHeight = 0; // the height less 32, never negative
        bool quickSummary = false;   // from 680 points high
    };

    // What the hardware-health card is asked to show in the dashboard's second row.
    struct HealthCardOptions {
        bool showQuickSummary = false;
        bool showsAppsRow = true;
        bool fillsHeight = false;
        friend bool operator==(const HealthCardOptions&, const HealthCardOptions&) = default;
    };

    [[nodiscard]] static WelcomeFlags flags(const StoreState& state);
    [[nodiscard]] static Choice choose(const StoreState& state);
    [[nodiscard]] static Geometry geometry(const QSizeF& detailArea);
    [[nodiscard]] static HealthCardOptions rowTwoHealthCard(const Geometry& geometry);
    // The container note shows only while a container host points elsewhere.
    [[nodiscard]] static bool showsDockerNote(bool hasDockerSize, bool hostOverrideActive) { return hasDockerSize && hostOverrideActive; }

    static constexpr double wideFrom = 860;
    static constexpr double quickSummaryFrom = 680;
};
