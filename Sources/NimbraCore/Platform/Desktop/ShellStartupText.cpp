#include "NimbraCore/Platform/Desktop/ShellStartupText.h"

#include <QChar>
#include <QStringList>

namespace ShellStartupText {

namespace {

using Words = std::vector<QString>;

// Startup files nest an expansion in another's default a level or two deep; a word nested deeper
// is no one's settings, and reading it is left before its depth costs the stack or the time.
constexpr int expansionDepthLimit = 16;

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

class WordExpander {
public:
    WordExpander(Dialect dialect, const Variables& variables) : dialect_(dialect), variables_(variables) {}

    std::optional<QString> expand(QStringView word)
    {
        QString out;
        qsizetype i = 0;
        if (word.startsWith(u'~')) {
            const qsizetype slash = word.indexOf(u'/');
            if ((slash < 0 ? word.size() : slash) != 1 || !variables_.contains(QStringLiteral("HOME")))
                return std::nullopt; // another user's home, or none known
            out = variables_.value(QStringLiteral("HOME"));
            i = 1;
        }
        while (i < word.size()) {
            const QChar c = word[i];
            if (c == u'\'') {
                if (!singleQuoted(word, i, out))
                    return std::nullopt;
            } else if (c == u'"') {
                if (!doubleQuoted(word, i, out))
                    return std::nullopt;
            } else if (c == u'\\') {
                if (i + 1 < word.size())
                    out += word[i + 1];
                i += 2;
            } else if (c == u'$') {
                if (!dollar(word, i, out))
                    return std::nullopt;
            } else if (c == u'`' || c == u'*' || c == u'?' || c == u'[' || c == u'{' || c == u'(') {
                return std::nullopt; // a command's output, a glob or a brace expansion
            } else {
                out += c;
                ++i;
            }
        }
        return out;
    }

private:
    bool singleQuoted(QStringView word, qsizetype& i, QString& out) const
    {
        for (++i; i < word.size(); ++i) {
            if (word[i] == u'\'')
                return ++i, true;
            if (dialect_ == Dialect::fish && word[i] == u'\\' && i + 1 < word.size()
                && (word[i + 1] == u'\'' || word[i + 1] == u'\\'))
                ++i;
            out += word[i];
        }
        return false;
    }

    bool doubleQuoted(QStringView word, qsizetype& i, QString& out)
    {
        for (++i; i < word.size();) {
            const QChar c = word[i];
            if (c == u'"')
                return ++i, true;
            if (c == u'\\' && i + 1 < word.size() && dialect_ != Dialect::csh) {
                const QChar next = word[i + 1];
                if (next == u'$' || next == u'"' || next == u'\\' || next == u'`')
                    out += next;
                else if (next != u'\n')
                    out += QString(c) + next;
                i += 2;
            } else if (c == u'$') {
                if (!dollar(word, i, out))
                    return false;
            } else if (c == u'`') {
                return false;
            } else {
                out += c;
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
        out += *value;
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
            out += *found;
            return true;
        }
        if (dialect_ != Dialect::bourne)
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
                return out += *found, true;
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

class StartupReader {
public:
    StartupReader(Dialect dialect, Variables& variables, const std::function<void(const QString&)>& sourced)
        : dialect_(dialect), variables_(variables), sourced_(sourced)
    {
    }

    void command(const Words& words)
    {
        if (dialect_ == Dialect::bourne)
            bourneCommand(words);
        else if (dialect_ == Dialect::fish)
            fishCommand(words);
        else
            cshCommand(words);
    }

    std::vector<Assignment> assignments;

private:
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

    void assign(const QString& name, const QString& rawValue, bool sets)
    {
        const std::optional<QString> value = expandWord(rawValue, dialect_, variables_);
        if (!value)
            return;
        assignments.push_back({name, *value});
        if (sets)
            variables_.insert(name, *value);
    }

    void source(const Words& words, size_t at)
    {
        if (at >= words.size() || !sourced_)
            return;
        if (const std::optional<QString> path = expandWord(words[at], dialect_, variables_); path && !path->isEmpty())
            sourced_(*path);
    }

    void bourneCommand(const Words& words)
    {
        static const QStringList keywords = {QStringLiteral("then"), QStringLiteral("else"), QStringLiteral("elif"),
                                             QStringLiteral("do"),   QStringLiteral("if"),   QStringLiteral("while"),
                                             QStringLiteral("until"), QStringLiteral("!"),   QStringLiteral("fi"),
                                             QStringLiteral("done"), QStringLiteral("time")};
        size_t i = 0;
        // Function headers, each followed by its body on the same line or the next.
        for (;;) {
            if (pendingBody_) {
                pendingBody_ = false;
                if (words[i] != QLatin1String("{"))
                    return; // a body of one command
                openBlock(true);
                ++i;
            }
            for (; i < words.size(); ++i) {
                if (words[i] == QLatin1String("{"))
                    openBlock(false);
                else if (words[i] == QLatin1String("}"))
                    closeBlock();
                else if (!keywords.contains(words[i]))
                    break;
            }
            if (i >= words.size())
                return;
            const size_t body = pastFunctionHeader(words, i);
            if (body == 0)
                break;
            pendingBody_ = true;
            if (body >= words.size())
                return;
            i = body;
        }
        if (inFunction())
            return;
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
    const std::function<void(const QString&)>& sourced_;
    std::vector<bool> blocks_; // open blocks, each marked when it is a function's body
    int functionBlocks_ = 0;   // the marked ones among them
    bool pendingBody_ = false;
};

} // namespace

std::optional<QString> expandWord(QStringView word, Dialect dialect, const Variables& variables)
{
    return WordExpander(dialect, variables).expand(word);
}

std::vector<Assignment> read(QStringView text, Dialect dialect, Variables& variables,
                             const std::function<void(const QString&)>& sourced)
{
    StartupReader reader(dialect, variables, sourced);
    for (const Words& words : lexCommands(text, dialect))
        reader.command(words);
    return std::move(reader.assignments);
}

} // namespace ShellStartupText
