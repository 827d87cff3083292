#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Cleanup/OutcomeStatus.h"

#include <QString>
#include <QUuid>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

// The result of removing one item. candidateID is set for category cleanups and absent for
// uninstall and leftover removals. reclaimedBytes is what the removal freed: the item's bytes when
// it succeeded, what went before a stop or an error ended it part way (never more than the item's
// size), nothing when it was skipped. Use make().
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
    // Set by the removal that moved the item to the Trash, where it still takes space until the
    // Trash is emptied; an item deleted for good, by a package manager or by the administrator's
    // helper never has it.
    bool movedToTrash = false;
    // Of an item of several entries (an application installed by hand: its files and its other
    // launchers beside the desktop entry at url): the others it removed with url, the same way.
    // Empty for every other item.
    std::vector<FileURL> alsoRemoved{};

    // The message of an item the administrator's helper deleted: it went for good, never to the
    // Trash.
    static constexpr const char* removedByAdministrator = "Removed (Admin)";

    // A new outcome with a fresh id; the bytes are kept when the item succeeded or was stopped part
    // way (then they are what went), dropped otherwise: a failure that freed part of the item sets
    // them itself.
    static CleanupItemOutcome make(std::optional<QUuid> candidateID, QString displayName, FileURL url,
                                   std::int64_t bytes, OutcomeStatus status,
                                   std::optional<QString> message = std::nullopt)
    {
        const bool keepsBytes = status == OutcomeStatus::succeeded || status == OutcomeStatus::stopped;
        return CleanupItemOutcome{QUuid::createUuid(), candidateID, std::move(displayName), std::move(url),
                                  keepsBytes ? bytes : 0, status, std::move(message)};
    }

    // What the outcomes freed together: every figure of a run (its progress, its report, the
    // announcement, analytics) sums this way, so a stop or a failure part way counts what went.
    [[nodiscard]] static std::int64_t freedBytes(const std::vector<CleanupItemOutcome>& outcomes)
    {
        std::int64_t sum = 0;
        for (const CleanupItemOutcome& outcome : outcomes) {
            if (outcome.status != OutcomeStatus::skipped)
                sum += std::max<std::int64_t>(outcome.reclaimedBytes, 0);
        }
        return sum;
    }

    [[nodiscard]] bool wentToTrash() const { return status == OutcomeStatus::succeeded && movedToTrash; }
    // How many entries the item stands for: url and those removed with it.
    [[nodiscard]] std::size_t entryCount() const { return 1 + alsoRemoved.size(); }
};
