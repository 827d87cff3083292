#pragma once

#include <cstdint>
#include <string_view>

// What a file of a cache that a program writes in its own format says of itself, from its own bytes:
// the checks that tell such a store's entries from anything else kept under the same names. Each
// takes the first bytes of the file (`head`, as many as FileHead reads, or fewer for a shorter
// file) and the file's name where the format ties the two together. Stateless; any thread.
//
//   Gecko's HTTP cache (Firefox, Thunderbird)   an entry ends with the offset of its metadata, which
//                                                begins with a version and holds the key that names
//                                                the URL the entry was fetched from
//   Chromium's simple cache (Chromium, Electron) an entry and the index beside it begin with the
//                                                cache's magic number; an entry's key names its URL
//   WebKit's network cache (WebKitGTK)           a record begins with the version of the folder it
//                                                lies in, its type and its URL, and carries the hash
//                                                that is its own name
//   Qt's network disk cache                      a file begins with the cache's magic number, the
//                                                version of its folder and its URL
//   Mesa's shader cache                          a file begins with the driver's keys: a version, the
//                                                build's id and the driver's name
//   Fontconfig's cache                           the cache's magic number in the byte order and the
//                                                version its name gives
//   the desktop's thumbnails                     a PNG picture whose Thumb::URI key hashes (MD5) to
//                                                its own name
namespace StoreFormats {

// Where an entry of Gecko's cache holds its metadata, from its last four bytes (`tail`) and its
// size; none when they point nowhere in the file.
[[nodiscard]] std::int64_t geckoMetadataOffset(std::string_view tail, std::int64_t size);
// Whether the bytes at that offset (`metadata`, up to the end of the file or a few KiB) are an
// entry's metadata naming a URL; `bodySize` is the offset itself, the length of the body before it.
[[nodiscard]] bool isGeckoMetadata(std::string_view metadata, std::int64_t bodySize);

[[nodiscard]] bool isChromiumEntry(std::string_view head);
[[nodiscard]] bool isChromiumIndex(std::string_view head);

// A record of "Version <version>/Records/<partition>/<type>/<name>".
[[nodiscard]] bool isWebKitRecord(std::string_view head, unsigned version, std::string_view type, std::string_view name);

// A file of "data<version>/<letter>/".
[[nodiscard]] bool isQtCacheFile(std::string_view head, unsigned version);

// The driver's keys a file of Mesa's shader cache begins with; empty when it begins with none.
// Every file one driver writes begins with the same keys.
[[nodiscard]] std::string_view mesaDriverKeys(std::string_view head);

// A file named "<hash>-le64.cache-<version>" (or be32, ...).
[[nodiscard]] bool isFontconfigCache(std::string_view head, std::string_view name);

// A thumbnail named "<MD5 of its URI>.png".
[[nodiscard]] bool isThumbnail(std::string_view head, std::string_view name);

} // namespace StoreFormats
