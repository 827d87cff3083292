#pragma once

#include "NimbraCore/Models/FileURL.h"
#include "NimbraCore/Models/OutcomeStatus.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

// The result of removing one item. candidateID is set for category cleanups and absent for
// uninstall and leftover removals. A skipped or failed outcome never reclaims bytes: use make().
struct CleanupItemOutcome {
    QUuid id;
    std::optional<QUuid> candidateID;
    QString displayName;
    FileURL url;
    std::int64_t reclaimedBytes = 0;
    OutcomeStatus status = OutcomeStatus::skipped;
    std::optional<QString> message;
    // What a tool printed when it failed, shown on request beside the one-line message; never
    // translated.
    std::optional<QString> details = std::nullopt;

    // A new outcome with a fresh id; reclaimed bytes are kept only when the item succeeded.
    static CleanupItemOutcome make(std::optional<QUuid> candidateID, QString displayName, FileURL url,
                                   std::int64_t bytes, OutcomeStatus status,
                                   std::optional<QString> message = std::nullopt)
    {
        return CleanupItemOutcome{QUuid::createUuid(), candidateID, std::move(displayName), std::move(url),
                                  status == OutcomeStatus::succeeded ? bytes : 0, status, std::move(message)};
    }
};
