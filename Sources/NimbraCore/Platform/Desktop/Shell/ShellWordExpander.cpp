/*
 * Turns one word of a startup file into its text by walking it left to right with a shared index.
 * `expand` loops over `part`, which picks a reader by the character at `i`; the readers for `$`,
 * `${...}` and double quotes call back into `part` where the syntax nests. They append to one
 * `out`, and `room` is asked before it grows. A false result starts in `room` and travels up to
 * `expand`, which drops the partial text. A caller sets `assignment` and `assigned` before calling
 * `expand`.
 */
#include "NimbraCore/Platform/Desktop/Shell/ShellWordExpander.h"

#include "NimbraCore/Platform/Desktop/Settings/SettingsValue.h"
#include "NimbraCore/Platform/Desktop/Shell/ShellSyntax.h"

namespace {

using ShellStartupText::Dialect;

// Startup files nest an expansion in another's default a level or two deep; a word nested deeper
// is no one's settings, and its value is left unknown before its depth costs the stack or the time.
constexpr int expansionDepthLimit = 16;

bool isGlobCharacter(QChar c)
{
    return c == u'*' || c == u'?' || c == u'[' || c == u']';
}

// The index just past the bracket expression that opens at `open` ("[a-z]"); `open` + 1 where no
// "]" closes it, as the shell then takes "[" for itself.
qsizetype pastBracketExpression(QStringView word, qsizetype open)
{
    // The search starts two past `open` because a "]" right after "[" is a member, not the end: in
    // `[]a]` the close is found at 3 and the result is 4.
    const qsizetype close = word.indexOf(u']', open + 2);
    return close < 0 ? open + 1 : close + 1;
}

} // namespace

// The variables are held by reference and the budget by pointer, so both must outlive the
// expander. Names are looked up as the word is walked, so a change `assigned` makes to the
// variables shows in the rest of the word.
ShellWordExpander::ShellWordExpander(Dialect dialect, const ShellStartupText::Variables& variables, Mode mode,
                                     ShellStartupText::Budget* budget)
    : dialect_(dialect), variables_(variables), mode_(mode), budget_(budget)
{
}

std::optional<QString> ShellWordExpander::expand(QStringView word)
{
    QString out;
    qsizetype i = 0;
    bool going = !word.startsWith(u'~') || tilde(word, i, out);
    while (going && i < word.size())
        going = part(word, i, out, false);
    // The budget is checked first, since a spent one ends the whole reading while an overflow
    // costs only this value. Either way `out` is cut short and not handed out.
    if (budget_ && budget_->exhausted)
        return std::nullopt;
    if (overflow_)
        return mode_ == Mode::value ? QString(SettingsValue::unknown) : QStringLiteral("*");
    return out;
}

// Each of these reads what begins at `i`, leaves `i` past it and appends what it makes; false once
// the value is unknown as a whole or the budget is spent, and the expansion stops.
bool ShellWordExpander::part(QStringView word, qsizetype& i, QString& out, bool quoted)
{
    const QChar c = word[i];
    if (c == u'\'')
        return singleQuoted(word, i, out);
    if (c == u'"')
        return doubleQuoted(word, i, out);
    if (c == u'\\') {
        // A backslash at the end of the word has nothing after it: `escaped` is then empty and `i`
        // lands one past the end, so loops must test `i < word.size()`, not equality.
        const QStringView escaped = word.sliced(i + 1, std::min<qsizetype>(1, word.size() - i - 1));
        i += 2;
        return literal(out, escaped);
    }
    if (c == u'$')
        return dollar(word, i, out);
    if (c == u'`') {
        i = ShellSyntax::pastClosingBacktick(word, i);
        return unknownPart(out);
    }
    if (c == u'(') { // fish's command substitution; a group elsewhere
        i = ShellSyntax::pastClosingBracket(word, i, u'(', u')', dialect_);
        return unknownPart(out);
    }
    if (c == SettingsValue::unknown) {
        ++i;
        return unknownPart(out);
    }
    if (!quoted && isGlobCharacter(c)) {
        const qsizetype end = c == u'[' ? pastBracketExpression(word, i) : i + 1;
        if (mode_ == Mode::pattern) {
            if (!room(out, end - i))
                return false;
            out += word.sliced(i, end - i);
            i = end;
            return true;
        }
        i = end;
        return c == u']' ? literal(out, u"]") : unknownPart(out);
    }
    ++i;
    if (!literal(out, QStringView(&c, 1)))
        return false;
    // Only a bare `:~` becomes the home: the quote readers hand their colons straight to
    // `literal`, so a quoted one does not come here.
    if (c == u':' && assignment && i < word.size() && word[i] == u'~')
        return tilde(word, i, out);
    return true;
}

// `~` or `~/...`: the home; `~user`: another's, which cannot be told.
bool ShellWordExpander::tilde(QStringView word, qsizetype& i, QString& out)
{
    qsizetype end = i + 1;
    while (end < word.size() && word[end] != u'/' && !(assignment && word[end] == u':'))
        ++end;
    // Nothing between the "~" and `end` means the user's own home. In an assignment with
    // HOME=/home/x, `~:/bin` gives `/home/x` and leaves `:/bin` to the caller.
    const bool own = end == i + 1;
    i = end;
    const auto home = variables_.constFind(QStringLiteral("HOME"));
    if (!own || home == variables_.constEnd())
        return unknownPart(out);
    return literal(out, *home);
}

bool ShellWordExpander::singleQuoted(QStringView word, qsizetype& i, QString& out)
{
    for (++i; i < word.size(); ++i) {
        if (word[i] == u'\'') {
            ++i;
            return true;
        }
        if (dialect_ == Dialect::fish && word[i] == u'\\' && i + 1 < word.size() && (word[i + 1] == u'\'' || word[i + 1] == u'\\'))
            ++i;
        if (!literal(out, word.sliced(i, 1)))
            return false;
    }
    return unknownPart(out); // a quote no one closes: the shell would refuse the file
}

bool ShellWordExpander::doubleQuoted(QStringView word, qsizetype& i, QString& out)
{
    for (++i; i < word.size();) {
        const QChar c = word[i];
        if (c == u'"') {
            ++i;
            return true;
        }
        bool going = true;
        // The backslash is dropped before `$`, a double quote, a backslash or a backtick; before a
        // newline both go, which joins the lines; before anything else both stay, so `"\d"` gives
        // `\d`. In csh it is plain text.
        if (c == u'\\' && i + 1 < word.size() && dialect_ != Dialect::csh) {
            const QChar next = word[i + 1];
            if (next == u'$' || next == u'"' || next == u'\\' || next == u'`')
                going = literal(out, word.sliced(i + 1, 1));
            else if (next != u'\n')
                going = literal(out, word.sliced(i, 2));
            i += 2;
        } else if (c == u'$' || c == u'`' || c == SettingsValue::unknown) {
            going = part(word, i, out, true);
        } else {
            going = literal(out, word.sliced(i++, 1));
        }
        if (!going)
            return false;
    }
    return unknownPart(out);
}

// $NAME, ${...}, $1 and the other parameters, $(...) and $((...)); a "$" before nothing of these
// stands for itself.
bool ShellWordExpander::dollar(QStringView word, qsizetype& i, QString& out)
{
    ++i;
    if (i >= word.size())
        return literal(out, u"$");
    const QChar c = word[i];
    const bool bourne = ShellSyntax::isBourneLike(dialect_);
    if (c == u'{' && dialect_ != Dialect::fish) {
        const qsizetype end = ShellSyntax::pastClosingBracket(word, i, u'{', u'}', dialect_);
        if (end > word.size() || word[end - 1] != u'}') {
            i = word.size();
            return unknownPart(out);
        }
        // In `${HOME}` the brace is at 1 and `end` is 7, so the slice starts at 2 and takes 7 - 1
        // - 2 = 4 characters.
        const QStringView inner = word.sliced(i + 1, end - i - 2);
        i = end;
        return braced(inner, out);
    }
    if (c == u'(') {
        i = ShellSyntax::pastClosingBracket(word, i, u'(', u')', dialect_);
        return unknownPart(out);
    }
    if (c == u'\'' && bourne) { // $'...', with escapes of its own
        for (++i; i < word.size() && word[i] != u'\''; ++i) {
            if (word[i] == u'\\')
                ++i;
        }
        i = std::min(i + 1, word.size());
        return unknownPart(out);
    }
    if (c == u'"' && bourne)
        return doubleQuoted(word, i, out);
    if (ShellSyntax::isNameStart(c))
        return named(word, i, out);
    // One digit only: `$10` is `$1` followed by a `0`, while `${10}` goes through `braced`, which
    // takes the whole number.
    if (c.isDigit() || c == u'@' || c == u'*') {
        ++i;
        const auto value = variables_.constFind(QString(c));
        return value == variables_.constEnd() ? unknownPart(out) : literal(out, *value);
    }
    if (c == u'#' || c == u'?' || c == u'$' || c == u'!' || c == u'-') {
        ++i;
        if (dialect_ == Dialect::csh) { // $?name, $#name
            while (i < word.size() && ShellSyntax::isNameChar(word[i]))
                ++i;
        }
        return unknownPart(out);
    }
    return literal(out, u"$");
}

bool ShellWordExpander::named(QStringView word, qsizetype& i, QString& out)
{
    const qsizetype start = i;
    while (i < word.size() && ShellSyntax::isNameChar(word[i]))
        ++i;
    const QString name = word.sliced(start, i - start).toString();
    // tcsh's and zsh's modifiers ($HISTFILE:h) and fish's indexes ($PATH[1]) make what a reading
    // does not.
    if ((dialect_ == Dialect::csh || dialect_ == Dialect::zsh) && i + 1 < word.size() && word[i] == u':' && word[i + 1].isLetter()) {
        // Each modifier is a colon and a letter, so `:h:t` is passed in two steps. `$PATH:/bin` is
        // not caught, as "/" is no letter.
        while (i + 1 < word.size() && word[i] == u':' && word[i + 1].isLetter())
            i += 2;
        return unknownPart(out);
    }
    if (dialect_ == Dialect::fish && i < word.size() && word[i] == u'[') {
        i = ShellSyntax::pastClosingBracket(word, i, u'[', u']', dialect_);
        return unknownPart(out);
    }
    const auto value = variables_.constFind(name);
    return value == variables_.constEnd() ? unknownPart(out) : literal(out, *value);
}

// ${NAME} and, in the Bourne shells, ${NAME:-word}, ${NAME-word}, ${NAME:=word}, ${NAME=word},
// ${NAME:+word}, ${NAME+word} and ${NAME:?word}; any other operator makes what only running tells.
bool ShellWordExpander::braced(QStringView inner, QString& out)
{
    qsizetype nameEnd = 0;
    if (!inner.isEmpty() && inner[0].isDigit()) {
        while (nameEnd < inner.size() && inner[nameEnd].isDigit())
            ++nameEnd;
    } else if (!inner.isEmpty() && ShellSyntax::isNameStart(inner[0])) {
        while (nameEnd < inner.size() && ShellSyntax::isNameChar(inner[nameEnd]))
            ++nameEnd;
    }
    if (nameEnd == 0)
        return unknownPart(out); // ${#NAME}, ${!NAME}, zsh's ${(flags)NAME}
    const QString name = inner.first(nameEnd).toString();
    const auto found = variables_.constFind(name);
    const bool isSet = found != variables_.constEnd();
    QStringView rest = inner.sliced(nameEnd);
    if (rest.isEmpty())
        return isSet ? literal(out, *found) : unknownPart(out);
    if (!ShellSyntax::isBourneLike(dialect_))
        return unknownPart(out);
    const bool colon = rest.startsWith(u':');
    if (colon)
        rest = rest.sliced(1);
    if (rest.isEmpty())
        return unknownPart(out);
    // With the colon an empty value is treated as unset: for an empty NAME, `${NAME:-x}` gives `x`
    // but `${NAME-x}` gives nothing. A value holding an unknown part is not empty, so it counts
    // and the default is not taken.
    return defaulted(name, isSet && (!colon || !found->isEmpty()), rest, out);
}

// `counts` says whether NAME is treated as set; `rest` begins with the operator and must not be
// empty. `-`, `=` and `?` give the value when it counts. The word is expanded for `-` and `=` when
// it does not, and for `+` when it does.
bool ShellWordExpander::defaulted(const QString& name, bool counts, QStringView rest, QString& out)
{
    const QChar operation = rest[0];
    const bool uses = operation == u'-' || operation == u'=' || operation == u'?';
    if (uses && counts)
        return literal(out, variables_.value(name));
    if (operation == u'?' || (operation == u'+' && !counts))
        return operation == u'?' ? unknownPart(out) : true;
    if (!uses && operation != u'+')
        return unknownPart(out); // a pattern, a length, a substring, a case change
    if (depth_ >= expansionDepthLimit)
        return unknownPart(out);
    ++depth_;
    // Marks where the word's own text begins, so that `assigned` gets just that: with `out` at
    // `/a:`, `${X:=b}` reports `b`, though `out` is now `/a:b`.
    const qsizetype before = out.size();
    const QStringView word = rest.sliced(1);
    qsizetype i = 0;
    bool going = !word.startsWith(u'~') || tilde(word, i, out);
    while (going && i < word.size())
        going = part(word, i, out, false);
    --depth_;
    // A pattern's text carries quoting backslashes, so it is not reported as a value; nor is a
    // word that `room` cut short.
    if (going && operation == u'=' && assigned && mode_ == Mode::value)
        assigned(name, out.sliced(before));
    return going;
}

bool ShellWordExpander::literal(QString& out, QStringView text)
{
    if (!text.contains(SettingsValue::unknown)) {
        if (mode_ == Mode::value) {
            if (!room(out, text.size()))
                return false;
            out += text;
            return true;
        }
        for (const QChar c : text) {
            const bool quote = isGlobCharacter(c) || c == u'\\';
            if (!room(out, quote ? 2 : 1))
                return false;
            if (quote)
                out += u'\\';
            out += c;
        }
        return true;
    }
    // A variable's value may hold unknown marks of its own. Going one character at a time sends
    // each mark through `unknownPart`, which merges neighbours and writes "*" in a pattern. The
    // inner `literal` gets one known character, so it recurses no further.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text[i] == SettingsValue::unknown ? unknownPart(out) : literal(out, text.sliced(i, 1))))
            return false;
    }
    return true;
}

bool ShellWordExpander::unknownPart(QString& out)
{
    if (mode_ == Mode::value) {
        if (out.endsWith(SettingsValue::unknown))
            return true;
        if (!room(out, 1))
            return false;
        out += SettingsValue::unknown;
        return true;
    }
    // A quoted "*" is a character of the name, not a wildcard: `'*'$(x)` gives `\**`, while
    // `*$(x)` stays `*`.
    if (out.endsWith(u'*') && !out.endsWith(QLatin1String("\\*")))
        return true;
    if (!room(out, 1))
        return false;
    out += u'*';
    return true;
}

bool ShellWordExpander::room(const QString& out, qsizetype more)
{
    if (overflow_ || (budget_ && budget_->exhausted))
        return false;
    // A value of exactly 65536 characters still fits. The limit is tested before the charge, so
    // text refused here spends no budget.
    if (out.size() + more > ShellStartupText::valueLimit) {
        overflow_ = true;
        return false;
    }
    // The charge is taken even when it does not fit. With 3 left, 3 characters pass and the next
    // one sets `exhausted`, which everything else that shares the budget sees too.
    if (budget_ && (budget_->output -= more) < 0) {
        budget_->exhausted = true;
        return false;
    }
    return true;
}
