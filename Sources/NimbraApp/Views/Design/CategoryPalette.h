#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Cleanup/CleanupCategoryKind.h"

#include <QColor>
#include <QString>

#include <cstdint>

// Display title, short title, symbol name and identity colour of every category. Pure; callable
// from any thread. The English row is the only source of the symbol and the colour.
namespace CategoryPalette {

struct Entry {
    const char* title;      // English
    const char* shortTitle; // English
    const char* symbol;     // a SymbolCatalog name
    std::uint32_t hex;      // 0xRRGGBB
};

[[nodiscard]] const Entry& entry(CleanupCategoryKind kind);
// Vietnamese titles for `vietnamese`, English for every other language.
[[nodiscard]] QString title(CleanupCategoryKind kind, AppLanguage language);
[[nodiscard]] QString shortTitle(CleanupCategoryKind kind, AppLanguage language);
// Opaque sRGB from the entry's hex: red bits 16-23, green 8-15, blue 0-7.
[[nodiscard]] QColor color(CleanupCategoryKind kind);

} // namespace CategoryPalette
