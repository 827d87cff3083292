/*
 * Turns a volume's figures into the finished content of the strip: wording in the chosen language,
 * bar fractions, legend, optional lines and border. make() fills one Strip from top to bottom and
 * leaves the bar, the legend and the container line to the local helpers. Nothing is kept between
 * calls, so equal inputs give equal strips. Optional fields stay empty when their condition fails,
 * which is how a caller learns to hide that part.
 */
#include "NimbraApp/Views/Overview/StartupVolumeStripModel.h"

#include "NimbraApp/Views/Overview/WelcomeCardsModel.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"

#include <algorithm>

namespace {

QString bytes(std::int64_t value, AppLanguage language)
{
    return byteText(value, language);
}

// With 60 GB used, 40 GB free and 15 GB reclaimable, the denominator is 100 GB, the primary part
// (60 - 15) / 100 = 0.45 and the secondary 0.15; the remaining 0.40 is the free space.
void setStripFractions(StartupVolumeStripModel::Strip& strip, const VolumeSpaceSnapshot& volume, std::int64_t reclaimableBytes)
{
    // The track is what the user can fill, as df counts its percentage: the space kept for the
    // system is named apart, not drawn.
    const double used = static_cast<double>(volume.usedBytes());
    const double usable = used + static_cast<double>(std::max<std::int64_t>(volume.freeBytes, 0));
    // The floor of 1 keeps an empty or unread volume from dividing 0 by 0; both fractions are then
    // 0.
    const double denominator = usable > 1 ? usable : 1.0;
    // Capped at the used space so the two parts never exceed it: 80 GB reclaimable of 60 GB used
    // counts as 60, which leaves 0 for the other part. A negative figure counts as 0.
    const double reclaimable = reclaimableBytes < 0 ? 0.0 : std::min(static_cast<double>(reclaimableBytes), used);
    const double otherUsed = std::max(used - reclaimable, 0.0);
    strip.primaryFraction = otherUsed / denominator;
    strip.secondaryFraction = reclaimable / denominator;
}

std::vector<StartupVolumeStripModel::LegendEntry> legend(std::int64_t reclaimableBytes, AppLanguage language)
{
    std::vector<StartupVolumeStripModel::LegendEntry> entries;
    entries.push_back({ColorChoice::of(SurfaceToken::secondaryText), language.text(QStringLiteral("Used"), QStringLiteral("Đã dùng")), false});
    // Below one byte the entry is left out.
    if (reclaimableBytes >= 1)
        entries.push_back({ColorChoice::of(SurfaceToken::accent),
                           language.text(QStringLiteral("Reclaimable"), QStringLiteral("Có thể dọn")), false});
    // Only this entry is ringed: its color is that of the empty track.
    entries.push_back({ColorChoice::of(SurfaceToken::track), language.text(QStringLiteral("Free"), QStringLiteral("Còn trống")), true});
    return entries;
}

std::optional<QString> containerLine(const std::optional<StartupVolumeStripModel::Containers>& containers,
                                     std::int64_t volumeTotal, AppLanguage language)
{
    if (!containers || containers->hostOverrideActive)
        return std::nullopt;
    // A single runtime is called by its name; with none or several the general word is used.
    const QString name = containers->runtimeNames.size() == 1
        ? containers->runtimeNames.front()
        : language.text(QStringLiteral("Containers"), QStringLiteral("Vùng chứa"));
    QString suffix;
    // The upper limit is added only when it tells something: the images take less than their
    // logical size, and that size is below the volume's total. With 20 GB taken, 64 GB logical and
    // a 500 GB volume the line ends in "(up to 64 GB)"; with 600 GB logical it has no suffix.
    if (containers->allocatedBytes < containers->logicalBytes && containers->logicalBytes < volumeTotal)
        suffix = language.text(QStringLiteral(" (up to "), QStringLiteral(" (tối đa ")) + bytes(containers->logicalBytes, language)
            + QLatin1Char(')');
    if (language == AppLanguage::vietnamese)
        return name + QStringLiteral(": chiếm ") + bytes(containers->allocatedBytes, language) + QStringLiteral(" trên ổ") + suffix;
    return name + QStringLiteral(": ") + bytes(containers->allocatedBytes, language) + QStringLiteral(" on disk") + suffix;
}

} // namespace

StartupVolumeStripModel::Strip StartupVolumeStripModel::make(const VolumeSpaceSnapshot& volume, std::int64_t reclaimableBytes,
                                                             bool isLow, const std::optional<Containers>& containers,
                                                             const VolumeIdentity& identity, AppLanguage language,
                                                             bool increasedContrast)
{
    Strip strip;
    strip.title = identity.name;
    strip.driveIconColor = ColorChoice::of(isLow ? SurfaceToken::cautionText : SurfaceToken::secondaryText);
    if (isLow)
        strip.lowSpaceBadge = language.text(QStringLiteral("Low space"), QStringLiteral("Sắp đầy"));
    strip.freeText = language == AppLanguage::vietnamese
        ? QStringLiteral("Còn trống ") + bytes(volume.freeBytes, language) + QStringLiteral(" / ") + bytes(volume.totalBytes, language)
        : bytes(volume.freeBytes, language) + QStringLiteral(" free of ") + bytes(volume.totalBytes, language);
    setStripFractions(strip, volume, reclaimableBytes);
    strip.barAccessibilityLabel = language.text(QStringLiteral("Disk usage"), QStringLiteral("Dung lượng ổ đĩa"));
    // Spoken against the volume's total size, whereas the bar is drawn against used plus free
    // space only.
    strip.barAccessibilityValue = bytes(volume.usedBytes(), language) + QStringLiteral(" / ") + bytes(volume.totalBytes, language)
        + QStringLiteral(", ") + bytes(reclaimableBytes, language);
    strip.legend = legend(reclaimableBytes, language);
    if (volume.showsReserved())
        strip.reservedLine = WelcomeCardsModel::reservedLabel(volume.reserve, language) + QStringLiteral(": ") + bytes(volume.reservedBytes, language);
    strip.containerLine = containerLine(containers, volume.totalBytes, language);
    strip.border = ColorChoice::of(increasedContrast ? SurfaceToken::borderStrong : SurfaceToken::border);
    strip.borderWidth = increasedContrast ? 1.5 : 1.0;
    return strip;
}
