#pragma once

#include "NimbraCore/Infrastructure/Preselection/InstalledWriters.h"
#include "NimbraCore/Infrastructure/Preselection/WriterCatalogue.h"
#include "NimbraCore/Infrastructure/Preselection/WriterSettings.h"

#include <QHash>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

class PlatformLocations;

// A place in the user's folders that a writer of the catalogue writes, and what it keeps there.
struct WriterPlace {
    enum class Kind {
        rebuiltIndex,  // made again from the user's own files by its installed writer: every file, unread
        usersRecord,   // the user's own record, made of what the user did (a clipboard history)
        writersFiles,  // the files its rules tell (WriterCatalogue): what it makes again, its records
    };
    static constexpr std::size_t noEntry = std::numeric_limits<std::size_t>::max();

    std::string place; // absolute, on the base folders without links (PlatformLocations)
    Kind kind = Kind::writersFiles;
    QString program;   // "the clipboard manager Clipman (xfce4-clipman-plugin)": who, and its package where installed
    std::size_t entry = noEntry; // the writer's entry in the built-in catalogue
    // Its writer is installed: the rules of its entry vouch for the files there (no other writer's
    // rules that may match anywhere do).
    bool installed = false;
    friend bool operator==(const WriterPlace&, const WriterPlace&) = default;
};

// The places of the catalogue's writers in the user's base folders, and where the environment or
// the shells' startup files move them (GOCACHE, _ZO_DATA_DIR: a variable whose value is an
// absolute path). A place the
// user's record is kept in is known whether or not its writer is installed (a program removed, or
// only unpacked, leaves its record); a place its writer rebuilds is vouched for only by the
// installed writer, never by its name alone, and is otherwise a place of that writer's whose files
// are judged as anywhere else. One place, one writer, named with its package where that is
// installed ("the clipboard manager Clipman (xfce4-clipman-plugin)"), else without one: of two
// writers of one place, the first the catalogue lists, unless only the other is installed. Pure.
namespace WriterPlaces {

// Where a place (or a settings file) of the catalogue lies: below its base folder (each of the
// system's configuration folders, for a settings file of systemConfig), and where each
// variable of `movedBy` puts it ("GOCACHE": its value; "ZSH/cache": below its value), in the
// environment or in `settings` (what the startup files give), where that is an absolute path.
// Without repeats, the base folder's first.
[[nodiscard]] std::vector<std::string> locationsOf(const PlatformLocations& locations, WriterCatalogue::Base base,
                                                   const std::string& path, const std::vector<std::string>& movedBy,
                                                   const QProcessEnvironment& environment,
                                                   const QHash<QString, QString>& settings);

// `debianPackages`: the packages dpkg's status says are installed, which name a writer's package;
// `installed`: the writers installed by any means (InstalledWriters); `settings`: the values the
// startup files give variables (HistorySettings), besides the environment's; `writerSettings`: what
// the writers' own settings files give the keys their places are setIn (WriterSettings).
[[nodiscard]] std::vector<WriterPlace> knownAmong(const PlatformLocations& locations, const QSet<QString>& debianPackages,
                                                  const InstalledWriters::Set& installed,
                                                  const QProcessEnvironment& environment = {},
                                                  const QHash<QString, QString>& settings = {},
                                                  const WriterSettings::Values& writerSettings = {});

} // namespace WriterPlaces
