#pragma once

#include "NimbraApp/Views/Design/CalloutBox.h"
#include "NimbraApp/Views/Overview/DashboardBannerModel.h"

#include <QPointer>

#include <functional>

class CleanerStore;
class FittingArrangement;
class GlassPillButton;
class PlainButton;
class PrimaryGlassButton;
class QLabel;

// The warning that the volume's free space is below the user's threshold. Before a scan it offers
// a scan; after one it selects every safe finding in one step and then leads to the review. The
// user can dismiss it until the store reads a different volume snapshot, or until the disk stops
// being low. Shown by BannerStack. GUI thread only.
class LowDiskAlertBanner : public CalloutBox {
    Q_OBJECT
public:
    // `store` outlives the banner.
    LowDiskAlertBanner(CleanerStore* store, std::function<void()> onReview, QWidget* parent = nullptr);

    // The stack's condition: the banner shows while the disk is low and it is not dismissed; a
    // condition that goes away forgets the dismissal.
    void setConditionHolds(bool holds);
    [[nodiscard]] bool isDismissed() const { return dismissed_; }
    void dismiss();

    [[nodiscard]] DashboardBannerModel::LowDisk current() const;
    [[nodiscard]] QString titleText() const;
    [[nodiscard]] QString subtitleText() const;
    [[nodiscard]] PrimaryGlassButton* scanNowButton() const { return scanNow_; }
    [[nodiscard]] PrimaryGlassButton* presetButton() const { return preset_; }
    [[nodiscard]] GlassPillButton* reviewButton() const { return review_; }
    [[nodiscard]] PlainButton* dismissButton() const { return dismiss_; }
    [[nodiscard]] bool bodyOnOneLine() const;

protected:
    bool event(QEvent* event) override;

private:
    void makeMessage();
    void makeButtons();
    FittingArrangement* makeBody(QWidget* parent);
    PlainButton* makeDismiss(QWidget* parent);
    void refresh();
    void applyVisibility();

    QPointer<CleanerStore> store_;
    std::function<void()> onReview_;
    bool dismissed_ = false;
    bool conditionHolds_ = false;
    QWidget* message_;
    QLabel* title_;
    QLabel* subtitle_;
    QWidget* buttons_;
    PrimaryGlassButton* scanNow_;
    PrimaryGlassButton* preset_;
    GlassPillButton* review_;
    FittingArrangement* body_;
    PlainButton* dismiss_;
};
