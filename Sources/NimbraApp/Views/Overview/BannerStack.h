#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class CleanerStore;
class LowDiskAlertBanner;
class PartialScanNote;
class SettingsFileNotices;
class SettingsNotSavedNote;

// The notices the main window places above every screen, in this order: low disk, scan stopped
// with partial results, settings that could not be saved (from `settingsNotices`, if any). Absent
// (and taking no space) while none applies; otherwise padded 22 points left, right and top, 8 points
// between banners. Follows the store and the notices by itself, except while the pointer rests on a
// control with an active PointerHold (the low-disk threshold stepper): then it waits until the
// pointer leaves, so the control is not pushed away by its own click. "Review…" calls onReview
// (the window's review-all action). GUI thread only.
class BannerStack : public QWidget {
    Q_OBJECT
public:
    // `store` outlives the stack.
    BannerStack(CleanerStore* store, std::function<void()> onReview, QWidget* parent = nullptr,
                SettingsFileNotices* settingsNotices = nullptr);

    [[nodiscard]] LowDiskAlertBanner* lowDiskBanner() const { return lowDisk_; }
    [[nodiscard]] PartialScanNote* partialScanNote() const { return partialScan_; }
    [[nodiscard]] SettingsNotSavedNote* settingsNotSavedNote() const { return settingsNotSaved_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh();

    QPointer<CleanerStore> store_;
    LowDiskAlertBanner* lowDisk_;
    PartialScanNote* partialScan_;
    SettingsNotSavedNote* settingsNotSaved_;
};
