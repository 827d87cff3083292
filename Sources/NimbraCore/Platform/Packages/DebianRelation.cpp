/*
 * Reads a relation field from the outside in: commas separate groups, "|" separates the
 * alternatives of a group, and parseOne() takes each alternative apart. Parts it cannot read are
 * dropped without failing the field.
 */
#include "NimbraCore/Platform/Packages/DebianRelation.h"

#include <QList>

#include <algorithm>

namespace {

bool isRelationNameChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

// "name[:arch] [(op version)]", with any blanks around; none when the name is not a package name.
std::optional<DebianRelation> parseOne(QStringView text)
{
    text = text.trimmed();
    DebianRelation relation;
    // The parenthesis is cut off before the name is split at ":", because a version may hold a
    // colon of its own: "foo (>= 1:2.0)" has an epoch, not an architecture.
    const qsizetype open = text.indexOf(u'(');
    QStringView head = open >= 0 ? text.left(open).trimmed() : text;
    if (open >= 0) {
        const qsizetype close = text.indexOf(u')', open);
        if (close < 0)
            return std::nullopt;
        QStringView inside = text.mid(open + 1, close - open - 1).trimmed();
        qsizetype opEnd = 0;
        // The operator ends at the first other character, so "(>=1.2)" needs no blank. "(1.2)"
        // leaves an empty operator, which relationNamed() does not know, and the part is refused.
        while (opEnd < inside.size() && (inside[opEnd] == u'<' || inside[opEnd] == u'>' || inside[opEnd] == u'='))
            ++opEnd;
        relation.relation = DebianVersion::relationNamed(inside.left(opEnd));
        relation.version = inside.mid(opEnd).trimmed().toString();
        if (!relation.relation || relation.version.isEmpty())
            return std::nullopt;
    }
    const qsizetype colon = head.indexOf(u':');
    const QStringView name = colon >= 0 ? head.left(colon) : head;
    relation.architecture = colon >= 0 ? head.mid(colon + 1).toString().toLower() : QString();
    relation.name = name.toString().toLower();
    if (relation.name.isEmpty() || !std::all_of(relation.name.begin(), relation.name.end(), isRelationNameChar))
        return std::nullopt;
    return relation;
}

} // namespace

std::vector<std::vector<DebianRelation>> DebianRelation::parseField(QStringView text)
{
    std::vector<std::vector<DebianRelation>> groups;
    for (const QStringView group : text.split(u',', Qt::SkipEmptyParts)) {
        std::vector<DebianRelation> alternatives;
        for (const QStringView part : group.split(u'|', Qt::SkipEmptyParts)) {
            if (auto relation = parseOne(part))
                alternatives.push_back(std::move(*relation));
        }
        // Each group returned therefore holds at least one alternative; ", ,a" gives just {{a}}.
        if (!alternatives.empty())
            groups.push_back(std::move(alternatives));
    }
    return groups;
}
