#pragma once

#include <QSet>
#include <QString>

#include <initializer_list>

// A set of names from Latin-1 literals, for the name tables of the platform layer and the engines.
[[nodiscard]] inline QSet<QString> nameSet(std::initializer_list<const char*> names)
{
    QSet<QString> set;
    set.reserve(qsizetype(names.size()));
    for (const char* name : names)
        set.insert(QString::fromLatin1(name));
    return set;
}
