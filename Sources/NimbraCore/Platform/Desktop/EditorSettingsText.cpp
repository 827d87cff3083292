/*
 * Reads Vim script as text, without running it, to learn the places its options name and the files
 * it sources. vimScriptWithin checks the depth and charges the text to the budget, then a
 * VimScriptReader joins continued lines, splits them into commands and hands the ones it knows to
 * a handler. `let` fills two tables that later expressions and paths look up, so lines are read in
 * order. Findings gather in found_, and those of nested Lua and :execute text are merged into it.
 * A value that cannot be worked out is std::nullopt, not an empty string.
 */
#include "NimbraCore/Platform/Desktop/EditorSettingsText.h"

#include "NimbraCore/Platform/Desktop/EditorOptionText.h"

#include <QHash>

#include <optional>

namespace {

using ShellStartupText::Variables;
using EditorSettingsText::Found;

// The lines as Vim reads them: one that begins with "\" after its blanks continues the line
// before, and one that begins with '"\ ' is a comment among such lines; comment lines are left out.
QStringList vimLines(QStringView text)
{
    // Lines are joined before commands are looked for: `set dir=/a,` followed by `\/b` becomes
    // `set dir=/a,/b`. Blanks before the backslash are lost, those after it are kept.
    QStringList lines;
    for (const QStringView line : text.split(u'\n')) {
        const QStringView trimmed = line.trimmed();
        // Tested before the plain comment below, which would match it too. Skipping it without
        // adding an entry leaves lines.last() on the command that the next "\" line continues.
        if (trimmed.startsWith(u"\"\\ ") && !lines.isEmpty())
            continue;
        if (trimmed.startsWith(u'\\') && !lines.isEmpty())
            lines.last() += trimmed.sliced(1);
        else if (trimmed.startsWith(u'"'))
            lines.append(QString());
        else
            lines.append(trimmed.toString());
    }
    return lines;
}

constexpr int vimNestingLimit = 32;

bool isVimNameChar(QChar c)
{
    // The ":" takes in scoped names such as g:dir, and the "#" autoload names such as my#dir.
    return c.isLetterOrNumber() || c == u'_' || c == u':' || c == u'#';
}

// One reading of Vim script: the variables its `let` set, and what it found.
class VimScriptReader {
public:
    // The environment and the budget are held by reference, so both must outlive the reader.
    VimScriptReader(const Variables& environment, int depth, ShellStartupText::Budget& budget)
        : environment_(environment), depth_(depth), budget_(budget)
    {
    }

    // Good for one call per reader, since found_ is moved out at the end. When the budget runs out
    // the loop stops, and what was found up to then is still returned.
    Found read(QStringView text)
    {
        const QStringList lines = vimLines(text);
        for (qsizetype i = 0; i < lines.size() && !budget_.exhausted; ++i) {
            const QString& line = lines[i];
            if (const std::optional<QString> marker = luaBlockMarker(line)) {
                // The index that comes back is that of the marker line, and the loop's own ++i
                // steps over it. For a block that is not closed it is lines.size(), which ends the
                // loop.
                i = readLuaBlock(lines, i + 1, *marker);
                continue;
            }
            commandLine(line);
        }
        return std::move(found_);
    }

private:
    // `lua << EOF`, `lua <<trim EOF`, `lua <<`: the line that ends the block ("." by default).
    static std::optional<QString> luaBlockMarker(const QString& line)
    {
        QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        if (words.size() < 2 || words[0] != QLatin1String("lua") || !words[1].startsWith(QLatin1String("<<")))
            return std::nullopt;
        // `lua <<trim EOF` is joined to `<<trim EOF`, loses `<<` and then `trim`, and leaves
        // `EOF`. A bare `lua <<` leaves nothing, hence the "." below.
        QString rest = words.mid(1).join(u' ').mid(2).trimmed();
        if (rest.startsWith(QLatin1String("trim")))
            rest = rest.mid(4).trimmed();
        return rest.isEmpty() ? QStringLiteral(".") : rest;
    }

    qsizetype readLuaBlock(const QStringList& lines, qsizetype from, const QString& marker)
    {
        QString block;
        qsizetype i = from;
        // vimLines has already trimmed the lines, so an indented marker matches as well.
        for (; i < lines.size() && lines[i] != marker; ++i)
            block += lines[i] + u'\n';
        EditorOptionText::merge(found_, EditorOptionText::luaWithin(block, environment_, depth_ + 1, budget_));
        return i;
    }

    // A line of commands separated by "|".
    void commandLine(QStringView line)
    {
        // One command is charged per turn, so a line of many short commands draws on the same
        // budget as many lines do.
        while (!line.isEmpty() && EditorOptionText::spendCommand(budget_)) {
            while (!line.isEmpty() && (line.front() == u':' || line.front().isSpace()))
                line = line.sliced(1);
            const qsizetype nameEnd = commandNameEnd(line);
            const QString name = line.first(nameEnd).toString();
            QStringView rest = line.sliced(nameEnd).trimmed();
            if (isSetCommand(name)) {
                // :set is split apart from the rest because its quoting differs: a backslash
                // escapes "|" there, and a quote after a blank opens a comment instead of a
                // string. setOptions therefore finds the end of the command itself.
                line = setOptions(rest);
                continue;
            }
            const qsizetype end = commandEnd(rest);
            command(name, rest.first(end));
            line = end < rest.size() ? rest.sliced(end + 1) : QStringView();
        }
    }

    // :se[t], :setl[ocal], :setg[lobal].
    static bool isSetCommand(const QString& name)
    {
        // The full word is asked whether it starts with the typed name, so `se`, `set`, `setl` and
        // `setg` match. The minimum lengths keep out `s` and an empty name.
        return name.size() >= 2
            && (QStringLiteral("set").startsWith(name)
                || (name.size() >= 4 && (QStringLiteral("setlocal").startsWith(name) || QStringLiteral("setglobal").startsWith(name))));
    }

    static qsizetype commandNameEnd(QStringView line)
    {
        qsizetype end = 0;
        // Stopping at the first other character lets `let&dir='/x'` give the name `let`, with
        // `&dir='/x'` as its arguments. A line that begins with no letter gives an empty name,
        // which no handler takes.
        while (end < line.size() && (line[end].isLetter() || (end > 0 && line[end] == u'!')))
            ++end;
        return end;
    }

    // Where a command other than :set ends: at a "|" outside strings.
    static qsizetype commandEnd(QStringView text)
    {
        // A null quote means outside a string. In `let a = 'x|y' | let b = 'z'` the first bar is
        // passed over and the second ends the command. A doubled '' closes and reopens the string,
        // which comes to the same thing.
        QChar quote;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (!quote.isNull()) {
                if (c == u'\\' && quote == u'"')
                    ++i;
                else if (c == quote)
                    quote = QChar();
            } else if (c == u'\'' || c == u'"') {
                // A quote that is not closed, such as one that begins a trailing comment, hides
                // later bars, and the command runs to the end of the line.
                quote = c;
            } else if (c == u'|' && (i + 1 >= text.size() || text[i + 1] != u'|') && (i == 0 || text[i - 1] != u'|')) {
                // Both neighbours are checked so that neither half of `||` counts as a separator.
                return i;
            }
        }
        return text.size();
    }

    // Names without a branch here are ignored. :execute makes its nested reader directly, not
    // through vimScriptWithin, so the depth limit has to be tested before calling it.
    void command(const QString& name, QStringView arguments)
    {
        if (name == QLatin1String("let"))
            let(arguments);
        else if ((name == QLatin1String("exe") || name.startsWith(QLatin1String("exec"))) && depth_ < EditorOptionText::settingsNestingLimit)
            execute(arguments);
        else if (name == QLatin1String("so") || name == QLatin1String("source") || name == QLatin1String("luafile"))
            sourced(arguments);
        else if (name == QLatin1String("lua"))
            EditorOptionText::merge(found_, EditorOptionText::luaWithin(arguments, environment_, depth_ + 1, budget_));
    }

    void sourced(QStringView file)
    {
        if (file.isEmpty())
            return;
        const std::optional<QString> path = EditorOptionText::expandedPath(file, variables());
        // The file is recorded, not opened. A path that cannot be expanded is kept as written.
        found_.sourced.append(path ? *path : file.toString());
    }

    // The arguments of :set: each an option, with its value where it sets one; what follows an
    // unescaped "|" is the next command, which is given back, and a '"' after a blank begins a
    // comment.
    QStringView setOptions(QStringView arguments)
    {
        QString argument;
        for (qsizetype i = 0; i <= arguments.size(); ++i) {
            // One blank is imagined past the end, so that the last argument is handed over by the
            // same branch as the others.
            const QChar c = i < arguments.size() ? arguments[i] : QChar(u' ');
            if (c == u'\\' && i + 1 < arguments.size()) {
                const QChar next = arguments[++i];
                argument += next == u' ' || next == u'\\' || next == u'"' || next == u'|' ? QString(next) : QString(c) + next;
            } else if (c == u'|') {
                setOption(argument);
                return arguments.sliced(i + 1);
            } else if (c == u'"' && argument.isEmpty()) {
                // A quote further inside an argument is an ordinary character, which is why the
                // argument must still be empty here.
                return {};
            } else if (c.isSpace()) {
                setOption(argument);
                argument.clear();
            } else {
                argument += c;
            }
        }
        return {};
    }

    void setOption(const QString& argument)
    {
        qsizetype nameEnd = 0;
        while (nameEnd < argument.size() && argument[nameEnd].isLetter())
            ++nameEnd;
        const std::optional<EditorOptionText::Option> option = EditorOptionText::optionNamed(argument.left(nameEnd));
        if (!option)
            return;
        // What follows the name decides. The value goes on without its operator, so addPlaces is
        // not told whether it was set, appended or prepended. Forms such as `dir?`, `dir&` and
        // `dir-=x` name no new place and are dropped.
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
        // The first "=" divides target and value, so one inside the value does no harm. None at
        // all, or one at the very start, leaves nothing to set.
        const qsizetype equals = arguments.indexOf(u'=');
        if (equals <= 0)
            return;
        QString target = arguments.first(equals).trimmed().toString();
        const bool appends = target.endsWith(u'.') || target.endsWith(u'+') || target.endsWith(u'^');
        // For `&dir .= ',/x'` the text before "=" is `&dir .`, which becomes `&dir` here. The
        // two-dot form `..=` loses both dots.
        if (appends)
            target = target.left(target.size() - (target.endsWith(QLatin1String("..")) ? 2 : 1)).trimmed();
        qsizetype at = equals + 1;
        const std::optional<QString> value = expression(arguments, at);
        if (!value) {
            // The variable no longer holds what was known of it (a value grown past the limit, one
            // only running could tell).
            if (!target.startsWith(u'&') && !target.startsWith(u'$'))
                locals_.remove(target);
            return;
        }
        if (target.startsWith(u'&')) {
            // Three characters go for `&g:dir` and `&l:dir`, one for `&dir`, and each leaves
            // `dir`.
            target = target.mid(target.startsWith(QLatin1String("&g:")) || target.startsWith(QLatin1String("&l:")) ? 3 : 1);
            QString added = *value;
            // An appended list usually starts with the comma that joins it to the old value. With
            // ",/x" that comma would stand before an empty first entry, so "/x" is passed on.
            if (appends && added.startsWith(u','))
                added = added.mid(1);
            if (const std::optional<EditorOptionText::Option> option = EditorOptionText::optionNamed(target))
                EditorOptionText::addPlaces(*option, added, variables(), found_);
        } else if (target.startsWith(u'$')) {
            environmentSet_.insert(target.mid(1), *value);
        } else if (!appends) {
            locals_.insert(target, *value);
        }
    }

    void execute(QStringView arguments)
    {
        // Several arguments are joined by a blank, as Vim does: `exe 'set' 'dir=/x'` is read as
        // `set dir=/x`.
        QStringList parts;
        for (qsizetype at = 0; at < arguments.size();) {
            const std::optional<QString> part = expression(arguments, at);
            // One unknown part gives up the whole command, as half of it could mean something
            // else. The return also keeps the loop from going round forever, since a failed
            // expression may leave `at` where it was.
            if (!part || !EditorOptionText::spend(budget_, part->size()))
                return;
            parts.append(*part);
            while (at < arguments.size() && arguments[at].isSpace())
                ++at;
        }
        // The nested reader holds a reference to this copy, so it must be declared before the
        // reader and live as long.
        const Variables environment = variables();
        VimScriptReader nested(environment, depth_ + 1, budget_);
        // Copied in so that the built command can use the variables set so far, for example in a
        // further :execute.
        nested.locals_ = locals_;
        EditorOptionText::merge(found_, nested.read(parts.join(u' ')));
    }

    // The environment as the file has changed it so far.
    Variables variables() const
    {
        // The caller's table is left as it was; changes made by `let $NAME` lie over a copy, and
        // win where both have the name.
        if (environmentSet_.isEmpty())
            return environment_;
        Variables all = environment_;
        all.insert(environmentSet_);
        return all;
    }

    // A concatenation of terms ("." or ".."), starting at `at`; `at` is left past it. One nested
    // deeper than settings nest them is left unknown before its depth costs the stack.
    std::optional<QString> expression(QStringView text, qsizetype& at)
    {
        // The recursion goes from expression through concatenation, term and call back to
        // expression. `expand(expand('/x'))` therefore reaches a nesting of 3.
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
        for (;;) {
            skipBlanks(text, at);
            // An unknown first term ends the reading at once, and anything but a dot ends the
            // concatenation with `at` on it, for the caller to judge.
            if (at >= text.size() || text[at] != u'.' || !value)
                return value;
            // Both dots of ".." are taken together; otherwise the second would be read as the
            // start of a term and make the value unknown.
            at += at + 1 < text.size() && text[at + 1] == u'.' ? 2 : 1;
            const std::optional<QString> next = term(text, at);
            // Growth is charged to the budget as well, since a variable joined to itself on line
            // after line doubles each time.
            if (!next || !EditorOptionText::appendWithin(*value, *next, budget_))
                return std::nullopt;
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
            const Variables all = variables();
            // The iterator points into the local copy, so the value is copied out before the
            // function returns.
            const auto value = all.constFind(text.sliced(start, at - start).toString());
            return value == all.constEnd() ? std::nullopt : std::optional<QString>(*value);
        }
        const qsizetype start = at;
        while (at < text.size() && isVimNameChar(text[at]))
            ++at;
        // The scope prefix stays part of the name, so g:dir and dir are separate keys in locals_.
        const QString name = text.sliced(start, at - start).toString();
        if (at < text.size() && text[at] == u'(')
            return call(name, text, at);
        const auto local = locals_.constFind(name);
        return local == locals_.constEnd() ? std::nullopt : std::optional<QString>(*local);
    }

    static std::optional<QString> quoted(QStringView text, qsizetype& at)
    {
        const QChar quote = text[at++];
        QString out;
        for (; at < text.size(); ++at) {
            const QChar c = text[at];
            // Inside single quotes a doubled quote stands for one, so 'it''s' gives it's. This
            // must come before the test for the closing quote, which would end the string at its
            // first half.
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
        // The string was not closed: `at` is now at the end of the text and the value is unknown.
        return std::nullopt;
    }

    // Leaves `at` on the last character of the string that begins there.
    static void skipQuoted(QStringView text, qsizetype& at)
    {
        // The value is dropped; just the movement of `at` is wanted. Stepping back one makes up
        // for the ++at of the loop in call.
        static_cast<void>(quoted(text, at));
        --at;
    }

    // expand('~/x') and stdpath('cache'); nothing else is known.
    std::optional<QString> call(const QString& name, QStringView text, qsizetype& at)
    {
        // Steps past the "(" so that the argument is read first and the loop below starts with
        // that one bracket open.
        ++at;
        std::optional<QString> argument = expression(text, at);
        int depth = 1;
        // Runs even when the argument is unknown, and passes over further arguments as in
        // `expand('/x', 1)`. It leaves `at` after the matching ")", so that a following `.
        // '/swap'` can be joined. Brackets inside strings are not counted.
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
        return std::nullopt;
    }

    const Variables& environment_;
    int depth_;
    ShellStartupText::Budget& budget_;
    Variables environmentSet_; // what `let $NAME = ...` set
    // Keyed by the name as the script writes it. A name whose new value is unknown is taken out,
    // so a lookup does not return the old one.
    QHash<QString, QString> locals_;
    int nesting_ = 0; // the expressions being read around the current one
    Found found_;
};

} // namespace

namespace EditorOptionText {

EditorSettingsText::Found vimScriptWithin(QStringView text, const ShellStartupText::Variables& environment, int depth,
                                          ShellStartupText::Budget& budget)
{
    // A text too deep or too large for the budget yields an empty Found. The size is charged
    // before any reading, so the cost of splitting the text is covered too.
    if (depth > settingsNestingLimit || !spend(budget, text.size()))
        return {};
    return VimScriptReader(environment, depth, budget).read(text);
}

} // namespace EditorOptionText

namespace EditorSettingsText {

Found readVimScript(QStringView text, const ShellStartupText::Variables& environment, ShellStartupText::Budget* budget)
{
    // Used when the caller passes no budget. Passing one lets several readings draw on a single
    // allowance. The outermost text has depth 0.
    ShellStartupText::Budget own;
    return EditorOptionText::vimScriptWithin(text, environment, 0, budget ? *budget : own);
}

Found readLua(QStringView text, const ShellStartupText::Variables& environment, ShellStartupText::Budget* budget)
{
    ShellStartupText::Budget own;
    return EditorOptionText::luaWithin(text, environment, 0, budget ? *budget : own);
}

} // namespace EditorSettingsText
