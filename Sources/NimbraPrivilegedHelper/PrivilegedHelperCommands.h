#pragma once

#include "NimbraCore/Platform/Processes/ProcessRunner.h"
#include "NimbraCore/Platform/Packages/AptSimulation.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The command lines the root-side helper runs, each tool by its fixed path with separate
// arguments, and the parsers of their answers. Names reaching these functions were checked
// (unit names, package names, the user's name) before; paths go to dpkg-query escaped so that they
// are looked up literally. Pure; callable from any thread.
namespace PrivilegedHelperCommands {

// Stops a system service now and keeps it from starting again.
[[nodiscard]] ProcessRunOptions stopSystemUnit(const std::string& unit);
// Stops a service in the user's own service manager, run as that user.
[[nodiscard]] ProcessRunOptions stopUserUnit(const std::string& userName, std::uint32_t uid, const std::string& unit);
// Disables a service that every user gets, for every user.
[[nodiscard]] ProcessRunOptions disableUserUnitForEveryone(const std::string& unit);
[[nodiscard]] ProcessRunOptions reloadSystemUnits();
[[nodiscard]] ProcessRunOptions reloadUserUnits(const std::string& userName, std::uint32_t uid);

// The packages that list this exact path; output by dpkg-query's search.
[[nodiscard]] ProcessRunOptions packagesOwning(const std::string& path);
// A path as a dpkg-query search pattern that matches only itself: "*?[\" escaped.
[[nodiscard]] std::string literalSearchPattern(const std::string& path);
// The owners dpkg-query's search names for exactly this path: "a, b:amd64: /p" and "diversion by
// c from: /p" (or "to:"); lines of "local diversion" name no package, and a diversion line may be
// about the other path of its diversion. None when any line is not of these forms or names a
// package that is not a Debian package name (a name never holds a blank, ": " or a control
// character), or when a line of owners is about another path.
[[nodiscard]] std::optional<std::vector<std::string>> parseOwners(std::string_view output, std::string_view path);

// dpkg's status word of a package: "installed", "config-files", "not-installed" ...
[[nodiscard]] ProcessRunOptions packageStatus(const std::string& package);
// The package's name as dpkg's search writes its owners: with the architecture where the name
// alone would not tell which package it is ("libc6:amd64", "xterm:i386"), else without ("xterm").
[[nodiscard]] ProcessRunOptions packageOwnerName(const std::string& package);
// The paths dpkg records as the package's, one a line (among lines about diversions).
[[nodiscard]] ProcessRunOptions packageFiles(const std::string& package);
// The absolute paths of that answer.
[[nodiscard]] std::vector<std::string> parseListedPaths(std::string_view output);
// The configuration files dpkg records for the package, one " <path> <digest>[ <flag>...]" a line.
[[nodiscard]] ProcessRunOptions packageConffiles(const std::string& package);
// The absolute paths of that answer.
[[nodiscard]] std::vector<std::string> parseConffiles(std::string_view output);
// The configuration files of every package dpkg records (installed or left with its configuration):
// each package's name as dpkg names owners on a line of its own, then its files as above.
[[nodiscard]] ProcessRunOptions everyPackagesConffiles();
struct RecordedConffile {
    std::string package;
    std::string path;

    friend bool operator==(const RecordedConffile&, const RecordedConffile&) = default;
};
// That answer as one entry per file; none when a name line holds no Debian package name or a file
// line comes before any name.
[[nodiscard]] std::optional<std::vector<RecordedConffile>> parseConffileOwners(std::string_view output);

// Every apt run is an AptSimulation::aptRun: apt's configuration never makes it take what nobody
// asked for; a run that is to take what nothing needs says so after it.
[[nodiscard]] ProcessRunOptions simulateRemoval(const std::string& package);
// What a simulated run would do (AptSimulation::parse reads it).
using Simulation = AptSimulation::Result;
[[nodiscard]] ProcessRunOptions removePackage(const std::string& package);
// What apt's autoremove would also take once the packages are gone (with what it would take anyway).
[[nodiscard]] ProcessRunOptions simulateAutoRemoval(const std::vector<std::string>& packages);
// What apt's autoremove would take now, with nothing else removed.
[[nodiscard]] ProcessRunOptions simulateAutoRemovalNow();
// The removal of exactly these packages in one run, nothing removed automatically besides.
[[nodiscard]] ProcessRunOptions simulateRemovals(const std::vector<std::string>& packages);
[[nodiscard]] ProcessRunOptions removePackages(const std::vector<std::string>& packages);
// dpkg's architecture of this system: apt names its packages without it.
[[nodiscard]] ProcessRunOptions nativeArchitecture();
[[nodiscard]] ProcessRunOptions purgePackage(const std::string& package);
[[nodiscard]] ProcessRunOptions removeSnap(const std::string& snap);
[[nodiscard]] ProcessRunOptions removeSnaps(const std::vector<std::string>& snaps);

// A package name without its architecture ("foo:amd64" -> "foo").
[[nodiscard]] std::string withoutArchitecture(std::string_view package);
// One line for the user from a tool's error output: its last "E: " line when there is one, else
// the text trimmed, with line breaks and tabs as blanks and at most 300 characters; `fallback`
// when nothing is left.
[[nodiscard]] std::string errorSummary(std::string_view errorOutput, const std::string& fallback);

} // namespace PrivilegedHelperCommands
