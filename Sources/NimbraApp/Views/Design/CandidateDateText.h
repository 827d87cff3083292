#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QDateTime>
#include <QString>

// The two date forms of a candidate row, in English or Vietnamese. Pure; any thread.
namespace CandidateDateText {

// The date relative to `now`, by its largest whole calendar unit (years, months, weeks, days,
// hours, minutes, seconds), with named forms where the language has one ("yesterday",
// "last week"; "hôm qua", "tuần trước") and abbreviated unit names otherwise ("3 hr. ago",
// "3 giờ trước"). Calendar arithmetic uses the local time zone.
[[nodiscard]] QString relative(const QDateTime& date, const QDateTime& now, AppLanguage language);

// The absolute date with the abbreviated month and the short time in the local time zone:
// "Jan 5, 2024 at 3:04 PM"; "5 thg 1, 2024 lúc 15:04".
[[nodiscard]] QString absolute(const QDateTime& date, AppLanguage language);

// The day without a time in the local time zone: "Jan 5, 2024" in English and "5 thg 1, 2024" in
// Vietnamese, whatever the process locale.
[[nodiscard]] QString abbreviatedDay(const QDateTime& date, AppLanguage language);
// A calendar day in the same form.
[[nodiscard]] QString abbreviatedDay(const QDate& day, AppLanguage language);

} // namespace CandidateDateText
