#pragma once

#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherProgramResolver.h"
#include "NimbraCore/Platform/Packages/DpkgDatabase.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <string>
#include <vector>

// The packages that hold the programs an application of a Debian package starts, besides the
// packages that go with it anyway (InstalledAppRecord::programPackages): a launcher of a
// metapackage runs a program another package of the suite installs. Pure but for the lists it is
// handed; any thread.
namespace ProgramPackages {

// A package's list of files as dpkg records them ("/usr/bin/vlc").
using FileList = std::function<const std::vector<std::string>&(const QString& listName)>;
// The lists of packages in dpkg's database below a system root, each read once, as a FileList
// answers them (an empty list for one that cannot be read). One thread at a time.
class ReadLists {
public:
    explicit ReadLists(const FileURL& systemRoot) : database_(systemRoot) {}
    [[nodiscard]] const std::vector<std::string>& operator()(const QString& listName);
    // This reader as a FileList; it must outlive the function.
    [[nodiscard]] FileList function()
    {
        return [this](const QString& listName) -> const std::vector<std::string>& { return (*this)(listName); };
    }

private:
    DpkgDatabase database_;
    std::map<QString, std::vector<std::string>> lists_;
};
// Whether a package belongs to the base system or the desktop itself.
using IsBaseSystem = std::function<bool(const DpkgPackage&)>;

// For each program (as a shell found it for a launcher of the application: in a folder below
// systemRoot, or as the launcher writes it out; empty ones are passed over), the package whose list names it: one that puts it
// directly in a folder of the search path, or lists it below /opt. Such a package counts only
// when it is not the application's own or one installing its launchers, installs no launcher of
// its own and is no base-system package. Each package once, in the programs' order.
[[nodiscard]] std::vector<InstalledAppRecord::ProgramPackage> find(const InstalledAppRecord& app, const QStringList& programs,
                                                                   const InstalledOwnerTable& owners, const FileURL& systemRoot,
                                                                   const FileList& listOf, const IsBaseSystem& isBaseSystem);

// Each program (found as for find), with what keeps it installed: the program itself when a
// package lists it where packages put programs, else, for a link of the system's (outside the
// home), what it leads to: every choice of a Debian alternative (/usr/bin/gvim through
// /etc/alternatives/gvim), or the file a plain link names, each with the package that lists it
// where one is known. A program no package is known to hold keeps itself alone, unnamed. Each
// program once, in the programs' order.
[[nodiscard]] std::vector<InstalledAppRecord::StartedProgram> startedPrograms(const QStringList& programs,
                                                                             const InstalledOwnerTable& owners,
                                                                             const FileURL& systemRoot,
                                                                             const FileList& listOf);

// Whether removing the packages (listNames) takes the program: each of its providers goes, as the
// package named for it, or, where none is named, as a file one of the packages lists.
[[nodiscard]] bool goesWith(const InstalledAppRecord::StartedProgram& program, const QStringList& listNames,
                            const FileList& listOf);

// Whether the program runs a file that one of `listNames` lists and that it is handed (a script
// handed to an interpreter, a game to its engine, whatever the runner is called): it then only
// runs the application, and its own package is none of the application's.
[[nodiscard]] bool runsFileOf(const LauncherProgramResolver::Program& program, const QStringList& listNames,
                              const FileList& listOf, const FileURL& systemRoot);

} // namespace ProgramPackages
