#pragma once

#include "NimbraCore/Models/Files/ItemIdentity.h"
#include "NimbraCore/Platform/Packages/DpkgLock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The list of actions of one administrator-approved batch, as written by the user side into
// "manifest.tsv" and read back by the root-side helper, and the helper's result lines.
//
// One action a line, every line ended by a line feed, fields separated by single tabs: the index
// of the removal the line reports on (0 for lines that report nothing), the action, then the
// action's fields, which hold no tab, line feed, carriage return or NUL:
//   STOP_SYSTEM_UNIT  path of a unit file in the system's unit folder
//   STOP_USER_UNIT    path of a unit file in the folder of services every user gets
//   REMOVE            path, the entry's type when it was chosen (file, folder, link, other,
//                     missing, unknown), the owner's numeric user id, the identity of the entry the
//                     search found (see identityField). Beside a REMOVE_PACKAGE line, carried out
//                     only once that line's package went (or was gone): where it was refused or
//                     failed, the application stays and so does this (notAttemptedMessage)
//   REMOVE_PART       the fields of REMOVE: one of the parts of an application installed by hand
//                     (its folder, its image, its desktop entry deleted by path). Every REMOVE_PART
//                     line is checked before any line is carried out: when one would be refused, no
//                     line of the manifest is, and each answers SKIP with partsRefusedPrefix, the
//                     refused part's path and why
//   REMOVE_PACKAGE    manager (deb, snap), package name, path of the application's desktop entry.
//                     A Debian package name on any line is matched to dpkg's record with its
//                     architecture qualifier read as dpkg and apt read it ("foo:amd64" of a package
//                     for every architecture is "foo"), and the helper then names the package as
//                     dpkg does; where this line's package is gone, nothing of the plan runs and
//                     each package line answers whether its package is gone too
//   PURGE             Debian package name; carried out only for a package a REMOVE_PACKAGE line of
//                     the same name removed, or one whose recorded configuration files a REMOVE or
//                     PURGED_FILE line names (one of the files itself, or the package's own folder of
//                     them: every configuration file dpkg records in it is the package's)
//   PURGED_FILE       path of a configuration item strictly below /etc that only a purge of its
//                     package takes away (never a folder many packages share, nor the base system's
//                     own), the identity of the entry the search found; nothing acts on it, the
//                     answer tells whether it is gone after the purges
//   REMOVE_DEPENDENCY manager (deb, snap), package name: a package only the application of the
//                     REMOVE_PACKAGE line of the same manager needs, removed in that package
//                     manager's one run with it, and only when the helper finds again that it is
//                     automatically installed and that nothing else needs it; a Debian package
//                     only where nothing of it is an application, as on a REMOVE_WITH line of
//                     "none"
//   REMOVE_WITH       manager (deb), package name, path of a launcher or "none": a Debian package
//                     the user approved to go in the one apt run of the REMOVE_PACKAGE line: one
//                     that installs the launcher named (an application whose own package holds none
//                     of its launchers goes through the packages that do), only while that launcher
//                     is one of the application's as the list of applications groups them
//                     (LauncherApplicationPackage names the REMOVE_PACKAGE line's package for it,
//                     read from dpkg's status and the launcher as root keeps it); one apt removes
//                     along with those packages because it needs them, which installs the launcher
//                     named of another application that then goes too (only where apt takes it
//                     along, and every application whose launcher it installs is one the plan
//                     names so); or one apt removes along that installs no launcher of an
//                     application ("none": no launcher the menu shows at any depth of a folder of
//                     launchers, and no maintainer script that names such a folder or a tool that
//                     writes launchers there); the run goes only when apt would remove no package
//                     besides the approved ones
//   REMOVE_PROGRAM    manager (deb), package name, path of a program: a Debian package the user
//                     approved to go in that same run because it holds the program the
//                     application's launchers start (a metapackage's launcher runs another
//                     package's program); asked for by name like a launcher's package, and only
//                     while that path is what a launcher of the application starts, as the helper
//                     finds it from files only the administrator can change (never past a link no
//                     package records: an alternative, an administrator's link), dpkg records it as
//                     the package's, and the package installs no launcher of its own
// A package of the base system (essential, required, important or protected) on a REMOVE_PACKAGE,
// REMOVE_WITH, REMOVE_PROGRAM, REMOVE_DEPENDENCY or PURGE line, a REMOVE_WITH or REMOVE_DEPENDENCY
// line not as above, a
// REMOVE_PROGRAM line whose program is not so, a package line beside an installed application that
// names a package that is not installed, a name that fits more than one package, or package lines
// to go with more than one Debian package's application, refuses the whole manifest before anything
// is done: every line answers SKIP with packageRefusedPrefix. The REMOVE_PACKAGE line's launcher may be
// one a package of the base system installs for the application, which then stays with it.
// Removal indexes are unique. The helper answers one line per removal:
//   OK <index> removed | OK <index> already | SKIP <index> <reason> | ERR <index> <reason>
// where SKIP means it refused before touching anything (or a purge that went through kept what its
// package did not install) and ERR that an attempt failed. Right before the answer of a REMOVE line
// that freed anything, whole or before it failed part way, comes
//   FREED <index> <bytes>
// with the bytes its removal freed (allocated blocks; a file with other names frees none), in
// decimal. A reader that takes the last line of an index for its answer, as the user side always
// did, reads the answer as before; an answer without it (a helper of an earlier version) tells no
// figure.
// While another package manager holds dpkg's lock, before a package manager of the batch would
// start, the helper waits, and says so as soon as it knows who holds it, again whenever that
// changes, and once when the wait ends (the lock is free, or the wait was given up):
//   BUSY 0 <pid> <program> | READY 0
// where pid is decimal (0 when unknown) and program may be empty. Neither is an answer.
//
// A value; parse() trusts nothing and refuses the whole text on any malformed line.
struct PrivilegedUninstallManifest {
    enum class Action {
        stopSystemUnit,
        stopUserUnit,
        remove,
        removePackage,
        purge,
        purgedFile,
        removeDependency,
        removeWith,
        removeProgram,
        removePart,
    };

    struct Line {
        int index = 0;
        Action action = Action::remove;
        std::vector<std::string> fields;

        friend bool operator==(const Line&, const Line&) = default;
    };

    std::vector<Line> lines;

    // Larger manifests are refused by the reader: a batch never comes near it.
    static constexpr std::size_t maximumSize = 1 << 20;
    static constexpr int maximumIndex = 100000;

    [[nodiscard]] static const char* actionName(Action action);
    [[nodiscard]] static std::optional<Action> actionNamed(std::string_view name);
    // How many fields each action has after the index and its name.
    [[nodiscard]] static std::size_t fieldCount(Action action);
    // Whether a line of the action answers for a removal (its index is one of the removals').
    [[nodiscard]] static bool reportsOnRemoval(Action action);
    // Whether the action's last field is an identity field.
    [[nodiscard]] static bool hasIdentityField(Action action);

    // An identity field: "none" for an item that has no identity (parts an uninstall adds itself),
    // else "<device>:<inode>:<type>:<birth time>:<generation>", every number decimal without a
    // leading zero or a "+" (the inode never 0), the type one of file, folder, link, fifo, socket,
    // character-device, block-device, the birth time "<seconds>.<nanoseconds>" (the seconds may be
    // negative, the nanoseconds below 10^9) and the generation (32 bits) each "none" when unknown.
    // identityField gives none for an identity without an inode or whose type no entry has.
    static constexpr const char* noIdentity = "none";
    // The launcher field of a REMOVE_WITH line of a package that installs none of the application's
    // launchers.
    static constexpr const char* noLauncher = "none";
    [[nodiscard]] static std::optional<std::string> identityField(const std::optional<ItemIdentity>& identity);
    // The identity a field names: none inside for "none"; none at all for a malformed field.
    [[nodiscard]] static std::optional<std::optional<ItemIdentity>> parseIdentityField(std::string_view field);
    // No tab, line feed, carriage return or NUL.
    [[nodiscard]] static bool isWritableField(std::string_view field);
    // A Debian package name ("libfoo2", "foo+bar", "foo:amd64"): lower-case letters, digits and
    // "+.-", beginning with a letter or digit, at least two characters, an optional architecture.
    [[nodiscard]] static bool isDebianPackageName(std::string_view name);
    // A snap name: 2 to 40 lower-case letters, digits and single hyphens inside, one letter at least.
    [[nodiscard]] static bool isSnapName(std::string_view name);

    [[nodiscard]] std::string text() const;
    // None when a line is malformed: unknown action, wrong field count, an index that is not
    // decimal or out of range, an empty path, a malformed identity field, or a removal index given
    // twice.
    [[nodiscard]] static std::optional<PrivilegedUninstallManifest> parse(std::string_view text);

    // The first package name that is no name of its manager, in a REMOVE_PACKAGE or
    // REMOVE_DEPENDENCY line of "deb" or "snap", a REMOVE_WITH or REMOVE_PROGRAM line of "deb" or a
    // PURGE line; none when every name is one. Such a plan goes nowhere: the helper refuses the whole of it, and so
    // does the user side before asking for approval, each with invalidPackageNameMessage.
    [[nodiscard]] std::optional<std::string> invalidPackageName() const;
    static constexpr const char* invalidPackageNamePrefix = "Nothing was removed: not a valid package name: ";
    // invalidPackageNamePrefix, the name in double quotes, and a full stop.
    [[nodiscard]] static std::string invalidPackageNameMessage(std::string_view name);

    // The answer of every line of a manifest whose application part was refused (REMOVE_PART):
    // this, the part's path, ": " and why it was refused.
    static constexpr const char* partsRefusedPrefix = "Nothing of the app was removed: the administrator helper refused ";
    // The answer of a REMOVE or REMOVE_PART line of a manifest whose REMOVE_PACKAGE line failed:
    // the application stays installed, and so does what is left of it. Where that line was
    // refused, they answer SKIP with partsRefusedPrefix, the package's name, ": " and why (or the
    // refusal itself where it says that nothing was removed).
    static constexpr const char* notAttemptedMessage = "Not attempted: the application could not be removed.";
    // The answer of every line of a manifest that names a package the helper never lets apt take
    // (one of the base system; for a launcher, one whose launcher is another application's that
    // goes unnamed or not taken along, or one of launchers approved as "none"; as a program's
    // holder, one whose program the application's launchers do not start): this, the package's
    // name, ": " and why.
    static constexpr const char* packageRefusedPrefix = "Nothing was removed: the administrator helper refused the package ";

    // Result lines.
    static constexpr const char* ok = "OK";
    static constexpr const char* skipped = "SKIP";
    static constexpr const char* failed = "ERR";
    static constexpr const char* removed = "removed";
    static constexpr const char* alreadyGone = "already";
    static constexpr const char* freed = "FREED";
    // One result line with its line feed; tabs and line breaks in the detail become blanks.
    [[nodiscard]] static std::string resultLine(const char* status, int index, std::string_view detail);
    // The FREED line of a removal, with its line feed.
    [[nodiscard]] static std::string freedLine(int index, std::int64_t bytes);
    static constexpr const char* busy = "BUSY";
    static constexpr const char* ready = "READY";
    // The BUSY line of a holder, and the READY line, each with its line feed.
    [[nodiscard]] static std::string busyLine(const DpkgLock::Holder& holder);
    [[nodiscard]] static std::string readyLine();
    // What a BUSY or READY line (without its line feed) tells: the holder while the helper waits,
    // none inside once the wait ended; none at all for any other line.
    [[nodiscard]] static std::optional<std::optional<DpkgLock::Holder>> parseWaitLine(std::string_view line);

    friend bool operator==(const PrivilegedUninstallManifest&, const PrivilegedUninstallManifest&) = default;
};
