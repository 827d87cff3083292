#pragma once

#include "NimbraApp/Views/Design/CardSurface.h"
#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Cleanup/FullDiskAccessStatus.h"

#include <QPointer>

class CleanerStore;
class SettingsInsetBox;
class CapsuleLabel;
class SettingsStepper;
class StyledLabel;

// The "Storage & Permissions" card: the low-disk warning threshold, stepped by 5 GB between 1 and
// 1000 and written through the store at every step, and the store's file-access status. There is
// no access gate to open on this system, so the status comes without a settings button. It keeps
// no value of its own and redraws from the store's signals; texts follow the design environment.
// GUI thread only; the store outlives it.
class SettingsStoragePermissionsCard : public CardSurface {
    Q_OBJECT
public:
    SettingsStoragePermissionsCard(CleanerStore& store, bool fillsHeight, QWidget* parent = nullptr);

    // The whole gigabytes of the threshold (the fraction dropped), a blank and "GB".
    [[nodiscard]] static QString thresholdText(double gigabytes);
    // The threshold one step up (at most 1000) or down (at least 1) from `gigabytes`.
    [[nodiscard]] static double steppedThreshold(double gigabytes, int direction);
    [[nodiscard]] static QString accessText(FullDiskAccessStatus status, AppLanguage language);
    [[nodiscard]] static QString accessSymbol(FullDiskAccessStatus status);

    [[nodiscard]] StyledLabel* thresholdChip() const { return chipText_; }
    [[nodiscard]] SettingsStepper* stepper() const { return stepper_; }
    [[nodiscard]] CapsuleLabel* accessPill() const { return accessPill_; }

protected:
    bool event(QEvent* event) override;

private:
    QWidget* makeLowDiskBox();
    QWidget* makeFileAccessBox();
    void step(int direction);
    void retitle();
    void showThreshold();
    void showAccess();

    QPointer<CleanerStore> store_;
    StyledLabel* title_ = nullptr;
    StyledLabel* lowDiskTitle_ = nullptr;
    StyledLabel* lowDiskNote_ = nullptr;
    SettingsInsetBox* chip_ = nullptr;
    StyledLabel* chipText_ = nullptr;
    SettingsStepper* stepper_ = nullptr;
    StyledLabel* accessTitle_ = nullptr;
    StyledLabel* accessNote_ = nullptr;
    CapsuleLabel* accessPill_ = nullptr;
};
