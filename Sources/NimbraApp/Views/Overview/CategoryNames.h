#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Cleanup/CleanupCategoryKind.h"

#include <QString>

#include <functional>

// The display names of categories in a language. The widgets pass the design palette's lookups;
// tests pass their own tables.
struct CategoryNames {
    std::function<QString(CleanupCategoryKind, AppLanguage)> title;
    std::function<QString(CleanupCategoryKind, AppLanguage)> shortTitle;
};
