#pragma once

#include <QString>

#include <optional>

// skipped: a check left the item untouched (refused, in use, already gone, changed since the scan);
// failed: the removal was attempted and an error stopped it.
enum class OutcomeStatus { succeeded, skipped, failed };

inline QString rawValue(OutcomeStatus status)
{
    switch (status) {
    case OutcomeStatus::succeeded: return QStringLiteral("succeeded");
    case OutcomeStatus::skipped: return QStringLiteral("skipped");
    case OutcomeStatus::failed: return QStringLiteral("failed");
    }
    return {};
}

inline std::optional<OutcomeStatus> outcomeStatusFromRawValue(const QString& raw)
{
    for (auto s : {OutcomeStatus::succeeded, OutcomeStatus::skipped, OutcomeStatus::failed}) {
        if (rawValue(s) == raw)
            return s;
    }
    return std::nullopt;
}
