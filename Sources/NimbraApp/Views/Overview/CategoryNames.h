#pragma once

#include "NimbraCore/Models/AppLanguage.h"
#include "NimbraCore/Models/CleanupCategoryKind.h"

#include <QString>

#include <functional>

// The display names of categories in a language. The widgets pass the design palette's lookups;
// tests pass their own tables.
struct CategoryNames {
    std::function<QString(CleanupCategoryKind, AppLanguage)> title;
    std::function<QString(CleanupCategoryKind, AppLanguage)> shortTitle;
};
