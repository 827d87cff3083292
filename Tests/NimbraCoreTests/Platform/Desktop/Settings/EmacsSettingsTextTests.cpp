#include "NimbraCore/Platform/Desktop/Settings/EmacsSettingsText.h"

#include "NimbraCore/Platform/Desktop/Settings/SettingsValue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using EditorSettingsText::Keeps;
using EditorSettingsText::Place;

ShellStartupText::Variables emacsTestEnvironment()
{
    return {{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "/home/u/.cache"}};
}

} // namespace

// The ways an init file names where Emacs keeps the minibuffer's history, undo files, auto-saves
// and backups, wherever the setting stands (use-package's :custom and :config, a hook's lambda,
// custom-set-variables, a let's strings); a value the reading cannot follow is said, and a comment
// or a string that only mentions a variable is nothing.
TEST(EmacsSettingsText, ReadsTheVariablesThatNameARecordsPlaceWhereverTheyStand)
{
    const struct {
        const char* text;
        std::vector<Place> places;
        QStringList unfollowed;
    } cases[] = {
        {"(setq savehist-file \"~/.cache/emacs/savehist\")", {{Keeps::history, "/home/u/.cache/emacs/savehist"}}, {}},
        {"(setq my-cache (expand-file-name \"emacs/\" (getenv \"XDG_CACHE_HOME\")))\n"
         "(setq backup-directory-alist `((\".\" . ,(concat my-cache \"backups\"))))",
         {{Keeps::backup, "/home/u/.cache/emacs/backups"}}, {}},
        {"(use-package savehist\n  :custom (savehist-file (locate-user-emacs-file \"savehist\"))\n"
         "  :config (setq auto-save-file-name-transforms '((\".*\" \"~/.cache/emacs/auto-save/\\\\1\" t))))",
         {{Keeps::history, "/home/u/.emacs.d/savehist"}, {Keeps::swap, "/home/u/.cache/emacs/auto-save"}}, {}},
        {"(custom-set-variables\n '(undo-tree-history-directory-alist '((\".\" . \"~/.cache/emacs/undo\"))))",
         {{Keeps::undo, "/home/u/.cache/emacs/undo"}}, {}},
        {"(add-hook 'after-init-hook (lambda () (let ((d \"~/.cache/emacs\")) (setq eshell-history-file-name (file-name-concat d \"eshell-history\")))))",
         {{Keeps::history, "/home/u/.cache/emacs/eshell-history"}}, {}},
        {"(setq user-emacs-directory \"~/.cache/emacs/\")",
         {{Keeps::history, "/home/u/.cache/emacs/history"}, {Keeps::history, "/home/u/.cache/emacs/eshell/history"},
          {Keeps::swap, "/home/u/.cache/emacs/auto-save-list"}}, {}},
        {"(setq auto-save-list-file-prefix \"~/.cache/emacs/auto-save-list/.saves-\")", {{Keeps::swap, "/home/u/.cache/emacs/auto-save-list"}}, {}},
        {"(setq savehist-file (my-state-file \"history\"))\n(setq backup-directory-alist `((\".\" . ,(my-dir))))", {},
         {"savehist-file", "backup-directory-alist"}},
        {";; (setq savehist-file \"~/.cache/commented\")\n(message \"(setq savehist-file \\\"~/.cache/quoted\\\")\")\n"
         "(setq savehist-file nil) ?\\( ?)",
         {}, {}},
    };
    for (const auto& c : cases) {
        const EditorSettingsText::Found found = EmacsSettingsText::read(QString::fromUtf8(c.text), emacsTestEnvironment());
        EXPECT_EQ(found.places, c.places) << c.text;
        EXPECT_EQ(found.unfollowed, c.unfollowed) << c.text;
    }
    EXPECT_EQ(EmacsSettingsText::read(u"(load \"~/.emacs.d/lisp/history\")\n(load-file \"~/x.el\")", emacsTestEnvironment()).sourced,
              (QStringList{"/home/u/.emacs.d/lisp/history", "/home/u/.emacs.d/lisp/history.el", "/home/u/x.el"}));
}

// Forms nested past any settings' depth, or more of them in one form than settings hold, cost a
// bounded reading that says it was cut short; what stands after a deep form is still read.
TEST(EmacsSettingsText, AReadingIsBoundedWhateverItsFormsDo)
{
    const QString deep = QString(20000, u'(') + QString(20000, u')') + QStringLiteral("\n(setq savehist-file \"/h\")");
    EXPECT_EQ(EmacsSettingsText::read(deep, emacsTestEnvironment()).places, (std::vector<Place>{{Keeps::history, "/h"}}));

    ShellStartupText::Budget budget;
    const QString wide = u'(' + QStringLiteral("a ").repeated(100000) + u')';
    static_cast<void>(EmacsSettingsText::read(wide, emacsTestEnvironment(), &budget));
    EXPECT_TRUE(budget.exhausted);

    // A value doubled form after form grows no further than any value may: past that it cannot be
    // told, and the variable set to it is said.
    const QString doubling = QStringLiteral("(setq d \"x\")\n") + QStringLiteral("(setq d (expand-file-name d d))\n").repeated(24)
        + QStringLiteral("(setq savehist-file d)\n");
    const EditorSettingsText::Found doubled = EmacsSettingsText::read(doubling, emacsTestEnvironment());
    EXPECT_TRUE(doubled.places.empty());
    EXPECT_EQ(doubled.unfollowed, QStringList{"savehist-file"});
}
