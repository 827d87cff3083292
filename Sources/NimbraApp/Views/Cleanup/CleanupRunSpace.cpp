/*
 * Splits the space of a run into what went to the Trash and what was freed, and words both for the
 * sheet. The texts rely on namesTrash() and namesFreed(), at least one of which is true for any
 * values, so neither text comes out empty.
 */
#include "NimbraApp/Views/Cleanup/CleanupRunSpace.h"

#include "NimbraCore/Models/Text/ByteCountFormatter.h"

#include <algorithm>

CleanupRunSpace CleanupRunSpace::of(const std::vector<CleanupItemOutcome>& outcomes, std::int64_t partlyFreed)
{
    CleanupRunSpace space;
    for (const CleanupItemOutcome& outcome : outcomes) {
        // Failed and stopped items count too, as part of them may have moved; negative sizes count
        // as 0.
        if (outcome.movedToTrash && outcome.status != OutcomeStatus::skipped)
            space.trashed += std::max<std::int64_t>(outcome.reclaimedBytes, 0);
    }
    // The total covers both destinations, so the Trash share comes off: 1000 in total, 700 trashed
    // and 50 under way give 350.
    space.freed = CleanupItemOutcome::freedBytes(outcomes) - space.trashed + partlyFreed;
    return space;
}

QString CleanupRunSpace::figures(bool toTrash, AppLanguage language) const
{
    QStringList parts;
    if (namesTrash(toTrash)) {
        const QString bytes = byteText(trashed, language);
        parts.append(language.text(bytes + QStringLiteral(" moved to the Trash"),
                                   QStringLiteral("đã đưa ") + bytes + QStringLiteral(" vào Thùng rác")));
    }
    if (namesFreed(toTrash)) {
        const QString bytes = byteText(freed, language);
        parts.append(language.text(bytes + QStringLiteral(" freed"), QStringLiteral("đã giải phóng ") + bytes));
    }
    return parts.join(QStringLiteral(" · "));
}

QString CleanupRunSpace::headline(bool toTrash, AppLanguage language) const
{
    const QString moved = byteText(trashed, language);
    const QString gone = byteText(freed, language);
    // Without freed space to name, namesTrash() must be true, so the two early returns cannot both
    // apply.
    if (!namesFreed(toTrash))
        return language.text(QStringLiteral("Moved ") + moved + QStringLiteral(" to the Trash"),
                             QStringLiteral("Đã đưa ") + moved + QStringLiteral(" vào Thùng rác"));
    if (!namesTrash(toTrash))
        return language.text(QStringLiteral("Freed ") + gone, QStringLiteral("Đã giải phóng ") + gone);
    return language.text(QStringLiteral("Freed ") + gone + QStringLiteral(", moved ") + moved + QStringLiteral(" to the Trash"),
                         QStringLiteral("Đã giải phóng ") + gone + QStringLiteral(", đưa ") + moved + QStringLiteral(" vào Thùng rác"));
}
