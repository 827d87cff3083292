#include "NimbraCore/Uninstaller/Inventory/HandInstalledProgram.h"

#include "NimbraCore/Platform/Desktop/Launchers/WrapperScript.h"
#include "NimbraCore/Platform/Files/Programs/ExecutableFile.h"

#include <QDir>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

using Kept = InstalledAppRecord::KeptProgram;
using LauncherProgram = LauncherProgramResolver::Program;

namespace {

QString cleanedProgramPath(const FileURL& file)
{
    return QDir::cleanPath(file.path());
}

// Exactly below the folder, letter case and all: what this rule admits holds for the path as it is.
bool liesBelow(const FileURL& file, const FileURL& folder)
{
    return cleanedProgramPath(file).startsWith(cleanedProgramPath(folder) + u'/');
}

bool liesDirectlyIn(const FileURL& file, const FileURL& folder)
{
    return liesBelow(file, folder) && !cleanedProgramPath(file).mid(cleanedProgramPath(folder).size() + 1).contains(u'/');
}

std::optional<QString> realProgramPath(const FileURL& url)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(url.c_str(), nullptr), &std::free);
    return resolved ? std::optional(FileURL::fromNative(resolved.get()).path()) : std::nullopt;
}

// A regular file (a link followed) that may be run: a program the words after it are handed to.
bool mayRun(const FileURL& file)
{
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

const DocumentOpeners& knowingNoLauncher()
{
    static const DocumentOpeners openers;
    return openers;
}

} // namespace

// What one walk through a launcher's words found.
struct HandInstalledProgram::Walk {
    bool installFoldersOnly = false; // past the user's own wrapper: only a program of an install folder
    std::optional<FileURL> program;
    std::optional<Kept> kept;
};

HandInstalledProgram::HandInstalledProgram(const PlatformLocations& locations, const FileURL& systemRoot,
                                           const InstalledOwnerTable& owners)
    : HandInstalledProgram(locations, systemRoot, owners, knowingNoLauncher())
{
}

HandInstalledProgram::HandInstalledProgram(const PlatformLocations& locations, const FileURL& systemRoot,
                                           const InstalledOwnerTable& owners, const DocumentOpeners& openers)
    : locations_(locations), systemRoot_(systemRoot), owners_(owners), openers_(openers),
      scriptReader_(locations.home(), locations.programFolders(systemRoot))
{
    const FileURL& home = locations.home();
    const auto realHome = realProgramPath(home);
    for (const FileURL& folder : locations.programFolders(systemRoot)) {
        // A folder reached through a link is another place's, as the user's links there are.
        const QString below = QDir(QDir::cleanPath(home.path())).relativeFilePath(QDir::cleanPath(folder.path()));
        if (realHome && liesBelow(folder, home) && realProgramPath(folder) == QDir::cleanPath(*realHome + u'/' + below))
            homeProgramFolders_.push_back(folder);
    }
}

bool HandInstalledProgram::isInHomeProgramFolder(const FileURL& file) const
{
    // The safety rules let an uninstall take only what lies directly in them: a program deeper down
    // is the user's (~/bin/work/tool).
    return std::any_of(homeProgramFolders_.begin(), homeProgramFolders_.end(),
                       [&](const FileURL& folder) { return liesDirectlyIn(file, folder); });
}

bool HandInstalledProgram::isInInstallFolder(const FileURL& file) const
{
    const auto installFolders = locations_.applicationInstallFolders(systemRoot_);
    return std::any_of(installFolders.begin(), installFolders.end(), [&](const FileURL& folder) { return liesBelow(file, folder); });
}

std::optional<FileURL> HandInstalledProgram::ownFileOf(const FileURL& named) const
{
    struct stat st {};
    if (::lstat(named.c_str(), &st) != 0)
        return std::nullopt;
    if (!S_ISLNK(st.st_mode))
        return named;
    // A link out of the home folder (~/bin/tool to /opt/Tool/tool) names nothing of the user's: the
    // folder it leads to is no application's for the administrator to remove.
    const auto target = realProgramPath(named);
    if (!liesBelow(named, locations_.home()) || !target || !liesBelow(FileURL::fromPath(*target), locations_.home()))
        return std::nullopt;
    return FileURL::fromPath(*target);
}

bool HandInstalledProgram::isOwnProgram(const FileURL& named) const
{
    const auto file = ownFileOf(named);
    return file && (isInHomeProgramFolder(*file) || isInInstallFolder(*file)) && !isPackaged(*file)
        && ExecutableFile::isProgram(*file);
}

bool HandInstalledProgram::looksLikeProgramAtHome(const FileURL& file) const
{
    if (!liesBelow(file, locations_.home()))
        return false;
    // A link of the user's stands for what it leads to, wherever that lies (~/bin/tool to /opt/Tool/tool).
    const auto target = realProgramPath(file);
    return target && !isPackaged(FileURL::fromPath(*target)) && ExecutableFile::isProgram(file);
}

bool HandInstalledProgram::isPackaged(const FileURL& file) const
{
    // dpkg names its files from the system's root.
    const QString root = cleanedProgramPath(systemRoot_);
    const QString path = cleanedProgramPath(file);
    if (root != QLatin1String("/") && !path.startsWith(root + u'/'))
        return false;
    const QString installed = root == QLatin1String("/") ? path : path.mid(root.size());
    return owners_.packageListing(installed.toStdString()).has_value();
}

HandInstalledProgram::Handed HandInstalledProgram::handed(const LauncherProgram& program) const
{
    Walk state;
    if (program.file && isOwnProgram(*program.file)) {
        // A program of an install folder is the application itself; one of the user's own in ~/bin
        // may be a wrapper that starts the application, by its own lines or a word it is handed.
        if (!isInHomeProgramFolder(*ownFileOf(*program.file)))
            return {};
        state.installFoldersOnly = true;
        walkScript(program, state);
        if (!state.program)
            walk(program, program.handed, state);
        // A program of an install folder it is handed yet may not be told to run: nothing goes.
        return {state.program, state.program ? std::nullopt : state.kept, !state.program && state.kept};
    }
    walk(program, program.handed, state);
    if (state.program)
        return {state.program, std::nullopt};
    if (!state.kept && program.file && looksLikeProgramAtHome(*program.file))
        state.kept = Kept{*program.file, Kept::Reason::outOfPlace};
    return {std::nullopt, state.kept};
}

std::optional<FileURL> HandInstalledProgram::handedProgram(const LauncherProgram& program) const
{
    return handed(program).program;
}

// The words a program is handed, in order; after a word that is a program the handler runs, the
// words are that program's ("systemd-run mousepad FILE": Mousepad's FILE).
void HandInstalledProgram::walk(const LauncherProgram& handler, const std::vector<LauncherProgram>& words, Walk& state) const
{
    const LauncherProgram* current = &handler;
    QString firstWord = words.empty() ? QString() : words.front().written;
    for (std::size_t i = 0; i < words.size() && !state.program; ++i) {
        const LauncherProgram& word = words[i];
        if (word.file && judge(*current, firstWord, word, state)) {
            current = &word;
            firstWord = i + 1 < words.size() ? words[i + 1].written : QString();
        }
        if (!state.program)
            walk(word, word.handed, state);
    }
}

// The programs a wrapper script's own lines start, with what the launcher hands it as "$1" ...: one
// of an install folder it starts is the application.
void HandInstalledProgram::walkScript(const LauncherProgram& wrapper, Walk& state) const
{
    const auto programs = WrapperScript::programs(scriptReader_, *wrapper.file, wrapper.arguments);
    if (!programs)
        return;
    for (const LauncherProgram& started : *programs) {
        if (state.program)
            return;
        if (started.file && isOwnProgram(*started.file) && isInInstallFolder(*ownFileOf(*started.file))) {
            state.program = started.file;
            return;
        }
        walk(started, started.handed, state);
    }
}

// Judges one word that names a file: the program, when the handler runs a program installed by
// hand; a file kept, when it looks like a program yet may not be taken. True when the words after
// it are handed to it: a program the handler runs.
bool HandInstalledProgram::judge(const LauncherProgram& handler, const QString& firstWord, const LauncherProgram& word,
                                 Walk& state) const
{
    using Handling = DocumentOpeners::Handling;
    const FileURL& file = *word.file;
    const bool own = isOwnProgram(file) && (!state.installFoldersOnly || isInInstallFolder(*ownFileOf(file)));
    const bool atHome = !own && !state.installFoldersOnly && looksLikeProgramAtHome(file);
    // The words after a program the handler runs are that program's: an interpreter's script too,
    // whatever its mode ("python3 main.py other.py" hands other.py to main.py).
    if (!own && !atHome)
        return (mayRun(file) || DocumentOpeners::isInterpreter(handler)) && openers_.handling(handler, firstWord, word) == Handling::runs;
    const Handling handling = openers_.handling(handler, firstWord, word);
    if (own && handling == Handling::runs) {
        state.program = file;
        return false;
    }
    if (!state.kept) {
        const Kept::Reason reason = handling == Handling::opens ? Kept::Reason::document
            : handling == Handling::untold                      ? Kept::Reason::untold
                                                                : Kept::Reason::outOfPlace;
        state.kept = Kept{file, reason};
    }
    return handling == Handling::runs && mayRun(file);
}
