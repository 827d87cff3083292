#include "NimbraCore/Platform/Desktop/Settings/EditorSettingsFiles.h"

#include "NimbraCore/Platform/Desktop/Settings/EditorOptionText.h"
#include "NimbraCore/Platform/Desktop/Settings/EmacsSettingsText.h"
#include "NimbraCore/Platform/Desktop/Settings/SettingsValue.h"

#include <QDir>
#include <QSet>

#include <algorithm>

namespace {

// Settings read in settings a few levels deep; a chain of files reading each other in ends here.
constexpr int editorSourceDepthLimit = 6;

// Whether a glob's last part holds a told character besides its wildcards: `~/.vimrc_*` names some
// files of the home, `~/*` any of them.
bool namesSomeFiles(const QString& glob)
{
    const QStringView name = QStringView(glob).sliced(glob.lastIndexOf(u'/') + 1);
    return std::any_of(name.begin(), name.end(), [](QChar c) {
        return c != SettingsValue::unknown && c != u'*' && c != u'?' && c != u'[' && c != u']';
    });
}

class EditorSettingsReading {
public:
    EditorSettingsReading(const SettingsFiles& files, const ShellStartupText::Variables& environment, const SettingsDeadline& deadline)
        : files_(files), environment_(environment), config_(environment.value(QStringLiteral("XDG_CONFIG_HOME"))), deadline_(deadline)
    {
        entries_ = [this](const QString& folder) {
            bool complete = true;
            QStringList names = files_.entries(folder, &complete);
            if (!complete)
                caps_.cut();
            return names;
        };
    }

    EditorSettingsFiles::Found found(const std::vector<ShellStartupText::Assignment>& startup)
    {
        for (const QString& file : {QStringLiteral("/etc/vim/vimrc"), files_.home() + QLatin1String("/.vimrc"),
                                    files_.home() + QLatin1String("/.vim/vimrc"), config_ + QLatin1String("/vim/vimrc"),
                                    QStringLiteral("/etc/xdg/nvim/sysinit.vim"), config_ + QLatin1String("/nvim/init.vim"),
                                    config_ + QLatin1String("/nvim/init.lua"), files_.home() + QLatin1String("/.emacs"),
                                    files_.home() + QLatin1String("/.emacs.el"), files_.home() + QLatin1String("/.emacs.d/early-init.el"),
                                    files_.home() + QLatin1String("/.emacs.d/init.el"), config_ + QLatin1String("/emacs/early-init.el"),
                                    config_ + QLatin1String("/emacs/init.el")})
            readFile(file, 0);
        for (const ShellStartupText::Assignment& variable : startup) {
            if (cutShort())
                break;
            if (variable.name == QLatin1String("MYVIMRC"))
                readPath(variable.value, 0);
            else
                follow(EditorSettingsText::readVimScript(variable.value, environment_, &budget_, entries_), 0, u'$' + variable.name);
            if (cutShort() && cutShort_.isEmpty())
                cutShort_ = u'$' + variable.name;
        }
        EditorSettingsFiles::Found found;
        found.places = std::move(places_);
        found.unfollowed = unfollowed_;
        if (cutShort())
            found.cutShort = cutShort_;
        return found;
    }

private:
    [[nodiscard]] bool cutShort() const { return caps_.cutShort() || budget_.exhausted; }

    // Each file is read once, as Lua loads a module once: read again, it would say the same.
    void readFile(const QString& named, int depth)
    {
        const QString file = QDir::cleanPath(named);
        if (cutShort() || depth >= editorSourceDepthLimit || !file.startsWith(u'/') || (depth > 0 && !files_.mayReadIn(file))
            || read_.contains(file) || !caps_.enter(file))
            return;
        read_.insert(file);
        bool tooLarge = false;
        const std::optional<QString> text = files_.text(file, &tooLarge);
        if (tooLarge || (text && deadline_.passed()))
            caps_.cut();
        if (text && !caps_.cutShort() && caps_.mayRead(text->size())) {
            follow(readText(file, *text), depth, file);
        }
        caps_.done(file);
        if (cutShort() && cutShort_.isEmpty())
            cutShort_ = file;
    }

    // The file's text in the language of the editor that reads it.
    EditorSettingsText::Found readText(const QString& file, const QString& text)
    {
        if (file.endsWith(QLatin1String(".lua")))
            return EditorSettingsText::readLua(text, environment_, &budget_, entries_);
        if (file.endsWith(QLatin1String(".el")) || file.endsWith(QLatin1String("/.emacs")))
            return EmacsSettingsText::read(text, environment_, &budget_);
        return EditorSettingsText::readVimScript(text, environment_, &budget_, entries_);
    }

    // A path read in: one with parts that cannot be told, or a glob's, is every file it matches,
    // where the folder before those parts is one of the home's own or /etc's.
    void readPath(const QString& named, int depth)
    {
        const QString path = QDir::cleanPath(SettingsValue::fromFolder(named, files_.home()));
        const bool glob = !SettingsValue::isKnown(path) || path.contains(u'*') || path.contains(u'?') || path.contains(u'[');
        if (!glob) {
            readFile(path, depth);
            return;
        }
        qsizetype wild = path.indexOf(SettingsValue::unknown);
        for (const QChar c : {u'*', u'?', u'['}) {
            if (const qsizetype at = path.indexOf(c); at >= 0 && (wild < 0 || at < wild))
                wild = at;
        }
        const QString folder = path.left(std::max<qsizetype>(path.lastIndexOf(u'/', wild), 0));
        if (!folder.startsWith(u'/') || (folder == files_.home() && !namesSomeFiles(path)) || !files_.mayReadIn(folder))
            return;
        for (const QString& file : EditorOptionText::globbed(path, {budget_, entries_}))
            readFile(file, depth);
    }

    // What the file (or variable) `source` found, and the files it leads to.
    void follow(const EditorSettingsText::Found& found, int depth, const QString& source)
    {
        places_.insert(places_.end(), found.places.begin(), found.places.end());
        if (!found.unfollowed.isEmpty() && !unfollowed_)
            unfollowed_ = source;
        if (cutShort())
            return;
        for (const QString& sourced : found.sourced)
            readPath(sourced, depth + 1);
        // require("config.options"): lua/config/options.lua, or lua/config/options/init.lua; a
        // module required again is the one loaded already.
        const QString lua = config_ + QLatin1String("/nvim/lua/");
        for (const QString& module : found.modules) {
            if (depth + 1 >= editorSourceDepthLimit || module.contains(QLatin1String("/")) || module.contains(QLatin1String(".."))
                || !SettingsValue::namesFile(module) || required_.contains(module))
                continue;
            required_.insert(module);
            const QString path = lua + QString(module).replace(u'.', u'/');
            readPath(path + QLatin1String(".lua"), depth + 1);
            readPath(path + QLatin1String("/init.lua"), depth + 1);
        }
        // runtime! plugin/*.vim: in each folder of the runtime path the user keeps.
        for (const QString& file : found.runtime) {
            for (const QString& folder : {files_.home() + QLatin1String("/.vim"), config_ + QLatin1String("/vim"),
                                          config_ + QLatin1String("/nvim")})
                readPath(folder + u'/' + file, depth + 1);
        }
    }

    const SettingsFiles& files_;
    const ShellStartupText::Variables& environment_;
    const QString config_;
    const SettingsDeadline& deadline_;
    ShellWordList::FolderEntries entries_;
    SettingsReadingCaps caps_;
    ShellStartupText::Budget budget_; // shared by every file and text the editors' settings read
    QSet<QString> read_;
    QSet<QString> required_; // the Lua modules required so far
    std::vector<EditorSettingsText::Place> places_;
    QString cutShort_;
    std::optional<QString> unfollowed_;
};

} // namespace

EditorSettingsFiles::Found EditorSettingsFiles::read(const SettingsFiles& files, const ShellStartupText::Variables& environment,
                                                    const std::vector<ShellStartupText::Assignment>& startup,
                                                    const SettingsDeadline& deadline)
{
    return EditorSettingsReading(files, environment, deadline).found(startup);
}
