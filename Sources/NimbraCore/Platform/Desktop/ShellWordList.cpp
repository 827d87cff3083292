#include "NimbraCore/Platform/Desktop/ShellWordList.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <optional>
#include <vector>

#include <fnmatch.h>

namespace {

// Brace lists nest a level or two in anyone's settings; a word nested deeper is kept as it is,
// before its depth costs the stack.
constexpr int braceDepthLimit = 16;

// The index just past what starts at `i` and is no brace of a list: a quoted part, an escaped
// character or a ${...} expansion; `i` + 1 for anything else.
qsizetype pastWordPart(QStringView word, qsizetype i)
{
    const QChar c = word[i];
    if (c == u'\\')
        return std::min(i + 2, word.size());
    if (c == u'\'' || c == u'"') {
        for (qsizetype j = i + 1; j < word.size(); ++j) {
            if (word[j] == c)
                return j + 1;
            if (word[j] == u'\\' && c == u'"')
                ++j;
        }
        return word.size();
    }
    if (c == u'$' && i + 1 < word.size() && word[i + 1] == u'{') {
        int depth = 0;
        for (qsizetype j = i + 1; j < word.size(); j = pastWordPart(word, j)) {
            if (word[j] == u'{')
                ++depth;
            else if (word[j] == u'}' && --depth == 0)
                return j + 1;
        }
        return word.size();
    }
    return i + 1;
}

struct BraceGroup {
    qsizetype open = 0;
    qsizetype close = 0;
    std::vector<qsizetype> commas; // at the group's own level
};

// The group that opens at `open`, when a "}" closes it and a comma divides it.
std::optional<BraceGroup> braceGroupAt(QStringView word, qsizetype open)
{
    BraceGroup group{open, 0, {}};
    int depth = 0;
    for (qsizetype i = open; i < word.size(); i = pastWordPart(word, i)) {
        const QChar c = word[i];
        if (c == u'{') {
            ++depth;
        } else if (c == u'}' && --depth == 0) {
            group.close = i;
            return group.commas.empty() ? std::nullopt : std::optional(group);
        } else if (c == u',' && depth == 1) {
            group.commas.push_back(i);
        }
    }
    return std::nullopt;
}

std::optional<BraceGroup> firstBraceGroup(QStringView word)
{
    for (qsizetype i = 0; i < word.size(); i = pastWordPart(word, i)) {
        if (word[i] != u'{')
            continue;
        if (auto group = braceGroupAt(word, i))
            return group;
    }
    return std::nullopt;
}

void appendBraceAlternatives(const QString& word, QStringList& out, int depth)
{
    if (out.size() > ShellWordList::mostWords)
        return;
    const std::optional<BraceGroup> group = depth < braceDepthLimit ? firstBraceGroup(word) : std::nullopt;
    if (!group) {
        out.append(word);
        return;
    }
    const QString prefix = word.left(group->open);
    const QString suffix = word.mid(group->close + 1);
    qsizetype start = group->open + 1;
    std::vector<qsizetype> ends = group->commas;
    ends.push_back(group->close);
    for (const qsizetype end : ends) {
        appendBraceAlternatives(prefix + word.mid(start, end - start) + suffix, out, depth + 1);
        start = end + 1;
    }
}

bool matchesGlobPart(const QByteArray& part, const QString& name)
{
    return ::fnmatch(part.constData(), QFile::encodeName(name).constData(), FNM_PERIOD) == 0;
}

// The paths one part of a glob leads to from each of `folders`.
QStringList globStep(const QStringList& folders, QStringView part, const ShellWordList::FolderEntries& entries)
{
    QStringList next;
    const bool glob = ShellWordList::isGlob(part);
    const QByteArray pattern = QFile::encodeName(part.toString());
    for (const QString& folder : folders) {
        if (!glob) {
            next.append(folder + u'/' + ShellWordList::unescaped(part));
            continue;
        }
        QStringList names = entries ? entries(folder.isEmpty() ? QStringLiteral("/") : folder) : QStringList();
        names.sort();
        for (const QString& name : names) {
            if (next.size() > ShellWordList::mostWords)
                return next;
            if (matchesGlobPart(pattern, name))
                next.append(folder + u'/' + name);
        }
    }
    return next;
}

} // namespace

namespace ShellWordList {

QStringList braceAlternatives(QStringView word)
{
    QStringList out;
    appendBraceAlternatives(word.toString(), out, 0);
    return out;
}

QStringList globbed(QStringView pattern, const FolderEntries& entries)
{
    if (!pattern.startsWith(u'/'))
        return {};
    QStringList paths{QString()};
    for (const QStringView part : pattern.split(u'/', Qt::SkipEmptyParts)) {
        paths = globStep(paths, part, entries);
        if (paths.isEmpty())
            break;
    }
    return paths;
}

bool isGlob(QStringView pattern)
{
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'\\')
            ++i;
        else if (pattern[i] == u'*' || pattern[i] == u'?' || pattern[i] == u'[')
            return true;
    }
    return false;
}

QString unescaped(QStringView pattern)
{
    QString out;
    out.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'\\' && i + 1 < pattern.size())
            ++i;
        out += pattern[i];
    }
    return out;
}

} // namespace ShellWordList
