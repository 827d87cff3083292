/*
 * Turns the text of a desktop entry into an ordered list of keys and values and back, and splits
 * or quotes its Exec command lines. parse decodes the text, walks its lines and hands each kept
 * key to setValue, which fills entries_ and the index positions_ together. Text passes two layers
 * of escaping: string escapes are undone in parse and put back in serialized, while the quoting of
 * Exec stays in the stored value until execArguments splits it. So a command given to setValue
 * must already be quoted for Exec, but not string-escaped.
 */
#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"

#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"

#include <QStringDecoder>

namespace {

constexpr qint64 maximumEntrySize = 64 * 1024;
const QString mainGroup = QStringLiteral("[Desktop Entry]");

QString unescapeString(const QString& raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        // A backslash at the very end has nothing to escape and stays as it is. An unknown escape
        // such as "\;" keeps both characters (the default case below), so no text is lost.
        if (c != u'\\' || i + 1 == raw.size()) {
            out.append(c);
            continue;
        }
        const QChar next = raw.at(++i);
        switch (next.unicode()) {
        case 's': out.append(u' '); break;
        case 'n': out.append(u'\n'); break;
        case 't': out.append(u'\t'); break;
        case 'r': out.append(u'\r'); break;
        case '\\': out.append(u'\\'); break;
        default: out.append(c).append(next); break;
        }
    }
    return out;
}

QString escapeString(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': out.append(QStringLiteral("\\\\")); break;
        case '\n': out.append(QStringLiteral("\\n")); break;
        case '\t': out.append(QStringLiteral("\\t")); break;
        case '\r': out.append(QStringLiteral("\\r")); break;
        default: out.append(c); break;
        }
    }
    // A reader drops blanks around a value: blanks that belong to it are written escaped.
    if (out.startsWith(u' '))
        out.replace(0, 1, QStringLiteral("\\s"));
    // One escaped blank at each end is enough, since withoutBlanks stops at the backslash: "  x"
    // is written as "\s x". A value of one blank became "\s" above and no longer ends with a
    // blank, so it is not escaped twice.
    if (out.endsWith(u' '))
        out.replace(out.size() - 1, 1, QStringLiteral("\\s"));
    return out;
}

// Spaces, tabs and the carriage return of a CRLF line; no other white space, which a value may hold.
QStringView withoutBlanks(QStringView text)
{
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r'; };
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// Shared by splitExec, which accepts a backslash inside double quotes before these four alone, and
// quoteExecArgument, which puts one before each of them. The two must agree, or a quoted argument
// would not read back.
bool isExecEscapable(QChar c)
{
    return c == u'"' || c == u'`' || c == u'$' || c == u'\\';
}

// Undoes "%%", puts the entry's own location for "%k" where it is known, and drops the other
// field codes (%f, %U, ...), which only a launcher fills in.
QString expandFieldCodes(const QString& argument, const QString& location)
{
    QString out;
    for (qsizetype i = 0; i < argument.size(); ++i) {
        if (argument.at(i) != u'%') {
            out.append(argument.at(i));
            continue;
        }
        if (i + 1 < argument.size() && argument.at(i + 1) == u'%')
            out.append(u'%');
        else if (i + 1 < argument.size() && argument.at(i + 1) == u'k')
            out.append(location);
        // Steps over the character after "%" whatever it was, which is how the other codes vanish:
        // "--url=%u" becomes "--url=". A lone "%" at the end is dropped too.
        ++i;
    }
    return out;
}

std::optional<QStringList> splitExec(const QString& command, const QString& location = {})
{
    // Field codes are expanded in an argument once it is complete, so a location with blanks or
    // quotes in it stays one argument. hasArgument tells a run of blanks from an argument that has
    // begun, and quotes begin one even when nothing follows in them. Quoted and bare parts that
    // touch join into one: a"b c"d gives "ab cd".
    QStringList arguments;
    QString current;
    bool inQuotes = false;
    bool inSingleQuotes = false;
    bool hasArgument = false;
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command.at(i);
        if (inSingleQuotes) {
            // As the desktops' launchers read it by a shell's rules (Tor Browser's
            // "sh -c '...' dummy %k"): all up to the next single quote, as it is.
            if (c == u'\'')
                inSingleQuotes = false;
            else
                current.append(c);
        } else if (inQuotes) {
            if (c == u'"') {
                inQuotes = false;
            } else if (c == u'\\') {
                if (i + 1 == command.size() || !isExecEscapable(command.at(i + 1)))
                    return std::nullopt;
                current.append(command.at(++i));
            } else {
                current.append(c);
            }
        } else if (c == u'\\' && i + 1 < command.size()) {
            // Outside quotes a backslash keeps the next character as it is, as the desktops'
            // launchers read it by a shell's rules: Wine writes a blank of a Windows path as
            // "Start\ Menu" and each of its backslashes as two, once the string's escapes are undone.
            current.append(command.at(++i));
            hasArgument = true;
        } else if (c == u' ' || c == u'\t') {
            if (hasArgument)
                arguments.append(expandFieldCodes(current, location));
            current.clear();
            hasArgument = false;
        } else if (c == u'"') {
            inQuotes = true;
            hasArgument = true;
        } else if (c == u'\'') {
            inSingleQuotes = true;
            hasArgument = true;
        } else {
            current.append(c);
            hasArgument = true;
        }
    }
    // A quote still open at the end makes the whole command malformed; the arguments split so far
    // are not returned.
    if (inQuotes || inSingleQuotes)
        return std::nullopt;
    if (hasArgument)
        arguments.append(expandFieldCodes(current, location));
    // An argument that was nothing but a dropped field code is empty by now and must not reach the
    // program: "app %U" gives just "app". Arguments written as "" go the same way.
    arguments.removeAll(QString());
    return arguments;
}

} // namespace

std::optional<DesktopEntry> DesktopEntry::parse(const QByteArray& text, Keys keys, const QString& translatedInto)
{
    const QStringList suffixes = keys == Keys::unlocalized && !translatedInto.isEmpty() ? localeSuffixes(translatedInto) : QStringList();
    // Decides by the bracketed end of a key. With the locale "vi_VN.UTF-8" the suffixes are
    // "vi_VN" and "vi", so "Name[vi]" is kept and "Name[fr]" is not. Without a locale the list is
    // empty and every key ending in "]" is left out.
    const auto kept = [&](QStringView key) {
        if (keys == Keys::all || !key.endsWith(u']'))
            return true;
        const qsizetype open = key.indexOf(u'[');
        return open >= 0 && suffixes.contains(key.sliced(open + 1, key.size() - open - 2));
    };
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder(text);
    if (decoder.hasError())
        return std::nullopt;
    DesktopEntry entry;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    for (const QStringView rawLine : QStringTokenizer(decoded, u'\n')) {
        const QStringView line = withoutBlanks(rawLine);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Any other group header ends the main group, so keys of an action group cannot
            // overwrite the entry's own Name or Exec.
            inMainGroup = line == mainGroup;
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        // The first "=" parts key from value, so a value may hold more of them, as in "Exec=env
        // A=b app".
        const qsizetype equals = line.indexOf(u'=');
        if (!inMainGroup || equals <= 0)
            continue;
        const QStringView key = withoutBlanks(line.left(equals));
        if (!kept(key))
            continue;
        if (!key.isEmpty())
            entry.setValue(key.toString(), unescapeString(withoutBlanks(line.mid(equals + 1)).toString()));
    }
    if (!sawMainGroup)
        return std::nullopt;
    return entry;
}

std::optional<DesktopEntry> DesktopEntry::read(const FileURL& file)
{
    const auto text = BoundedFileReader::read(file, maximumEntrySize, nullptr, RegularFile::Links::followed);
    return text ? parse(*text) : std::nullopt;
}

std::optional<QString> DesktopEntry::value(const QString& key) const
{
    const auto found = positions_.constFind(key);
    if (found == positions_.constEnd())
        return std::nullopt;
    return entries_[*found].second;
}

std::optional<QString> DesktopEntry::localizedValue(const QString& key, const QString& locale) const
{
    // A translation that is present but empty counts as found and ends the search.
    for (const QString& suffix : localeSuffixes(locale)) {
        if (auto found = value(key + u'[' + suffix + u']'))
            return found;
    }
    return value(key);
}

QStringList DesktopEntry::localeSuffixes(const QString& locale)
{
    // The modifier comes off before the encoding because it stands after it. "sr_RS.UTF-8@latin"
    // gives "sr_RS@latin", "sr_RS", "sr@latin" and "sr"; parts the locale lacks give no suffix,
    // and an empty locale gives an empty list.
    QString rest = locale;
    QString modifier;
    if (const qsizetype at = rest.indexOf(u'@'); at >= 0) {
        modifier = rest.mid(at + 1);
        rest.truncate(at);
    }
    if (const qsizetype dot = rest.indexOf(u'.'); dot >= 0)
        rest.truncate(dot);
    const qsizetype underscore = rest.indexOf(u'_');
    const QString language = underscore >= 0 ? rest.left(underscore) : rest;
    const QString country = underscore >= 0 ? rest.mid(underscore + 1) : QString();
    QStringList suffixes;
    if (!country.isEmpty() && !modifier.isEmpty())
        suffixes << language + u'_' + country + u'@' + modifier;
    if (!country.isEmpty())
        suffixes << language + u'_' + country;
    if (!modifier.isEmpty())
        suffixes << language + u'@' + modifier;
    suffixes << language;
    suffixes.removeAll(QString());
    return suffixes;
}

void DesktopEntry::setValue(const QString& key, const QString& value)
{
    // A key that exists keeps its place and takes the new value, so the last of two equal keys in
    // a file wins at the position of the first. positions_ holds indices, which stay valid when
    // entries_ grows; removing or reordering entries would need it rebuilt.
    const auto found = positions_.constFind(key);
    if (found != positions_.constEnd()) {
        entries_[*found].second = value;
        return;
    }
    positions_.insert(key, entries_.size());
    entries_.emplace_back(key, value);
}

QByteArray DesktopEntry::serialized() const
{
    // Writes what the entry holds and nothing more: after a parse with Keys::unlocalized the
    // translations left out then are missing here too.
    QString text = mainGroup + u'\n';
    for (const auto& [name, value] : entries_)
        text += name + u'=' + escapeString(value) + u'\n';
    return text.toUtf8();
}

std::optional<QStringList> DesktopEntry::execArguments() const
{
    const auto command = value(QStringLiteral("Exec"));
    if (!command)
        return std::nullopt;
    // With no location given, "%k" expands to nothing, like the other field codes.
    return splitExec(*command);
}

std::optional<QStringList> DesktopEntry::execArguments(const QString& location) const
{
    const auto command = value(QStringLiteral("Exec"));
    if (!command)
        return std::nullopt;
    return splitExec(*command, location);
}

std::optional<QString> DesktopEntry::quoteExecArgument(const QString& argument)
{
    // Doubles "%" so that expandFieldCodes gives it back: 50% $x becomes "50%% \$x" with its
    // quotes. The backslash is doubled once more by serialized, as the string escape on top of
    // this quoting.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
        if (isExecEscapable(c))
            quoted.append(u'\\');
        quoted.append(c);
        if (c == u'%')
            quoted.append(u'%');
    }
    return quoted + u'"';
}
