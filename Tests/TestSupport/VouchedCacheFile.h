#pragma once

#include <QString>

#include <cstdint>
#include <string>

// A cache file whose writer vouches for it wherever it lies and whatever its size: a Fontconfig
// cache, named and begun as fc-cache writes one (the judge clears no file of data no writer vouches
// for, so a suite that needs a cache that may start ticked makes it of these).
namespace VouchedCacheFile {

// "<32 hex digits>-le64.cache-9", the hex digits told by `index`.
inline QString name(unsigned index = 0)
{
    return QStringLiteral("%1-le64.cache-9").arg(index, 32, 16, QLatin1Char('0'));
}

// Fontconfig's header (its magic number and version 9, little-endian), padded with zeros to `size`.
inline std::string bytes(std::int64_t size = 4096)
{
    std::string cache("\x04\xfc\x02\xfc\x09\0\0\0", 8);
    cache.resize(std::size_t(std::max<std::int64_t>(size, std::int64_t(cache.size()))), '\0');
    return cache;
}

} // namespace VouchedCacheFile
