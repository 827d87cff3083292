#include "NimbraCore/Models/Cleanup/CleanupCandidate.h"

size_t qHash(const CleanupCandidate& c, size_t seed) noexcept
{
    seed = qHashMulti(seed, c.id, int(c.category), c.displayName, c.subtitle, c.url, c.allocatedBytes);
    seed = qHashMulti(seed, c.modifiedAt.has_value(), c.modifiedAt.value_or(QDateTime()));
    seed = qHashMulti(seed, int(c.safety), int(c.deletionMethod), c.isSelectedByDefault);
    seed = qHashMulti(seed, c.warningNote.has_value(), c.warningNote.value_or(QString()));
    seed = qHash(c.cliAction, seed);
    if (!c.identity)
        return qHashMulti(seed, false);
    return qHashMulti(seed, true, c.identity->key.device, c.identity->key.inode, c.identity->type);
}

std::int64_t allocatedBytesOf(const std::vector<CleanupCandidate>& candidates)
{
    return allocatedBytesOf(candidates, [](const CleanupCandidate&) { return true; });
}
