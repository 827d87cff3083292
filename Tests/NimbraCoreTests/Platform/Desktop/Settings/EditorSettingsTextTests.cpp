#include "NimbraCore/Platform/Desktop/Settings/EditorSettingsText.h"

#include "NimbraCore/Platform/Desktop/Settings/SettingsValue.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace {

using EditorSettingsText::Keeps;
using EditorSettingsText::Place;

ShellStartupText::Variables editorTestEnvironment()
{
    return {{"HOME", "/home/u"},
            {"XDG_CONFIG_HOME", "/home/u/.config"},
            {"XDG_CACHE_HOME", "/home/u/.cache"},
            {"XDG_STATE_HOME", "/home/u/.local/state"},
            {"XDG_DATA_HOME", "/home/u/.local/share"}};
}

// A path whose first part cannot be told, then `rest`.
QString afterUnknown(const char* rest)
{
    return QString(SettingsValue::unknown) + QLatin1String(rest);
}

} // namespace

// The ways a vimrc or init.vim names the history and the folders of undo, swap and backup files,
// each option by its long or short name; a part that cannot be told (an unknown variable, a
// function of its own) is an unknown part of a pattern, and what names no absolute place (a folder
// relative to the edited file, NONE, a value of nothing told) is left out, and so is a comment.
TEST(EditorSettingsText, ReadsTheVimScriptOptionsThatNameAPlace)
{
    const struct {
        const char* text;
        std::vector<Place> places;
    } cases[] = {
        {"set viminfo='100,<50,s10,h,n~/.cache/vim/info", {{Keeps::history, "/home/u/.cache/vim/info"}}},
        {"set viminfo+=n$XDG_STATE_HOME/vim/viminfo", {{Keeps::history, "/home/u/.local/state/vim/viminfo"}}},
        {"setglobal vif=~/.cache/viminfo\nset viminfofile=NONE", {{Keeps::history, "/home/u/.cache/viminfo"}}},
        {"if has('nvim') | set sd='100,n~/.cache/nvim/shada | else | set shadafile=/tmp/s | endif",
         {{Keeps::history, "/home/u/.cache/nvim/shada"}, {Keeps::history, "/tmp/s"}}},
        {"set undofile undodir=~/.cache/vimu//  \" undo kept apart", {{Keeps::undo, "/home/u/.cache/vimu"}}},
        {"set backupdir=~/.cache/bak\n      \"\\ and where the old ones went\n      \\,~/.cache/old",
         {{Keeps::backup, "/home/u/.cache/bak"}, {Keeps::backup, "/home/u/.cache/old"}}},
        {"se udir^=~/my\\ undo", {{Keeps::undo, "/home/u/my undo"}}},
        {"set dir=.,~/tmp//,/var/tmp\nset backupdir=./.backup,${HOME}/.cache/bak", {{Keeps::swap, "/home/u/tmp"},
                                                                                 {Keeps::swap, "/var/tmp"},
                                                                                 {Keeps::backup, "/home/u/.cache/bak"}}},
        {"let s:cache = expand('~/.cache/vim')\nlet &undodir = s:cache . '/undo//'\nlet &g:directory=s:cache..'/swap'",
         {{Keeps::undo, "/home/u/.cache/vim/undo"}, {Keeps::swap, "/home/u/.cache/vim/swap"}}},
        {"let $VIMDATA = $HOME . \"/.vimdata\"\nexecute 'set backupdir=' . $VIMDATA . '/backup'",
         {{Keeps::backup, "/home/u/.vimdata/backup"}}},
        {"let &undodir = stdpath('state') . '/undo'", {{Keeps::undo, "/home/u/.local/state/nvim/undo"}}},
        {"lua << EOF\nvim.opt.undodir = vim.fn.expand('~/.cache/lua-undo')\nEOF\nset dir=~/.cache/after",
         {{Keeps::undo, "/home/u/.cache/lua-undo"}, {Keeps::swap, "/home/u/.cache/after"}}},
        {"let $VIMDATA = '/home/u/.vimdata'\nlua vim.opt.undodir = os.getenv('VIMDATA') .. '/undo'",
         {{Keeps::undo, "/home/u/.vimdata/undo"}}},
        {"set undodir=$NOT_SET/u\nlet &directory = s:base . '/swap//'\nlet &backupdir = tempname() . '/' . g:name",
         {{Keeps::undo, afterUnknown("/u")}, {Keeps::swap, afterUnknown("/swap")}}},
        // Nothing to tell.
        {"\" set undodir=~/.cache/commented\nlet &undodir = tempname()\nset undofile", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditorSettingsText::readVimScript(QString::fromUtf8(c.text), editorTestEnvironment()).places, c.places) << c.text;

    const EditorSettingsText::Found found =
        EditorSettingsText::readVimScript(u"source ~/.vim/history.vim\nso $HOME/.vim/more.vim\nluafile ~/.vim/x.lua\nruntime! conf/*.vim",
                                          editorTestEnvironment());
    EXPECT_EQ(found.sourced, (QStringList{"/home/u/.vim/history.vim", "/home/u/.vim/more.vim", "/home/u/.vim/x.lua"}));
    EXPECT_EQ(found.runtime, QStringList{"conf/*.vim"});
}

// A Vim loop is read once for each item of its list, as Vim runs it: a list of strings, or the
// files glob(), globpath() and readdir() give; a list that cannot be told reads the body once,
// its variable unknown.
TEST(EditorSettingsText, ReadsVimLoopsForEachItem)
{
    const ShellWordList::FolderEntries folders = [](const QString& folder) {
        return folder == QLatin1String("/home/u/.vim/conf") ? QStringList{"a.vim", "b.vim", "notes.txt"} : QStringList();
    };
    const struct {
        const char* text;
        QStringList sourced;
    } cases[] = {
        {"for f in split(glob('~/.vim/conf/*.vim'), '\\n') | exe 'source' f | endfor", {"/home/u/.vim/conf/a.vim", "/home/u/.vim/conf/b.vim"}},
        {"for f in glob('$HOME/.vim/conf/*.vim', 0, 1)\n  execute 'source ' . fnameescape(f)\nendfor",
         {"/home/u/.vim/conf/a.vim", "/home/u/.vim/conf/b.vim"}},
        {"for f in globpath('~/.vim', 'conf/*.vim', 0, 1) | exe 'so' f | endfor", {"/home/u/.vim/conf/a.vim", "/home/u/.vim/conf/b.vim"}},
        {"for name in readdir(expand('~/.vim/conf'))\n  exe 'source ~/.vim/conf/' . name\nendfor",
         {"/home/u/.vim/conf/a.vim", "/home/u/.vim/conf/b.vim", "/home/u/.vim/conf/notes.txt"}},
        {"for name in ['a', 'b'] | exe 'source ~/.vim/conf/' . name . '.vim' | endfor", {"/home/u/.vim/conf/a.vim", "/home/u/.vim/conf/b.vim"}},
        {"for f in MyFiles() | exe 'source ~/.vim/conf/' . f | endfor", {"/home/u/.vim/conf/" + QString(SettingsValue::unknown)}},
    };
    for (const auto& c : cases) {
        ShellStartupText::Budget budget;
        EXPECT_EQ(EditorSettingsText::readVimScript(QString::fromUtf8(c.text), editorTestEnvironment(), &budget, folders).sourced, c.sourced)
            << c.text;
    }
    EXPECT_EQ(EditorSettingsText::readVimScript(u"for d in ['undo', 'swap'] | exe 'set undodir+=~/.cache/vim/' . d | endfor",
                                                editorTestEnvironment())
                  .places,
              (std::vector<Place>{{Keeps::undo, "/home/u/.cache/vim/undo"}, {Keeps::undo, "/home/u/.cache/vim/swap"}}));
}

// Neovim's Lua settings: an option set through vim.opt, vim.o or a local name for them, a method
// that appends, the API and vim.cmd; a table's own fields and what only running could tell are
// left out. The modules required and the files run are handed over.
TEST(EditorSettingsText, ReadsTheLuaOptionsThatNameAPlace)
{
    const struct {
        const char* text;
        std::vector<Place> places;
    } cases[] = {
        {"vim.opt.undodir = vim.fn.stdpath(\"cache\") .. \"/undo\"", {{Keeps::undo, "/home/u/.cache/nvim/undo"}}},
        {"local opt = vim.opt\nlocal state = os.getenv('XDG_STATE_HOME')\nopt.shadafile = state .. '/main.shada'",
         {{Keeps::history, "/home/u/.local/state/main.shada"}}},
        {"vim.o.directory = vim.env.HOME .. [[/.cache/swap//]]", {{Keeps::swap, "/home/u/.cache/swap"}}},
        {"vim.opt.backupdir = { vim.fs.joinpath(vim.fn.expand('~'), '.cache', 'bak'), '.' }",
         {{Keeps::backup, "/home/u/.cache/bak"}}},
        {"vim.opt.undodir:append(vim.uv.os_homedir() .. '/.undo')\nvim.opt.undodir:append(vim.fn.tempname())",
         {{Keeps::undo, "/home/u/.undo"}}},
        {"vim.api.nvim_set_option_value('undodir', '/srv/undo', {})", {{Keeps::undo, "/srv/undo"}}},
        {"vim.cmd([[set viminfo='100,n~/.cache/vi]])\nvim.cmd.set('dir=~/.cache/sw')",
         {{Keeps::history, "/home/u/.cache/vi"}, {Keeps::swap, "/home/u/.cache/sw"}}},
        {"vim.opt.undodir = os.getenv('NOT_SET') .. '/undo'", {{Keeps::undo, afterUnknown("/undo")}}},
        // Nothing to tell: a table's own field, an unknown function, a comment.
        {"local M = {}\nM.dir = '~/projects'\nvim.opt.undodir = vim.fn.tempname()\n-- vim.opt.undodir = '/x'", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditorSettingsText::readLua(QString::fromUtf8(c.text), editorTestEnvironment()).places, c.places) << c.text;

    const EditorSettingsText::Found found = EditorSettingsText::readLua(
        u"require('config.options')\nrequire \"config.keys\"\npcall(require, 'local')\ndofile(vim.fn.expand('~/extra.lua'))\n"
        u"for _, file in ipairs(vim.fn.readdir(vim.fn.stdpath('config') .. '/lua/plugins')) do\n"
        u"  require('plugins.' .. file:gsub('%.lua$', ''))\nend\n",
        editorTestEnvironment());
    EXPECT_EQ(found.modules, (QStringList{"config.options", "config.keys", "local", "plugins." + QString(SettingsValue::unknown)}));
    EXPECT_EQ(found.sourced, QStringList{"/home/u/extra.lua"});
}

// A setting counts wherever it stands: Vim9's assignments, an autocommand's or a user command's
// text, a Lua callback's body (a plugin's config, an autocommand's callback or command, a scheduled
// function). One the reading cannot follow to a place is said (`unfollowed`); one with a told folder
// of its own is a pattern of the places below it; a place beside the edited files is neither.
TEST(EditorSettingsText, ASettingCountsWhereverItStandsAndOneThatCannotBeFollowedIsSaid)
{
    const struct {
        const char* text;
        bool lua;
        std::vector<Place> places;
        QStringList unfollowed;
    } cases[] = {
        {"vim9script\n# kept apart\n&undodir = expand('~/.cache/v9/undo')\nvar base: string = '~/.cache/v9'\n"
         "&directory = base .. '/swap'",
         false, {{Keeps::undo, "/home/u/.cache/v9/undo"}, {Keeps::swap, "/home/u/.cache/v9/swap"}}, {}},
        {"autocmd VimEnter * set undodir=~/.cache/au/undo\naugroup g\n  au! BufReadPre * ++once setlocal dir=~/.cache/au/swap\n"
         "augroup END\nau mine FileType text set backupdir=~/.cache/au/bak",
         false, {{Keeps::undo, "/home/u/.cache/au/undo"}, {Keeps::swap, "/home/u/.cache/au/swap"}, {Keeps::backup, "/home/u/.cache/au/bak"}}, {}},
        {"command! -nargs=0 UndoHere set undodir=~/.cache/cmd/undo", false, {{Keeps::undo, "/home/u/.cache/cmd/undo"}}, {}},
        {"vim.api.nvim_create_autocmd('VimEnter', { callback = function() vim.opt.undodir = vim.fn.expand('~/.cache/cb/undo') end })\n"
         "vim.api.nvim_create_autocmd('BufEnter', { pattern = '*', command = 'set directory=~/.cache/cb/swap' })",
         true, {{Keeps::undo, "/home/u/.cache/cb/undo"}, {Keeps::swap, "/home/u/.cache/cb/swap"}}, {}},
        {"return { 'plugin/x', config = function()\n  if vim.g.x then\n    local d = vim.fn.stdpath('state')\n"
         "    vim.o.backupdir = d .. '/bak'\n  end\nend }\nvim.schedule(function() vim.opt.shadafile = '/srv/main.shada' end)",
         true, {{Keeps::backup, "/home/u/.local/state/nvim/bak"}, {Keeps::history, "/srv/main.shada"}}, {}},
        // Followed below a told folder, beside the edited files, or not at all.
        {"set undodir=~/.cache/vim/$NOT_SET\nlet &l:directory= getcwd()", false,
         {{Keeps::undo, "/home/u/.cache/vim/" + QString(SettingsValue::unknown)}}, {}},
        {"let &undodir = MyUndoFolder()\nset backupdir=$NOT_SET", false, {}, {"undodir", "backupdir"}},
        {"vim.opt.directory = folders.swap()\nvim.api.nvim_set_option_value('shadafile', M.file, {})", true, {},
         {"directory", "shadafile"}},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const EditorSettingsText::Found found = c.lua ? EditorSettingsText::readLua(text, editorTestEnvironment())
                                                      : EditorSettingsText::readVimScript(text, editorTestEnvironment());
        EXPECT_EQ(found.places, c.places) << c.text;
        EXPECT_EQ(found.unfollowed, c.unfollowed) << c.text;
    }
}

// Settings that double a value, or run text again and again through `execute`, cost a bounded
// reading: a value past the limit is unknown, as is the variable it was meant for, and a reading
// that spends its budget stops and says so.
TEST(EditorSettingsText, AReadingIsBoundedWhateverItsSettingsDo)
{
    QString vim = QStringLiteral("let a = '/x'\n");
    QString lua = QStringLiteral("local a = '/x'\n");
    QString luaLocal = lua;
    for (int i = 0; i < 20; ++i) {
        vim += QStringLiteral("let a = a . a\n");
        lua += QStringLiteral("a = a .. a\n");
        luaLocal += QStringLiteral("local a = a .. a\n");
    }
    vim += QStringLiteral("let &undodir = a\nset dir=~/.cache/after\n");
    const QString luaEnd = QStringLiteral("vim.o.undodir = a\nvim.o.directory = '/home/u/.cache/after'\n");
    const std::vector<Place> after{{Keeps::swap, "/home/u/.cache/after"}};
    ShellStartupText::Budget vimBudget;
    EXPECT_EQ(EditorSettingsText::readVimScript(vim, editorTestEnvironment(), &vimBudget).places, after);
    ShellStartupText::Budget luaBudget;
    EXPECT_EQ(EditorSettingsText::readLua(lua + luaEnd, editorTestEnvironment(), &luaBudget).places, after);
    EXPECT_EQ(EditorSettingsText::readLua(luaLocal + luaEnd, editorTestEnvironment(), &luaBudget).places, after);
    EXPECT_FALSE(vimBudget.exhausted || luaBudget.exhausted);

    // Functions passed to calls whose values are kept, nested in one another, are each read once.
    QString nested;
    for (int i = 0; i < 15; ++i)
        nested += QStringLiteral("local ok%1 = pcall(function()\n").arg(i);
    nested += QStringLiteral("vim.opt.undodir = '/home/u/.cache/deep'\n") + QStringLiteral("end)\n").repeated(15);
    ShellStartupText::Budget nestedBudget;
    nestedBudget.commands = 1000;
    EXPECT_EQ(EditorSettingsText::readLua(nested, editorTestEnvironment(), &nestedBudget).places,
              (std::vector<Place>{{Keeps::undo, "/home/u/.cache/deep"}}));
    EXPECT_FALSE(nestedBudget.exhausted);

    // Each `execute` runs a line of thousands of `execute`s again, eight deep.
    QString running = QStringLiteral("set undodir=~/.cache/before\nlet a = 'exe a|'\n");
    for (int i = 0; i < 12; ++i)
        running += QStringLiteral("let a = a . a\n");
    running += QStringLiteral("exe a\nset dir=~/.cache/after\n");
    ShellStartupText::Budget budget;
    const EditorSettingsText::Found found = EditorSettingsText::readVimScript(running, editorTestEnvironment(), &budget);
    EXPECT_TRUE(budget.exhausted);
    EXPECT_EQ(found.places, (std::vector<Place>{{Keeps::undo, "/home/u/.cache/before"}}));

    // The text each reading is given, comments and all.
    ShellStartupText::Budget text;
    text.output = 1000;
    static_cast<void>(EditorSettingsText::readVimScript(QStringLiteral("\" a comment that runs on\n").repeated(100), editorTestEnvironment(), &text));
    EXPECT_TRUE(text.exhausted);

    // The passes of a loop whose body is nothing, and the folders a loop's glob lists.
    ShellStartupText::Budget passes;
    passes.commands = 100;
    QStringList items;
    for (int i = 0; i < 300; ++i)
        items.append(QStringLiteral("'%1'").arg(i));
    static_cast<void>(EditorSettingsText::readVimScript(QStringLiteral("for x in [%1]\nendfor\n").arg(items.join(u',')),
                                                        editorTestEnvironment(), &passes));
    EXPECT_TRUE(passes.exhausted);
    ShellStartupText::Budget folders;
    folders.commands = 500;
    const ShellWordList::FolderEntries two = [](const QString&) { return QStringList{"a", "b"}; };
    static_cast<void>(EditorSettingsText::readVimScript(u"for f in glob('/d/*/*/*/*/*/*/*/*/*/*.none', 0, 1)\nendfor\n",
                                                        editorTestEnvironment(), &folders, two));
    EXPECT_TRUE(folders.exhausted);
}
