#include "NimbraCore/Platform/Files/Folders/ResolvedPaths.h"

#include <climits>
#include <cstdlib>
#include <string_view>

#include <sys/stat.h>

namespace {

std::optional<std::string> realPath(const std::string& path)
{
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr)
        return std::nullopt;
    return std::string(buffer);
}

} // namespace

std::optional<std::string> ResolvedPaths::resolved(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string::npos ? std::string_view() : std::string_view(path).substr(slash + 1);
    // A path whose last part is no name (".", "..", a slash at its end), or one directly in "/".
    if (slash == std::string::npos || slash == 0 || name.empty() || name == "." || name == ".." || path.size() >= PATH_MAX)
        return realPath(path);
    // Its folder is resolved once for all the files it holds (realpath follows whatever the folder's
    // path holds: links, "..", doubled slashes); a name that is no link is added to it as it stands,
    // as realpath adds it.
    const auto [folder, fresh] = folders_.try_emplace(path.substr(0, slash));
    if (fresh)
        folder->second = realPath(folder->first);
    struct stat st {};
    if (!folder->second || ::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    if (S_ISLNK(st.st_mode))
        return realPath(path);
    return (*folder->second == "/" ? std::string() : *folder->second) + '/' + std::string(name);
}
