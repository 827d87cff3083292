#include "NimbraApp/Views/Category/CandidateSort.h"

#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"

#include <QCollator>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

struct SortTitles {
    CandidateSort order;
    const char* raw;
    const char* shortEn;
    const char* shortVi;
    const char* menuEn;
    const char* menuVi;
};

constexpr std::array<SortTitles, 4> titles = {{
    {CandidateSort::largest, "largest", "Largest", "Lớn nhất", "Largest first", "Lớn nhất trước"},
    {CandidateSort::oldest, "oldest", "Oldest", "Cũ nhất", "Oldest first", "Cũ nhất trước"},
    {CandidateSort::newest, "newest", "Newest", "Mới nhất", "Recently modified", "Mới sửa gần đây"},
    {CandidateSort::name, "name", "Name", "Tên", "Name (A\u2013Z)", "Tên (A\u2013Z)"},
}};

const SortTitles& titlesRow(CandidateSort order) { return titles.at(static_cast<std::size_t>(order)); }

QString pick(const char* en, const char* vi, AppLanguage language)
{
    return QString::fromUtf8(language == AppLanguage::vietnamese ? vi : en);
}

// Orders two texts by Unicode scalar values. UTF-16 code units already sort that way except where
// a surrogate meets a unit from U+E000 up; moving the surrogates above that range fixes it.
int compareScalars(const QString& a, const QString& b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x == y)
            continue;
        if (x >= 0xD800 && y >= 0xD800) {
            x = (x >= 0xE000) ? char16_t(x - 0x800) : char16_t(x + 0x2000);
            y = (y >= 0xE000) ? char16_t(y - 0x800) : char16_t(y + 0x2000);
        }
        return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Vietnamese names in the Vietnamese collation (Đ after D, ă and â after a); English names in the
// collation of the user's locale, where the files the rows name were named. The untailored "C"
// locale would compare code units, so a system without a locale gets the English collation instead.
QCollator nameCollator(AppLanguage language)
{
    QLocale locale = language == AppLanguage::vietnamese ? language.locale() : QLocale();
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}

template <class Less>
std::vector<std::size_t> stableOrder(std::size_t count, Less less)
{
    std::vector<std::size_t> positions(count);
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    std::stable_sort(positions.begin(), positions.end(), less);
    return positions;
}

std::vector<std::size_t> byLargest(const std::vector<const CleanupCandidate*>& items)
{
    std::vector<QString> names;
    names.reserve(items.size());
    for (const auto* item : items)
        names.push_back(item->displayName.normalized(QString::NormalizationForm_C));
    return stableOrder(items.size(), [&](std::size_t a, std::size_t b) {
        if (items[a]->allocatedBytes != items[b]->allocatedBytes)
            return items[a]->allocatedBytes > items[b]->allocatedBytes;
        return compareScalars(names[a], names[b]) < 0;
    });
}

// The instant of a date in milliseconds, as QDateTime::toMSecsSinceEpoch() gives it. For a local
// time that call asks the C library to convert every date, which costs microseconds each; here a
// local time is turned into its instant with the offset from UTC of its calendar day, found once
// per day. A day counts as steady when the offsets at the starts of the day before it, the day
// itself and the two days after it agree: then no switch falls anywhere near it, and every local
// time of that day has that offset. The dates of any other day (a daylight saving switch, a
// repeated or skipped hour reaching into it) take the exact call.
class EpochKeys {
public:
    qint64 of(const QDateTime& date)
    {
        if (date.timeSpec() != Qt::LocalTime)
            return date.toMSecsSinceEpoch();
        const qint64 day = date.date().toJulianDay();
        auto steady = steadyOffsets_.constFind(day);
        if (steady == steadyOffsets_.cend())
            steady = steadyOffsets_.insert(day, steadyOffset(day));
        if (!steady->has_value())
            return date.toMSecsSinceEpoch();
        return localMilliseconds(date) - **steady;
    }

private:
    static qint64 localMilliseconds(const QDateTime& date)
    {
        return date.date().toJulianDay() * qint64(86'400'000) + date.time().msecsSinceStartOfDay();
    }

    std::optional<qint64> steadyOffset(qint64 day)
    {
        const std::optional<qint64> offset = startOffset(day);
        for (qint64 other : {day - 1, day + 1, day + 2}) {
            if (!offset || startOffset(other) != offset)
                return std::nullopt;
        }
        return offset;
    }

    // The offset at the first valid local time of the day; none where Qt has no valid time.
    std::optional<qint64> startOffset(qint64 day)
    {
        auto known = startOffsets_.constFind(day);
        if (known == startOffsets_.cend()) {
            const QDateTime start(QDate::fromJulianDay(day), QTime(0, 0), Qt::LocalTime);
            known = startOffsets_.insert(day, start.isValid() ? std::optional(localMilliseconds(start) - start.toMSecsSinceEpoch())
                                                              : std::nullopt);
        }
        return *known;
    }

    QHash<qint64, std::optional<qint64>> startOffsets_;
    QHash<qint64, std::optional<qint64>> steadyOffsets_;
};

// Missing dates sort after every dated candidate in both directions.
std::vector<std::size_t> byDate(const std::vector<const CleanupCandidate*>& items, bool oldestFirst)
{
    std::vector<qint64> keys;
    keys.reserve(items.size());
    const qint64 absent = oldestFirst ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    EpochKeys epoch;
    for (const auto* item : items)
        keys.push_back(item->modifiedAt && item->modifiedAt->isValid() ? epoch.of(*item->modifiedAt) : absent);
    return stableOrder(items.size(), [&](std::size_t a, std::size_t b) {
        if (keys[a] != keys[b])
            return oldestFirst ? keys[a] < keys[b] : keys[a] > keys[b];
        return items[a]->allocatedBytes > items[b]->allocatedBytes;
    });
}

// By the name the row shows in the language, not the engine's English one.
std::vector<std::size_t> byName(const std::vector<const CleanupCandidate*>& items, AppLanguage language)
{
    const QCollator collator = nameCollator(language);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(items.size());
    for (const auto* item : items)
        keys.push_back(collator.sortKey(CoreMessageLocalizer::itemName(item->displayName, language)));
    return stableOrder(items.size(), [&](std::size_t a, std::size_t b) { return keys[a].compare(keys[b]) < 0; });
}

} // namespace

namespace CandidateSorts {

QString rawValue(CandidateSort order) { return QString::fromLatin1(titlesRow(order).raw); }

std::optional<CandidateSort> fromRawValue(const QString& raw)
{
    for (const auto& entry : titles) {
        if (raw == QLatin1String(entry.raw))
            return entry.order;
    }
    return std::nullopt;
}

QString shortTitle(CandidateSort order, AppLanguage language) { return pick(titlesRow(order).shortEn, titlesRow(order).shortVi, language); }

QString menuTitle(CandidateSort order, AppLanguage language) { return pick(titlesRow(order).menuEn, titlesRow(order).menuVi, language); }

std::vector<std::size_t> sortedPositions(CandidateSort order, const std::vector<const CleanupCandidate*>& candidates,
                                         AppLanguage language)
{
    switch (order) {
    case CandidateSort::largest: return byLargest(candidates);
    case CandidateSort::oldest: return byDate(candidates, true);
    case CandidateSort::newest: return byDate(candidates, false);
    case CandidateSort::name: return byName(candidates, language);
    }
    return byLargest(candidates);
}

std::vector<CleanupCandidate> sort(CandidateSort order, std::vector<CleanupCandidate> candidates, AppLanguage language)
{
    std::vector<const CleanupCandidate*> pointers;
    pointers.reserve(candidates.size());
    for (const auto& candidate : candidates)
        pointers.push_back(&candidate);
    std::vector<CleanupCandidate> sorted;
    sorted.reserve(candidates.size());
    for (std::size_t position : sortedPositions(order, pointers, language))
        sorted.push_back(candidates[position]);
    return sorted;
}

} // namespace CandidateSorts
