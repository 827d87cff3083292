/*
 * Keeps work on a tree within one mount and tells where mounts are. One half asks the kernel about
 * descriptors: openWithinMount opens an entry through openat2 or, failing that, by a plain open
 * that mountRootState then tests, and mountsInTree walks a folder with it. The other half parses
 * the text of mountinfo into points, types or whole records and drops the lines it cannot read.
 * Means says which kernel facilities may be used, and openat2Missing is the state that calls
 * share.
 */
#include "NimbraCore/Platform/Files/Mounts/MountBoundary.h"

#include "NimbraCore/Platform/Files/Folders/DirectoryEntries.h"
#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <variant>

namespace MountBoundary {

namespace {

constexpr std::size_t mountinfoLimit = std::size_t(16) << 20;
// Bounds both the recursion and the descriptors held, as each level keeps its folder open while
// its children are walked. The start is depth 0; an entry at depth 513 is answered as untold.
constexpr int treeWalkDepthLimit = 512;

// Set once the kernel answered ENOSYS: every later open goes straight to the tested fallback.
std::atomic<bool> openat2Missing{false};

// A crossing fails with EXDEV, bind mounts of the same file system included; openWithinMount sets
// the same errno after its own test, so callers read both ways alike.
int openWithoutCrossing(int dir, const char* name, int flags)
{
    struct open_how how {};
    // Through unsigned first, so that a set top bit would not be extended over the upper half of
    // the 64-bit field.
    how.flags = std::uint64_t(unsigned(flags));
    how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return int(::syscall(SYS_openat2, dir, name, &how, sizeof how));
}

// The "mnt_id:" line of /proc/self/fdinfo/<fd>: the id mountinfo gives the descriptor's mount.
std::optional<std::uint64_t> mountIDOf(int fd)
{
    const auto text = KernelFiles::read(FileURL::fromNative("/proc/self/fdinfo/" + std::to_string(fd)));
    if (!text)
        return std::nullopt;
    std::optional<std::uint64_t> id;
    KernelFiles::forEachLine(*text, [&](std::string_view line) {
        if (line.substr(0, 7) == "mnt_id:")
            id = KernelFiles::parseUnsigned(line.substr(7));
    });
    return id;
}

// Whether the entry is the root of a mount; none when nothing left can tell.
std::optional<bool> mountRootState(int fd, int parent, const Means& means)
{
#ifdef STATX_ATTR_MOUNT_ROOT
    struct statx sx {};
    // The mask says whether this kernel and file system report the attribute at all; without that
    // check a missing report would read as "not a mount root".
    if (means.statxMountRoot && ::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_TYPE, &sx) == 0
        && (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
        return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
#endif
    if (means.fdinfoMountIDs) {
        // Mount ids differ even for a bind mount of the same file system, which device numbers
        // cannot show. Both ids are needed for an answer.
        const auto own = mountIDOf(fd);
        const auto around = mountIDOf(parent);
        if (own && around)
            return *own != *around;
    }
    struct stat entry {};
    struct stat folder {};
    // Only a difference counts: equal devices may still be two mounts of one file system, so that
    // case stays unknown instead of becoming false.
    if (::fstat(fd, &entry) == 0 && ::fstat(parent, &folder) == 0 && entry.st_dev != folder.st_dev)
        return true;
    return std::nullopt;
}

std::string joinedPath(const std::string& folder, std::string_view name)
{
    return folder.empty() ? std::string(name) : folder + '/' + std::string(name);
}

// The entry opened once (O_PATH) and judged, answered as a descriptor to list when it is a folder
// (opened through that very descriptor); an empty one when it is anything else.
std::variant<OwnedDescriptor, TreeMounts> openForTreeWalk(int dir, const std::string& name, const std::string& path,
                                                          const Means& means)
{
    // O_PATH refers to the entry without opening its contents, so a FIFO or device met on the way
    // is not set going.
    const OwnedDescriptor entry(openWithinMount(dir, name.c_str(), O_PATH, means));
    if (!entry) {
        // An entry removed since its folder was listed counts like one with nothing mounted in it,
        // and the walk goes on.
        if (errno == ENOENT)
            return TreeMounts{};
        // openWithinMount gives ENOTSUP when the entry opened but nothing could tell whether it is
        // a mount root.
        if (errno == ENOTSUP)
            return TreeMounts{TreeMounts::Answer::unseen, path};
        return TreeMounts{errno == EXDEV ? TreeMounts::Answer::mount : TreeMounts::Answer::untold, path};
    }
    struct stat st {};
    if (::fstat(entry.get(), &st) != 0)
        return TreeMounts{TreeMounts::Answer::untold, path};
    // A symbolic link ends here as well: O_PATH with O_NOFOLLOW opens the link itself, so the walk
    // never goes through it.
    if (!S_ISDIR(st.st_mode))
        return OwnedDescriptor();
    // Opening "." through the descriptor lists the very folder that was judged, even if its name
    // has been given to another one since.
    OwnedDescriptor folder(::openat(entry.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return TreeMounts{TreeMounts::Answer::untold, path};
    return folder;
}

// Goes depth first and stops at the first answer other than none, so an entry that could not be
// judged ends the walk just as a mount does.
TreeMounts walkTreeMounts(int dir, const std::string& name, const std::string& path, int depth, const Means& means)
{
    if (depth > treeWalkDepthLimit)
        return {TreeMounts::Answer::untold, path};
    auto opened = openForTreeWalk(dir, name, path, means);
    if (auto* answer = std::get_if<TreeMounts>(&opened))
        return *answer;
    const OwnedDescriptor& folder = std::get<OwnedDescriptor>(opened);
    // Neither a folder nor an answer: there is nothing below it to walk.
    if (!folder)
        return {};
    std::vector<std::string> children;
    // On the heap because every level of the recursion has one: 512 levels of 16 KiB would take 8
    // MiB of stack.
    std::vector<char> buffer(16 * 1024);
    if (forEachDirectoryEntry(folder.get(), buffer.data(), buffer.size(),
                              [&](std::string_view child, unsigned char) { children.emplace_back(child); })
        != 0)
        return {TreeMounts::Answer::untold, path};
    for (const std::string& child : children) {
        TreeMounts found = walkTreeMounts(folder.get(), child, joinedPath(path, child), depth + 1, means);
        if (found.answer != TreeMounts::Answer::none)
            return found;
    }
    return {};
}

bool isOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

// mountinfo writes a blank, tab, line feed or backslash of a path as \ooo.
std::string unescaped(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // All three digits must lie within the field; a backslash without them is copied as it
        // stands.
        if (field[i] == '\\' && i + 3 < field.size() && isOctalDigit(field[i + 1]) && isOctalDigit(field[i + 2])
            && isOctalDigit(field[i + 3])) {
            // For \040 this is 0 + 32 + 0 = 32, a blank; for \134 it is 64 + 24 + 4 = 92, a
            // backslash. The result is not looked at again, so \134040 gives the four characters
            // \040.
            out.push_back(char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

// The fifth blank-separated field of a mountinfo line: id, parent id, major:minor, root, mount point.
std::optional<std::string_view> mountPointField(std::string_view line)
{
    // Drops one field and its blank each time: "25 1 8:2 / /home rw" is left as "/home rw", which
    // gives "/home".
    for (int skipped = 0; skipped < 4; ++skipped) {
        const std::size_t blank = line.find(' ');
        if (blank == std::string_view::npos)
            return std::nullopt;
        line.remove_prefix(blank + 1);
    }
    return line.substr(0, line.find(' '));
}

// The file-system type of a mountinfo line: the first field after the lone "-" that ends the
// optional fields.
std::optional<std::string_view> typeField(std::string_view line)
{
    // The blanks belong to the search: a hyphen within a path does not match, and a path's own
    // blanks are escaped.
    const std::size_t separator = line.find(" - ");
    if (separator == std::string_view::npos)
        return std::nullopt;
    line.remove_prefix(separator + 3);
    const std::string_view type = line.substr(0, line.find(' '));
    return type.empty() ? std::nullopt : std::optional(type);
}

// "major:minor" of a mountinfo line as the device number stat gives.
std::optional<std::uint64_t> deviceField(std::string_view field)
{
    const std::size_t colon = field.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const auto major = KernelFiles::parseUnsigned(field.substr(0, colon));
    const auto minor = KernelFiles::parseUnsigned(field.substr(colon + 1));
    // makedev takes 32-bit parts; a larger number would be cut down to that of some other device.
    if (!major || !minor || *major > 0xFFFFFFFFU || *minor > 0xFFFFFFFFU)
        return std::nullopt;
    return std::uint64_t(makedev(unsigned(*major), unsigned(*minor)));
}

// Splits at the separator first, because the number of optional fields before it varies. The five
// fields needed before it and the two after it have fixed places counted from each side.
std::optional<MountRecord> recordOf(std::string_view line)
{
    const std::size_t separator = line.find(" - ");
    if (separator == std::string_view::npos)
        return std::nullopt;
    const std::vector<std::string_view> before = KernelFiles::fields(line.substr(0, separator));
    const std::vector<std::string_view> after = KernelFiles::fields(line.substr(separator + 3));
    if (before.size() < 5 || after.size() < 2)
        return std::nullopt;
    const auto id = KernelFiles::parseUnsigned(before[0]);
    const auto device = deviceField(before[2]);
    // The zeros only fill the record until the test below, which refuses a line whose id or device
    // did not parse.
    MountRecord record{id.value_or(0), device.value_or(0), unescaped(before[3]), unescaped(before[4]),
                       std::string(after[0]), unescaped(after[1])};
    // Some kernel file systems give a root that is no path, such as "net:[...]"; those lines are
    // dropped.
    if (!id || !device || record.root.empty() || record.root.front() != '/' || record.point.empty()
        || record.point.front() != '/')
        return std::nullopt;
    return record;
}

} // namespace

// Returns a descriptor the caller must close, or -1 with errno: EXDEV for a mount root, ENOTSUP
// when that cannot be told, otherwise the error of the open.
int openWithinMount(int dir, const char* name, int flags, const Means& means)
{
    flags |= O_NOFOLLOW | O_CLOEXEC;
    if (means.openat2 && !openat2Missing.load(std::memory_order_relaxed)) {
        const int fd = openWithoutCrossing(dir, name, flags);
        // Any other error, EXDEV among them, is the final answer. Only ENOSYS is remembered for
        // later calls; after EPERM openat2 is tried again next time.
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
            return fd;
        // ENOSYS: an older kernel. EPERM: a sandbox that filters the call; the plain open and the
        // test below answer for themselves.
        if (errno == ENOSYS)
            openat2Missing.store(true, std::memory_order_relaxed);
    }
    const int fd = ::openat(dir, name, flags);
    if (fd < 0)
        return fd;
    const std::optional<bool> mountRoot = mountRootState(fd, dir, means);
    // An unknown state is not equal to false, so only an entry known not to be a mount root gets
    // through.
    if (mountRoot == false)
        return fd;
    ::close(fd);
    // Set after close, which may change errno itself.
    errno = mountRoot.has_value() ? EXDEV : ENOTSUP;
    return -1;
}

bool isMountRoot(int fd, int parent, const Means& means)
{
    // Unknown counts as a mount root, so a caller that stays out of mounts stays out here too.
    return mountRootState(fd, parent, means).value_or(true);
}

// A point mounted over twice is listed twice; lines without an absolute mount point are skipped.
std::vector<std::string> mountPoints(std::string_view mountinfo)
{
    std::vector<std::string> points;
    KernelFiles::forEachLine(mountinfo, [&](std::string_view line) {
        const auto field = mountPointField(line);
        if (!field)
            return;
        std::string point = unescaped(*field);
        if (!point.empty() && point.front() == '/')
            points.push_back(std::move(point));
    });
    return points;
}

std::vector<Mount> mounts(std::string_view mountinfo)
{
    std::vector<Mount> found;
    KernelFiles::forEachLine(mountinfo, [&](std::string_view line) {
        const auto point = mountPointField(line);
        const auto type = typeField(line);
        if (!point || !type)
            return;
        std::string unescapedPoint = unescaped(*point);
        if (!unescapedPoint.empty() && unescapedPoint.front() == '/')
            found.push_back({std::move(unescapedPoint), std::string(*type)});
    });
    return found;
}

TreeMounts mountsInTree(int dir, const std::string& name, const Means& means)
{
    // Paths in the answer are relative to the tree: the start itself is the empty path, its child
    // "a" and that one's child "a/b". The start is judged too, against `dir`.
    return walkTreeMounts(dir, name, std::string(), 0, means);
}

std::vector<MountRecord> records(std::string_view mountinfo)
{
    std::vector<MountRecord> found;
    KernelFiles::forEachLine(mountinfo, [&](std::string_view line) {
        if (auto record = recordOf(line))
            found.push_back(std::move(*record));
    });
    return found;
}

std::optional<std::string> liveMountinfo(const FileURL& procRoot)
{
    return KernelFiles::read(procRoot.appendingNative("self/mountinfo"), mountinfoLimit);
}

std::vector<std::string> liveMountPoints()
{
    return mountPointsIn(FileURL::fromNative(liveProcRoot));
}

std::vector<std::string> mountPointsIn(const FileURL& procRoot)
{
    const auto text = liveMountinfo(procRoot);
    // Unreadable text gives the same empty list as a text without mounts; liveMountinfo tells the
    // two apart.
    return text ? mountPoints(*text) : std::vector<std::string>{};
}

std::optional<std::string> mountAtOrBelow(const std::string& path, const std::vector<std::string>& points)
{
    std::string prefix = path;
    // Trailing slashes go, but "/" itself stays.
    while (prefix.size() > 1 && prefix.back() == '/')
        prefix.pop_back();
    for (const std::string& point : points) {
        // The slash after the prefix keeps siblings out: for "/mnt/a", the point "/mnt/a/b" has
        // '/' at index 6 and matches, while "/mnt/ab" has 'b' there. The first match in list order
        // is returned, not the nearest.
        const bool below = prefix == "/" || point == prefix
            || (point.size() > prefix.size() && point.compare(0, prefix.size(), prefix) == 0 && point[prefix.size()] == '/');
        if (below)
            return point;
    }
    return std::nullopt;
}

std::optional<std::string> pathOf(int fd, const FileURL& procRoot)
{
    const std::string link = procRoot.appendingNative("self/fd/" + std::to_string(fd)).native();
    std::string buffer(4096, '\0');
    // Tries buffers from 4 KiB, doubled each time, up to and including 1 MiB.
    while (buffer.size() <= (std::size_t(1) << 20)) {
        const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return std::nullopt;
        // readlink cuts a long target without an error, so a completely filled buffer may hold
        // only part of it and is tried again larger.
        if (std::size_t(length) < buffer.size()) {
            buffer.resize(std::size_t(length));
            constexpr std::string_view deleted = " (deleted)";
            // Pipes, sockets and the like have targets that are no paths, and a removed file's old
            // path no longer leads to it.
            if (buffer.empty() || buffer.front() != '/'
                || (buffer.size() >= deleted.size() && buffer.compare(buffer.size() - deleted.size(), deleted.size(), deleted) == 0))
                return std::nullopt;
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
    return std::nullopt;
}

} // namespace MountBoundary
