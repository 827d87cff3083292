#pragma once

#include "NimbraCore/Platform/Processes/ProcessRunner.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// apt's own answer to what a removal would do, asked without changing anything: the command lines
// and the reading of "apt-get --simulate". Both sides use it: the user side to show what a removal
// takes before it is approved (a simulation needs no administrator rights), the administrator helper
// to check again right before it removes. Pure; any thread.
namespace AptSimulation {

// The environment the package tools run in: a fixed search path, untranslated answers, no questions.
[[nodiscard]] ProcessEnvironment toolEnvironment();
// apt-get by its fixed path with these arguments, in toolEnvironment. Every run is given
// APT::Get::AutomaticRemove=false first, so that apt's configuration never makes a run take what
// nobody asked for; a run that is to take what nothing needs says so after it ("--autoremove").
[[nodiscard]] ProcessRunOptions aptRun(std::vector<std::string> arguments, std::chrono::duration<double> timeout);
// The simulated removal of exactly these packages in one run, nothing removed automatically besides.
[[nodiscard]] ProcessRunOptions removal(const std::vector<std::string>& packages);

// What a simulated run would do, with the packages as apt writes them (with an architecture or
// without): those it removes ("Remv name [version]", or "Purg name [version]" where the
// administrator set APT::Get::Purge) and those it installs ("Inst name ..."), in apt's order.
struct Result {
    std::vector<std::string> removed;
    std::vector<std::string> installed;

    friend bool operator==(const Result&, const Result&) = default;
};
// None when such a line names no Debian package name. Other lines (apt's notes) are passed over.
[[nodiscard]] std::optional<Result> parse(std::string_view output);

// apt names a package of the system's own architecture without it: "libfoo1:amd64" on amd64 is
// "libfoo1".
[[nodiscard]] std::string aptSpelling(const std::string& name, const std::string& nativeArchitecture);

} // namespace AptSimulation
