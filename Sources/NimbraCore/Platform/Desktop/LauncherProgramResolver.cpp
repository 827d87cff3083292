/*
 * Works out which programs a launcher's command would start by reading the command, without
 * running anything. The words go through readWords, which peels off env, interpreters and shells
 * until a program remains; a shell's "-c" line goes to readLine, which cuts it into commands and
 * hands each to readShellCommand, and that may go back to readWords. A ShellState carries the
 * folder, variables and parameters along, so "cd /opt/game && ./run" leads to /opt/game/run. Finds
 * are appended in reading order to one list shared by the nested calls, and mainProgram relies on
 * that order by taking the first.
 */
#include "NimbraCore/Platform/Desktop/LauncherProgramResolver.h"

#include "NimbraCore/Platform/Places/NameSet.h"

#include <QDir>
#include <QHash>
#include <QSet>

#include <sys/stat.h>

namespace {

// Deeper shells within shells name no program: a launcher is not a puzzle.
constexpr int deepestShell = 4;

QString programFileName(const QString& path)
{
    return path.section(QLatin1Char('/'), -1);
}

// Expects a bare file name, as programFileName gives it, so that "/bin/sh" and "sh" are treated
// alike.
bool isShell(const QString& name)
{
    static const QSet<QString> names = nameSet({"sh", "bash", "dash", "zsh", "ksh", "mksh", "ash"});
    return names.contains(name);
}

// Programs that only run the script or program named after their options.
bool isInterpreter(const QString& name)
{
    static const QSet<QString> names =
        nameSet({"perl", "ruby", "java", "node", "nodejs", "electron", "mono", "wine", "gjs", "exec"});
    // The prefix test lets names with a version count too, such as "python3".
    return names.contains(name) || name.startsWith(QLatin1String("python"));
}

// Words of a shell's command line that start another command or run none.
bool isShellKeyword(const QString& word)
{
    static const QSet<QString> words = nameSet({"if", "then", "else", "elif", "do", "while", "until", "!", "{", "time"});
    return words.contains(word);
}

// Covers the headers and ends of compound commands as well as builtins. In "for x in a b; do app;
// done" the first command begins with "for" and the last is "done", so both are passed over; "do"
// is a keyword that is stripped, which leaves "app".
bool runsNoProgram(const QString& word)
{
    static const QSet<QString> words = nameSet({
        "fi", "done", "}", "esac", "export", "set", "unset", "true", ":", "false", "echo", "printf", "test", "[",
        "sleep", "read", "wait", "trap", "shift", "return", "exit", "local", "readonly", "source", ".", "umask",
        "ulimit", "alias", "break", "continue", "eval", "type", "hash", "for", "case", "in", "select", "function",
    });
    return words.contains(word);
}

// Tells a setting from a command by the part before the first "=": letters, digits and "_", not
// empty and not starting with a digit. "FOO=1" passes, while "2x=1", "--a=b" and "/opt/a=b/run" do
// not, so an option or a path that holds "=" stays a word.
bool isAssignment(const QString& word)
{
    const qsizetype equals = word.indexOf(QLatin1Char('='));
    if (equals <= 0)
        return false;
    for (qsizetype i = 0; i < equals; ++i) {
        const QChar c = word.at(i);
        if (!(c.isLetterOrNumber() || c == u'_') || (i == 0 && c.isDigit()))
            return false;
    }
    return true;
}

// One word of a shell's command line after expansion; `unknown` when part of it only the running
// shell could tell.
struct ShellWord {
    QString text;
    bool unknown = false;
    // Set when any part of the word stood in quotes. It keeps a quoted "if" from being read as a
    // keyword and a quoted number before ">" from being taken for a descriptor.
    bool quoted = false;
};

// What the shell knows while it reads its line: the folder it is in, the variables the line set
// and the positional parameters it was given.
struct ShellState {
    FileURL folder;
    // Holds settings made on the line itself; the environment is not consulted, so a variable that
    // comes from there makes its word unknown, HOME excepted.
    QHash<QString, QString> variables;
    QStringList positional; // $0, $1, ...
};

// Reads commands from a shell command line and the launcher's arguments.
class CommandReader {
public:
    // Keeps references to the resolver and to the result list, so both must outlive the reader.
    CommandReader(const LauncherProgramResolver& resolver, const FileURL& home, bool expandsHome,
                  std::vector<LauncherProgramResolver::Program>& found)
        : resolver_(resolver), home_(home), expandsHome_(expandsHome), found_(found)
    {
    }

    // A command given as separate words, such as the Exec line's.
    void readWords(QStringList words, ShellState& state, int depth)
    {
        // Settings ahead of the command are dropped without being recorded in the state, since
        // these words are already split and nothing in them is expanded later.
        while (!words.isEmpty() && isAssignment(words.front()))
            words.removeFirst();
        if (words.isEmpty())
            return;
        const QString name = programFileName(words.front());
        if (name == QLatin1String("env"))
            return readWords(afterEnv(words.mid(1), state), state, depth);
        if (name == QLatin1String("flatpak")) {
            for (const QString& word : words) {
                // The command runs inside the sandbox, so it is recorded without looking for a
                // file of that name on this system. A flatpak call without this option adds
                // nothing.
                if (word.startsWith(QLatin1String("--command=")))
                    found_.push_back({word.mid(10), std::nullopt});
            }
            return;
        }
        if (isShell(name))
            return readShell(words.mid(1), state, depth);
        if (isInterpreter(name)) {
            // Skips options and NAME=value words, then reads the rest as a command of its own:
            // "python3 -u app.py" gives "app.py", and the interpreter itself is not recorded. With
            // options alone nothing is added.
            qsizetype i = 1;
            while (i < words.size() && (words[i].startsWith(u'-') || words[i].contains(u'=')))
                ++i;
            if (i < words.size())
                readWords(words.mid(i), state, depth);
            return;
        }
        add(words.front(), state);
    }

    // A command line as a shell reads it.
    void readLine(const QString& line, ShellState& state, int depth)
    {
        // The launcher's own words are depth 0 and each "-c" line adds one, so lines nested four
        // deep are still read and a fifth is ignored. This bounds the recursion.
        if (depth > deepestShell)
            return;
        qsizetype at = 0;
        while (at < line.size()) {
            // Splitting and interpreting must alternate, because nextCommand expands words with
            // the state the previous command left. In "D=/opt/a; $D/run" the first pass stores D,
            // and only then can the second yield "/opt/a/run". Cutting the whole line up first
            // would leave $D unknown.
            std::vector<ShellWord> words = nextCommand(line, at, state);
            readShellCommand(std::move(words), state, depth);
        }
    }

private:
    void add(const QString& written, const ShellState& state)
    {
        if (written.isEmpty())
            return;
        // The program is recorded even when no file is found for it; the location is then empty
        // and the written form remains.
        found_.push_back({written, resolver_.locate(written, state.folder)});
    }

    // Without a known home the text keeps "~", so "$HOME/app" reads as "~/app" instead of turning
    // into a path below the root.
    QString homeText() const { return expandsHome_ ? home_.path() : QStringLiteral("~"); }

    // env's options and settings: what follows is the command.
    QStringList afterEnv(QStringList words, ShellState& state) const
    {
        while (!words.isEmpty()) {
            const QString word = words.front();
            if (word == QLatin1String("--")) {
                words.removeFirst();
                break;
            }
            if (word == QLatin1String("-u") || word == QLatin1String("-C") || word == QLatin1String("-S")
                || word == QLatin1String("--unset") || word == QLatin1String("--chdir")
                || word == QLatin1String("--split-string")) {
                const QString value = words.size() > 1 ? words.at(1) : QString();
                // The option may be the last word with its value absent, so no more words are
                // removed than there are.
                words.remove(0, std::min<qsizetype>(2, words.size()));
                // Changes the caller's state, so the program that follows is looked up from the
                // new folder.
                if (word == QLatin1String("-C") || word == QLatin1String("--chdir"))
                    state.folder = folderOf(value, state);
                // The split words go in front of the remaining ones and the loop goes on, so
                // options and settings inside the string are handled as well. With -S "FOO=1 app
                // --x" and then "file", the list becomes FOO=1, app, --x, file; FOO=1 is dropped
                // and the command starts at "app".
                if (word == QLatin1String("-S") || word == QLatin1String("--split-string"))
                    words = value.split(QLatin1Char(' '), Qt::SkipEmptyParts) + words;
                continue;
            }
            if (word.startsWith(QLatin1String("--chdir="))) {
                state.folder = folderOf(word.mid(8), state);
                words.removeFirst();
                continue;
            }
            if (word.startsWith(QLatin1String("--split-string="))) {
                words.removeFirst();
                words = word.mid(15).split(QLatin1Char(' '), Qt::SkipEmptyParts) + words;
                continue;
            }
            if (word.startsWith(u'-') || isAssignment(word)) {
                words.removeFirst();
                continue;
            }
            break;
        }
        return words;
    }

    // Resolves a relative path against the current folder and tidies it as text, without following
    // links: "../lib" from /opt/app gives /opt/lib. An empty path means the home.
    FileURL folderOf(const QString& path, const ShellState& state) const
    {
        if (path.isEmpty())
            return home_;
        return FileURL::fromPath(QDir::cleanPath(path.startsWith(u'/') ? path : state.folder.path() + u'/' + path));
    }

    // A shell's options, then its command line ("-c") or its script.
    void readShell(const QStringList& words, const ShellState& outer, int depth)
    {
        bool commandLine = false;
        qsizetype i = 0;
        for (; i < words.size(); ++i) {
            const QString& word = words[i];
            if (word == QLatin1String("--")) {
                ++i;
                break;
            }
            // These options take the next word as their value; without skipping it, "-o pipefail"
            // would make "pipefail" look like the script.
            if (word == QLatin1String("-o") || word == QLatin1String("+o") || word == QLatin1String("--rcfile")
                || word == QLatin1String("--init-file")) {
                ++i;
                continue;
            }
            if (word.startsWith(QLatin1String("--")))
                continue;
            if (word.size() > 1 && (word.startsWith(u'-') || word.startsWith(u'+'))) {
                // Letters can be clustered, so "-lc" asks for a command line just as "-c" does.
                // The flag is only remembered here, because more options may stand between it and
                // the line.
                commandLine = commandLine || (word.startsWith(u'-') && word.contains(u'c'));
                continue;
            }
            break;
        }
        if (i >= words.size())
            return;
        if (!commandLine) {
            add(words[i], outer); // the script the shell runs
            return;
        }
        // The words after the line become $0, $1 and so on: for sh -c 'exec "$0" "$@"' app --flag,
        // $0 is "app" and $1 is "--flag", so "app" is found. The inner shell starts in the outer
        // folder but with no variables, and its own "cd" does not reach the outer state.
        ShellState inner{outer.folder, {}, words.mid(i + 1)};
        readLine(words[i], inner, depth + 1);
    }

    // Applies one command to the state and records the program it runs, if that can be told.
    // Keywords are stripped first, because a setting, a "cd" or a program may follow them.
    void readShellCommand(std::vector<ShellWord> words, ShellState& state, int depth)
    {
        while (!words.empty() && !words.front().quoted && isShellKeyword(words.front().text))
            words.erase(words.begin());
        // Settings before a command hold for it; alone, for the rest of the line.
        while (!words.empty() && !words.front().quoted && isAssignment(words.front().text)) {
            const QString& text = words.front().text;
            const qsizetype equals = text.indexOf(u'=');
            // A value that cannot be told must also erase the older one. After "D=/opt/a;
            // D=$(pwd)", a later "$D/run" is then unknown and skipped, instead of being reported
            // below /opt/a.
            if (words.front().unknown)
                state.variables.remove(text.left(equals));
            else
                state.variables.insert(text.left(equals), text.mid(equals + 1));
            words.erase(words.begin());
        }
        // Nothing is recorded when part of the command's own name is unknown, as the remaining
        // text could name a different program.
        if (words.empty() || words.front().unknown)
            return;
        const QString command = words.front().text;
        const QString name = programFileName(command);
        if (!words.front().quoted && command == QLatin1String("cd")) {
            if (words.size() < 2)
                state.folder = home_;
            else if (!words[1].unknown)
                state.folder = folderOf(words[1].text, state);
            // The folder stays changed for the commands after this one on the line. An unknown
            // target leaves it as it was.
            return;
        }
        if (!words.front().quoted && runsNoProgram(command))
            return;
        // These run the command named after their options. "nice -n 5 app" loses "nice", then "-n"
        // together with "5", and "app" is read afresh, so one such word may follow another.
        if (command == QLatin1String("exec") || command == QLatin1String("nohup") || command == QLatin1String("command")
            || command == QLatin1String("setsid") || command == QLatin1String("nice")) {
            words.erase(words.begin());
            while (!words.empty() && words.front().text.startsWith(u'-')) {
                const QString& option = words.front().text;
                const bool takesValue = option == QLatin1String("-a") || option == QLatin1String("-n");
                // The size check keeps the erase within the list when "-a" or "-n" is the last
                // word.
                words.erase(words.begin(), words.begin() + (takesValue && words.size() > 1 ? 2 : 1));
            }
            return readShellCommand(std::move(words), state, depth);
        }
        QStringList plain;
        for (const ShellWord& word : words) {
            if (word.unknown && plain.isEmpty())
                return;
            plain.append(word.text);
        }
        if (name == QLatin1String("env") || isShell(name) || isInterpreter(name) || name == QLatin1String("flatpak")) {
            // "env -C" changes the folder of the state it is given, for its own command only.
            // Working on a copy leaves the commands after it in the shell's folder.
            ShellState copy = state;
            readWords(plain, copy, depth);
            return;
        }
        add(command, state);
    }

    // The words of the next simple command of the line from `at`, expanded; `at` moves past the
    // operator that ends it.
    std::vector<ShellWord> nextCommand(const QString& line, qsizetype& at, const ShellState& state) const
    {
        std::vector<ShellWord> words;
        ShellWord current;
        bool inWord = false;
        bool skipsWord = false; // the target of a redirection
        // Closes the word being built, if there is one. The target of a redirection is thrown away
        // instead of stored; blanks before the target leave skipsWord set, so "> file" and ">file"
        // come out the same.
        const auto endWord = [&] {
            if (inWord && !skipsWord)
                words.push_back(current);
            else if (inWord)
                skipsWord = false;
            current = ShellWord();
            inWord = false;
        };
        while (at < line.size()) {
            const QChar c = line.at(at);
            if (c == u' ' || c == u'\t') {
                endWord();
                ++at;
                continue;
            }
            if (c == u'\n' || c == u';' || c == u'&' || c == u'|' || c == u'(' || c == u')') {
                endWord();
                ++at;
                // Takes the rest of operators such as "&&", "||" and ";;" in one go. A run of
                // separators can still give an empty command, which readShellCommand ignores.
                while (at < line.size() && (line.at(at) == u'&' || line.at(at) == u'|' || line.at(at) == u';'))
                    ++at;
                return words;
            }
            if (c == u'<' || c == u'>') {
                // A descriptor number before it ("2>") belongs to the redirection.
                bool digits = inWord && !current.quoted && !current.text.isEmpty();
                for (const QChar d : current.text)
                    digits = digits && d.isDigit();
                // In "app 2>&1" the "2" is discarded here, the loop below consumes ">&", and "1"
                // is skipped as the target, leaving just "app".
                if (digits) {
                    current = ShellWord();
                    inWord = false;
                } else {
                    endWord();
                }
                while (at < line.size() && (line.at(at) == u'<' || line.at(at) == u'>' || line.at(at) == u'&'
                                            || line.at(at) == u'|'))
                    ++at;
                skipsWord = true;
                continue;
            }
            // Begins a comment only at the start of a word; in "a#b" it is an ordinary character.
            // The newline is left in place so that it still ends the command.
            if (c == u'#' && !inWord) {
                while (at < line.size() && line.at(at) != u'\n')
                    ++at;
                continue;
            }
            // "~" begins a word, or the value of a setting ("D=~/Apps").
            const bool startsValue =
                inWord && !current.quoted && current.text.endsWith(u'=') && isAssignment(current.text);
            // "~" must stand alone or before "/": "~/Apps" is expanded, while "~name/Apps" keeps
            // its text.
            if (c == u'~' && (!inWord || startsValue)
                && (at + 1 == line.size() || line.at(at + 1) == u'/' || isBreak(line.at(at + 1)))) {
                current.text += homeText();
                inWord = true;
                ++at;
                continue;
            }
            inWord = true;
            if (c == u'\'') {
                current.quoted = true;
                // Nothing is expanded between single quotes. Without a closing quote the rest of
                // the line belongs to the word.
                const qsizetype end = line.indexOf(u'\'', at + 1);
                current.text += line.mid(at + 1, end < 0 ? -1 : end - at - 1);
                at = end < 0 ? line.size() : end + 1;
                continue;
            }
            if (c == u'"') {
                current.quoted = true;
                ++at;
                while (at < line.size() && line.at(at) != u'"') {
                    const QChar d = line.at(at);
                    // Inside double quotes a backslash escapes just "$", "`", a double quote and
                    // itself. Before a newline both characters vanish, and before anything else
                    // the backslash stays in the text.
                    if (d == u'\\' && at + 1 < line.size()) {
                        const QChar next = line.at(at + 1);
                        if (next == u'$' || next == u'`' || next == u'"' || next == u'\\')
                            current.text += next;
                        else if (next != u'\n')
                            current.text += QStringLiteral("\\") + next;
                        at += 2;
                    } else if (d == u'$' || d == u'`') {
                        expand(line, at, state, current, words, true);
                    } else {
                        current.text += d;
                        ++at;
                    }
                }
                ++at;
                continue;
            }
            if (c == u'\\') {
                if (at + 1 < line.size() && line.at(at + 1) != u'\n')
                    current.text += line.at(at + 1);
                // May move one past the end when the line ends in a backslash, which is why the
                // loops test with "<" and not for equality.
                at += 2;
                continue;
            }
            if (c == u'$' || c == u'`') {
                expand(line, at, state, current, words, false);
                continue;
            }
            current.text += c;
            ++at;
        }
        endWord();
        return words;
    }

    static bool isBreak(QChar c)
    {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u';' || c == u'&' || c == u'|';
    }

    // A "$..." or "`...`" expansion at `at`: a parameter the shell's state knows, or an unknown part.
    void expand(const QString& line, qsizetype& at, const ShellState& state, ShellWord& current,
                std::vector<ShellWord>& words, bool quoted) const
    {
        if (line.at(at) == u'`') {
            // What a command substitution prints is known only by running it, so it is stepped
            // over whole and the word marked unknown; the commands inside are not recorded.
            const qsizetype end = line.indexOf(u'`', at + 1);
            at = end < 0 ? line.size() : end + 1;
            current.unknown = true;
            return;
        }
        ++at; // "$"
        if (at >= line.size()) {
            current.text += u'$';
            return;
        }
        const QChar c = line.at(at);
        if (c == u'(') {
            int depth = 0;
            // Counts parentheses to find the one that closes the first, so "$(a $(b) c)" is passed
            // as one piece.
            for (; at < line.size(); ++at) {
                if (line.at(at) == u'(')
                    ++depth;
                else if (line.at(at) == u')' && --depth == 0)
                    break;
            }
            ++at;
            current.unknown = true;
            return;
        }
        QString name;
        if (c == u'{') {
            // The whole text between the braces is taken as the name. A form such as "${X:-y}"
            // therefore matches no variable and ends as unknown.
            const qsizetype end = line.indexOf(u'}', at);
            name = line.mid(at + 1, end < 0 ? -1 : end - at - 1);
            at = end < 0 ? line.size() : end + 1;
        } else if (c.isDigit() || c == u'@' || c == u'*' || c == u'#' || c == u'?' || c == u'$' || c == u'!') {
            // Takes one character, so "$10" is $1 followed by "0", whereas "${10}" is the tenth
            // parameter.
            name = c;
            ++at;
        } else {
            while (at < line.size() && (line.at(at).isLetterOrNumber() || line.at(at) == u'_'))
                name += line.at(at++);
            if (name.isEmpty()) {
                current.text += u'$';
                return;
            }
        }
        bool isNumber = false;
        const int index = name.toInt(&isNumber);
        if (isNumber) {
            // A parameter that was not given expands to nothing and does not make the word
            // unknown, since the list of parameters is complete.
            if (index < state.positional.size())
                current.text += state.positional.at(index);
            return;
        }
        if (name == QLatin1String("@") || name == QLatin1String("*")) {
            // "$@" and "$*" leave out $0, the first entry.
            const QStringList rest = state.positional.mid(1);
            if (name == QLatin1String("@") && quoted && current.text.isEmpty() && !rest.isEmpty()) {
                // "$@" is each parameter as a word of its own.
                for (qsizetype i = 0; i + 1 < rest.size(); ++i)
                    words.push_back({rest.at(i), false, true});
                // The last parameter stays the current word, so text after the expansion joins it:
                // with a, b and c given, a and b are stored here and c goes on being built.
                current.text = rest.back();
                return;
            }
            current.text += rest.join(u' ');
            return;
        }
        if (name == QLatin1String("HOME")) {
            current.text += homeText();
            return;
        }
        if (const auto value = state.variables.constFind(name); value != state.variables.constEnd()) {
            current.text += *value;
            return;
        }
        current.unknown = true;
    }

    const LauncherProgramResolver& resolver_;
    FileURL home_;
    bool expandsHome_;
    std::vector<LauncherProgramResolver::Program>& found_;
};

// Follows links, so a link to a regular file counts and a folder does not. `st` is meaningful to
// the caller only when this returns true.
bool isProgramFile(const FileURL& file, struct stat& st)
{
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

LauncherProgramResolver::LauncherProgramResolver(FileURL home, std::vector<FileURL> searchFolders)
    : home_(std::move(home)), searchFolders_(std::move(searchFolders))
{
}

std::vector<LauncherProgramResolver::Program>
LauncherProgramResolver::programs(const QStringList& execArguments, const std::optional<FileURL>& workingFolder) const
{
    std::vector<Program> found;
    // Without a working folder of its own the launcher is taken to start in the home, which is
    // where relative paths then begin.
    ShellState state{workingFolder.value_or(home_), {}, {}};
    CommandReader(*this, home_, !home_.isEmpty(), found).readWords(execArguments, state, 0);
    return found;
}

std::optional<LauncherProgramResolver::Program>
LauncherProgramResolver::mainProgram(const QStringList& execArguments, const std::optional<FileURL>& workingFolder) const
{
    std::vector<Program> found = programs(execArguments, workingFolder);
    return found.empty() ? std::nullopt : std::optional(std::move(found.front()));
}

std::optional<FileURL> LauncherProgramResolver::locate(const QString& written, const FileURL& folder) const
{
    if (written.isEmpty())
        return std::nullopt;
    // A path is returned as it stands, without checking that the file exists; only bare names are
    // searched for on disk. The slash decides this, so "./run" is never looked up in the search
    // folders.
    if (written.startsWith(u'/'))
        return FileURL::fromPath(written);
    if (written.contains(u'/'))
        return folder.isEmpty() ? std::nullopt
                                : std::optional(FileURL::fromPath(QDir::cleanPath(folder.path() + u'/' + written)));
    // As a shell: the first file that may be run, else the first file at all (which then fails to run).
    std::optional<FileURL> first;
    for (const FileURL& searched : searchFolders_) {
        const FileURL candidate = searched.appending(written);
        struct stat st {};
        if (!isProgramFile(candidate, st))
            continue;
        // Any of the three execute bits is enough; whether the current user may run the file is
        // not asked. A file without them is kept as a fallback while later folders are still
        // tried.
        if ((st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
            return candidate;
        if (!first)
            first = candidate;
    }
    return first;
}

QString LauncherProgramResolver::writtenProgram(const QStringList& execArguments)
{
    // An empty home leaves "~" unexpanded and an empty folder list means that no bare name is
    // searched for, so the result depends on the arguments alone. It is an empty string when they
    // name no program.
    const auto program = LauncherProgramResolver(FileURL(), {}).mainProgram(execArguments);
    return program ? program->written : QString();
}
