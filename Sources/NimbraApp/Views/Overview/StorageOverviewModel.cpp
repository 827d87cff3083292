/*
 * Turns category summaries into the figures and texts of the storage breakdown. Entries come from
 * entries(), which takes each category's total as it is, or from distinctEntries(), which counts a
 * file shared by several categories once. Both lists are sorted largest first, and scaleMaxBytes()
 * relies on that order. The ring, total and legend are derived from such a list, and legendRows()
 * also takes the shared amounts to write its notes. The remaining functions word the badge, pills
 * and buttons from plain values; nothing is stored between calls.
 */
#include "NimbraApp/Views/Overview/StorageOverviewModel.h"

#include "NimbraCore/Models/Text/ByteCountFormatter.h"
#include "NimbraApp/Views/Overview/ShareOfTotal.h"

#include <QStringList>

#include <algorithm>
#include <iterator>
#include <limits>

// Leaves out the app uninstaller and categories without bytes. The stable sort keeps categories of
// equal size in the order they came in.
std::vector<CategoryChartEntry> StorageOverviewModel::entries(const std::vector<CleanupCategorySummary>& categories)
{
    std::vector<CategoryChartEntry> out;
    for (const CleanupCategorySummary& summary : categories) {
        if (summary.kind == CleanupCategoryKind::appUninstaller)
            continue;
        const std::int64_t total = summary.totalBytes();
        if (total <= 0)
            continue;
        out.push_back({summary.kind, total, summary.safeBytes()});
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.total > b.total; });
    return out;
}

namespace {

using Kinds = std::vector<CleanupCategoryKind>;

// What the overlapping files of these categories count more than once (only the safe ones when asked).
std::int64_t excessOf(const FileOverlaps& overlaps, const Kinds& kinds, bool safeOnly = false)
{
    // No categories means no double counting, so the overlaps are not asked. This is the case for
    // the first category handled in distinctEntries().
    if (kinds.empty())
        return 0;
    return overlaps.excess([&](const CleanupCandidate& candidate) {
        return std::find(kinds.begin(), kinds.end(), candidate.category) != kinds.end()
            && (!safeOnly || candidate.safety == SafetyLevel::safe);
    });
}

} // namespace

// The order of the input decides who keeps a shared file: the earlier category does, and the sort
// by size comes only afterwards. With A at 100 bytes and B at 80, of which 30 are also in A, A
// keeps 100, B gets 50, and the sum is 150. B is then recorded as having 30 bytes counted
// elsewhere, in A.
StorageOverviewModel::DistinctShares StorageOverviewModel::distinctEntries(const std::vector<CleanupCategorySummary>& categories,
                                                                          const FileOverlaps& overlaps)
{
    DistinctShares shares;
    Kinds before;
    for (const CleanupCategorySummary& summary : categories) {
        if (summary.kind == CleanupCategoryKind::appUninstaller || summary.totalBytes() <= 0)
            continue;
        Kinds withIt = before;
        withIt.push_back(summary.kind);
        // Each category takes what the ones before it do not count yet: the figures add up to the
        // whole, each file once. Its own figure counts a file once already (totalBytes); what it
        // shares with those before it is what adding it counts twice beyond that.
        const std::int64_t own = excessOf(overlaps, {summary.kind});
        // The excess of the group including this category, less what the earlier ones already had
        // among themselves and less its own. If the group has 40, the earlier ones 0 and this
        // category 10, then 30 is shared with the earlier ones.
        const std::int64_t shared = excessOf(overlaps, withIt) - excessOf(overlaps, before) - own;
        const std::int64_t sharedSafe = excessOf(overlaps, withIt, true) - excessOf(overlaps, before, true)
            - excessOf(overlaps, {summary.kind}, true);
        const std::int64_t total = summary.totalBytes() - std::max<std::int64_t>(shared, 0);
        // The safe part is kept between 0 and the reduced total. The upper bound is itself raised
        // to at least 0, because std::clamp is undefined when its upper limit lies below the lower
        // one.
        const std::int64_t safe = std::clamp<std::int64_t>(summary.safeBytes() - std::max<std::int64_t>(sharedSafe, 0), 0,
                                                           std::max<std::int64_t>(total, 0));
        if (shared > 0) {
            CountedElsewhere& elsewhere = shares.elsewhere[summary.kind];
            elsewhere.bytes = shared;
            for (const CleanupCategoryKind other : before) {
                // Tests each earlier category as a pair with this one: it is named only if the two
                // together count more twice than each does alone. A file held by three categories
                // therefore names both earlier ones, while its bytes enter the shared figure once.
                if (excessOf(overlaps, {other, summary.kind}) > own + excessOf(overlaps, {other}))
                    elsewhere.kinds.push_back(other);
            }
        }
        // Moved only now, because the pair test above still walks the earlier categories.
        before = std::move(withIt);
        // A category whose files are all counted elsewhere stays in the list with 0 bytes, so the
        // legend can still show it with its note.
        if (total > 0 || shared > 0)
            shares.entries.push_back({summary.kind, std::max<std::int64_t>(total, 0), safe});
    }
    std::stable_sort(shares.entries.begin(), shares.entries.end(), [](const auto& a, const auto& b) { return a.total > b.total; });
    return shares;
}

// Drops the zero entries that distinctEntries() may keep for the legend; the order is unchanged.
std::vector<CategoryChartEntry> StorageOverviewModel::ringEntries(const std::vector<CategoryChartEntry>& entries)
{
    std::vector<CategoryChartEntry> drawn;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(drawn), [](const auto& entry) { return entry.total >= 1; });
    return drawn;
}

std::int64_t StorageOverviewModel::total(const std::vector<CategoryChartEntry>& entries)
{
    std::int64_t sum = 0;
    for (const CategoryChartEntry& entry : entries) {
        // A sum too large for 64 bits stops at the largest value instead of wrapping round to a
        // negative one.
        if (__builtin_add_overflow(sum, entry.total, &sum))
            return std::numeric_limits<std::int64_t>::max();
    }
    return sum;
}

std::int64_t StorageOverviewModel::scaleMaxBytes(const std::vector<CategoryChartEntry>& entries)
{
    // The first entry is the largest only in a list sorted by size, as entries() and
    // distinctEntries() return it. An empty list gives 1.
    return entries.empty() ? 1 : entries.front().total;
}

QString StorageOverviewModel::title(AppLanguage language)
{
    return language.text(QStringLiteral("Reclaimable Breakdown"), QStringLiteral("Phân bổ dung lượng có thể dọn"));
}

QString StorageOverviewModel::categoryBadge(std::size_t count, AppLanguage language)
{
    if (language == AppLanguage::vietnamese)
        return QString::number(count) + QStringLiteral(" danh mục");
    if (count == 1)
        return QStringLiteral("1 category");
    return QString::number(count) + QStringLiteral(" categories");
}

std::vector<StorageOverviewModel::LegendRow>
StorageOverviewModel::legendRows(const std::vector<CategoryChartEntry>& entries, std::optional<CleanupCategoryKind> hoveredKind,
                                 bool increasedContrast, AppLanguage language, const CategoryNames& names, const Elsewhere& elsewhere)
{
    // Shares are of the listed entries' sum, not of the disk: entries of 100 and 50 bytes read 67%
    // and 33%.
    const std::int64_t sum = total(entries);
    std::vector<LegendRow> rows;
    rows.reserve(entries.size());
    for (const CategoryChartEntry& entry : entries) {
        LegendRow row;
        row.kind = entry.kind;
        row.shortTitle = names.shortTitle(entry.kind, language);
        row.percentText = QString::number(shareOfTotal(entry.total, sum)) + QLatin1Char('%');
        row.sizeText = byteText(entry.total, language);
        if (const auto counted = elsewhere.find(entry.kind); counted != elsewhere.end()) {
            QStringList places;
            for (const CleanupCategoryKind other : counted->second.kinds)
                places << names.shortTitle(other, language);
            const QString bytes = byteText(counted->second.bytes, language);
            // Without a named category the note falls back to general wording. Otherwise both
            // values go into one arg() call, which fills the places in a single pass, so a percent
            // sign inside the first value is not taken for a place marker.
            row.note = places.isEmpty()
                ? language.text(QStringLiteral("+%1 counted in another category"), QStringLiteral("+%1 tính ở danh mục khác")).arg(bytes)
                : language.text(QStringLiteral("+%1 counted in %2"), QStringLiteral("+%1 tính ở %2"))
                      .arg(bytes, places.join(QStringLiteral(", ")));
        }
        row.help = language.text(QStringLiteral("Inspect "), QStringLiteral("Xem ")) + names.title(entry.kind, language);
        // An empty hoveredKind equals no category, so no row is highlighted then.
        row.highlighted = hoveredKind == entry.kind;
        if (row.highlighted) {
            row.background = ColorChoice::of(SurfaceToken::rowSelected);
            // Hovering changes the background alone; the outline is added only under increased
            // contrast.
            if (increasedContrast)
                row.outline = ColorChoice::of(SurfaceToken::borderStrong);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<StorageOverviewModel::SafetyPill> StorageOverviewModel::safetyPills(std::int64_t safeBytes, std::int64_t totalBytes,
                                                                                AppLanguage language)
{
    std::vector<SafetyPill> pills;
    // The safe pill is present even at 0 bytes, so the list is never empty.
    pills.push_back({byteText(safeBytes, language) + QLatin1Char(' ')
                         + language.text(QStringLiteral("safe"), QStringLiteral("an toàn")),
                     ColorChoice::of(SurfaceToken::safe), ColorChoice::of(SurfaceToken::safeText),
                     ColorChoice::of(SurfaceToken::safeSoft), ColorChoice::of(SurfaceToken::safeBorder)});
    // The caution part is what the safe bytes leave of the total: 150 in all with 120 safe gives
    // 30. It is 0 when the safe figure reaches or exceeds the total, and the second pill is then
    // left out.
    const std::int64_t caution = totalBytes > safeBytes ? totalBytes - safeBytes : 0;
    if (caution >= 1)
        pills.push_back({byteText(caution, language) + QLatin1Char(' ')
                             + language.text(QStringLiteral("caution"), QStringLiteral("xem xét")),
                         ColorChoice::of(SurfaceToken::caution), ColorChoice::of(SurfaceToken::cautionText),
                         ColorChoice::of(SurfaceToken::cautionSoft), ColorChoice::of(SurfaceToken::cautionBorder)});
    return pills;
}

QString StorageOverviewModel::selectSafeTitle(AppLanguage language)
{
    return language.text(QStringLiteral("Select Safe"), QStringLiteral("Chọn an toàn"));
}

bool StorageOverviewModel::selectSafeEnabled(bool isScanning, bool isCleaning, std::int64_t safeBytes)
{
    return !isScanning && !isCleaning && safeBytes > 0;
}

QString StorageOverviewModel::cleanTitle(bool canExecuteCleanup, std::int64_t executableBytes, AppLanguage language)
{
    const QString clean = language.text(QStringLiteral("Clean"), QStringLiteral("Dọn"));
    // The size is shown only while cleaning can be carried out; otherwise the button has the bare
    // verb.
    if (!canExecuteCleanup)
        return clean;
    return clean + QStringLiteral(" · ") + byteText(executableBytes, language);
}
