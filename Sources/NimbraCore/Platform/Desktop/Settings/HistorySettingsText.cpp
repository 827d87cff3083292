/*
 * Works out which paths a startup or settings text names as histories, by reading it and running
 * nothing. historiesNamedIn picks a reader by role: Python and Ruby text is cut into tokens by
 * ScriptLexer and walked statement by statement by ScriptEvaluator, while the other formats are
 * read line by line. A value that cannot be told is a nullopt, handed up through the expression
 * functions until an `or`, a `||` or a default replaces it, or the path is dropped. Nothing is
 * kept between calls; within one script, the variables assigned so far feed the statements after
 * them.
 */
#include "NimbraCore/Platform/Desktop/Settings/HistorySettingsText.h"

#include "NimbraCore/Platform/Desktop/Settings/EditorOptionText.h"
#include "NimbraCore/Platform/Desktop/Settings/SettingsValue.h"

#include <QHash>

#include <optional>

namespace HistorySettingsText {

namespace {

using ShellStartupText::Variables;

// --- Python and Ruby startup files ---------------------------------------------------------------
// Read as tokens and evaluated only where an expression is made of strings, the environment and
// the path functions of the standard library; anything else makes its value unknown.

struct ScriptToken {
    // A name is any run of letters, digits and underscores, so keywords and numbers are names too.
    enum class Kind { name, string, symbol, end };
    Kind kind = Kind::end;
    QString text;             // a name, a string's value, or one symbol ("(", "/", "==" ...)
    bool interpolated = false; // an f-string, or a Ruby string in double quotes: {...}/#{...} inside
};

// Settings nest a path expression a few brackets deep; one nested deeper is no one's, and its value
// is left unknown before its depth costs the stack.
constexpr int scriptNestingLimit = 32;

// A digit may come first, so `1000` is read as a name. No variable is called that, and the
// evaluator leaves it without a value, which is what keeps `HISTSIZE = 1000` from being taken for
// a path.
bool isScriptNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Cuts Python or Ruby text into tokens in one pass, with i_ as the only cursor. It keeps a view of
// the text, so the text must outlive it. Indentation is dropped: the evaluator sees a flat list of
// statements, whatever block they stand in.
class ScriptLexer {
public:
    ScriptLexer(QStringView text, bool ruby) : text_(text), ruby_(ruby) {}

    // The tokens, a symbol "\n" ending each logical line (brackets left open join lines).
    std::vector<ScriptToken> tokens()
    {
        std::vector<ScriptToken> out;
        // Counts the open brackets. While it is above 0 a line break yields no token, so a call
        // spread over several lines reaches the evaluator as one statement.
        int depth = 0;
        while (i_ < text_.size()) {
            const QChar c = text_[i_];
            if (c == u'#') {
                while (i_ < text_.size() && text_[i_] != u'\n')
                    ++i_;
            } else if (c == u'\n' || c == u';') {
                // Blank lines and lines with only a comment add no second "\n", as the last token
                // is one already.
                if (depth == 0 && !out.empty() && out.back().text != QLatin1String("\n"))
                    out.push_back({ScriptToken::Kind::symbol, QStringLiteral("\n")});
                ++i_;
            } else if (c == u'\\' && i_ + 1 < text_.size() && text_[i_ + 1] == u'\n') {
                i_ += 2;
            } else if (c.isSpace()) {
                ++i_;
            } else if (startsString()) {
                // Strings are tried before names, since a prefix such as the f of f"..." would
                // otherwise be read as a name of its own.
                out.push_back(string());
            } else if (isScriptNameChar(c)) {
                const qsizetype start = i_;
                while (i_ < text_.size() && isScriptNameChar(text_[i_]))
                    ++i_;
                out.push_back({ScriptToken::Kind::name, text_.sliced(start, i_ - start).toString()});
            } else {
                // "==" stays one token so that a comparison is not mistaken for the "=" of an
                // assignment or of a keyword argument; "||" is Ruby's `or`.
                const bool twice = i_ + 1 < text_.size() && (text_.sliced(i_, 2) == u"==" || text_.sliced(i_, 2) == u"||");
                out.push_back({ScriptToken::Kind::symbol, text_.sliced(i_, twice ? 2 : 1).toString()});
                depth += (c == u'(' || c == u'[' || c == u'{') ? 1 : (c == u')' || c == u']' || c == u'}') ? -1 : 0;
                // A stray closing bracket must not take the depth below 0, or no later line break
                // would end a statement.
                depth = std::max(depth, 0);
                i_ += twice ? 2 : 1;
            }
        }
        // The last statement gets its end even without a final line break. evaluateInterpolation
        // relies on this closing token being there, also for an empty text, when it counts the
        // tokens less one.
        out.push_back({ScriptToken::Kind::symbol, QStringLiteral("\n")});
        return out;
    }

private:
    // A quote, or one after Python's string prefixes (r, b, u, f and their pairs).
    bool startsString() const
    {
        // Looks past at most two prefix letters and moves nothing. It is asked only where a token
        // begins, so a name that merely ends in such letters is not split.
        qsizetype j = i_;
        while (!ruby_ && j < text_.size() && j - i_ < 2 && QStringLiteral("rRbBuUfF").contains(text_[j]))
            ++j;
        return j < text_.size() && (text_[j] == u'\'' || text_[j] == u'"');
    }

    // Reads one string from its prefix to its closing quote and leaves the cursor just past it. It
    // needs startsString to have said yes, as the prefix loop looks for a quote without checking
    // for the end of the text. A string that is never closed runs to the end of the text.
    ScriptToken string()
    {
        QString prefix;
        while (text_[i_] != u'\'' && text_[i_] != u'"')
            prefix += text_[i_++].toLower();
        const QChar quote = text_[i_];
        // Three quotes in a row open a string that only three of them close, so single quotes and
        // line breaks inside belong to its text.
        const bool triple = text_.sliced(i_).startsWith(QString(3, quote));
        const qsizetype quoteLength = triple ? 3 : 1;
        i_ += quoteLength;
        // Ruby's single quotes count as raw: there a backslash escapes only the quote and itself,
        // and before anything else it stays in the text.
        const bool raw = prefix.contains(u'r') || (ruby_ && quote == u'\'');
        ScriptToken token{ScriptToken::Kind::string, {}, prefix.contains(u'f') || (ruby_ && quote == u'"')};
        while (i_ < text_.size()) {
            if (text_.sliced(i_).startsWith(QString(int(quoteLength), quote))) {
                i_ += quoteLength;
                return token;
            }
            if (text_[i_] == u'\\' && i_ + 1 < text_.size()) {
                const QChar next = text_[i_ + 1];
                // Both characters are taken at once, so an escaped quote does not close the
                // string.
                if (!raw || next == quote || (ruby_ && next == u'\\'))
                    token.text += next == u'n' && !raw ? QChar(u'\n') : next;
                else
                    token.text += QString(u'\\') + next;
                i_ += 2;
                continue;
            }
            token.text += text_[i_++];
        }
        return token;
    }

    QStringView text_;
    bool ruby_;
    qsizetype i_ = 0;
};

// Joins as Python's path functions do: "/a" and "b" give "/a/b", "/a/" and "b" give the same, and
// an absolute part replaces the base, so "/a" and "/b" give "/b". An empty base gives the part
// alone, which lets callers build a path up from nothing.
QString joinedPath(const QString& base, const QString& part)
{
    if (part.startsWith(u'/') || base.isEmpty())
        return part;
    return base.endsWith(u'/') ? base + part : base + u'/' + part;
}

// With HOME=/home/u, "~" gives "/home/u" and "~/x" gives "/home/u/x". A path without a leading
// "~", and an unknown one, pass through unchanged. Another user's home ("~other/x") is unknown,
// and so is any "~" path when HOME is not set.
std::optional<QString> expandedUser(const std::optional<QString>& path, const Variables& variables)
{
    if (!path || !path->startsWith(u'~'))
        return path;
    if (path->size() > 1 && path->at(1) != u'/')
        return std::nullopt;
    const auto home = variables.constFind(QStringLiteral("HOME"));
    if (home == variables.constEnd())
        return std::nullopt;
    return *home + path->mid(1);
}

// A recursive descent reader over the tokens. Each expression function takes `position` by
// reference and leaves it behind what it read, also when the value is unknown; callers compare it
// with the end they expect to find out whether anything was left unread. orExpression calls sum,
// sum calls postfix, and postfix comes back to orExpression for brackets, arguments and
// subscripts.
class ScriptEvaluator {
public:
    ScriptEvaluator(const std::vector<ScriptToken>& tokens, const Variables& environment, bool ruby)
        : tokens_(tokens), environment_(environment), ruby_(ruby)
    {
    }

    // Walks the file once, in order. Statements inside a branch or a function body are read as if
    // they ran where they stand. The paths come back as evaluated, perhaps still with a "~", which
    // scriptHistories expands.
    QStringList histories()
    {
        while (at_ < tokens_.size()) {
            const size_t statementEnd = nextLineEnd(at_);
            statement(at_, statementEnd);
            at_ = statementEnd + 1;
        }
        return found_;
    }

    // An expression of a string interpolation, with this file's variables.
    std::optional<QString> evaluateInterpolation(const QString& source)
    {
        // The tokens need a name here because the nested evaluator only refers to them.
        const std::vector<ScriptToken> inner = ScriptLexer(source, ruby_).tokens();
        ScriptEvaluator nested(inner, environment_, ruby_);
        nested.locals_ = locals_;
        // Carrying the depth over makes strings within interpolations within strings count against
        // the same nesting limit as brackets.
        nested.depth_ = depth_ + 1;
        size_t position = 0;
        std::optional<QString> value = nested.orExpression(position, inner.size() - 1);
        // The expression has to fill the whole interpolation. In f"{x:>10}" reading stops at the
        // ":", so the value is unknown rather than x without its format.
        return position == inner.size() - 1 ? value : std::nullopt;
    }

private:
    size_t nextLineEnd(size_t from) const
    {
        while (from < tokens_.size() && tokens_[from].text != QLatin1String("\n"))
            ++from;
        return from;
    }

    // An index at or past the end is simply no match, so callers may ask about the next token or
    // the one after without a check of their own. The kind is compared too: a string holding "("
    // opens no bracket.
    bool isSymbol(size_t at, QStringView symbol, size_t end) const
    {
        return at < end && tokens_[at].kind == ScriptToken::Kind::symbol && tokens_[at].text == symbol;
    }

    // Reads one statement, [begin, end) without its "\n". The history calls are looked for first
    // and in every statement, so they see the variables as they were before this statement's own
    // assignment.
    void statement(size_t begin, size_t end)
    {
        historyCalls(begin, end);
        const size_t equals = assignmentEquals(begin, end);
        if (equals == 0)
            return;
        size_t position = equals + 1;
        const std::optional<QString> value = orExpression(position, end);
        // Tokens left over mean that only part of the right side was understood. `hist = "a" if x
        // else "b"` stops after "a", and taking that for the value would be a guess.
        if (!value || position != end)
            return;
        if (tokens_[begin].kind == ScriptToken::Kind::name && equals == begin + 1) {
            locals_.insert(tokens_[begin].text, *value);
            if (tokens_[begin].text.contains(QLatin1String("hist"), Qt::CaseInsensitive))
                found_.append(*value);
        } else if (tokens_[begin].kind == ScriptToken::Kind::name && isSymbol(begin + 1, u":", end) && !ruby_) {
            locals_.insert(tokens_[begin].text, *value); // an annotated name: `history: Path = ...`
            if (tokens_[begin].text.contains(QLatin1String("hist"), Qt::CaseInsensitive))
                found_.append(*value);
        } else if (ruby_) {
            // For Ruby, assignmentEquals finds an "=" only after a plain name or in the IRB
            // setting, so what comes here is the latter.
            found_.append(*value); // IRB.conf[:HISTORY_FILE]
        }
    }

    // The "=" of `name = ...`, `name: type = ...` or, in Ruby, `IRB.conf[:HISTORY_FILE] = ...`;
    // 0 for any other statement.
    size_t assignmentEquals(size_t begin, size_t end) const
    {
        // An "=" can never be at index 0, since a name has to come before it; that leaves 0 free
        // to mean that there is none.
        if (begin >= end || tokens_[begin].kind != ScriptToken::Kind::name)
            return 0;
        if (isSymbol(begin + 1, u"=", end))
            return begin + 1;
        if (!ruby_ && isSymbol(begin + 1, u":", end)) {
            // The type may take several tokens, as in `Optional[Path]`, so the first "=" after the
            // colon is the one wanted.
            for (size_t i = begin + 2; i < end; ++i) {
                if (isSymbol(i, u"=", end))
                    return i;
            }
            return 0;
        }
        if (ruby_ && tokens_[begin].text == QLatin1String("IRB")) {
            for (size_t i = begin + 1; i + 1 < end; ++i) {
                if (tokens_[i].kind == ScriptToken::Kind::name && tokens_[i].text == QLatin1String("HISTORY_FILE")) {
                    // Only `HISTORY_FILE] =` is an assignment; a statement that merely reads the
                    // setting gives 0.
                    return isSymbol(i + 1, u"]", end) && isSymbol(i + 2, u"=", end) ? i + 2 : 0;
                }
            }
        }
        return 0;
    }

    // readline.write_history_file(path), read_history_file(path), append_history_file(n, path),
    // and the same function handed to atexit.register with its path after it.
    void historyCalls(size_t begin, size_t end)
    {
        // Looks for the function's name anywhere in the statement, so it is found with or without
        // the module before it and also when it is itself an argument.
        for (size_t i = begin; i < end; ++i) {
            const ScriptToken& token = tokens_[i];
            if (token.kind != ScriptToken::Kind::name
                || (token.text != QLatin1String("write_history_file") && token.text != QLatin1String("read_history_file")
                    && token.text != QLatin1String("append_history_file")))
                continue;
            // append_history_file takes a count of lines first, so its path is at index 1 instead
            // of 0.
            const size_t skipped = token.text == QLatin1String("append_history_file") ? 1 : 0;
            if (isSymbol(i + 1, u"(", end)) {
                std::vector<std::optional<QString>> values = arguments(i + 2, end);
                if (values.size() > skipped && values[skipped])
                    found_.append(*values[skipped]);
            } else if (isSymbol(i + 1, u",", end)) {
                // In `atexit.register(readline.write_history_file, path)` the name is followed by
                // a comma. The arguments to hand on start right after it and end at register's own
                // ")".
                size_t position = i + 2;
                std::vector<std::optional<QString>> values = argumentsAt(position, end);
                if (values.size() > skipped && values[skipped])
                    found_.append(*values[skipped]);
            }
        }
    }

    // The values of a call's arguments from `position` (just past "(") to its ")", which it
    // leaves `position` past; a keyword argument counts by its value, one that is no path
    // expression (a count, a comparison) as unknown.
    std::vector<std::optional<QString>> arguments(size_t position, size_t end)
    {
        return argumentsAt(position, end);
    }

    // Keeps one entry for each argument read, known or not, so that an argument's index still
    // tells its place. Without a closing ")" it returns what it read up to the end of the
    // statement. A trailing comma adds no entry.
    std::vector<std::optional<QString>> argumentsAt(size_t& position, size_t end)
    {
        std::vector<std::optional<QString>> values;
        while (position < end && !isSymbol(position, u")", end)) {
            if (tokens_[position].kind == ScriptToken::Kind::name && isSymbol(position + 1, u"=", end))
                position += 2;
            values.push_back(orExpression(position, end));
            if (!isSymbol(position, u",", end) && !isSymbol(position, u")", end)) {
                // In `append_history_file(n - m, path)` reading stops at the "-". The entry is
                // made unknown and the rest skipped up to the comma, so that path is still found
                // at index 1.
                values.back().reset();
                skipArgument(position, end);
            }
            if (!isSymbol(position, u",", end))
                break;
            ++position;
        }
        if (isSymbol(position, u")", end))
            ++position;
        return values;
    }

    // Moves to the "," or ")" that ends the current argument and leaves it unread. Commas inside
    // brackets do not count: from `- g(1, 2), path` it stops at the second comma.
    void skipArgument(size_t& position, size_t end) const
    {
        int depth = 0;
        for (; position < end; ++position) {
            const ScriptToken& token = tokens_[position];
            if (token.kind != ScriptToken::Kind::symbol)
                continue;
            if (depth == 0 && (token.text == QLatin1String(",") || token.text == QLatin1String(")")))
                return;
            if (token.text == QLatin1String("(") || token.text == QLatin1String("[") || token.text == QLatin1String("{"))
                ++depth;
            else if (token.text == QLatin1String(")") || token.text == QLatin1String("]") || token.text == QLatin1String("}"))
                --depth;
        }
    }

    // The first value that is known and not empty wins. With X unset, `os.environ.get("X") or
    // "~/.h"` gives "~/.h". The right side is read even when it is not needed, to bring `position`
    // past it.
    std::optional<QString> orExpression(size_t& position, size_t end)
    {
        std::optional<QString> value = sum(position, end);
        while (position < end
               && (isSymbol(position, u"||", end)
                   || (tokens_[position].kind == ScriptToken::Kind::name && tokens_[position].text == QLatin1String("or")))) {
            ++position;
            const std::optional<QString> alternative = sum(position, end);
            if (!value || value->isEmpty())
                value = alternative;
        }
        return value;
    }

    // Takes "/" and "+" from left to right with equal rank. With HOME=/home/u, `Path.home() /
    // ".cache" / "h"` gives "/home/u/.cache" and then "/home/u/.cache/h". One unknown operand
    // makes the whole sum unknown, yet the rest is still read.
    std::optional<QString> sum(size_t& position, size_t end)
    {
        std::optional<QString> value = postfix(position, end);
        while (isSymbol(position, u"/", end) || isSymbol(position, u"+", end)) {
            const bool join = tokens_[position].text == QLatin1String("/");
            ++position;
            const std::optional<QString> right = postfix(position, end);
            if (!value || !right)
                value.reset();
            else
                value = join ? joinedPath(*value, *right) : *value + *right;
        }
        return value;
    }

    // All nesting passes through here, so this is the one place that has to count it. The count is
    // kept outside readPostfix because that returns from many places. At the limit nothing is
    // consumed, and the caller is left with tokens it cannot place.
    std::optional<QString> postfix(size_t& position, size_t end)
    {
        if (depth_ >= scriptNestingLimit)
            return std::nullopt;
        ++depth_;
        std::optional<QString> value = readPostfix(position, end);
        --depth_;
        return value;
    }

    // A value and what follows it: members, calls and subscripts.
    std::optional<QString> readPostfix(size_t& position, size_t end)
    {
        // The loop below has two states. While `dotted` is empty, `value` holds the result so far;
        // otherwise a name is being gathered that has no value until it is called or subscripted.
        // `os.path.join("a", "b")` grows "os", "os.path", "os.path.join", and the "(" then turns
        // it into the value "a/b".
        std::optional<QString> value;
        QString dotted; // the name being called, while it is no value ("os.path.join")
        if (position >= end)
            return std::nullopt;
        const ScriptToken& first = tokens_[position++];
        if (first.kind == ScriptToken::Kind::string) {
            value = stringValue(first);
            while (value && position < end && tokens_[position].kind == ScriptToken::Kind::string)
                value = adjacent(*value, stringValue(tokens_[position++])); // "a" "b"
        } else if (first.kind == ScriptToken::Kind::name) {
            // A variable of the script goes before a library name of the same spelling.
            if (const auto local = locals_.constFind(first.text); local != locals_.constEnd())
                value = *local;
            else
                dotted = first.text;
        } else if (first.text == QLatin1String("(")) {
            value = orExpression(position, end);
            if (!isSymbol(position, u")", end))
                return std::nullopt;
            ++position;
        } else {
            return std::nullopt;
        }
        while (position < end) {
            if (isSymbol(position, u".", end) && position + 1 < end && tokens_[position + 1].kind == ScriptToken::Kind::name) {
                const QString member = tokens_[position + 1].text;
                position += 2;
                if (dotted.isEmpty() && !isSymbol(position, u"(", end))
                    value = method(member, value, {}); // Ruby calls without brackets: path.to_s
                else if (dotted.isEmpty())
                    dotted = QStringLiteral("<value>.") + member;
                else
                    dotted += u'.' + member;
                // Without brackets no call would follow to give Dir.home its value, so it gets it
                // here; `Dir.home()` goes through function().
                if (dotted == QLatin1String("Dir.home") && !isSymbol(position, u"(", end)) {
                    value = environment_.value(QStringLiteral("HOME"));
                    dotted.clear();
                }
            } else if (isSymbol(position, u"(", end)) {
                ++position;
                const std::vector<std::optional<QString>> values = argumentsAt(position, end);
                value = dotted.startsWith(QLatin1String("<value>.")) ? method(dotted.mid(8), value, values)
                                                                      : function(dotted, values);
                dotted.clear();
            } else if (isSymbol(position, u"[", end)) {
                ++position;
                const std::optional<QString> key = orExpression(position, end);
                if (!isSymbol(position, u"]", end))
                    return std::nullopt;
                ++position;
                // Only the environment can be subscripted: `os.environ["X"]`, a bare
                // `environ["X"]` or `ENV["X"]`. Lists and other tables are unknown.
                value = (dotted.endsWith(QLatin1String("environ")) || dotted == QLatin1String("ENV")) && key
                    ? environmentValue(*key)
                    : std::nullopt;
                dotted.clear();
            } else {
                break;
            }
        }
        // A name still waiting for its call, such as `os.sep` or a number, has no value.
        return dotted.isEmpty() ? value : std::nullopt;
    }

    static std::optional<QString> adjacent(const QString& left, const std::optional<QString>& right)
    {
        return right ? std::optional<QString>(left + *right) : std::nullopt;
    }

    // A variable that is set but empty gives an empty string, one that is not set gives nullopt.
    // The default of `environ.get` applies only to the latter, while `or` passes over both.
    std::optional<QString> environmentValue(const QString& name) const
    {
        const auto found = environment_.constFind(name);
        return found == environment_.constEnd() ? std::nullopt : std::optional<QString>(*found);
    }

    // Fills in the interpolations of a string: with home = "/home/u", f"{home}/.h" gives
    // "/home/u/.h". One that cannot be evaluated makes the whole string unknown, as does a bracket
    // that is never closed.
    std::optional<QString> stringValue(const ScriptToken& token)
    {
        if (!token.interpolated)
            return token.text;
        QString out;
        const QString& text = token.text;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const bool rubyOpen = ruby_ && text.mid(i, 2) == QLatin1String("#{");
            const bool pythonOpen = !ruby_ && text[i] == u'{';
            // Python's doubled brackets stand for a single one and have to be tested before an
            // open one is taken for an expression. The step here and the loop's own pass both
            // characters.
            if (!ruby_ && (text.mid(i, 2) == QLatin1String("{{") || text.mid(i, 2) == QLatin1String("}}"))) {
                out += text[i++];
                continue;
            }
            if (!rubyOpen && !pythonOpen) {
                out += text[i];
                continue;
            }
            const qsizetype open = i + (rubyOpen ? 2 : 1);
            // The expression ends at the first "}" after it, whatever the text between them holds.
            const qsizetype close = text.indexOf(u'}', open);
            if (close < 0)
                return std::nullopt;
            const std::optional<QString> inner = evaluateInterpolation(text.sliced(open, close - open));
            if (!inner)
                return std::nullopt;
            out += *inner;
            i = close;
        }
        return out;
    }

    // Goes mostly by the last word of the name, so `os.path.join`, `path.join`, `File.join` and an
    // imported `join` are all the same function. An unknown argument makes the result unknown,
    // except where a default can stand in.
    std::optional<QString> function(const QString& dotted, const std::vector<std::optional<QString>>& values)
    {
        const QString name = dotted.section(u'.', -1);
        const auto argument = [&](size_t index) { return index < values.size() ? values[index] : std::nullopt; };
        if (name == QLatin1String("home") || dotted == QLatin1String("Path.home"))
            return environmentValue(QStringLiteral("HOME"));
        if (name == QLatin1String("get") || name == QLatin1String("getenv") || name == QLatin1String("fetch")) {
            // `get` and `fetch` are common names for other tables as well, so they count only on
            // the environment; `getenv` is clear by itself.
            if (!dotted.contains(QLatin1String("environ")) && name != QLatin1String("getenv") && dotted != QLatin1String("ENV.fetch"))
                return std::nullopt;
            if (!argument(0))
                return std::nullopt;
            const std::optional<QString> value = environmentValue(*argument(0));
            return value ? value : argument(1);
        }
        if (name == QLatin1String("expanduser"))
            return expandedUser(argument(0), environment_);
        // Ruby's File.expand_path: with HOME=/home/u, (".irb", "~") gives "/home/u/.irb". The
        // second argument matters only for a relative path; without it such a path is returned as
        // it is.
        if (name == QLatin1String("expand_path")) {
            const std::optional<QString> path = expandedUser(argument(0), environment_);
            if (!path || values.size() < 2 || path->startsWith(u'/'))
                return path;
            const std::optional<QString> base = expandedUser(argument(1), environment_);
            return base ? std::optional<QString>(joinedPath(*base, *path)) : std::nullopt;
        }
        if (name == QLatin1String("join") || name == QLatin1String("Path") || name == QLatin1String("PurePath")
            || name == QLatin1String("PosixPath")) {
            // Starting from an empty path makes the first argument the base. A string's own join,
            // as in `"/".join(...)`, does not come here but to method(), which leaves it unknown.
            QString path;
            for (const std::optional<QString>& value : values) {
                if (!value)
                    return std::nullopt;
                path = joinedPath(path, *value);
            }
            return values.empty() ? std::nullopt : std::optional<QString>(path);
        }
        // These pass their argument on unchanged: no link is followed, no ".." removed, and a
        // relative path stays relative.
        if (name == QLatin1String("abspath") || name == QLatin1String("realpath") || name == QLatin1String("normpath")
            || name == QLatin1String("str") || name == QLatin1String("fspath"))
            return argument(0);
        return std::nullopt;
    }

    // Calls on a value already read, such as `Path("~").expanduser()`. A method not listed here
    // makes the value unknown, so `path.parent` is not mistaken for the path itself.
    std::optional<QString> method(const QString& name, const std::optional<QString>& value,
                                  const std::vector<std::optional<QString>>& values)
    {
        if (!value)
            return std::nullopt;
        if (name == QLatin1String("expanduser"))
            return expandedUser(value, environment_);
        if (name == QLatin1String("joinpath")) {
            QString path = *value;
            for (const std::optional<QString>& part : values) {
                if (!part)
                    return std::nullopt;
                path = joinedPath(path, *part);
            }
            return path;
        }
        if (name == QLatin1String("resolve") || name == QLatin1String("absolute") || name == QLatin1String("as_posix")
            || name == QLatin1String("to_s") || name == QLatin1String("to_path"))
            return value;
        return std::nullopt;
    }

    // Both are references, so the tokens and the environment must outlive the evaluator.
    const std::vector<ScriptToken>& tokens_;
    const Variables& environment_;
    bool ruby_;
    size_t at_ = 0;
    int depth_ = 0; // the values being read around the current one
    // The script's variables whose values are known, by name. An interpolation works on a copy.
    QHash<QString, QString> locals_;
    QStringList found_;
};

QStringList scriptHistories(QStringView text, bool ruby, const Variables& variables)
{
    const std::vector<ScriptToken> tokens = ScriptLexer(text, ruby).tokens();
    QStringList found = ScriptEvaluator(tokens, variables, ruby).histories();
    // A "~" the script left in the path is expanded here. An unknown path becomes an empty string,
    // and the next step takes those out together with the ones that were empty from the start.
    for (QString& path : found)
        path = expandedUser(path, variables).value_or(QString());
    found.removeAll(QString());
    return found;
}

// --- Line-based settings -------------------------------------------------------------------------

QStringList lines(QStringView text)
{
    // Trimming also takes off the "\r" of files with Windows line ends, so the readers below need
    // not look for it.
    QStringList out;
    for (const QStringView line : text.split(u'\n'))
        out.append(line.trimmed().toString());
    return out;
}

// psql: \set HISTFILE word..., the words joined; a word psql would interpolate (:NAME, :'NAME',
// `command`) cannot be told.
QStringList psqlHistories(QStringView text, const Variables& variables)
{
    QStringList found;
    for (const QString& line : lines(text)) {
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        if (words.size() < 3 || words[0] != QLatin1String("\\set") || words[1] != QLatin1String("HISTFILE"))
            continue;
        QString value;
        bool known = true;
        for (qsizetype i = 2; i < words.size() && known; ++i) {
            QString word = words[i];
            // One word that cannot be told spoils the whole value: in `\set HISTFILE ~/.h-
            // :DBNAME` the part before it is no file of its own.
            if (word.startsWith(u':') || word.contains(u'`'))
                known = false;
            else if (word.size() >= 2 && word.startsWith(u'\'') && word.endsWith(u'\''))
                word = word.mid(1, word.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
            value += word;
        }
        if (const std::optional<QString> path = expandedUser(value, variables); known && path)
            found.append(*path);
    }
    return found;
}

// gdb: set history filename <file>, with gdb's abbreviations of the words.
QStringList gdbHistories(QStringView text, const Variables& variables)
{
    QStringList found;
    for (const QString& line : lines(text)) {
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        // An abbreviation needs at least four letters, so `set hist file ~/.g` is accepted and
        // `set his file ~/.g` is not.
        if (words.size() < 4 || words[0] != QLatin1String("set") || words[1].size() < 4
            || !QStringLiteral("history").startsWith(words[1]) || words[2].size() < 4
            || !QStringLiteral("filename").startsWith(words[2]))
            continue;
        // Everything from the fourth word on is the file, so a name with a blank in it stays
        // whole.
        const QString value = line.section(u' ', 3, -1, QString::SectionSkipEmpty).trimmed();
        if (const std::optional<QString> path = expandedUser(value, variables))
            found.append(*path);
    }
    return found;
}

// GNU screen's settings: `logfile <file>` (a window's log, all it showed: what was typed and its
// output), as screen reads its commands: words split at blanks, quotes joining them, "~" and
// $VARIABLES expanded as a path, its %-escapes (%n the window's number, %t its title ...) any text.
// A relative file lies in the window's folder, wherever that is: no place of its own.
QStringList screenLogs(QStringView text, const Variables& variables)
{
    QStringList found;
    for (const QString& line : lines(text)) {
        const QString trimmed = line.trimmed();
        // "logfile" has 7 letters; with a blank and at least one character of a name the line has
        // 9 or more. The test for the blank keeps out longer words that begin the same way.
        if (!trimmed.startsWith(QLatin1String("logfile")) || trimmed.size() < 9 || !trimmed[7].isSpace())
            continue;
        QString word = trimmed.mid(8).trimmed();
        if (word.startsWith(QLatin1String("flush")))
            continue; // `logfile flush <seconds>`
        // A quoted name runs to the next quote of the same kind, so it may hold blanks. Without
        // such a pair the name ends at the first blank.
        if (word.size() >= 2 && (word.startsWith(u'"') || word.startsWith(u'\'')) && word.indexOf(word[0], 1) > 0)
            word = word.mid(1, word.indexOf(word[0], 1) - 1);
        else
            word = word.section(u' ', 0, 0);
        QString path;
        for (qsizetype i = 0; i < word.size(); ++i) {
            if (word[i] == u'%' && i + 1 < word.size() && word[i + 1] == u'%') {
                path += u'%';
                ++i;
            } else if (word[i] == u'%') {
                // The escape is recorded as unknown text, then passed over up to and including its
                // letter. For "%0c" the inner loop takes the "0", the step after it the "c", and
                // the outer loop goes on behind them.
                SettingsValue::appendUnknown(path);
                while (i + 1 < word.size() && !word[i + 1].isLetter())
                    ++i; // its arguments: %0c, %-w
                ++i;
            } else {
                path += word[i];
            }
        }
        if (const std::optional<QString> expanded = EditorOptionText::expandedPath(path, variables))
            found.append(*expanded);
    }
    return found;
}

// mycli's settings: history_file = ..., audit_log = ... (an INI file, values maybe quoted).
QStringList mycliHistories(QStringView text, const Variables& variables)
{
    QStringList found;
    for (const QString& line : lines(text)) {
        // The first "=" parts key and value, so the value may hold more of them. A line that is
        // commented out has the "#" in its key and matches neither name. Section headings are not
        // looked at.
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (key != QLatin1String("history_file") && key != QLatin1String("audit_log"))
            continue;
        QString value = line.mid(equals + 1).trimmed();
        // The length test keeps a lone quote from being taken for both ends of a pair.
        if (value.size() >= 2 && (value.startsWith(u'"') || value.startsWith(u'\'')) && value.endsWith(value[0]))
            value = value.mid(1, value.size() - 2);
        if (const std::optional<QString> path = expandedUser(value, variables); path && !path->isEmpty())
            found.append(*path);
    }
    return found;
}

// Undoes the backslashes of a stored value: "\x" with two hex digits is the character of that
// code, so "a\x2fb" gives "a/b", and any other escaped character stands for itself. A backslash at
// the very end is kept.
QString unescapedFishValue(QStringView value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\' || i + 1 >= value.size()) {
            out += value[i];
            continue;
        }
        const QChar next = value[++i];
        if (next == u'x' && i + 2 < value.size()) {
            bool ok = false;
            const ushort code = value.sliced(i + 1, 2).toUShort(&ok, 16);
            if (ok) {
                // 0x1e stands between the items of a list; a blank takes its place.
                out += code == 0x1e ? QChar(u' ') : QChar(code);
                i += 2;
                continue;
            }
        }
        out += next;
    }
    return out;
}

} // namespace

QStringList historiesNamedIn(QStringView text, Role role, const Variables& variables)
{
    switch (role) {
    case Role::pythonStartup:
        return scriptHistories(text, false, variables);
    case Role::irbStartup:
        return scriptHistories(text, true, variables);
    case Role::psqlStartup:
        return psqlHistories(text, variables);
    case Role::gdbStartup:
        return gdbHistories(text, variables);
    case Role::mycliSettings:
        return mycliHistories(text, variables);
    case Role::screenSettings:
        return screenLogs(text, variables);
    // The other roles name a history, a folder or a session and have no text to read. A new role
    // that does needs its own case, as it would quietly give nothing here.
    default:
        return {};
    }
}

bool namesHistory(QStringView variable)
{
    // ScriptEvaluator::statement makes the same test on a script's own variables, so the two have
    // to be kept in step.
    return variable.contains(QLatin1String("hist"), Qt::CaseInsensitive);
}

QStringList gdbSourcedFiles(QStringView text, const Variables& variables)
{
    QStringList found;
    for (const QString& line : lines(text)) {
        QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty() || words.takeFirst() != QLatin1String("source"))
            continue;
        // The options come before the file, in any order and number; after them every remaining
        // word belongs to its name.
        while (!words.isEmpty() && (words.first() == QLatin1String("-s") || words.first() == QLatin1String("-v")))
            words.removeFirst();
        // A line with `source` alone leaves an empty path, which is dropped.
        if (const std::optional<QString> path = expandedUser(words.join(u' '), variables); path && !path->isEmpty())
            found.append(*path);
    }
    return found;
}

std::vector<ShellStartupText::Assignment> fishUniversalVariables(QStringView text)
{
    std::vector<ShellStartupText::Assignment> out;
    for (const QStringView line : text.split(u'\n')) {
        if (!line.startsWith(QLatin1String("SETUVAR ")))
            continue;
        QStringView rest = line.sliced(8).trimmed();
        // Options are skipped one at a time up to the name. One with nothing after it ends the
        // loop, and the line then fails the test for a colon unless the option itself holds one.
        while (rest.startsWith(QLatin1String("--"))) {
            const qsizetype space = rest.indexOf(u' ');
            if (space < 0)
                break;
            rest = rest.sliced(space + 1).trimmed();
        }
        // The first colon ends the name, so a value may hold colons itself: `SETUVAR --export
        // fish_history:work` gives fish_history and "work". A line with no colon or no name is
        // passed over.
        const qsizetype colon = rest.indexOf(u':');
        if (colon <= 0)
            continue;
        out.push_back({rest.first(colon).toString(), unescapedFishValue(rest.sliced(colon + 1))});
    }
    return out;
}

} // namespace HistorySettingsText
