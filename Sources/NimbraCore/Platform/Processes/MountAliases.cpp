/*
 * Translates paths named in one mount table into the names the own table gives the same files. The
 * constructor does the matching once: it orders the named mounts deepest first and records in
 * moved_ those whose root appears elsewhere in the own table. alias() then finds the mount a path
 * lies in and swaps its mount point for the recorded target. The indices in moved_ refer to
 * positions in named_, so named_ must not be reordered after they are taken.
 */
#include "NimbraCore/Platform/Processes/MountAliases.h"

#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"

#include <algorithm>
#include <sys/sysmacros.h>

namespace {

std::string unescaped(std::string_view text)
{
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a backslash with three octal digits after it is an escape: "\040" gives 0 * 64 + 4
        // * 8 + 0 = 32, a blank. Anything else is copied as it stands.
        const bool octal = text[i] == '\\' && i + 3 < text.size()
            && std::all_of(text.begin() + std::ptrdiff_t(i) + 1, text.begin() + std::ptrdiff_t(i) + 4,
                           [](char c) { return c >= '0' && c <= '7'; });
        if (octal) {
            plain.push_back(char((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0')));
            i += 3;
        } else {
            plain.push_back(text[i]);
        }
    }
    return plain;
}

// Whether `path` is `folder` or lies inside it, as text.
bool isAtOrBelow(std::string_view path, std::string_view folder)
{
    if (folder == "/")
        return path.starts_with('/');
    // The character after the prefix must be a slash: "/a/b" lies in "/a", "/ab" does not.
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

// `folder` followed by what of `path` lies below `base` (path at or below base).
std::string rebased(std::string_view path, std::string_view base, std::string_view folder)
{
    // "/a/b/c" with base "/a/b" and folder "/m" gives "/m/c". A rest of only "/" is dropped, so
    // the folder gets no trailing slash.
    std::string_view rest = base == "/" ? path : path.substr(base.size());
    if (rest == "/")
        rest = {};
    if (folder == "/")
        return rest.empty() ? std::string("/") : std::string(rest);
    return std::string(folder) + std::string(rest);
}

} // namespace

std::vector<MountAliases::Mount> MountAliases::mounts(std::string_view mountinfo)
{
    std::vector<Mount> found;
    KernelFiles::forEachLine(mountinfo, [&found](std::string_view line) {
        // mount id, parent id, major:minor, root, mount point, ...
        const std::vector<std::string_view> fields = KernelFiles::fields(line);
        if (fields.size() < 5)
            return;
        const std::size_t colon = fields[2].find(':');
        const auto major = KernelFiles::parseUnsigned(fields[2].substr(0, colon));
        const auto minor = colon == std::string_view::npos ? std::nullopt : KernelFiles::parseUnsigned(fields[2].substr(colon + 1));
        // The bounds also keep the casts to unsigned below from losing digits.
        if (!major || !minor || *major > 0xfffff || *minor > 0xfffff)
            return;
        // Escapes are undone only after the line is split, as a restored blank would otherwise cut
        // a field in two.
        Mount mount{::makedev(unsigned(*major), unsigned(*minor)), unescaped(fields[3]), unescaped(fields[4])};
        if (mount.root.starts_with('/') && mount.point.starts_with('/'))
            found.push_back(std::move(mount));
    });
    return found;
}

MountAliases::MountAliases(std::string_view named, std::string_view own) : named_(mounts(named))
{
    // A later mount on the same point hides an earlier one: the last listed of equal points comes first.
    std::reverse(named_.begin(), named_.end());
    std::stable_sort(named_.begin(), named_.end(),
                     [](const Mount& a, const Mount& b) { return a.point.size() > b.point.size(); });
    const std::vector<Mount> ownMounts = mounts(own);
    for (std::size_t k = 0; k < named_.size(); ++k) {
        const Mount& mount = named_[k];
        const Mount* best = nullptr;
        for (const Mount& candidate : ownMounts) {
            // The shortest root shows the most of the file system; between equal ones the first
            // listed stays.
            if (candidate.device == mount.device && isAtOrBelow(mount.root, candidate.root)
                && (!best || candidate.root.size() < best->root.size()))
                best = &candidate;
        }
        if (!best)
            continue;
        std::string target = rebased(mount.root, best->root, best->point);
        // A named root "/data/x" mounted at "/work", with the own table showing "/" at "/", gives
        // the target "/data/x", so "/work/f" becomes "/data/x/f".
        if (target != mount.point)
            moved_.push_back({k, std::move(target)});
    }
}

std::optional<std::string> MountAliases::alias(std::string_view path) const
{
    if (moved_.empty() || !path.starts_with('/'))
        return std::nullopt;
    // Most paths lie in no moved mount: those need no search for the mount they lie in.
    const bool mayMove = std::any_of(moved_.begin(), moved_.end(),
                                     [&](const Translated& t) { return isAtOrBelow(path, named_[t.mount].point); });
    if (!mayMove)
        return std::nullopt;
    for (std::size_t k = 0; k < named_.size(); ++k) {
        if (!isAtOrBelow(path, named_[k].point))
            continue;
        const auto moved = std::find_if(moved_.begin(), moved_.end(), [k](const Translated& t) { return t.mount == k; });
        // The deepest mount decides: a path in an unmoved mount below a moved one keeps its name.
        if (moved == moved_.end())
            return std::nullopt;
        return rebased(path, named_[k].point, moved->target);
    }
    return std::nullopt;
}
