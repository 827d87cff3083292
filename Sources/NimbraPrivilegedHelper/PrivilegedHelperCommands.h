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
// (unit names, package names, the user's name) before. dpkg's records are read as files
// (PrivilegedPackageRecords), not through a tool. Pure; callable from any thread.
namespace PrivilegedHelperCommands {

// Stops a system service now and keeps it from starting again.
[[nodiscard]] ProcessRunOptions stopSystemUnit(const std::string& unit);
// Stops a service in the user's own service manager, run as that user.
[[nodiscard]] ProcessRunOptions stopUserUnit(const std::string& userName, std::uint32_t uid, const std::string& unit);
// Disables a service that every user gets, for every user.
[[nodiscard]] ProcessRunOptions disableUserUnitForEveryone(const std::string& unit);
[[nodiscard]] ProcessRunOptions reloadSystemUnits();
[[nodiscard]] ProcessRunOptions reloadUserUnits(const std::string& userName, std::uint32_t uid);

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

// Names as a message lists them: "a, b, c", the first ten of more followed by " and <n> more", so
// that an answer of a plan with thousands of lines stays short.
[[nodiscard]] std::string namesList(const std::vector<std::string>& names);
// A package name without its architecture ("foo:amd64" -> "foo").
[[nodiscard]] std::string withoutArchitecture(std::string_view package);
// One line for the user from a tool's error output: its last "E: " line when there is one, else
// the text trimmed, with line breaks and tabs as blanks and at most 300 characters; `fallback`
// when nothing is left.
[[nodiscard]] std::string errorSummary(std::string_view errorOutput, const std::string& fallback);

} // namespace PrivilegedHelperCommands
