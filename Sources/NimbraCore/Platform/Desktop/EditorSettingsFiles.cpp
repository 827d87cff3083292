#include "NimbraCore/Platform/Desktop/EditorSettingsFiles.h"

#include <QDir>

namespace {

// Settings read in settings a few levels deep; a chain of files reading each other in ends here.
constexpr int editorSourceDepthLimit = 6;

class EditorSettingsReading {
public:
    EditorSettingsReading(const SettingsFiles& files, const ShellStartupText::Variables& environment)
        : files_(files), environment_(environment)
    {
    }

    EditorSettingsFiles::Found found()
    {
        const QString config = environment_.value(QStringLiteral("XDG_CONFIG_HOME"));
        for (const QString& file : {QStringLiteral("/etc/vim/vimrc"), files_.home() + QLatin1String("/.vimrc"),
                                    files_.home() + QLatin1String("/.vim/vimrc"), config + QLatin1String("/vim/vimrc"),
                                    QStringLiteral("/etc/xdg/nvim/sysinit.vim"), config + QLatin1String("/nvim/init.vim"),
                                    config + QLatin1String("/nvim/init.lua")})
            readFile(file, 0);
        if (const QString init = environment_.value(QStringLiteral("VIMINIT")); !init.isEmpty() && !cutShort()) {
            follow(EditorSettingsText::readVimScript(init, environment_, &budget_), 0);
            if (cutShort() && cutShort_.isEmpty())
                cutShort_ = QStringLiteral("$VIMINIT");
        }
        EditorSettingsFiles::Found found;
        found.places = std::move(places_);
        if (cutShort())
            found.cutShort = cutShort_;
        return found;
    }

private:
    [[nodiscard]] bool cutShort() const { return caps_.cutShort() || budget_.exhausted; }

    void readFile(const QString& named, int depth)
    {
        const QString file = QDir::cleanPath(named);
        if (cutShort() || depth >= editorSourceDepthLimit || !file.startsWith(u'/') || (depth > 0 && !files_.mayReadIn(file))
            || !caps_.enter(file))
            return;
        bool tooLarge = false;
        const std::optional<QString> text = files_.text(file, &tooLarge);
        if (tooLarge)
            caps_.cut();
        if (text && caps_.mayRead(text->size())) {
            follow(file.endsWith(QLatin1String(".lua")) ? EditorSettingsText::readLua(*text, environment_, &budget_)
                                                        : EditorSettingsText::readVimScript(*text, environment_, &budget_),
                   depth);
        }
        caps_.done(file);
        if (cutShort() && cutShort_.isEmpty())
            cutShort_ = file;
    }

    void follow(const EditorSettingsText::Found& found, int depth)
    {
        places_.insert(places_.end(), found.places.begin(), found.places.end());
        for (const QString& sourced : found.sourced)
            readFile(sourced, depth + 1);
        // require("config.options"): lua/config/options.lua, or lua/config/options/init.lua.
        const QString lua = environment_.value(QStringLiteral("XDG_CONFIG_HOME")) + QLatin1String("/nvim/lua/");
        for (const QString& module : found.modules) {
            if (module.contains(QLatin1String("/")) || module.contains(QLatin1String("..")))
                continue;
            const QString path = lua + QString(module).replace(u'.', u'/');
            readFile(path + QLatin1String(".lua"), depth + 1);
            readFile(path + QLatin1String("/init.lua"), depth + 1);
        }
    }

    const SettingsFiles& files_;
    const ShellStartupText::Variables& environment_;
    SettingsReadingCaps caps_;
    ShellStartupText::Budget budget_; // shared by every file and text the editors' settings read
    std::vector<EditorSettingsText::Place> places_;
    QString cutShort_;
};

} // namespace

EditorSettingsFiles::Found EditorSettingsFiles::read(const SettingsFiles& files, const ShellStartupText::Variables& environment)
{
    return EditorSettingsReading(files, environment).found();
}
