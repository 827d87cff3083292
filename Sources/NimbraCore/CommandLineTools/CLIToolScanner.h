#pragma once

#include "NimbraCore/CommandLineTools/CLIToolInvocation.h"
#include "NimbraCore/CommandLineTools/CLIToolLocations.h"
#include "NimbraCore/CommandLineTools/CLIToolManifestScanner.h"
#include "NimbraCore/CommandLineTools/CLIToolScanResult.h"

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

// Lists the packages installed globally through Homebrew (formulae), npm, pnpm and Bun as records
// with versions, commands, install folders, sizes, dependents and lock reasons. Homebrew and npm
// are asked through their own listing commands; pnpm and Bun are read from their global manifests.
//
// Keeps no state between calls: every operation may run on any worker thread, concurrently with
// the others (the uninstaller re-lists through the same scanner). Operations block and never throw;
// every failure of a listing becomes a warning and clears listingSucceeded, and the records read
// before it stay. Stopping ends a running tool (its listing then fails) and the size measurements
// not yet started (those records keep 0). A package whose removal would have to change a folder
// this user may not change (its global folder, its own folder, npm's command folder, Homebrew's
// Cellar) is locked with CLIToolProtectionRules::unchangeableFolderReason, unless another reason
// locks it already.
class LoginShellPathResolver;

class CLIToolScanner {
public:
    // Every executable of the manager on the login shell's PATH, in PATH order.
    using ExecutableResolver = std::function<std::vector<FileURL>(CLIToolManager)>;
    using LoginPathSource = std::function<QString()>;
    // The file name of the user's login shell ("zsh"), or none.
    using LoginShellSource = std::function<std::optional<QString>()>;
    // True when this user is refused adding and removing the folder's entries (a missing folder is
    // not refused).
    using UnchangeableCheck = std::function<bool(const FileURL&)>;

    // Folders measured at once per manager.
    static constexpr size_t measuringBatch = 8;

    CLIToolScanner(CLIToolLocations locations, CLIToolRunner runner, ExecutableResolver resolveExecutables,
                   LoginPathSource loginPath, LoginShellSource loginShell,
                   UnchangeableCheck isUnchangeable = liveUnchangeableCheck());

    // The four managers listed side by side, sizes measured: records sorted by name in plain text
    // order (equal names by manager: brew, bun, npm, pnpm), warnings manager by manager.
    [[nodiscard]] CLIToolScanResult scanAll(std::stop_token stop = {}) const;
    // One manager, sorted by name. A manager with no executable gives the empty result: not
    // installed is no failure. Only the first brew is listed; every npm is, once per global folder.
    [[nodiscard]] CLIToolScanResult scan(CLIToolManager manager, bool measuresSizes, std::stop_token stop = {}) const;

    // The names of the folder's entries that do not begin with ".", in plain text order.
    [[nodiscard]] static QStringList binaryNames(const FileURL& folder);

    // The trusted executables along the login shell's PATH (of the shared resolver when none is
    // given; a given one must outlive the function); for brew also the bin/brew of the locations'
    // Homebrew prefixes that the PATH did not already lead to, after those.
    [[nodiscard]] static ExecutableResolver liveExecutables(const CLIToolLocations& locations,
                                                            LoginShellPathResolver* resolver = nullptr);
    [[nodiscard]] static LoginPathSource liveLoginPath();
    // From the password database.
    [[nodiscard]] static LoginShellSource liveLoginShell();
    // The effective user's write and search permission, as the kernel decides it (read-only file
    // systems included).
    [[nodiscard]] static UnchangeableCheck liveUnchangeableCheck();

private:
    using Output = CLIToolManifestScanner::Output;

    [[nodiscard]] Output listing(CLIToolManager manager, const std::vector<FileURL>& executables,
                                 std::stop_token stop) const;
    [[nodiscard]] Output scanBrew(const FileURL& brew, std::stop_token stop) const;
    [[nodiscard]] Output scanNpm(const std::vector<FileURL>& executables, std::stop_token stop) const;
    // A global folder npm named: root with links resolved, and the prefix npm was given (root is
    // <prefix>/lib/node_modules).
    struct NpmGlobalFolder {
        FileURL root;
        FileURL prefix;
    };
    // The global folder the root query names; none after a warning when it fails.
    [[nodiscard]] std::optional<NpmGlobalFolder> npmGlobalFolder(const CLIToolInvocation& query, Output& into,
                                                                 std::stop_token stop) const;
    // The packages of one global folder; none after a warning when its listing fails.
    [[nodiscard]] std::vector<CLIToolDraft> npmRootListing(const FileURL& npm, const NpmGlobalFolder& folder,
                                                           const QString& loginPath, Output& into,
                                                           std::stop_token stop) const;
    // The folder brew installs into: brew's own layout, else what brew says, else the folder above
    // the one that holds brew.
    [[nodiscard]] FileURL homebrewPrefix(const FileURL& brew, std::stop_token stop) const;
    // The command's standard output, or none after adding the warning and clearing the flag.
    [[nodiscard]] std::optional<QString> listingOutput(const CLIToolInvocation& invocation, const QString& label,
                                                       Output& into, bool acceptsFailureExit,
                                                       std::stop_token stop) const;
    [[nodiscard]] static std::vector<CLIToolRecord> measured(const std::vector<CLIToolDraft>& drafts, bool measuring,
                                                             std::stop_token stop);
    // Locks the draft, when nothing locks it yet, if one of the folders its removal changes is refused.
    void lockWhereUnchangeable(CLIToolDraft& draft, const std::vector<FileURL>& changedFolders) const;
    void lockUnchangeableGlobalFolders(std::vector<CLIToolDraft>& drafts, const std::vector<FileURL>& folders) const;

    CLIToolLocations locations_;
    CLIToolRunner runner_;
    ExecutableResolver resolveExecutables_;
    LoginPathSource loginPath_;
    LoginShellSource loginShell_;
    UnchangeableCheck isUnchangeable_;
};
