#pragma once

#include "NimbraCore/Infrastructure/Preselection/InstalledWriters.h"
#include "NimbraCore/Infrastructure/Preselection/WriterPlaces.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Desktop/Settings/HistorySettings.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

class PlatformLocations;

// What the user's own settings and the package manager's records say of places an offered item
// may hold, gathered once per scan and handed to the judge (UserDataJudge) by value: the judge
// itself reads only what the items hold. An empty value says nothing of any place, and the judge
// then decides by what it reads alone. Immutable once gathered; safe to share between threads.
struct PreselectionEvidence {
    // A place of a writer of the catalogue (WriterPlaces): one the user's record is kept in, whether
    // or not its program is still installed, one its installed program rebuilds, and one whose
    // files its writer's rules tell.
    using Writer = WriterPlace;
    // A folder the settings name as where the user's editor keeps undo, swap or backup files.
    using RecordFolder = HistorySettings::RecordFolder;

    // Files the user's settings name as a history of what was typed (a shell's HISTFILE in its
    // startup files, a REPL's or a database client's history variable in those files or in the
    // environment Korvane was started with, and where those programs keep it when nothing moves
    // it; HistorySettings): absolute paths, each as named and, where a link on the way leads
    // elsewhere, as resolved too; sorted, without repeats. Whether a file exists is not asked.
    std::vector<std::string> historyFiles;
    // Histories the settings name by values with parts they cannot tell: patterns
    // (SettingsValue::matches) of absolute paths, as HistorySettings gives them; sorted.
    std::vector<std::string> historyPatterns;
    // Folders the settings name for the editor's undo, swap or backup files (HistorySettings): the
    // files directly in each are the user's. Absolute paths as historyFiles gives them, or patterns
    // where a folder's says so; sorted.
    std::vector<RecordFolder> recordFolders;
    // What the user types as a command besides the shells' own words: the programs on the search
    // path the settings make and the aliases and functions they define (HistorySettings); sorted.
    // Lines that begin with one of these read as typed at a prompt (TypedLines).
    std::vector<std::string> commands;
    std::vector<Writer> writers;
    // The writers of the catalogue installed (InstalledWriters): only they vouch for a file formed
    // as theirs.
    InstalledWriters::Set installedWriters;
    // Evidence that could not be gathered: the warnings that say so (a settings file read past its
    // caps, or a gathering that failed). While there is one, every item the judge judges is caution,
    // as what was missed might have named it.
    QStringList unheard;

    // Gathers the evidence of this machine for the user of `locations`, with the environment the
    // program was started with; the system's settings, search path and packages are read below
    // systemRoot; the settings' reading ends at `deadline` (HistorySettings::read).
    [[nodiscard]] static PreselectionEvidence gather(const PlatformLocations& locations,
                                                     const QProcessEnvironment& environment,
                                                     const FileURL& systemRoot = FileURL::fromNative("/"),
                                                     const SettingsDeadline& deadline = {});

    // The warning for a gathering that failed, the one for settings read past their caps ("%1"
    // the file) and the one for an editor's place set in a form the reading cannot follow ("%1" the
    // file), for the translation tables.
    static const char* const failedWarning;
    static const char* const cutShortWarning;
    static const char* const unfollowedWarning;
};
