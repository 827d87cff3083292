#pragma once

#include "NimbraCore/Platform/Processes/ProcessRunner.h"
#include "NimbraCore/Models/Files/FileURL.h"

#include "NimbraCore/Platform/Packages/DpkgLock.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The root side of an administrator-approved run: what korvane-privileged-helper does once pkexec
// has started it as root. Arguments: --uid <the user's numeric id> --manifest <path> --sha256
// <the manifest's digest>. The user id is checked (decimal, an existing user, the one pkexec says
// asked) and never taken from the environment; the manifest is read only as written
// (PrivilegedManifestReader) and every line is checked again before anything happens. A target or
// a configuration item whose line names the entry the search found (device, inode and type) is
// left alone whole, answered "Changed since the scan; scan again to review it.", when another entry
// has its name by the time it would go; lines without one (parts an uninstall adds itself) keep
// the checks of type and owner.
//
// A manifest is refused whole, nothing of it done, when the parts of an application installed by
// hand would not all go, or when it names for the package manager (or to purge) a package of the
// base system, beside an installed application a package that is not installed, a name that fits
// more than one package, for one of the application's launchers a package whose launcher is another
// application's, without a launcher a package that may be an application, or as the holder of an
// application's program a package whose program none of the application's launchers starts
// (PrivilegedHelperBatch). dpkg's records are read as files, once per plan (PrivilegedPackageRecords).
//
// In order: services named by the manifest are stopped (system ones disabled, user ones stopped in
// the user's own service manager, run as that user, and disabled for everyone); removals run in
// index order, each answered by one result line on `out` as soon as it is done; the service
// managers reload; packages left in dpkg's config-files state are purged only when every removal
// went through, and only those the batch removed or whose configuration items it names; files a
// purged package owned are reported after the purge.
//
// Before its package manager starts, a package removal (and the purges) waits while another
// package manager holds dpkg's lock, as apt itself can, telling the user side who holds it
// (PrivilegedUninstallManifest's BUSY and READY lines); it gives up after packageManagerWait. The
// user cancels the run by leaving a "cancel" file in the manifest's folder (PrivilegedRunFolder):
// from then on no package manager starts, and its lines are answered as cancelled. One that runs
// already goes on to its end: dpkg ended in the middle of its work leaves packages half-configured.
//
// Tests give a fixture tree as the system root, their own runner and user database, and run it as
// the test user. Blocking; one run per call.
class PrivilegedRemovalHelper {
public:
    struct Environment {
        FileURL systemRoot;
        ProcessRunFunction runner;
        // The user pkexec ran us for (its PKEXEC_UID), when it says.
        std::optional<std::uint32_t> invokingUID;
        // The user's name in the password database; none when there is no such user.
        std::function<std::optional<std::string>(std::uint32_t)> userName;
        // Folders removals work in must belong to this user: the helper's own (root).
        std::uint32_t trustedOwner = 0;
        // Who holds dpkg's lock now (DpkgLock::holder); none when it is free. Unset: never held.
        std::function<std::optional<DpkgLock::Holder>()> packageManagerHolder{};
        // Sleeps between two looks at the lock; unset: the thread sleeps.
        std::function<void(std::chrono::milliseconds)> pause{};
        // How long a package removal waits for another package manager before it gives up.
        std::chrono::seconds packageManagerWait{600};

        [[nodiscard]] static Environment live();
    };

    // The exit status when the whole run was refused (the reason goes to the error stream). The
    // helper never ends with 126 or 127, which pkexec keeps for its own failures.
    static constexpr int refusedStatus = 2;

    explicit PrivilegedRemovalHelper(Environment environment);

    // 0 when the manifest was carried out (whatever each removal's result), refusedStatus otherwise.
    int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) const;

private:
    Environment environment_;
};
