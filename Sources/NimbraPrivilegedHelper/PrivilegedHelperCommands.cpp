#include "NimbraPrivilegedHelper/PrivilegedHelperCommands.h"

#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"
#include "NimbraCore/Platform/Packages/AptSimulation.h"
#include "NimbraCore/Platform/Places/AdministratorPlaces.h"
#include "NimbraCore/Uninstaller/PrivilegedPlan/PrivilegedUninstallManifest.h"

#include <algorithm>

namespace PrivilegedHelperCommands {

namespace {

using namespace std::chrono_literals;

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

ProcessRunOptions asUser(const std::string& userName, std::uint32_t uid, std::vector<std::string> systemctlArguments)
{
    std::vector<std::string> arguments{"-u", userName, "--", AdministratorPlaces::systemctl};
    arguments.insert(arguments.end(), systemctlArguments.begin(), systemctlArguments.end());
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

bool isPackageName(std::string_view name)
{
    return PrivilegedUninstallManifest::isDebianPackageName(name);
}

// The package of "diversion by <package> from" or "... to"; none for any other text.
std::optional<std::string_view> divertingPackage(std::string_view names)
{
    constexpr std::string_view opening = "diversion by ";
    if (names.substr(0, opening.size()) != opening)
        return std::nullopt;
    names.remove_prefix(opening.size());
    for (const std::string_view ending : {std::string_view(" from"), std::string_view(" to")}) {
        if (names.size() > ending.size() && names.substr(names.size() - ending.size()) == ending)
            return names.substr(0, names.size() - ending.size());
    }
    return std::nullopt;
}

// "a, b:amd64" as its names; dpkg separates them by a comma and one blank.
std::vector<std::string_view> splitOwners(std::string_view names)
{
    std::vector<std::string_view> listed;
    while (true) {
        const std::size_t comma = names.find(", ");
        listed.push_back(names.substr(0, comma));
        if (comma == std::string_view::npos)
            return listed;
        names.remove_prefix(comma + 2);
    }
}

} // namespace

ProcessRunOptions stopSystemUnit(const std::string& unit)
{
    return command(AdministratorPlaces::systemctl, {"disable", "--now", "--", unit}, 120s);
}

ProcessRunOptions stopUserUnit(const std::string& userName, std::uint32_t uid, const std::string& unit)
{
    return asUser(userName, uid, {"--user", "stop", "--", unit});
}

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

ProcessRunOptions packagesOwning(const std::string& path)
{
    return command(AdministratorPlaces::dpkgQuery, {"--search", "--", literalSearchPattern(path)}, 60s);
}

std::string literalSearchPattern(const std::string& path)
{
    std::string pattern;
    for (const char c : path) {
        if (c == '*' || c == '?' || c == '[' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

std::optional<std::vector<std::string>> parseOwners(std::string_view output, std::string_view path)
{
    std::vector<std::string> owners;
    bool readable = true;
    KernelFiles::forEachLine(output, [&](std::string_view line) {
        if (!readable || line.empty())
            return;
        const std::size_t colon = line.find(": ");
        if (colon == std::string_view::npos) {
            readable = false;
            return;
        }
        const std::string_view names = line.substr(0, colon);
        const bool aboutPath = line.substr(colon + 2) == path;
        if (names == "local diversion from" || names == "local diversion to")
            return;
        if (const auto diverter = divertingPackage(names)) {
            readable = isPackageName(*diverter);
            if (readable && aboutPath)
                owners.emplace_back(*diverter);
            return;
        }
        const std::vector<std::string_view> listed = splitOwners(names);
        readable = aboutPath && std::all_of(listed.begin(), listed.end(), isPackageName);
        if (readable)
            owners.insert(owners.end(), listed.begin(), listed.end());
    });
    if (!readable)
        return std::nullopt;
    return owners;
}

ProcessRunOptions packageStatus(const std::string& package)
{
    return command(AdministratorPlaces::dpkgQuery, {"--show", "--showformat=${db:Status-Status}", "--", package}, 60s);
}

ProcessRunOptions packageOwnerName(const std::string& package)
{
    return command(AdministratorPlaces::dpkgQuery, {"--show", "--showformat=${binary:Package}\n", "--", package}, 60s);
}

ProcessRunOptions packageFiles(const std::string& package)
{
    return command(AdministratorPlaces::dpkgQuery, {"--listfiles", "--", package}, 60s);
}

std::vector<std::string> parseListedPaths(std::string_view output)
{
    std::vector<std::string> paths;
    KernelFiles::forEachLine(output, [&](std::string_view line) {
        if (!line.empty() && line.front() == '/')
            paths.emplace_back(line);
    });
    return paths;
}

ProcessRunOptions packageConffiles(const std::string& package)
{
    return command(AdministratorPlaces::dpkgQuery, {"--show", "--showformat=${Conffiles}\n", "--", package}, 60s);
}

std::vector<std::string> parseConffiles(std::string_view output)
{
    std::vector<std::string> paths;
    KernelFiles::forEachLine(output, [&](std::string_view line) {
        line = trimmed(line);
        const std::string_view path = line.substr(0, line.find(' '));
        if (!path.empty() && path.front() == '/')
            paths.emplace_back(path);
    });
    return paths;
}

ProcessRunOptions everyPackagesConffiles()
{
    return command(AdministratorPlaces::dpkgQuery, {"--show", "--showformat=${binary:Package}\n${Conffiles}\n"}, 120s);
}

std::optional<std::vector<RecordedConffile>> parseConffileOwners(std::string_view output)
{
    std::vector<RecordedConffile> recorded;
    std::optional<std::string> package;
    bool readable = true;
    KernelFiles::forEachLine(output, [&](std::string_view line) {
        if (!readable || trimmed(line).empty())
            return;
        if (line.front() != ' ') {
            readable = isPackageName(line);
            package = std::string(line);
            return;
        }
        line = trimmed(line);
        const std::string_view path = line.substr(0, line.find(' '));
        readable = package.has_value();
        if (readable && path.front() == '/')
            recorded.push_back({*package, std::string(path)});
    });
    if (!readable)
        return std::nullopt;
    return recorded;
}

ProcessRunOptions simulateRemoval(const std::string& package)
{
    return AptSimulation::removal({package});
}

ProcessRunOptions removePackage(const std::string& package)
{
    return aptRun({"remove", "--yes", "--", package}, 3600s);
}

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

std::string withoutArchitecture(std::string_view package)
{
    return std::string(package.substr(0, package.find(':')));
}

std::string errorSummary(std::string_view errorOutput, const std::string& fallback)
{
    std::string_view chosen = trimmed(errorOutput);
    KernelFiles::forEachLine(errorOutput, [&](std::string_view line) {
        if (line.substr(0, 3) == "E: ")
            chosen = trimmed(line.substr(3));
    });
    std::string summary;
    for (const char c : chosen.substr(0, 300))
        summary += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
    return summary.empty() ? fallback : summary;
}

} // namespace PrivilegedHelperCommands
