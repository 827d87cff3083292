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

// A path whose parts are names alone: no "." or "..", no empty part, no slash at its end.
bool isPlain(std::string_view path)
{
    if (path.size() < 2 || path.front() != '/' || path.back() == '/')
        return false;
    for (std::size_t start = 1; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

std::optional<std::string> ResolvedPaths::resolved(const std::string& path)
{
    if (!isPlain(path) || path.size() >= PATH_MAX)
        return realPath(path);
    if (const auto found = known_.find(path); found != known_.end())
        return found->second;
    // The folder that holds it is resolved once for all it holds; a part that is no link adds its
    // name to it as it stands, as realpath adds it.
    const std::size_t slash = path.rfind('/');
    std::optional<std::string> answer;
    const std::optional<std::string> folder = slash == 0 ? std::optional<std::string>("/") : resolved(path.substr(0, slash));
    struct stat st {};
    if (folder && ::lstat(path.c_str(), &st) == 0)
        answer = S_ISLNK(st.st_mode) ? realPath(path) : (*folder == "/" ? std::string() : *folder) + path.substr(slash);
    known_.emplace(path, answer);
    return answer;
}
