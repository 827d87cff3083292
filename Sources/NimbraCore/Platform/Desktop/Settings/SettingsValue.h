#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

// A value the settings readers make (ShellStartupText, EditorSettingsText) where a part of it
// cannot be told without running something (a command's output, a variable no file sets, a
// function's argument, a value grown past its cap): that part stands as `unknown`, and the value
// then matches as a pattern, the part as any text, "/" included. A setting so counts wherever it
// stands, with what can be told of it. Pure; any thread.
namespace SettingsValue {

// A noncharacter, which no settings file means: text read in holds it only by mistake, and there
// it only widens what a value matches.
inline constexpr QChar unknown = QChar(0xFDD0);

[[nodiscard]] inline bool isKnown(QStringView value)
{
    return !value.contains(unknown);
}

// Appends a part that cannot be told; one next to another is one.
void appendUnknown(QString& value);

// The fnmatch pattern of the value (no FNM_PATHNAME): its told characters stand for themselves
// ("*", "?", "[" and "\" quoted with "\"), each unknown part is "*".
[[nodiscard]] QString pattern(QStringView value);

// Whether the value, a path, names a file: its last part (after the last "/") holds a character
// that is told. One that does not ("~/.cache/$(x)", "$1") could be any file of a folder or of the
// machine and so names none.
[[nodiscard]] bool namesFile(QStringView value);

// A relative value taken from `folder` (a value that begins with an unknown part may be absolute
// already and is left as it is).
[[nodiscard]] QString fromFolder(const QString& value, const QString& folder);

// Whether the path matches the pattern (as pattern() makes it).
[[nodiscard]] bool matches(const std::string& pattern, const std::string& path);
// Whether the pattern may match `place` or a path below it: their texts agree up to the pattern's
// first wildcard. Cheap, so that a judge asks it of every item and keeps only the patterns that meet it.
[[nodiscard]] bool mayMatchAtOrBelow(std::string_view pattern, std::string_view place);

} // namespace SettingsValue
