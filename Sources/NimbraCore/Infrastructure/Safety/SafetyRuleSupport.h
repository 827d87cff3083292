#pragma once

// Small helpers shared by the rule files of SafetyBlocklistRules; not part of its interface.

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Cleanup/SafetyViolationError.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

#include <initializer_list>

namespace SafetyRuleSupport {

inline SafetyViolationError blocked(const FileURL& url, const QString& rule)
{
    return SafetyViolationError::blocklistedSegment(url, rule);
}

inline SafetyViolationError blocked(const FileURL& url, const char* rule)
{
    return SafetyViolationError::blocklistedSegment(url, QString::fromLatin1(rule));
}

// The rest of a key after the characters of a root it lies at or below, "/" trimmed from both ends.
inline QString relativeKeyBelow(QStringView key, QStringView root)
{
    QStringView rest = key.mid(qMin(root.size(), key.size()));
    while (rest.startsWith(u'/'))
        rest = rest.mid(1);
    while (rest.endsWith(u'/'))
        rest.chop(1);
    return rest.toString();
}

inline bool hasLeadingDot(const QString& segment)
{
    return segment.startsWith(QLatin1Char('.'));
}

// The text after the last "." when that "." is not the first character; none otherwise.
inline std::optional<QString> extensionOf(const QString& segment)
{
    const qsizetype dot = segment.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return std::nullopt;
    return segment.mid(dot + 1);
}

inline bool startsWithList(const QStringList& parts, std::initializer_list<const char*> prefix)
{
    if (parts.size() < qsizetype(prefix.size()))
        return false;
    qsizetype i = 0;
    for (const char* p : prefix) {
        if (parts[i++] != QLatin1String(p))
            return false;
    }
    return true;
}

inline QSet<QString> makeSet(std::initializer_list<const char*> entries)
{
    QSet<QString> set;
    for (const char* e : entries)
        set.insert(QString::fromLatin1(e));
    return set;
}

inline QStringList makeList(std::initializer_list<const char*> entries)
{
    QStringList list;
    for (const char* e : entries)
        list.append(QString::fromLatin1(e));
    return list;
}

} // namespace SafetyRuleSupport
