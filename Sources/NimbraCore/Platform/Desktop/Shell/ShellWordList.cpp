/*
 * Turns a shell word into the words its brace lists make, and an absolute glob pattern into paths.
 * Braces go by recursion: the first list found is replaced by each of its alternatives, and each
 * result is searched again until no list is left or a limit stops it. A glob is walked part by
 * part from the root, the paths of one step being the folders of the next. Both draw on the
 * caller's Making, whose characters only go down, so one Making passed to several calls bounds
 * them together.
 */
#include "NimbraCore/Platform/Desktop/Shell/ShellWordList.h"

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
            // Inside double quotes a backslash hides the next character, so "a\"b" ends at its
            // third quote; inside single quotes it is an ordinary character.
            if (word[j] == u'\\' && c == u'"')
                ++j;
        }
        return word.size();
    }
    if (c == u'$' && i + 1 < word.size() && word[i + 1] == u'{') {
        int depth = 0;
        // Starting on the brace itself makes the depth 1 at once. A nested ${...} is passed whole
        // by the recursion, so its braces are not counted here.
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

// The positions hold only for the word that was searched; a word made from it has to be searched
// anew.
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
            // In "{a,b{c,d}}" the comma at index 2 is kept and the one at 6 is not, as the depth
            // there is 2.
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
        // A brace that starts no list is stepped over alone, so a list inside it is still found:
        // "{a{b,c}}" gives "{ab}" and "{ac}".
        if (auto group = braceGroupAt(word, i))
            return group;
    }
    return std::nullopt;
}

// A word longer than the longest is no one's settings: it is left out before it is made, and the
// words it would make with it.
void appendBraceAlternatives(const QString& word, QStringList& out, int depth, ShellWordList::Making& making)
{
    if (out.size() > ShellWordList::mostWords || making.spent())
        return;
    if (word.size() > making.longest) {
        making.tooLong = true;
        return;
    }
    // The depth counts lists replaced one after another as well as nested ones: "{a,b}{c,d}"
    // reaches 2.
    const std::optional<BraceGroup> group = depth < braceDepthLimit ? firstBraceGroup(word) : std::nullopt;
    if (!group) {
        out.append(word);
        return;
    }
    const QStringView prefix = QStringView(word).first(group->open);
    const QStringView suffix = QStringView(word).sliced(group->close + 1);
    qsizetype start = group->open + 1;
    std::vector<qsizetype> ends = group->commas;
    // The closing brace ends the last alternative as a comma ends the others. An alternative may
    // be empty: "f{,.bak}" gives "f" and "f.bak".
    ends.push_back(group->close);
    for (const qsizetype end : ends) {
        const QStringView alternative = QStringView(word).sliced(start, end - start);
        // Moved on before the length check, whose `continue` would otherwise leave the next
        // alternative starting too early.
        start = end + 1;
        if (prefix.size() + alternative.size() + suffix.size() > making.longest) {
            making.tooLong = true;
            continue;
        }
        // Half-expanded words are paid for too. Once spent, the words already in `out` stay there,
        // so only spent() tells that the list was cut short.
        making.characters -= prefix.size() + alternative.size() + suffix.size();
        if (making.spent())
            return;
        QString made;
        made.reserve(prefix.size() + alternative.size() + suffix.size());
        made.append(prefix).append(alternative).append(suffix);
        appendBraceAlternatives(made, out, depth + 1, making);
    }
}

bool matchesGlobPart(const QByteArray& part, const QString& name)
{
    return ::fnmatch(part.constData(), QFile::encodeName(name).constData(), FNM_PERIOD) == 0;
}

// The paths one part of a glob leads to from each of `folders`.
QStringList globStep(const QStringList& folders, QStringView part, const ShellWordList::FolderEntries& entries,
                     ShellWordList::Making& making)
{
    QStringList next;
    const bool glob = ShellWordList::isGlob(part);
    const QByteArray pattern = QFile::encodeName(part.toString());
    for (const QString& folder : folders) {
        if (!glob) {
            next.append(folder + u'/' + ShellWordList::unescaped(part));
            making.characters -= next.last().size();
            if (making.spent())
                return {};
            continue;
        }
        // The root is held as an empty string, so that joining gives "/etc" and not "//etc"; the
        // lister needs its real name.
        QStringList names = entries ? entries(folder.isEmpty() ? QStringLiteral("/") : folder) : QStringList();
        names.sort();
        for (const QString& name : names) {
            if (next.size() > ShellWordList::mostWords)
                return next;
            if (!matchesGlobPart(pattern, name))
                continue;
            making.characters -= folder.size() + 1 + name.size();
            // Unlike a brace list, a glob that runs out gives nothing, not the matches found so
            // far.
            if (making.spent())
                return {};
            next.append(folder + u'/' + name);
        }
    }
    return next;
}

} // namespace

namespace ShellWordList {

QStringList braceAlternatives(QStringView word, Making& making)
{
    QStringList out;
    making.characters -= word.size();
    if (!making.spent())
        appendBraceAlternatives(word.toString(), out, 0, making);
    return out;
}

QStringList braceAlternatives(QStringView word)
{
    Making making;
    return braceAlternatives(word, making);
}

QStringList globbed(QStringView pattern, const FolderEntries& entries, Making& making)
{
    if (!pattern.startsWith(u'/'))
        return {};
    QStringList paths{QString()};
    for (const QStringView part : pattern.split(u'/', Qt::SkipEmptyParts)) {
        paths = globStep(paths, part, entries, making);
        if (paths.isEmpty())
            break;
    }
    return paths;
}

QStringList globbed(QStringView pattern, const FolderEntries& entries)
{
    Making making;
    return globbed(pattern, entries, making);
}

bool isGlob(QStringView pattern)
{
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // Skips the quoted character: "a\*" is no glob, while "a\\*" is one, its first backslash
        // quoting the second.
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
        // A backslash that ends the pattern has nothing to quote and is kept.
        if (pattern[i] == u'\\' && i + 1 < pattern.size())
            ++i;
        out += pattern[i];
    }
    return out;
}

} // namespace ShellWordList
