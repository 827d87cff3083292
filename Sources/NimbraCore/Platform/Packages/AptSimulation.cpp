/*
 * Builds the command line, environment and time limit for apt-get and turns a simulated run's text
 * back into package names. removal() passes its arguments through aptRun(), which adds what every
 * run shares; parse() reads the output such a run prints. Nothing here starts a process or keeps
 * state between calls.
 */
#include "NimbraCore/Platform/Packages/AptSimulation.h"

#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"
#include "NimbraCore/Platform/Places/AdministratorPlaces.h"
#include "NimbraCore/Platform/Packages/DebianPackageName.h"

namespace AptSimulation {

using namespace std::chrono_literals;

ProcessEnvironment toolEnvironment()
{
    return {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}, {"LC_ALL", "C"}, {"DEBIAN_FRONTEND", "noninteractive"}};
}

// apt's configuration may ask every removal to take what nothing needs any more as well; this
// comes first, so an explicit --autoremove later on the line still wins.
ProcessRunOptions aptRun(std::vector<std::string> arguments, std::chrono::duration<double> timeout)
{
    arguments.insert(arguments.begin(), {"-o", "APT::Get::AutomaticRemove=false"});
    ProcessRunOptions options;
    options.executableURL = FileURL::fromNative(AdministratorPlaces::aptGet);
    options.arguments = std::move(arguments);
    options.environment = toolEnvironment();
    options.timeout = timeout;
    return options;
}

ProcessRunOptions removal(const std::vector<std::string>& packages)
{
    // The "--" ends the options, so a package name beginning with "-" cannot be taken for one.
    std::vector<std::string> arguments{"--simulate", "remove", "--"};
    arguments.insert(arguments.end(), packages.begin(), packages.end());
    return aptRun(std::move(arguments), 600s);
}

std::optional<Result> parse(std::string_view output)
{
    Result simulation;
    bool readable = true;
    KernelFiles::forEachLine(output, [&](std::string_view line) {
        // A line shorter than five characters gives a shorter word that matches nothing, so the
        // prefix removed below is there to remove.
        const std::string_view word = line.substr(0, 5);
        const bool removes = word == "Remv " || word == "Purg ";
        std::vector<std::string>* names = removes ? &simulation.removed : word == "Inst " ? &simulation.installed : nullptr;
        if (!names)
            return;
        line.remove_prefix(5);
        const std::string_view name = line.substr(0, line.find(' '));
        // One bad name spoils the whole answer: a list without it would understate what the run
        // does.
        readable = readable && DebianPackageName::isValid(name);
        names->emplace_back(name);
    });
    if (!readable)
        return std::nullopt;
    return simulation;
}

std::string aptSpelling(const std::string& name, const std::string& nativeArchitecture)
{
    const std::string suffix = ":" + nativeArchitecture;
    // The suffix must leave a name before it: "libfoo1:i386" on amd64 and a bare ":amd64" both
    // stay unchanged.
    return !nativeArchitecture.empty() && name.size() > suffix.size() && name.ends_with(suffix)
        ? name.substr(0, name.size() - suffix.size())
        : name;
}

} // namespace AptSimulation
