/*
 * Checks a name in two steps, the package before the first ":" and then the architecture after it,
 * if there is one, each with its own length limit and characters.
 */
#include "NimbraCore/Platform/Packages/DebianPackageName.h"

#include <cstddef>

namespace DebianPackageName {

bool isValid(std::string_view name)
{
    const std::size_t colon = name.find(':');
    const std::string_view package = name.substr(0, colon);
    const auto isLowerOrDigit = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    if (package.size() < 2 || package.size() > 200 || !isLowerOrDigit(package.front()))
        return false;
    for (const char c : package) {
        if (!isLowerOrDigit(c) && c != '+' && c != '.' && c != '-')
            return false;
    }
    if (colon == std::string_view::npos)
        return true;
    // A second colon ends up in this part and is refused below, as is "foo:" with nothing after
    // it.
    const std::string_view architecture = name.substr(colon + 1);
    if (architecture.empty() || architecture.size() > 32 || !isLowerOrDigit(architecture.front()))
        return false;
    for (const char c : architecture) {
        if (!isLowerOrDigit(c) && c != '-')
            return false;
    }
    return true;
}

} // namespace DebianPackageName
