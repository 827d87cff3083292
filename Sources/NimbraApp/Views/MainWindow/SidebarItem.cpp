/*
 * Exposes the kind of a selection only for categories, since the other cases carry a fixed filler
 * kind, and derives its name and hash accordingly.
 */
#include "NimbraApp/Views/MainWindow/SidebarItem.h"

std::optional<CleanupCategoryKind> SidebarItem::kind() const
{
    if (case_ != Case::category)
        return std::nullopt;
    return kind_;
}

QString SidebarItem::debugName() const
{
    switch (case_) {
    case Case::overview:
        return QStringLiteral("overview");
    case Case::settings:
        return QStringLiteral("settings");
    case Case::category:
        break;
    }
    return QStringLiteral("category-") + rawValue(kind_);
}

size_t qHash(const SidebarItem& item, size_t seed) noexcept
{
    seed = qHashMulti(seed, static_cast<int>(item.itemCase()));
    // Equality ignores the kind outside categories, so the hash must too.
    if (const auto kind = item.kind())
        seed = qHash(rawValue(*kind), seed);
    return seed;
}
