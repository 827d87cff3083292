#pragma once

#include <QString>

// A name or path as one line of text: every line break (LF, CR, CR LF and the Unicode line and
// paragraph separators) shows as the return symbol "⏎", so a file whose name holds a newline is
// shown whole on a one-line row instead of as its first line. For display only: never a key or a path.
[[nodiscard]] inline QString oneLineText(QString text)
{
    static const QChar returnSymbol(0x23CE);
    text.replace(QLatin1String("\r\n"), QString(returnSymbol));
    for (const QChar breakChar : {QChar(u'\n'), QChar(u'\r'), QChar(0x2028), QChar(0x2029)})
        text.replace(breakChar, returnSymbol);
    return text;
}
