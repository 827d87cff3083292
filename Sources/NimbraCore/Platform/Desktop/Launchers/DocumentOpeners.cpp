#include "NimbraCore/Platform/Desktop/Launchers/DocumentOpeners.h"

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
#include <mutex>
#include <optional>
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

// Tools that start the program they are handed in a unit, a sandbox, a tracer or on another
// graphics card: what they are handed is what runs.
bool isRunnerName(const QString& name)
{
    static const QSet<QString> names = nameSet({
        "systemd-run", "firejail", "bwrap", "strace", "ltrace", "valgrind", "gamemoderun", "mangohud", "prime-run",
        "primusrun", "optirun", "pkexec", "sudo", "x-terminal-emulator",
    });
    return names.contains(name) || isWineName(name) || LauncherProgramResolver::isInterpreterOrShell(name);
}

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

bool DocumentOpeners::runsWhatItIsHanded(const LauncherProgramResolver::Program& handler) const
{
    const QStringList names = handlerNames(handler);
    if (std::any_of(names.begin(), names.end(), [](const QString& name) { return isRunnerName(name); }))
        return true;
    const auto& declared = state_->declared();
    const auto found = declared.constFind(declaringProgramKey(handler));
    return found != declared.constEnd() && found->terminal;
}

DocumentOpeners::Handling DocumentOpeners::handling(const LauncherProgramResolver::Program& handler,
                                                    const QString& firstWord, const FileURL& file) const
{
    if (isOpener(handler, firstWord))
        return Handling::opens;
    if (runsWhatItIsHanded(handler))
        return Handling::runs;
    const auto& declared = state_->declared();
    const auto found = declared.constFind(declaringProgramKey(handler));
    if (found == declared.constEnd() || found->isEmpty())
        return Handling::runs;
    return declaresKind(*found, kindsOfFile(file)) ? Handling::opens : Handling::untold;
}
