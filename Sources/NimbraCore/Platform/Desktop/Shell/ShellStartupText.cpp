#include "NimbraCore/Platform/Desktop/Shell/ShellStartupText.h"

#include "NimbraCore/Platform/Desktop/Settings/SettingsValue.h"
#include "NimbraCore/Platform/Desktop/Shell/ShellCommands.h"
#include "NimbraCore/Platform/Desktop/Shell/ShellListing.h"
#include "NimbraCore/Platform/Desktop/Shell/ShellSyntax.h"
#include "NimbraCore/Platform/Desktop/Shell/ShellWordExpander.h"
#include "NimbraCore/Platform/Desktop/Shell/ShellWordList.h"

#include <QChar>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace ShellStartupText {

namespace {

using ShellCommands::Words;
using Commands = std::vector<Words>;

// Settings nest a loop in a loop at most; one nested deeper is read as plain commands.
constexpr int loopDepthLimit = 8;
// Text run again (eval, an alias's body, a function called) nests in settings a level or two.
constexpr int nestedTextLimit = 4;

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

bool isPositional(const QString& name)
{
    return name == QLatin1String("@") || name == QLatin1String("*") || name == QLatin1String("argv")
        || (name.size() == 1 && name[0].isDigit());
}

// A function the file defines, by the commands from its header to the one that closes its body.
struct FunctionRange {
    size_t header = 0;
    size_t close = 0;
};

class StartupReader {
public:
    StartupReader(Dialect dialect, Variables& variables, const Hooks& hooks, Budget& budget)
        : dialect_(dialect), variables_(variables), hooks_(hooks), budget_(budget)
    {
    }

    void run(const Commands& commands)
    {
        const std::vector<size_t> closing = ShellCommands::closing(commands, dialect_);
        file_ = &commands;
        fileClosing_ = &closing;
        runRange(commands, closing, 0, commands.size(), 0);
        file_ = nullptr;
        fileClosing_ = nullptr;
    }

    std::vector<Assignment> assignments;

private:
    // --- Running ----------------------------------------------------------------------------------

    void runRange(const Commands& commands, const std::vector<size_t>& closing, size_t begin, size_t end, int loops)
    {
        const Commands* outer = current_;
        current_ = &commands;
        for (size_t i = begin; i < end; ++i) {
            if (!spendCommand())
                break;
            if (loops < loopDepthLimit) {
                if (const std::optional<ShellCommands::Loop> loop = ShellCommands::loopAt(commands, closing, i, dialect_);
                    loop && loop->last < end) {
                    runLoop(commands, closing, *loop, loops + 1);
                    i = loop->last;
                    continue;
                }
            }
            at_ = i;
            command(commands[i]);
            singleCommandBody();
        }
        current_ = outer;
    }

    // The body once for each word of the list, as the shell runs it; once more with the variable
    // unknown when the list holds a word that cannot be told or makes none. Each pass costs a
    // command, so that a loop of an empty body (fish allows one) cannot run a list inside it, and
    // the folder its glob reads, once for each word of its own list without end.
    void runLoop(const Commands& commands, const std::vector<size_t>& closing, const ShellCommands::Loop& loop, int loops)
    {
        bool unknown = !loop.listed;
        const QStringList items = !loop.listed ? QStringList()
            : loop.fromListing                 ? listedBy(loop.listing, unknown)
                                               : listItems(loop.list, unknown);
        for (const QString& item : items) {
            if (!spendCommand())
                return;
            setLoopVariable(loop.name, item);
            runBody(commands, closing, loop, loops);
        }
        if ((unknown || items.isEmpty()) && spendCommand()) {
            setLoopVariable(loop.name, QString(SettingsValue::unknown));
            runBody(commands, closing, loop, loops);
        }
    }

    void runBody(const Commands& commands, const std::vector<size_t>& closing, const ShellCommands::Loop& loop, int loops)
    {
        if (loop.inlineBody.empty()) {
            runRange(commands, closing, loop.bodyBegin, loop.bodyEnd, loops);
            return;
        }
        const Commands body{loop.inlineBody};
        runRange(body, ShellCommands::closing(body, dialect_), 0, body.size(), loops);
    }

    void setLoopVariable(const QString& name, const QString& value) { variables_.insert(name, value); }

    // Text the file runs as commands of its own (eval's words, an alias's body); `apart` as a
    // function's body is, whose settings count but set nothing outside it.
    void runText(const QString& text, bool apart)
    {
        if (nested_ >= nestedTextLimit || budget_.exhausted)
            return;
        ++nested_;
        const BlockState state = blockState();
        if (apart)
            openBlock(true);
        const Commands commands = ShellCommands::lex(text, dialect_);
        runRange(commands, ShellCommands::closing(commands, dialect_), 0, commands.size(), 0);
        restoreBlockState(state);
        --nested_;
    }

    // A function of the file called: its body run with its arguments, its settings setting what
    // they set. Only a function of the file being read, called from it, is run; one calling
    // itself is not run again.
    void call(const QString& name, const Words& words, size_t from)
    {
        const auto function = functions_.constFind(name);
        if (function == functions_.constEnd() || nested_ >= nestedTextLimit || calling_.contains(name) || !file_)
            return;
        QStringList arguments;
        for (size_t i = from; i < words.size(); ++i) {
            const std::optional<QString> value = expanded(words[i]);
            if (!value)
                return;
            arguments.append(*value);
        }
        const Variables before = variables_;
        setArguments(arguments);
        ++nested_;
        calling_.insert(name);
        const BlockState state = blockState();
        callingHeader_ = true;
        runRange(*file_, *fileClosing_, function->header, function->close + 1, 0);
        restoreBlockState(state);
        callingHeader_ = false;
        calling_.remove(name);
        --nested_;
        for (const QString& positional : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                          QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                                          QStringLiteral("9"), QStringLiteral("@"), QStringLiteral("*"), QStringLiteral("argv")}) {
            if (const auto old = before.constFind(positional); old != before.constEnd())
                variables_.insert(positional, *old);
            else
                variables_.remove(positional);
        }
    }

    void setArguments(const QStringList& arguments)
    {
        for (int i = 0; i < 9; ++i) {
            if (i < arguments.size())
                variables_.insert(QString::number(i + 1), arguments[i]);
            else
                variables_.remove(QString::number(i + 1));
        }
        const QString all = arguments.join(u' ');
        variables_.insert(QStringLiteral("@"), all);
        variables_.insert(QStringLiteral("*"), all);
        variables_.insert(QStringLiteral("argv"), all);
    }

    // --- Lists ------------------------------------------------------------------------------------

    // More words than a list makes in anyone's settings pass the reading's bounds: the reading stops.
    QStringList listItems(const Words& list, bool& unknown)
    {
        QStringList items;
        for (const QString& raw : list) {
            if (const std::optional<QString> inner = ShellCommands::substitutedCommand(raw, dialect_)) {
                const Commands commands = ShellCommands::lex(*inner, dialect_);
                items += commands.empty() ? QStringList() : listedBy(commands.front(), unknown);
                continue;
            }
            ShellWordList::Making making = startMaking();
            const QStringList words = ShellWordList::braceAlternatives(raw, making);
            unknown = unknown || making.tooLong;
            if (!endMaking(making))
                return {};
            for (const QString& word : words) {
                if (!appendItems(word, splitsFields(raw, dialect_), items, unknown))
                    return {};
            }
        }
        return items;
    }

    // The items one word of a list makes, its globs matched; false once the reading stops.
    bool appendItems(const QString& word, bool splits, QStringList& items, bool& unknown)
    {
        ShellWordExpander expander(dialect_, variables_, ShellWordExpander::Mode::pattern, &budget_);
        const std::optional<QString> pattern = expander.expand(word);
        if (!pattern)
            return false;
        for (const QString& field : splits ? blankSeparated(*pattern) : QStringList{*pattern}) {
            if (!ShellWordList::isGlob(field)) {
                items.append(ShellWordList::unescaped(field));
                continue;
            }
            ShellWordList::Making making = startMaking();
            const QStringList matched = ShellWordList::globbed(field, [this](const QString& folder) { return listedFolder(folder); },
                                                               making);
            if (!endMaking(making))
                return false;
            // A glob that matches nothing, or is no path (only unknown parts made it), may be anything.
            unknown = unknown || matched.isEmpty();
            items += matched;
        }
        if (items.size() > ShellWordList::mostWords) {
            budget_.exhausted = true;
            return false;
        }
        return !budget_.exhausted;
    }

    ShellWordList::Making startMaking()
    {
        ShellWordList::Making making{budget_.output, valueLimit, false};
        making_ = &making;
        return making;
    }

    // The characters a making spent come off the budget; false once it is spent.
    bool endMaking(const ShellWordList::Making& making)
    {
        making_ = nullptr;
        budget_.output = making.characters;
        if (making.spent())
            budget_.exhausted = true;
        return !budget_.exhausted;
    }

    // A folder a glob lists costs a command, and its names what values of that length would: a
    // glob of several levels lists a folder for each match of the level before.
    QStringList listedFolder(const QString& folder)
    {
        if (!hooks_.folderEntries || !spendCommand())
            return {};
        QStringList names = hooks_.folderEntries(folder);
        qsizetype& characters = making_ ? making_->characters : budget_.output;
        for (const QString& name : names)
            characters -= name.size();
        if (characters < 0)
            budget_.exhausted = true;
        return budget_.exhausted ? QStringList() : names;
    }

    // The paths a command that lists files writes (`find folder -name '*.sh'`, `ls folder`), read
    // as the lines a loop reads; `unknown` is set for a command that is no such listing.
    QStringList listedBy(const Words& words, bool& unknown)
    {
        ShellListing::Reading reading;
        reading.value = [this](const QString& word) { return expanded(word); };
        reading.paths = [this](const QString& word, QStringList& paths) {
            bool unknownWord = false;
            return appendItems(word, false, paths, unknownWord) && !unknownWord;
        };
        reading.names = [this](const QString& folder) { return listedFolder(folder); };
        reading.spend = [this](qsizetype characters) { return spend(characters); };
        const std::optional<QStringList> items = ShellListing::listed(words, reading);
        unknown = unknown || !items || items->isEmpty();
        return budget_.exhausted || !items ? QStringList() : *items;
    }

    // --- Commands ---------------------------------------------------------------------------------

    void command(const Words& words)
    {
        if (words.empty() || words[0] == ShellCommands::pipe)
            return;
        if (ShellSyntax::isBourneLike(dialect_))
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

    bool spend(qsizetype characters)
    {
        if (!budget_.exhausted && (budget_.output -= characters) < 0)
            budget_.exhausted = true;
        return !budget_.exhausted;
    }

    // The word as a value; none once the budget is spent.
    std::optional<QString> expanded(const QString& word, bool assignment = false)
    {
        ShellWordExpander expander(dialect_, variables_, ShellWordExpander::Mode::value, &budget_);
        expander.assignment = assignment;
        expander.assigned = [this](const QString& name, const QString& value) { report(name, value, true); };
        return expander.expand(word);
    }

    // --- Blocks and functions ---------------------------------------------------------------------

    [[nodiscard]] bool inFunction() const { return functionBlocks_ > 0; }

    // A function's body is read where it stands: what it sets counts, with its arguments unknown,
    // and what it sets is unknown after it, as the function may or may not have run.
    void openBlock(bool function)
    {
        if (function && callingHeader_) {
            callingHeader_ = false; // the body of the function called runs as the call runs it
            function = false;
        }
        if (function && functionBlocks_ == 0) {
            outside_ = variables_;
            locals_.clear();
            if (current_ == file_ && nested_ == 0 && !defining_.isEmpty())
                recording_ = {defining_, header_, blocks_.size()};
        }
        blocks_.push_back(function);
        functionBlocks_ += function ? 1 : 0;
    }

    void closeBlock()
    {
        if (blocks_.empty())
            return;
        const bool function = blocks_.back();
        blocks_.pop_back();
        functionBlocks_ -= function ? 1 : 0;
        if (!function || functionBlocks_ > 0)
            return;
        leaveFunction();
        if (recording_ && recording_->depth == blocks_.size() && current_ == file_)
            functions_.insert(recording_->name, {recording_->header, at_});
        recording_.reset();
    }

    // What the body changed, itself or through the files it read in, is unknown past it; what it
    // made its own is gone.
    void leaveFunction()
    {
        Variables after = outside_;
        for (auto it = variables_.cbegin(); it != variables_.cend(); ++it) {
            if (locals_.contains(it.key()) || isPositional(it.key()))
                continue;
            const auto before = outside_.constFind(it.key());
            if (before == outside_.constEnd() || *before != it.value())
                after.insert(it.key(), QString(SettingsValue::unknown));
        }
        variables_ = after;
        outside_.clear();
    }

    struct BlockState {
        size_t blocks = 0;
        int caseDepth = 0;
        bool pendingBody = false;
        bool singleBody = false;
    };

    BlockState blockState() const { return {blocks_.size(), caseDepth_, pendingBody_, singleBody_}; }

    void restoreBlockState(const BlockState& state)
    {
        while (blocks_.size() > state.blocks)
            closeBlock();
        caseDepth_ = state.caseDepth;
        pendingBody_ = state.pendingBody;
        singleBody_ = state.singleBody;
    }

    void singleCommandBody()
    {
        if (singleBody_) {
            singleBody_ = false;
            closeBlock();
        }
    }

    void define(const QString& name)
    {
        if (hooks_.defined && !inFunction() && nested_ == 0 && isDefinableName(name))
            hooks_.defined(name);
    }

    // Marks the next function block opened as the body of `name`, whose header is the command being read.
    void defining(const QString& name)
    {
        define(name);
        defining_ = name;
        header_ = at_;
    }

    // --- Assignments ------------------------------------------------------------------------------

    void assign(const QString& name, const QString& rawValue, bool sets, bool appends = false)
    {
        std::optional<QString> value = expanded(rawValue, true);
        if (!value)
            return;
        if (appends) {
            const QString before = variables_.value(name);
            if (before.size() + value->size() > valueLimit)
                value = QString(SettingsValue::unknown);
            else if (spend(before.size()))
                value->prepend(before);
        }
        report(name, *value, sets);
    }

    void report(const QString& name, const QString& value, bool sets)
    {
        if (!spend(name.size() + 1) || value.size() > valueLimit)
            return;
        assignments.push_back({name, value});
        if (sets)
            variables_.insert(name, value);
    }

    void source(const Words& words, size_t at)
    {
        if (at >= words.size() || !hooks_.sourced || budget_.exhausted)
            return;
        const std::optional<QString> path = expanded(words[at]);
        // A path nothing of which can be told names no file to read.
        if (path && std::any_of(path->begin(), path->end(), [](QChar c) { return c != SettingsValue::unknown; }))
            hooks_.sourced(*path);
    }

    // `alias name=value` (and fish's and tcsh's `alias name value`): the name is a command, and the
    // value commands that are read as a function's are.
    void alias(const QString& name, const QString& rawValue)
    {
        define(name);
        if (const std::optional<QString> body = expanded(rawValue))
            runText(*body, true);
    }

    // `printf -v NAME FORMAT ARGUMENTS`: the format's text, its %s (and %b, %q, %d) each an
    // argument; any other conversion, or a format used again for more arguments, unknown.
    void printfAssign(const Words& words, size_t i)
    {
        if (i + 2 >= words.size() || words[i] != QLatin1String("-v") || !ShellCommands::isShellName(words[i + 1]))
            return;
        const QString name = words[i + 1];
        i += 2;
        if (words[i] == QLatin1String("--") && ++i >= words.size())
            return;
        const std::optional<QString> format = expanded(words[i]);
        QStringList arguments;
        for (size_t k = i + 1; k < words.size(); ++k) {
            const std::optional<QString> argument = expanded(words[k]);
            if (!argument)
                return;
            arguments.append(*argument);
        }
        if (format)
            report(name, printed(*format, arguments), true);
    }

    QString printed(const QString& format, const QStringList& arguments)
    {
        QString out;
        qsizetype used = 0;
        for (qsizetype k = 0; k < format.size(); ++k) {
            const QChar c = format[k];
            const QChar next = k + 1 < format.size() ? format[k + 1] : QChar();
            if (c == u'\\' && !next.isNull()) {
                out += next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next;
                ++k;
            } else if (c == u'%' && next == u'%') {
                out += u'%';
                ++k;
            } else if (c == u'%' && QStringLiteral("sbqdiu").contains(next)) {
                out += arguments.value(used++);
                ++k;
            } else if (c == u'%') {
                SettingsValue::appendUnknown(out); // a width, a precision, a conversion of its own
                if (next == u'(' && format.indexOf(u')', k) > 0)
                    k = format.indexOf(u')', k);
                while (k + 1 < format.size() && !format[k + 1].isLetter())
                    ++k;
                ++k;
                ++used;
            } else {
                out += c;
            }
            if (out.size() > valueLimit || !spend(1))
                return QString(SettingsValue::unknown);
        }
        if (used > 0 && used < arguments.size())
            SettingsValue::appendUnknown(out);
        return out;
    }

    // `read NAME...`: what it reads cannot be told, unless a here-string gives it (`<<< word`).
    void readAssign(const Words& words, size_t i)
    {
        QStringList names;
        std::optional<QString> herestring;
        for (i = ShellCommands::readNamesStart(words, i); i < words.size(); ++i) {
            if (words[i].startsWith(QLatin1String("<<<"))) {
                const QString word = words[i].size() > 3 ? words[i].mid(3) : i + 1 < words.size() ? words[++i] : QString();
                herestring = expanded(word);
            } else if (ShellCommands::isShellName(words[i])) {
                names.append(words[i]);
            }
        }
        for (const QString& name : std::as_const(names))
            report(name, herestring && names.size() == 1 ? *herestring : QString(SettingsValue::unknown), true);
    }

    // eval's words, joined, run as commands.
    void evaluate(const Words& words, size_t i)
    {
        QStringList parts;
        for (; i < words.size(); ++i) {
            const std::optional<QString> part = expanded(words[i]);
            if (!part)
                return;
            parts.append(*part);
        }
        runText(parts.join(u' '), false);
    }

    // --- Bourne shells ----------------------------------------------------------------------------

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
        if (i < words.size())
            simpleBourneCommand(words, i);
    }

    void simpleBourneCommand(const Words& words, size_t i)
    {
        while (i < words.size() && (words[i] == QLatin1String("builtin") || words[i] == QLatin1String("command")
                                    || words[i] == QLatin1String("noglob") || words[i] == QLatin1String("nocorrect")))
            ++i;
        if (i >= words.size())
            return;
        if (words[i] == QLatin1String("alias")) {
            for (++i; i < words.size(); ++i) {
                if (!words[i].startsWith(u'-') && words[i].indexOf(u'=') > 0)
                    alias(words[i].left(words[i].indexOf(u'=')), words[i].mid(words[i].indexOf(u'=') + 1));
            }
            return;
        }
        static const QStringList declarators = {QStringLiteral("export"),   QStringLiteral("declare"), QStringLiteral("typeset"),
                                                QStringLiteral("readonly"), QStringLiteral("local"),   QStringLiteral("integer")};
        if (declarators.contains(words[i])) {
            declare(words, i);
            return;
        }
        std::vector<ShellCommands::AssignmentWord> prefixes;
        for (; i < words.size(); ++i) {
            std::optional<ShellCommands::AssignmentWord> assignment = ShellCommands::assignmentWord(words[i]);
            if (!assignment)
                break;
            prefixes.push_back(std::move(*assignment));
        }
        for (const ShellCommands::AssignmentWord& prefix : prefixes)
            assign(prefix.name, prefix.value, i >= words.size(), prefix.appends);
        if (i < words.size())
            bourneBuiltin(words, i);
    }

    void bourneBuiltin(const Words& words, size_t i)
    {
        const QString& name = words[i];
        if (name == QLatin1String(".") || name == QLatin1String("source"))
            source(words, i + 1);
        else if (name == QLatin1String("printf"))
            printfAssign(words, i + 1);
        else if (name == QLatin1String("read"))
            readAssign(words, i + 1);
        else if (name == QLatin1String("eval"))
            evaluate(words, i + 1);
        else if (name == QLatin1String(":")) {
            for (++i; i < words.size(); ++i) { // `: ${NAME:=word}` sets NAME
                if (!expanded(words[i]))
                    return;
            }
        } else if (functions_.contains(name)) {
            call(name, words, i + 1);
        }
    }

    // export, declare, typeset, local, readonly: each NAME=value; in a function, what `local` (and
    // declare and typeset without -g) names is the function's own.
    void declare(const Words& words, size_t i)
    {
        const bool local = inFunction() && words[i] != QLatin1String("export")
            && std::none_of(words.begin() + qsizetype(i) + 1, words.end(), [](const QString& word) {
                   return word.startsWith(u'-') && (word.contains(u'g') || word.contains(u'x'));
               });
        for (++i; i < words.size(); ++i) {
            const std::optional<ShellCommands::AssignmentWord> assignment = ShellCommands::assignmentWord(words[i]);
            const QString name = assignment ? assignment->name : words[i];
            if (local && ShellCommands::isShellName(name))
                locals_.insert(name);
            if (assignment)
                assign(assignment->name, assignment->value, true, assignment->appends);
        }
    }

    // Past the reserved words, braces, subshells' brackets and function headers a command begins
    // with, each header followed by its body on the same line or the next: the index of its first
    // word of its own, words.size() when it has none.
    size_t pastBourneHeaders(const Words& words)
    {
        size_t i = 0;
        for (;;) {
            if (pendingBody_) {
                pendingBody_ = false;
                openBlock(true);
                if (words[i] == QLatin1String("{"))
                    ++i;
                else
                    singleBody_ = true; // a body of one command: its block closes after it
            }
            for (; i < words.size(); ++i) {
                if (words[i] == QLatin1String("{"))
                    openBlock(false);
                else if (words[i] == QLatin1String("}"))
                    closeBlock();
                else if (words[i] == QLatin1String("esac"))
                    caseDepth_ = std::max(caseDepth_ - 1, 0);
                else if ((words[i] == QLatin1String("(") && !(i + 1 < words.size() && words[i + 1] == QLatin1String(")")))
                         || words[i] == QLatin1String(")")) {
                    if (caseDepth_ > 0)
                        break; // a `case` pattern's
                } else if (!ShellCommands::isBourneLeadingWord(words[i]))
                    break;
            }
            if (i >= words.size())
                return i;
            const size_t body = pastFunctionHeader(words, i);
            if (body == 0)
                return i;
            defining(words[i] == QLatin1String("function") ? words[i + 1] : words[i]);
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

    // --- fish -------------------------------------------------------------------------------------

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
        } else if (first == QLatin1String("function")) {
            defining(i + 1 < words.size() ? words[i + 1] : QString());
            openBlock(true);
        } else if (first == QLatin1String("for") || first == QLatin1String("switch")) {
            openBlock(false);
        } else if (first == QLatin1String("set")) {
            fishSet(words, i + 1);
        } else if (first == QLatin1String("source") || first == QLatin1String(".")) {
            source(words, i + 1);
        } else if (first == QLatin1String("alias")) {
            aliasOf(words, i + 1);
        } else if (first == QLatin1String("fish_add_path")) {
            addFishPath(words, i + 1);
        } else if (first == QLatin1String("read")) {
            readAssign(words, i + 1);
        } else if (first == QLatin1String("eval")) {
            evaluate(words, i + 1);
        } else if (functions_.contains(first)) {
            call(first, words, i + 1);
        }
    }

    // fish's and tcsh's `alias name value` (fish also `alias name=value`), options aside.
    void aliasOf(const Words& words, size_t i)
    {
        while (i < words.size() && words[i].startsWith(u'-'))
            ++i;
        if (i >= words.size())
            return;
        const qsizetype equals = words[i].indexOf(u'=');
        if (equals > 0) {
            alias(words[i].left(equals), words[i].mid(equals + 1));
            return;
        }
        QStringList body;
        for (size_t k = i + 1; k < words.size(); ++k)
            body.append(words[k]);
        alias(words[i], body.join(u' '));
    }

    void fishSet(const Words& words, size_t i)
    {
        bool local = false;
        for (; i < words.size() && words[i].startsWith(u'-'); ++i) {
            const QString& option = words[i];
            // Erasing, querying, showing and listing set nothing.
            if (option.startsWith(QLatin1String("--")) ? (option == QLatin1String("--erase") || option == QLatin1String("--query")
                                                          || option == QLatin1String("--show") || option == QLatin1String("--names"))
                                                       : (option.contains(u'e') || option.contains(u'q') || option.contains(u'S')
                                                          || option.contains(u'n')))
                return;
            local = local || option == QLatin1String("--local") || (!option.startsWith(QLatin1String("--")) && option.contains(u'l'));
        }
        if (i >= words.size() || !ShellSyntax::isNameStart(words[i][0]))
            return;
        if (local && inFunction())
            locals_.insert(words[i]);
        if (words.size() - i == 1)
            assign(words[i], QString(), true);
        else if (words.size() - i == 2)
            assign(words[i], words[i + 1], true);
        else
            assignList(words, i);
    }

    // A list (`set -gx PATH ~/.local/bin $PATH`): joined by blanks as fish_variables holds one, a
    // path variable's by ":" as fish exports it.
    void assignList(const Words& words, size_t i)
    {
        const QChar separator = words[i].endsWith(QLatin1String("PATH")) ? u':' : u' ';
        QString joined;
        for (size_t k = i + 1; k < words.size(); ++k) {
            const std::optional<QString> value = expanded(words[k]);
            if (!value)
                return;
            if (joined.size() + value->size() + 1 > valueLimit) {
                joined = QString(SettingsValue::unknown);
                break;
            }
            if (!spend(value->size() + 1))
                return;
            joined += (k > i + 1 ? QString(separator) : QString()) + *value;
        }
        report(words[i], joined, true);
    }

    // `fish_add_path ~/.cargo/bin`: the folders go before the search path.
    void addFishPath(const Words& words, size_t i)
    {
        QString path = variables_.value(QStringLiteral("PATH"));
        for (qsizetype k = qsizetype(words.size()) - 1; k >= qsizetype(i); --k) {
            if (words[size_t(k)].startsWith(u'-'))
                continue;
            const std::optional<QString> folder = expanded(words[size_t(k)]);
            if (!folder)
                return;
            if (path.size() + folder->size() + 1 > valueLimit || !spend(folder->size() + 1)) {
                path = QString(SettingsValue::unknown);
                break;
            }
            path = *folder + (path.isEmpty() ? QString() : u':' + path);
        }
        report(QStringLiteral("PATH"), path, true);
    }

    // --- tcsh -------------------------------------------------------------------------------------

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
            aliasOf(words, i + 1);
        else if (words[i] == QLatin1String("eval"))
            evaluate(words, i + 1);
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
        if (!name.isEmpty() && ShellSyntax::isNameStart(name[0]))
            assign(name, value, true);
    }

    struct Recording {
        QString name;
        size_t header = 0;
        size_t depth = 0; // the blocks open around the function's own
    };

    Dialect dialect_;
    Variables& variables_;
    const Hooks& hooks_;
    Budget& budget_;
    const Commands* file_ = nullptr; // the file's own commands, whose functions may be called
    const std::vector<size_t>* fileClosing_ = nullptr;
    const Commands* current_ = nullptr; // the commands being run
    size_t at_ = 0;                     // the command being run among them
    std::vector<bool> blocks_;          // open blocks, each marked when it is a function's body
    int functionBlocks_ = 0;            // the marked ones among them
    int caseDepth_ = 0;                 // the `case` statements open around the command
    bool pendingBody_ = false;          // a function's header was read; its body comes next
    bool singleBody_ = false;           // the command being read is a function's whole body
    Variables outside_;                 // the variables as they were where the function began
    QSet<QString> locals_;              // the function's own variables
    QString defining_;                  // the function whose header was read last
    size_t header_ = 0;
    std::optional<Recording> recording_;
    QHash<QString, FunctionRange> functions_;
    QSet<QString> calling_;
    bool callingHeader_ = false; // the function called: its header opens a block of the call's own
    int nested_ = 0;             // text run again around the command (eval, an alias's body, a call)
    ShellWordList::Making* making_ = nullptr; // the words being made, which a folder's names spend
};

} // namespace

std::optional<QString> expandWord(QStringView word, Dialect dialect, const Variables& variables)
{
    std::optional<QString> value = ShellWordExpander(dialect, variables, ShellWordExpander::Mode::value).expand(word);
    return value && SettingsValue::isKnown(*value) ? value : std::nullopt;
}

std::vector<Assignment> read(QStringView text, Dialect dialect, Variables& variables, const Hooks& hooks)
{
    Budget own;
    Budget& budget = hooks.budget ? *hooks.budget : own;
    StartupReader reader(dialect, variables, hooks, budget);
    reader.run(ShellCommands::lex(text, dialect));
    return std::move(reader.assignments);
}

} // namespace ShellStartupText
