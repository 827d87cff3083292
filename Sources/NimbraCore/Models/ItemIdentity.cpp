#include "NimbraCore/Models/ItemIdentity.h"

ItemIdentity ItemIdentity::of(const struct stat& st) noexcept
{
    return {FileKey::of(st), std::uint32_t(st.st_mode & S_IFMT)};
}

std::optional<ItemIdentity> ItemIdentity::ofEntry(const FileURL& url)
{
    struct stat st {};
    if (url.isEmpty() || ::lstat(url.c_str(), &st) != 0)
        return std::nullopt;
    return of(st);
}
