#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherProgramResolver.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A "#!" script that starts another program, read as its shell reads it and never run: a user's
// editor wrapper ("exec geany \"$@\""), a command that starts an application's program ("exec
// /usr/bin/vlc -I qt"), an administrator's wrapper of a program in /opt. Only reads; any thread.
namespace WrapperScript {

// Scripts are read up to this many bytes; a longer one is read no further.
inline constexpr qint64 largestScript = 64 * 1024;

// The interpreter the "#!" line at the head of a file names, by the last part of its path, past
// env and its options ("python3" of "#!/usr/bin/env -S python3 -u", "sh" of "#!/bin/sh -e"); empty
// for a file without one.
[[nodiscard]] QString interpreterOf(const QByteArray& head);
// The lines a shell runs of a script whose "#!" line names a shell (sh, bash, dash, zsh ...); none
// for any other file.
[[nodiscard]] std::optional<QString> shellLines(const QByteArray& script);
// Every program those lines start, read as "sh -c LINES" reads them (LauncherProgramResolver), with
// `script` as "$0" and `arguments` as "$1", "$2" ...
[[nodiscard]] std::vector<LauncherProgramResolver::Program>
programsOf(const LauncherProgramResolver& resolver, const QString& lines, const FileURL& script, const QStringList& arguments);
// The same for the script at `file` (a link followed, largestScript at most): none when it is no
// shell script or cannot be read.
[[nodiscard]] std::optional<std::vector<LauncherProgramResolver::Program>>
programs(const LauncherProgramResolver& resolver, const FileURL& file, const QStringList& arguments);

} // namespace WrapperScript
