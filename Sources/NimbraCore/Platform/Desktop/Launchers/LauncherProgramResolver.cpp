#include "NimbraCore/Platform/Desktop/Launchers/LauncherProgramResolver.h"

#include "NimbraCore/Platform/Desktop/Launchers/CommandWrappers.h"
#include "NimbraCore/Platform/Places/NameSet.h"

#include <QDir>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <span>
#include <utility>

#include <sys/stat.h>

namespace {

// Deeper shells within shells name no program: a launcher is not a puzzle.
constexpr int deepestShell = 4;
// What only starts another program (env and its -S, exec, nohup, an interpreter, a shell ...) is
// followed this many times in one launcher. A real launcher has a handful; one with more is taken
// as naming no program.
constexpr int mostLauncherWrappers = 32;
// What expansions ("$@", "$*", parameters, variables, "~", $HOME) may add to the words, in
// characters and words: this much, and this much more for each character of the launcher. A line
// that doubles a variable again and again, or repeats "$@" over many parameters, names no program.
constexpr qsizetype launcherExpansionAllowance = 16 * 1024;
constexpr qsizetype expansionPerLauncherCharacter = 2;
// The words of one command looked at for a program it is handed, and the bare names of a launcher
// looked for on the search path among them: a tool is handed its program among its first few
// words, and each bare name costs a look into every search folder.
constexpr int mostHandedWords = 16;
constexpr int mostHandedLookups = 64;

// Words walked by index: each step forward takes nothing from the list it lies in.
using LauncherWords = std::span<const QString>;

LauncherWords wordsOf(const QStringList& list)
{
    return {list.constData(), std::size_t(list.size())};
}

QString programFileName(const QString& path)
{
    return path.section(QLatin1Char('/'), -1);
}

bool isShell(const QString& name)
{
    static const QSet<QString> names = nameSet({"sh", "bash", "dash", "zsh", "ksh", "mksh", "ash"});
    return names.contains(name);
}

// Programs that only run the script or program named after their options.
bool isInterpreter(const QString& name)
{
    static const QSet<QString> names =
        nameSet({"perl", "ruby", "java", "node", "nodejs", "electron", "mono", "wine", "gjs", "dotnet", "love"});
    return names.contains(name) || name.startsWith(QLatin1String("python"));
}

// Godot's runtime by any of its builds' names ("godot", "godot4", "Godot_v4.2-stable_linux.x86_64"):
// it runs the project or pack its options name.
bool isGodot(const QString& name)
{
    return name.startsWith(QLatin1String("godot"), Qt::CaseInsensitive);
}

// Java's options that take the next word as their value (the class path too, read apart).
bool isJavaValueOption(const QString& word)
{
    static const QSet<QString> options = nameSet({"-cp", "-classpath", "--class-path", "-p", "--module-path", "--upgrade-module-path",
                                                  "--add-modules", "--limit-modules", "--add-opens", "--add-exports", "--add-reads",
                                                  "--patch-module", "--enable-native-access", "-d", "--describe-module"});
    return options.contains(word);
}

// Words of a shell's command line that start another command or run none.
bool isShellKeyword(const QString& word)
{
    static const QSet<QString> words = nameSet({"if", "then", "else", "elif", "do", "while", "until", "!", "{", "time"});
    return words.contains(word);
}

bool runsNoProgram(const QString& word)
{
    static const QSet<QString> words = nameSet({
        "fi", "done", "}", "esac", "export", "set", "unset", "true", ":", "false", "echo", "printf", "test", "[",
        "sleep", "read", "wait", "trap", "shift", "return", "exit", "local", "readonly", "source", ".", "umask",
        "ulimit", "alias", "break", "continue", "eval", "type", "hash", "for", "case", "in", "select", "function",
    });
    return words.contains(word);
}

// What stands for a word of a shell's line whose value only the running shell knows, once the
// line's words are plain text: no argument can hold it, and no program is named by it.
const QString unknownShellWord = QStringLiteral("\u0000?");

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

// How an interpreter's options read, where they hide what it runs.
struct InterpreterOptions {
    const char* inlineLetters;    // "-c CODE", "-m module", "-e CODE": what it runs is no file
    const char* valueLetters;     // "-W arg": the value is the rest of the word, else the next word
    const char* inlineLongs[2];   // "--eval CODE", "--eval=CODE"
    const char* valueLongs[6] = {}; // "--fx-version 8.0": the next word is the value, unless after "="
};

const InterpreterOptions* interpreterOptionsFor(const QString& name)
{
    static constexpr InterpreterOptions python{"cm", "WX", {nullptr, nullptr}};
    static constexpr InterpreterOptions perl{"eE", "", {nullptr, nullptr}};
    static constexpr InterpreterOptions ruby{"e", "", {nullptr, nullptr}};
    static constexpr InterpreterOptions node{"ep", "r", {"--eval", "--print"}};
    static constexpr InterpreterOptions dotnet{"", "", {nullptr, nullptr},
                                               {"--additionalprobingpath", "--additional-deps", "--depsfile", "--fx-version",
                                                "--roll-forward", "--runtimeconfig"}};
    if (name.startsWith(QLatin1String("python")))
        return &python;
    if (name == QLatin1String("perl"))
        return &perl;
    if (name == QLatin1String("ruby"))
        return &ruby;
    if (name == QLatin1String("node") || name == QLatin1String("nodejs"))
        return &node;
    if (name == QLatin1String("dotnet"))
        return &dotnet;
    return nullptr;
}

bool isValueLong(const InterpreterOptions& options, const QString& word)
{
    for (const char* option : options.valueLongs) {
        if (option && word == QLatin1String(option))
            return true;
    }
    return false;
}

bool hasLetter(const char* letters, QChar c)
{
    for (; *letters != '\0'; ++letters) {
        if (c == QLatin1Char(*letters))
            return true;
    }
    return false;
}

bool isInlineLong(const InterpreterOptions& options, const QString& word)
{
    for (const char* option : options.inlineLongs) {
        if (option && (word == QLatin1String(option) || word.startsWith(QLatin1String(option) + u'=')))
            return true;
    }
    return false;
}

// Where the script an interpreter runs lies among the words after it, past its options; none when
// there is none, or when the interpreter is handed its program inline or as a module, which names
// no file.
std::optional<std::size_t> interpreterScript(const QString& interpreter, LauncherWords words)
{
    const InterpreterOptions* options = interpreterOptionsFor(interpreter);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const QString& word = words[i];
        // "dotnet exec App.dll" runs the assembly as "dotnet App.dll" does.
        if (i == 0 && interpreter == QLatin1String("dotnet") && word == QLatin1String("exec"))
            continue;
        if (!word.startsWith(u'-') && !word.contains(u'='))
            return i;
        if (!options || !word.startsWith(u'-'))
            continue;
        if (word.startsWith(QLatin1String("--"))) {
            if (isInlineLong(*options, word))
                return std::nullopt;
            if (isValueLong(*options, word))
                ++i;
            continue;
        }
        for (qsizetype k = 1; k < word.size(); ++k) {
            if (hasLetter(options->inlineLetters, word.at(k)))
                return std::nullopt;
            if (hasLetter(options->valueLetters, word.at(k))) {
                i += k + 1 == word.size() ? 1 : 0;
                break;
            }
        }
    }
    return std::nullopt;
}

qsizetype launcherLength(const QStringList& arguments)
{
    qsizetype length = arguments.size();
    for (const QString& argument : arguments)
        length += argument.size();
    return length;
}

// One word of a shell's command line after expansion; `unknown` when part of it only the running
// shell could tell.
struct ShellWord {
    QString text;
    bool unknown = false;
    bool quoted = false;
    // Whether the text before its first "=" names a variable: settled once an "=" is in it (-1 before).
    signed char assignment = -1;
};

// What the shell knows while it reads its line: the folder it is in, the variables the line set
// and the positional parameters it was given.
struct ShellState {
    FileURL folder;
    QHash<QString, QString> variables;
    QStringList positional; // $0, $1, ...
};

// Reads commands from a shell command line and the launcher's arguments. The words of a command
// are walked by index; a shell within a shell is the only call deeper (at most deepestShell).
// Once the launcher proves too tangled (too many wrappers, expansions far beyond its length), it
// stops and is no longer readable.
class CommandReader {
public:
    CommandReader(const LauncherProgramResolver& resolver, const FileURL& home, bool expandsHome, qsizetype length,
                  std::vector<LauncherProgramResolver::Program>& found)
        : resolver_(resolver), home_(home), expandsHome_(expandsHome),
          expansionLeft_(launcherExpansionAllowance + expansionPerLauncherCharacter * length), found_(found)
    {
    }

    // False once the launcher proved too tangled to read: it then names no program.
    [[nodiscard]] bool readable() const { return !tangled_; }

    // A command given as separate words, such as the Exec line's. In a shell's line (`inShell`),
    // the shell's own commands after a wrapper run no program.
    void readWords(LauncherWords words, ShellState& state, int depth, bool inShell = false)
    {
        QStringList split; // the words env's -S made, followed by the rest: `words` may lie in it
        QStringList rewritten; // an interpreter's program and its words, read apart: `words` may lie in it
        bool wrapped = false;
        while (!tangled_) {
            while (!words.empty() && isAssignment(words.front()))
                words = words.subspan(1);
            if (words.empty())
                return;
            const QString name = programFileName(words.front());
            if (inShell && wrapped && runsNoProgram(name))
                return;
            if (const CommandWrappers::Wrapper* wrapper = CommandWrappers::named(name)) {
                words = words.subspan(1);
                if (!follow() || !passWrapper(*wrapper, words, state, split, depth))
                    return;
                wrapped = true;
                continue;
            }
            if (name == QLatin1String("flatpak"))
                return addFlatpakCommands(words);
            if (isShell(name))
                return readShell(words.subspan(1), state, depth);
            if (isGodot(name) && readGodot(words, state, depth))
                return;
            if (!isInterpreter(name)) {
                add(words.front(), state, words.subspan(1), depth);
                return;
            }
            // What the interpreter runs named otherwise than as its script: Java's class path, a
            // Python module of the folder it starts in.
            if (auto program = javaProgram(name, words.subspan(1), rewritten) ? std::optional(wordsOf(rewritten))
                    : pythonModule(name, words.subspan(1), state, rewritten)   ? std::optional(wordsOf(rewritten))
                                                                                : std::nullopt) {
                if (!follow())
                    return;
                words = *program;
                continue;
            }
            const auto script = interpreterScript(name, words.subspan(1));
            if (!script || !follow())
                return;
            words = words.subspan(1 + *script);
        }
    }

private:
    // Java run from a class path ("java -cp a.jar:b.jar Main ARGS"): its first archive or folder
    // is the program, handed the others and the words after the class, put in `into`, which is
    // left empty where no class path names one ("java Main"); "java -jar app.jar ARGS" runs its
    // archive, whatever options come before. False for anything but Java.
    static bool javaProgram(const QString& interpreter, LauncherWords words, QStringList& into)
    {
        if (interpreter != QLatin1String("java"))
            return false;
        QStringList classPath;
        for (std::size_t i = 0; i < words.size(); ++i) {
            const QString& word = words[i];
            if (word == QLatin1String("-jar")) {
                into = QStringList(words.begin() + std::ptrdiff_t(std::min(i + 1, words.size())), words.end());
                return true;
            }
            if (word.startsWith(QLatin1String("--class-path="))) {
                classPath = word.mid(13).split(u':', Qt::SkipEmptyParts);
                continue;
            }
            if (isJavaValueOption(word)) {
                if (i + 1 < words.size() && (word == QLatin1String("-cp") || word == QLatin1String("-classpath") || word == QLatin1String("--class-path")))
                    classPath = words[i + 1].split(u':', Qt::SkipEmptyParts);
                ++i;
                continue;
            }
            if (word.startsWith(u'-'))
                continue;
            into.clear();
            // A folder's archives ("lib/*") are the folder's.
            for (QString entry : classPath) {
                if (entry.endsWith(QLatin1String("/*")))
                    entry.chop(2);
                // An entry is a path from the folder Java starts in, never a name on the search path.
                into.append(entry.contains(u'/') ? entry : QStringLiteral("./") + entry);
            }
            into.append(QStringList(words.begin() + std::ptrdiff_t(i) + 1, words.end()));
            return true;
        }
        into.clear();
        return true;
    }

    // Python run with a module ("python3 -m app"): the module's file in the folder it starts in,
    // where one is there ("app/__main__.py", "app.py"), handed the words after the module, put in
    // `into`, which is left empty where none is. False where no module is named.
    bool pythonModule(const QString& interpreter, LauncherWords words, const ShellState& state, QStringList& into) const
    {
        if (!interpreter.startsWith(QLatin1String("python")))
            return false;
        const InterpreterOptions& options = *interpreterOptionsFor(interpreter);
        for (std::size_t i = 0; i < words.size(); ++i) {
            const QString& word = words[i];
            if (!word.startsWith(u'-') || word.startsWith(QLatin1String("--")))
                return false;
            for (qsizetype k = 1; k < word.size(); ++k) {
                if (word.at(k) == u'm') {
                    const bool attached = k + 1 < word.size();
                    if (!attached && i + 1 >= words.size())
                        return false;
                    const QString module = attached ? word.mid(k + 1) : words[i + 1];
                    const std::size_t rest = i + (attached ? 1 : 2);
                    into.clear();
                    const QString path = QString(module).replace(u'.', u'/');
                    for (const QString& candidate : {path + QStringLiteral("/__main__.py"), path + QStringLiteral(".py")}) {
                        const FileURL file = FileURL::fromPath(QDir::cleanPath(state.folder.path() + u'/' + candidate));
                        struct stat st {};
                        if (!state.folder.isEmpty() && ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                            into.append(file.path());
                            into.append(QStringList(words.begin() + std::ptrdiff_t(std::min(rest, words.size())), words.end()));
                            break;
                        }
                    }
                    return true;
                }
                if (hasLetter(options.inlineLetters, word.at(k)))
                    return false;
                if (hasLetter(options.valueLetters, word.at(k))) {
                    i += k + 1 == word.size() ? 1 : 0;
                    break;
                }
            }
        }
        return false;
    }

    // Godot run on a project or a pack ("godot --path ~/Games/x", "godot --main-pack x.pck"): that
    // folder or pack is the program. False where its words name neither.
    bool readGodot(LauncherWords words, const ShellState& state, int depth)
    {
        for (std::size_t i = 1; i < words.size(); ++i) {
            const QString& word = words[i];
            for (const char* option : {"--path", "--main-pack"}) {
                const QString name = QLatin1String(option);
                if (word == name && i + 1 < words.size()) {
                    add(words[i + 1], state, words.subspan(i + 2), depth);
                    return true;
                }
                if (word.startsWith(name + u'=')) {
                    add(word.mid(name.size() + 1), state, words.subspan(i + 1), depth);
                    return true;
                }
            }
        }
        return false;
    }

    // One more wrapper followed; false once there were too many.
    bool follow()
    {
        tangled_ = tangled_ || ++wrappers_ > mostLauncherWrappers;
        return !tangled_;
    }

    // Expansion adds this many characters or words; false once they are more than the launcher's
    // length allows.
    bool spend(qsizetype amount)
    {
        expansionLeft_ -= amount;
        tangled_ = tangled_ || expansionLeft_ < 0;
        return !tangled_;
    }

    // The program a command runs, with what it is handed (`rest`, its other words).
    void add(const QString& written, const ShellState& state, LauncherWords rest = {}, int depth = 0)
    {
        if (written.isEmpty() || written == unknownShellWord)
            return;
        LauncherProgramResolver::Program program{written, locate(written, state, false), {}};
        program.handed = handedPrograms(rest, state, depth);
        program.arguments = argumentsOf(rest);
        found_.push_back(std::move(program));
    }

    // Where the shell finds the program as written. A bare name is found on the search path
    // wherever the shell is: looked for once; one a program is handed only while the launcher's
    // allowance of such lookups lasts.
    std::optional<FileURL> locate(const QString& written, const ShellState& state, bool handed)
    {
        if (written.contains(u'/'))
            return resolver_.locate(written, state.folder);
        auto located = located_.constFind(written);
        if (located != located_.constEnd())
            return *located;
        if (handed && ++handedLookups_ > mostHandedLookups)
            return std::nullopt;
        return *located_.insert(written, resolver_.locate(written, state.folder));
    }

    // The words a program is handed that may name a program it runs in turn (see Program::handed).
    std::vector<LauncherProgramResolver::Program> handedPrograms(LauncherWords rest, const ShellState& state, int depth)
    {
        std::vector<LauncherProgramResolver::Program> handed;
        int looked = 0;
        for (std::size_t i = 0; i < rest.size(); ++i) {
            const QString& word = rest[i];
            if (looked == mostHandedWords || tangled_)
                break;
            if (word.isEmpty() || word == unknownShellWord || word.startsWith(u'-') || isAssignment(word))
                continue;
            ++looked;
            const QString option = i > 0 && rest[i - 1].startsWith(u'-') ? rest[i - 1] : QString();
            if (!holdsBlank(word)) {
                handed.push_back({word, locate(word, state, true), {}, option, argumentsOf(rest.subspan(i + 1))});
                continue;
            }
            // The programs of a command line handed as one word ("script -c 'LINE'"), kept apart
            // from those the launcher itself starts; the first is the command the option hands on.
            std::vector<LauncherProgramResolver::Program> outer = std::exchange(found_, {});
            readCommandLine(word, state, depth);
            std::vector<LauncherProgramResolver::Program> inLine = std::exchange(found_, std::move(outer));
            if (!inLine.empty())
                inLine.front().option = option;
            for (LauncherProgramResolver::Program& program : inLine)
                handed.push_back(std::move(program));
        }
        return handed;
    }

    // The words a program is handed, as Program::arguments keeps them.
    static QStringList argumentsOf(LauncherWords rest)
    {
        QStringList arguments;
        for (const QString& word : rest.first(std::min<std::size_t>(rest.size(), 2 * mostHandedWords)))
            arguments.append(word == unknownShellWord ? QString() : word);
        return arguments;
    }

    static bool holdsBlank(const QString& word)
    {
        return word.contains(u' ') || word.contains(u'\t') || word.contains(u'\n');
    }

    // Flatpak runs a program of the sandbox that "--command=" names; an empty one names none.
    void addFlatpakCommands(LauncherWords words)
    {
        for (const QString& word : words) {
            if (word.startsWith(QLatin1String("--command=")) && word.size() > 10)
                found_.push_back({word.mid(10), std::nullopt, {}});
        }
    }

    QString homeText() const { return expandsHome_ ? home_.path() : QStringLiteral("~"); }

    // Past a wrapper's options and operands to the command it runs, which `words` then begin
    // with; false when it runs none of the line's programs, or ran a shell line (read here). The
    // words env's -S splits are put before the rest in `split`, which `words` may then lie in.
    bool passWrapper(const CommandWrappers::Wrapper& wrapper, LauncherWords& words, ShellState& state,
                     QStringList& split, int depth)
    {
        using CommandWrappers::OptionTakes;
        if (wrapper.runsNone)
            return false;
        while (!tangled_) {
            const auto option = CommandWrappers::readOption(wrapper, words);
            if (!option)
                break;
            words = words.subspan(std::min(option->words, words.size()));
            switch (option->takes) {
            case OptionTakes::runsNone: return false;
            case OptionTakes::folder: state.folder = folderOf(option->value, state); break;
            case OptionTakes::splitString:
                if (follow())
                    words = splitBefore(option->value, words, split);
                break;
            case OptionTakes::nothing:
            case OptionTakes::value: break;
            }
        }
        if (!words.empty() && words.front() == QLatin1String("--"))
            words = words.subspan(1);
        if (tangled_ || words.size() <= wrapper.operands)
            return false;
        words = words.subspan(wrapper.operands);
        if (CommandWrappers::isShellLineOption(wrapper, words.front())) {
            if (words.size() > 1)
                readCommandLine(words[1], state, depth);
            return false;
        }
        return true;
    }

    // A command line a wrapper hands its shell ("flock FILE -c LINE"), read as "sh -c LINE".
    void readCommandLine(const QString& line, const ShellState& outer, int depth)
    {
        if (line == unknownShellWord || depth + 1 > deepestShell)
            return;
        ShellState inner{outer.folder, {}, {}};
        readLine(line, inner, depth + 1);
    }

    // `text` split at blanks, then `rest`, kept in `storage` (where `rest` may lie).
    static LauncherWords splitBefore(const QString& text, LauncherWords rest, QStringList& storage)
    {
        QStringList joined = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        joined.append(QStringList(rest.begin(), rest.end()));
        storage = std::move(joined);
        return wordsOf(storage);
    }

    FileURL folderOf(const QString& path, const ShellState& state) const
    {
        // A folder only the running shell knows: relative paths are taken as the shell had been.
        if (path == unknownShellWord)
            return state.folder;
        if (path.isEmpty())
            return home_;
        return FileURL::fromPath(QDir::cleanPath(path.startsWith(u'/') ? path : state.folder.path() + u'/' + path));
    }

    // A shell's options, then its command line ("-c") or its script.
    void readShell(LauncherWords words, const ShellState& outer, int depth)
    {
        if (!follow())
            return;
        bool commandLine = false;
        std::size_t i = 0;
        for (; i < words.size(); ++i) {
            const QString& word = words[i];
            if (word == QLatin1String("--")) {
                ++i;
                break;
            }
            if (word == QLatin1String("-o") || word == QLatin1String("+o") || word == QLatin1String("--rcfile")
                || word == QLatin1String("--init-file")) {
                ++i;
                continue;
            }
            if (word.startsWith(QLatin1String("--")))
                continue;
            if (word.size() > 1 && (word.startsWith(u'-') || word.startsWith(u'+'))) {
                commandLine = commandLine || (word.startsWith(u'-') && word.contains(u'c'));
                continue;
            }
            break;
        }
        if (i >= words.size())
            return;
        if (!commandLine) {
            // The script the shell runs, handed the words after it as a program is.
            add(words[i], outer, words.subspan(i + 1), depth);
            return;
        }
        if (depth + 1 > deepestShell)
            return;
        ShellState inner{outer.folder, {}, QStringList(words.begin() + std::ptrdiff_t(i) + 1, words.end())};
        readLine(words[i], inner, depth + 1);
    }

    // A command line as a shell reads it.
    void readLine(const QString& line, ShellState& state, int depth)
    {
        qsizetype at = 0;
        while (at < line.size() && !tangled_)
            readShellCommand(nextCommand(line, at, state), state, depth);
    }

    void readShellCommand(const std::vector<ShellWord>& words, ShellState& state, int depth)
    {
        std::size_t i = 0;
        for (;;) {
            while (i < words.size() && !words[i].quoted && isShellKeyword(words[i].text))
                ++i;
            // Settings before a command hold for it; alone, for the rest of the line.
            for (; i < words.size() && !words[i].quoted && isAssignment(words[i].text); ++i) {
                const QString& text = words[i].text;
                const qsizetype equals = text.indexOf(u'=');
                if (words[i].unknown)
                    state.variables.remove(text.left(equals));
                else
                    state.variables.insert(text.left(equals), text.mid(equals + 1));
            }
            if (i == words.size() || words[i].unknown)
                return;
            const QString& command = words[i].text;
            if (!words[i].quoted && command == QLatin1String("cd")) {
                if (i + 1 == words.size())
                    state.folder = home_;
                else if (!words[i + 1].unknown)
                    state.folder = folderOf(words[i + 1].text, state);
                return;
            }
            if (!words[i].quoted && runsNoProgram(command))
                return;
            break;
        }
        readCommandWords(words, i, state, depth);
    }

    // The command at `first` of a shell's line, once what comes before it is read.
    void readCommandWords(const std::vector<ShellWord>& words, std::size_t first, const ShellState& state, int depth)
    {
        const QString& command = words[first].text;
        const QString name = programFileName(command);
        const bool plainProgram =
            !CommandWrappers::named(name) && !isShell(name) && !isInterpreter(name) && name != QLatin1String("flatpak");
        // A plain program's words are only looked at for what it is handed: a few of them do.
        const std::size_t end = plainProgram ? std::min(words.size(), first + 1 + 2 * mostHandedWords) : words.size();
        QStringList plain;
        plain.reserve(qsizetype(end - first));
        for (std::size_t i = first; i < end; ++i)
            plain.append(words[i].unknown ? unknownShellWord : words[i].text);
        if (plainProgram) {
            add(command, state, wordsOf(plain).subspan(1), depth);
            return;
        }
        ShellState copy = state;
        readWords(wordsOf(plain), copy, depth, true);
    }

    // Whether the word so far is the name of a setting and its "=" ("D=" of "D=~/Apps").
    static bool startsSettingValue(ShellWord& word)
    {
        if (word.quoted || !word.text.endsWith(u'='))
            return false;
        if (word.assignment < 0)
            word.assignment = isAssignment(word.text) ? 1 : 0;
        return word.assignment == 1;
    }

    // The words of the next simple command of the line from `at`, expanded; `at` moves past the
    // operator that ends it.
    std::vector<ShellWord> nextCommand(const QString& line, qsizetype& at, const ShellState& state)
    {
        std::vector<ShellWord> words;
        ShellWord current;
        bool inWord = false;
        bool skipsWord = false; // the target of a redirection
        const auto endWord = [&] {
            if (inWord && !skipsWord)
                words.push_back(current);
            else if (inWord)
                skipsWord = false;
            current = ShellWord();
            inWord = false;
        };
        while (at < line.size() && !tangled_) {
            const QChar c = line.at(at);
            if (c == u' ' || c == u'\t') {
                endWord();
                ++at;
                continue;
            }
            if (c == u'\n' || c == u';' || c == u'&' || c == u'|' || c == u'(' || c == u')') {
                endWord();
                ++at;
                while (at < line.size() && (line.at(at) == u'&' || line.at(at) == u'|' || line.at(at) == u';'))
                    ++at;
                return words;
            }
            if (c == u'<' || c == u'>') {
                // A descriptor number before it ("2>") belongs to the redirection.
                bool digits = inWord && !current.quoted && !current.text.isEmpty();
                for (const QChar d : current.text)
                    digits = digits && d.isDigit();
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
            if (c == u'#' && !inWord) {
                while (at < line.size() && line.at(at) != u'\n')
                    ++at;
                continue;
            }
            // "~" begins a word, or the value of a setting ("D=~/Apps").
            if (c == u'~' && (!inWord || startsSettingValue(current))
                && (at + 1 == line.size() || line.at(at + 1) == u'/' || isBreak(line.at(at + 1)))) {
                if (spend(homeText().size()))
                    current.text += homeText();
                inWord = true;
                ++at;
                continue;
            }
            inWord = true;
            if (c == u'\'') {
                current.quoted = true;
                const qsizetype end = line.indexOf(u'\'', at + 1);
                current.text += QStringView(line).mid(at + 1, end < 0 ? -1 : end - at - 1);
                at = end < 0 ? line.size() : end + 1;
                continue;
            }
            if (c == u'"') {
                readDoubleQuoted(line, at, state, current, words);
                continue;
            }
            if (c == u'\\') {
                if (at + 1 < line.size() && line.at(at + 1) != u'\n')
                    current.text += line.at(at + 1);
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

    // The double-quoted part of a word at `at`; `at` moves past its closing quote.
    void readDoubleQuoted(const QString& line, qsizetype& at, const ShellState& state, ShellWord& current,
                          std::vector<ShellWord>& words)
    {
        current.quoted = true;
        ++at;
        while (at < line.size() && line.at(at) != u'"' && !tangled_) {
            const QChar d = line.at(at);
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
        at = std::min(at + 1, line.size());
    }

    static bool isBreak(QChar c)
    {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u';' || c == u'&' || c == u'|';
    }

    // A "$..." or "`...`" expansion at `at`: a parameter the shell's state knows, or an unknown part.
    void expand(const QString& line, qsizetype& at, const ShellState& state, ShellWord& current,
                std::vector<ShellWord>& words, bool quoted)
    {
        if (const auto inner = commandSubstitution(line, at)) {
            const std::optional<QString> output = commandOutput(*inner, state);
            if (output && spend(output->size()))
                current.text += *output;
            else
                current.unknown = true;
            return;
        }
        std::optional<QString> name = parameterName(line, at, current);
        if (!name)
            return;
        // "${0%/*}" is the folder "$0" lies in; "${BASH_SOURCE[0]}" the script, as "$0".
        const bool folderOfIt = name->endsWith(QLatin1String("%/*"));
        if (folderOfIt)
            name->chop(3);
        if (*name == QLatin1String("BASH_SOURCE") || *name == QLatin1String("BASH_SOURCE[0]"))
            *name = QStringLiteral("0");
        if (folderOfIt) {
            const auto value = knownValue(*name, state);
            if (!value) {
                current.unknown = true;
                return;
            }
            const qsizetype slash = value->lastIndexOf(u'/');
            const QString folder = slash < 0 ? *value : value->left(slash);
            if (spend(folder.size()))
                current.text += folder;
            return;
        }
        bool isNumber = false;
        const int index = name->toInt(&isNumber);
        if (isNumber) {
            if (index < state.positional.size() && spend(state.positional.at(index).size()))
                current.text += state.positional.at(index);
            return;
        }
        if (*name == QLatin1String("@") || *name == QLatin1String("*")) {
            expandAllParameters(state, current, words, quoted && *name == QLatin1String("@"));
            return;
        }
        if (*name == QLatin1String("HOME")) {
            if (spend(homeText().size()))
                current.text += homeText();
            return;
        }
        if (const auto value = state.variables.constFind(*name); value != state.variables.constEnd()) {
            if (spend(value->size()))
                current.text += *value;
            return;
        }
        current.unknown = true;
    }

    // The value of a positional parameter or a variable the line set; none when only the running
    // shell knows it.
    static std::optional<QString> knownValue(const QString& name, const ShellState& state)
    {
        bool isNumber = false;
        const int index = name.toInt(&isNumber);
        if (isNumber)
            return index < state.positional.size() ? std::optional(state.positional.at(index)) : std::nullopt;
        const auto value = state.variables.constFind(name);
        return value != state.variables.constEnd() ? std::optional(*value) : std::nullopt;
    }

    // The command line of a "$(...)" or "`...`" at `at`, `at` moved past it; none for anything else.
    static std::optional<QString> commandSubstitution(const QString& line, qsizetype& at)
    {
        if (line.at(at) == u'`') {
            const qsizetype end = line.indexOf(u'`', at + 1);
            const QString inner = line.mid(at + 1, end < 0 ? -1 : end - at - 1);
            at = end < 0 ? line.size() : end + 1;
            return inner;
        }
        if (at + 1 >= line.size() || line.at(at + 1) != u'(' || (at + 2 < line.size() && line.at(at + 2) == u'('))
            return std::nullopt;
        const qsizetype start = at + 2;
        int depth = 0;
        for (++at; at < line.size(); ++at) {
            if (line.at(at) == u'(')
                ++depth;
            else if (line.at(at) == u')' && --depth == 0)
                break;
        }
        const QString inner = line.mid(start, at - start);
        at = std::min(at + 1, line.size());
        return inner;
    }

    // What a command substitution prints, where it only names a place: the folder of a path
    // ("dirname"), the path with its links followed ("realpath", "readlink -f"), the folder a "cd"
    // went to ("cd DIR && pwd"). Scripts find their own folder so ("$(dirname "$(readlink -f
    // "$0")")"). None for any other command, or a word only the running shell knows.
    std::optional<QString> commandOutput(const QString& commandLine, const ShellState& outer)
    {
        if (substitutions_ >= deepestShell || tangled_)
            return std::nullopt;
        ++substitutions_;
        ShellState state{outer.folder, outer.variables, outer.positional};
        std::optional<QString> output;
        bool known = true;
        for (qsizetype at = 0; at < commandLine.size() && known && !tangled_;) {
            const std::vector<ShellWord> words = nextCommand(commandLine, at, state);
            if (words.empty())
                continue;
            QStringList operands;
            QStringList options;
            bool ended = false;
            for (std::size_t i = 1; i < words.size(); ++i) {
                known = known && !words[i].unknown;
                if (!ended && words[i].text == QLatin1String("--"))
                    ended = true;
                else if (!ended && words[i].text.startsWith(u'-') && words[i].text.size() > 1)
                    options.append(words[i].text);
                else
                    operands.append(words[i].text);
            }
            const QString& name = words.front().text;
            known = known && !words.front().unknown;
            if (!known)
                break;
            if (name == QLatin1String("cd")) {
                state.folder = operands.isEmpty() ? home_ : folderOf(operands.front(), state);
                continue;
            }
            if (name == QLatin1String("pwd") && operands.isEmpty()) {
                output = state.folder.path();
                continue;
            }
            if (operands.size() != 1) {
                known = false;
                break;
            }
            const bool canonical = name == QLatin1String("realpath")
                || (name == QLatin1String("readlink")
                    && std::any_of(options.begin(), options.end(), [](const QString& option) {
                           return !option.startsWith(QLatin1String("--")) && (option.contains(u'f') || option.contains(u'e') || option.contains(u'm'));
                       }));
            if (name == QLatin1String("dirname")) {
                QString path = operands.front();
                while (path.size() > 1 && path.endsWith(u'/'))
                    path.chop(1);
                const qsizetype slash = path.lastIndexOf(u'/');
                output = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
            } else if (canonical) {
                const FileURL path = folderOf(operands.front(), state);
                std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
                output = resolved ? FileURL::fromNative(resolved.get()).path() : path.path();
            } else {
                known = false;
            }
        }
        --substitutions_;
        return known ? output : std::nullopt;
    }

    // The name of the parameter a "$" at `at` expands, `at` moved past it; none when the expansion
    // is no parameter: a command's output (the word then unknown) or a lone "$" (kept as text).
    static std::optional<QString> parameterName(const QString& line, qsizetype& at, ShellWord& current)
    {
        if (line.at(at) == u'`') {
            const qsizetype end = line.indexOf(u'`', at + 1);
            at = end < 0 ? line.size() : end + 1;
            current.unknown = true;
            return std::nullopt;
        }
        ++at; // "$"
        if (at >= line.size()) {
            current.text += u'$';
            return std::nullopt;
        }
        const QChar c = line.at(at);
        if (c == u'(') {
            int depth = 0;
            for (; at < line.size(); ++at) {
                if (line.at(at) == u'(')
                    ++depth;
                else if (line.at(at) == u')' && --depth == 0)
                    break;
            }
            at = std::min(at + 1, line.size());
            current.unknown = true;
            return std::nullopt;
        }
        if (c == u'{') {
            const qsizetype end = line.indexOf(u'}', at);
            const QString name = line.mid(at + 1, end < 0 ? -1 : end - at - 1);
            at = end < 0 ? line.size() : end + 1;
            return name;
        }
        if (c.isDigit() || c == u'@' || c == u'*' || c == u'#' || c == u'?' || c == u'$' || c == u'!') {
            ++at;
            return QString(c);
        }
        const qsizetype start = at;
        while (at < line.size() && (line.at(at).isLetterOrNumber() || line.at(at) == u'_'))
            ++at;
        if (at == start) {
            current.text += u'$';
            return std::nullopt;
        }
        return line.mid(start, at - start);
    }

    // "$@" or "$*": the parameters from $1. Quoted "$@" at the start of a word is each parameter as
    // a word of its own; otherwise they are joined with blanks.
    void expandAllParameters(const ShellState& state, ShellWord& current, std::vector<ShellWord>& words, bool separate)
    {
        const LauncherWords rest = wordsOf(state.positional).subspan(std::min<std::size_t>(1, state.positional.size()));
        if (rest.empty() || !spend(qsizetype(rest.size())))
            return;
        if (separate && current.text.isEmpty()) {
            for (std::size_t i = 0; i + 1 < rest.size(); ++i)
                words.push_back({rest[i], false, true});
            current.text = rest.back();
            current.assignment = -1;
            return;
        }
        for (std::size_t i = 0; i < rest.size() && spend(rest[i].size()); ++i) {
            if (i > 0)
                current.text += u' ';
            current.text += rest[i];
        }
    }

    const LauncherProgramResolver& resolver_;
    FileURL home_;
    bool expandsHome_;
    int wrappers_ = 0;
    int handedLookups_ = 0;
    int substitutions_ = 0; // command substitutions being read, one within another
    qsizetype expansionLeft_;
    bool tangled_ = false;
    QHash<QString, std::optional<FileURL>> located_; // bare names already looked for
    std::vector<LauncherProgramResolver::Program>& found_;
};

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
    ShellState state{workingFolder.value_or(home_), {}, {}};
    CommandReader reader(*this, home_, !home_.isEmpty(), launcherLength(execArguments), found);
    reader.readWords(wordsOf(execArguments), state, 0);
    if (!reader.readable())
        return {};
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
        if ((st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
            return candidate;
        if (!first)
            first = candidate;
    }
    return first;
}

QString LauncherProgramResolver::writtenProgram(const QStringList& execArguments)
{
    const auto program = LauncherProgramResolver(FileURL(), {}).mainProgram(execArguments);
    return program ? program->written : QString();
}

bool LauncherProgramResolver::isInterpreterOrShell(const QString& programName)
{
    return isShell(programName) || isInterpreter(programName);
}

bool LauncherProgramResolver::isShellName(const QString& programName)
{
    return isShell(programName);
}
