#pragma once

#include <QString>

#include <optional>

// skipped: a check left the item untouched (refused, in use, already gone, changed since the scan);
// failed: the removal was attempted and some of the item stayed (an error, or a mounted folder in
// it left alone), while what could go went; stopped: a stop asked for ended the removal part way,
// and what went before it stays gone.
enum class OutcomeStatus { succeeded, skipped, failed, stopped };

inline QString rawValue(OutcomeStatus status)
{
    switch (status) {
    case OutcomeStatus::succeeded: return QStringLiteral("succeeded");
    case OutcomeStatus::skipped: return QStringLiteral("skipped");
    case OutcomeStatus::failed: return QStringLiteral("failed");
    case OutcomeStatus::stopped: return QStringLiteral("stopped");
    }
    return {};
}

inline std::optional<OutcomeStatus> outcomeStatusFromRawValue(const QString& raw)
{
    for (auto s : {OutcomeStatus::succeeded, OutcomeStatus::skipped, OutcomeStatus::failed, OutcomeStatus::stopped}) {
        if (rawValue(s) == raw)
            return s;
    }
    return std::nullopt;
}
