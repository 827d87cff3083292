#pragma once

#include "NimbraCore/CommandLineTools/CLIToolInvocation.h"
#include "NimbraCore/CommandLineTools/CLIToolLocations.h"
#include "NimbraCore/CommandLineTools/CLIToolRecord.h"
#include "NimbraCore/Platform/Processes/ProcessRunner.h"

// Every command line the package engines run: the listings of Homebrew and npm and the removal of
// one package through its own manager. Building a command is separate from running it, so the
// engines receive a runner and tests give them a fake one. Stateless; any thread.
//
// npm, pnpm and Bun run with their own folder at the front of PATH (a manager installed by a
// version manager needs its own node), then the login shell's PATH; Homebrew sees the login PATH.
namespace CLIToolCommands {

inline constexpr std::chrono::seconds brewTimeout{300};
inline constexpr std::chrono::seconds nodeManagerTimeout{120};
// Asking brew for its prefix is quick; a brew that hangs there is not worth waiting minutes for.
inline constexpr std::chrono::seconds brewPrefixTimeout{60};

// No auto-update, no hints, no automatic removal of dependencies: set on every brew command.
[[nodiscard]] const QMap<QString, QString>& brewEnvironment();
// A prefix inherited from the environment would send npm to another installation than the one listed.
[[nodiscard]] const QStringList& npmRemovedKeys();

// brew info --json=v2 --installed
[[nodiscard]] CLIToolInvocation brewListInvocation(const FileURL& brew);
// brew --prefix
[[nodiscard]] CLIToolInvocation brewPrefixInvocation(const FileURL& brew);
// npm root -g: the global folder of the user's own configuration (a prefix in ~/.npmrc).
[[nodiscard]] CLIToolInvocation npmRootInvocation(const FileURL& npm, const QString& loginPath);
// npm root -g --userconfig=/dev/null: the global folder npm has for every account (its built-in
// prefix or the one of /etc/npmrc), which a prefix of the user's own hides from the first.
[[nodiscard]] CLIToolInvocation npmSharedRootInvocation(const FileURL& npm, const QString& loginPath);
// npm ls -g --depth=0 --json --prefix=<prefix>
[[nodiscard]] CLIToolInvocation npmListInvocation(const FileURL& npm, const FileURL& prefix, const QString& loginPath);

// The removal of the record through the executable it was listed with: brew uninstall --formula,
// npm uninstall -g (with --prefix=<the record's prefix> when it has one), pnpm remove -g or bun
// remove -g, followed by the name as listed.
[[nodiscard]] CLIToolInvocation uninstallInvocation(const CLIToolRecord& record, const CLIToolLocations& locations,
                                                    const QString& loginPath);
// The removal as the confirmation shows it: the executable's file name and the arguments, joined by
// single spaces, unquoted ("brew uninstall --formula wget").
[[nodiscard]] QString displayCommand(const CLIToolRecord& record);

// Runs an invocation through `run` (the live process runner when empty) with the login shell's PATH
// injected before the invocation's own variables are set.
[[nodiscard]] CLIToolRunner liveRunner(ProcessRunFunction run = {});

} // namespace CLIToolCommands
