#pragma once

#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherProgramResolver.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <QString>
#include <QStringList>

// The commands of a package that start an application's program, which its uninstall takes: shell
// scripts directly in a folder of the search path whose lines start that program (VLC's qvlc, of
// vlc-plugin-qt: "exec /usr/bin/vlc -I qt"). Once the program is gone they run nothing. The
// program goes when each of its providers does (InstalledAppRecord::startedPrograms) with the
// application's package, its launchers' packages and the packages holding its program (which go
// by default). Reads dpkg's lists and the scripts (each at most 64 KiB); any thread. Holds a
// reference to the owner table, which must outlive it.
class ProgramStartingCommands {
public:
    ProgramStartingCommands(const InstalledAppRecord& app, const InstalledOwnerTable& owners, const PlatformLocations& locations,
                            const FileURL& systemRoot);

    struct Found {
        QStringList starting; // the package's commands that start the program, as the system names them
        bool onlyThose = false; // every command of the package is one of them
        friend bool operator==(const Found&, const Found&) = default;
    };
    // For the package of that listName; nothing found for an application of no Debian package, or
    // one whose program stays.
    [[nodiscard]] Found of(const QString& listName) const;

private:
    [[nodiscard]] bool startsProgram(const std::string& command) const;

    const InstalledOwnerTable& owners_;
    FileURL systemRoot_;
    LauncherProgramResolver resolver_;
    QStringList programs_; // the paths of the programs that go, as the system names them
};
