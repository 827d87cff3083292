#pragma once

#include <QString>

#include <optional>

enum class FullDiskAccessStatus { granted, denied, indeterminate };

inline QString rawValue(FullDiskAccessStatus status)
{
    switch (status) {
    case FullDiskAccessStatus::granted: return QStringLiteral("granted");
    case FullDiskAccessStatus::denied: return QStringLiteral("denied");
    case FullDiskAccessStatus::indeterminate: return QStringLiteral("indeterminate");
    }
    return {};
}

inline std::optional<FullDiskAccessStatus> fullDiskAccessStatusFromRawValue(const QString& raw)
{
    for (auto s : {FullDiskAccessStatus::granted, FullDiskAccessStatus::denied, FullDiskAccessStatus::indeterminate}) {
        if (rawValue(s) == raw)
            return s;
    }
    return std::nullopt;
}
