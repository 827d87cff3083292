#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// The main group of a freedesktop desktop entry file: the keys of "[Desktop Entry]" in file
// order, with string escapes (\s \n \t \r \\) undone on read and applied on write, so that any
// value read back from what was written is the value written (blanks at either end included).
// Blanks around keys and values are spaces and tabs; other groups, comments and localized keys of
// other files are not kept. Reading takes time in proportion to the text, however many keys.
class DesktopEntry {
public:
    // Which keys a parse keeps. A system launcher carries a translation of its name, comment and
    // keywords for every language, most of its lines: a reader that never asks for a translated
    // value leaves the "Key[locale]" lines out and reads the file several times faster.
    enum class Keys { all, unlocalized };

    // None when the text is not UTF-8 or has no "[Desktop Entry]" group. With unlocalized keys and
    // a locale, the translations localizedValue reads for that locale are kept too, so that it
    // answers for that locale as with every key.
    static std::optional<DesktopEntry> parse(const QByteArray& text, Keys keys = Keys::all,
                                             const QString& translatedInto = {});
    // None when the file cannot be read (or exceeds 64 KiB), is no regular file (a final link is
    // followed to one; anything else is never opened) or does not parse.
    static std::optional<DesktopEntry> read(const FileURL& file);

    [[nodiscard]] std::optional<QString> value(const QString& key) const;
    // The value for a POSIX locale name ("vi_VN.UTF-8@modifier"), tried in the order the freedesktop
    // desktop-entry rules give: key[lang_COUNTRY@MODIFIER], key[lang_COUNTRY], key[lang@MODIFIER],
    // key[lang], then the key itself. The encoding part of the locale name is ignored.
    [[nodiscard]] std::optional<QString> localizedValue(const QString& key, const QString& locale) const;
    void setValue(const QString& key, const QString& value);
    [[nodiscard]] QByteArray serialized() const;

    // The Exec key split into arguments, quotes and "%%" undone and other field codes dropped;
    // outside quotes a backslash keeps the character after it ("Start\ Menu" is one word), and
    // single quotes keep what they enclose as it is, as the desktops' launchers read it.
    // None when there is no Exec key or its quoting is malformed.
    [[nodiscard]] std::optional<QStringList> execArguments() const;
    // The same with "%k", the entry's own location, filled in with `location` (its file's path).
    [[nodiscard]] std::optional<QStringList> execArguments(const QString& location) const;
    // One argument in the quoted form that Exec requires; none when it holds a control character,
    // which no desktop entry can carry.
    static std::optional<QString> quoteExecArgument(const QString& argument);

private:
    // The bracketed parts of the keys localizedValue tries for a locale, in its order.
    [[nodiscard]] static QStringList localeSuffixes(const QString& locale);

    std::vector<std::pair<QString, QString>> entries_;
    QHash<QString, std::size_t> positions_; // key -> its place in entries_
};
