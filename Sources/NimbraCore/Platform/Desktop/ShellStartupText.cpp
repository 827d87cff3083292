#include "NimbraCore/Platform/Desktop/ShellStartupText.h"

#include "NimbraCore/Platform/Desktop/ShellWordList.h"

#include <QChar>
#include <QStringList>

#include <algorithm>
#include <iterator>

namespace ShellStartupText {

namespace {

using Words = std::vector<QString>;

// Startup files nest an expansion in another's default a level or two deep; a word nested deeper
// is no one's settings, and reading it is left before its depth costs the stack or the time.
constexpr int expansionDepthLimit = 16;
// Settings nest a loop in a loop at most; one nested deeper is read as plain commands.
constexpr int loopDepthLimit = 8;
constexpr size_t noCommand = size_t(-1);

bool isBourneLike(Dialect dialect)
{
    return dialect == Dialect::bourne || dialect == Dialect::zsh;
}

bool isNameStart(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || (c >= u'0' && c <= u'9');
}

// The index just past the quote that closes the one at `open`; text.size() when none does.
qsizetype pastClosingQuote(QStringView text, qsizetype open, Dialect dialect)
{
    const QChar quote = text[open];
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        if (text[i] == quote)
            return i + 1;
        // Only fish escapes inside single quotes; double quotes escape in every dialect.
        if (text[i] == u'\\' && (quote == u'"' || dialect == Dialect::fish))
            ++i;
    }
    return text.size();
}

// The index just past the bracket that closes the one at `open`, quotes inside skipped.
qsizetype pastClosingBracket(QStringView text, qsizetype open, QChar opening, QChar closing, Dialect dialect)
{
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"') {
            i = pastClosingQuote(text, i, dialect) - 1;
        } else if (c == u'\\') {
            ++i;
        } else if (c == opening) {
            ++depth;
        } else if (c == closing && --depth == 0) {
            return i + 1;
        }
    }
    return text.size();
}

// The simple commands of the text, each as its words with their quotes; "(" and ")" of the
// Bourne and C shells stand as words of their own, which is how a function's header is seen.
std::vector<Words> lexCommands(QStringView text, Dialect dialect)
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
    const auto endCommand = [&] {
        endWord();
        if (!commands.back().empty())
            commands.emplace_back();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        qsizetype end = i + 1;
        if (c == u'\\') {
            if (i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i; // a continued line
                continue;
            }
            end = std::min(i + 2, text.size());
        } else if (c == u'\'' || c == u'"') {
            end = pastClosingQuote(text, i, dialect);
        } else if (c == u'`') {
            end = text.indexOf(u'`', i + 1) < 0 ? text.size() : text.indexOf(u'`', i + 1) + 1;
        } else if (c == u'$' && i + 1 < text.size() && (text[i + 1] == u'(' || text[i + 1] == u'{')) {
            const QChar opening = text[i + 1];
            end = pastClosingBracket(text, i + 1, opening, opening == u'(' ? u')' : u'}', dialect);
        } else if (c == u'#' && !inWord) {
            const qsizetype lineEnd = text.indexOf(u'\n', i);
            i = (lineEnd < 0 ? text.size() : lineEnd) - 1;
            continue;
        } else if (c == u' ' || c == u'\t' || c == u'\r') {
            endWord();
            continue;
        } else if (c == u'\n' || c == u';' || c == u'&' || c == u'|') {
            endCommand();
            continue;
        } else if ((c == u'(' || c == u')') && dialect != Dialect::fish) {
            endWord();
            commands.back().push_back(QString(c));
            continue;
        }
        word += text.sliced(i, end - i);
        inWord = true;
        i = end - 1;
    }
    endCommand();
    commands.pop_back();
    return commands;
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

std::vector<Words> withLeadingWordsApart(std::vector<Words> commands)
{
    std::vector<Words> out;
    out.reserve(commands.size());
    for (Words& words : commands) {
        size_t i = 0;
        while (i + 1 < words.size() && isBourneLeadingWord(words[i]))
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
    if (isBourneLike(dialect))
        return words[0] == QLatin1String("do") ? 1 : words[0] == QLatin1String("done") ? -1 : 0;
    if (dialect == Dialect::csh)
        return words[0] == QLatin1String("foreach") || words[0] == QLatin1String("while") ? 1
            : words[0] == QLatin1String("end")                                            ? -1
                                                                                          : 0;
    if (words[0] == QLatin1String("else"))
        return 0; // "else if" opens nothing
    static const QStringList openers = {QStringLiteral("if"),       QStringLiteral("while"), QStringLiteral("for"),
                                        QStringLiteral("function"), QStringLiteral("begin"), QStringLiteral("switch")};
    const QString first = fishFirstWord(words);
    return openers.contains(first) ? 1 : first == QLatin1String("end") ? -1 : 0;
}

// For each command that opens a block, the index of the one that closes it (noCommand for none),
// found in one pass.
std::vector<size_t> closingCommands(const std::vector<Words>& commands, Dialect dialect)
{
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

bool isShellName(const QString& word)
{
    return !word.isEmpty() && isNameStart(word[0]) && std::all_of(word.begin(), word.end(), isNameChar);
}

// A loop of a list: its variable, the words of its list as written, and its body.
struct Loop {
    QString name;
    Words list;
    size_t bodyBegin = 0;
    size_t bodyEnd = 0; // the command that closes it
};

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

// `for name in words` and zsh's `for name (words)`, with a body of `do ... done`; fish's
// `for name in words ... end`; tcsh's `foreach name (words) ... end`.
std::optional<Loop> loopAt(const std::vector<Words>& commands, const std::vector<size_t>& closing, size_t at,
                           Dialect dialect)
{
    const Words& words = commands[at];
    const QLatin1String keyword(dialect == Dialect::csh ? "foreach" : "for");
    if (words.size() < 3 || words[0] != keyword || !isShellName(words[1]))
        return std::nullopt;
    Loop loop{words[1], {}, at + 1, noCommand};
    const bool listed = words[2] == QLatin1String("in") && dialect != Dialect::csh;
    const bool bracketed = words[2] == QLatin1String("(") && words.back() == QLatin1String(")")
        && (dialect == Dialect::zsh || dialect == Dialect::csh);
    if (!listed && !bracketed)
        return std::nullopt;
    loop.list = withoutGlobQualifiers(words.begin() + 3, bracketed ? words.end() - 1 : words.end());
    if (isBourneLike(dialect)) {
        if (at + 1 >= commands.size() || commands[at + 1] != Words{QStringLiteral("do")})
            return std::nullopt;
        loop.bodyBegin = at + 2;
        loop.bodyEnd = closing[at + 1];
    } else {
        loop.bodyEnd = closing[at];
    }
    if (loop.bodyEnd == noCommand)
        return std::nullopt;
    return loop;
}

class WordExpander {
public:
    // `pattern`: the word is a glob, whose characters that stand for themselves are quoted with "\"
    // in what it gives (ShellWordList).
    WordExpander(Dialect dialect, const Variables& variables, bool pattern = false)
        : dialect_(dialect), variables_(variables), pattern_(pattern)
    {
    }

    std::optional<QString> expand(QStringView word)
    {
        QString out;
        qsizetype i = 0;
        if (word.startsWith(u'~')) {
            const qsizetype slash = word.indexOf(u'/');
            if ((slash < 0 ? word.size() : slash) != 1 || !variables_.contains(QStringLiteral("HOME")))
                return std::nullopt; // another user's home, or none known
            literal(out, variables_.value(QStringLiteral("HOME")));
            i = 1;
        }
        while (i < word.size()) {
            if (out.size() > valueLimit || !expandPart(word, i, out))
                return std::nullopt;
        }
        return out.size() > valueLimit ? std::nullopt : std::optional<QString>(out);
    }

private:
    bool expandPart(QStringView word, qsizetype& i, QString& out)
    {
        const QChar c = word[i];
        if (c == u'\'')
            return singleQuoted(word, i, out);
        if (c == u'"')
            return doubleQuoted(word, i, out);
        if (c == u'\\') {
            if (i + 1 < word.size())
                literal(out, word[i + 1]);
            i += 2;
            return true;
        }
        if (c == u'$')
            return dollar(word, i, out);
        if (pattern_ && (c == u'*' || c == u'?' || c == u'[' || c == u']')) {
            out += c;
            ++i;
            return true;
        }
        if (c == u'`' || c == u'*' || c == u'?' || c == u'[' || c == u'{' || c == u'(')
            return false; // a command's output, a glob or a brace expansion
        out += c;
        ++i;
        return true;
    }

    // Text that stands for itself; in a pattern, its glob characters are quoted.
    void literal(QString& out, QChar c) const
    {
        if (pattern_ && (c == u'*' || c == u'?' || c == u'[' || c == u']' || c == u'\\'))
            out += u'\\';
        out += c;
    }

    void literal(QString& out, QStringView text) const
    {
        for (const QChar c : text)
            literal(out, c);
    }

    bool singleQuoted(QStringView word, qsizetype& i, QString& out) const
    {
        for (++i; i < word.size(); ++i) {
            if (word[i] == u'\'')
                return ++i, true;
            if (dialect_ == Dialect::fish && word[i] == u'\\' && i + 1 < word.size()
                && (word[i + 1] == u'\'' || word[i + 1] == u'\\'))
                ++i;
            literal(out, word[i]);
        }
        return false;
    }

    bool doubleQuoted(QStringView word, qsizetype& i, QString& out)
    {
        for (++i; i < word.size();) {
            const QChar c = word[i];
            if (c == u'"')
                return ++i, true;
            if (out.size() > valueLimit)
                return false;
            if (c == u'\\' && i + 1 < word.size() && dialect_ != Dialect::csh) {
                const QChar next = word[i + 1];
                if (next == u'$' || next == u'"' || next == u'\\' || next == u'`')
                    literal(out, next);
                else if (next != u'\n')
                    literal(out, QString(c) + next);
                i += 2;
            } else if (c == u'$') {
                if (!dollar(word, i, out))
                    return false;
            } else if (c == u'`') {
                return false;
            } else {
                literal(out, c);
                ++i;
            }
        }
        return false;
    }

    // $NAME, ${NAME} and, in the Bourne shells, ${NAME:-word}, ${NAME-word}, ${NAME:=word},
    // ${NAME=word}, ${NAME:+word} and ${NAME+word}.
    bool dollar(QStringView word, qsizetype& i, QString& out)
    {
        ++i;
        if (i < word.size() && word[i] == u'{' && dialect_ != Dialect::fish) {
            const qsizetype end = pastClosingBracket(word, i, u'{', u'}', dialect_);
            if (end > word.size() || word[end - 1] != u'}')
                return false;
            const QStringView inner = word.sliced(i + 1, end - i - 2);
            i = end;
            return braced(inner, out);
        }
        const qsizetype start = i;
        while (i < word.size() && isNameChar(word[i]))
            ++i;
        if (i == start || !isNameStart(word[start]))
            return false; // $(...), $1, $$, $'...', $?name
        if (dialect_ == Dialect::csh && i + 1 < word.size() && word[i] == u':' && word[i + 1].isLetter())
            return false; // a modifier such as :h
        const auto value = variables_.constFind(word.sliced(start, i - start).toString());
        if (value == variables_.constEnd())
            return false;
        literal(out, *value);
        return true;
    }

    bool braced(QStringView inner, QString& out)
    {
        qsizetype nameEnd = 0;
        while (nameEnd < inner.size() && isNameChar(inner[nameEnd]))
            ++nameEnd;
        if (nameEnd == 0 || !isNameStart(inner[0]))
            return false;
        const auto found = variables_.constFind(inner.first(nameEnd).toString());
        const bool isSet = found != variables_.constEnd();
        QStringView rest = inner.sliced(nameEnd);
        if (rest.isEmpty()) {
            if (!isSet)
                return false;
            literal(out, *found);
            return true;
        }
        if (!isBourneLike(dialect_))
            return false;
        const bool colon = rest.startsWith(u':');
        if (colon)
            rest = rest.sliced(1);
        if (rest.isEmpty())
            return false;
        const QChar operation = rest[0];
        const bool counts = isSet && (!colon || !found->isEmpty());
        if (operation == u'-' || operation == u'=') {
            if (counts)
                return literal(out, *found), true;
        } else if (operation == u'+') {
            if (!counts)
                return true;
        } else {
            return false; // a pattern, a length, a substring: none of them read here
        }
        if (depth_ >= expansionDepthLimit)
            return false;
        ++depth_;
        const std::optional<QString> alternative = expand(rest.sliced(1));
        --depth_;
        if (!alternative)
            return false;
        out += *alternative;
        return true;
    }

    Dialect dialect_;
    const Variables& variables_;
    bool pattern_;
    int depth_ = 0; // the expansions being expanded around the current one
};

// NAME=value as a word at a command's start: the name, and the value as written.
std::optional<std::pair<QString, QString>> assignmentWord(const QString& word)
{
    const qsizetype equals = word.indexOf(u'=');
    if (equals <= 0 || !isNameStart(word[0]))
        return std::nullopt;
    for (qsizetype i = 1; i < equals; ++i) {
        if (!isNameChar(word[i]))
            return std::nullopt; // NAME+=, a[1]=, or no assignment at all
    }
    return std::pair{word.left(equals), word.mid(equals + 1)};
}

// A name as an alias or function is typed: no quotes, expansions, slashes or blanks in it.
bool isDefinableName(const QString& name)
{
    static const QString refused = QStringLiteral("'\"$`\\/=(){}<>|&; \t");
    return !name.isEmpty() && std::none_of(name.begin(), name.end(), [](QChar c) { return refused.contains(c); });
}

// The words of a loop's list that a variable's value makes: fish's and tcsh's lists are held
// joined by blanks, and bash splits an unquoted expansion at them; zsh does not.
bool splitsFields(const QString& raw, Dialect dialect)
{
    return dialect != Dialect::zsh && raw.contains(u'$') && !raw.contains(u'"') && !raw.contains(u'\'')
        && !raw.contains(u'\\');
}

QStringList blankSeparated(const QString& text)
{
    QStringList fields;
    for (const QString& part : text.split(u' ', Qt::SkipEmptyParts))
        fields += part.split(u'\t', Qt::SkipEmptyParts);
    return fields;
}

class StartupReader {
public:
    StartupReader(Dialect dialect, Variables& variables, const Hooks& hooks, Budget& budget)
        : dialect_(dialect), variables_(variables), hooks_(hooks), budget_(budget)
    {
    }

    void run(const std::vector<Words>& commands)
    {
        const std::vector<size_t> closing = closingCommands(commands, dialect_);
        runRange(commands, closing, 0, commands.size(), 0);
    }

    std::vector<Assignment> assignments;

private:
    void runRange(const std::vector<Words>& commands, const std::vector<size_t>& closing, size_t begin, size_t end,
                  int loops)
    {
        for (size_t i = begin; i < end; ++i) {
            if (!spendCommand())
                return;
            if (!inFunction() && loops < loopDepthLimit) {
                if (const std::optional<Loop> loop = loopAt(commands, closing, i, dialect_); loop && loop->bodyEnd < end) {
                    runLoop(commands, closing, *loop, loops + 1);
                    i = loop->bodyEnd;
                    continue;
                }
            }
            command(commands[i]);
        }
    }

    // The body once for each word of the list, as the shell runs it; once more with the variable
    // unknown when the list holds a word that cannot be told or makes none. Each pass costs a
    // command, so that a loop of an empty body (fish allows one) cannot run a list inside it, and
    // the folder its glob reads, once for each word of its own list without end.
    void runLoop(const std::vector<Words>& commands, const std::vector<size_t>& closing, const Loop& loop, int loops)
    {
        bool unknown = false;
        const QStringList items = listItems(loop.list, unknown);
        for (const QString& item : items) {
            if (!spendCommand())
                return;
            variables_.insert(loop.name, item);
            runRange(commands, closing, loop.bodyBegin, loop.bodyEnd, loops);
        }
        if (unknown || items.isEmpty()) {
            variables_.remove(loop.name);
            runRange(commands, closing, loop.bodyBegin, loop.bodyEnd, loops);
        }
    }

    // More words than a list makes in anyone's settings pass the reading's bounds: the reading stops.
    QStringList listItems(const Words& list, bool& unknown)
    {
        const ShellWordList::FolderEntries entries = [this](const QString& folder) { return listedFolder(folder); };
        QStringList items;
        for (const QString& raw : list) {
            for (const QString& word : ShellWordList::braceAlternatives(raw)) {
                const std::optional<QString> pattern = WordExpander(dialect_, variables_, true).expand(word);
                if (!pattern) {
                    unknown = true;
                    continue;
                }
                const QStringList fields = splitsFields(word, dialect_) ? blankSeparated(*pattern) : QStringList{*pattern};
                for (const QString& field : fields) {
                    items += ShellWordList::isGlob(field) ? ShellWordList::globbed(field, entries)
                                                          : QStringList{ShellWordList::unescaped(field)};
                }
                if (items.size() > ShellWordList::mostWords) {
                    budget_.exhausted = true;
                    return {};
                }
            }
        }
        return items;
    }

    // A folder a glob lists costs a command, and its names what values of that length would: a
    // glob of several levels lists a folder for each match of the level before.
    QStringList listedFolder(const QString& folder)
    {
        if (!hooks_.folderEntries || !spendCommand())
            return {};
        QStringList names = hooks_.folderEntries(folder);
        for (const QString& name : names)
            budget_.output -= name.size();
        if (budget_.output < 0)
            budget_.exhausted = true;
        return budget_.exhausted ? QStringList() : names;
    }

    void command(const Words& words)
    {
        if (isBourneLike(dialect_))
            bourneCommand(words);
        else if (dialect_ == Dialect::fish)
            fishCommand(words);
        else
            cshCommand(words);
    }

    bool spendCommand()
    {
        if (!budget_.exhausted && --budget_.commands < 0)
            budget_.exhausted = true;
        return !budget_.exhausted;
    }

    [[nodiscard]] bool inFunction() const { return functionBlocks_ > 0; }

    void openBlock(bool function)
    {
        blocks_.push_back(function);
        functionBlocks_ += function ? 1 : 0;
    }

    void closeBlock()
    {
        if (blocks_.empty())
            return;
        functionBlocks_ -= blocks_.back() ? 1 : 0;
        blocks_.pop_back();
    }

    void define(const QString& name)
    {
        if (hooks_.defined && !inFunction() && isDefinableName(name))
            hooks_.defined(name);
    }

    void assign(const QString& name, const QString& rawValue, bool sets)
    {
        if (const std::optional<QString> value = expandWord(rawValue, dialect_, variables_))
            report(name, *value, sets);
    }

    void report(const QString& name, const QString& value, bool sets)
    {
        if (budget_.exhausted || value.size() > valueLimit)
            return;
        budget_.output -= value.size() + name.size();
        if (budget_.output < 0) {
            budget_.exhausted = true;
            return;
        }
        assignments.push_back({name, value});
        if (sets)
            variables_.insert(name, value);
    }

    void source(const Words& words, size_t at)
    {
        if (at >= words.size() || !hooks_.sourced || budget_.exhausted)
            return;
        if (const std::optional<QString> path = expandWord(words[at], dialect_, variables_); path && !path->isEmpty())
            hooks_.sourced(*path);
    }

    void bourneCommand(const Words& words)
    {
        size_t i = pastBourneHeaders(words);
        if (i >= words.size())
            return;
        if (words[i] == QLatin1String("case")) {
            ++caseDepth_;
            const auto in = std::find(words.begin() + qsizetype(i), words.end(), QStringLiteral("in"));
            i = in == words.end() ? words.size() : size_t(in - words.begin()) + 1;
        }
        if (caseDepth_ > 0 && i < words.size())
            i = pastCasePattern(words, i);
        if (i >= words.size() || inFunction())
            return;
        if (words[i] == QLatin1String("alias")) {
            for (++i; i < words.size(); ++i) {
                if (!words[i].startsWith(u'-') && words[i].indexOf(u'=') > 0)
                    define(words[i].left(words[i].indexOf(u'=')));
            }
            return;
        }
        static const QStringList declarators = {QStringLiteral("export"), QStringLiteral("declare"),
                                                QStringLiteral("typeset"), QStringLiteral("readonly"),
                                                QStringLiteral("local")};
        if (declarators.contains(words[i])) {
            for (++i; i < words.size(); ++i) {
                if (const auto assignment = assignmentWord(words[i]))
                    assign(assignment->first, assignment->second, true);
            }
            return;
        }
        std::vector<std::pair<QString, QString>> prefixes;
        for (; i < words.size(); ++i) {
            const auto assignment = assignmentWord(words[i]);
            if (!assignment)
                break;
            prefixes.push_back(*assignment);
        }
        for (const auto& [name, value] : prefixes)
            assign(name, value, i >= words.size());
        if (i < words.size() && (words[i] == QLatin1String(".") || words[i] == QLatin1String("source")))
            source(words, i + 1);
    }

    // Past the reserved words, braces and function headers a command begins with, each header
    // followed by its body on the same line or the next: the index of its first word of its own,
    // words.size() when it has none.
    size_t pastBourneHeaders(const Words& words)
    {
        size_t i = 0;
        for (;;) {
            if (pendingBody_) {
                pendingBody_ = false;
                if (words[i] != QLatin1String("{"))
                    return words.size(); // a body of one command
                openBlock(true);
                ++i;
            }
            for (; i < words.size(); ++i) {
                if (words[i] == QLatin1String("{"))
                    openBlock(false);
                else if (words[i] == QLatin1String("}"))
                    closeBlock();
                else if (words[i] == QLatin1String("esac"))
                    caseDepth_ = std::max(caseDepth_ - 1, 0);
                else if (!isBourneLeadingWord(words[i]))
                    break;
            }
            if (i >= words.size())
                return i;
            const size_t body = pastFunctionHeader(words, i);
            if (body == 0)
                return i;
            define(words[i] == QLatin1String("function") ? words[i + 1] : words[i]);
            pendingBody_ = true;
            if (body >= words.size())
                return body;
            i = body;
        }
    }

    // A pattern of a `case` ("*.sh)", "(x)"): the index just past its ")"; `i` where there is none.
    static size_t pastCasePattern(const Words& words, size_t i)
    {
        for (size_t k = i; k < words.size(); ++k) {
            if (words[k] == QLatin1String(")"))
                return k + 1;
            if (words[k] == QLatin1String("(") && k != i)
                return i;
        }
        return i;
    }

    // name() {, name () {, function name {, function name() {: what follows, up to the brace
    // that closes the body, is the function's. The index just past the header; 0 when none starts
    // at `i`.
    static size_t pastFunctionHeader(const Words& words, size_t i)
    {
        if (words[i] == QLatin1String("function") && i + 1 < words.size()) {
            const size_t next = i + 2;
            if (next + 1 < words.size() && words[next] == QLatin1String("(") && words[next + 1] == QLatin1String(")"))
                return next + 2;
            return next;
        }
        if (i + 2 < words.size() && words[i + 1] == QLatin1String("(") && words[i + 2] == QLatin1String(")"))
            return i + 3;
        if (words[i] == QLatin1String("(") && i + 1 < words.size() && words[i + 1] == QLatin1String(")"))
            return i + 2; // zsh's anonymous function
        return 0;
    }

    void fishCommand(const Words& words)
    {
        static const QStringList prefixes = {QStringLiteral("and"), QStringLiteral("or"), QStringLiteral("not"),
                                             QStringLiteral("else"), QStringLiteral("command"), QStringLiteral("builtin")};
        size_t i = 0;
        // Prefixes, and the blocks whose condition is the command that follows on the line.
        for (;;) {
            while (i < words.size() && prefixes.contains(words[i])) {
                if (words[i] == QLatin1String("else") && i + 1 < words.size() && words[i + 1] == QLatin1String("if"))
                    ++i; // "else if" opens no block of its own
                ++i;
            }
            if (i >= words.size())
                return;
            const QString& first = words[i];
            if (first != QLatin1String("if") && first != QLatin1String("while") && first != QLatin1String("begin"))
                break;
            openBlock(false);
            ++i;
        }
        const QString& first = words[i];
        if (first == QLatin1String("end")) {
            closeBlock();
            return;
        }
        if (first == QLatin1String("function")) {
            if (i + 1 < words.size())
                define(words[i + 1]);
            openBlock(true);
            return;
        }
        if (first == QLatin1String("for") || first == QLatin1String("switch") || first == QLatin1String("case")) {
            if (first != QLatin1String("case"))
                openBlock(false);
            return;
        }
        if (inFunction())
            return;
        if (first == QLatin1String("set"))
            fishSet(words, i + 1);
        else if (first == QLatin1String("source") || first == QLatin1String("."))
            source(words, i + 1);
        else if (first == QLatin1String("alias"))
            defineAliasOf(words, i + 1);
        else if (first == QLatin1String("fish_add_path"))
            addFishPath(words, i + 1);
    }

    // fish's and tcsh's `alias name value` (fish also `alias name=value`), options aside.
    void defineAliasOf(const Words& words, size_t i)
    {
        while (i < words.size() && words[i].startsWith(u'-'))
            ++i;
        if (i < words.size())
            define(words[i].left(words[i].indexOf(u'=')));
    }

    void fishSet(const Words& words, size_t i)
    {
        for (; i < words.size() && words[i].startsWith(u'-'); ++i) {
            const QString& option = words[i];
            // Erasing, querying, showing and listing set nothing.
            if (option.startsWith(QLatin1String("--")) ? (option == QLatin1String("--erase") || option == QLatin1String("--query")
                                                          || option == QLatin1String("--show") || option == QLatin1String("--names"))
                                                       : (option.contains(u'e') || option.contains(u'q') || option.contains(u'S')
                                                          || option.contains(u'n')))
                return;
        }
        if (i >= words.size() || !isNameStart(words[i][0]))
            return;
        if (words.size() - i == 1)
            assign(words[i], QString(), true);
        else if (words.size() - i == 2)
            assign(words[i], words[i + 1], true);
        else
            assignList(words, i);
    }

    // A list (`set -gx PATH ~/.local/bin $PATH`), where each of its words can be told: joined by
    // blanks as fish_variables holds one, a path variable's by ":" as fish exports it.
    void assignList(const Words& words, size_t i)
    {
        QStringList values;
        for (size_t k = i + 1; k < words.size(); ++k) {
            const std::optional<QString> value = expandWord(words[k], dialect_, variables_);
            if (!value)
                return;
            values.append(*value);
        }
        report(words[i], values.join(words[i].endsWith(QLatin1String("PATH")) ? u':' : u' '), true);
    }

    // `fish_add_path ~/.cargo/bin`: the folders go before the search path.
    void addFishPath(const Words& words, size_t i)
    {
        QStringList folders;
        for (; i < words.size(); ++i) {
            if (words[i].startsWith(u'-'))
                continue;
            if (const std::optional<QString> folder = expandWord(words[i], dialect_, variables_))
                folders.append(*folder);
        }
        const QString path = variables_.value(QStringLiteral("PATH"));
        if (!folders.isEmpty())
            report(QStringLiteral("PATH"), folders.join(u':') + (path.isEmpty() ? QString() : u':' + path), true);
    }

    void cshCommand(const Words& words)
    {
        static const QStringList keywords = {QStringLiteral("then"), QStringLiteral("else"), QStringLiteral("endif"),
                                             QStringLiteral("end")};
        size_t i = 0;
        // Keywords, and the conditions of `if ( ... ) command`.
        for (;;) {
            while (i < words.size() && keywords.contains(words[i]))
                ++i;
            if (i >= words.size() || words[i] != QLatin1String("if"))
                break;
            const auto close = std::find(words.begin() + qsizetype(i), words.end(), QStringLiteral(")"));
            if (close == words.end())
                return;
            i = size_t(close - words.begin()) + 1;
        }
        if (i >= words.size())
            return;
        if (words[i] == QLatin1String("set"))
            cshSet(words, i + 1);
        else if (words[i] == QLatin1String("setenv") && i + 1 < words.size())
            assign(words[i + 1], i + 2 < words.size() ? words[i + 2] : QString(), true);
        else if (words[i] == QLatin1String("source"))
            source(words, i + 1);
        else if (words[i] == QLatin1String("alias"))
            defineAliasOf(words, i + 1);
    }

    // set name = value, set name=value, set name= value
    void cshSet(const Words& words, size_t i)
    {
        if (i < words.size() && words[i] == QLatin1String("-r"))
            ++i;
        if (i >= words.size())
            return;
        const qsizetype equals = words[i].indexOf(u'=');
        QString name = equals < 0 ? words[i] : words[i].left(equals);
        QString value;
        if (equals >= 0 && equals + 1 < words[i].size()) {
            value = words[i].mid(equals + 1);
        } else {
            size_t at = i + 1;
            if (equals < 0) {
                if (at >= words.size() || words[at] != QLatin1String("="))
                    return; // set name: a flag, set to nothing
                ++at;
            }
            if (at >= words.size() || words[at] == QLatin1String("("))
                return; // a list
            value = words[at];
        }
        if (!name.isEmpty() && isNameStart(name[0]))
            assign(name, value, true);
    }

    Dialect dialect_;
    Variables& variables_;
    const Hooks& hooks_;
    Budget& budget_;
    std::vector<bool> blocks_; // open blocks, each marked when it is a function's body
    int functionBlocks_ = 0;   // the marked ones among them
    int caseDepth_ = 0;        // the `case` statements open around the command
    bool pendingBody_ = false;
};

} // namespace

std::optional<QString> expandWord(QStringView word, Dialect dialect, const Variables& variables)
{
    return WordExpander(dialect, variables).expand(word);
}

std::vector<Assignment> read(QStringView text, Dialect dialect, Variables& variables, const Hooks& hooks)
{
    Budget own;
    Budget& budget = hooks.budget ? *hooks.budget : own;
    StartupReader reader(dialect, variables, hooks, budget);
    std::vector<Words> commands = lexCommands(text, dialect);
    if (isBourneLike(dialect))
        commands = withLeadingWordsApart(std::move(commands));
    reader.run(commands);
    return std::move(reader.assignments);
}

} // namespace ShellStartupText
