#pragma once

#include "NimbraCore/Platform/Processes/ProcessRunner.h"
#include "NimbraCore/Models/Cleanup/CleanupItemOutcome.h"
#include "NimbraCore/Models/Cleanup/OutcomeStatus.h"
#include "NimbraCore/Uninstaller/PrivilegedPlan/PrivilegedUninstallManifest.h"
#include "NimbraCore/Uninstaller/PrivilegedPlan/PrivilegedUninstallPlan.h"
#include "NimbraCore/Uninstaller/Removal/PrivilegedHelperLocator.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

// Carries out one PrivilegedUninstallPlan with administrator rights, approved once by the user:
// the actions are written as a manifest into a private folder ("nimbra-priv-" + UUID, mode 0700,
// in the temporary folder) and Korvane's own helper program runs through pkexec with the user's id,
// the manifest's path and its SHA-256. The helper checks the manifest and every target again as
// root and answers one line per removal; the outcomes come only from those lines.
//
// The approval may take as long as the user needs: the run has no time limit and is not stopped
// from this side, since a process running as root can no longer be signalled from here and its
// results are what counts. A dismissed or refused authorization is an outcome, never an error loop.
// The helper's answer is read as it comes: while the helper waits for another package manager to
// let go of dpkg's lock, the plan's watch hears who holds it (PackageManagerWatch), and the watch's
// stop leaves a cancel file in the run's folder (PrivilegedRunFolder), on which the helper starts
// no package manager any more.
//
// Stateless; each run has its own folder, deleted when the run returns. Blocking: call from a
// worker thread.
namespace PrivilegedUninstallRunner {

using Executor = std::function<std::vector<CleanupItemOutcome>(const PrivilegedUninstallPlan&)>;

// One removal of a run. Its position in the removal list is its index in the manifest and in the
// helper's answer: the bundle first when the plan removes it, then the application's parts, then
// the targets in order, then the configuration items the purges take, then the packages only the
// application needs, then the packages approved to go with it.
struct PrivilegedRemoval {
    std::optional<QUuid> id; // the leftover's id; none for the bundle
    QString name;
    FileURL url;
    std::int64_t bytes = 0; // the size its search measured; 0 where the plan holds none (the bundle)
    // The entry the search found (AppLeftoverItem::identity): the helper leaves another entry by the
    // name alone. None for the bundle and for parts an uninstall adds itself.
    std::optional<ItemIdentity> identity;
};

// What a run needs from the system.
struct Environment {
    ProcessRunFunction runner;                                 // runs pkexec
    std::function<PrivilegedHelperLocator::Lookup()> locateHelper;
    FileURL temporaryFolder;                                   // where the run's folder is made
    std::uint32_t userID = 0;                                  // handed to the helper
    // Runs pkexec handing its output over as it comes; unset, runner runs it and the watch hears
    // nothing.
    ProcessStreamFunction streamRunner{};

    // The process runner, the helper beside this program, the temporary folder of this session
    // ($TMPDIR when absolute, else /tmp), the real user id and the streaming process runner.
    [[nodiscard]] static Environment live();
};

// Messages of whole-run results.
inline constexpr const char* refusedManifestMessage = "Refused unsafe path in privileged manifest.";
inline constexpr const char* cancelledMessage = "Administrator authorization was cancelled.";
// pkexec could not ask: no authentication agent runs in the session, or the authority (polkit on
// the system bus) cannot be reached. The second form is for a run that removes a package.
inline constexpr const char* cannotAskMessage =
    "Administrator approval could not be asked for. Start your desktop's authentication agent, then try again.";
inline constexpr const char* cannotAskForPackageMessage =
    "Administrator approval could not be asked for. Start your desktop's authentication agent and try again, "
    "or remove the package with the system's package tool.";
inline constexpr const char* incompleteMessage = "Administrator removal did not complete.";
// An item that was no longer there when the helper came to it.
inline constexpr const char* alreadyGoneMessage = "Already gone.";
inline constexpr const char* trashNotPossibleMessage =
    "Cannot be moved to the Trash: it needs administrator rights, which delete permanently.";

[[nodiscard]] Executor live();
[[nodiscard]] std::vector<CleanupItemOutcome> runLive(const PrivilegedUninstallPlan& plan);
// One outcome per removal in list order; none when the plan removes and purges nothing.
[[nodiscard]] std::vector<CleanupItemOutcome> run(const PrivilegedUninstallPlan& plan, const Environment& environment);

[[nodiscard]] std::vector<PrivilegedRemoval> removals(const PrivilegedUninstallPlan& plan);
// The manifest, with each target's type and owner as seen now and the identity its search found;
// none (refused) when a path is not absolute or holds a tab, line break or NUL, when an identity
// cannot be written (no inode, no known type), when the bundle's package name or the name of a
// package only it needs or approved to go with it is not valid for its manager (or there is no
// bundle package for it to go with: a Debian one for those approved), or when nothing at all is
// left to write. Purges of names that are not Debian package names are left out. A name that is
// not valid (PrivilegedUninstallManifest::invalidPackageName) goes to invalidName when given.
// A bundle deleted by path is left out unless the plan asks for permanent removal.
[[nodiscard]] std::optional<PrivilegedUninstallManifest> buildManifest(const PrivilegedUninstallPlan& plan,
                                                                       const std::vector<PrivilegedRemoval>& removals,
                                                                       std::string* invalidName = nullptr);
// The helper's answer turned into one outcome per removal; a removal without an answer fails with
// missingMessage. A removal that failed part way counts the bytes the helper says went (none from a
// helper that does not say), within its measured size; one that went whole counts its measured
// size, or where the plan holds none, what the helper counted.
[[nodiscard]] std::vector<CleanupItemOutcome> parseOutcomes(const QString& output,
                                                            const std::vector<PrivilegedRemoval>& removals,
                                                            const QString& missingMessage = QString::fromLatin1(incompleteMessage));
[[nodiscard]] std::vector<CleanupItemOutcome> uniformOutcomes(const std::vector<PrivilegedRemoval>& removals,
                                                              OutcomeStatus status, const QString& message);

// Whether a failed removal failed for lack of rights (EACCES or EPERM), looking through nested
// exceptions for the underlying error.
[[nodiscard]] bool isPermissionError(const std::exception& error);
[[nodiscard]] bool isPermissionError(const std::exception_ptr& error);
// A Debian package name, as purges need.
[[nodiscard]] bool isSafePkgID(const QString& name);

} // namespace PrivilegedUninstallRunner
