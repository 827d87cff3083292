#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <set>

// The text form in which the menu-bar settings keep a set of cases: the raw values of the members
// in declared order, joined by single commas. Reading splits at commas, drops empty pieces and
// keeps the pieces that are exact raw values.
namespace SettingsListText {

template <class Case, class AllCases, class RawValue>
[[nodiscard]] QString encode(const AllCases& allCases, const std::set<Case>& members, RawValue rawValue)
{
    QStringList pieces;
    for (Case value : allCases) {
        if (members.contains(value))
            pieces << rawValue(value);
    }
    return pieces.join(QLatin1Char(','));
}

// The case whose raw value is exactly the text; none for any other text.
template <class Case, class AllCases, class RawValue>
[[nodiscard]] std::optional<Case> caseNamed(const AllCases& allCases, const QString& text, RawValue rawValue)
{
    for (Case value : allCases) {
        if (text == rawValue(value))
            return value;
    }
    return std::nullopt;
}

template <class Case, class FromRawValue>
[[nodiscard]] std::set<Case> decode(const QString& text, FromRawValue fromRawValue)
{
    std::set<Case> members;
    for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (const std::optional<Case> value = fromRawValue(piece))
            members.insert(*value);
    }
    return members;
}

} // namespace SettingsListText
