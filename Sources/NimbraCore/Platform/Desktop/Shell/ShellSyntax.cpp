/*
 * Scans forward from an opening quote, bracket or backtick and answers the index just past its
 * match, so that a caller can resume there. Only the bracket scan counts nesting, and it uses the
 * quote scan to pass over brackets inside quotes.
 */
#include "NimbraCore/Platform/Desktop/Shell/ShellSyntax.h"

namespace ShellSyntax {

qsizetype pastClosingQuote(QStringView text, qsizetype open, ShellStartupText::Dialect dialect)
{
    const QChar quote = text[open];
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        if (text[i] == quote)
            return i + 1;
        // Only fish escapes inside single quotes; double quotes escape in every dialect.
        if (text[i] == u'\\' && (quote == u'"' || dialect == ShellStartupText::Dialect::fish))
            ++i;
    }
    return text.size();
}

qsizetype pastClosingBracket(QStringView text, qsizetype open, QChar opening, QChar closing,
                             ShellStartupText::Dialect dialect)
{
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"') {
            // The `- 1` cancels the loop's own step: in `{a'}'}` the quoted part ends before 5,
            // `i` becomes 4, and the brace at 5 closes the group.
            i = pastClosingQuote(text, i, dialect) - 1;
        } else if (c == u'\\') {
            ++i;
        } else if (c == opening) {
            ++depth;
        } else if (c == closing && --depth == 0) {
            return i + 1;
        }
    }
    return text.size();
}

qsizetype pastClosingBacktick(QStringView text, qsizetype open)
{
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        if (text[i] == u'\\')
            ++i;
        else if (text[i] == u'`')
            return i + 1;
    }
    return text.size();
}

} // namespace ShellSyntax
