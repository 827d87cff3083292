#include "NimbraCore/Infrastructure/Preselection/TypedLines.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <vector>

// The helpers live inside the namespace, so that no other file of a unity build sees their names.
namespace TypedLines {
namespace {

// The lines looked at: a history's first screenful says what it is.
constexpr int mostLines = 80;
// A line longer than this is no one's typing (minified code, a data dump).
constexpr std::size_t longestTypedLine = 1000;

bool isWordByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
        || c == '+' || c == '.';
}

bool isIdentifierByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

bool allDecimal(std::string_view text, std::size_t least, std::size_t most)
{
    return text.size() >= least && text.size() <= most
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equalsFolded(std::string_view a, std::string_view lower)
{
    return a.size() == lower.size()
        && std::equal(a.begin(), a.end(), lower.begin(), [](char x, char y) { return lowerAscii(x) == y; });
}

bool isAnyOf(std::string_view word, std::initializer_list<std::string_view> words)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

// The shells' own words that a person types at a prompt: builtins and reserved words. Those only
// settings and completion scripts use (complete, compdef, zstyle, autoload, bindkey, setopt, shopt,
// declare, typeset) are not among them: a file of such lines is a program's or a framework's.
bool isShellWord(std::string_view word)
{
    static constexpr std::string_view words[] = {
        ".",     "[",      "[[",    "alias", "bg",    "builtin", "cd",    "command", "dirs",   "disown", "echo",
        "eval",  "exec",   "exit",  "export", "fc",   "fg",      "for",   "help",    "history", "if",    "jobs",
        "kill",  "logout", "popd",  "printf", "pushd", "pwd",    "read",  "select",  "source", "test",   "time",
        "times", "type",   "ulimit", "umask", "unalias", "unset", "until", "wait",   "while",
    };
    return std::find(std::begin(words), std::end(words), word) != std::end(words);
}

bool isCommand(std::string_view word, Commands commands)
{
    return isShellWord(word)
        || std::binary_search(commands.begin(), commands.end(), word,
                              [](std::string_view a, std::string_view b) { return a < b; });
}

// Words that begin the lines of shells' and editors' settings, completion scripts and programs'
// bodies, never a line typed at a prompt on its own: a file of such lines is a program's or a
// framework's, so none of them is a command by its shape.
bool isSettingsWord(std::string_view word)
{
    return isAnyOf(word, {"complete", "compdef", "compctl", "compinit", "zstyle", "autoload", "bindkey", "setopt",
                          "unsetopt", "shopt", "declare", "typeset", "local", "readonly", "zmodload", "zle", "emulate",
                          "set", "setenv", "return", "then", "else", "elif", "do", "case", "esac", "break", "continue",
                          "shift", "trap", "pass", "yield", "global", "nonlocal", "try", "except", "finally", "in"});
}

// A word shaped as a program's name, whether or not this machine has that program today (one run in
// a container that shares the home, installed through a version manager's shims, since removed, or
// on the machine the home came from): a lower-case letter, then lower-case letters, digits and
// "-", "_", ".", "+", not ending in a mark a sentence's word ends with. One letter is enough: a
// framework's aliases are as short ("k get pods", "g push").
bool isProgramShaped(std::string_view word)
{
    if (word.empty() || word.size() > 64 || word[0] < 'a' || word[0] > 'z' || word.back() == '.' || word.back() == '-')
        return false;
    return std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '+';
    });
}

// Whether a shell would take the text after a command's name as its arguments: quotes closed,
// and parentheses only where a shell has them (a "$(" substitution, a "<(" process substitution,
// an "=(" array), which prose and a cheat sheet's descriptions break ("files (the Software)",
// "don't").
bool splitsAsArguments(std::string_view rest)
{
    int substitutions = 0;
    char quote = 0;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        if (quote != 0) {
            if (c == '\\' && quote == '"')
                ++i;
            else if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '\\') {
            ++i;
        } else if (c == '\'' || c == '"' || c == '`') {
            quote = c;
        } else if (c == '(') {
            const char before = i > 0 ? rest[i - 1] : ' ';
            if (before != '$' && before != '<' && before != '>' && before != '=' && before != '(')
                return false;
            ++substitutions;
        } else if (c == ')') {
            if (substitutions == 0)
                return false;
            --substitutions;
        }
    }
    return quote == 0 && substitutions == 0;
}

// Words set in columns, by a tab or a run of blanks outside quotes: a table's (fstab, a services
// list, PAM's settings), not what a person types.
bool inColumns(std::string_view rest)
{
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t'))
        rest.remove_suffix(1);
    char quote = 0;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        if (quote != 0)
            quote = c == quote ? 0 : quote;
        else if (c == '\'' || c == '"')
            quote = c;
        else if (c == '\t' || (c == ' ' && i + 1 < rest.size() && rest[i + 1] == ' '))
            return true;
    }
    return false;
}


// A word as prose has it: letters and digits, an apostrophe or hyphen inside ("don't",
// "well-known"), and a mark of punctuation after it.
bool isProseWord(std::string_view word)
{
    if (!word.empty() && (word.back() == ',' || word.back() == '.' || word.back() == ':' || word.back() == '!'
                          || word.back() == '?'))
        word.remove_suffix(1);
    if (word.empty())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const auto c = static_cast<unsigned char>(word[i]);
        const bool inside = i > 0 && i + 1 < word.size();
        const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80;
        if (!(alphanumeric || ((c == '\'' || c == '-') && inside)))
            return false;
    }
    return true;
}

std::vector<std::string_view> blankSeparatedWords(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t start = text.find_first_not_of(" \t");
    while (start != std::string_view::npos) {
        const std::size_t end = std::min(text.find_first_of(" \t", start), text.size());
        words.push_back(text.substr(start, end - start));
        start = text.find_first_not_of(" \t", end);
    }
    return words;
}

// How what follows a command's name reads.
enum class Follows {
    arguments,
    // Nothing a command line holds, and a column's blanks, a dash and a description, or a sentence:
    // a cheat sheet's line or prose.
    prose,
    // Nothing a command line holds, in three words or more none of which is a command: prose ("test
    // the backup before friday") or a command's subcommand and names ("git push origin main"). The
    // other lines of the file tell which.
    wordsAlone,
};

Follows whatFollows(std::string_view rest, Commands commands)
{
    const std::vector<std::string_view> words = blankSeparatedWords(rest);
    if (words.empty() || rest.ends_with(';'))
        return Follows::arguments;
    const bool dashed = words[0] == "-" || words[0] == "--" || words[0] == "\xe2\x80\x93" || words[0] == "\xe2\x80\x94";
    for (std::size_t i = dashed ? 1 : 0; i < words.size(); ++i) {
        if (!isProseWord(words[i]))
            return Follows::arguments;
    }
    if (dashed || rest.starts_with('\t') || rest.starts_with("  "))
        return Follows::prose;
    const std::string_view last = words.back();
    const bool sentence = last.size() > 1 && (last.back() == '.' || last.back() == '!' || last.back() == '?');
    if (words.size() < 3)
        return Follows::arguments;
    if (sentence)
        return Follows::prose;
    return std::any_of(words.begin(), words.end(), [&](std::string_view word) { return isCommand(word, commands); })
        ? Follows::arguments
        : Follows::wordsAlone;
}

// A statement of SQL, as database clients keep them (any case).
bool isSqlWord(std::string_view word)
{
    for (std::string_view keyword : {"select", "insert", "update", "delete", "create", "drop", "alter", "with",
                                     "pragma", "show", "describe", "desc", "use", "explain", "truncate", "grant",
                                     "vacuum", "begin", "commit", "rollback", "attach", "analyze", "values"}) {
        if (equalsFolded(word, keyword))
            return true;
    }
    return false;
}

// What begins a line up to its first blank, "(" or ";".
std::string_view firstWord(std::string_view line)
{
    std::size_t end = 0;
    while (end < line.size() && isWordByte(line[end]))
        ++end;
    return line.substr(0, end);
}

// A dotted name followed by "(": "print(", "os.getcwd(", "console.log(".
bool isCall(std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size() && (isIdentifierByte(line[i]) || line[i] == '.'))
        ++i;
    return i > 0 && i < line.size() && line[i] == '(' && line[0] != '.' && !(line[0] >= '0' && line[0] <= '9');
}

enum class LineRead {
    other,
    typed,
    // A command followed by words alone (Follows::wordsAlone): typed where another line of the file
    // begins with the same command and reads as typed.
    typedWhereItsCommandIs,
    // A word shaped as a program's name alone on its line, which no list of commands names: typed
    // where another line begins with it and reads as typed, else it says nothing either way (a
    // program run without arguments, or a word of a list).
    aloneWord,
};

LineRead asRead(bool typed)
{
    return typed ? LineRead::typed : LineRead::other;
}

LineRead asFollowed(Follows follows)
{
    return follows == Follows::arguments ? LineRead::typed
        : follows == Follows::prose      ? LineRead::other
                                         : LineRead::typedWhereItsCommandIs;
}

// The line after the assignments a command may begin with ("LANG=C sort -u", "CC=clang make -j4");
// the line itself where it begins with none, and nothing where it holds nothing else.
std::string_view afterAssignments(std::string_view line)
{
    for (int assignments = 0; assignments < 8; ++assignments) {
        std::size_t i = 0;
        while (i < line.size() && (isIdentifierByte(line[i]) && line[i] != '$'))
            ++i;
        if (i == 0 || i >= line.size() || line[i] != '=' || (line[0] >= '0' && line[0] <= '9'))
            return line;
        ++i;
        if (i < line.size() && (line[i] == '"' || line[i] == '\'')) {
            const std::size_t close = line.find(line[i], i + 1);
            if (close == std::string_view::npos)
                return {};
            i = close + 1;
        }
        const std::size_t next = line.find_first_not_of(" \t", std::min(line.find_first_of(" \t", i), line.size()));
        if (next == std::string_view::npos)
            return {};
        line = line.substr(next);
    }
    return line;
}

// The name of the command a line runs: its first word after any assignments.
std::string_view commandWord(std::string_view line)
{
    const std::string_view command = afterAssignments(line);
    return firstWord(command.empty() ? line : command);
}

// A word only a command line holds: an option ("-A", "--lts"), a path ("~/src", "a/b"), a variable,
// an assignment, a quoted argument, a pattern or an operator ("|", "&&", ">").
bool marksACommandLine(std::string_view word)
{
    const char first = word.front();
    if ((first == '-' && word.size() > 1 && word[1] != ' ') || first == '~' || first == '$' || first == '"' || first == '\''
        || first == '|' || first == '&' || first == '>' || first == '<' || first == ';')
        return true;
    return word.find_first_of("/=*$") != std::string_view::npos;
}

// Words that read as a sentence's where nothing marks a command line among them: a word of prose
// with a mark of punctuation after it or a capital letter ("based architectures only.", "jdupes for
// Debian", "v2.32.6 and v2.33.7 to address the security issues CVE-2023-22490").
bool readsAsSentence(const std::vector<std::string_view>& words)
{
    return std::none_of(words.begin(), words.end(), marksACommandLine)
        && std::any_of(words.begin(), words.end(), [](std::string_view word) {
               const char last = word.back();
               return isProseWord(word)
                   && (last == ',' || last == '.' || last == ':' || last == '!' || last == '?'
                       || (word[0] >= 'A' && word[0] <= 'Z'));
           });
}

// An option, a quote or an operator: what only a command line holds, never a table's column.
bool isOptionOrOperator(std::string_view word)
{
    const char first = word.front();
    return (first == '-' && word.size() > 1) || first == '"' || first == '\'' || first == '|' || first == '&'
        || first == '>' || first == '<' || first == '$';
}

// A closing ";" ends a statement of a program's language (Ada, Pascal, Perl), which no one types
// at a shell's prompt; after a closing quote it is the shell's own separator ("psql -c '...';").
bool endsAStatement(std::string_view rest)
{
    return rest.ends_with(';') && !rest.ends_with("';") && !rest.ends_with("\";");
}

// "version:5", "parameter:0.5": a key and its number, as a program's settings write them.
bool isKeyAndNumber(std::string_view word)
{
    const std::size_t colon = word.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == word.size())
        return false;
    const std::string_view key = word.substr(0, colon);
    const std::string_view value = word.substr(colon + 1);
    return std::all_of(key.begin(), key.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; })
        && value[0] >= '0' && value[0] <= '9'
        && std::all_of(value.begin(), value.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// A line that begins with a word shaped as a program's name, read as a shell reads it: typed when
// what follows splits as its arguments and reads as none of prose, a cheat sheet's description or
// a setting ("key = value", "key:5"). Two blanks in a row make a table's columns, unless an option,
// a quote or an operator shows a command line ("ls  -la").
LineRead readShapedCommand(std::string_view word, std::string_view rest, Commands commands)
{
    if (isSettingsWord(word))
        return LineRead::other;
    const std::vector<std::string_view> words = blankSeparatedWords(rest);
    if (words.empty())
        return LineRead::aloneWord;
    const bool columns =
        inColumns(rest) && (rest.find('\t') != std::string_view::npos || std::none_of(words.begin(), words.end(), isOptionOrOperator));
    const bool keyAndNumber = isKeyAndNumber(words.back()) && std::none_of(words.begin(), words.end(), marksACommandLine);
    // SQL's statements, which a client's history holds, begin with SQL's words.
    if (words[0].starts_with('=') || endsAStatement(rest) || columns || keyAndNumber || !splitsAsArguments(rest)
        || readsAsSentence(words))
        return LineRead::other;
    return asFollowed(whatFollows(rest, commands));
}

// A program whose name has capitals ("VBoxManage", "Rscript", "R"): typed only where what follows
// shows a command line (an option, a path, a quote, an operator, a file's name with its extension),
// as a sentence's first word would not.
bool isCapitalizedProgramShaped(std::string_view word)
{
    if (word.empty() || word.size() > 64 || word[0] < 'A' || word[0] > 'Z' || word.back() == '.' || word.back() == '-')
        return false;
    return std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.'
            || c == '+';
    });
}

// "analysis.R", "talk.mkv": a name and an extension of letters and digits.
bool isFileName(std::string_view word)
{
    const std::size_t dot = word.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == word.size() || word.size() - dot > 5)
        return false;
    const std::string_view extension = word.substr(dot + 1);
    return std::all_of(extension.begin(), extension.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           })
        && !std::all_of(word.begin(), word.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

LineRead readCapitalizedCommand(std::string_view rest, Commands commands)
{
    const std::vector<std::string_view> words = blankSeparatedWords(rest);
    if (words.empty() || std::none_of(words.begin(), words.end(), [](std::string_view word) {
            return marksACommandLine(word) || isFileName(word);
        }))
        return LineRead::other;
    if (endsAStatement(rest) || !splitsAsArguments(rest) || (inColumns(rest) && rest.find('\t') != std::string_view::npos))
        return LineRead::other;
    return asFollowed(whatFollows(rest, commands));
}

LineRead readLine(std::string_view line, Commands commands)
{
    if (line.size() > longestTypedLine || line.empty() || line[0] == ' ' || line[0] == '\t')
        return LineRead::other;
    if (line.starts_with("./") || line.starts_with("~/"))
        return asRead(line.size() > 2);
    // The REPLs' own commands: sqlite3's and node's dot commands, psql's backslash commands.
    if (line[0] == '.' || line[0] == '\\') {
        const std::string_view command = firstWord(line.substr(1));
        return asRead(isAnyOf(command, {"tables", "schema", "quit", "exit", "help", "mode", "headers", "open", "import",
                                 "dump", "read", "load", "editor", "save", "databases", "indexes", "timer", "d",
                                 "dt", "di", "dn", "df", "du", "dv", "l", "c", "q", "x", "timing", "i", "conninfo", "?"})
            && (line.size() == command.size() + 1 || line[command.size() + 1] == ' '));
    }
    if (const std::string_view command = afterAssignments(line); command.size() < line.size())
        return command.empty() ? LineRead::other : readLine(command, commands);
    const std::string_view word = firstWord(line);
    const bool wordEnds = word.size() == line.size() || line[word.size()] == ' ' || line[word.size()] == '\t';
    if (word.empty())
        return LineRead::other;
    if (wordEnds && (isCommand(word, commands) || isSqlWord(word)))
        return asFollowed(whatFollows(line.substr(word.size()), commands));
    if (isSqlWord(word) && line[word.size()] == ';')
        return LineRead::typed;
    // Python's and JavaScript's statements.
    if (wordEnds && isAnyOf(word, {"import", "from", "const", "let", "var", "await", "del", "assert", "raise"}))
        return LineRead::typed;
    // What is installed may add evidence, never take it away: a command the search path does not
    // hold today is still known by its shape.
    if (wordEnds && isProgramShaped(word))
        return readShapedCommand(word, line.substr(word.size()), commands);
    if (wordEnds && isCapitalizedProgramShaped(word))
        return readCapitalizedCommand(line.substr(word.size()), commands);
    // A line that is one word holds no "(": it is no call, and is not looked through again.
    return asRead(word.size() < line.size() && isCall(line));
}

// A line that opens or closes a block, or defines a function: what a source file is made of.
bool isStructureLine(std::string_view line)
{
    std::string_view trimmed = line;
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t'))
        trimmed.remove_suffix(1);
    while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t'))
        trimmed.remove_prefix(1);
    if (trimmed.empty())
        return false;
    if (isAnyOf(trimmed, {"}", "};", "fi", "done", "esac", ";;", "end", "})", "});", ")", ");", "]", "],", "},"}))
        return true;
    const char last = trimmed.back();
    if (last == '{' || last == '(' || (last == ':' && trimmed.size() > 1 && trimmed.find(' ') != std::string_view::npos)
        || trimmed.ends_with(" then") || trimmed.ends_with(" do") || trimmed.ends_with(" in"))
        return true;
    return trimmed.starts_with("function ") || trimmed.starts_with("def ") || trimmed.starts_with("class ")
        || trimmed.find("() {") != std::string_view::npos;
}

bool isCommentLine(std::string_view line)
{
    return line.starts_with('#') || line.starts_with("//") || line.starts_with("--") || line.starts_with("/*")
        || line.starts_with(';') || line.starts_with('!');
}

// The signs of a whole file with a structure of its own, seen at its start.
bool opensAsStructure(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos)
        return false;
    const char first = text[start];
    std::string_view firstLine = text.substr(start, text.find('\n', start) - start);
    while (!firstLine.empty() && (firstLine.back() == '\r' || firstLine.back() == ' '))
        firstLine.remove_suffix(1);
    if (first == '{' || first == '<' || (first == '[' && firstLine.ends_with(']')))
        return true;
    if (text.starts_with("#!") || text.starts_with("#compdef") || text.starts_with("#autoload")
        || text.starts_with("#files:") || text.find("\n_comps=(") != std::string_view::npos
        || text.starts_with("_comps=("))
        return true;
    // A comment at the top that says the file was made by a program.
    std::size_t at = start;
    for (int lines = 0; lines < 10 && at < text.size(); ++lines) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty())
            continue;
        if (!isCommentLine(line))
            break;
        std::array<char, 200> lower{};
        const std::size_t length = std::min(line.size(), lower.size());
        for (std::size_t i = 0; i < length; ++i)
            lower[i] = lowerAscii(line[i]);
        const std::string_view folded(lower.data(), length);
        for (std::string_view sign : {"generated", "do not edit", "automatically", "dump", "vim:", "-*-"}) {
            if (folded.find(sign) != std::string_view::npos)
                return true;
        }
    }
    return false;
}

// The marks of a history that no other file has.
bool showsHistoryMarks(std::string_view text)
{
    if (text.starts_with("_HiStOrY_V2_") || text.starts_with("- cmd: "))
        return true;
    const std::string_view line = text.substr(0, text.find('\n'));
    if (line.size() < text.size() && line.starts_with('#') && allDecimal(line.substr(1), 9, 11))
        return true;
    // ": <start>:<seconds>;<command>"
    if (!line.starts_with(": "))
        return false;
    const std::size_t colon = line.find(':', 2);
    const std::size_t semicolon = line.find(';');
    return colon != std::string_view::npos && semicolon != std::string_view::npos && colon < semicolon
        && allDecimal(line.substr(2, colon - 2), 9, 11) && allDecimal(line.substr(colon + 1, semicolon - colon - 1), 1, 10);
}

// Whether a line holds more than the name of the command it runs.
bool holdsArguments(std::string_view line)
{
    const std::string_view command = afterAssignments(line);
    const std::string_view run = command.empty() ? line : command;
    const std::size_t blank = run.find_first_of(" \t");
    return blank != std::string_view::npos && run.find_first_not_of(" \t", blank) != std::string_view::npos;
}

struct LineCount {
    int counted = 0;   // neither blank nor a comment
    int typed = 0;
    int saidNothing = 0; // of the counted, words alone that say nothing either way
    int structure = 0;
    int indented = 0;
    std::string_view firstTyped;
};

// How many of `words` are among `among`.
int countAmong(const std::vector<std::string_view>& words, const std::vector<std::string_view>& among)
{
    return int(std::count_if(words.begin(), words.end(), [&](std::string_view word) {
        return std::find(among.begin(), among.end(), word) != among.end();
    }));
}

LineCount countLines(std::string_view text, bool truncated, Commands commands)
{
    LineCount count;
    std::vector<std::string_view> typedCommands; // the first words of the lines read as typed
    std::vector<std::string_view> undecided;     // those of the lines typed where their command is
    std::vector<std::string_view> alone;         // the words alone on their lines
    int withArguments = 0;                       // typed lines with more than a command's name
    std::size_t start = 0;
    for (int lines = 0; start < text.size() && lines < mostLines; ++lines) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            if (truncated)
                break; // cut off
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos || line.starts_with('#') || line.starts_with("--")
            || line.starts_with("//"))
            continue;
        ++count.counted;
        if (line[0] == ' ' || line[0] == '\t')
            ++count.indented;
        if (isStructureLine(line)) {
            ++count.structure;
            continue;
        }
        const LineRead read = readLine(line, commands);
        if (read == LineRead::typed) {
            ++count.typed;
            if (holdsArguments(line))
                ++withArguments;
            typedCommands.push_back(commandWord(line));
            if (count.firstTyped.empty())
                count.firstTyped = line;
        } else if (read == LineRead::typedWhereItsCommandIs) {
            undecided.push_back(commandWord(line));
        } else if (read == LineRead::aloneWord) {
            alone.push_back(commandWord(line));
        }
    }
    count.typed += countAmong(undecided, typedCommands);
    const int aloneTyped = countAmong(alone, typedCommands);
    count.typed += aloneTyped;
    // A word alone is a program run without arguments in a file whose other lines show commands
    // with theirs, and one of a list of words (stop words, a dictionary) in a file that shows none.
    if (withArguments >= 2)
        count.saidNothing = int(alone.size()) - aloneTyped;
    return count;
}

bool structured(const LineCount& count)
{
    return 4 * count.structure > count.counted || 3 * count.indented > count.counted;
}

} // namespace
} // namespace TypedLines

bool TypedLines::readsAsTyped(std::string_view text, bool truncated, Commands commands, std::string_view* sample)
{
    if (showsHistoryMarks(text))
        return true;
    if (opensAsStructure(text))
        return false;
    const LineCount count = countLines(text, truncated, commands);
    if (structured(count) || count.typed < 2 || 2 * count.typed < count.counted - count.saidNothing)
        return false;
    if (sample)
        *sample = count.firstTyped;
    return true;
}

bool TypedLines::showsStructure(std::string_view text, bool truncated)
{
    if (showsHistoryMarks(text))
        return false;
    return opensAsStructure(text) || structured(countLines(text, truncated, {}));
}
