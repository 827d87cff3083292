#pragma once

#include "NimbraCore/Models/Cleanup/CleanupCategoryKind.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <vector>

// One node of the reclaimable-space tree; ids are unique within one tree. Leaves that stand for
// one candidate carry its id. Deliberately without equality.
struct TreemapRectNode {
    QString id;
    QString title;
    std::int64_t bytes = 0;
    std::optional<CleanupCategoryKind> category;
    std::optional<QUuid> candidateID;
    std::vector<TreemapRectNode> children;
};
