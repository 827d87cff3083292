/*
 * Finds the commands of a package that start a program leaving with an application. The
 * constructor does the work that depends on the application: it gathers the packages that go and
 * stores in programs_ the paths of the started programs that go with them. of() then walks one
 * package's list, and startsProgram() resolves a script's lines and looks the results up in
 * programs_.
 */
#include "NimbraCore/Uninstaller/Leftovers/ProgramStartingCommands.h"

#include "NimbraCore/Platform/Desktop/Launchers/WrapperScript.h"
#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"
#include "NimbraCore/Uninstaller/Inventory/ProgramPackages.h"

#include <algorithm>
#include <string>
#include <vector>

ProgramStartingCommands::ProgramStartingCommands(const InstalledAppRecord& app, const InstalledOwnerTable& owners,
                                                 const PlatformLocations& locations, const FileURL& systemRoot)
    : owners_(owners), systemRoot_(systemRoot), resolver_(locations.home(), locations.programFolders(systemRoot))
{
    // Leaving here keeps programs_ empty, which makes of() return an empty result before it reads
    // a list.
    if (app.owner.kind != AppInstallOwner::Kind::debianPackage || app.owner.name.isEmpty())
        return;
    QStringList going{app.owner.name};
    for (const auto& [launcher, listName] : owners.removableLauncherListings(app))
        going.append(listName);
    for (const InstalledAppRecord::ProgramPackage& package : app.programPackages)
        going.append(package.listName);
    ProgramPackages::ReadLists lists(systemRoot);
    const ProgramPackages::FileList read = lists.function();
    for (const InstalledAppRecord::StartedProgram& program : app.startedPrograms) {
        if (!ProgramPackages::goesWith(program, going, read))
            continue;
        // The providers' paths are kept beside the program's own, so a script that names one of
        // those is recognised too.
        programs_.append(program.path);
        for (const auto& provider : program.providers)
            programs_.append(provider.path);
    }
}

ProgramStartingCommands::Found ProgramStartingCommands::of(const QString& listName) const
{
    Found found;
    // A package the listing's pass over the lists saw put no command on the search path (a
    // library) starts nothing: its list is not read again.
    if (programs_.isEmpty() || owners_.namesNoCommand(listName))
        return found;
    int commands = 0;
    ProgramPackages::ReadLists lists(systemRoot_);
    for (const std::string& path : lists(listName)) {
        if (InstalledOwnerTable::commandName(path).empty())
            continue;
        ++commands;
        if (startsProgram(path))
            found.starting.append(QString::fromStdString(path));
    }
    // Without the first test a package with no commands would pass as 0 == 0. One starter among
    // two commands gives false.
    found.onlyThose = commands > 0 && found.starting.size() == commands;
    return found;
}

bool ProgramStartingCommands::startsProgram(const std::string& command) const
{
    // Dropping the leading slash makes the path relative, so it is looked up below systemRoot_.
    const auto script = BoundedFileReader::read(systemRoot_.appendingNative(command.substr(1)), WrapperScript::largestScript);
    const auto lines = script ? WrapperScript::shellLines(*script) : std::nullopt;
    if (!lines)
        return false;
    const auto started = resolver_.programs({QStringLiteral("sh"), QStringLiteral("-c"), *lines});
    // A path written out names the installed system's file whether or not it is there now.
    return std::any_of(started.begin(), started.end(), [&](const LauncherProgramResolver::Program& program) {
        if (program.written.startsWith(u'/') && programs_.contains(program.written))
            return true;
        if (!program.file)
            return false;
        const std::string& path = program.file->native();
        const std::string& root = systemRoot_.native();
        // With the root /mnt/sys, /mnt/sys/usr/bin/vlc becomes /usr/bin/vlc, the form programs_
        // holds. The root "/" needs no cut.
        const std::string system = root != "/" && path.starts_with(root + "/") ? path.substr(root.size()) : path;
        return programs_.contains(QString::fromStdString(system));
    });
}
