/*
 * Judges cache files by their own bytes, and where the format allows it by whether those bytes
 * agree with the file's name or folder version. Numbers are read through two helpers that give
 * none past the end, so a head too short for a field fails its check. Gecko takes two steps:
 * geckoMetadataOffset turns the file's last four bytes into an offset, and isGeckoMetadata judges
 * the bytes found there, with that same offset as the body's size.
 */
#include "NimbraCore/Infrastructure/Preselection/StoreFormats.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <optional>
#include <string>

namespace {

std::optional<std::uint32_t> storeBytesBigEndian(std::string_view bytes, std::size_t at)
{
    if (at + 4 > bytes.size())
        return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::optional<std::uint32_t> storeBytesLittleEndian(std::string_view bytes, std::size_t at)
{
    if (at + 4 > bytes.size())
        return std::nullopt;
    std::uint32_t value = 0;
    // Counts down from 4 and reads at i - 1, since an unsigned index cannot go below 0 to end the
    // loop. The bytes 05 00 00 00 give 5.
    for (std::size_t i = 4; i > 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i - 1]);
    return value;
}

bool isPrintableAscii(std::string_view text)
{
    // Bytes from 0x80 up fail whether char is signed (they are negative) or not (they exceed
    // 0x7f). Empty text passes, so callers must rule it out where it matters.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

// "scheme:rest", as a URL begins: a letter, then letters, digits, "+", "-" or ".", then a colon and
// something after it.
bool beginsWithScheme(std::string_view url)
{
    const std::size_t colon = url.find(':');
    if (colon == 0 || colon == std::string_view::npos || colon + 1 >= url.size() || !isPrintableAscii(url))
        return false;
    const auto isSchemeChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    };
    return std::isalpha(static_cast<unsigned char>(url[0])) && std::all_of(url.begin(), url.begin() + colon, isSchemeChar);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes a name of hex digits spells; empty when it is no such name.
std::string bytesOfHexName(std::string_view name)
{
    // Digits of either case count: "0aFf" gives the bytes 0x0a and 0xff. An empty result also
    // stands for a bad name, so callers check the length.
    std::string bytes;
    if (name.size() % 2 != 0)
        return bytes;
    for (std::size_t i = 0; i < name.size(); i += 2) {
        const int high = hexValue(name[i]);
        const int low = hexValue(name[i + 1]);
        if (high < 0 || low < 0)
            return {};
        bytes.push_back(char(high * 16 + low));
    }
    return bytes;
}

constexpr std::string_view chromiumMagic("\x30\x5c\x72\xa7\x1b\x6d\xfb\xfc", 8);
constexpr std::string_view pngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr std::int64_t geckoChunkBytes = 256 * 1024;
// Caps the key length a Gecko or Chromium file may claim, so that an absurd number is refused
// before it is used.
constexpr std::uint32_t largestKey = 64 * 1024;

// The chunk of a PNG picture's head whose text key is `keyword`: its value, or none.
std::optional<std::string_view> pngText(std::string_view head, std::string_view keyword)
{
    for (std::size_t at = pngSignature.size(); at + 8 <= head.size();) {
        const std::optional<std::uint32_t> length = storeBytesBigEndian(head, at);
        const std::string_view type = head.substr(at + 4, 4);
        // The search ends at the picture data, so a text chunk placed after it is not found, and
        // neither is one the head cuts short.
        if (!length || type == "IDAT" || type == "IEND" || at + 8 + *length > head.size())
            return std::nullopt;
        const std::string_view data = head.substr(at + 8, *length);
        // The NUL must follow the keyword directly, or a longer key that merely begins with it
        // would match.
        if (type == "tEXt" && data.size() > keyword.size() && data.starts_with(keyword) && data[keyword.size()] == '\0')
            return data.substr(keyword.size() + 1);
        // Length, type and checksum take 12 bytes beside the data: a 13-byte IHDR at 8 leads to
        // the next chunk at 33.
        at += 12 + std::size_t(*length);
    }
    return std::nullopt;
}

} // namespace

std::int64_t StoreFormats::geckoMetadataOffset(std::string_view tail, std::int64_t size)
{
    const std::optional<std::uint32_t> offset = tail.size() == 4 ? storeBytesBigEndian(tail, 0) : std::nullopt;
    // The last four bytes are the offset itself, so the metadata cannot begin inside them: in a
    // file of 1000 bytes, 996 is the largest offset accepted.
    if (!offset || std::int64_t(*offset) > size - 4)
        return -1;
    return std::int64_t(*offset);
}

bool StoreFormats::isGeckoMetadata(std::string_view metadata, std::int64_t bodySize)
{
    // The metadata's own hash, one of each chunk of the body, then its header: version, fetch count,
    // four times, the key's size and flags.
    const auto chunks = std::size_t((bodySize + geckoChunkBytes - 1) / geckoChunkBytes);
    const std::size_t header = 4 + 2 * chunks;
    const std::optional<std::uint32_t> version = storeBytesBigEndian(metadata, header);
    const std::optional<std::uint32_t> keySize = storeBytesBigEndian(metadata, header + 24);
    if (!version || !keySize || *version < 2 || *version > 64 || *keySize == 0 || *keySize > largestKey)
        return false;
    const std::size_t keyAt = header + 32;
    // The key must lie whole in the bytes given, with its closing NUL, so metadata cut short
    // within the key is refused.
    if (keyAt + *keySize >= metadata.size() || metadata[keyAt + *keySize] != '\0')
        return false;
    // Tags before the URL end with a comma; the URL's own tag is a colon.
    const std::string_view key = metadata.substr(keyAt, *keySize);
    const std::size_t urlTag = key.starts_with(':') ? 0 : key.find(",:");
    if (urlTag == std::string_view::npos)
        return false;
    return beginsWithScheme(key.substr(urlTag == 0 ? 1 : urlTag + 2));
}

bool StoreFormats::isChromiumEntry(std::string_view head)
{
    const std::optional<std::uint32_t> version = storeBytesLittleEndian(head, 8);
    const std::optional<std::uint32_t> keyLength = storeBytesLittleEndian(head, 12);
    if (!head.starts_with(chromiumMagic) || !version || !keyLength || *version < 5 || *version > 64 || *keyLength == 0
        || *keyLength > largestKey)
        return false;
    // The key holds the URL; what the head holds of it is text. A code cache's key puts the origin
    // it was compiled for on a line after the script's URL ("_keyhttp://a/app.js \nhttp://a/").
    const std::string_view key = head.substr(std::min<std::size_t>(head.size(), 24), *keyLength);
    return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return c == '\n' || (c >= 0x20 && c < 0x7f); });
}

bool StoreFormats::isChromiumIndex(std::string_view head)
{
    const std::optional<std::uint32_t> version = storeBytesLittleEndian(head, 8);
    // An entry of version 5 to 64 passes this as well, so the answer alone does not tell an index
    // from an entry.
    return head.starts_with(chromiumMagic) && version && *version >= 1 && *version <= 64;
}

bool StoreFormats::isWebKitRecord(std::string_view head, unsigned version, std::string_view type, std::string_view name)
{
    const std::optional<std::uint32_t> recorded = storeBytesLittleEndian(head, 0);
    const std::string hash = bytesOfHexName(name);
    // Twenty bytes are forty hex digits; a name with any other character comes back empty and
    // fails here too.
    if (!recorded || *recorded != version || hash.size() != 20 || type.empty())
        return false;
    // The key: its type (the folder the record lies in) and the URL, then the hash the record is
    // named after.
    const std::size_t typeAt = head.find(type);
    // The type must begin within the first 64 bytes, and the hash is sought after it as raw bytes,
    // not as the digits of the name.
    return typeAt != std::string_view::npos && typeAt < 64 && head.find(hash, typeAt) != std::string_view::npos;
}

bool StoreFormats::isQtCacheFile(std::string_view head, unsigned version)
{
    const std::optional<std::uint32_t> magic = storeBytesBigEndian(head, 0);
    const std::optional<std::uint32_t> recorded = storeBytesBigEndian(head, 4);
    const std::optional<std::uint32_t> urlLength = storeBytesBigEndian(head, 12);
    // An empty optional equals no number, so a head too short for the magic or the version is
    // refused without a separate test.
    if (magic != 0xe8u || recorded != version || !urlLength || *urlLength == 0 || 16 + *urlLength > head.size())
        return false;
    return beginsWithScheme(head.substr(16, *urlLength));
}

std::string_view StoreFormats::mesaDriverKeys(std::string_view head)
{
    // A version byte, the build's id in hex digits, the driver's name, each text ended by a NUL.
    if (head.size() < 4 || head[0] == '\0' || static_cast<unsigned char>(head[0]) > 16)
        return {};
    const std::size_t idEnd = head.find('\0', 1);
    // NUL at 9 or later means an id of at least 8 digits.
    if (idEnd == std::string_view::npos || idEnd < 9)
        return {};
    const std::string_view id = head.substr(1, idEnd - 1);
    if (!std::all_of(id.begin(), id.end(), [](char c) { return hexValue(c) >= 0; }))
        return {};
    const std::size_t driverEnd = head.find('\0', idEnd + 1);
    if (driverEnd == std::string_view::npos || driverEnd == idEnd + 1
        || !isPrintableAscii(head.substr(idEnd + 1, driverEnd - idEnd - 1)))
        return {};
    // The result is a view into `head` and lives no longer than its bytes. It keeps the last NUL:
    // a version byte, "0a1b2c3d" and "drv", each text with its NUL, make 14 bytes.
    return head.substr(0, driverEnd + 1);
}

bool StoreFormats::isFontconfigCache(std::string_view head, std::string_view name)
{
    const std::size_t dash = name.find('-');
    const std::size_t versionAt = name.rfind(".cache-");
    // ".cache-" holds a dash of its own, so a name without an earlier one has its first dash after
    // versionAt and is refused.
    if (dash == std::string_view::npos || versionAt == std::string_view::npos || versionAt < dash)
        return false;
    const std::string_view order = name.substr(dash + 1, 2);
    const std::string_view versionText = name.substr(versionAt + 7);
    // At most three digits, and nothing but digits, keep std::stoul below from throwing.
    if ((order != "le" && order != "be") || versionText.empty() || versionText.size() > 3
        || !std::all_of(versionText.begin(), versionText.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const auto read = [&](std::size_t at) { return order == "le" ? storeBytesLittleEndian(head, at) : storeBytesBigEndian(head, at); };
    return read(0) == 0xfc02fc04u && read(4) == std::uint32_t(std::stoul(std::string(versionText)));
}

bool StoreFormats::isThumbnail(std::string_view head, std::string_view name)
{
    if (!head.starts_with(pngSignature) || !name.ends_with(".png"))
        return false;
    const std::optional<std::string_view> uri = pngText(head, "Thumb::URI");
    if (!uri || uri->empty())
        return false;
    const QByteArray md5 = QCryptographicHash::hash(QByteArrayView(uri->data(), qsizetype(uri->size())),
                                                    QCryptographicHash::Md5).toHex();
    // The URI is hashed exactly as stored, and toHex writes lower-case digits, so a name in upper
    // case does not match.
    return std::string_view(md5.constData(), std::size_t(md5.size())) == name.substr(0, name.size() - 4);
}
