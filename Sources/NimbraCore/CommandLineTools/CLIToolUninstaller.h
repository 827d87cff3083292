#pragma once

#include "NimbraCore/CommandLineTools/CLIToolInvocation.h"
#include "NimbraCore/CommandLineTools/CLIToolLocations.h"
#include "NimbraCore/CommandLineTools/CLIToolScanResult.h"
#include "NimbraCore/Models/Cleanup/CleanupItemOutcome.h"
#include "NimbraCore/Models/Scanning/ScanFunctionTypes.h"
#include "NimbraCore/Models/Applications/AppLeftoverItem.h"

#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

class CLIToolScanner;

// Removes one globally installed package through its own package manager, then the leftovers the
// user chose for it. Before running anything it lists the manager again and refuses a package that
// is locked, gone, changed since it was listed or served by an untrusted executable; after the
// manager's command it lists once more and counts the package removed only when it is no longer
// listed. Only then are the leftovers removed, each through the safety policy.
//
// uninstall runs one call at a time (a private mutex) and blocks: call it from a worker thread.
class CLIToolUninstaller {
public:
    // A fresh listing of one manager (sizes need not be measured).
    using Rescan = std::function<CLIToolScanResult(CLIToolManager, std::stop_token)>;
    using LoginPathSource = std::function<QString()>;
    // Whether an executable may be run.
    using TrustCheck = std::function<bool(const FileURL&)>;

    CLIToolUninstaller(CLIToolLocations locations, CLIToolRunner runner, Rescan rescan, LoginPathSource loginPath,
                       TrustCheck isTrusted, TrashFunction trash);

    // The package's outcome first (no candidate id, its install folder as url, its listed size when
    // removed, the command's output as details when the command failed), then exactly one outcome
    // per leftover in the given order, carrying the leftover's id.
    // When the package is not removed, every leftover is skipped with "Not attempted: " and the
    // package's message. permanently concerns the leftovers only. Never throws. Stop is checked
    // before the command (skipped "Cancelled"), during it (the command is ended: failed
    // "Cancelled"), and before each leftover (that and every later one skipped "Cancelled").
    [[nodiscard]] std::vector<CleanupItemOutcome> uninstall(const CLIToolRecord& record,
                                                            const std::vector<AppLeftoverItem>& leftovers,
                                                            bool permanently, std::stop_token stop = {});

    // The trimmed standard error, at most its first 600 characters, or "Command exited with code N"
    // when it is empty: a tool's own words as the message.
    [[nodiscard]] static QString failureMessage(const ProcessOutput& output);
    // The one line of a removal command that failed, which the interface translates:
    // "<manager> could not remove the package: permission denied." when its output says it was
    // refused (EACCES, EPERM, "permission denied"), else "<manager> could not remove the package
    // (exit code N)."; what it printed goes to failureDetails.
    [[nodiscard]] static QString failureLine(const ProcessOutput& output, CLIToolManager manager);
    // Standard error then standard output, each trimmed, at most their first 16,000 characters;
    // none when the command printed nothing.
    [[nodiscard]] static std::optional<QString> failureDetails(const ProcessOutput& output);
    [[nodiscard]] static TrustCheck liveIsTrusted();
    // Re-lists through the scanner without measuring sizes.
    [[nodiscard]] static Rescan rescanThrough(std::shared_ptr<const CLIToolScanner> scanner);

private:
    struct Verdict {
        OutcomeStatus status;
        QString message;
        std::optional<QString> details = std::nullopt;
    };

    // The refusal or failure that ends the run before the package is confirmed removed, if any.
    [[nodiscard]] std::optional<Verdict> removePackage(const CLIToolRecord& record, std::stop_token stop);
    [[nodiscard]] std::optional<Verdict> runRemoval(const CLIToolRecord& current, std::stop_token stop);
    [[nodiscard]] std::optional<Verdict> confirmRemoval(const CLIToolRecord& record, const CLIToolRecord& current,
                                                        std::stop_token stop);
    [[nodiscard]] CleanupItemOutcome removeLeftover(const AppLeftoverItem& item, const QString& toolName,
                                                    bool permanently, std::stop_token stop) const;

    CLIToolLocations locations_;
    CLIToolRunner runner_;
    Rescan rescan_;
    LoginPathSource loginPath_;
    TrustCheck isTrusted_;
    TrashFunction trash_;
    std::mutex mutex_;
};
