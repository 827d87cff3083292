/*
 * Splits a startup file's text into simple commands and finds the loops among them, without
 * running anything. lex() makes the list of commands, closing() pairs each block's opening command
 * with its end, and loopAt() uses both to describe the loop that starts at one command. The three
 * must be called in that order, with the same dialect, since closing() and Loop speak of commands
 * by their index in that one list. noCommand stands for a missing index throughout. Words keep
 * their quotes, so that a quoted "(" is not taken for a bracket.
 */
#include "NimbraCore/Platform/Desktop/Shell/ShellCommands.h"

#include "NimbraCore/Platform/Desktop/Shell/ShellSyntax.h"

#include <QChar>
#include <QStringList>

#include <algorithm>
#include <iterator>

namespace {

using ShellCommands::noCommand;
using ShellCommands::Words;
using ShellStartupText::Dialect;

// One pass over the text, where the last element of `commands` is the command being filled. Each
// branch either handles the character and goes on, or sets `end` past a piece (a quoted text, a
// substitution, one character) that is added to the word whole.
std::vector<Words> lexedCommands(QStringView text, Dialect dialect)
{
    std::vector<Words> commands(1);
    QString word;
    bool inWord = false;
    const auto endWord = [&] {
        if (inWord)
            commands.back().push_back(word);
        word.clear();
        inWord = false;
    };
    // A new command is begun only when the current one has words, so blank lines, ";;" and the
    // second "&" of "&&" leave no empty commands behind.
    const auto endCommand = [&] {
        endWord();
        if (!commands.back().empty())
            commands.emplace_back();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        qsizetype end = i + 1;
        if (c == u'\\') {
            // A backslash before a line's end vanishes with it and does not end the word: "ab\"
            // followed by a line "cd" is the one word "abcd".
            if (i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i; // a continued line
                continue;
            }
            end = std::min(i + 2, text.size());
        } else if (c == u'\'' || c == u'"') {
            end = ShellSyntax::pastClosingQuote(text, i, dialect);
        } else if (c == u'`') {
            end = ShellSyntax::pastClosingBacktick(text, i);
        } else if (c == u'$' && i + 1 < text.size() && (text[i + 1] == u'(' || text[i + 1] == u'{')) {
            const QChar opening = text[i + 1];
            // The scan starts at the bracket, one past the "$", and the whole substitution stays
            // in the word: blanks, pipes and semicolons inside "$(ls a | sort)" split nothing
            // here.
            end = ShellSyntax::pastClosingBracket(text, i + 1, opening, opening == u'(' ? u')' : u'}', dialect);
        } else if (c == u'(' && dialect == Dialect::fish) {
            end = ShellSyntax::pastClosingBracket(text, i, u'(', u')', dialect); // a command's output
        } else if (c == u'#' && !inWord) {
            const qsizetype lineEnd = text.indexOf(u'\n', i);
            // Stops one short of the line's end, so that the loop's own step lands on the newline
            // and it ends the command as usual. A "#" inside a word, as in "a#b", begins no
            // comment.
            i = (lineEnd < 0 ? text.size() : lineEnd) - 1;
            continue;
        } else if (c == u' ' || c == u'\t' || c == u'\r') {
            endWord();
            continue;
        } else if (c == u'|' && !(i + 1 < text.size() && text[i + 1] == u'|')) {
            // The pipe gets an element of its own and a fresh command follows it: "a | b" becomes
            // {a}, {|}, {b}. readLoopInput() counts on this spacing when it steps back two at a
            // time.
            endCommand();
            commands.back().push_back(ShellCommands::pipe);
            commands.emplace_back();
            continue;
        } else if (c == u'\n' || c == u';' || c == u'&' || c == u'|') {
            endCommand();
            // Only "||" gets here with a "|", as a single one was taken above, so its second
            // character is skipped; otherwise it would be read as a pipe.
            i += c == u'|' ? 1 : 0;
            continue;
        } else if ((c == u'(' || c == u')') && dialect != Dialect::fish) {
            // The bracket ends the word before it, so "<(ls)" becomes the four words "<", "(",
            // "ls" and ")", which is the form readLoopInput() looks for.
            endWord();
            commands.back().push_back(QString(c));
            continue;
        }
        // Pieces that touch join into one word: a"b c"d stays one word with its quotes. The index
        // moves to the last character taken, as the loop's step adds one.
        word += text.sliced(i, end - i);
        inWord = true;
        i = end - 1;
    }
    endCommand();
    // endCommand() leaves an empty command at the back, whether or not the text ended in a
    // separator, so exactly that one is removed; for empty text the result is empty.
    commands.pop_back();
    return commands;
}

// Moves reserved words at a command's start into commands of their own: "do source $f" becomes
// {do}, {source $f}, and "if ! test x" becomes {if}, {!}, {test x}.
std::vector<Words> withLeadingWordsApart(std::vector<Words> commands)
{
    std::vector<Words> out;
    out.reserve(commands.size());
    for (Words& words : commands) {
        size_t i = 0;
        // The last word is never split off, so what remains has at least one word and a lone
        // "done" passes through unchanged.
        while (i + 1 < words.size() && ShellCommands::isBourneLeadingWord(words[i]))
            out.push_back({words[i++]});
        if (i == 0)
            out.push_back(std::move(words));
        else
            out.emplace_back(std::make_move_iterator(words.begin() + qsizetype(i)), std::make_move_iterator(words.end()));
    }
    return out;
}

// The first word of a fish command past the words that only prefix it.
QString fishFirstWord(const Words& words)
{
    for (const QString& word : words) {
        if (word != QLatin1String("and") && word != QLatin1String("or") && word != QLatin1String("not")
            && word != QLatin1String("command") && word != QLatin1String("builtin"))
            return word;
    }
    return {};
}

// Whether the command opens (1) or closes (-1) a block whose end a loop's body is found by.
int blockStep(const Words& words, Dialect dialect)
{
    if (words.empty())
        return 0;
    // All the Bourne loops share `do` and `done`, so these are enough; `if` and `fi` have their
    // own words and cannot upset the pairing.
    if (ShellSyntax::isBourneLike(dialect))
        return words[0] == QLatin1String("do") ? 1 : words[0] == QLatin1String("done") ? -1 : 0;
    if (dialect == Dialect::csh)
        return words[0] == QLatin1String("foreach") || words[0] == QLatin1String("while") ? 1
            : words[0] == QLatin1String("end")                                            ? -1
                                                                                          : 0;
    if (words[0] == QLatin1String("else"))
        return 0; // "else if" opens nothing
    // In fish the same `end` closes all of these blocks, so each opener must be counted: with `if`
    // left out, the `end` of an `if` inside a `for` would be taken as the end of the loop.
    static const QStringList openers = {QStringLiteral("if"),       QStringLiteral("while"), QStringLiteral("for"),
                                        QStringLiteral("function"), QStringLiteral("begin"), QStringLiteral("switch")};
    const QString first = fishFirstWord(words);
    return openers.contains(first) ? 1 : first == QLatin1String("end") ? -1 : 0;
}

// The command `}` that closes the command `{` at `open`; noCommand for none.
size_t closingBrace(const std::vector<Words>& commands, size_t open)
{
    int depth = 0;
    for (size_t i = open; i < commands.size(); ++i) {
        // A brace counts only as a whole command, which is how lex() leaves one that begins a
        // command; a "{" among a command's arguments is passed over.
        if (commands[i].size() != 1)
            continue;
        if (commands[i][0] == QLatin1String("{"))
            ++depth;
        else if (commands[i][0] == QLatin1String("}") && --depth == 0)
            return i;
    }
    return noCommand;
}

// zsh's glob qualifiers, "(N)" after a pattern, say which names match: left out, what matches
// is read either way.
Words withoutGlobQualifiers(Words::const_iterator begin, Words::const_iterator end)
{
    Words list;
    int depth = 0;
    for (auto it = begin; it != end; ++it) {
        if (*it == QLatin1String("("))
            ++depth;
        else if (*it == QLatin1String(")"))
            depth = std::max(depth - 1, 0);
        else if (depth == 0)
            list.push_back(*it);
    }
    return list;
}

// The index of the ")" that closes the "(" at `open` among the words; noCommand for none.
size_t closingBracketWord(const Words& words, size_t open)
{
    int depth = 0;
    for (size_t i = open; i < words.size(); ++i) {
        if (words[i] == QLatin1String("("))
            ++depth;
        else if (words[i] == QLatin1String(")") && --depth == 0)
            return i;
    }
    return noCommand;
}

// The body of a Bourne shell's loop whose header is the command `at`: `do ... done`, `{ ... }`,
// or in zsh the one command that follows.
bool bourneBody(const std::vector<Words>& commands, const std::vector<size_t>& closing, size_t at, Dialect dialect,
                ShellCommands::Loop& loop)
{
    // A header at the end of the text has nothing after it to be its body.
    if (at + 1 >= commands.size())
        return false;
    const Words& next = commands[at + 1];
    size_t end = noCommand;
    if (next == Words{QStringLiteral("do")})
        end = closing[at + 1];
    else if (next == Words{QStringLiteral("{")})
        end = closingBrace(commands, at + 1);
    else if (dialect == Dialect::zsh && !next.empty() && next[0] != ShellCommands::pipe)
        end = at + 1;
    if (end == noCommand)
        return false;
    // A block's end lies at least one command past its opener, so `end` equals at + 1 only for
    // zsh's single command. With the header at 0, `do` at 1 and `done` at 3, the body is [2, 3)
    // and `last` is 3; for a single command at 1 the body is [1, 2) and `last` is 1.
    const bool oneCommand = end == at + 1;
    loop.bodyBegin = oneCommand ? at + 1 : at + 2;
    loop.bodyEnd = oneCommand ? at + 2 : end;
    loop.last = end;
    return true;
}

// Checks the header word by word, then finds the body in the way its dialect writes it. A header
// whose list is in no known form, or whose block is never closed, gives no loop.
std::optional<ShellCommands::Loop> forLoopAt(const std::vector<Words>& commands, const std::vector<size_t>& closing,
                                             size_t at, Dialect dialect)
{
    const Words& words = commands[at];
    const QLatin1String keyword(dialect == Dialect::csh ? "foreach" : "for");
    if (words.size() < 2 || words[0] != keyword || !ShellCommands::isShellName(words[1]))
        return std::nullopt;
    ShellCommands::Loop loop{words[1], {}, true, false, {}, at + 1, noCommand, {}, at};
    if (words.size() == 2 && ShellSyntax::isBourneLike(dialect)) {
        loop.listed = false; // `for name`: the arguments, which no startup file has
    } else if (words.size() > 2 && words[2] == QLatin1String("in") && dialect != Dialect::csh) {
        loop.list = withoutGlobQualifiers(words.begin() + 3, words.end());
    } else if (words.size() > 2 && words[2] == QLatin1String("(") && (dialect == Dialect::zsh || dialect == Dialect::csh)) {
        const size_t close = closingBracketWord(words, 2);
        if (close == noCommand)
            return std::nullopt;
        loop.list = withoutGlobQualifiers(words.begin() + 3, words.begin() + qsizetype(close));
        loop.inlineBody.assign(words.begin() + qsizetype(close) + 1, words.end());
    } else {
        return std::nullopt;
    }
    // The body is in the header's own command, so `last` stays at `at` and bodyEnd stays
    // noCommand: look at inlineBody before using the range.
    if (!loop.inlineBody.empty() && dialect == Dialect::zsh)
        return loop; // zsh's `for f (words) command`
    if (ShellSyntax::isBourneLike(dialect))
        return bourneBody(commands, closing, at, dialect, loop) ? std::optional(loop) : std::nullopt;
    // In fish and csh the header itself opens the block, so its own entry in `closing` is the end.
    loop.bodyEnd = closing[at];
    loop.last = loop.bodyEnd;
    return loop.bodyEnd == noCommand ? std::nullopt : std::optional(loop);
}

// What feeds a `while read` loop: `done < <(command)`, `done <<< "$(command)"` after it, or
// `command | while` before it; the words of that command, none where it is no command.
std::optional<Words> readLoopInput(const std::vector<Words>& commands, size_t at, size_t done, Dialect dialect)
{
    // A redirection after `done` is a command of its own, since lex() sets `done` apart. It is
    // asked first and settles the answer: a loop fed from a plain file gets none, even if a pipe
    // stands before it.
    if (done + 1 < commands.size() && !commands[done + 1].empty() && commands[done + 1][0].startsWith(u'<')) {
        const Words& redirect = commands[done + 1];
        const auto open = std::find(redirect.begin(), redirect.end(), QStringLiteral("("));
        if (open != redirect.end()) {
            const size_t close = closingBracketWord(redirect, size_t(open - redirect.begin()));
            // Without a closing bracket the rest of the redirection's words are taken as the
            // command.
            return Words(open + 1, close == noCommand ? redirect.end() : redirect.begin() + qsizetype(close));
        }
        for (const QString& word : redirect) {
            // The command may touch the "<<<" or stand as the next word, so both forms are tried.
            const QString herestring = word.startsWith(QLatin1String("<<<")) ? word.mid(3) : word;
            if (const std::optional<QString> inner = ShellCommands::substitutedCommand(herestring, dialect)) {
                const std::vector<Words> lexed = ShellCommands::lex(*inner, dialect);
                return lexed.empty() ? std::nullopt : std::optional(lexed.front());
            }
        }
        return std::nullopt;
    }
    if (at < 2 || commands[at - 1] != Words{ShellCommands::pipe})
        return std::nullopt;
    size_t first = at - 2;
    // Goes back to the start of the pipeline: in "find ~/x | sort | while read f" the `while` is
    // at 4, `first` goes from 2 to 0, and the words of `find` are returned. The commands between
    // are not looked at.
    while (first >= 2 && commands[first - 1] == Words{ShellCommands::pipe})
        first -= 2;
    return commands[first];
}

// After lex() the header is three commands, `while`, the `read` with its options and names, and
// `do`, so the body starts at at + 3. Only a condition that is one `read` command fits, and only
// the first name it reads becomes the loop's.
std::optional<ShellCommands::Loop> whileReadAt(const std::vector<Words>& commands, const std::vector<size_t>& closing,
                                               size_t at, Dialect dialect)
{
    if (!ShellSyntax::isBourneLike(dialect) || commands[at] != Words{QStringLiteral("while")} || at + 2 >= commands.size()
        || commands[at + 2] != Words{QStringLiteral("do")} || closing[at + 2] == noCommand)
        return std::nullopt;
    const Words& read = commands[at + 1];
    size_t i = 0;
    while (i < read.size() && ShellCommands::assignmentWord(read[i]))
        ++i; // IFS= read
    if (i >= read.size() || read[i] != QLatin1String("read"))
        return std::nullopt;
    i = ShellCommands::readNamesStart(read, i + 1);
    if (i >= read.size() || !ShellCommands::isShellName(read[i]))
        return std::nullopt;
    ShellCommands::Loop loop{read[i], {}, false, false, {}, at + 3, closing[at + 2], {}, closing[at + 2]};
    if (std::optional<Words> input = readLoopInput(commands, at, loop.bodyEnd, dialect)) {
        loop.listed = true;
        loop.fromListing = true;
        loop.listing = std::move(*input);
    }
    // Takes the redirection into the loop even when no listing was found in it, so that a caller
    // going on after `last` does not meet it as a command.
    if (loop.bodyEnd + 1 < commands.size() && !commands[loop.bodyEnd + 1].empty() && commands[loop.bodyEnd + 1][0].startsWith(u'<'))
        loop.last = loop.bodyEnd + 1;
    return loop;
}

} // namespace

namespace ShellCommands {

std::vector<Words> lex(QStringView text, Dialect dialect)
{
    std::vector<Words> commands = lexedCommands(text, dialect);
    return ShellSyntax::isBourneLike(dialect) ? withLeadingWordsApart(std::move(commands)) : commands;
}

std::vector<size_t> closing(const std::vector<Words>& commands, Dialect dialect)
{
    // `open` is a stack, so an end pairs with the innermost block still open. An end with no
    // opener is ignored, and an opener with no end keeps noCommand, which the loop readers treat
    // as no loop.
    std::vector<size_t> closing(commands.size(), noCommand);
    std::vector<size_t> open;
    for (size_t i = 0; i < commands.size(); ++i) {
        const int step = blockStep(commands[i], dialect);
        if (step > 0) {
            open.push_back(i);
        } else if (step < 0 && !open.empty()) {
            closing[open.back()] = i;
            open.pop_back();
        }
    }
    return closing;
}

// The Bourne shells' reserved words that begin a command and may have another after them on the
// same line ("then . ~/x", "do source $f"): each is set apart as a command of its own, so that a
// loop's header and its `do` and `done` stand alone.
bool isBourneLeadingWord(const QString& word)
{
    static const QStringList words = {QStringLiteral("then"), QStringLiteral("else"),  QStringLiteral("elif"),
                                      QStringLiteral("do"),   QStringLiteral("if"),    QStringLiteral("while"),
                                      QStringLiteral("until"), QStringLiteral("!"),    QStringLiteral("fi"),
                                      QStringLiteral("done"), QStringLiteral("esac"),  QStringLiteral("time"),
                                      QStringLiteral("{"),    QStringLiteral("}")};
    return words.contains(word);
}

bool isShellName(const QString& word)
{
    // The empty check must come first, as word[0] is read next.
    return !word.isEmpty() && ShellSyntax::isNameStart(word[0]) && std::all_of(word.begin(), word.end(), ShellSyntax::isNameChar);
}

std::optional<Loop> loopAt(const std::vector<Words>& commands, const std::vector<size_t>& closing, size_t at, Dialect dialect)
{
    if (std::optional<Loop> loop = forLoopAt(commands, closing, at, dialect))
        return loop;
    return whileReadAt(commands, closing, at, dialect);
}

std::optional<QString> substitutedCommand(const QString& word, Dialect dialect)
{
    QStringView text(word);
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        text = text.sliced(1, text.size() - 2);
    // The bracket opened at the start must close at the very end: "$(ls a)$(ls b)" or "$(ls)/x" is
    // more than one command's output and is refused. "$((" is arithmetic.
    if (text.startsWith(u"$(") && !text.startsWith(u"$((")
        && ShellSyntax::pastClosingBracket(text, 1, u'(', u')', dialect) == text.size() && text.endsWith(u')'))
        return text.sliced(2, text.size() - 3).toString();
    if (text.size() >= 2 && text.startsWith(u'`') && ShellSyntax::pastClosingBacktick(text, 0) == text.size()
        && text.endsWith(u'`'))
        return text.sliced(1, text.size() - 2).toString();
    if (dialect == Dialect::fish && text.startsWith(u'(')
        && ShellSyntax::pastClosingBracket(text, 0, u'(', u')', dialect) == text.size() && text.endsWith(u')'))
        return text.sliced(1, text.size() - 2).toString();
    return std::nullopt;
}

// Splits at the first "=", so later ones belong to the value: "A=b=c" gives the name "A" and the
// value "b=c".
std::optional<AssignmentWord> assignmentWord(const QString& word)
{
    const qsizetype equals = word.indexOf(u'=');
    if (equals <= 0 || !ShellSyntax::isNameStart(word[0]))
        return std::nullopt;
    const bool appends = word[equals - 1] == u'+';
    // The "+" of "+=" is not part of the name: in "PATH+=x" the "=" is at 5, characters 1 to 3 are
    // checked and the name is the first 4.
    for (qsizetype i = 1; i < equals - (appends ? 1 : 0); ++i) {
        if (!ShellSyntax::isNameChar(word[i]))
            return std::nullopt; // a[1]=, or no assignment at all
    }
    return AssignmentWord{word.left(equals - (appends ? 1 : 0)), word.mid(equals + 1), appends};
}

size_t readNamesStart(const Words& words, size_t at)
{
    while (at < words.size() && words[at].startsWith(u'-') && words[at].size() > 1) {
        const QChar option = words[at].back();
        // In a cluster the last letter decides: "-r" moves one word on, while "-d x" and "-rd x"
        // move two. The result can therefore lie past the end of the words, and callers must check
        // it.
        at += QStringLiteral("adinNptu").contains(option) && option != words[at][0] ? 2 : 1;
    }
    return at;
}

} // namespace ShellCommands
