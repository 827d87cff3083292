#include "NimbraCore/Platform/Desktop/Settings/EditorSettingsText.h"

#include "NimbraCore/Platform/Desktop/Settings/EditorOptionText.h"
#include "NimbraCore/Platform/Desktop/Settings/SettingsValue.h"

#include <QHash>

#include <deque>

#include <optional>
#include <vector>

namespace {

using ShellStartupText::Variables;
using EditorSettingsText::Found;

// The lines as Vim reads them: one that begins with "\" after its blanks continues the line
// before, and one that begins with '"\ ' is a comment among such lines; comment lines and empty
// ones are left out. Views into the text, or into `joined` for a line continued; at most `most`.
std::vector<QStringView> vimLines(QStringView text, std::deque<QString>& joined, qsizetype most)
{
    std::vector<QStringView> lines;
    bool inComment = false; // the last line was a comment, which a continuation line continues
    for (qsizetype start = 0; start <= text.size() && qsizetype(lines.size()) <= most;) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        const QStringView trimmed = text.sliced(start, end - start).trimmed();
        start = end + 1;
        if (trimmed.isEmpty() || (trimmed.startsWith(u"\"\\ ") && !lines.empty()))
            continue;
        if (trimmed.startsWith(u'\\')) {
            if (inComment || lines.empty())
                continue;
            if (joined.empty() || lines.back().constData() != joined.back().constData())
                joined.push_back(lines.back().toString());
            joined.back() += trimmed.sliced(1);
            lines.back() = joined.back();
            continue;
        }
        inComment = trimmed.startsWith(u'"');
        if (!inComment)
            lines.push_back(trimmed);
    }
    return lines;
}

constexpr int vimNestingLimit = 32;
// Settings nest a loop in a loop at most; one nested deeper is read as plain commands.
constexpr int vimLoopDepthLimit = 8;

bool isVimNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u':' || c == u'#';
}

// One command of a line: its name and its arguments; a `lua << EOF` block as the command "lua"
// with the block's text.
struct VimCommand {
    QStringView name;
    QStringView arguments;
};

// The commands of a text, views into it or into the lines and blocks the reading made of it.
struct VimScript {
    std::deque<QString> made;
    std::vector<VimCommand> commands;
};

// :se[t], :setl[ocal], :setg[lobal].
bool isSetCommand(const QString& name)
{
    return name.size() >= 2
        && (QStringLiteral("set").startsWith(name)
            || (name.size() >= 4 && (QStringLiteral("setlocal").startsWith(name) || QStringLiteral("setglobal").startsWith(name))));
}

qsizetype commandNameEnd(QStringView line)
{
    qsizetype end = 0;
    while (end < line.size() && (line[end].isLetter() || (end > 0 && line[end] == u'!')))
        ++end;
    return end;
}

// Where a command other than :set ends: at a "|" outside strings.
qsizetype commandEnd(QStringView text)
{
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == u'\\' && quote == u'"')
                ++i;
            else if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'|' && (i + 1 >= text.size() || text[i + 1] != u'|') && (i == 0 || text[i - 1] != u'|')) {
            return i;
        }
    }
    return text.size();
}

// Where the arguments of :set end: at a "|" no "\" quotes, or at a '"' after a blank, which begins
// a comment; `comment` says which.
qsizetype setArgumentsEnd(QStringView text, bool& comment)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\') {
            ++i;
        } else if (text[i] == u'|') {
            return i;
        } else if (text[i] == u'"' && (i == 0 || text[i - 1].isSpace())) {
            comment = true;
            return i;
        }
    }
    return text.size();
}

// `lua << EOF`, `lua <<trim EOF`, `lua <<`: the line that ends the block ("." by default).
std::optional<QString> luaBlockMarker(QStringView line)
{
    if (!line.startsWith(u"lua"))
        return std::nullopt;
    QStringList words = line.toString().split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 2 || words[0] != QLatin1String("lua") || !words[1].startsWith(QLatin1String("<<")))
        return std::nullopt;
    QString rest = words.mid(1).join(u' ').mid(2).trimmed();
    if (rest.startsWith(QLatin1String("trim")))
        rest = rest.mid(4).trimmed();
    return rest.isEmpty() ? QStringLiteral(".") : rest;
}

// The commands of the text, each line's split at its "|"s; at most `most` of them (a reading runs
// no more than its budget's commands, and keeps no more in memory).
VimScript vimCommands(QStringView text, qsizetype most)
{
    VimScript script;
    const std::vector<QStringView> lines = vimLines(text, script.made, most);
    std::vector<VimCommand>& commands = script.commands;
    for (size_t i = 0; i < lines.size() && qsizetype(commands.size()) <= most; ++i) {
        if (const std::optional<QString> marker = luaBlockMarker(lines[i])) {
            QString block;
            for (++i; i < lines.size() && lines[i] != *marker; ++i)
                block += lines[i].toString() + u'\n';
            script.made.push_back(block);
            commands.push_back({u"lua", script.made.back()});
            continue;
        }
        QStringView line(lines[i]);
        while (!line.isEmpty() && qsizetype(commands.size()) <= most) {
            while (!line.isEmpty() && (line.front() == u':' || line.front().isSpace()))
                line = line.sliced(1);
            const qsizetype nameEnd = commandNameEnd(line);
            const QStringView name = line.first(nameEnd);
            const QStringView rest = line.sliced(nameEnd).trimmed();
            bool comment = false;
            const qsizetype end = isSetCommand(name.toString()) ? setArgumentsEnd(rest, comment) : commandEnd(rest);
            if (!name.isEmpty() || end > 0)
                commands.push_back({name, rest.first(end)});
            line = comment || end >= rest.size() ? QStringView() : rest.sliced(end + 1);
            if (nameEnd == 0 && end == 0 && !line.isEmpty())
                line = line.sliced(1); // nothing this reading knows: past it
        }
    }
    return script;
}

// :ru[ntime], with or without "!".
bool isRuntimeCommand(QString name)
{
    if (name.endsWith(u'!'))
        name.chop(1);
    return name.size() >= 2 && QStringLiteral("runtime").startsWith(name);
}

// :au[tocmd], with or without "!".
bool isAutocmdCommand(QString name)
{
    if (name.endsWith(u'!'))
        name.chop(1);
    return name.size() >= 2 && QStringLiteral("autocmd").startsWith(name);
}

// :com[mand], with or without "!".
bool isUserCommand(QString name)
{
    if (name.endsWith(u'!'))
        name.chop(1);
    return name.size() >= 3 && QStringLiteral("command").startsWith(name);
}

bool isForCommand(QStringView name)
{
    return name == QLatin1String("for") || name == QLatin1String("fo");
}

bool isEndForCommand(QStringView name)
{
    return name == QLatin1String("endfor") || name == QLatin1String("endfo");
}

// The command that ends the `for` at `at`; none for none.
std::optional<size_t> endOfFor(const std::vector<VimCommand>& commands, size_t at)
{
    int depth = 0;
    for (size_t i = at; i < commands.size(); ++i) {
        if (isForCommand(commands[i].name))
            ++depth;
        else if (isEndForCommand(commands[i].name) && --depth == 0)
            return i;
    }
    return std::nullopt;
}

// One reading of Vim script: the variables its `let` set, and what it found.
class VimScriptReader {
public:
    // The reader keeps its own copy of the environment (shared until `let $NAME` changes it), so
    // that what it is given need not outlive it.
    VimScriptReader(const Variables& environment, int depth, const EditorOptionText::Reading& reading)
        : variables_(environment), depth_(depth), reading_(reading), budget_(reading.budget)
    {
    }

    Found read(QStringView text)
    {
        const VimScript script = vimCommands(text, budget_.commands);
        run(script.commands, 0, script.commands.size(), 0);
        return std::move(found_);
    }

private:
    void run(const std::vector<VimCommand>& commands, size_t begin, size_t end, int loops)
    {
        for (size_t i = begin; i < end; ++i) {
            if (!EditorOptionText::spendCommand(budget_))
                return;
            if (isForCommand(commands[i].name) && loops < vimLoopDepthLimit) {
                if (const std::optional<size_t> last = endOfFor(commands, i); last && *last < end) {
                    runFor(commands, i, *last, loops + 1);
                    i = *last;
                    continue;
                }
            }
            command(commands[i].name.toString(), commands[i].arguments);
        }
    }

    // `for name in list`: the body once for each item, as Vim runs it; once more with the
    // variable unknown where the list cannot be told or holds nothing. Each pass costs a command.
    void runFor(const std::vector<VimCommand>& commands, size_t at, size_t last, int loops)
    {
        const QString header = commands[at].arguments.toString();
        const qsizetype in = header.indexOf(QLatin1String(" in "));
        if (in <= 0)
            return;
        const QString name = header.left(in).trimmed();
        const std::optional<QStringList> items = listValue(QStringView(header).sliced(in + 4).trimmed());
        for (const QString& item : items.value_or(QStringList())) {
            if (!EditorOptionText::spendCommand(budget_))
                return;
            locals_.insert(name, item);
            run(commands, at + 1, last, loops);
        }
        if ((!items || items->isEmpty()) && EditorOptionText::spendCommand(budget_)) {
            locals_.insert(name, QString(SettingsValue::unknown));
            run(commands, at + 1, last, loops);
        }
    }

    void command(const QString& name, QStringView arguments)
    {
        if (isSetCommand(name))
            setOptions(arguments);
        else if (name == QLatin1String("let") || name == QLatin1String("var") || name == QLatin1String("const")
                 || name == QLatin1String("final"))
            let(arguments);
        else if (name.isEmpty() && (arguments.startsWith(u'&') || arguments.startsWith(u'$')))
            let(arguments); // Vim9's `&undodir = ...`
        else if (isAutocmdCommand(name))
            autocommand(arguments);
        else if (isUserCommand(name))
            userCommand(arguments);
        else if ((name == QLatin1String("exe") || name.startsWith(QLatin1String("exec"))) && depth_ < EditorOptionText::settingsNestingLimit)
            execute(arguments);
        else if (name == QLatin1String("so") || name == QLatin1String("source") || name == QLatin1String("luafile"))
            sourced(arguments);
        else if (isRuntimeCommand(name))
            runtime(arguments);
        else if (name == QLatin1String("lua"))
            EditorOptionText::merge(found_, EditorOptionText::luaWithin(arguments, variables_, depth_ + 1, reading_));
    }

    void sourced(QStringView file)
    {
        if (file.isEmpty())
            return;
        const std::optional<QString> path = EditorOptionText::expandedPath(file, variables());
        found_.sourced.append(path ? *path : file.toString());
    }

    // `runtime[!] file...`: the files, each a glob, as found in the runtime path.
    void runtime(QStringView arguments)
    {
        for (const QStringView file : arguments.split(u' ', Qt::SkipEmptyParts)) {
            if (file != u"!" && file != u"START" && file != u"OPT" && file != u"PACK" && file != u"ALL")
                found_.runtime.append(file.toString());
        }
    }

    // The arguments of :set: each an option, with its value where it sets one.
    void setOptions(QStringView arguments)
    {
        QString argument;
        for (qsizetype i = 0; i <= arguments.size(); ++i) {
            const QChar c = i < arguments.size() ? arguments[i] : QChar(u' ');
            if (c == u'\\' && i + 1 < arguments.size()) {
                const QChar next = arguments[++i];
                argument += next == u' ' || next == u'\\' || next == u'"' || next == u'|' ? QString(next) : QString(c) + next;
            } else if (c.isSpace()) {
                setOption(argument);
                argument.clear();
            } else {
                argument += c;
            }
        }
    }

    void setOption(const QString& argument)
    {
        qsizetype nameEnd = 0;
        while (nameEnd < argument.size() && argument[nameEnd].isLetter())
            ++nameEnd;
        const std::optional<EditorOptionText::Option> option = EditorOptionText::optionNamed(argument.left(nameEnd));
        if (!option)
            return;
        QStringView rest = QStringView(argument).sliced(nameEnd);
        if (rest.startsWith(u"+=") || rest.startsWith(u"^="))
            rest = rest.sliced(2);
        else if (rest.startsWith(u'=') || rest.startsWith(u':'))
            rest = rest.sliced(1);
        else
            return;
        EditorOptionText::addPlaces(*option, rest, variables(), found_);
    }

    // let &option = ..., let &option .= ..., let name = ..., let $NAME = ...
    void let(QStringView arguments)
    {
        const qsizetype equals = arguments.indexOf(u'=');
        if (equals <= 0)
            return;
        QString target = arguments.first(equals).trimmed().toString();
        const bool appends = target.endsWith(u'.') || target.endsWith(u'+') || target.endsWith(u'^');
        if (appends)
            target = target.left(target.size() - (target.endsWith(QLatin1String("..")) ? 2 : 1)).trimmed();
        if (const qsizetype type = target.indexOf(QLatin1String(": ")); type > 0)
            target = target.left(type).trimmed(); // Vim9's `var name: string = ...`
        qsizetype at = equals + 1;
        const std::optional<QString> value = expression(arguments, at);
        if (!value) {
            // The variable no longer holds what was known of it (a value grown past the limit, one
            // only running could tell); an option set so could name any place.
            if (!target.startsWith(u'&') && !target.startsWith(u'$'))
                locals_.remove(target);
            else if (const std::optional<EditorOptionText::Option> option = optionOf(target))
                found_.unfollowed.append(option->name);
            return;
        }
        if (target.startsWith(u'&')) {
            QString added = *value;
            if (appends && added.startsWith(u','))
                added = added.mid(1);
            if (const std::optional<EditorOptionText::Option> option = optionOf(target))
                EditorOptionText::addPlaces(*option, added, variables(), found_);
        } else if (target.startsWith(u'$')) {
            variables_.insert(target.mid(1), *value);
        } else if (!appends) {
            locals_.insert(target, *value);
        }
    }

    // The option `&name`, `&g:name` or `&l:name` stands for, where it names a place.
    static std::optional<EditorOptionText::Option> optionOf(const QString& target)
    {
        if (!target.startsWith(u'&'))
            return std::nullopt;
        return EditorOptionText::optionNamed(
            QStringView(target).sliced(target.startsWith(QLatin1String("&g:")) || target.startsWith(QLatin1String("&l:")) ? 3 : 1));
    }

    // Text the editor runs later (an autocommand's or a user command's), read where it stands.
    void later(QStringView text)
    {
        if (text.isEmpty() || depth_ >= EditorOptionText::settingsNestingLimit)
            return;
        VimScriptReader nested(variables_, depth_ + 1, reading_);
        nested.locals_ = locals_;
        EditorOptionText::merge(found_, nested.read(text));
    }

    // `autocmd [group] {events} {pattern} [++once] [++nested] {command}`: the command, after the
    // pattern with or without a group before the events (read the wrong way, a command reads as
    // nothing this reading knows).
    void autocommand(QStringView arguments)
    {
        std::vector<qsizetype> starts;
        for (qsizetype i = 0; i < arguments.size();) {
            while (i < arguments.size() && arguments[i].isSpace())
                ++i;
            const qsizetype start = i;
            while (i < arguments.size() && !arguments[i].isSpace())
                ++i;
            const QStringView word = arguments.sliced(start, i - start);
            if (!word.isEmpty() && word != u"++once" && word != u"++nested" && word != u"nested")
                starts.push_back(start);
        }
        for (const size_t skipped : {size_t(2), size_t(3)}) {
            if (starts.size() > skipped)
                later(arguments.sliced(starts[skipped]));
        }
    }

    // `command[!] [-attributes] {name} {replacement}`: the replacement.
    void userCommand(QStringView arguments)
    {
        qsizetype i = 0;
        for (;;) {
            while (i < arguments.size() && arguments[i].isSpace())
                ++i;
            const qsizetype start = i;
            while (i < arguments.size() && !arguments[i].isSpace())
                ++i;
            if (start >= arguments.size() || arguments[start] != u'-')
                break;
        }
        later(arguments.sliced(i).trimmed());
    }

    void execute(QStringView arguments)
    {
        QStringList parts;
        for (qsizetype at = 0; at < arguments.size();) {
            const std::optional<QString> part = expression(arguments, at);
            if (!part || !EditorOptionText::spend(budget_, part->size()))
                return;
            parts.append(*part);
            while (at < arguments.size() && arguments[at].isSpace())
                ++at;
        }
        VimScriptReader nested(variables_, depth_ + 1, reading_);
        nested.locals_ = locals_;
        EditorOptionText::merge(found_, nested.read(parts.join(u' ')));
    }

    // The environment as the file has changed it so far, looked up in place: a copy for each
    // variable met would cost a file of many `let $NAME` lines time in the square of its length.
    const Variables& variables() const { return variables_; }

    // The items of a loop's list: a list of strings, or what glob(), globpath(), readdir() and
    // split() of them make; none where it cannot be told.
    std::optional<QStringList> listValue(QStringView text)
    {
        qsizetype at = 0;
        skipBlanks(text, at);
        if (at < text.size() && text[at] == u'[')
            return listLiteral(text, at);
        const qsizetype start = at;
        while (at < text.size() && isVimNameChar(text[at]))
            ++at;
        const QString name = text.sliced(start, at - start).toString();
        if (at >= text.size() || text[at] != u'(')
            return std::nullopt;
        const qsizetype close = closingBracket(text, at);
        if (close < 0)
            return std::nullopt;
        const QStringView inner = text.sliced(at + 1, close - at - 1);
        if (name == QLatin1String("split")) {
            // split(glob(...), '\n') and its kin: the list the first argument makes.
            const qsizetype comma = argumentEnd(inner);
            return listValue(inner.first(comma));
        }
        qsizetype position = 0;
        const std::optional<QString> first = expression(inner, position);
        if (!first)
            return std::nullopt;
        if (name == QLatin1String("glob") || name == QLatin1String("expand"))
            return globbedPath(*first);
        if (name == QLatin1String("readdir"))
            return folderNames(*first);
        if (name == QLatin1String("globpath")) {
            skipBlanks(inner, position);
            if (position >= inner.size() || inner[position] != u',')
                return std::nullopt;
            ++position;
            const std::optional<QString> pattern = expression(inner, position);
            if (!pattern)
                return std::nullopt;
            QStringList paths;
            for (const QString& folder : first->split(u',', Qt::SkipEmptyParts))
                paths += globbedPath(folder + u'/' + *pattern);
            return paths;
        }
        return std::nullopt;
    }

    std::optional<QStringList> listLiteral(QStringView text, qsizetype at)
    {
        QStringList items;
        for (++at; at < text.size();) {
            skipBlanks(text, at);
            if (at < text.size() && text[at] == u']')
                return items;
            const std::optional<QString> item = expression(text, at);
            if (!item)
                return std::nullopt;
            items.append(*item);
            skipBlanks(text, at);
            if (at < text.size() && text[at] == u',')
                ++at;
            else if (at >= text.size() || text[at] != u']')
                return std::nullopt;
        }
        return std::nullopt;
    }

    QStringList globbedPath(const QString& pattern)
    {
        const std::optional<QString> path = EditorOptionText::expandedPath(pattern, variables());
        return path ? EditorOptionText::globbed(*path, reading_) : QStringList();
    }

    QStringList folderNames(const QString& folder)
    {
        const std::optional<QString> path = EditorOptionText::expandedPath(folder, variables());
        if (!path || !SettingsValue::isKnown(*path))
            return {};
        QStringList names;
        for (const QString& file : EditorOptionText::globbed(*path + QStringLiteral("/*"), reading_))
            names.append(file.section(u'/', -1));
        return names;
    }

    // The ")" that closes the "(" at `open`, strings skipped; -1 for none.
    static qsizetype closingBracket(QStringView text, qsizetype open)
    {
        int depth = 0;
        for (qsizetype i = open; i < text.size(); ++i) {
            if (text[i] == u'\'' || text[i] == u'"')
                skipQuoted(text, i);
            else if (text[i] == u'(')
                ++depth;
            else if (text[i] == u')' && --depth == 0)
                return i;
        }
        return -1;
    }

    // Where a call's first argument ends: at a "," outside strings and brackets.
    static qsizetype argumentEnd(QStringView text)
    {
        int depth = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'\'' || text[i] == u'"')
                skipQuoted(text, i);
            else if (text[i] == u'(' || text[i] == u'[')
                ++depth;
            else if (text[i] == u')' || text[i] == u']')
                --depth;
            else if (text[i] == u',' && depth == 0)
                return i;
        }
        return text.size();
    }

    // A concatenation of terms ("." or ".."), starting at `at`; `at` is left past it. A term that
    // cannot be told is an unknown part of it. One nested deeper than settings nest them is left
    // unknown before its depth costs the stack.
    std::optional<QString> expression(QStringView text, qsizetype& at)
    {
        if (nesting_ >= vimNestingLimit)
            return std::nullopt;
        ++nesting_;
        std::optional<QString> value = concatenation(text, at);
        --nesting_;
        return value;
    }

    std::optional<QString> concatenation(QStringView text, qsizetype& at)
    {
        std::optional<QString> value = term(text, at);
        bool joined = false;
        for (;;) {
            skipBlanks(text, at);
            if (at >= text.size() || text[at] != u'.')
                return value;
            at += at + 1 < text.size() && text[at + 1] == u'.' ? 2 : 1;
            const std::optional<QString> next = term(text, at);
            if (!joined) {
                value = value.value_or(QString(SettingsValue::unknown));
                joined = true;
            }
            if (!next) {
                SettingsValue::appendUnknown(*value);
            } else if (!EditorOptionText::appendWithin(*value, *next, budget_)) {
                if (budget_.exhausted)
                    return std::nullopt;
                value = QString(SettingsValue::unknown); // past the limit: unknown, and it grows no more
            }
        }
    }

    static void skipBlanks(QStringView text, qsizetype& at)
    {
        while (at < text.size() && text[at].isSpace())
            ++at;
    }

    std::optional<QString> term(QStringView text, qsizetype& at)
    {
        skipBlanks(text, at);
        if (at >= text.size())
            return std::nullopt;
        if (text[at] == u'\'' || text[at] == u'"')
            return quoted(text, at);
        if (text[at] == u'$') {
            const qsizetype start = ++at;
            while (at < text.size() && (text[at].isLetterOrNumber() || text[at] == u'_'))
                ++at;
            const auto value = variables_.constFind(text.sliced(start, at - start).toString());
            return value == variables_.constEnd() ? std::nullopt : std::optional<QString>(*value);
        }
        const qsizetype start = at;
        while (at < text.size() && isVimNameChar(text[at]))
            ++at;
        const QString name = text.sliced(start, at - start).toString();
        if (at < text.size() && text[at] == u'(')
            return call(name, text, at);
        if (name.isEmpty() && at < text.size())
            ++at; // nothing this reading knows: past it
        const auto local = locals_.constFind(name);
        return local == locals_.constEnd() ? std::nullopt : std::optional<QString>(*local);
    }

    static std::optional<QString> quoted(QStringView text, qsizetype& at)
    {
        const QChar quote = text[at++];
        QString out;
        for (; at < text.size(); ++at) {
            const QChar c = text[at];
            if (quote == u'\'' && c == u'\'' && at + 1 < text.size() && text[at + 1] == u'\'') {
                out += c;
                ++at;
            } else if (c == quote) {
                ++at;
                return out;
            } else if (quote == u'"' && c == u'\\' && at + 1 < text.size()) {
                const QChar next = text[++at];
                out += next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next;
            } else {
                out += c;
            }
        }
        return std::nullopt;
    }

    // Leaves `at` on the last character of the string that begins there.
    static void skipQuoted(QStringView text, qsizetype& at)
    {
        static_cast<void>(quoted(text, at));
        --at;
    }

    // expand('~/x'), stdpath('cache'), and the functions that give their argument back as a path
    // (fnameescape(), resolve(), fnamemodify(x, ':p')); nothing else is known.
    std::optional<QString> call(const QString& name, QStringView text, qsizetype& at)
    {
        if (name == QLatin1String("getcwd") && text.sliced(at).startsWith(u"()")) {
            at += 2;
            return QStringLiteral("."); // wherever the editor runs: beside the files, as "." is
        }
        ++at;
        std::optional<QString> argument = expression(text, at);
        int depth = 1;
        for (; at < text.size() && depth > 0; ++at) {
            if (text[at] == u'(')
                ++depth;
            else if (text[at] == u')')
                --depth;
            else if (text[at] == u'\'' || text[at] == u'"')
                skipQuoted(text, at);
        }
        if (!argument || depth > 0)
            return std::nullopt;
        if (name == QLatin1String("expand"))
            return EditorOptionText::expandedPath(*argument, variables());
        if (name == QLatin1String("stdpath"))
            return EditorOptionText::standardPath(*argument, variables());
        if (name == QLatin1String("fnameescape") || name == QLatin1String("resolve") || name == QLatin1String("fnamemodify"))
            return argument;
        return std::nullopt;
    }

    Variables variables_; // the environment, with what `let $NAME = ...` set
    int depth_;
    const EditorOptionText::Reading& reading_;
    ShellStartupText::Budget& budget_;
    QHash<QString, QString> locals_;
    int nesting_ = 0; // the expressions being read around the current one
    Found found_;
};

} // namespace

namespace EditorOptionText {

EditorSettingsText::Found vimScriptWithin(QStringView text, const ShellStartupText::Variables& environment, int depth,
                                          const Reading& reading)
{
    if (depth > settingsNestingLimit || !spend(reading.budget, text.size()))
        return {};
    return VimScriptReader(environment, depth, reading).read(text);
}

} // namespace EditorOptionText

namespace EditorSettingsText {

Found readVimScript(QStringView text, const ShellStartupText::Variables& environment, ShellStartupText::Budget* budget,
                    const ShellWordList::FolderEntries& folderEntries)
{
    ShellStartupText::Budget own;
    return EditorOptionText::vimScriptWithin(text, environment, 0, {budget ? *budget : own, folderEntries});
}

Found readLua(QStringView text, const ShellStartupText::Variables& environment, ShellStartupText::Budget* budget,
              const ShellWordList::FolderEntries& folderEntries)
{
    ShellStartupText::Budget own;
    return EditorOptionText::luaWithin(text, environment, 0, {budget ? *budget : own, folderEntries});
}

} // namespace EditorSettingsText
