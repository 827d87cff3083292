/*
 * Strips blanks from a query's ends and searches for it in a text; `matches` does not trim by
 * itself.
 */
#include "NimbraApp/ViewModels/SearchQuery.h"

namespace {

bool isTrimmed(QChar ch)
{
    return ch == QLatin1Char('\t') || ch.category() == QChar::Separator_Space;
}

} // namespace

namespace SearchQuery {

QString trimmed(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text[begin]))
        ++begin;
    // A text of blanks only ends with both bounds equal, giving an empty query, which matches
    // everything.
    while (end > begin && isTrimmed(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

bool matches(const QString& text, const QString& query)
{
    return query.isEmpty() || text.contains(query, Qt::CaseInsensitive);
}

} // namespace SearchQuery
