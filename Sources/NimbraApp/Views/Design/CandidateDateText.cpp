/*
 * Words a date either relative to another moment or as a fixed calendar form, in English or
 * Vietnamese. For the relative form, relative() puts the two local times in order, largestUnit
 * reduces them to one unit and a count, and phrase() turns that into words. The absolute forms
 * name their QLocale explicitly, so month names follow the interface language.
 */
#include "NimbraApp/Views/Design/CandidateDateText.h"

#include <QLocale>

#include <array>

namespace {

// The values index the words table, so both must keep the same order.
enum class Unit { year, month, week, day, hour, minute, second };

// The four named forms are either all present or all null; phrase() tests only enLast before using
// any of them.
struct UnitWords {
    const char* enOne;   // singular English unit
    const char* enMany;  // plural English unit
    const char* vi;
    const char* enLast;  // named form one unit back, or null
    const char* enNext;
    const char* viLast;
    const char* viNext;
};

constexpr std::array<UnitWords, 7> words = {{
    {"yr.", "yr.", "năm", "last year", "next year", "năm ngoái", "năm sau"},
    {"mo.", "mo.", "tháng", "last month", "next month", "tháng trước", "tháng sau"},
    {"wk.", "wk.", "tuần", "last week", "next week", "tuần trước", "tuần sau"},
    {"day", "days", "ngày", "yesterday", "tomorrow", "hôm qua", "ngày mai"},
    {"hr.", "hr.", "giờ", nullptr, nullptr, nullptr, nullptr},
    {"min.", "min.", "phút", nullptr, nullptr, nullptr, nullptr},
    {"sec.", "sec.", "giây", nullptr, nullptr, nullptr, nullptr},
}};

struct Difference {
    Unit unit = Unit::second;
    qint64 count = 0;
};

// The largest calendar unit with a non-zero count between two local times, earlier <= later.
Difference largestUnit(const QDateTime& earlier, const QDateTime& later)
{
    // Start from the calendar estimate and step back once when it overshoots the later time.
    int years = later.date().year() - earlier.date().year();
    // Year numbers alone overcount when the anniversary has not come yet. From 10 March 2023 to 5
    // January 2024 the estimate of 1 year drops to 0, then 10 months drops to 9, which leaves 26
    // days after 10 December; the result is 9 months.
    if (years > 0 && earlier.addYears(years) > later)
        --years;
    QDateTime cursor = earlier.addYears(years);
    int months = (later.date().year() * 12 + later.date().month()) - (cursor.date().year() * 12 + cursor.date().month());
    if (months > 0 && cursor.addMonths(months) > later)
        --months;
    cursor = cursor.addMonths(months);
    qint64 days = cursor.date().daysTo(later.date());
    // Steps back when the later time of day has not been reached: from 23:00 to 01:00 the next day
    // is 0 days and 2 hours, not one day.
    if (days > 0 && cursor.addDays(days) > later)
        --days;
    cursor = cursor.addDays(days);
    const qint64 seconds = cursor.secsTo(later);
    if (years > 0)
        return {Unit::year, years};
    if (months > 0)
        return {Unit::month, months};
    // Weeks are taken from the days left after whole months and the remainder is dropped, so 20
    // days count as 2 weeks.
    if (days >= 7)
        return {Unit::week, days / 7};
    if (days > 0)
        return {Unit::day, days};
    if (seconds >= 3600)
        return {Unit::hour, seconds / 3600};
    if (seconds >= 60)
        return {Unit::minute, seconds / 60};
    return {Unit::second, seconds};
}

QString phrase(const Difference& difference, bool past, AppLanguage language)
{
    const UnitWords& unit = words.at(static_cast<std::size_t>(difference.unit));
    const bool vietnamese = language == AppLanguage::vietnamese;
    // Only the seconds unit can arrive with a count of 0, since the larger units are chosen only
    // when they are non-zero.
    if (difference.count == 0)
        return vietnamese ? QStringLiteral("bây giờ") : QStringLiteral("now");
    // Named forms stand for exactly one unit. One day back reads "yesterday", two days back fall
    // through to "2 days ago", and one hour has no named form and reads "1 hr. ago".
    if (difference.count == 1 && unit.enLast != nullptr)
        return QString::fromUtf8(vietnamese ? (past ? unit.viLast : unit.viNext) : (past ? unit.enLast : unit.enNext));
    const QString count = QString::number(difference.count);
    if (vietnamese) {
        const QString noun = QString::fromUtf8(unit.vi);
        return past ? count + QLatin1Char(' ') + noun + QStringLiteral(" trước")
                    : QStringLiteral("sau ") + count + QLatin1Char(' ') + noun + QStringLiteral(" nữa");
    }
    const QString noun = QString::fromUtf8(difference.count == 1 ? unit.enOne : unit.enMany);
    return past ? count + QLatin1Char(' ') + noun + QStringLiteral(" ago")
                : QStringLiteral("in ") + count + QLatin1Char(' ') + noun;
}

} // namespace

namespace CandidateDateText {

QString relative(const QDateTime& date, const QDateTime& now, AppLanguage language)
{
    const QDateTime localDate = date.toLocalTime();
    const QDateTime localNow = now.toLocalTime();
    // largestUnit needs the earlier time first, so a future date swaps the arguments and past
    // keeps the direction for the wording. Equal times count as past, which does not show because
    // they read "now".
    const bool past = localDate <= localNow;
    const Difference difference = past ? largestUnit(localDate, localNow) : largestUnit(localNow, localDate);
    return phrase(difference, past, language);
}

QString absolute(const QDateTime& date, AppLanguage language)
{
    const QDateTime local = date.toLocalTime();
    if (language == AppLanguage::vietnamese) {
        const QLocale vietnamese(QLocale::Vietnamese, QLocale::Vietnam);
        // Text in single quotes is copied literally, which keeps its letters from being read as
        // date fields.
        return vietnamese.toString(local, QStringLiteral("d 'thg' M, yyyy 'lúc' HH:mm"));
    }
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(local, QStringLiteral("MMM d, yyyy 'at' h:mm AP"));
}

QString abbreviatedDay(const QDateTime& date, AppLanguage language)
{
    // Converts to local time before taking the date, since the day can differ: 23:00 UTC is
    // already the next day at UTC+7.
    return abbreviatedDay(date.toLocalTime().date(), language);
}

QString abbreviatedDay(const QDate& day, AppLanguage language)
{
    // The interface language decides, never the process locale: English on a Vietnamese system
    // still reads "Jun 15, 2024".
    if (language == AppLanguage::vietnamese)
        return QLocale(QLocale::Vietnamese, QLocale::Vietnam).toString(day, QStringLiteral("d 'thg' M, yyyy"));
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(day, QStringLiteral("MMM d, yyyy"));
}

} // namespace CandidateDateText
