#pragma once

#include "NimbraApp/Platform/VolumeIdentity.h"
#include "NimbraApp/Views/Overview/WelcomeCardsModel.h"
#include "NimbraCore/Models/Metrics/VolumeSpaceSnapshot.h"

#include <QWidget>

#include <array>

class AnimatedSegmentBar;
class CapsuleLabel;
class StyledLabel;
class FittingArrangement;
class QLabel;

// The foot of the welcome page's editorial card: a readiness line with a low-space badge, the
// used, free, reserved (where it matters) and total figures of the volume (side by side, or on two
// rows when they do not fit), and a bar of the used space. GUI thread only.
class WelcomeCapacityFooter : public QWidget {
    Q_OBJECT
public:
    WelcomeCapacityFooter(VolumeSpaceSnapshot volume, bool isLow, VolumeIdentity identity, QWidget* parent = nullptr);

    void setVolume(const VolumeSpaceSnapshot& volume, bool isLow);
    [[nodiscard]] WelcomeCardsModel::Footer footer() const;
    [[nodiscard]] bool figuresOnOneRow() const;
    [[nodiscard]] AnimatedSegmentBar* bar() const { return bar_; }
    [[nodiscard]] QStringList figureTexts() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh();

    VolumeSpaceSnapshot volume_;
    bool isLow_;
    VolumeIdentity identity_;
    StyledLabel* readiness_;
    CapsuleLabel* lowBadge_;
    std::array<QWidget*, 2> columns_{};
    QWidget* reserved_; // shown only while the volume's reserved space matters
    QWidget* total_;
    FittingArrangement* figures_;
    AnimatedSegmentBar* bar_;
};
