#pragma once

#include "NimbraApp/Platform/VolumeIdentity.h"
#include "NimbraApp/Views/Overview/StartupVolumeStripModel.h"
#include "NimbraCore/Models/Metrics/VolumeSpaceSnapshot.h"

#include <QWidget>

#include <cstdint>
#include <optional>

class AnimatedSegmentBar;
class CapsuleLabel;
class ElidedTextLine;
class QHBoxLayout;
class QLabel;
class SymbolView;

// The compact panel that sums up the volume holding the home folder: its real name with a
// low-space badge and the free-of-total figure, a bar splitting the used space into what the scan
// can reclaim and the rest over a track for the free space, a legend, the space kept for the
// system where it matters, and the container disk
// images' line when a container runtime keeps them on this volume. Rebuilt from its inputs and the
// design environment; no state of its own. GUI thread only.
class StartupVolumeStrip : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        VolumeSpaceSnapshot volume;
        std::int64_t reclaimableBytes = 0;
        bool isLow = false;
        std::optional<StartupVolumeStripModel::Containers> containers;
        VolumeIdentity identity;
    };

    explicit StartupVolumeStrip(Inputs inputs, QWidget* parent = nullptr);

    void setInputs(Inputs inputs);
    [[nodiscard]] const Inputs& inputs() const { return inputs_; }
    [[nodiscard]] StartupVolumeStripModel::Strip strip() const;
    [[nodiscard]] AnimatedSegmentBar* bar() const { return bar_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh();
    void rebuildLegend(const StartupVolumeStripModel::Strip& strip);

    Inputs inputs_;
    SymbolView* driveSymbol_;
    QLabel* title_;
    CapsuleLabel* lowBadge_;
    QLabel* freeText_;
    AnimatedSegmentBar* bar_;
    QWidget* legend_;
    QHBoxLayout* legendLayout_;
    ElidedTextLine* reservedText_;
    QWidget* containerRow_;
    ElidedTextLine* containerText_;
};
