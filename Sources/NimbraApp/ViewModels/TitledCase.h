#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QString>

#include <optional>

// One case of a text enumeration whose raw value is its case name and whose title exists in both
// interface languages. Each enumeration keeps its cases in one constexpr table, in case order.
template <class Enum>
struct TitledCase {
    Enum value;
    const char* raw;
    const char* english;
    const char* vietnamese;
};

namespace TitledCases {

template <class Enum, class Table>
const TitledCase<Enum>& find(const Table& table, Enum value)
{
    for (const auto& row : table) {
        if (row.value == value)
            return row;
    }
    return table[0];
}

template <class Enum, class Table>
QString rawValue(const Table& table, Enum value)
{
    return QString::fromLatin1(find(table, value).raw);
}

template <class Enum, class Table>
QString title(const Table& table, Enum value, AppLanguage language)
{
    const auto& row = find(table, value);
    return QString::fromUtf8(language == AppLanguage::vietnamese ? row.vietnamese : row.english);
}

// Exact, case-sensitive match of a raw value.
template <class Enum, class Table>
std::optional<Enum> fromRawValue(const Table& table, const QString& raw)
{
    for (const auto& row : table) {
        if (raw == QLatin1String(row.raw))
            return row.value;
    }
    return std::nullopt;
}

} // namespace TitledCases
