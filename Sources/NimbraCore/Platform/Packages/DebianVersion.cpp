/*
 * Orders two versions by splitting each into epoch, upstream version and revision and comparing
 * these in turn, the first difference deciding. Within a part, comparePart() alternates between
 * runs of non-digits, ordered by rank(), and runs of digits, ordered as numbers. satisfies() turns
 * the resulting sign into the answer for a relation.
 */
#include "NimbraCore/Platform/Packages/DebianVersion.h"

namespace {

struct VersionParts {
    QStringView epoch;
    QStringView upstream;
    QStringView revision;
};

VersionParts partsOf(QStringView version)
{
    // The first colon and the last dash divide the version, so "1:2.0-rc1-3" gives epoch "1",
    // upstream "2.0-rc1" and revision "3".
    VersionParts parts;
    const qsizetype colon = version.indexOf(u':');
    if (colon >= 0) {
        parts.epoch = version.left(colon);
        version = version.mid(colon + 1);
    }
    const qsizetype dash = version.lastIndexOf(u'-');
    parts.upstream = dash >= 0 ? version.left(dash) : version;
    parts.revision = dash >= 0 ? version.mid(dash + 1) : QStringView();
    return parts;
}

// Where a character of a non-digit run sorts: "~" first, then the end of the run, then letters,
// then everything else.
int rank(QChar c)
{
    if (c == u'~')
        return -1;
    if (c.isDigit())
        return 0;
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
        return c.unicode();
    // The offset lifts other characters above the letters: "+" becomes 299, while "z" is 122.
    return c.unicode() + 256;
}

int compareNumbers(QStringView a, QStringView b)
{
    // With leading zeros gone, the longer number is the larger, and no conversion can overflow. An
    // empty run equals "0", so a missing epoch counts as epoch 0.
    while (a.startsWith(u'0'))
        a = a.mid(1);
    while (b.startsWith(u'0'))
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

qsizetype digitRun(QStringView text, qsizetype from)
{
    qsizetype end = from;
    while (end < text.size() && text[end].isDigit())
        ++end;
    return end;
}

int comparePart(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() || j < b.size()) {
        // A side that has reached a digit or its end ranks 0, which no non-digit does, so a
        // difference returns at once and both sides only advance together. For "1.0~rc1" against
        // "1.0", "~" gives -1 against 0 and sorts first.
        while ((i < a.size() && !a[i].isDigit()) || (j < b.size() && !b[j].isDigit())) {
            const int left = i < a.size() ? rank(a[i]) : 0;
            const int right = j < b.size() ? rank(b[j]) : 0;
            if (left != right)
                return left < right ? -1 : 1;
            i += i < a.size() ? 1 : 0;
            j += j < b.size() ? 1 : 0;
        }
        // Digit runs are compared whole: "1.10" comes after "1.9" because "10" is longer than "9".
        const qsizetype endA = digitRun(a, i);
        const qsizetype endB = digitRun(b, j);
        if (const int order = compareNumbers(a.mid(i, endA - i), b.mid(j, endB - j)); order != 0)
            return order < 0 ? -1 : 1;
        i = endA;
        j = endB;
    }
    return 0;
}

} // namespace

namespace DebianVersion {

int compare(QStringView a, QStringView b)
{
    const VersionParts left = partsOf(a);
    const VersionParts right = partsOf(b);
    if (const int order = compareNumbers(left.epoch, right.epoch); order != 0)
        return order < 0 ? -1 : 1;
    if (const int order = comparePart(left.upstream, right.upstream); order != 0)
        return order;
    // A missing revision compares equal to "0", so "1.0" and "1.0-0" are the same version.
    return comparePart(left.revision, right.revision);
}

std::optional<Relation> relationNamed(QStringView name)
{
    if (name == u"<<")
        return Relation::earlier;
    if (name == u"<=" || name == u"<")
        return Relation::earlierOrEqual;
    if (name == u"=")
        return Relation::equal;
    if (name == u">=" || name == u">")
        return Relation::laterOrEqual;
    if (name == u">>")
        return Relation::later;
    return std::nullopt;
}

bool satisfies(QStringView version, Relation relation, QStringView wanted)
{
    const int order = compare(version, wanted);
    switch (relation) {
    case Relation::earlier: return order < 0;
    case Relation::earlierOrEqual: return order <= 0;
    case Relation::equal: return order == 0;
    case Relation::laterOrEqual: return order >= 0;
    case Relation::later: return order > 0;
    }
    return false;
}

} // namespace DebianVersion
