#include "NimbraCore/Platform/Desktop/Settings/HistorySettings.h"

#include "NimbraCore/Platform/Desktop/Settings/EditorSettingsFiles.h"
#include "NimbraCore/Platform/Desktop/Settings/HistorySettingsText.h"
#include "NimbraCore/Platform/Desktop/Shell/PathCommands.h"
#include "NimbraCore/Platform/Desktop/Settings/SettingsFiles.h"
#include "NimbraCore/Platform/Desktop/Settings/SettingsSearch.h"
#include "NimbraCore/Platform/Desktop/Settings/SettingsValue.h"
#include "NimbraCore/Platform/Desktop/Shell/ShellStartupText.h"
#include "NimbraCore/Platform/Desktop/Shell/ShellWordList.h"
#include "NimbraCore/Platform/Files/Folders/ResolvedPaths.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <set>
#include <string_view>
#include <tuple>

#include <sys/stat.h>

namespace {

using HistoryShellDialect = ShellStartupText::Dialect;
using HistoryShellVariables = ShellStartupText::Variables;
using HistoryRole = HistorySettingsText::Role;

// Settings read in settings a few levels deep; a chain of files reading each other in ends here.
constexpr int sourceDepthLimit = 6;

constexpr std::pair<const char*, const char*> historyXdgDefaults[] = {
    {"XDG_CACHE_HOME", "/.cache"},
    {"XDG_CONFIG_HOME", "/.config"},
    {"XDG_DATA_HOME", "/.local/share"},
    {"XDG_STATE_HOME", "/.local/state"},
};

// The home's own folders (and a few files) of the shells' and editors' settings, searched besides
// what the startup files are followed to (SettingsSearch), below the base they name.
enum class SearchedBase { home, config, data };

struct SearchedSettingsFolder {
    const char* path;
    SearchedBase base;
    SettingsSearch::Kind kind;
    HistoryShellDialect dialect;
};

constexpr SearchedSettingsFolder searchedSettingsFolders[] = {
    {".bashrc.d", SearchedBase::home, SettingsSearch::Kind::shell, HistoryShellDialect::bourne},
    {".bash_profile.d", SearchedBase::home, SettingsSearch::Kind::shell, HistoryShellDialect::bourne},
    {".bash.d", SearchedBase::home, SettingsSearch::Kind::shell, HistoryShellDialect::bourne},
    {".bash", SearchedBase::home, SettingsSearch::Kind::shell, HistoryShellDialect::bourne},
    {".profile.d", SearchedBase::home, SettingsSearch::Kind::shell, HistoryShellDialect::bourne},
    {".shellrc.d", SearchedBase::home, SettingsSearch::Kind::shell, HistoryShellDialect::bourne},
    {".shell", SearchedBase::home, SettingsSearch::Kind::shell, HistoryShellDialect::bourne},
    {".bash_it", SearchedBase::home, SettingsSearch::Kind::shell, HistoryShellDialect::bourne},
    {".oh-my-bash", SearchedBase::home, SettingsSearch::Kind::shell, HistoryShellDialect::bourne},
    {".bash_completion", SearchedBase::home, SettingsSearch::Kind::shell, HistoryShellDialect::bourne}, // bash-completion reads it in
    {"bash-completion", SearchedBase::data, SettingsSearch::Kind::shell, HistoryShellDialect::bourne},
    {"bash", SearchedBase::config, SettingsSearch::Kind::shell, HistoryShellDialect::bourne},
    {"shell", SearchedBase::config, SettingsSearch::Kind::shell, HistoryShellDialect::bourne},
    {"sh", SearchedBase::config, SettingsSearch::Kind::shell, HistoryShellDialect::bourne},
    {"ksh", SearchedBase::config, SettingsSearch::Kind::shell, HistoryShellDialect::bourne},
    {".zshrc.d", SearchedBase::home, SettingsSearch::Kind::shell, HistoryShellDialect::zsh},
    {".zshenv.d", SearchedBase::home, SettingsSearch::Kind::shell, HistoryShellDialect::zsh},
    {".zsh", SearchedBase::home, SettingsSearch::Kind::shell, HistoryShellDialect::zsh},
    {".oh-my-zsh", SearchedBase::home, SettingsSearch::Kind::shell, HistoryShellDialect::zsh},
    {".zprezto", SearchedBase::home, SettingsSearch::Kind::shell, HistoryShellDialect::zsh},
    {".zinit", SearchedBase::home, SettingsSearch::Kind::shell, HistoryShellDialect::zsh},
    {".antigen", SearchedBase::home, SettingsSearch::Kind::shell, HistoryShellDialect::zsh},
    {".zplug", SearchedBase::home, SettingsSearch::Kind::shell, HistoryShellDialect::zsh},
    {"zsh", SearchedBase::config, SettingsSearch::Kind::shell, HistoryShellDialect::zsh},
    {"fish", SearchedBase::config, SettingsSearch::Kind::shell, HistoryShellDialect::fish},
    {".tcshrc.d", SearchedBase::home, SettingsSearch::Kind::shell, HistoryShellDialect::csh},
    {"tcsh", SearchedBase::config, SettingsSearch::Kind::shell, HistoryShellDialect::csh},
    {".vim", SearchedBase::home, SettingsSearch::Kind::editor, HistoryShellDialect::bourne},
    {"vim", SearchedBase::config, SettingsSearch::Kind::editor, HistoryShellDialect::bourne},
    {"nvim", SearchedBase::config, SettingsSearch::Kind::editor, HistoryShellDialect::bourne},
    {".emacs.d", SearchedBase::home, SettingsSearch::Kind::editor, HistoryShellDialect::bourne},
    {"emacs", SearchedBase::config, SettingsSearch::Kind::editor, HistoryShellDialect::bourne},
    {"doom", SearchedBase::config, SettingsSearch::Kind::editor, HistoryShellDialect::bourne},
};

// The variables that tell Vim and Neovim what to read at start: Ex commands (VIMINIT, EXINIT) and
// the vimrc a user names for them to source (MYVIMRC). Set in any shell's file, they count.
constexpr const char* editorStartupVariables[] = {"VIMINIT", "EXINIT", "MYVIMRC"};

bool isEditorStartup(QStringView name)
{
    return std::any_of(std::begin(editorStartupVariables), std::end(editorStartupVariables),
                       [&](const char* variable) { return name == QLatin1String(variable); });
}

std::optional<HistoryRole> settingsRoleOf(QStringView name)
{
    for (const auto& variable : HistorySettingsText::settingsVariables) {
        if (name == QLatin1String(variable.name))
            return variable.role;
    }
    return std::nullopt;
}

// Whether a variable's name says it names a history's file (HISTFILE, NODE_REPL_HISTORY), whose
// relative value a program takes from the folder it starts in: the home, for a login shell and a
// terminal. HISTFILESIZE and its kin name a number.
bool namesHistoryFile(const QString& name)
{
    const QString lower = name.toLower();
    return (lower.contains(QLatin1String("histfile")) || lower.contains(QLatin1String("history"))) && !lower.endsWith(QLatin1String("size"));
}

bool isAtOrBelowSettingsFolder(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + u'/');
}

bool isFolderPath(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether an editor's place has parts that cannot be told in its last part: it names a folder's
// worth of places, not a file (EditorOptionText keeps only those below a told folder).
bool isFolderPattern(const QString& place)
{
    return !SettingsValue::isKnown(place) && !SettingsValue::namesFile(place);
}

// One shell's reading: its variables as its files set them, and its caps.
struct ShellReading {
    HistoryShellDialect dialect;
    HistoryShellVariables variables;
    SettingsReadingCaps caps;
    ShellStartupText::Budget budget;
};

class HistorySettingsReading {
public:
    HistorySettingsReading(const FileURL& home, const QProcessEnvironment& environment, const FileURL& systemRoot,
                           const SettingsDeadline& deadline)
        : files_(home.path(), systemRoot), home_(files_.home()), deadline_(deadline)
    {
        for (const QString& key : environment.keys())
            base_.insert(key, environment.value(key));
        base_.insert(QStringLiteral("HOME"), home_);
        for (const auto& [name, suffix] : historyXdgDefaults) {
            if (!base_.value(QLatin1String(name)).startsWith(u'/'))
                base_.insert(QLatin1String(name), home_ + QLatin1String(suffix));
        }
    }

    HistorySettings::Found found()
    {
        readEnvironmentD();
        for (auto it = base_.cbegin(); it != base_.cend(); ++it)
            note(it.key(), it.value());
        readBourneShells();
        readZsh();
        readCsh();
        readFish();
        SettingsSearch::Found searched = searchSettingsFolders();
        EditorSettingsFiles::Found editors = EditorSettingsFiles::read(files_, editorEnvironment(), editorStartup_, deadline_);
        editors.places.insert(editors.places.end(), searched.places.begin(), searched.places.end());
        HistorySettings::Found found;
        QStringList paths = namedHistories();
        followRoles(paths);
        for (const EditorSettingsText::Place& place : editors.places) {
            if (place.keeps == EditorSettingsText::Keeps::history && !isFolderPattern(place.path))
                paths.append(place.path);
        }
        found.unfollowed = editors.unfollowed ? editors.unfollowed : searched.unfollowed;
        found.historyFiles = historyPaths(paths);
        found.historyPatterns = historyPatterns(paths);
        found.recordFolders = recordFolders(editors.places);
        found.commands = commands();
        found.variables = shellValues_;
        found.cutShort = cutShort_ ? cutShort_ : editors.cutShort ? editors.cutShort : listingCutShort_;
        return found;
    }

private:
    QString variable(const HistoryShellVariables& variables, const char* name) const { return variables.value(QLatin1String(name)); }
    QString fishFolder() const { return variable(base_, "XDG_DATA_HOME") + QLatin1String("/fish"); }
    QString inHome(const char* relative) const { return home_ + u'/' + QLatin1String(relative); }

    ShellReading shellReading(HistoryShellDialect dialect) const { return {dialect, base_, {}, {}}; }

    void note(const QString& name, const QString& value)
    {
        if (isEditorStartup(name))
            editorStartup_.push_back({name, value});
        else if (name != QLatin1String("HOME") && !name.startsWith(QLatin1String("XDG_")) && SettingsValue::isKnown(value))
            shellValues_.insert(name, value);
        if (name == QLatin1String("PATH"))
            searchPaths_.insert(value);
        else if (name == QLatin1String("fish_user_paths"))
            searchPaths_.insert(QString(value).replace(u' ', u':'));
        if (name == QLatin1String("ZDOTDIR") && SettingsValue::isKnown(value))
            zdotdirs_.insert(QDir::cleanPath(value));
        if (const std::optional<HistoryRole> role = settingsRoleOf(name)) {
            if (SettingsValue::isKnown(value) || *role == HistoryRole::historyFile)
                roles_.insert({int(*role), value});
        } else if (HistorySettingsText::namesHistory(name)) {
            historyValues_.insert(namesHistoryFile(name) ? SettingsValue::fromFolder(value, home_) : value);
        }
    }

    // A path a startup file reads in, or one the reading goes on to (ZDOTDIR's files, $ENV): one
    // with parts that cannot be told is read as a glob, those parts any name, where the folder
    // before them is one of the home's own or /etc's (never the home or the root itself, which
    // only the settings folders' search reads).
    void readShellPath(const QString& named, ShellReading& reading, int depth = 0)
    {
        const QString path = SettingsValue::fromFolder(named, home_);
        if (SettingsValue::isKnown(path)) {
            readShellFile(path, reading, depth);
            return;
        }
        const qsizetype unknownAt = path.indexOf(SettingsValue::unknown);
        const QString folder = QDir::cleanPath(path.left(std::max<qsizetype>(path.lastIndexOf(u'/', unknownAt), 0)));
        if (!folder.startsWith(u'/') || folder == u"/" || (folder == home_ && !SettingsValue::namesFile(path)) || !files_.mayReadIn(folder))
            return;
        ShellWordList::Making making{reading.budget.output, ShellStartupText::valueLimit, false};
        // Each folder the glob lists costs a command, as a loop's glob does.
        const auto listed = [&](const QString& folder) {
            if (reading.budget.exhausted || --reading.budget.commands < 0) {
                reading.budget.exhausted = true;
                return QStringList();
            }
            QStringList names = listedFolder(folder, reading);
            for (const QString& name : std::as_const(names))
                making.characters -= name.size();
            return making.spent() ? QStringList() : names;
        };
        const QStringList matched = ShellWordList::globbed(SettingsValue::pattern(QDir::cleanPath(path)), listed, making);
        reading.budget.output = making.characters;
        if (making.spent())
            reading.budget.exhausted = true;
        for (const QString& file : matched)
            readShellFile(file, reading, depth);
    }

    QStringList listedFolder(const QString& folder, ShellReading& reading)
    {
        bool complete = true;
        QStringList names = files_.entries(folder, &complete);
        if (!complete)
            reading.caps.cut();
        return names;
    }

    void readShellFile(const QString& named, ShellReading& reading, int depth = 0)
    {
        const QString path = QDir::cleanPath(named);
        if (reading.caps.cutShort() || reading.budget.exhausted || !reading.caps.enter(path))
            return; // read already around this point: an include guard would stop the shell here
        bool tooLarge = false;
        const std::optional<QString> contents = files_.text(path, &tooLarge);
        if (tooLarge || (contents && deadline_.passed()))
            reading.caps.cut();
        if (contents && !reading.caps.cutShort() && reading.caps.mayRead(contents->size()))
            readShellText(*contents, reading, depth);
        reading.caps.done(path);
        // The file the reading began with is named: the user knows it, and it reads in the rest.
        if (depth == 0 && (reading.caps.cutShort() || reading.budget.exhausted) && !cutShort_)
            cutShort_ = path;
    }

    void readShellText(const QString& contents, ShellReading& reading, int depth)
    {
        ShellStartupText::Hooks hooks;
        hooks.sourced = [&](const QString& sourced) {
            const QString file = QDir::cleanPath(SettingsValue::fromFolder(sourced, home_));
            if (depth + 1 < sourceDepthLimit && (files_.mayReadIn(file) || !SettingsValue::isKnown(file)))
                readShellPath(file, reading, depth + 1);
        };
        hooks.folderEntries = [this, &reading](const QString& folder) { return listedFolder(folder, reading); };
        hooks.defined = [this](const QString& name) { defined_.insert(name); };
        hooks.budget = &reading.budget;
        for (const ShellStartupText::Assignment& assignment :
             ShellStartupText::read(contents, reading.dialect, reading.variables, hooks))
            note(assignment.name, assignment.value);
    }

    // systemd's environment.d: the session's own variables, before any shell starts. Its files read
    // nothing in; the folder is named where its reading went past the caps.
    void readEnvironmentD()
    {
        const QString folder = variable(base_, "XDG_CONFIG_HOME") + QLatin1String("/environment.d");
        ShellReading reading{HistoryShellDialect::bourne, base_, {}, {}};
        bool complete = true;
        for (const QString& name : files_.entries(folder, &complete)) {
            if (name.endsWith(QLatin1String(".conf")))
                readShellFile(folder + u'/' + name, reading, sourceDepthLimit);
        }
        if ((!complete || reading.caps.cutShort() || reading.budget.exhausted) && !cutShort_)
            cutShort_ = folder;
        base_ = reading.variables;
    }

    void readBourneShells()
    {
        ShellReading bash = shellReading(HistoryShellDialect::bourne);
        for (const QString& path : {QStringLiteral("/etc/profile"), QStringLiteral("/etc/bash.bashrc"), inHome(".bash_profile"),
                                    inHome(".bash_login"), inHome(".profile"), inHome(".bashrc")})
            readShellFile(path, bash);
        ShellReading ksh = shellReading(HistoryShellDialect::bourne);
        readShellFile(inHome(".profile"), ksh);
        if (const QString env = variable(ksh.variables, "ENV"); !env.isEmpty())
            readShellPath(env, ksh);
        readShellFile(inHome(".kshrc"), ksh);
        readShellFile(inHome(".mkshrc"), ksh);
    }

    void readZsh()
    {
        ShellReading zsh = shellReading(HistoryShellDialect::zsh);
        const auto zdotdir = [&] {
            const QString folder = variable(zsh.variables, "ZDOTDIR");
            return folder.isEmpty() ? home_ : folder;
        };
        for (const char* name : {"zshenv", "zprofile", "zshrc", "zlogin"}) {
            readShellFile(QStringLiteral("/etc/zsh/") + QLatin1String(name), zsh);
            readShellPath(zdotdir() + QLatin1String("/.") + QLatin1String(name), zsh);
        }
    }

    void readCsh()
    {
        ShellReading csh = shellReading(HistoryShellDialect::csh);
        for (const QString& path : {QStringLiteral("/etc/csh.cshrc"), QStringLiteral("/etc/csh.login"), inHome(".tcshrc"),
                                    inHome(".cshrc"), inHome(".login")})
            readShellFile(path, csh);
    }

    void readFish()
    {
        ShellReading fish = shellReading(HistoryShellDialect::fish);
        const QString config = variable(base_, "XDG_CONFIG_HOME") + QLatin1String("/fish");
        readShellFile(QStringLiteral("/etc/fish/config.fish"), fish);
        for (const QString& name : files_.entries(config + QLatin1String("/conf.d"))) {
            if (name.endsWith(QLatin1String(".fish")))
                readShellFile(config + QLatin1String("/conf.d/") + name, fish);
        }
        readShellFile(config + QLatin1String("/config.fish"), fish);
        if (const std::optional<QString> universal = settingsText(config + QLatin1String("/fish_variables"))) {
            for (const ShellStartupText::Assignment& assignment : HistorySettingsText::fishUniversalVariables(*universal))
                note(assignment.name, assignment.value);
        }
    }

    // The home's own settings folders searched for what the following of the startup files missed.
    SettingsSearch::Found searchSettingsFolders()
    {
        const QString config = variable(base_, "XDG_CONFIG_HOME");
        const QString data = variable(base_, "XDG_DATA_HOME");
        std::vector<SettingsSearch::Folder> folders;
        for (const SearchedSettingsFolder& row : searchedSettingsFolders) {
            const QString& base = row.base == SearchedBase::home ? home_ : row.base == SearchedBase::config ? config : data;
            folders.push_back({base + u'/' + QLatin1String(row.path), row.kind, row.dialect});
        }
        for (const QString& zdotdir : std::as_const(zdotdirs_)) {
            if (zdotdir != home_ && isAtOrBelowSettingsFolder(zdotdir, home_))
                folders.push_back({zdotdir, SettingsSearch::Kind::shell, HistoryShellDialect::zsh});
        }
        QStringList words{QStringLiteral("hist")};
        for (const auto& settingsVariable : HistorySettingsText::settingsVariables)
            words.append(QLatin1String(settingsVariable.name));
        for (const char* name : editorStartupVariables)
            words.append(QLatin1String(name));
        const auto wanted = [](QStringView name) {
            return HistorySettingsText::namesHistory(name) || settingsRoleOf(name).has_value() || isEditorStartup(name);
        };
        SettingsSearch::Found found = SettingsSearch::search(folders, base_, wanted, words, deadline_);
        for (const ShellStartupText::Assignment& assignment : found.assignments)
            note(assignment.name, assignment.value);
        if (found.cutShort && !cutShort_)
            cutShort_ = found.cutShort;
        return found;
    }

    // The environment the editors start with: the session's, and what the shells' startup files
    // set (a VIMINIT of `source $DOTFILES/vimrc` names the DOTFILES they export), their base
    // folders as the session has them.
    ShellStartupText::Variables editorEnvironment() const
    {
        ShellStartupText::Variables environment = base_;
        for (auto it = shellValues_.cbegin(); it != shellValues_.cend(); ++it)
            environment.insert(it.key(), it.value());
        return environment;
    }

    // The values of history variables that name a file: absolute, and neither the home, a base
    // folder nor a folder; or, with parts that cannot be told, a pattern whose file name is told.
    QStringList namedHistories() const
    {
        QSet<QString> places{QStringLiteral("/"), home_};
        for (const auto& [name, suffix] : historyXdgDefaults) {
            places.insert(QDir::cleanPath(variable(base_, name)));
            places.insert(home_ + QLatin1String(suffix));
        }
        QStringList paths;
        for (const QString& value : historyValues_) {
            if (!SettingsValue::isKnown(value)) {
                paths.append(value); // historyPatterns() takes those that name a file
                continue;
            }
            if (!value.startsWith(u'/') || value.endsWith(u'/'))
                continue;
            const QString path = QDir::cleanPath(value);
            if (!places.contains(path) && !isFolderPath(path))
                paths.append(path);
        }
        return paths;
    }

    void followRoles(QStringList& paths)
    {
        for (const auto& [role, value] : roles_)
            follow(HistoryRole(role), value, paths);
        for (const auto& place : HistorySettingsText::defaultPlaces) {
            if (place.role == HistoryRole::fishSession)
                follow(place.role, QLatin1String(place.word), paths);
            else if (const auto value = ShellStartupText::expandWord(QString::fromLatin1(place.word), HistoryShellDialect::bourne, base_))
                follow(place.role, *value, paths);
        }
        for (const QString& name : files_.entries(fishFolder())) {
            if (name.endsWith(QLatin1String("_history")))
                paths.append(fishFolder() + u'/' + name);
        }
        for (const QString& name : files_.entries(QStringLiteral("/etc/gdb/gdbinit.d")))
            followGdb(QStringLiteral("/etc/gdb/gdbinit.d/") + name, paths, 0);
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
            for (const QString& name : files_.entries(value)) {
                if (name.endsWith(QLatin1String("_history")))
                    paths.append(value + u'/' + name);
            }
            break;
        case HistoryRole::ipythonFolder:
            for (const QString& name : files_.entries(value)) {
                if (name.startsWith(QLatin1String("profile_")))
                    paths.append(value + u'/' + name + QLatin1String("/history.sqlite"));
            }
            break;
        case HistoryRole::juliaDepots:
            for (const QString& depot : value.split(u':', Qt::SkipEmptyParts))
                paths.append(depot + QLatin1String("/logs/repl_history.jl"));
            break;
        case HistoryRole::fishSession:
            paths.append(fishFolder() + u'/' + value + QLatin1String("_history"));
            break;
        case HistoryRole::xonshData: {
            // Each session's history is a file of its own, named for the session.
            QString session = value + QLatin1String("/history_json/xonsh-");
            SettingsValue::appendUnknown(session);
            paths.append(session + QLatin1String(".json"));
            paths.append(value + QLatin1String("/xonsh-history.sqlite"));
            break;
        }
        case HistoryRole::gdbStartup:
            followGdb(value, paths, 0);
            break;
        default:
            if (const std::optional<QString> contents = settingsText(value))
                paths.append(HistorySettingsText::historiesNamedIn(*contents, role, base_));
            break;
        }
    }

    // gdb's settings and the files they read in with `source`, each once.
    void followGdb(const QString& named, QStringList& paths, int depth)
    {
        const QString file = QDir::cleanPath(named.startsWith(u'/') ? named : home_ + u'/' + named);
        if (depth >= sourceDepthLimit || gdbFilesRead_.contains(file) || (depth > 0 && !files_.mayReadIn(file)))
            return;
        gdbFilesRead_.insert(file);
        const std::optional<QString> contents = settingsText(file);
        if (!contents)
            return;
        paths.append(HistorySettingsText::historiesNamedIn(*contents, HistoryRole::gdbStartup, base_));
        for (const QString& sourced : HistorySettingsText::gdbSourcedFiles(*contents, base_))
            followGdb(sourced, paths, depth + 1);
    }

    // The text of a settings file read on its own; one too large to read is named as cut short.
    std::optional<QString> settingsText(const QString& file)
    {
        bool tooLarge = false;
        std::optional<QString> text = files_.text(file, &tooLarge);
        if (tooLarge && !cutShort_)
            cutShort_ = file;
        return text;
    }

    std::vector<std::string> historyPaths(const QStringList& named) const;
    std::vector<std::string> historyPatterns(const QStringList& named) const;
    std::vector<HistorySettings::RecordFolder> recordFolders(const std::vector<EditorSettingsText::Place>& places) const;
    std::vector<std::string> commands();

    SettingsFiles files_;
    QString home_;
    const SettingsDeadline& deadline_;
    HistoryShellVariables base_;
    HistoryShellVariables shellValues_;                     // the last known value the shells' files gave each variable
    std::vector<ShellStartupText::Assignment> editorStartup_; // every value VIMINIT, EXINIT and MYVIMRC were given
    QSet<QString> historyValues_;              // the values of variables whose names say history
    std::set<std::pair<int, QString>> roles_;  // the values of the settings variables, by role
    QSet<QString> searchPaths_;                // every value PATH was given
    QSet<QString> defined_;                    // aliases and functions
    QSet<QString> gdbFilesRead_;
    QSet<QString> zdotdirs_;                   // every value ZDOTDIR was given
    std::optional<QString> cutShort_;
    std::optional<QString> listingCutShort_;
    // The folders of the named histories are resolved once for all the files they hold.
    mutable ResolvedPaths resolution_;
};

// The path with its links resolved, as far as it exists: the missing end of it kept as named.
std::optional<std::string> resolvedHistoryPath(const std::string& path, ResolvedPaths& resolution)
{
    if (std::optional<std::string> whole = resolution.resolved(path))
        return whole;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return std::nullopt;
    const std::optional<std::string> parent = resolution.resolved(path.substr(0, slash));
    if (!parent)
        return std::nullopt;
    return (*parent == "/" ? std::string() : *parent) + path.substr(slash);
}

bool isDeviceHistoryPath(const QString& path)
{
    return path == QLatin1String("/") || path.startsWith(QLatin1String("/dev/")) || path.startsWith(QLatin1String("/proc/"))
        || path == QLatin1String("/dev") || path == QLatin1String("/proc");
}

// The path as named and, where links lead elsewhere, as resolved; none for a relative one, a
// device's or one with parts that cannot be told.
std::vector<std::string> bothHistoryForms(const QString& named, ResolvedPaths& resolution)
{
    if (!named.startsWith(u'/') || !SettingsValue::isKnown(named))
        return {}; // relative to wherever the program was started: no place of its own
    const QString path = QDir::cleanPath(named);
    if (isDeviceHistoryPath(path))
        return {};
    std::vector<std::string> forms{FileURL::fromPath(path).native()};
    if (const std::optional<std::string> resolved = resolvedHistoryPath(forms.back(), resolution); resolved && *resolved != forms.back()
        && !isDeviceHistoryPath(QFile::decodeName(QByteArray::fromStdString(*resolved))))
        forms.push_back(*resolved);
    return forms;
}

// The pattern of a value with parts that cannot be told, and where links lead its told folder
// elsewhere, the same with that folder resolved; none for a value whose file name is all unknown,
// or one below a device's folders.
std::vector<std::string> bothPatternForms(const QString& named, ResolvedPaths& resolution)
{
    if (SettingsValue::isKnown(named) || !SettingsValue::namesFile(named))
        return {};
    const QString path = named.startsWith(u'/') ? QDir::cleanPath(named) : named;
    const qsizetype folderEnd = path.lastIndexOf(u'/', path.indexOf(SettingsValue::unknown));
    const QString folder = folderEnd > 0 ? path.left(folderEnd) : QString();
    if (isDeviceHistoryPath(folder.isEmpty() ? path : folder))
        return {};
    std::vector<std::string> forms{SettingsValue::pattern(path).toStdString()};
    if (folder.startsWith(u'/')) {
        const std::string told = FileURL::fromPath(folder).native();
        if (const std::optional<std::string> resolved = resolvedHistoryPath(told, resolution); resolved && *resolved != told)
            forms.push_back(SettingsValue::pattern(QFile::decodeName(QByteArray::fromStdString(*resolved)) + path.mid(folderEnd)).toStdString());
    }
    return forms;
}

// The pattern of such a place as named and, where links lead its told folder elsewhere, resolved.
std::vector<std::string> bothFolderPatternForms(const QString& named, ResolvedPaths& resolution)
{
    const qsizetype folderEnd = named.lastIndexOf(u'/', named.indexOf(SettingsValue::unknown));
    if (folderEnd <= 0)
        return {};
    const QString folder = QDir::cleanPath(named.left(folderEnd));
    if (isDeviceHistoryPath(folder))
        return {};
    std::vector<std::string> forms{SettingsValue::pattern(folder + named.mid(folderEnd)).toStdString()};
    const std::string told = FileURL::fromPath(folder).native();
    if (const std::optional<std::string> resolved = resolvedHistoryPath(told, resolution); resolved && *resolved != told)
        forms.push_back(SettingsValue::pattern(QFile::decodeName(QByteArray::fromStdString(*resolved)) + named.mid(folderEnd)).toStdString());
    return forms;
}

// Every form `formsOf` gives of the named values, sorted, each once.
std::vector<std::string> sortedForms(const QStringList& named,
                                     std::vector<std::string> (*formsOf)(const QString&, ResolvedPaths&),
                                     ResolvedPaths& resolution)
{
    std::vector<std::string> forms;
    for (const QString& value : named) {
        for (std::string& form : formsOf(value, resolution))
            forms.push_back(std::move(form));
    }
    std::sort(forms.begin(), forms.end());
    forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
    return forms;
}

std::vector<std::string> HistorySettingsReading::historyPatterns(const QStringList& named) const
{
    return sortedForms(named, bothPatternForms, resolution_);
}

std::vector<std::string> HistorySettingsReading::historyPaths(const QStringList& named) const
{
    return sortedForms(named, bothHistoryForms, resolution_);
}

std::vector<HistorySettings::RecordFolder>
HistorySettingsReading::recordFolders(const std::vector<EditorSettingsText::Place>& places) const
{
    std::vector<HistorySettings::RecordFolder> folders;
    for (const EditorSettingsText::Place& place : places) {
        // A place the reading could tell no file of (`undodir=~/.cache/vim/$X`): the folders below its
        // told folder, whatever they keep.
        if (isFolderPattern(place.path)) {
            for (std::string& form : bothFolderPatternForms(place.path, resolution_))
                folders.push_back({std::move(form), place.keeps, true});
            continue;
        }
        // A record kept in the home itself is a file of the home's, judged by what it holds.
        if (place.keeps == EditorSettingsText::Keeps::history || QDir::cleanPath(place.path) == home_)
            continue;
        for (std::string& form : bothHistoryForms(place.path, resolution_))
            folders.push_back({std::move(form), place.keeps, false});
        for (std::string& form : bothPatternForms(place.path, resolution_))
            folders.push_back({std::move(form), place.keeps, true});
    }
    std::sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) {
        return std::tie(a.path, a.keeps, a.pattern) < std::tie(b.path, b.keeps, b.pattern);
    });
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    return folders;
}

std::vector<std::string> HistorySettingsReading::commands()
{
    // A loop that adds to PATH gives as many values as it runs passes, each holding the folders of
    // the ones before: a set keeps the work linear in what was read.
    QSet<QString> unique;
    for (const QString& path : searchPaths_) {
        for (const QString& folder : path.split(u':', Qt::SkipEmptyParts)) {
            if (const QString clean = QDir::cleanPath(folder); clean.startsWith(u'/') && SettingsValue::isKnown(clean))
                unique.insert(clean);
        }
    }
    QStringList folders(unique.cbegin(), unique.cend());
    folders.sort();
    QStringList located;
    for (const QString& folder : folders)
        located.append(files_.located(folder));
    PathCommands::Listing listing = PathCommands::executables(located);
    if (listing.incomplete)
        listingCutShort_ = listing.incomplete;
    for (const QString& name : defined_)
        listing.names.push_back(name.toStdString());
    std::sort(listing.names.begin(), listing.names.end());
    listing.names.erase(std::unique(listing.names.begin(), listing.names.end()), listing.names.end());
    return listing.names;
}

} // namespace

namespace HistorySettings {

Found read(const FileURL& home, const QProcessEnvironment& environment, const FileURL& systemRoot, const SettingsDeadline& deadline)
{
    return HistorySettingsReading(home, environment, systemRoot, deadline).found();
}

} // namespace HistorySettings
