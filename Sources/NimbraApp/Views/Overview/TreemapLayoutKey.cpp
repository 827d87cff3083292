/*
 * Copies what it needs from the tree, so a stored key can be compared after that tree is gone. The
 * signature covers only the root and its direct children, and the constructor's walk adds the
 * leaves at every depth.
 */
#include "NimbraApp/Views/Overview/TreemapLayoutKey.h"

#include <QStringList>

TreemapLayoutKey::TreemapLayoutKey(const QSizeF& size, const TreemapRectNode* root)
    : width_(size.width()), height_(size.height()), signature_(signature(root))
{
    if (!root)
        return;
    std::vector<const TreemapRectNode*> pending{root};
    while (!pending.empty()) {
        const TreemapRectNode* node = pending.back();
        pending.pop_back();
        if (node->children.empty()) {
            leaves_.push_back({node->id, node->title, node->bytes, node->category, node->candidateID});
            continue;
        }
        // Pushed in reverse because the stack pops from the back: children A, B, C are then
        // visited as A, B, C.
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            pending.push_back(&*it);
    }
}

QString TreemapLayoutKey::signature(const TreemapRectNode* root)
{
    if (!root)
        return {};
    QStringList parts;
    parts.reserve(static_cast<qsizetype>(root->children.size()));
    for (const TreemapRectNode& child : root->children)
        parts << child.id + QLatin1Char(':') + QString::number(child.bytes) + QLatin1Char(':')
                + QString::number(child.children.size());
    return QString::number(root->bytes) + QLatin1Char('-') + parts.join(QLatin1Char(','));
}
