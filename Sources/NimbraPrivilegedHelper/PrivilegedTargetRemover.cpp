/*
 * Removes one target of a manifest, or tells why it must stay, working on open folders instead of
 * paths. A line's four fields are the path, the type, the owner's id and the recorded identity.
 * openTarget() reads the identity and has openParent() walk from the system root to the folder
 * holding the entry; entryRefusal() then compares the entry with the line and asks which packages
 * own it. check() stops there, while remove() goes on to delete through the same open folder.
 * Calls keep nothing for one another, so each repeats all the checks.
 */
#include "NimbraPrivilegedHelper/PrivilegedTargetRemover.h"

#include "NimbraCore/Infrastructure/Removal/FdTreeRemover.h"
#include "NimbraCore/Infrastructure/Removal/RemovalWatch.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Safety/ValidatedPathWalker.h"
#include "NimbraCore/Models/Cleanup/SafetyViolationError.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Errors/SystemErrorText.h"
#include "NimbraCore/Uninstaller/PrivilegedPlan/PrivilegedUninstallManifest.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

using Result = PrivilegedTargetRemover::Result;
using RemovalKind = Result::Kind;

Result refused(const char* reason)
{
    return {RemovalKind::refused, QString::fromLatin1(reason), {}};
}

Result failedWith(int error)
{
    return {RemovalKind::failed, SystemErrorText::describe(error), {}};
}

const char* const outsidePlaces = "Not in a place that administrator removal may change.";

// The slash is put in front so that a place's folder is split by the same rules as a target's path
// and the two can be compared piece by piece.
std::vector<std::string> splitFolder(const char* folder)
{
    return SafetyBlocklistRules::pathPieces(FileURL::fromNative(std::string("/") + folder));
}

// Whole pieces are compared, so "/opt" is no prefix of "/optional". The size test comes first
// because std::equal reads as many pieces as the prefix has.
bool startsWith(const std::vector<std::string>& pieces, const std::vector<std::string>& prefix)
{
    return pieces.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), pieces.begin());
}

// The place a target lies in: directly, or in the subfolders the place allows, none of them hidden.
const AdministratorPlaces::Place* placeHolding(const std::vector<std::string>& relative)
{
    for (const AdministratorPlaces::Place& place : AdministratorPlaces::removalPlaces) {
        // With a folder of two pieces and deepest 1, a target of three or four pieces fits. Two
        // pieces would be the place itself, which is never a target, and five lie too deep.
        const std::vector<std::string> folder = splitFolder(place.folder);
        if (relative.size() <= folder.size() || relative.size() > folder.size() + 1 + std::size_t(place.deepest)
            || !startsWith(relative, folder))
            continue;
        // The range runs from the first piece below the place to the one before the target, so it
        // is empty for a target directly in the place. The target's own name may start with a dot
        // as far as this test goes.
        const bool hiddenSubfolder = std::any_of(relative.begin() + std::ptrdiff_t(folder.size()), relative.end() - 1,
                                                 [](const std::string& piece) { return piece.starts_with('.'); });
        // The first place that fits decides: a hidden subfolder ends the search without trying
        // later places.
        return hiddenSubfolder ? nullptr : &place;
    }
    return nullptr;
}

bool isPlain(const std::vector<std::string>& pieces)
{
    // A ".." piece would let "/opt/../etc" pass a comparison with "/opt" while leading elsewhere.
    return std::none_of(pieces.begin(), pieces.end(), [](const std::string& p) { return p == "." || p == ".."; });
}

std::string joinedPath(const std::vector<std::string>& pieces)
{
    std::string path;
    for (const std::string& piece : pieces)
        path += '/' + piece;
    return path;
}

// Why an entry that did not open as a folder could not: a link, or something else.
Result notAFolder(int folder, const std::string& name)
{
    // The error of the failed open does not settle it: a link and a regular file can both be
    // reported as ENOTDIR. So the entry itself is looked at, without following it.
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        return refused("A folder on its path is a symbolic link.");
    return refused(outsidePlaces);
}

} // namespace

// Where an entry lies once its path has been walked. The folder stays open from the checks to the
// removal, so both work in the same folder even if its path is renamed meanwhile. systemPath is
// the path as seen from the system root, the form the owner lookup is asked with. place is set in
// every Parent that openParent() returns.
struct PrivilegedTargetRemover::Parent {
    OwnedDescriptor folder;
    std::string leaf;
    std::string systemPath;
    const AdministratorPlaces::Place* place = nullptr;
};

// The pieces are taken from the member, since the parameter has been moved from by then;
// systemRoot_ must therefore stay declared before rootPieces_.
PrivilegedTargetRemover::PrivilegedTargetRemover(FileURL systemRoot, std::uint32_t trustedOwner, OwnerLookup owners)
    : systemRoot_(std::move(systemRoot)), rootPieces_(SafetyBlocklistRules::pathPieces(systemRoot_)),
      trustedOwner_(trustedOwner), owners_(std::move(owners))
{
}

// These words are compared with the type field of a manifest line, so they must match what the
// plan's writer uses. Sockets, pipes and devices all count as "other".
const char* PrivilegedTargetRemover::kindName(unsigned mode)
{
    if (S_ISREG(mode))
        return "file";
    if (S_ISDIR(mode))
        return "folder";
    return S_ISLNK(mode) ? "link" : "other";
}

// Works on the text alone and touches no file. With the root "/tmp/tree", "/tmp/tree/opt/app"
// gives "opt" and "app"; the root itself gives none. A result thus has at least one piece, which
// openParent() needs for the entry's name.
std::optional<std::vector<std::string>> PrivilegedTargetRemover::belowRoot(const std::string& path) const
{
    const FileURL url = FileURL::fromNative(path);
    const std::vector<std::string> pieces = SafetyBlocklistRules::pathPieces(url);
    if (!url.isAbsolute() || !isPlain(pieces) || !isPlain(rootPieces_) || pieces.size() <= rootPieces_.size()
        || !startsWith(pieces, rootPieces_))
        return std::nullopt;
    return std::vector<std::string>(pieces.begin() + std::ptrdiff_t(rootPieces_.size()), pieces.end());
}

std::variant<PrivilegedTargetRemover::Parent, Result> PrivilegedTargetRemover::openParent(const std::string& path) const
{
    // The place is settled from the path before any folder is opened, so a path outside the places
    // costs no file access.
    const auto relative = belowRoot(path);
    const AdministratorPlaces::Place* place = relative ? placeHolding(*relative) : nullptr;
    if (!place)
        return refused(outsidePlaces);
    ValidatedPathWalker::FolderWalk walk = ValidatedPathWalker::openFolders(rootPieces_, rootPieces_.size());
    if (walk.error != 0)
        return failedWith(walk.error);
    OwnedDescriptor folder = std::move(walk.folder);
    // For "opt", "app" the first round checks the root and opens "opt"; the second checks "opt"
    // and stops. So every folder from the root to the parent is checked before anything is opened
    // in it, and the entry itself is never opened here.
    for (std::size_t i = 0;; ++i) {
        if (auto refusal = untrustedFolder(folder.get()))
            return std::move(*refusal);
        if (i + 1 == relative->size())
            break;
        OwnedDescriptor next(::openat(folder.get(), (*relative)[i].c_str(), noFollowFolderFlags));
        // A folder missing on the way means the target below it is gone too.
        if (!next && errno == ENOENT)
            return Result{RemovalKind::alreadyGone, {}, {}};
        if (!next && (errno == ELOOP || errno == ENOTDIR))
            return notAFolder(folder.get(), (*relative)[i]);
        if (!next)
            return failedWith(errno);
        folder = std::move(next);
    }
    return Parent{std::move(folder), relative->back(), joinedPath(*relative), place};
}

std::optional<std::string> PrivilegedTargetRemover::systemPath(const std::string& path) const
{
    const auto relative = belowRoot(path);
    if (!relative)
        return std::nullopt;
    return joinedPath(*relative);
}

// Only the helper's own user may change a folder it works in: nobody can then swap an entry
// between its checks and its removal.
std::optional<Result> PrivilegedTargetRemover::untrustedFolder(int folder) const
{
    // Asked of the open descriptor, so the answer is about the very folder the next step works in.
    // Mode 0755 passes and 0775 does not; a sticky bit makes no exception, so 1777 is refused as
    // well.
    struct stat st {};
    if (::fstat(folder, &st) != 0)
        return failedWith(errno);
    if (st.st_uid != trustedOwner_ || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return refused("A folder on its path can be changed by other users.");
    return std::nullopt;
}

std::variant<PrivilegedTargetRemover::Parent, PrivilegedTargetRemover::Result>
PrivilegedTargetRemover::openTarget(const std::vector<std::string>& fields, std::optional<ItemIdentity>& identity) const
{
    if (fields.size() != 4)
        return refused(outsidePlaces);
    // None here means a malformed field and refuses the line. A valid field may still record no
    // identity; `identity` is then left empty and the later checks go by type and owner.
    const auto recorded = PrivilegedUninstallManifest::parseIdentityField(fields[3]);
    if (!recorded)
        return refused("The manifest is not valid.");
    identity = *recorded;
    return openParent(fields[0]);
}

PrivilegedTargetRemover::Result PrivilegedTargetRemover::remove(const std::vector<std::string>& fields,
                                                                const std::function<void()>& beforeRemoval) const
{
    std::optional<ItemIdentity> identity;
    auto opened = openTarget(fields, identity);
    if (auto* result = std::get_if<Result>(&opened))
        return std::move(*result);
    return removeEntry(std::get<Parent>(opened), fields, identity, beforeRemoval);
}

// Gives the answer remove() would give before deleting, or none when the entry may go. It holds
// for this moment only, which is why remove() checks again.
std::optional<PrivilegedTargetRemover::Result> PrivilegedTargetRemover::check(const std::vector<std::string>& fields) const
{
    std::optional<ItemIdentity> identity;
    auto opened = openTarget(fields, identity);
    if (auto* result = std::get_if<Result>(&opened))
        return std::move(*result);
    return entryRefusal(std::get<Parent>(opened), fields, identity);
}

std::optional<PrivilegedTargetRemover::Result> PrivilegedTargetRemover::entryRefusal(const Parent& parent,
                                                                                     const std::vector<std::string>& fields,
                                                                                     const std::optional<ItemIdentity>& identity) const
{
    struct stat st {};
    // Absence is settled first: an entry that has gone is answered as gone whatever its line says
    // about it.
    if (::fstatat(parent.folder.get(), parent.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Result{RemovalKind::alreadyGone, {}, {}} : failedWith(errno);
    // Must come before the type comparison: kindName() never gives "unknown", so such a line would
    // otherwise be answered as changed since the scan.
    if (fields[1] == "unknown")
        return refused("Could not be examined when it was chosen.");
    if (identity && GuardedRemoval::checkIdentity(parent.folder.get(), parent.leaf, *identity) != GuardedRemoval::IdentityCheck::same)
        return refused(changedSinceScanText);
    // Another type or owner than the user saw is another entry, whether or not its identity was
    // recorded: the user side knows this one text for every such change.
    if (fields[1] != kindName(st.st_mode) || fields[2] != std::to_string(st.st_uid))
        return refused(changedSinceScanText);
    // The place was chosen by the folders alone; only here is the entry's own name and type held
    // against what that place allows.
    if (!AdministratorPlaces::fitsShape(parent.place->shape, parent.leaf, S_ISDIR(st.st_mode)))
        return refused("Not an item that administrator removal may change.");
    // Asked last, for an entry that passed everything else. A lookup that cannot tell refuses the
    // removal, since a package's file may be at stake; an empty list is the only answer that lets
    // it go on.
    auto owners = owners_(parent.systemPath);
    if (auto* problem = std::get_if<QString>(&owners))
        return Result{RemovalKind::refused, QStringLiteral("Cannot tell whether a package owns it: ") + *problem, {}};
    if (auto& names = std::get<std::vector<std::string>>(owners); !names.empty())
        return Result{RemovalKind::ownedByPackages, {}, std::move(names)};
    return std::nullopt;
}

PrivilegedTargetRemover::Result PrivilegedTargetRemover::removeEntry(const Parent& parent,
                                                                     const std::vector<std::string>& fields,
                                                                     const std::optional<ItemIdentity>& identity,
                                                                     const std::function<void()>& beforeRemoval) const
{
    if (auto refusal = entryRefusal(parent, fields, identity))
        return std::move(*refusal);
    // Called once every check has passed and before the first deletion, so a refused or missing
    // entry never triggers it.
    if (beforeRemoval)
        beforeRemoval();
    // Counted so that the answer tells what went, also when the removal fails part way.
    const RemovalWatch tally = RemovalWatch::tallyOnly();
    try {
        // The identity goes along so that an entry exchanged after the checks above can still be
        // noticed; that shows below as changedEntry().
        FdTreeRemover::remove(parent.leaf, parent.folder.get(), false, false, std::nullopt, false, 0, identity, tally);
    } catch (const FdTreeRemover::Failure& failure) {
        // A mount left alone is a refusal while nothing else went; the rest gone, the item failed.
        const bool leftAlone =
            (failure.keptMountedFolder() || failure.cannotSeeMounts()) && !failure.removedSomething();
        // A changed entry is a refusal even when part of the tree had already gone; the byte count
        // in the result still tells how much.
        const bool refusal = leftAlone || failure.changedEntry();
        // The tree remover was given only a name and an open folder, so the folder's path is added
        // here for the message.
        const std::string folder = FileURL::fromNative(fields[0]).deletingLastComponent().native();
        return {refusal ? RemovalKind::refused : RemovalKind::failed, failure.placedIn(folder).errorDescription(), {},
                tally.tally().bytes};
    }
    return {RemovalKind::removed, {}, {}, tally.tally().bytes};
}

// Compares identity only: neither the place, the folders' owners nor any package is asked about.
GuardedRemoval::IdentityCheck PrivilegedTargetRemover::checkIdentity(const std::string& path,
                                                                     const ItemIdentity& identity) const
{
    if (!belowRoot(path))
        return GuardedRemoval::IdentityCheck::changed;
    // The walk takes the whole path, root included. belowRoot() has shown that there is at least
    // one piece, so the subtraction cannot wrap.
    const std::vector<std::string> pieces = SafetyBlocklistRules::pathPieces(FileURL::fromNative(path));
    const ValidatedPathWalker::FolderWalk walk = ValidatedPathWalker::openFolders(pieces, pieces.size() - 1);
    if (walk.error == ENOENT)
        return GuardedRemoval::IdentityCheck::gone;
    // Any other obstacle, such as a folder that may not be entered, counts as changed, because the
    // recorded entry could not be confirmed.
    if (walk.error != 0)
        return GuardedRemoval::IdentityCheck::changed;
    return GuardedRemoval::checkIdentity(walk.folder.get(), pieces.back(), identity);
}

bool PrivilegedTargetRemover::isPresent(const std::string& path) const
{
    auto opened = openParent(path);
    // Only certain absence answers false. A path that is refused or cannot be walked counts as
    // present, so a caller does not take a failed look for a finished removal.
    if (auto* result = std::get_if<Result>(&opened))
        return result->kind != RemovalKind::alreadyGone;
    const Parent& parent = std::get<Parent>(opened);
    struct stat st {};
    // errno is read only when the look failed; any failure other than ENOENT still counts as
    // present.
    return ::fstatat(parent.folder.get(), parent.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}
