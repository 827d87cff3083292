#pragma once

#include "NimbraCore/Infrastructure/Removal/GuardedRemoval.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Files/ItemIdentity.h"
#include "NimbraCore/Platform/Places/AdministratorPlaces.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The root side's check and removal of one target named by a manifest. Nothing in the manifest is
// trusted: the target must be a direct child of a place of AdministratorPlaces (below the system
// root), or lie in the subfolders the place allows, with a name and type the place allows; every folder from the system root down is opened
// without following a link and must belong to the helper's own user (root) and be writable by
// nobody else, so no other user can swap an entry while it is checked and removed; the entry must
// still be the one the search found (device, inode, type and birth, when the line names them, so
// not one deleted and made again under the same inode number: examined through the parent's
// descriptor before anything happens, and held to it by the removal itself),
// and have the type and owner the user saw when choosing it; a file that a package lists is left
// to its package manager. Removal works through the parent's descriptor and never follows a
// link, leaves the device or enters a mounted folder (FdTreeRemover); a target that is or holds a
// mounted folder is answered as refused while nothing else of it went (else as failed), with the
// mount named. Blocking; callable from any thread.
class PrivilegedTargetRemover {
public:
    // The packages listing a path (given as the system sees it, "/" plus the part below the
    // system root), or why that cannot be told.
    using OwnerLookup = std::function<std::variant<std::vector<std::string>, QString>(const std::string& systemPath)>;

    struct Result {
        enum class Kind { removed, alreadyGone, refused, failed, ownedByPackages };
        Kind kind = Kind::refused;
        QString reason;                  // refused and failed
        std::vector<std::string> owners; // ownedByPackages
        std::int64_t freedBytes = 0;     // what the removal freed: all of it (removed), or what went before it failed
    };

    PrivilegedTargetRemover(FileURL systemRoot, std::uint32_t trustedOwner, OwnerLookup owners);

    // The fields of one REMOVE line: path, type when chosen, owner when chosen, identity. Another
    // entry than the identity names, or one of another type or owner, is refused with
    // changedSinceScanText, nothing of it removed. An entry below the target that cannot be
    // removed stays, with the folders holding it, while everything else goes (failed, naming it,
    // with the bytes that went).
    // beforeRemoval runs once every check has passed, right before the entry is removed.
    [[nodiscard]] Result remove(const std::vector<std::string>& fields, const std::function<void()>& beforeRemoval = {}) const;
    // Every check remove() makes before it removes anything, for a target that is to go only with
    // others: why it would not go (refused, failed, ownedByPackages, or alreadyGone), none when it
    // would. Removes nothing; remove() checks again.
    [[nodiscard]] std::optional<Result> check(const std::vector<std::string>& fields) const;
    // The path as the system sees it ("/" plus the part below the system root) of an absolute
    // path without "." or ".." below the root; none for any other path.
    [[nodiscard]] std::optional<std::string> systemPath(const std::string& path) const;
    // Whether the entry at an absolute path is there, looked at the same way; false when gone.
    [[nodiscard]] bool isPresent(const std::string& path) const;
    // Whether the entry at an absolute path below the system root is the one `identity` names,
    // reached through folders opened without following a link (in any place, of any owner: nothing
    // is removed by it). A path that is not below the root, or a folder on the way that is a link
    // or no folder, counts as changed.
    [[nodiscard]] GuardedRemoval::IdentityCheck checkIdentity(const std::string& path, const ItemIdentity& identity) const;

    // "file", "folder", "link" or "other", by the type bits of a mode.
    [[nodiscard]] static const char* kindName(unsigned mode);

private:
    struct Parent;

    // The pieces of an absolute plain path below the system root; none for any other path.
    [[nodiscard]] std::optional<std::vector<std::string>> belowRoot(const std::string& path) const;
    [[nodiscard]] std::variant<Parent, Result> openParent(const std::string& path) const;
    // The parent of a manifest line's target (its four fields), opened, with the identity the line
    // records set into `identity`; or why the line is refused.
    [[nodiscard]] std::variant<Parent, Result> openTarget(const std::vector<std::string>& fields,
                                                          std::optional<ItemIdentity>& identity) const;
    [[nodiscard]] std::optional<Result> untrustedFolder(int folder) const;
    [[nodiscard]] std::optional<Result> entryRefusal(const Parent& parent, const std::vector<std::string>& fields,
                                                     const std::optional<ItemIdentity>& identity) const;
    [[nodiscard]] Result removeEntry(const Parent& parent, const std::vector<std::string>& fields,
                                     const std::optional<ItemIdentity>& identity,
                                     const std::function<void()>& beforeRemoval) const;

    FileURL systemRoot_;
    std::vector<std::string> rootPieces_;
    std::uint32_t trustedOwner_;
    OwnerLookup owners_;
};
