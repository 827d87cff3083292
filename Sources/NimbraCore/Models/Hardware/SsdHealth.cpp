#include "NimbraCore/Models/Hardware/SsdHealth.h"

#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Text/Percent.h"

#include <array>

namespace {

struct Text {
    const char* english;
    const char* vietnamese;
};

// Indexed by bit number; bit 0 is also the text of a spare below its threshold.
constexpr std::array<Text, 5> criticalWarningTexts = {{
    {"Available spare capacity below threshold.", "Dung lượng dự phòng xuống dưới ngưỡng an toàn."},
    {"Temperature exceeded threshold.", "Nhiệt độ SSD vượt ngưỡng cho phép."},
    {"NVM subsystem reliability degraded.", "Độ tin cậy hệ thống NVMe bị suy giảm."},
    {"Media placed in read-only mode.", "Ổ đĩa đã chuyển sang chế độ chỉ đọc."},
    {"Volatile memory backup failed.", "Bộ nhớ đệm dự phòng mất nguồn bị lỗi."},
}};
constexpr Text mediaErrorsText = {"Media integrity errors detected.", "Phát hiện lỗi toàn vẹn dữ liệu."};
constexpr Text enduranceText = {"Drive endurance below 20%.", "Độ bền ổ đĩa còn dưới 20%."};

// Indexed by HardwareHealthLevel.
constexpr std::array<Text, 3> statusTexts = {{
    {"Verified", "Tốt"},
    {"Warning", "Cảnh báo"},
    {"Failing", "Sắp hỏng"},
}};

QString textIn(const Text& text, AppLanguage language)
{
    return QString::fromUtf8(language == AppLanguage::vietnamese ? text.vietnamese : text.english);
}

constexpr std::int64_t enduranceWarningPercentUsed = 80;

} // namespace

SsdHealth::SsdHealth(Fields fields) : f_(std::move(fields))
{
    f_.availableSparePercent = clampedPercent(f_.availableSparePercent);
    f_.availableSpareThresholdPercent = clampedPercent(f_.availableSpareThresholdPercent);
    if (f_.percentageUsed < 0)
        f_.percentageUsed = 0;
}

bool SsdHealth::spareBelowThreshold() const noexcept
{
    return f_.availableSpareThresholdPercent > 0 && f_.availableSparePercent < f_.availableSpareThresholdPercent;
}

HardwareHealthLevel SsdHealth::level() const noexcept
{
    if (f_.criticalWarning != 0 || f_.mediaErrors != 0 || spareBelowThreshold())
        return HardwareHealthLevel::critical;
    if (f_.percentageUsed >= enduranceWarningPercentUsed)
        return HardwareHealthLevel::warning;
    return HardwareHealthLevel::healthy;
}

QString SsdHealth::statusLabel() const
{
    return statusLabel(AppLanguage::english);
}

QString SsdHealth::statusLabel(AppLanguage language) const
{
    return textIn(statusTexts[static_cast<std::size_t>(level())], language);
}

QStringList SsdHealth::warningReasons() const
{
    return warningReasons(AppLanguage::english);
}

QStringList SsdHealth::warningReasons(AppLanguage language) const
{
    QStringList reasons;
    for (std::size_t bit = 0; bit < criticalWarningTexts.size(); ++bit) {
        if (f_.criticalWarning & (1u << bit))
            reasons.append(textIn(criticalWarningTexts[bit], language));
    }
    // The drive may not raise bit 0 itself; the spare text is still listed only once.
    if (!(f_.criticalWarning & 1u) && spareBelowThreshold())
        reasons.append(textIn(criticalWarningTexts[0], language));
    if (f_.mediaErrors != 0)
        reasons.append(textIn(mediaErrorsText, language));
    if (f_.percentageUsed >= enduranceWarningPercentUsed)
        reasons.append(textIn(enduranceText, language));
    return reasons;
}

std::int64_t SsdHealth::lifeRemainingPercent() const noexcept
{
    return clampedPercent(100 - f_.percentageUsed);
}

double SsdHealth::lifeRemainingFraction() const noexcept
{
    return static_cast<double>(lifeRemainingPercent()) / 100.0;
}
