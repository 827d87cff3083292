#pragma once

#include "NimbraCore/Infrastructure/Preselection/WriterCatalogue.h"

#include <QString>

#include <vector>

// The keys a writer's settings file gives and their values as written, in each syntax the catalogue
// knows (WriterCatalogue::Syntax). Small readers of our own, each one pass over the text (which
// SettingsFiles keeps to its size cap): they take only the plain forms real writers write, and skip
// what they cannot read whole (a multi-line string, a sequence, an anchor), so that a malformed file
// gives fewer keys, never a value it does not hold. Pure.
namespace WriterSettingsSyntax {

struct Setting {
    QString key;   // a nested key's names joined by "." ("global.cache-dir", "install.cache.dir")
    QString value; // unquoted where the syntax quotes, escapes put in
    friend bool operator==(const Setting&, const Setting&) = default;
};

// The settings `text` gives, in the order it gives them (a key given twice is there twice).
[[nodiscard]] std::vector<Setting> settingsOf(const QString& text, WriterCatalogue::Syntax syntax);

} // namespace WriterSettingsSyntax
