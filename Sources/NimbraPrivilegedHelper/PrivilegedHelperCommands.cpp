/*
 * Builds the command lines the helper hands to a process runner, and turns names and error output
 * into short text; nothing here starts a process. The systemctl, dpkg and snap runs go through
 * command(), which fixes the tool, environment and time limit. Runs inside a user's service
 * manager pass through asUser() first, and apt runs are left to AptSimulation. No state is kept
 * between calls, so the order of stopping, reloading, simulating and removing is the caller's to
 * choose.
 */
#include "NimbraPrivilegedHelper/PrivilegedHelperCommands.h"

#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"
#include "NimbraCore/Platform/Packages/AptSimulation.h"
#include "NimbraCore/Platform/Places/AdministratorPlaces.h"

namespace PrivilegedHelperCommands {

namespace {

using namespace std::chrono_literals;

// Each argument stays an element of its own, so a blank or quote in a name needs no escaping. The
// time limit is in seconds and is chosen by each caller to suit how long its tool may take.
ProcessRunOptions command(const char* tool, std::vector<std::string> arguments, std::chrono::duration<double> timeout)
{
    ProcessRunOptions options;
    options.executableURL = FileURL::fromNative(tool);
    options.arguments = std::move(arguments);
    // Tools read no settings of the invoking user's environment and answer in untranslated English.
    options.environment = AptSimulation::toolEnvironment();
    options.timeout = timeout;
    return options;
}

// runuser switches to the user and starts systemctl, with everything after its "--" belonging to
// systemctl. systemctl --user finds the user's manager through XDG_RUNTIME_DIR, which a process of
// root's does not have set for that user, so it is built from the uid: 1000 gives the prefix
// followed by "1000".
ProcessRunOptions asUser(const std::string& userName, std::uint32_t uid, std::vector<std::string> systemctlArguments)
{
    std::vector<std::string> arguments{"-u", userName, "--", AdministratorPlaces::systemctl};
    arguments.insert(arguments.end(), systemctlArguments.begin(), systemctlArguments.end());
    // command() has to come first: it assigns the environment that the following line dereferences
    // and extends.
    ProcessRunOptions options = command(AdministratorPlaces::runuser, std::move(arguments), 30s);
    (*options.environment)["XDG_RUNTIME_DIR"] = AdministratorPlaces::userRuntimeFolderPrefix + std::to_string(uid);
    return options;
}

ProcessRunOptions aptRun(std::vector<std::string> arguments, std::chrono::duration<double> timeout)
{
    return AptSimulation::aptRun(std::move(arguments), timeout);
}

std::string_view trimmed(std::string_view text)
{
    return KernelFiles::trimmed(text);
}

} // namespace

// "disable" alone would leave the service running until the next boot; --now stops it in the same
// call. The "--" keeps a unit name that begins with "-" from being read as an option.
ProcessRunOptions stopSystemUnit(const std::string& unit)
{
    return command(AdministratorPlaces::systemctl, {"disable", "--now", "--", unit}, 120s);
}

ProcessRunOptions stopUserUnit(const std::string& userName, std::uint32_t uid, const std::string& unit)
{
    return asUser(userName, uid, {"--user", "stop", "--", unit});
}

// --global changes the links that users' managers read when they start; it stops no running
// instance, which is what stopUserUnit is for.
ProcessRunOptions disableUserUnitForEveryone(const std::string& unit)
{
    return command(AdministratorPlaces::systemctl, {"--global", "disable", "--", unit}, 30s);
}

ProcessRunOptions reloadSystemUnits()
{
    return command(AdministratorPlaces::systemctl, {"daemon-reload"}, 120s);
}

ProcessRunOptions reloadUserUnits(const std::string& userName, std::uint32_t uid)
{
    return asUser(userName, uid, {"--user", "daemon-reload"});
}

ProcessRunOptions simulateRemoval(const std::string& package)
{
    return AptSimulation::removal({package});
}

ProcessRunOptions removePackage(const std::string& package)
{
    return aptRun({"remove", "--yes", "--", package}, 3600s);
}

// --autoremove widens the simulated removal to packages left without need. The "--" must stay
// before the names, since apt would read anything in front of it that begins with "-" as an
// option.
ProcessRunOptions simulateAutoRemoval(const std::vector<std::string>& packages)
{
    std::vector<std::string> arguments{"--simulate", "remove", "--autoremove", "--"};
    arguments.insert(arguments.end(), packages.begin(), packages.end());
    return aptRun(std::move(arguments), 600s);
}

ProcessRunOptions simulateAutoRemovalNow()
{
    return aptRun({"--simulate", "autoremove"}, 600s);
}

ProcessRunOptions simulateRemovals(const std::vector<std::string>& packages)
{
    return AptSimulation::removal(packages);
}

ProcessRunOptions removePackages(const std::vector<std::string>& packages)
{
    std::vector<std::string> arguments{"remove", "--yes", "--"};
    arguments.insert(arguments.end(), packages.begin(), packages.end());
    return aptRun(std::move(arguments), 3600s);
}

ProcessRunOptions nativeArchitecture()
{
    return command(AdministratorPlaces::dpkg, {"--print-architecture"}, 60s);
}

// This goes to dpkg directly, not through aptRun: dpkg acts on the named package only, and also
// deletes its configuration files.
ProcessRunOptions purgePackage(const std::string& package)
{
    return command(AdministratorPlaces::dpkg, {"--purge", "--", package}, 1800s);
}

ProcessRunOptions removeSnap(const std::string& snap)
{
    return command(AdministratorPlaces::snap, {"remove", snap}, 3600s);
}

ProcessRunOptions removeSnaps(const std::vector<std::string>& snaps)
{
    std::vector<std::string> arguments{"remove"};
    arguments.insert(arguments.end(), snaps.begin(), snaps.end());
    return command(AdministratorPlaces::snap, std::move(arguments), 3600s);
}

std::string namesList(const std::vector<std::string>& names)
{
    constexpr std::size_t shown = 10;
    std::string text;
    // Ten names are listed in full with no suffix; twelve give the first ten followed by " and 2
    // more".
    for (std::size_t i = 0; i < names.size() && i < shown; ++i)
        text += (i == 0 ? "" : ", ") + names[i];
    if (names.size() > shown)
        text += " and " + std::to_string(names.size() - shown) + " more";
    return text;
}

// Without a colon, find() returns npos and substr() keeps the whole name.
std::string withoutArchitecture(std::string_view package)
{
    return std::string(package.substr(0, package.find(':')));
}

std::string errorSummary(std::string_view errorOutput, const std::string& fallback)
{
    // The whole text is the starting choice, and each "E: " line replaces the choice before it, so
    // the last one stands when the walk ends.
    std::string_view chosen = trimmed(errorOutput);
    KernelFiles::forEachLine(errorOutput, [&](std::string_view line) {
        if (line.substr(0, 3) == "E: ")
            chosen = trimmed(line.substr(3));
    });
    std::string summary;
    // The cut to 300 comes before the blanks are put in; each replaced character becomes exactly
    // one blank, so the length does not grow.
    for (const char c : chosen.substr(0, 300))
        summary += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
    return summary.empty() ? fallback : summary;
}

} // namespace PrivilegedHelperCommands
