/*
 * Works out where shells and other programs keep their histories, by reading their startup files
 * instead of running them. historyFiles makes one HistorySettingsReading, whose histories()
 * completes base_ from environment.d and then reads each shell's files with a copy of it. note
 * collects the variables that matter in named_, and follow turns their values and the default
 * places into paths. These may be relative, repeated or missing on disk; historyFiles drops
 * relative and device paths, adds link targets, sorts and removes repeats.
 */
#include "NimbraCore/Platform/Desktop/HistorySettings.h"

#include "NimbraCore/Platform/Desktop/HistorySettingsText.h"
#include "NimbraCore/Platform/Desktop/ShellStartupText.h"
#include "NimbraCore/Platform/Files/BoundedFileReader.h"
#include "NimbraCore/Platform/Files/DirectoryEntries.h"
#include "NimbraCore/Platform/Files/OwnedDescriptor.h"

#include <QDir>
#include <QSet>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <fcntl.h>
#include <unistd.h>

namespace {

using HistoryShellDialect = ShellStartupText::Dialect;
using HistoryShellVariables = ShellStartupText::Variables;
using HistoryRole = HistorySettingsText::Role;

// Startup files are a few kilobytes; a larger one is no one's settings.
constexpr qint64 settingsFileLimit = qint64(256) << 10;
// Enough for any dotfiles setup; a loop of files reading each other in ends here.
constexpr int settingsFilesLimit = 160;
// A startup file has depth 0 and the files it reads in have 1 to 3. Starting a file at this depth
// turns sourcing off for it.
constexpr int sourceDepthLimit = 4;
constexpr int folderEntriesLimit = 256;
constexpr int environmentDFilesLimit = 32;

// Each suffix begins with a slash, as it is put straight after the home folder.
constexpr std::pair<const char*, const char*> historyXdgDefaults[] = {
    {"XDG_CACHE_HOME", "/.cache"},
    {"XDG_CONFIG_HOME", "/.config"},
    {"XDG_DATA_HOME", "/.local/share"},
    {"XDG_STATE_HOME", "/.local/state"},
};

// The pointer leads into the historyVariables table itself, so it stays valid and can serve as a
// key in named_ and namedOnce_.
const HistorySettingsText::HistoryVariable* historyVariableNamed(const QString& name)
{
    for (const auto& variable : HistorySettingsText::historyVariables) {
        if (name == QLatin1String(variable.name))
            return &variable;
    }
    return nullptr;
}

// The names of a folder's entries, at most folderEntriesLimit of them; none when it cannot be read.
QStringList historyFolderEntries(const QString& folder)
{
    QStringList names;
    // O_DIRECTORY makes the call fail on anything but a folder, which then counts as having no
    // entries.
    const OwnedDescriptor descriptor(::open(QFile::encodeName(folder).constData(),
                                            O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!descriptor)
        return names;
    std::array<char, 16384> buffer{};
    // The listing reads the folder to its end; names past the limit are left out.
    forEachDirectoryEntry(descriptor.get(), buffer.data(), buffer.size(), [&names](std::string_view name, unsigned char) {
        if (names.size() < folderEntriesLimit)
            names.append(QFile::decodeName(QByteArray(name.data(), qsizetype(name.size()))));
    });
    // Files in environment.d and in fish's conf.d take effect in name order, while a folder lists
    // its entries in no set order.
    names.sort();
    return names;
}

class HistorySettingsReading {
public:
    HistorySettingsReading(const FileURL& home, const QProcessEnvironment& environment, const FileURL& systemRoot)
        : home_(QDir::cleanPath(home.path())), systemRoot_(systemRoot)
    {
        for (const QString& key : environment.keys())
            base_.insert(key, environment.value(key));
        // Set after the environment is copied, so that $HOME means the home folder passed in, even
        // if the environment names another.
        base_.insert(QStringLiteral("HOME"), home_);
        for (const auto& [name, suffix] : historyXdgDefaults) {
            // An empty value is treated as unset. With home /home/u and no XDG_DATA_HOME, the
            // value becomes /home/u/.local/share.
            if (base_.value(QLatin1String(name)).isEmpty())
                base_.insert(QLatin1String(name), home_ + QLatin1String(suffix));
        }
    }

    // Meant for one call, as named_ and filesRead_ keep growing. readEnvironmentD must come first:
    // it changes base_, which the shell readers copy and fishFolder and follow look up.
    QStringList histories()
    {
        readEnvironmentD();
        for (auto it = base_.cbegin(); it != base_.cend(); ++it)
            note(it.key(), it.value(), HistoryShellDialect::bourne);
        readBourneShells();
        readZsh();
        readCsh();
        readFish();
        QStringList paths;
        for (const auto& [variable, value] : named_)
            follow(variable->role, value, paths);
        // The default places are followed even when a variable names another file, since a history
        // written before that setting may still lie there.
        for (const auto& place : HistorySettingsText::defaultPlaces) {
            // The word here is a session name, not a path, so it is not expanded.
            if (place.role == HistoryRole::fishSession)
                follow(place.role, QLatin1String(place.word), paths);
            else if (const auto value = ShellStartupText::expandWord(QString::fromLatin1(place.word), HistoryShellDialect::bourne, base_))
                follow(place.role, *value, paths);
        }
        // Fish names a history after its session, so other sessions are found by their ending. A
        // repeat of a path from above is removed in historyFiles.
        for (const QString& name : historyFolderEntries(fishFolder())) {
            if (name.endsWith(QLatin1String("_history")))
                paths.append(fishFolder() + u'/' + name);
        }
        return paths;
    }

private:
    QString variable(const HistoryShellVariables& variables, const char* name) const { return variables.value(QLatin1String(name)); }
    QString fishFolder() const { return variable(base_, "XDG_DATA_HOME") + QLatin1String("/fish"); }
    QString system(const char* relative) const { return systemRoot_.appendingNative(relative).path(); }
    QString inHome(const char* relative) const { return home_ + u'/' + QLatin1String(relative); }

    std::optional<QString> text(const QString& path)
    {
        // A relative path is refused because it would depend on the folder this process runs in.
        if (filesRead_ >= settingsFilesLimit || !path.startsWith(u'/'))
            return std::nullopt;
        // Counted before the attempt, so missing files use up the limit too. The count is shared
        // by every shell and by the settings files that follow opens.
        ++filesRead_;
        // Links are followed because dotfiles are often links into a folder kept elsewhere.
        const std::optional<QByteArray> bytes = BoundedFileReader::read(FileURL::fromPath(path), settingsFileLimit, nullptr,
                                                                        RegularFile::Links::followed);
        return bytes ? std::optional<QString>(QString::fromUtf8(*bytes)) : std::nullopt;
    }

    void note(const QString& name, const QString& value, HistoryShellDialect dialect)
    {
        const HistorySettingsText::HistoryVariable* known = historyVariableNamed(name);
        // tcsh's histfile is its own; the same name in another shell is some script's variable.
        if (known == nullptr || (name == QLatin1String("histfile") && dialect != HistoryShellDialect::csh))
            return;
        // The pair is the key, so one variable may have several values: HISTFILE=/a in one file
        // and HISTFILE=/b in another are both followed, since each may have been in force at some
        // time.
        if (!namedOnce_.contains(std::pair{known, value})) {
            namedOnce_.insert(std::pair{known, value});
            named_.emplace_back(known, value);
        }
    }

    void readShellFile(const QString& path, HistoryShellDialect dialect, HistoryShellVariables& variables, int depth = 0)
    {
        const std::optional<QString> contents = text(path);
        if (!contents)
            return;
        const auto sourced = [&](const QString& named) {
            // A relative name is taken from the home folder. Cleaning comes before the prefix
            // test, so /home/u/../x becomes /home/x and is not taken for a file in /home/u. The
            // slash in the prefix keeps out /home/u2.
            const QString file = QDir::cleanPath(named.startsWith(u'/') ? named : home_ + u'/' + named);
            if (depth + 1 < sourceDepthLimit && file.startsWith(home_ + u'/'))
                readShellFile(file, dialect, variables, depth + 1);
        };
        for (const ShellStartupText::Assignment& assignment : ShellStartupText::read(*contents, dialect, variables, sourced))
            note(assignment.name, assignment.value, dialect);
    }

    // systemd's environment.d: the session's own variables, before any shell starts.
    void readEnvironmentD()
    {
        // Fixed before the loop, so a file that sets XDG_CONFIG_HOME does not move the folder
        // being read.
        const QString folder = variable(base_, "XDG_CONFIG_HOME") + QLatin1String("/environment.d");
        int read = 0;
        for (const QString& name : historyFolderEntries(folder)) {
            // The count goes up for .conf names alone, as && skips it for others. Passing base_
            // itself makes the settings visible to all the shells, and the depth given turns
            // sourcing off.
            if (name.endsWith(QLatin1String(".conf")) && read++ < environmentDFilesLimit)
                readShellFile(folder + u'/' + name, HistoryShellDialect::bourne, base_, sourceDepthLimit);
        }
    }

    void readBourneShells()
    {
        // Bash itself stops at the first of .bash_profile, .bash_login and .profile that it finds.
        // All of them are read here, so a history named in any one is noticed.
        HistoryShellVariables bash = base_;
        for (const QString& path : {system("etc/profile"), system("etc/bash.bashrc"), inHome(".bash_profile"),
                                    inHome(".bash_login"), inHome(".profile"), inHome(".bashrc")})
            readShellFile(path, HistoryShellDialect::bourne, bash);
        // Starts again from base_, so that what bash's files set does not reach ksh.
        HistoryShellVariables ksh = base_;
        readShellFile(inHome(".profile"), HistoryShellDialect::bourne, ksh);
        // ENV names a further startup file and may be set by .profile, so it is looked up after
        // that has been read.
        if (const QString env = variable(ksh, "ENV"); !env.isEmpty())
            readShellFile(env, HistoryShellDialect::bourne, ksh);
        readShellFile(inHome(".kshrc"), HistoryShellDialect::bourne, ksh);
        readShellFile(inHome(".mkshrc"), HistoryShellDialect::bourne, ksh);
    }

    void readZsh()
    {
        HistoryShellVariables zsh = base_;
        // Asked again for every file, because an earlier one may move the folder: if ~/.zshenv
        // sets ZDOTDIR to /home/u/.config/zsh, the next file is /home/u/.config/zsh/.zprofile.
        const auto zdotdir = [&] {
            const QString folder = variable(zsh, "ZDOTDIR");
            return folder.isEmpty() ? home_ : folder;
        };
        // This is the order in which zsh starts, with the system's file before the user's at each
        // stage.
        for (const char* name : {"zshenv", "zprofile", "zshrc", "zlogin"}) {
            readShellFile(system("etc/zsh/") + QLatin1String(name), HistoryShellDialect::bourne, zsh);
            readShellFile(zdotdir() + QLatin1String("/.") + QLatin1String(name), HistoryShellDialect::bourne, zsh);
        }
    }

    void readCsh()
    {
        HistoryShellVariables csh = base_;
        // tcsh reads .cshrc only when there is no .tcshrc; both are read here. The csh dialect is
        // what lets note accept `histfile`.
        for (const QString& path : {system("etc/csh.cshrc"), system("etc/csh.login"), inHome(".tcshrc"),
                                    inHome(".cshrc"), inHome(".login")})
            readShellFile(path, HistoryShellDialect::csh, csh);
    }

    void readFish()
    {
        HistoryShellVariables fish = base_;
        const QString config = variable(base_, "XDG_CONFIG_HOME") + QLatin1String("/fish");
        readShellFile(system("etc/fish/config.fish"), HistoryShellDialect::fish, fish);
        for (const QString& name : historyFolderEntries(config + QLatin1String("/conf.d"))) {
            if (name.endsWith(QLatin1String(".fish")))
                readShellFile(config + QLatin1String("/conf.d/") + name, HistoryShellDialect::fish, fish);
        }
        readShellFile(config + QLatin1String("/config.fish"), HistoryShellDialect::fish, fish);
        // This file holds fish's saved universal variables in a format of its own, not as fish
        // commands, so it has its own parser.
        if (const std::optional<QString> universal = text(config + QLatin1String("/fish_variables"))) {
            for (const ShellStartupText::Assignment& assignment : HistorySettingsText::fishUniversalVariables(*universal))
                note(assignment.name, assignment.value, HistoryShellDialect::fish);
        }
    }

    // What a variable's value, or a program's own place, leads to.
    void follow(HistoryRole role, const QString& value, QStringList& paths)
    {
        if (value.isEmpty())
            return;
        switch (role) {
        case HistoryRole::historyFile:
            paths.append(value);
            break;
        case HistoryRole::historyFolder:
            // The value is a folder, and the files in it that end in _history are the histories.
            for (const QString& name : historyFolderEntries(value)) {
                if (name.endsWith(QLatin1String("_history")))
                    paths.append(value + u'/' + name);
            }
            break;
        case HistoryRole::ipythonFolder:
            for (const QString& name : historyFolderEntries(value)) {
                // An entry profile_default leads to profile_default/history.sqlite. Whether the
                // database exists is not checked.
                if (name.startsWith(QLatin1String("profile_")))
                    paths.append(value + u'/' + name + QLatin1String("/history.sqlite"));
            }
            break;
        case HistoryRole::juliaDepots:
            // Empty parts are skipped: "/a::/b" gives /a/logs/repl_history.jl and
            // /b/logs/repl_history.jl.
            for (const QString& depot : value.split(u':', Qt::SkipEmptyParts))
                paths.append(depot + QLatin1String("/logs/repl_history.jl"));
            break;
        case HistoryRole::fishSession:
            // A session named work keeps its history in work_history in fish's data folder.
            paths.append(fishFolder() + u'/' + value + QLatin1String("_history"));
            break;
        default:
            // The remaining roles name a settings file, which is read for the histories it names
            // in turn. One that cannot be read adds nothing.
            if (const std::optional<QString> contents = text(value))
                paths.append(HistorySettingsText::historiesNamedIn(*contents, role, base_));
            break;
        }
    }

    QString home_;
    FileURL systemRoot_;
    // The session's variables with HOME and the XDG folders filled in; each shell works on its own
    // copy.
    HistoryShellVariables base_;
    std::vector<std::pair<const HistorySettingsText::HistoryVariable*, QString>> named_;
    QSet<std::pair<const HistorySettingsText::HistoryVariable*, QString>> namedOnce_; // named_, to look up
    int filesRead_ = 0;
};

// The path with its links resolved, as far as it exists: the missing end of it kept as named.
std::optional<std::string> resolvedHistoryPath(const std::string& path)
{
    char buffer[PATH_MAX];
    // realpath succeeds only when the whole path exists, but a history may not have been written
    // yet. Then the parent is resolved instead: with /home/u/h a link to /data, a missing
    // /home/u/h/log gives /data/log.
    if (::realpath(path.c_str(), buffer) != nullptr)
        return std::string(buffer);
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return std::nullopt;
    if (::realpath(path.substr(0, slash).c_str(), buffer) == nullptr)
        return std::nullopt;
    const std::string parent(buffer);
    // The part from the slash on is put back. A parent of "/" is emptied first, or the result
    // would begin with two slashes.
    return (parent == "/" ? std::string() : parent) + path.substr(slash);
}

// Linking or pointing a history to /dev/null is a common way to turn it off. The path must be
// cleaned already; comparing with the closing slash keeps a folder such as /devices from matching.
bool isDeviceHistoryPath(const QString& path)
{
    return path == QLatin1String("/") || path.startsWith(QLatin1String("/dev/")) || path.startsWith(QLatin1String("/proc/"))
        || path == QLatin1String("/dev") || path == QLatin1String("/proc");
}

} // namespace

namespace HistorySettings {

std::vector<std::string> historyFiles(const FileURL& home, const QProcessEnvironment& environment, const FileURL& systemRoot)
{
    std::vector<std::string> files;
    for (const QString& named : HistorySettingsReading(home, environment, systemRoot).histories()) {
        if (!named.startsWith(u'/'))
            continue; // relative to wherever the program was started: no place of its own
        const QString path = QDir::cleanPath(named);
        if (isDeviceHistoryPath(path))
            continue;
        files.push_back(FileURL::fromPath(path).native());
        // Both the named path and its target are kept when they differ. The target has its own
        // device check, because an ordinary name may be a link to /dev/null.
        if (const std::optional<std::string> resolved = resolvedHistoryPath(files.back()); resolved && *resolved != files.back()
            && !isDeviceHistoryPath(QFile::decodeName(QByteArray::fromStdString(*resolved))))
            files.push_back(*resolved);
    }
    // std::unique removes only neighbours that are equal, so the list must be sorted first.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

} // namespace HistorySettings
