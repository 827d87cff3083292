/*
 * Describes runs of systemctl, dpkg-query, apt-get, dpkg and snap, and turns what such tools print
 * into lists and short texts. Nothing here starts a process: the public builders go through
 * command, those for a user's service manager by way of asUser, and return options for the caller
 * to run. Two parsers belong to builders: parseOwners reads the answer to packagesOwning, and
 * parseSimulatedRemovals the answer to simulateRemoval. No state is kept between calls.
 */
#include "NimbraCore/Uninstaller/PrivilegedHelperCommands.h"

#include "NimbraCore/Platform/AdministratorPlaces.h"
#include "NimbraCore/Platform/KernelFiles.h"

namespace PrivilegedHelperCommands {

namespace {

using namespace std::chrono_literals;

// Tools read no settings of the invoking user's environment and answer in untranslated English.
ProcessEnvironment rootEnvironment()
{
    return {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}, {"LC_ALL", "C"}, {"DEBIAN_FRONTEND", "noninteractive"}};
}

ProcessRunOptions command(const char* tool, std::vector<std::string> arguments, std::chrono::duration<double> timeout)
{
    ProcessRunOptions options;
    options.executableURL = FileURL::fromNative(tool);
    options.arguments = std::move(arguments);
    options.environment = rootEnvironment();
    options.timeout = timeout;
    return options;
}

ProcessRunOptions asUser(const std::string& userName, std::uint32_t uid, std::vector<std::string> systemctlArguments)
{
    // runuser takes what follows "--" as the command to run, which gives for example: runuser -u
    // alice -- systemctl --user daemon-reload.
    std::vector<std::string> arguments{"-u", userName, "--", AdministratorPlaces::systemctl};
    arguments.insert(arguments.end(), systemctlArguments.begin(), systemctlArguments.end());
    // The dereference below relies on command having filled in the environment. systemctl --user
    // finds the user's manager through XDG_RUNTIME_DIR; for uid 1000 that is the prefix followed
    // by "1000".
    ProcessRunOptions options = command(AdministratorPlaces::runuser, std::move(arguments), 30s);
    (*options.environment)["XDG_RUNTIME_DIR"] = AdministratorPlaces::userRuntimeFolderPrefix + std::to_string(uid);
    return options;
}

std::string_view trimmed(std::string_view text)
{
    return KernelFiles::trimmed(text);
}

} // namespace

ProcessRunOptions stopSystemUnit(const std::string& unit)
{
    // The "--" ends option parsing, so what follows is read as a unit name even with a leading
    // dash.
    return command(AdministratorPlaces::systemctl, {"disable", "--now", "--", unit}, 120s);
}

ProcessRunOptions stopUserUnit(const std::string& userName, std::uint32_t uid, const std::string& unit)
{
    return asUser(userName, uid, {"--user", "stop", "--", unit});
}

ProcessRunOptions disableUserUnitForEveryone(const std::string& unit)
{
    // This changes enablement only; instances already running go on until stopUserUnit stops them.
    return command(AdministratorPlaces::systemctl, {"--global", "disable", "--", unit}, 30s);
}

ProcessRunOptions reloadSystemUnits()
{
    // systemd keeps unit files in memory and notices removed or changed ones only after this.
    return command(AdministratorPlaces::systemctl, {"daemon-reload"}, 120s);
}

ProcessRunOptions reloadUserUnits(const std::string& userName, std::uint32_t uid)
{
    return asUser(userName, uid, {"--user", "daemon-reload"});
}

ProcessRunOptions packagesOwning(const std::string& path)
{
    // dpkg-query takes the argument of --search as a shell-style pattern, hence the escaping.
    return command(AdministratorPlaces::dpkgQuery, {"--search", "--", literalSearchPattern(path)}, 60s);
}

std::string literalSearchPattern(const std::string& path)
{
    std::string pattern;
    for (const char c : path) {
        // "/opt/a[1]*" becomes "/opt/a\[1]\*"; a closing bracket needs no escape once the opening
        // one is literal.
        if (c == '*' || c == '?' || c == '[' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

std::vector<std::string> parseOwners(std::string_view output, std::string_view path)
{
    std::vector<std::string> owners;
    // Lines are matched from their end, so colons in architectures or in the path itself do no
    // harm: "a, b:amd64: /p" leaves "a, b:amd64" for path "/p".
    const std::string ending = ": " + std::string(path);
    KernelFiles::forEachLine(output, [&](std::string_view line) {
        if (line.size() <= ending.size() || line.substr(line.size() - ending.size()) != ending)
            return;
        std::string_view names = line.substr(0, line.size() - ending.size());
        // "diversion by c to" loses its 13 leading characters and is cut at the next blank,
        // leaving "c".
        if (names.substr(0, 13) == "diversion by ") {
            names.remove_prefix(13);
            names = names.substr(0, names.find(' '));
        }
        // Takes one name per round; the last has no comma and ends the loop. Architectures stay on
        // the names, and empty names are dropped.
        while (!names.empty()) {
            const std::size_t comma = names.find(',');
            const std::string_view name = trimmed(names.substr(0, comma));
            if (!name.empty())
                owners.emplace_back(name);
            if (comma == std::string_view::npos)
                break;
            names.remove_prefix(comma + 1);
        }
    });
    return owners;
}

ProcessRunOptions packageStatus(const std::string& package)
{
    // The ${...} is expanded by dpkg-query itself, and without a newline in the format the output
    // is the bare word.
    return command(AdministratorPlaces::dpkgQuery, {"--show", "--showformat=${db:Status-Status}", "--", package}, 60s);
}

ProcessRunOptions simulateRemoval(const std::string& package)
{
    return command(AdministratorPlaces::aptGet, {"--simulate", "remove", "--", package}, 600s);
}

std::vector<std::string> parseSimulatedRemovals(std::string_view output)
{
    std::vector<std::string> removed;
    KernelFiles::forEachLine(output, [&](std::string_view line) {
        if (line.substr(0, 5) != "Remv ")
            return;
        line.remove_prefix(5);
        // "Remv foo:amd64 [1.0]" gives "foo"; without a blank the whole rest of the line is the
        // name.
        removed.push_back(withoutArchitecture(line.substr(0, line.find(' '))));
    });
    return removed;
}

ProcessRunOptions removePackage(const std::string& package)
{
    return command(AdministratorPlaces::aptGet, {"remove", "--yes", "--", package}, 3600s);
}

ProcessRunOptions purgePackage(const std::string& package)
{
    // dpkg works on the named package alone, and --purge also deletes the configuration files that
    // a plain removal leaves behind.
    return command(AdministratorPlaces::dpkg, {"--purge", "--", package}, 1800s);
}

ProcessRunOptions removeSnap(const std::string& snap)
{
    return command(AdministratorPlaces::snap, {"remove", snap}, 3600s);
}

std::string withoutArchitecture(std::string_view package)
{
    return std::string(package.substr(0, package.find(':')));
}

std::string errorSummary(std::string_view errorOutput, const std::string& fallback)
{
    std::string_view chosen = trimmed(errorOutput);
    // Each further "E: " line overwrites the choice, so the last one wins; if it is empty after
    // its prefix, the fallback is used.
    KernelFiles::forEachLine(errorOutput, [&](std::string_view line) {
        if (line.substr(0, 3) == "E: ")
            chosen = trimmed(line.substr(3));
    });
    std::string summary;
    // Without an "E: " line the chosen text can span several lines, so line breaks have to be
    // replaced here.
    for (const char c : chosen.substr(0, 300))
        summary += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
    return summary.empty() ? fallback : summary;
}

} // namespace PrivilegedHelperCommands
