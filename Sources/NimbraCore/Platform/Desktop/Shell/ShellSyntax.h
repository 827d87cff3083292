#pragma once

#include "NimbraCore/Platform/Desktop/Shell/ShellStartupText.h"

#include <QChar>
#include <QStringView>

// The pieces of a shell's syntax that its lexer and its word expansion share (ShellStartupText,
// ShellWordExpander). Pure; any thread.
namespace ShellSyntax {

[[nodiscard]] inline bool isNameStart(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

[[nodiscard]] inline bool isNameChar(QChar c)
{
    return isNameStart(c) || (c >= u'0' && c <= u'9');
}

[[nodiscard]] inline bool isBourneLike(ShellStartupText::Dialect dialect)
{
    return dialect == ShellStartupText::Dialect::bourne || dialect == ShellStartupText::Dialect::zsh;
}

// The index just past the quote that closes the one at `open`; text.size() when none does.
[[nodiscard]] qsizetype pastClosingQuote(QStringView text, qsizetype open, ShellStartupText::Dialect dialect);

// The index just past the bracket that closes the one at `open` (quotes inside skipped);
// text.size() when none does.
[[nodiscard]] qsizetype pastClosingBracket(QStringView text, qsizetype open, QChar opening, QChar closing,
                                           ShellStartupText::Dialect dialect);

// The index just past the "`" that closes the one at `open`; text.size() when none does.
[[nodiscard]] qsizetype pastClosingBacktick(QStringView text, qsizetype open);

} // namespace ShellSyntax
