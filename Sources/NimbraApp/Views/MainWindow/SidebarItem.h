#pragma once

#include "NimbraCore/Models/Cleanup/CleanupCategoryKind.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

// The main window's selection: the Overview, one category's screen (the application uninstaller is
// the category appUninstaller) or Settings. The window holds an optional item; none means the
// Overview. A plain value.
class SidebarItem {
public:
    enum class Case { overview, category, settings };

    [[nodiscard]] static SidebarItem overview() { return SidebarItem(Case::overview, CleanupCategoryKind::projectArtifacts); }
    [[nodiscard]] static SidebarItem category(CleanupCategoryKind kind) { return SidebarItem(Case::category, kind); }
    [[nodiscard]] static SidebarItem settings() { return SidebarItem(Case::settings, CleanupCategoryKind::projectArtifacts); }

    [[nodiscard]] Case itemCase() const { return case_; }
    [[nodiscard]] bool isCategory() const { return case_ == Case::category; }
    // The kind of a category item; none for the Overview and Settings.
    [[nodiscard]] std::optional<CleanupCategoryKind> kind() const;
    // "overview", "settings" or "category-" and the kind's raw value.
    [[nodiscard]] QString debugName() const;

    // An absent selection counts as the Overview.
    [[nodiscard]] static SidebarItem resolved(const std::optional<SidebarItem>& selection)
    {
        return selection.value_or(overview());
    }

    // Equal when the cases are equal and, for categories, the kinds are.
    friend bool operator==(const SidebarItem& a, const SidebarItem& b)
    {
        return a.case_ == b.case_ && (a.case_ != Case::category || a.kind_ == b.kind_);
    }

private:
    SidebarItem(Case itemCase, CleanupCategoryKind kind) : case_(itemCase), kind_(kind) {}

    Case case_;
    CleanupCategoryKind kind_; // meaningful only for categories
};

// Combines the case position and, for categories, the kind's raw value.
size_t qHash(const SidebarItem& item, size_t seed = 0) noexcept;
