#include "NimbraCore/Platform/Desktop/Launchers/DocumentOpeners.h"

#include "NimbraCore/Platform/Desktop/Launchers/CommandWrappers.h"
#include "NimbraCore/Platform/Desktop/Launchers/WrapperScript.h"
#include "NimbraCore/Platform/Files/Reading/RegularFile.h"
#include "NimbraCore/Platform/Places/NameSet.h"

#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QMimeType>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <sys/stat.h>
#include <utility>

namespace {

// The kinds one program's launchers declare, once each read.
struct DeclaredKinds {
    QSet<QString> exact;       // as written and, for a name shared-mime-info knows, its own name
    QStringList majors;        // "text/" of "text/*"
    bool everything = false;   // "all/all", "all/allfiles", "*/*"
    bool terminal = false;     // a launcher of it says TerminalEmulator

    [[nodiscard]] bool isEmpty() const { return exact.isEmpty() && majors.isEmpty() && !everything; }
};

// A launcher that declares kinds of file or a terminal, as read before its programs are looked for.
struct DeclaringLauncher {
    QStringList arguments;
    std::optional<FileURL> folder;
    QStringList kinds;
    bool terminal = false;
};

QString openerProgramName(const QString& path)
{
    return path.section(QLatin1Char('/'), -1);
}

// The program by its device and inode, a link followed; by its name where it is found nowhere.
QString declaringProgramKey(const LauncherProgramResolver::Program& program)
{
    struct stat st {};
    if (program.file && ::stat(program.file->c_str(), &st) == 0)
        return QString::number(st.st_dev) + u':' + QString::number(st.st_ino);
    return QStringLiteral("name:") + openerProgramName(program.written);
}

// The names a program goes by: as written, its file's, and what its links lead to
// (/usr/bin/x-terminal-emulator is the terminal the alternatives name).
QStringList handlerNames(const LauncherProgramResolver::Program& program)
{
    QStringList names{openerProgramName(program.written)};
    if (!program.file)
        return names;
    names.append(program.file->lastComponent());
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(program.file->c_str(), nullptr), &std::free);
    if (resolved)
        names.append(openerProgramName(QString::fromLocal8Bit(resolved.get())));
    return names;
}

bool isWineName(const QString& name)
{
    return name == QLatin1String("wine") || name == QLatin1String("wine64") || name.startsWith(QLatin1String("wine-"))
        || name.startsWith(QLatin1String("wine64-"));
}

// Tools that start the command they are handed in a unit, a sandbox, a tracer, as another user or
// on another graphics card: what they are handed is what runs. A tool this list misses keeps what
// it is handed.
bool isRunnerName(const QString& name)
{
    static const QSet<QString> names = nameSet({
        "systemd-run", "firejail", "bwrap", "flatpak-spawn", "strace", "ltrace", "valgrind", "gamemoderun", "mangohud",
        "prime-run", "primusrun", "optirun", "pkexec", "sudo", "doas", "runuser", "torsocks", "proxychains",
        "proxychains4", "catchsegv", "xvfb-run", "dbus-run-session", "dbus-launch", "systemd-inhibit", "steam-run",
    });
    return names.contains(name);
}

// "sudo -e" ("--edit") edits the files it is handed, as sudoedit does, rather than running them:
// an option word before the file says so (a short one may be one of several run together).
bool editsWhatItIsHanded(const QStringList& handlerNames, const QStringList& arguments, const QString& handed)
{
    if (!handlerNames.contains(QLatin1String("sudo")))
        return false;
    for (const QString& word : arguments) {
        if (word == handed)
            break;
        if (word == QLatin1String("--edit") || (word.startsWith(u'-') && !word.startsWith(QLatin1String("--")) && word.contains(u'e')))
            return true;
    }
    return false;
}

// Terminals by their names, for one whose launcher is not read (x-terminal-emulator names the one
// the alternatives chose).
bool isTerminalName(const QString& name)
{
    static const QSet<QString> names = nameSet({
        "x-terminal-emulator", "xterm", "uxterm", "lxterm", "koi8rxterm", "gnome-terminal", "gnome-terminal.wrapper",
        "konsole", "xfce4-terminal", "xfce4-terminal.wrapper", "mate-terminal", "mate-terminal.wrapper", "lxterminal",
        "qterminal", "terminator", "tilix", "kitty", "alacritty", "urxvt", "rxvt", "rxvt-unicode", "st", "stterm", "foot",
        "footclient", "wezterm", "terminology", "sakura", "guake", "tilda", "kgx", "ptyxis", "cool-retro-term",
        "deepin-terminal", "eterm", "aterm", "mlterm", "zutty", "contour",
    });
    return names.contains(name);
}

// The options after which a terminal's words are the command it runs.
bool isTerminalCommandOption(const QString& option)
{
    static const QSet<QString> options = nameSet({"-e", "-x", "--", "--command", "--execute", "--exec"});
    return options.contains(option);
}

// The language an interpreter runs, by its name: shells share one; none for a program that is no
// interpreter this reading knows.
QString interpreterLanguage(const QString& name)
{
    if (LauncherProgramResolver::isShellName(name))
        return QStringLiteral("sh");
    if (name.startsWith(QLatin1String("python")))
        return QStringLiteral("python");
    if (name == QLatin1String("node") || name == QLatin1String("nodejs") || name == QLatin1String("gjs")
        || name == QLatin1String("electron"))
        return QStringLiteral("js");
    if (isWineName(name) || name == QLatin1String("mono"))
        return QStringLiteral("windows");
    if (name == QLatin1String("dotnet"))
        return QStringLiteral("dotnet");
    if (name == QLatin1String("love"))
        return QStringLiteral("love");
    if (name == QLatin1String("perl") || name == QLatin1String("ruby") || name == QLatin1String("java"))
        return name;
    return {};
}

// Whether a file of these kinds is written in that language.
bool isOfLanguage(const QSet<QString>& kinds, const QString& language)
{
    static const QHash<QString, QStringList> byLanguage{
        {QStringLiteral("sh"), {QStringLiteral("application/x-shellscript")}},
        {QStringLiteral("python"), {QStringLiteral("text/x-python"), QStringLiteral("text/x-python3"), QStringLiteral("application/x-python-bytecode")}},
        {QStringLiteral("js"), {QStringLiteral("application/javascript"), QStringLiteral("text/javascript")}},
        {QStringLiteral("perl"), {QStringLiteral("application/x-perl")}},
        {QStringLiteral("ruby"), {QStringLiteral("application/x-ruby")}},
        {QStringLiteral("java"), {QStringLiteral("application/x-java-archive"), QStringLiteral("application/x-java")}},
        {QStringLiteral("windows"),
         {QStringLiteral("application/x-ms-dos-executable"), QStringLiteral("application/x-msdownload"), QStringLiteral("application/x-msi"),
          QStringLiteral("application/x-ms-shortcut"), QStringLiteral("application/x-bat"), QStringLiteral("application/x-ms-ne-executable")}},
    };
    const QStringList own = byLanguage.value(language);
    return std::any_of(own.begin(), own.end(), [&](const QString& kind) { return kinds.contains(kind); });
}

// The first bytes of the file, a final link followed; empty when it cannot be read.
QByteArray headOf(const FileURL& file)
{
    QFile device;
    return RegularFile::openInto(device, file, RegularFile::Links::followed) ? device.read(256) : QByteArray();
}

bool namesSameFile(const FileURL& a, const FileURL& b)
{
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

bool mayRunFile(const FileURL& file)
{
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

// The command a wrapper runs among the words it is handed: the first past its options, env's
// settings and its operands; empty where there is none.
QString wrappedCommand(const CommandWrappers::Wrapper& wrapper, const QStringList& arguments)
{
    std::span<const QString> words(arguments.constData(), std::size_t(arguments.size()));
    while (const auto option = CommandWrappers::readOption(wrapper, words)) {
        if (option->takes == CommandWrappers::OptionTakes::runsNone || option->takes == CommandWrappers::OptionTakes::splitString)
            return {};
        words = words.subspan(std::min(option->words, words.size()));
    }
    if (!words.empty() && words.front() == QLatin1String("--"))
        words = words.subspan(1);
    while (!words.empty() && words.front().contains(u'=') && !words.front().startsWith(u'/') && !words.front().startsWith(u'='))
        words = words.subspan(1);
    if (words.size() <= wrapper.operands)
        return {};
    return words[wrapper.operands];
}

bool isFolderHolding(const FileURL& folder, const char* name)
{
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::stat(folder.appendingNative(name).c_str(), &st) == 0;
}

// A shell within a wrapper within a wrapper: deeper, what runs is not told.
constexpr int deepestWrapper = 4;

bool isOpenerName(const QString& name, const QString& firstWord)
{
    static const QSet<QString> openers =
        nameSet({"xdg-open", "exo-open", "gvfs-open", "gnome-open", "kde-open", "kde-open5", "kde-open6", "mimeopen", "mimeo"});
    if (openers.contains(name))
        return true;
    if (name == QLatin1String("gio") || name == QLatin1String("handlr"))
        return firstWord == QLatin1String("open");
    if (name == QLatin1String("kioclient") || name == QLatin1String("kioclient5") || name == QLatin1String("kioclient6"))
        return firstWord == QLatin1String("exec");
    return false;
}

void addDeclaredKind(DeclaredKinds& declared, const QString& written, const QMimeDatabase& database)
{
    const QString kind = written.trimmed().toLower();
    if (kind.isEmpty())
        return;
    if (kind == QLatin1String("all/all") || kind == QLatin1String("all/allfiles") || kind == QLatin1String("*/*")
        || kind == QLatin1String("*")) {
        declared.everything = true;
        return;
    }
    if (kind.endsWith(QLatin1String("/*"))) {
        declared.majors.append(kind.chopped(1));
        return;
    }
    declared.exact.insert(kind);
    // An alias ("text/x-sh") stands for the kind shared-mime-info files it under.
    const QMimeType known = database.mimeTypeForName(kind);
    if (known.isValid())
        declared.exact.insert(known.name());
}

// The kinds the file is of, by its name and by its first bytes, with every parent kind.
QSet<QString> kindsOfFile(const FileURL& file)
{
    const QMimeDatabase database;
    QList<QMimeType> types = database.mimeTypesForFileName(file.lastComponent());
    QFile device;
    if (RegularFile::openInto(device, file, RegularFile::Links::followed))
        types.append(database.mimeTypeForData(&device));
    QSet<QString> kinds;
    for (const QMimeType& type : types) {
        if (!type.isValid())
            continue;
        kinds.insert(type.name());
        for (const QString& name : type.allAncestors())
            kinds.insert(name);
    }
    return kinds;
}

bool declaresKind(const DeclaredKinds& declared, const QSet<QString>& kinds)
{
    if (declared.everything)
        return true;
    for (const QString& kind : kinds) {
        if (declared.exact.contains(kind))
            return true;
        for (const QString& major : declared.majors) {
            if (kind.startsWith(major))
                return true;
        }
    }
    return false;
}

bool saysTerminal(const DesktopEntry& entry)
{
    const QString categories = entry.value(QStringLiteral("Categories")).value_or(QString());
    return categories.split(u';', Qt::SkipEmptyParts).contains(QLatin1String("TerminalEmulator"));
}

} // namespace

struct DocumentOpeners::State {
    LauncherProgramResolver resolver{FileURL(), {}};
    std::vector<DeclaringLauncher> launchers;
    std::once_flag once;
    QHash<QString, DeclaredKinds> byProgram;

    // The kinds a launcher declares are those of the program it is for: past the tools that start
    // it, the last program that may run on the way ("firejail mousepad %U" is Mousepad's launcher,
    // "zzlaunch ~/.local/opt/A/prog %F" the program's, not the tool's).
    void declare(const LauncherProgramResolver::Program& program, const DeclaringLauncher& launcher,
                 const QMimeDatabase& database)
    {
        const LauncherProgramResolver::Program* opener = &program;
        while (const LauncherProgramResolver::Program* next = firstRunnable(opener->handed))
            opener = next;
        DeclaredKinds& declared = byProgram[declaringProgramKey(*opener)];
        declared.terminal = declared.terminal || launcher.terminal;
        for (const QString& kind : launcher.kinds)
            addDeclaredKind(declared, kind, database);
    }

    static const LauncherProgramResolver::Program* firstRunnable(const std::vector<LauncherProgramResolver::Program>& words)
    {
        for (const LauncherProgramResolver::Program& word : words) {
            struct stat st {};
            if (word.file && ::stat(word.file->c_str(), &st) == 0 && S_ISREG(st.st_mode)
                && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
                return &word;
        }
        return nullptr;
    }

    const QHash<QString, DeclaredKinds>& declared()
    {
        std::call_once(once, [this] {
            const QMimeDatabase database;
            for (const DeclaringLauncher& launcher : launchers) {
                for (const LauncherProgramResolver::Program& program : resolver.programs(launcher.arguments, launcher.folder))
                    declare(program, launcher, database);
            }
            launchers = {};
        });
        return byProgram;
    }
};

DocumentOpeners::DocumentOpeners() : state_(std::make_shared<State>()) {}

DocumentOpeners::DocumentOpeners(const std::vector<DesktopLaunchers::Launcher>& launchers, FileURL home,
                                 std::vector<FileURL> searchFolders)
    : state_(std::make_shared<State>())
{
    state_->resolver = LauncherProgramResolver(std::move(home), std::move(searchFolders));
    for (const DesktopLaunchers::Launcher& launcher : launchers) {
        if (!launcher.entry)
            continue;
        const DesktopEntry& entry = *launcher.entry;
        DeclaringLauncher declaring;
        declaring.kinds = entry.value(QStringLiteral("MimeType")).value_or(QString()).split(u';', Qt::SkipEmptyParts);
        declaring.terminal = saysTerminal(entry);
        if (declaring.kinds.isEmpty() && !declaring.terminal)
            continue;
        declaring.arguments = entry.execArguments().value_or(QStringList());
        const QString path = entry.value(QStringLiteral("Path")).value_or(QString()).trimmed();
        if (path.startsWith(u'/'))
            declaring.folder = FileURL::fromPath(path);
        state_->launchers.push_back(std::move(declaring));
    }
}

bool DocumentOpeners::isOpener(const LauncherProgramResolver::Program& handler, const QString& firstWord)
{
    const QStringList names = handlerNames(handler);
    return std::any_of(names.begin(), names.end(), [&](const QString& name) { return isOpenerName(name, firstWord); });
}

bool DocumentOpeners::isInterpreter(const LauncherProgramResolver::Program& handler)
{
    const QStringList names = handlerNames(handler);
    return std::any_of(names.begin(), names.end(), [](const QString& name) { return !interpreterLanguage(name).isEmpty(); });
}

std::optional<DocumentOpeners::Handling> DocumentOpeners::runnerHandling(const LauncherProgramResolver::Program& handler,
                                                                        const LauncherProgramResolver::Program& handed) const
{
    const QStringList names = handlerNames(handler);
    const auto any = [&](bool (*test)(const QString&)) { return std::any_of(names.begin(), names.end(), test); };
    if (any(isRunnerName))
        return editsWhatItIsHanded(names, handler.arguments, handed.written) ? Handling::untold : Handling::runs;
    // A wrapper (env, nohup, setsid ...) runs the command after its options, settings and operands.
    if (const CommandWrappers::Wrapper* wrapper = CommandWrappers::named(openerProgramName(handler.written)); wrapper && !wrapper->runsNone)
        return wrappedCommand(*wrapper, handler.arguments) == handed.written ? Handling::runs : Handling::untold;
    for (const QString& name : names) {
        const QString language = interpreterLanguage(name);
        if (language.isEmpty())
            continue;
        // An assembly .NET runs, a LÖVE game (its archive or its folder).
        if (language == QLatin1String("dotnet") || language == QLatin1String("love")) {
            const QString file = handed.file->lastComponent().toLower();
            const bool own = language == QLatin1String("dotnet") ? file.endsWith(QLatin1String(".dll")) || file.endsWith(QLatin1String(".exe"))
                                                                 : file.endsWith(QLatin1String(".love")) || isFolderHolding(*handed.file, "main.lua");
            return own ? Handling::runs : Handling::untold;
        }
        // What the "#!" line names decides; else the kind of file it is.
        const QString named = WrapperScript::interpreterOf(headOf(*handed.file));
        const bool own = named.isEmpty() ? isOfLanguage(kindsOfFile(*handed.file), language) : interpreterLanguage(named) == language;
        return own ? Handling::runs : Handling::untold;
    }
    const auto& declared = state_->declared();
    const auto found = declared.constFind(declaringProgramKey(handler));
    if (any(isTerminalName) || (found != declared.constEnd() && found->terminal))
        return isTerminalCommandOption(handed.option) ? Handling::runs : Handling::untold;
    return std::nullopt;
}

std::optional<DocumentOpeners::Handling> DocumentOpeners::scriptHandling(const LauncherProgramResolver::Program& handler,
                                                                        const LauncherProgramResolver::Program& handed,
                                                                        int depth) const
{
    const auto programs = WrapperScript::programs(state_->resolver, *handler.file, handler.arguments);
    if (!programs)
        return std::nullopt;
    if (depth >= deepestWrapper)
        return Handling::untold;
    for (const LauncherProgramResolver::Program& program : *programs) {
        if (program.file && namesSameFile(*program.file, *handed.file))
            return Handling::runs;
    }
    // Handed on: what the program its lines hand it to does with it, past the programs that run
    // the words after them ("exec xterm -e nano \"$1\"" is nano's).
    const std::function<std::optional<Handling>(const LauncherProgramResolver::Program&)> within =
        [&](const LauncherProgramResolver::Program& program) -> std::optional<Handling> {
        const LauncherProgramResolver::Program* current = &program;
        QString firstWord = program.handed.empty() ? QString() : program.handed.front().written;
        for (std::size_t i = 0; i < program.handed.size(); ++i) {
            const LauncherProgramResolver::Program& word = program.handed[i];
            if (word.file && namesSameFile(*word.file, *handed.file))
                return handling(*current, firstWord, word, depth + 1);
            if (word.file && (mayRunFile(*word.file) || isInterpreter(*current))
                && handling(*current, firstWord, word, depth + 1) == Handling::runs) {
                current = &word;
                firstWord = i + 1 < program.handed.size() ? program.handed[i + 1].written : QString();
            }
            if (auto inner = within(word))
                return inner;
        }
        return std::nullopt;
    };
    for (const LauncherProgramResolver::Program& program : *programs) {
        if (auto found = within(program))
            return found;
    }
    return Handling::untold;
}

DocumentOpeners::Handling DocumentOpeners::handling(const LauncherProgramResolver::Program& handler,
                                                    const QString& firstWord, const LauncherProgramResolver::Program& handed) const
{
    return handling(handler, firstWord, handed, 0);
}

DocumentOpeners::Handling DocumentOpeners::handling(const LauncherProgramResolver::Program& handler, const QString& firstWord,
                                                    const LauncherProgramResolver::Program& handed, int depth) const
{
    if (isOpener(handler, firstWord))
        return Handling::opens;
    // A program found nowhere runs nothing, and a word that names no file is nothing to run.
    if (!handler.file || !handed.file)
        return Handling::untold;
    if (const auto known = runnerHandling(handler, handed))
        return *known;
    const auto& declared = state_->declared();
    const auto found = declared.constFind(declaringProgramKey(handler));
    if (found != declared.constEnd() && !found->isEmpty() && declaresKind(*found, kindsOfFile(*handed.file)))
        return Handling::opens;
    return scriptHandling(handler, handed, depth).value_or(Handling::untold);
}
