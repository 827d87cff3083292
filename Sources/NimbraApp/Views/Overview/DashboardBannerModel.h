#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <vector>

// The widget-free part of the notices above every screen: which banners show, and the texts and
// buttons of the low-disk banner and the partial-scan note. Store
// values come in as plain arguments; every function is pure and runs on the GUI thread.
class DashboardBannerModel {
public:
    DashboardBannerModel() = delete;

    struct Visibility {
        bool lowDisk = false;
        bool partialScan = false;
        bool settingsNotSaved = false;
        [[nodiscard]] bool any() const { return lowDisk || partialScan || settingsNotSaved; }
    };

    enum class LowDiskAction { scanNow, selectSafeCleanup, review };

    struct ActionButton {
        LowDiskAction action = LowDiskAction::scanNow;
        QString title;
        bool enabled = false;
        bool prominent = false; // the primary style; otherwise the pill style
        friend bool operator==(const ActionButton&, const ActionButton&) = default;
    };

    struct LowDiskInputs {
        std::int64_t freeBytes = 0; // 0 without a volume snapshot
        double thresholdGB = 20;
        bool hasScanned = false;
        bool isScanning = false;
        bool isCleaning = false;
        std::int64_t safeBytes = 0;
        std::int64_t selectedBytes = 0;
        bool presetApplied = false;
        bool canExecuteCleanup = false;
    };

    struct LowDisk {
        QString title;
        QString subtitle;
        std::vector<ActionButton> buttons; // in order, on one line
    };

    struct Note {
        QString title;
        QString buttonTitle;
        bool buttonEnabled = true;
    };

    // A scan ended before all its modules finished.
    [[nodiscard]] static bool partialScan(bool hasScanned, bool isScanning, int completedSteps, int totalSteps);
    [[nodiscard]] static Visibility visibility(bool isLowOnDisk, bool partialScan, bool settingsNotSaved = false);

    // The threshold truncated toward zero, then " GB": 20.0 gives "20 GB", 7.9 gives "7 GB".
    [[nodiscard]] static QString limitText(double thresholdGB);
    // After a scan, the selection is exactly the (non-empty) set of safe candidates.
    [[nodiscard]] static bool presetApplied(bool hasScanned, const QSet<QUuid>& selected, const QSet<QUuid>& safeIDs);
    [[nodiscard]] static LowDisk lowDisk(const LowDiskInputs& inputs, AppLanguage language);
    [[nodiscard]] static QString dismissLabel(AppLanguage language);

    [[nodiscard]] static Note partialScanNote(bool isScanning, bool isCleaning, AppLanguage language);
    // The settings files that could not be saved this session (their settings live in memory).
    [[nodiscard]] static QString settingsNotSavedNote(const QStringList& files, AppLanguage language);
};
