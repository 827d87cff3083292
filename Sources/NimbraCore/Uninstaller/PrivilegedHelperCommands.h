#pragma once

#include "NimbraCore/Infrastructure/ProcessRunner.h"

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
// The owners dpkg-query names for exactly this path ("a, b:amd64: /p"; "diversion by c to: /p").
[[nodiscard]] std::vector<std::string> parseOwners(std::string_view output, std::string_view path);

// dpkg's status word of a package: "installed", "config-files", "not-installed" ...
[[nodiscard]] ProcessRunOptions packageStatus(const std::string& package);
[[nodiscard]] ProcessRunOptions simulateRemoval(const std::string& package);
// The packages a simulated removal would remove ("Remv name [version]"), without architecture.
[[nodiscard]] std::vector<std::string> parseSimulatedRemovals(std::string_view output);
[[nodiscard]] ProcessRunOptions removePackage(const std::string& package);
[[nodiscard]] ProcessRunOptions purgePackage(const std::string& package);
[[nodiscard]] ProcessRunOptions removeSnap(const std::string& snap);

// A package name without its architecture ("foo:amd64" -> "foo").
[[nodiscard]] std::string withoutArchitecture(std::string_view package);
// One line for the user from a tool's error output: its last "E: " line when there is one, else
// the text trimmed, with line breaks and tabs as blanks and at most 300 characters; `fallback`
// when nothing is left.
[[nodiscard]] std::string errorSummary(std::string_view errorOutput, const std::string& fallback);

} // namespace PrivilegedHelperCommands
