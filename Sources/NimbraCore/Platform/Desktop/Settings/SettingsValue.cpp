/*
 * Turns a settings value with unknown parts into an fnmatch pattern and tests paths against it.
 * pattern() quotes the told characters and writes each unknown part as a star; textAround() undoes
 * that quoting to get the plain text before the first wildcard and after the last. matches() and
 * mayMatchAtOrBelow() compare that text before, or in place of, a full fnmatch.
 */
#include "NimbraCore/Platform/Desktop/Settings/SettingsValue.h"

#include <fnmatch.h>

namespace {

bool isPatternCharacter(char c)
{
    return c == '*' || c == '?' || c == '[';
}

// The text the pattern's told characters make before its first wildcard, and after its last one.
struct TextAround {
    std::string before;
    std::string after;
    bool wild = false;
};

TextAround textAround(std::string_view pattern)
{
    TextAround text;
    std::string* into = &text.before;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '\\' && i + 1 < pattern.size()) {
            into->push_back(pattern[++i]);
        } else if (isPatternCharacter(pattern[i])) {
            text.wild = true;
            text.after.clear();
            into = &text.after;
        } else {
            into->push_back(pattern[i]);
        }
    }
    return text;
}

} // namespace

namespace SettingsValue {

void appendUnknown(QString& value)
{
    if (!value.endsWith(unknown))
        value += unknown;
}

QString pattern(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == unknown) {
            out += u'*';
            continue;
        }
        if (c == u'*' || c == u'?' || c == u'[' || c == u']' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out;
}

bool namesFile(QStringView value)
{
    // Without a "/" lastIndexOf gives -1, so the whole value is the name; a value that ends in "/"
    // has an empty name and gives false.
    const QStringView name = value.sliced(value.lastIndexOf(u'/') + 1);
    for (const QChar c : name) {
        if (c != unknown)
            return true;
    }
    return false;
}

QString fromFolder(const QString& value, const QString& folder)
{
    if (value.startsWith(u'/') || value.startsWith(unknown))
        return value;
    return folder + u'/' + value;
}

bool matches(const std::string& pattern, const std::string& path)
{
    const TextAround text = textAround(pattern);
    if (!text.wild)
        return path == text.before;
    if (!path.starts_with(text.before) || !path.ends_with(text.after))
        return false;
    // The two ends may overlap: "/abc" begins with "/ab" and ends with "bc", yet "/ab*bc" does not
    // match it, so fnmatch decides.
    return ::fnmatch(pattern.c_str(), path.c_str(), 0) == 0;
}

bool mayMatchAtOrBelow(std::string_view pattern, std::string_view place)
{
    const std::string before = textAround(pattern).before;
    if (before.size() <= place.size())
        return place.starts_with(before);
    // The text goes on past the place, so it must go on at a "/": "/home/u2/x" is not below
    // "/home/u". The root already ends in its "/", so it needs no such check.
    return std::string_view(before).starts_with(place) && (place == "/" || before[place.size()] == '/');
}

} // namespace SettingsValue
