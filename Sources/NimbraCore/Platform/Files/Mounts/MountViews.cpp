#include "NimbraCore/Platform/Files/Mounts/MountViews.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

namespace {

// A view on a view on ... is followed this far; deeper, its files are untold.
constexpr int deepestView = 8;

bool holdsPath(const std::string& point, const std::string& path)
{
    return point == "/" || path == point
        || (path.size() > point.size() && path.compare(0, point.size(), point) == 0 && path[point.size()] == '/');
}

// The folder a view shows, when its source names one: an absolute path that is a folder now.
bool namesFolder(const std::string& source)
{
    struct stat st {};
    return !source.empty() && source.front() == '/' && ::stat(source.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether mount `later` shows again what `earlier` shows: the same device, a root at or below the
// other's, and mounted after it where the roots are equal.
bool showsAgain(const MountBoundary::MountRecord& later, const MountBoundary::MountRecord& earlier)
{
    if (later.id == earlier.id || later.device != earlier.device || !holdsPath(earlier.root, later.root))
        return false;
    return later.root != earlier.root || earlier.id < later.id;
}

} // namespace

MountViews::MountViews(std::vector<MountBoundary::MountRecord> mounts)
{
    for (const MountBoundary::MountRecord& mount : mounts) {
        showsAgain_.push_back(std::any_of(mounts.begin(), mounts.end(), [&](const MountBoundary::MountRecord& other) {
            return showsAgain(mount, other);
        }));
        if (isViewType(mount.type)) {
            viewDevices_.insert(mount.device);
            views_.push_back(mount);
        }
    }
    mounts_ = std::move(mounts);
}

MountViews MountViews::live()
{
    const std::optional<std::string> table = MountBoundary::liveMountinfo();
    return table ? MountViews(MountBoundary::records(*table)) : MountViews();
}

bool MountViews::isViewType(const std::string& type)
{
    return type == "fuse" || type.rfind("fuse.", 0) == 0 || type == "overlay";
}

MountViews::Origin MountViews::originOf(const std::string& path, FileKey seen) const
{
    return follow(path, seen, 0);
}

std::optional<MountViews::Origin> MountViews::originOf(const FileURL& path) const
{
    struct stat st {};
    if (path.isEmpty() || ::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    return originOf(path.native(), FileKey::of(st));
}

bool MountViews::mayBeOneFile(const Origin& a, const Origin& b)
{
    return a.key == b.key || a.untold != b.untold;
}

const MountBoundary::MountRecord* MountViews::deepestHolding(const std::vector<MountBoundary::MountRecord>& mounts,
                                                             const std::string& path, std::uint64_t device)
{
    const MountBoundary::MountRecord* deepest = nullptr;
    for (const MountBoundary::MountRecord& mount : mounts) {
        if (mount.device == device && holdsPath(mount.point, path) && (!deepest || mount.point.size() > deepest->point.size()))
            deepest = &mount;
    }
    return deepest;
}

bool MountViews::throughBind(const std::string& path, std::uint64_t device) const
{
    const MountBoundary::MountRecord* mount = deepestHolding(mounts_, path, device);
    return mount && showsAgain_[std::size_t(mount - mounts_.data())];
}

MountViews::Origin MountViews::follow(const std::string& path, FileKey seen, int depth) const
{
    if (!showsOtherFiles(seen.device))
        return {seen, std::nullopt};
    const MountBoundary::MountRecord* view = deepestHolding(views_, path, seen.device);
    if (!view) {
        // Reached some other way than its mount points (through a link above them): which of the
        // device's mounts it is, and so its source, cannot be told.
        for (const MountBoundary::MountRecord& any : views_) {
            if (any.device == seen.device)
                return {seen, any.id};
        }
        return {seen, 0};
    }
    if (depth >= deepestView || !namesFolder(view->source))
        return {seen, view->id};
    const std::string below = view->point == "/" ? path : path.substr(view->point.size());
    const std::string source = view->source + (view->root == "/" ? std::string() : view->root) + below;
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0)
        return {seen, view->id};
    return follow(source, FileKey::of(st), depth + 1);
}
