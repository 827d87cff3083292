#include "NimbraStatusKit/Monitor/DetailSection.h"

#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraStatusKit/Monitor/SettingsListText.h"

namespace {

struct SectionText {
    const char* raw;
    StatusMetric metric;
    const char* english;
    const char* vietnamese;
};

constexpr std::array<SectionText, 15> sectionTexts = {{
    {"cpuGraph", StatusMetric::cpu, "History graph", "Biểu đồ lịch sử"},
    {"cpuCores", StatusMetric::cpu, "Per-core usage", "Mức tải từng nhân"},
    {"cpuSystemInfo", StatusMetric::cpu, "Load, uptime and process count", "Mức tải, thời gian chạy và số tiến trình"},
    {"cpuGpu", StatusMetric::cpu, "GPU", "GPU"},
    {"cpuFans", StatusMetric::cpu, "Fans", "Quạt tản nhiệt"},
    {"cpuProcesses", StatusMetric::cpu, "Top processes", "Tiến trình chiếm nhiều nhất"},
    {"memoryGraph", StatusMetric::memory, "History graph", "Biểu đồ lịch sử"},
    {"memoryBreakdown", StatusMetric::memory, "Applications, page cache, shared, kernel",
     "Ứng dụng, bộ đệm tệp, dùng chung, nhân"},
    {"memorySwap", StatusMetric::memory, "Swap", "Swap"},
    {"memoryProcesses", StatusMetric::memory, "Top processes", "Tiến trình chiếm nhiều nhất"},
    {"diskActivity", StatusMetric::disk, "Read/write activity", "Hoạt động đọc/ghi"},
    {"diskHealth", StatusMetric::disk, "SSD health (S.M.A.R.T.)", "Sức khỏe SSD (S.M.A.R.T.)"},
    {"networkGraph", StatusMetric::network, "History graph", "Biểu đồ lịch sử"},
    {"temperatureSensors", StatusMetric::temperature, "Every sensor", "Tất cả cảm biến"},
    {"batteryHealth", StatusMetric::battery, "Battery health", "Sức khỏe pin"},
}};

const SectionText& sectionTextOf(DetailSection section) { return sectionTexts[static_cast<int>(section)]; }

} // namespace

QString DetailSections::encode(const DetailSectionSet& sections)
{
    return SettingsListText::encode(allCases, sections, [](DetailSection s) { return rawValue(s); });
}

DetailSectionSet DetailSections::decode(const std::optional<QString>& text)
{
    return SettingsListText::decode<DetailSection>(text.value_or(QString()), &detailSectionFromRawValue);
}

QString rawValue(DetailSection section) { return QString::fromLatin1(sectionTextOf(section).raw); }

std::optional<DetailSection> detailSectionFromRawValue(const QString& raw)
{
    return SettingsListText::caseNamed<DetailSection>(DetailSections::allCases, raw,
                                                      [](DetailSection s) { return QLatin1String(sectionTextOf(s).raw); });
}

StatusMetric metric(DetailSection section) { return sectionTextOf(section).metric; }

QString title(DetailSection section, AppLanguage language, DiskKind disk)
{
    if (section == DetailSection::diskHealth && disk != DiskKind::solidState)
        return language.text(QStringLiteral("Disk health (S.M.A.R.T.)"), QStringLiteral("Sức khỏe ổ đĩa (S.M.A.R.T.)"));
    const SectionText& text = sectionTextOf(section);
    return QString::fromUtf8(language == AppLanguage::vietnamese ? text.vietnamese : text.english);
}
