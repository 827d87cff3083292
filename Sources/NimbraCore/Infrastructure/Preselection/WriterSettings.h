#pragma once

#include "NimbraCore/Infrastructure/Preselection/WriterCatalogue.h"
#include "NimbraCore/Models/Files/FileURL.h"

#include <QHash>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <vector>

class PlatformLocations;

// What the writers' own settings files say of where they write: `go env -w GOCACHE=...` in Go's
// env file, ccache.conf's cache_dir, mpv.conf's watch-later-dir, pip.conf's [global] cache-dir,
// Poetry's config.toml, Composer's config.json, pnpm's and Yarn's YAML. Each entry of the catalogue names
// its settings files (WriterCatalogue::SettingsFile: where they lie, what moves them, their syntax)
// and the keys that move each of its places (Place::setIn); the files are read, never run, each
// bounded as the shells' startup files are (SettingsFiles: a regular file, at most its size cap,
// without blocking). A value with a part the reading cannot tell (a variable it does not know, a
// path that is not absolute) moves nothing: what lies there is judged as anywhere else.
namespace WriterSettings {

// By the built-in catalogue's entries: each key of the entry's settings files, the values its
// files give it (as absolute paths, or as written where they could not be told whole).
using Values = std::vector<QHash<QString, QStringList>>;

// Reads the settings files of every writer of the built-in catalogue for the user of `locations`:
// below their base folders, and where the environment or `variables` (what the startup files give
// variables, HistorySettings) move them; a file outside the home is read below systemRoot.
[[nodiscard]] Values read(const PlatformLocations& locations, const QProcessEnvironment& environment,
                          const QHash<QString, QString>& variables, const FileURL& systemRoot);

// The keys of a settings file written in `file`'s syntax and their values as paths, with what its
// program puts in (`file.expands`): "~/" the home, "~~/" the file's own folder (`folder`), "$NAME"
// and "${NAME}" what `known` gives the variable (Maven's "${user.home}" the home, "${env.NAME}" a
// variable), a relative path from `folder`; a value with a
// part not told, or that is no absolute path then, is left out. The last value of a key comes last. Pure.
[[nodiscard]] QHash<QString, QStringList> keyValues(const QString& text, const WriterCatalogue::SettingsFile& file,
                                                    const QString& home, const QString& folder,
                                                    const QHash<QString, QString>& known);

} // namespace WriterSettings
