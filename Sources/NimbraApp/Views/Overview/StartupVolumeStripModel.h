#pragma once

#include "NimbraApp/Platform/VolumeIdentity.h"
#include "NimbraApp/Views/Overview/ColorChoice.h"
#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Metrics/VolumeSpaceSnapshot.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// Everything the startup-volume strip shows, computed from plain values: the volume's space, the
// reclaimable bytes of the last scan, the low-space flag, the container disk images (when a scan
// found any) and the volume's real name. Pure; called on the GUI thread at every rebuild.
class StartupVolumeStripModel {
public:
    StartupVolumeStripModel() = delete;

    struct Containers {
        std::int64_t allocatedBytes = 0;
        std::int64_t logicalBytes = 0;
        bool hostOverrideActive = false; // the images live on another host: no line
        QStringList runtimeNames;
    };

    struct LegendEntry {
        ColorChoice color;
        QString text;
        bool ringed = false; // a thin borderStrong ring at 0.6 around the dot
    };

    struct Strip {
        QString title; // the volume's name
        ColorChoice driveIconColor;
        std::optional<QString> lowSpaceBadge;
        QString freeText;
        // Of the track (the used and the free space; the space kept for the system is left out):
        // the used space that is not reclaimable, then the reclaimable part (capped at the used
        // space); the free space is what they leave.
        double primaryFraction = 0;
        double secondaryFraction = 0;
        QString barAccessibilityLabel;
        QString barAccessibilityValue; // reports the uncapped reclaimable bytes
        std::vector<LegendEntry> legend;
        // "Reserved for the system: 25 GB", only where that space matters.
        std::optional<QString> reservedLine;
        std::optional<QString> containerLine;
        ColorChoice border;
        double borderWidth = 1;
    };

    [[nodiscard]] static Strip make(const VolumeSpaceSnapshot& volume, std::int64_t reclaimableBytes, bool isLow,
                                    const std::optional<Containers>& containers, const VolumeIdentity& identity,
                                    AppLanguage language, bool increasedContrast);

    [[nodiscard]] static QString driveSymbol() { return QStringLiteral("internaldrive"); }
    [[nodiscard]] static QString containerSymbol() { return QStringLiteral("cube.box"); }
};
