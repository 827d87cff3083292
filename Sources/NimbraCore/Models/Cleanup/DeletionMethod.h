#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// How a finding is removed:
// trash     - a file-system item moved to the Trash, or deleted permanently when the user asks;
// permanent - a file-system item that can only be deleted permanently (the Trash's own entries);
// cliPrune  - removed by running the command-line action the candidate carries.
enum class DeletionMethod : std::uint8_t { trash, permanent, cliPrune };

inline QString rawValue(DeletionMethod method)
{
    switch (method) {
    case DeletionMethod::trash: return QStringLiteral("trash");
    case DeletionMethod::permanent: return QStringLiteral("permanent");
    case DeletionMethod::cliPrune: return QStringLiteral("cliPrune");
    }
    return {};
}

inline std::optional<DeletionMethod> deletionMethodFromRawValue(const QString& raw)
{
    for (auto m : {DeletionMethod::trash, DeletionMethod::permanent, DeletionMethod::cliPrune}) {
        if (rawValue(m) == raw)
            return m;
    }
    return std::nullopt;
}
