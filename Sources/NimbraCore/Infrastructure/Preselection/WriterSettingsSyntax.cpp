#include "NimbraCore/Infrastructure/Preselection/WriterSettingsSyntax.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>

#include <optional>

namespace {

using WriterSettingsSyntax::Setting;
using Settings = std::vector<Setting>;

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The text's lines without their line ends.
QList<QStringView> linesOf(const QString& text)
{
    QList<QStringView> lines = QStringView(text).split(u'\n');
    for (QStringView& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

// A string quoted with `quote` at the start of `text`, its escapes put in where `escapes` (a
// backslash before '"', '\\', '/', 'n' or 't'; any other escape leaves it unread), or a doubled quote
// where `doubled` (YAML's single quotes); `length` is set to what it took with its quotes. None where
// it is not closed on the line or holds an escape not read here.
std::optional<QString> quotedAt(QStringView text, QChar quote, bool escapes, bool doubled, qsizetype& length)
{
    QString out;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == quote && doubled && i + 1 < text.size() && text[i + 1] == quote) {
            out.append(quote);
            ++i;
        } else if (c == quote) {
            length = i + 1;
            return out;
        } else if (c == u'\\' && escapes) {
            if (i + 1 >= text.size())
                return std::nullopt;
            const QChar next = text[++i];
            if (next == u'"' || next == u'\\' || next == u'/')
                out.append(next);
            else if (next == u'n')
                out.append(u'\n');
            else if (next == u't')
                out.append(u'\t');
            else
                return std::nullopt;
        } else {
            out.append(c);
        }
    }
    return std::nullopt;
}

// What follows a value may only be blanks or a comment begun by `comment`.
bool onlyCommentAfter(QStringView rest, QChar comment)
{
    rest = rest.trimmed();
    return rest.isEmpty() || rest.front() == comment;
}

// "key = value" lines, and options ("--key=value", "--key value"); a value quoted whole loses its quotes.
Settings keyValueLines(const QString& text)
{
    Settings settings;
    for (QStringView line : linesOf(text)) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || (line.startsWith(u'[') && line.endsWith(u']')))
            continue;
        const bool option = line.startsWith(u"--");
        if (option)
            line = line.mid(2);
        qsizetype separator = line.indexOf(u'=');
        // An option may be followed by its value after a blank ("--cache-dir ~/.cache/ytdl").
        for (qsizetype i = 0; option && i < line.size() && (separator < 0 || i < separator); ++i) {
            if (isBlank(line[i]))
                separator = i;
        }
        if (separator <= 0)
            continue;
        QString value = line.mid(separator + 1).trimmed().toString();
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        settings.push_back({line.left(separator).trimmed().toString(), value});
    }
    return settings;
}

// Python's configparser as pip reads its files: a key before any section makes the file unread, an
// indented line continues the value before it (which is then not one path), keys are lowercase.
Settings iniLines(const QString& text)
{
    Settings settings;
    QString section;
    bool continues = false; // the last setting may go on in indented lines
    for (QStringView line : linesOf(text)) {
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#') || trimmed.startsWith(u';'))
            continue;
        if (isBlank(line.front())) {
            if (continues)
                settings.pop_back();
            continues = false;
            continue;
        }
        continues = false;
        if (trimmed.startsWith(u'[')) {
            if (!trimmed.endsWith(u']'))
                return {};
            section = trimmed.mid(1, trimmed.size() - 2).toString();
            continue;
        }
        qsizetype separator = -1;
        for (qsizetype i = 0; i < trimmed.size() && separator < 0; ++i) {
            if (trimmed[i] == u'=' || trimmed[i] == u':')
                separator = i;
        }
        if (section.isEmpty() || separator <= 0)
            return {};
        settings.push_back({section + u'.' + trimmed.left(separator).trimmed().toString().toLower(),
                            trimmed.mid(separator + 1).trimmed().toString()});
        continues = true;
    }
    return settings;
}

bool isBareKeyCharacter(QChar c)
{
    return c == u'_' || c == u'-' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// A TOML key at the start of `text` (bare or quoted names joined by "."), its names joined by ".";
// `length` is set to what it took. None where it is not one.
std::optional<QString> tomlKeyAt(QStringView text, qsizetype& length)
{
    QString key;
    qsizetype i = 0;
    while (true) {
        while (i < text.size() && isBlank(text[i]))
            ++i;
        if (i >= text.size())
            return std::nullopt;
        if (text[i] == u'"' || text[i] == u'\'') {
            qsizetype quoted = 0;
            const std::optional<QString> name = quotedAt(text.mid(i), text[i], text[i] == u'"', false, quoted);
            if (!name)
                return std::nullopt;
            key.append(*name);
            i += quoted;
        } else {
            const qsizetype start = i;
            while (i < text.size() && isBareKeyCharacter(text[i]))
                ++i;
            if (i == start)
                return std::nullopt;
            key.append(text.mid(start, i - start));
        }
        while (i < text.size() && isBlank(text[i]))
            ++i;
        if (i >= text.size() || text[i] != u'.') {
            length = i;
            return key;
        }
        key.append(u'.');
        ++i;
    }
}

// TOML's tables, dotted keys and one-line strings; a multi-line string is skipped whole, and so are
// the keys of an array of tables.
Settings tomlLines(const QString& text)
{
    Settings settings;
    std::optional<QString> table = QString(); // none: below an array of tables or a table not read
    QStringView openString;                   // the quotes of a multi-line string being skipped
    for (QStringView line : linesOf(text)) {
        if (!openString.isEmpty()) {
            if (line.contains(openString))
                openString = {};
            continue;
        }
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u"[[")) {
            table.reset();
            continue;
        }
        qsizetype length = 0;
        if (line.startsWith(u'[')) {
            const std::optional<QString> name = tomlKeyAt(line.mid(1), length);
            const QStringView rest = line.mid(1 + length);
            table = name && rest.startsWith(u']') && onlyCommentAfter(rest.mid(1), u'#') ? name : std::nullopt;
            continue;
        }
        const std::optional<QString> key = tomlKeyAt(line, length);
        if (!key || length >= line.size() || line[length] != u'=')
            continue;
        const QStringView value = line.mid(length + 1).trimmed();
        for (const QStringView quotes : {QStringView(u"\"\"\""), QStringView(u"'''")}) {
            if (value.startsWith(quotes) && !value.mid(3).contains(quotes))
                openString = quotes;
        }
        if (!openString.isEmpty() || value.isEmpty() || (value.front() != u'"' && value.front() != u'\'') || value.startsWith(u"\"\"\"")
            || value.startsWith(u"'''"))
            continue;
        qsizetype quoted = 0;
        const std::optional<QString> string = quotedAt(value, value.front(), value.front() == u'"', false, quoted);
        if (string && table && onlyCommentAfter(value.mid(quoted), u'#'))
            settings.push_back({table->isEmpty() ? *key : *table + u'.' + *key, *string});
    }
    return settings;
}

// YAML's block mappings: "key: value" lines nested by their indentation. A key whose value is not a
// plain or quoted scalar on its line (a sequence, a flow, a block scalar, an anchor, an alias, a
// tag) gives nothing, nor does anything below it; a tab in the indentation leaves the file unread,
// as its program would.
Settings yamlLines(const QString& text)
{
    struct Level {
        qsizetype indent;
        std::optional<QString> key; // none: nothing below it is read
    };
    Settings settings;
    std::vector<Level> levels;
    for (QStringView line : linesOf(text)) {
        const QStringView content = line.trimmed();
        if (content.isEmpty() || content.startsWith(u'#') || line.startsWith(u'%'))
            continue;
        if (line.startsWith(u"---") || line.startsWith(u"...")) {
            levels.clear();
            continue;
        }
        qsizetype indent = 0;
        while (indent < line.size() && line[indent] == u' ')
            ++indent;
        if (line[indent] == u'\t')
            return {};
        while (!levels.empty() && levels.back().indent >= indent)
            levels.pop_back();
        const bool readable = std::all_of(levels.begin(), levels.end(), [](const Level& level) { return level.key.has_value(); });
        std::optional<QString> key;
        qsizetype colon = -1;
        if (content.front() == u'"' || content.front() == u'\'') {
            qsizetype length = 0;
            key = quotedAt(content, content.front(), content.front() == u'"', content.front() == u'\'', length);
            colon = key && content.mid(length).startsWith(u':') ? length : -1;
        } else if (content.front() != u'-' && content.front() != u'?' && content.front() != u'{' && content.front() != u'[') {
            for (qsizetype i = 0; i < content.size() && colon < 0; ++i) {
                if (content[i] == u':' && (i + 1 == content.size() || isBlank(content[i + 1])))
                    colon = i;
            }
            if (colon > 0)
                key = content.left(colon).trimmed().toString();
        }
        if (!key || colon < 0 || !readable) {
            levels.push_back({indent, std::nullopt});
            continue;
        }
        QString path;
        for (const Level& level : levels)
            path += *level.key + u'.';
        path += *key;
        const QStringView value = content.mid(colon + 1).trimmed();
        if (value.isEmpty() || value.startsWith(u'#')) {
            levels.push_back({indent, key});
            continue;
        }
        levels.push_back({indent, std::nullopt});
        std::optional<QString> scalar;
        if (value.front() == u'"' || value.front() == u'\'') {
            qsizetype length = 0;
            scalar = quotedAt(value, value.front(), value.front() == u'"', value.front() == u'\'', length);
            if (scalar && !onlyCommentAfter(value.mid(length), u'#'))
                scalar.reset();
        } else if (!QStringView(u"|>&*!{[@`%").contains(value.front())) {
            const qsizetype comment = value.indexOf(u" #");
            scalar = value.left(comment < 0 ? value.size() : comment).trimmed().toString();
        }
        if (scalar)
            settings.push_back({path, *scalar});
    }
    return settings;
}

// A word of Yarn 1's .yarnrc at the start of `text`: bare (from a letter, '/', '.' or '-' up to a
// blank, ':' or ','; a tab or '#' is part of it) or in double quotes with JSON's escapes; `length`
// is set to what it took. None where it is neither.
std::optional<QString> spacedWordAt(QStringView text, qsizetype& length)
{
    if (text.isEmpty())
        return std::nullopt;
    if (text.front() == u'"')
        return quotedAt(text, u'"', true, false, length);
    const QChar first = text.front();
    if (!(first.isLetter() && first.unicode() < 0x80) && first != u'/' && first != u'.' && first != u'-')
        return std::nullopt;
    length = 0;
    while (length < text.size() && text[length] != u' ' && text[length] != u':' && text[length] != u',')
        ++length;
    return text.left(length).toString();
}

// Yarn 1's .yarnrc, in its lockfile's format: "key value", "key: value" or "--key value" a line
// (the key without its "--"), a word bare or quoted, "#" a comment line or after a value; a key
// with ":" and nothing after it opens a block whose more indented lines are nested settings, not
// read here. Yarn refuses the whole file where one line is none of these (a third word, a single
// quote, a tab between key and value, "key=value", a quote left open, a trailing ','), and then
// nothing here is read of it either. A bare true or false is no path.
Settings spacedLines(const QString& text)
{
    Settings settings;
    qsizetype block = -1; // the indentation of the key whose block is open; -1 for none
    for (QStringView line : linesOf(text)) {
        if (line.startsWith(u'\xfeff'))
            line = line.mid(1);
        qsizetype indent = 0;
        while (indent < line.size() && line[indent] == u' ')
            ++indent;
        const QStringView content = line.mid(indent);
        if (content.isEmpty() || content.startsWith(u'#'))
            continue;
        if (block >= 0 && indent <= block)
            block = -1;
        qsizetype length = 0;
        const std::optional<QString> key = spacedWordAt(content, length);
        if (!key)
            return {};
        QStringView rest = content.mid(length);
        const bool colon = rest.startsWith(u':');
        rest = rest.mid(colon ? 1 : 0);
        qsizetype blanks = 0;
        while (blanks < rest.size() && rest[blanks] == u' ')
            ++blanks;
        rest = rest.mid(blanks);
        if (rest.isEmpty() || rest.startsWith(u'#')) {
            if (!colon || !rest.isEmpty())
                return {};
            block = block >= 0 ? block : indent;
            continue;
        }
        if (blanks == 0 && !colon)
            return {};
        const std::optional<QString> value = spacedWordAt(rest, length);
        if (!value || !onlyCommentAfter(rest.mid(length), u'#') || (length < rest.size() && rest[length] != u' '))
            return {};
        const bool bare = !rest.startsWith(u'"');
        if (block < 0 && !(bare && (*value == u"true" || *value == u"false")))
            settings.push_back({key->startsWith(u"--") ? key->mid(2) : *key, *value});
    }
    return settings;
}

void jsonStrings(const QJsonObject& object, const QString& prefix, int depth, Settings& settings)
{
    constexpr int deepest = 16;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = prefix + it.key();
        if (it.value().isString())
            settings.push_back({key, it.value().toString()});
        else if (it.value().isObject() && depth < deepest)
            jsonStrings(it.value().toObject(), key + u'.', depth + 1, settings);
    }
}

Settings jsonKeys(const QString& text)
{
    Settings settings;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (document.isObject())
        jsonStrings(document.object(), QString(), 0, settings);
    return settings;
}

// XML's elements down to their text, the key the names of the elements it lies in from the root
// ("settings.localRepository" of Maven's settings.xml), the text trimmed as Maven trims it, CDATA
// read as text. An element holding others gives no text. A document with a DTD, an entity it does
// not declare, or anything else the reader finds malformed gives nothing, as Maven refuses it; a
// key given twice gives nothing (Maven refuses a tag given twice; a list's items are read by none).
Settings xmlElements(const QString& text)
{
    Settings settings;
    QXmlStreamReader reader(text);
    QStringList path;
    QString characters;
    bool leaf = false; // the element open last holds no other
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return {};
        case QXmlStreamReader::StartElement:
            path.append(reader.name().toString());
            characters.clear();
            leaf = true;
            break;
        case QXmlStreamReader::Characters:
            characters.append(reader.text());
            break;
        case QXmlStreamReader::EndElement:
            if (leaf)
                settings.push_back({path.join(u'.'), characters.trimmed()});
            path.removeLast();
            leaf = false;
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return {};
    QSet<QString> seen;
    QSet<QString> twice;
    for (const Setting& setting : settings) {
        if (seen.contains(setting.key))
            twice.insert(setting.key);
        seen.insert(setting.key);
    }
    std::erase_if(settings, [&](const Setting& setting) { return twice.contains(setting.key); });
    return settings;
}

} // namespace

std::vector<Setting> WriterSettingsSyntax::settingsOf(const QString& text, WriterCatalogue::Syntax syntax)
{
    using WriterCatalogue::Syntax;
    switch (syntax) {
    case Syntax::keyValue: return keyValueLines(text);
    case Syntax::ini: return iniLines(text);
    case Syntax::toml: return tomlLines(text);
    case Syntax::yaml: return yamlLines(text);
    case Syntax::json: return jsonKeys(text);
    case Syntax::spaced: return spacedLines(text);
    case Syntax::xml: return xmlElements(text);
    }
    return {};
}
