#include "NimbraCore/Platform/Desktop/Settings/EditorOptionText.h"
#include "NimbraCore/Platform/Desktop/Settings/SettingsValue.h"

#include <QHash>
#include <QSet>

#include <cstddef>
#include <optional>
#include <vector>

// Neovim's Lua settings, read as tokens; an expression is evaluated only where it is made of
// strings, tables of them and the few functions that give a path (EditorSettingsText).
namespace {

using ShellStartupText::Variables;
using EditorSettingsText::Found;

constexpr int luaNestingLimit = 32;

struct LuaToken {
    enum class Kind { name, string, symbol, end };
    Kind kind = Kind::end;
    QString text;
};

// A long bracket at `at` ("[[", "[==["): its level, or -1 for none.
int longBracketLevel(QStringView text, qsizetype at)
{
    if (at >= text.size() || text[at] != u'[')
        return -1;
    qsizetype i = at + 1;
    while (i < text.size() && text[i] == u'=')
        ++i;
    return i < text.size() && text[i] == u'[' ? int(i - at - 1) : -1;
}

// Where the long bracket at `at` of that level ends; its text in `inner` when given.
qsizetype longBracketEnd(QStringView text, qsizetype at, int level, QString* inner = nullptr)
{
    const QString close = u']' + QString(level, u'=') + u']';
    const qsizetype start = at + level + 2;
    qsizetype end = text.indexOf(close, start);
    if (end < 0)
        end = text.size();
    if (inner) {
        *inner = text.sliced(start, end - start).toString();
        if (inner->startsWith(u'\n'))
            inner->remove(0, 1);
    }
    return std::min(end + close.size(), text.size());
}

QString luaQuoted(QStringView text, qsizetype& at)
{
    const QChar quote = text[at++];
    QString out;
    for (; at < text.size() && text[at] != quote && text[at] != u'\n'; ++at) {
        if (text[at] == u'\\' && at + 1 < text.size()) {
            const QChar next = text[++at];
            out += next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next;
        } else {
            out += text[at];
        }
    }
    ++at;
    return out;
}

// The tokens of a Lua text, made one at a time as the reader moves on (with one token of
// lookahead, and a way back to a token it passed), so that what a file holds costs the reading no
// memory beyond the token at hand: a file of a million "(" is a million tokens.
class LuaTokens {
public:
    explicit LuaTokens(QStringView text) : text_(text) { rewind(0); }

    [[nodiscard]] const LuaToken& current() const { return current_; }
    [[nodiscard]] bool atEnd() const { return current_.kind == LuaToken::Kind::end; }
    // Where the current token's scan began: rewind() comes back to it.
    [[nodiscard]] qsizetype position() const { return start_; }

    // The token after the current one.
    [[nodiscard]] const LuaToken& next()
    {
        if (nextAt_ != after_) {
            nextAfter_ = scan(after_, next_);
            nextAt_ = after_;
        }
        return next_;
    }

    void advance()
    {
        if (atEnd())
            return;
        static_cast<void>(next());
        start_ = after_;
        std::swap(current_, next_);
        after_ = nextAfter_;
        nextAt_ = -1;
    }

    void rewind(qsizetype position)
    {
        start_ = position;
        after_ = scan(position, current_);
        nextAt_ = -1;
    }

private:
    // Scans the token at or after `at` (past blanks and comments) into `token`; where it ends.
    qsizetype scan(qsizetype at, LuaToken& token) const
    {
        token.text.clear();
        while (at < text_.size()) {
            const QChar c = text_[at];
            if (c.isSpace()) {
                ++at;
            } else if (text_.sliced(at).startsWith(u"--")) {
                const int level = longBracketLevel(text_, at + 2);
                if (level >= 0) {
                    at = longBracketEnd(text_, at + 2, level);
                } else {
                    const qsizetype end = text_.indexOf(u'\n', at);
                    at = end < 0 ? text_.size() : end;
                }
            } else if (c == u'"' || c == u'\'') {
                token.kind = LuaToken::Kind::string;
                token.text = luaQuoted(text_, at);
                return at;
            } else if (const int level = longBracketLevel(text_, at); level >= 0) {
                token.kind = LuaToken::Kind::string;
                return longBracketEnd(text_, at, level, &token.text);
            } else if (c.isLetter() || c == u'_') {
                const qsizetype start = at;
                while (at < text_.size() && (text_[at].isLetterOrNumber() || text_[at] == u'_'))
                    ++at;
                token.kind = LuaToken::Kind::name;
                token.text = text_.sliced(start, at - start).toString();
                return at;
            } else {
                const bool twice = at + 1 < text_.size() && (text_.sliced(at, 2) == u".." || text_.sliced(at, 2) == u"==");
                token.kind = LuaToken::Kind::symbol;
                token.text = text_.sliced(at, twice ? 2 : 1).toString();
                return at + (twice ? 2 : 1);
            }
        }
        token.kind = LuaToken::Kind::end;
        return at;
    }

    QStringView text_;
    LuaToken current_;
    qsizetype start_ = 0;
    qsizetype after_ = 0;
    LuaToken next_;
    qsizetype nextAt_ = -1; // the offset next_ was scanned from; -1 for none
    qsizetype nextAfter_ = 0;
};

// A value of an expression: a string, or a table's strings.
struct LuaValue {
    QStringList items;
    bool table = false;
    [[nodiscard]] QString joined() const { return items.join(u','); }
};

// What a prefix expression (a name and its members, indexes and calls) stands for.
struct LuaChain {
    QStringList path;               // the names and string keys, while it is no value: "vim", "opt", "undodir"
    std::optional<LuaValue> value;  // once it is one
    bool called = false;            // it ended with a call
};

class LuaReader {
public:
    LuaReader(QStringView text, const Variables& environment, int depth, const EditorOptionText::Reading& reading)
        : tokens_(text), environment_(environment), depth_(depth), reading_(reading), budget_(reading.budget)
    {
    }

    Found read()
    {
        while (!tokens_.atEnd() && EditorOptionText::spendCommand(budget_)) {
            const qsizetype before = tokens_.position();
            statement();
            if (tokens_.position() == before)
                tokens_.advance();
        }
        return std::move(found_);
    }

private:
    [[nodiscard]] bool isSymbol(QStringView symbol) const
    {
        return tokens_.current().kind == LuaToken::Kind::symbol && tokens_.current().text == symbol;
    }

    [[nodiscard]] bool isName() const { return tokens_.current().kind == LuaToken::Kind::name && !isKeyword(text()); }
    [[nodiscard]] bool isKeyword(QStringView word) const
    {
        return tokens_.current().kind == LuaToken::Kind::name && text() == word;
    }

    static bool isKeyword(const QString& name)
    {
        static const QSet<QString> keywords{
            QStringLiteral("and"),   QStringLiteral("break"),  QStringLiteral("do"),   QStringLiteral("else"),
            QStringLiteral("elseif"), QStringLiteral("end"),   QStringLiteral("false"), QStringLiteral("for"),
            QStringLiteral("function"), QStringLiteral("goto"), QStringLiteral("if"),   QStringLiteral("in"),
            QStringLiteral("local"), QStringLiteral("nil"),    QStringLiteral("not"),  QStringLiteral("or"),
            QStringLiteral("repeat"), QStringLiteral("return"), QStringLiteral("then"), QStringLiteral("true"),
            QStringLiteral("until"), QStringLiteral("while")};
        return keywords.contains(name);
    }
    [[nodiscard]] bool isString() const { return tokens_.current().kind == LuaToken::Kind::string; }
    [[nodiscard]] const QString& text() const { return tokens_.current().text; }

    void statement()
    {
        if (isKeyword(u"local")) {
            tokens_.advance();
            localStatement();
            return;
        }
        if (!isName())
            return;
        const LuaChain target = chain();
        if (isSymbol(u"=") && !target.called) {
            tokens_.advance();
            const std::optional<LuaValue> value = expression();
            assign(target.path, value);
        }
    }

    // local name = expression: a variable, or another name for a table of options.
    void localStatement()
    {
        if (!isName())
            return;
        const QString name = text();
        tokens_.advance();
        if (!isSymbol(u"="))
            return;
        tokens_.advance();
        const qsizetype start = tokens_.position();
        const std::size_t madeBefore = made_;
        const std::optional<LuaValue> value = expression();
        if (value) {
            locals_.insert(name, *value);
            return;
        }
        locals_.remove(name); // a new variable of that name, whose value cannot be told
        // Another name for a table of options is a chain of names: a value that made a call, a
        // table or a function is none, and is not read again (a function's body read twice at each
        // `local x = f(function() ... end)` it nests in costs time doubling with the depth).
        if (made_ != madeBefore)
            return;
        tokens_.rewind(start);
        if (isName()) {
            const LuaChain source = chain();
            if (!source.called && isOptionTable(source.path.join(u'.')))
                optionTables_.insert(name);
        }
    }

    [[nodiscard]] bool isOptionTable(const QString& path) const
    {
        static const QStringList tables = {QStringLiteral("vim.opt"), QStringLiteral("vim.o"), QStringLiteral("vim.go"),
                                           QStringLiteral("vim.opt_global"), QStringLiteral("vim.opt_local"),
                                           QStringLiteral("vim.bo"), QStringLiteral("vim.wo")};
        return tables.contains(path) || optionTables_.contains(path);
    }

    void assign(const QStringList& path, const std::optional<LuaValue>& value)
    {
        if (path.size() == 1) {
            if (value)
                locals_.insert(path[0], *value);
            else
                locals_.remove(path[0]);
            return;
        }
        if (isOptionTable(path.mid(0, path.size() - 1).join(u'.')))
            setOption(path.last(), value);
    }

    // An option set to a value that cannot be told could name any place: said.
    void setOption(const QString& name, const std::optional<LuaValue>& value)
    {
        const std::optional<EditorOptionText::Option> option = EditorOptionText::optionNamed(name);
        if (option && value)
            EditorOptionText::addPlaces(*option, value->joined(), environment_, found_);
        else if (option)
            found_.unfollowed.append(option->name);
    }

    // A name followed by its members, indexes and calls.
    LuaChain chain()
    {
        LuaChain chain{{text()}, std::nullopt, false};
        tokens_.advance();
        if (const auto local = locals_.constFind(chain.path[0]); local != locals_.constEnd())
            chain.value = *local;
        for (;;) {
            if ((isSymbol(u".") || isSymbol(u":")) && tokens_.next().kind == LuaToken::Kind::name) {
                const bool method = isSymbol(u":");
                chain.path.append(tokens_.next().text);
                chain.value = member(chain.path);
                tokens_.advance();
                tokens_.advance();
                if (method)
                    chain.path.last().prepend(u':');
            } else if (isSymbol(u"[")) {
                tokens_.advance();
                const std::optional<LuaValue> key = expression();
                if (!isSymbol(u"]") || !key || key->table)
                    return {{}, std::nullopt, true};
                tokens_.advance();
                chain.path.append(key->joined());
                chain.value = member(chain.path);
            } else if (isSymbol(u"(") || isSymbol(u"{") || isString()) {
                ++made_;
                chain.value = call(chain.path, arguments());
                chain.called = true;
                chain.path = {QStringLiteral("<value>")};
            } else {
                return chain;
            }
        }
    }

    // vim.env.NAME, and what a local variable's members are: nothing.
    std::optional<LuaValue> member(const QStringList& path) const
    {
        if (path.size() == 3 && path[0] == QLatin1String("vim") && path[1] == QLatin1String("env"))
            return environmentValue(path[2]);
        return std::nullopt;
    }

    std::optional<LuaValue> environmentValue(const QString& name) const
    {
        const auto found = environment_.constFind(name);
        return found == environment_.constEnd() ? std::nullopt : std::optional<LuaValue>(LuaValue{{*found}, false});
    }

    // The arguments of a call: in brackets, or one string or table; `require` as a name stands for
    // itself, for pcall(require, "module").
    std::vector<std::optional<LuaValue>> arguments()
    {
        std::vector<std::optional<LuaValue>> values;
        if (!isSymbol(u"(")) {
            values.push_back(primary());
            return values;
        }
        tokens_.advance();
        while (!tokens_.atEnd() && !isSymbol(u")")) {
            if (isName() && text() == QLatin1String("require") && tokens_.next().text == QLatin1String(",")) {
                values.push_back(LuaValue{{QStringLiteral("<require>")}, false});
                tokens_.advance();
            } else {
                const qsizetype before = tokens_.position();
                values.push_back(expression());
                if (tokens_.position() == before)
                    tokens_.advance();
            }
            if (isSymbol(u","))
                tokens_.advance();
        }
        tokens_.advance();
        return values;
    }

    std::optional<LuaValue> call(const QStringList& path, const std::vector<std::optional<LuaValue>>& values)
    {
        const QString name = path.join(u'.');
        const auto text = [&](size_t index) -> std::optional<QString> {
            if (index >= values.size() || !values[index] || values[index]->table)
                return std::nullopt;
            return values[index]->items.value(0);
        };
        if (name.endsWith(QLatin1String(":append")) || name.endsWith(QLatin1String(":prepend"))) {
            if (values.size() == 1 && isOptionTable(path.mid(0, path.size() - 2).join(u'.')))
                setOption(path[path.size() - 2], values[0]);
            return std::nullopt;
        }
        if (name == QLatin1String("vim.loop.os_homedir") || name == QLatin1String("vim.uv.os_homedir"))
            return environmentValue(QStringLiteral("HOME"));
        if (name == QLatin1String("pcall") && text(0) == QLatin1String("<require>")) {
            if (const auto module = text(1))
                found_.modules.append(*module);
            return std::nullopt;
        }
        if (const std::optional<QString> argument = text(0))
            return callWith(name, *argument, values);
        return std::nullopt;
    }

    std::optional<LuaValue> callWith(const QString& name, const QString& argument,
                                     const std::vector<std::optional<LuaValue>>& values)
    {
        const auto string = [](const std::optional<QString>& value) {
            return value ? std::optional<LuaValue>(LuaValue{{*value}, false}) : std::nullopt;
        };
        if (name == QLatin1String("os.getenv") || name == QLatin1String("vim.fn.getenv"))
            return environmentValue(argument);
        if (name == QLatin1String("vim.fn.stdpath"))
            return string(EditorOptionText::standardPath(argument, environment_));
        if (name == QLatin1String("vim.fn.expand") || name == QLatin1String("vim.fs.normalize"))
            return string(EditorOptionText::expandedPath(argument, environment_));
        if (name == QLatin1String("tostring"))
            return string(argument);
        if (name == QLatin1String("vim.fs.joinpath"))
            return joinedPaths(values, budget_);
        if (name == QLatin1String("require")) {
            found_.modules.append(argument);
        } else if (name == QLatin1String("dofile")) {
            found_.sourced.append(argument);
        } else if (name == QLatin1String("vim.api.nvim_set_option_value") || name == QLatin1String("vim.api.nvim_set_option")) {
            if (values.size() > 1)
                setOption(argument, values[1]);
        } else if (name == QLatin1String("vim.cmd.set") || name == QLatin1String("vim.cmd.source")) {
            vimScript(name.mid(8) + u' ' + argument);
        } else if (name == QLatin1String("vim.cmd") || name == QLatin1String("vim.api.nvim_command")
                   || name == QLatin1String("vim.api.nvim_exec") || name == QLatin1String("vim.api.nvim_exec2")) {
            vimScript(argument);
        }
        return std::nullopt;
    }

    static std::optional<LuaValue> joinedPaths(const std::vector<std::optional<LuaValue>>& values,
                                               ShellStartupText::Budget& budget)
    {
        QString path;
        for (size_t i = 0; i < values.size(); ++i) {
            const std::optional<LuaValue>& value = values[i];
            if (!value || value->table || (i > 0 && !EditorOptionText::appendWithin(path, u"/", budget))
                || !EditorOptionText::appendWithin(path, value->items.value(0), budget))
                return std::nullopt;
        }
        return LuaValue{{path}, false};
    }

    void vimScript(const QString& text)
    {
        if (depth_ < EditorOptionText::settingsNestingLimit)
            EditorOptionText::merge(found_, EditorOptionText::vimScriptWithin(text, environment_, depth_ + 1, reading_));
    }

    // Terms joined by "..", a term that cannot be told an unknown part of it. One nested deeper than
    // settings nest them is left unknown before its depth costs the stack.
    std::optional<LuaValue> expression()
    {
        if (nesting_ >= luaNestingLimit)
            return std::nullopt;
        ++nesting_;
        std::optional<LuaValue> value = concatenation();
        --nesting_;
        return value;
    }

    std::optional<LuaValue> concatenation()
    {
        std::optional<LuaValue> value = primary();
        bool joined = false;
        while (isSymbol(u"..")) {
            tokens_.advance();
            const std::optional<LuaValue> next = primary();
            if (!joined) {
                joined = true;
                if (!value || value->table)
                    value = LuaValue{{QString(SettingsValue::unknown)}, false};
            }
            if (!next || next->table) {
                SettingsValue::appendUnknown(value->items[0]);
            } else if (!EditorOptionText::appendWithin(value->items[0], next->items.value(0), budget_)) {
                if (budget_.exhausted)
                    return std::nullopt;
                value->items[0] = QString(SettingsValue::unknown); // past the limit: unknown, and it grows no more
            }
        }
        return value;
    }

    std::optional<LuaValue> primary()
    {
        if (tokens_.atEnd())
            return std::nullopt;
        if (isString()) {
            LuaValue value{{text()}, false};
            tokens_.advance();
            return value;
        }
        if (isSymbol(u"{"))
            return table();
        if (isKeyword(u"function"))
            return functionBody();
        if (isSymbol(u"(")) {
            tokens_.advance();
            std::optional<LuaValue> value = expression();
            if (!isSymbol(u")"))
                return std::nullopt;
            tokens_.advance();
            return value;
        }
        if (isName())
            return chain().value;
        tokens_.advance();
        return std::nullopt;
    }

    // `function (...) ... end` as a value (a plugin's config or init, an autocommand's callback,
    // vim.schedule's): its body is read where it stands, as a setting counts wherever it stands;
    // what the function gives cannot be told.
    std::optional<LuaValue> functionBody()
    {
        ++made_;
        tokens_.advance();
        int depth = 1;
        while (!tokens_.atEnd() && EditorOptionText::spendCommand(budget_)) {
            if (tokens_.current().kind == LuaToken::Kind::name && isKeyword(text())) {
                if (text() == QLatin1String("function") || text() == QLatin1String("do") || text() == QLatin1String("if")
                    || text() == QLatin1String("repeat"))
                    ++depth;
                else if ((text() == QLatin1String("end") || text() == QLatin1String("until")) && --depth == 0)
                    break;
                if (!isKeyword(u"local")) {
                    tokens_.advance();
                    continue;
                }
            }
            const qsizetype before = tokens_.position();
            statement();
            if (tokens_.position() == before)
                tokens_.advance();
        }
        tokens_.advance();
        return std::nullopt;
    }

    // { "a", "b" }: its strings; a table with anything else in it is no list of paths. A field
    // `command = "..."` (an autocommand's or a user command's) is Vim script the editor runs.
    std::optional<LuaValue> table()
    {
        ++made_;
        tokens_.advance();
        LuaValue value{{}, true};
        bool known = true;
        while (!tokens_.atEnd() && !isSymbol(u"}")) {
            const qsizetype before = tokens_.position();
            if (isName() && tokens_.next().kind == LuaToken::Kind::symbol && tokens_.next().text == QLatin1String("=")) {
                const bool command = text() == QLatin1String("command");
                tokens_.advance();
                tokens_.advance();
                const std::optional<LuaValue> field = expression();
                if (command && field && !field->table)
                    vimScript(field->items.value(0));
                known = false;
                if (isSymbol(u",") || isSymbol(u";"))
                    tokens_.advance();
                continue;
            }
            const std::optional<LuaValue> item = expression();
            if (!item || item->table || !EditorOptionText::spend(budget_, item->items.value(0).size()))
                known = false;
            else
                value.items.append(item->items.value(0));
            if (tokens_.position() == before)
                tokens_.advance();
            if (isSymbol(u",") || isSymbol(u";"))
                tokens_.advance();
        }
        tokens_.advance();
        return known ? std::optional<LuaValue>(value) : std::nullopt;
    }

    LuaTokens tokens_;
    const Variables& environment_;
    int depth_;
    const EditorOptionText::Reading& reading_;
    ShellStartupText::Budget& budget_;
    QHash<QString, LuaValue> locals_;
    QSet<QString> optionTables_; // local names of vim.opt and its kin
    int nesting_ = 0;            // the expressions being read around the current one
    std::size_t made_ = 0;       // the calls, tables and functions read so far
    Found found_;
};

} // namespace

namespace EditorOptionText {

EditorSettingsText::Found luaWithin(QStringView text, const ShellStartupText::Variables& environment, int depth,
                                    const Reading& reading)
{
    if (depth > settingsNestingLimit || !spend(reading.budget, text.size()))
        return {};
    return LuaReader(text, environment, depth, reading).read();
}

} // namespace EditorOptionText
