#pragma once

#include "NimbraCore/Models/Cleanup/CleanupItemOutcome.h"
#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QString>

#include <cstdint>
#include <vector>

// Where the space of a run's items went: into the Trash, where it still takes room until the Trash
// is emptied, or freed for good (deleted, or removed by a package manager or the administrator).
// The sheet's texts say each as what it is: only freed space is "freed". A plain value.
struct CleanupRunSpace {
    std::int64_t trashed = 0;
    std::int64_t freed = 0;

    // Read from the outcomes so far; `partlyFreed` is what the removal under way has freed.
    [[nodiscard]] static CleanupRunSpace of(const std::vector<CleanupItemOutcome>& outcomes, std::int64_t partlyFreed = 0);

    // What the texts name, for a run that sends its items to the Trash (`toTrash`) or not: the
    // Trash where anything went there, or where the run sends its items and nothing was freed;
    // what was freed where anything was, or where nothing went to the Trash.
    [[nodiscard]] bool namesTrash(bool toTrash) const { return trashed > 0 || (toTrash && freed == 0); }
    [[nodiscard]] bool namesFreed(bool toTrash) const { return freed > 0 || !namesTrash(toTrash); }

    // "1.2 MB moved to the Trash · 300 KB freed", for the running step.
    [[nodiscard]] QString figures(bool toTrash, AppLanguage language) const;
    // "Moved 1.2 MB to the Trash", "Freed 300 KB", or both, for the finished step's headline.
    [[nodiscard]] QString headline(bool toTrash, AppLanguage language) const;
};
