#pragma once

#include "NimbraCore/Platform/Desktop/Settings/EditorSettingsText.h"
#include "NimbraCore/Platform/Desktop/Shell/ShellStartupText.h"

#include <QStringView>

// The places Emacs's settings name for records of the user's, read from an init file's Lisp as
// Emacs reads its variables, without running it:
//   history  savehist-file (the minibuffer's history: what was typed, commands run),
//            eshell-history-file-name, and below user-emacs-directory where it is moved: history,
//            eshell/history
//   undo     undo-tree-history-directory-alist, undo-fu-session-directory
//   swap     auto-save-file-name-transforms (where unsaved work is saved), auto-save-list-file-prefix
//            and user-emacs-directory's auto-save-list
//   backup   backup-directory-alist
// set by setq, setq-default, setq-local, setopt, set and customize-set-variable, in
// custom-set-variables and in use-package's :custom, wherever the form stands (a hook's lambda,
// with-eval-after-load, use-package's :config, a function's body): a setting counts wherever it
// stands. A value is evaluated where it is made of strings, variables the file set to strings,
// getenv, expand-file-name, concat, file-name-concat, locate-user-emacs-file and their kin; a part
// that needs anything else is unknown (SettingsValue), and a value the reading cannot follow to a
// place is the variable's name in `unfollowed`. Files read in with load and load-file are handed
// over in `sourced` (a name without its ".el" as both). The reading spends the budget on what it
// reads: each form read costs a command. Pure; any thread.
namespace EmacsSettingsText {

// The variables above: a file that names none of them says nothing of the records.
[[nodiscard]] bool namesARecordVariable(QStringView text);

[[nodiscard]] EditorSettingsText::Found read(QStringView text, const ShellStartupText::Variables& environment,
                                             ShellStartupText::Budget* budget = nullptr);

} // namespace EmacsSettingsText
