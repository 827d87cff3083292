#pragma once

#include "NimbraApp/ViewModels/ScanProgress.h"
#include "NimbraApp/Views/Design/CardSurface.h"

#include <map>

class AnimatedSegmentBar;
class CapsuleLabel;
class ElidedTextLine;
class GlassPillButton;
class QLabel;
class QTimer;
class QVariantAnimation;
class QVBoxLayout;
class ScanModuleRow;

// The live card of a running scan: a pulsing dot, the title, the overall percent and the elapsed
// time, an overall bar, three running totals, the latest activity and, while expanded, one row per
// scan module. Built from the store's scan progress alone; it changes nothing and has no stop
// control. The elapsed time redraws once a second; the dot pulses while the card is shown, motion
// is allowed and the window is active. GUI thread only.
class ScanProgressCard : public CardSurface {
    Q_OBJECT
public:
    explicit ScanProgressCard(ScanProgress progress = {}, QWidget* parent = nullptr);

    void setProgress(const ScanProgress& progress);
    [[nodiscard]] const ScanProgress& progress() const { return progress_; }
    [[nodiscard]] bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    [[nodiscard]] bool isPulsing() const;
    [[nodiscard]] QString percentText() const;
    [[nodiscard]] QString elapsedText() const;
    [[nodiscard]] QStringList metricTexts() const;
    [[nodiscard]] std::optional<QString> activityText() const;
    [[nodiscard]] std::vector<ScanModuleRow*> moduleRows() const;
    [[nodiscard]] GlassPillButton* expandButton() const { return expand_; }

protected:
    bool event(QEvent* event) override;

private:
    QWidget* makeHeader(QWidget* parent);
    QWidget* makeMetrics(QWidget* parent);
    QWidget* makeActivity(QWidget* parent);
    void refresh();
    void refreshElapsed();
    void refreshModules();
    void refreshPulse();

    ScanProgress progress_;
    bool expanded_ = true;
    QWidget* dot_;
    QLabel* title_;
    CapsuleLabel* percent_;
    QLabel* elapsed_;
    GlassPillButton* expand_;
    AnimatedSegmentBar* bar_;
    std::array<QLabel*, 3> metricTitles_{};
    std::array<QLabel*, 3> metricValues_{};
    std::array<QWidget*, 3> metrics_{};
    QWidget* activity_;
    ElidedTextLine* activityText_;
    QWidget* modules_;
    QVBoxLayout* modulesLayout_;
    std::map<QString, ScanModuleRow*> rows_;
    QTimer* clock_;
    QVariantAnimation* pulse_;
};
