/*
 * Decides from names and folders which entries fit a removal place and which unit files belong to
 * the system or to every user. fitsShape applies the rule of one shape and leaves unit files to
 * isUnitFileName, the same check unitScope makes before it compares the parent folder. Whether an
 * entry is a folder is taken from the caller, not looked up.
 */
#include "NimbraCore/Platform/Places/AdministratorPlaces.h"

namespace AdministratorPlaces {

namespace {

constexpr std::array<std::string_view, 4> unitSuffixes = {".service", ".socket", ".timer", ".path"};

bool isUnitCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' || c == '_'
        || c == '.' || c == '@' || c == '-' || c == '\\';
}

bool endsWith(std::string_view text, std::string_view ending)
{
    // Strictly longer, so a bare ending does not match: ".desktop" alone is 8 bytes against 8 and
    // fails.
    return text.size() > ending.size() && text.substr(text.size() - ending.size()) == ending;
}

} // namespace

bool isUnitFileName(std::string_view name)
{
    if (name.empty() || name.size() > 255 || name.front() == '.' || name.front() == '-')
        return false;
    for (const char c : name) {
        if (!isUnitCharacter(c))
            return false;
    }
    for (const std::string_view suffix : unitSuffixes) {
        if (endsWith(name, suffix))
            return true;
    }
    return false;
}

bool fitsShape(EntryShape shape, std::string_view name, bool isFolder)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos)
        return false;
    switch (shape) {
    case EntryShape::unitFile: return !isFolder && isUnitFileName(name);
    case EntryShape::desktopEntry: return !isFolder && endsWith(name, ".desktop");
    case EntryShape::anyFile: return !isFolder;
    case EntryShape::anyEntry: return true;
    }
    return false;
}

std::optional<UnitScope> unitScope(const FileURL& url, const FileURL& systemRoot)
{
    const std::string name = url.lastComponentNative();
    if (!isUnitFileName(name))
        return std::nullopt;
    const FileURL parent = url.deletingLastComponent();
    // The parent must be the unit folder itself, so a unit in etc/systemd/system/x.wants gives
    // none.
    if (parent == systemRoot.appendingNative(systemUnitFolder))
        return UnitScope::system;
    if (parent == systemRoot.appendingNative(userUnitFolder))
        return UnitScope::user;
    return std::nullopt;
}

} // namespace AdministratorPlaces
