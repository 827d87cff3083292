#pragma once

#include "NimbraApp/Views/Overview/OverviewDashboardModel.h"
#include "NimbraApp/Views/Overview/OverviewHooks.h"
#include "NimbraApp/Views/Overview/OverviewWelcomeModel.h"

#include <QPointer>
#include <QWidget>

class CleanerStore;
class EditorialDriveEmblem;
class GlassPanel;
class GlassPillButton;
class PrimaryGlassButton;
class QLabel;
class QScrollArea;
class QuickAccessSafetyCard;
class ScanProgressCard;
class CapsuleLabel;
class WarningsDisclosure;
class WelcomeCapacityFooter;

// The overview's page for every state without a result to draw: before the first scan, while a
// first scan has found nothing yet (the live scan card and Stop), and after a scan that found
// nothing (complete or stopped). Two columns from 820 points wide (the editorial card, then the
// hardware-health and quick-access cards), one column below. It starts scans through the store
// and stops one by cancelling the store's scan task; nothing else. GUI thread only.
class OverviewWelcomeView : public QWidget {
    Q_OBJECT
public:
    // `store` outlives the view. onOpenApps and onOpenSettings are the dashboard's.
    OverviewWelcomeView(CleanerStore* store, OverviewSources sources, std::function<void()> onOpenApps,
                        std::function<void()> onOpenSettings, QWidget* parent = nullptr);

    void setFlags(const OverviewDashboardModel::WelcomeFlags& flags);
    [[nodiscard]] const OverviewDashboardModel::WelcomeFlags& flags() const { return flags_; }
    [[nodiscard]] bool isWide() const { return wide_; }

    [[nodiscard]] ScanProgressCard* scanCard() const { return scanCard_; }
    [[nodiscard]] GlassPillButton* stopButton() const { return stop_; }
    [[nodiscard]] PrimaryGlassButton* primaryButton() const { return primary_; }
    [[nodiscard]] GlassPillButton* secondaryButton() const { return secondary_; }
    [[nodiscard]] QuickAccessSafetyCard* quickAccessCard() const { return quickAccess_; }
    [[nodiscard]] WelcomeCapacityFooter* capacityFooter() const { return footer_; }
    [[nodiscard]] WarningsDisclosure* warnings() const { return warnings_; }
    [[nodiscard]] QWidget* healthCard() const { return healthCard_; }
    [[nodiscard]] QString badgeText() const;
    [[nodiscard]] QString titleText() const;
    [[nodiscard]] QString subtitleText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    QWidget* makeScanSection();
    GlassPanel* makeEditorialCard();
    void arrange();
    void applyGeometry();
    void refresh();
    void refreshFooter();
    void refreshHealthCard();

    QPointer<CleanerStore> store_;
    OverviewSources sources_;
    std::function<void()> onOpenApps_;
    std::function<void()> onOpenSettings_;
    OverviewDashboardModel::WelcomeFlags flags_;
    bool wide_ = true;
    bool initialScanShown_ = false;
    QScrollArea* scroll_;
    QWidget* page_;
    QWidget* scanSection_;
    ScanProgressCard* scanCard_;
    GlassPillButton* stop_;
    GlassPanel* editorial_;
    EditorialDriveEmblem* emblem_;
    CapsuleLabel* badge_;
    QWidget* rightColumn_;
    QLabel* title_;
    QLabel* subtitle_;
    PrimaryGlassButton* primary_;
    GlassPillButton* secondary_;
    WarningsDisclosure* warnings_;
    WelcomeCapacityFooter* footer_ = nullptr;
    QWidget* healthCard_ = nullptr;
    std::optional<OverviewDashboardModel::HealthCardOptions> healthOptions_;
    QuickAccessSafetyCard* quickAccess_;
};
