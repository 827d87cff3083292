#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QProcessEnvironment>

#include <string>
#include <vector>

// The files the user's own settings name as histories of what was typed at a prompt, found by
// reading (never running) the shells' startup files, the environment the program was started with
// and the settings of REPLs and database clients that can name one (HistorySettingsText):
//   the environment, and systemd's environment.d files of the session (configHome/environment.d)
//   bash      /etc/profile, /etc/bash.bashrc, ~/.bash_profile, ~/.bash_login, ~/.profile, ~/.bashrc
//   sh, ksh   ~/.profile, the file $ENV names, ~/.kshrc, ~/.mkshrc
//   zsh       /etc/zsh/zshenv, then .zshenv, .zprofile, .zshrc and .zlogin of $ZDOTDIR (the home
//             unless a file before sets it), each after its file in /etc/zsh
//   tcsh      /etc/csh.cshrc, /etc/csh.login, ~/.tcshrc, ~/.cshrc, ~/.login
//   fish      /etc/fish/config.fish, configHome/fish/conf.d/*.fish, configHome/fish/config.fish,
//             configHome/fish/fish_variables; its histories: dataHome/fish/<session>_history
// and the files a shell's startup file reads in (`source`, `.`) where they lie in the home, a few
// levels deep. The places the programs use when nothing moves them count too. The /etc files are
// read below systemRoot. Only regular files are read (a link is followed), each with a cap on its
// size and a cap on their number, so that a FIFO or a huge file costs nothing; a file that cannot
// be read says nothing.
namespace HistorySettings {

// Absolute paths, each as named (without "." and ".." parts) and, where links lead elsewhere, as
// they resolve too; sorted, without repeats. Paths below /dev and /proc (a history switched off
// with /dev/null) are left out.
[[nodiscard]] std::vector<std::string> historyFiles(const FileURL& home, const QProcessEnvironment& environment,
                                                    const FileURL& systemRoot);

} // namespace HistorySettings
