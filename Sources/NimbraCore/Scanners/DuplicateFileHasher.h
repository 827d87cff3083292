#pragma once

#include "NimbraCore/Models/FileURL.h"
#include "NimbraCore/Platform/OwnedDescriptor.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

// SHA-256 of personal files for the duplicate search. Every operation opens the file afresh
// through openVerifiedFile, so a file that is not a regular file of the expected length, or that
// was swapped between the checks, is never read; any problem gives no value. Blocking; callable
// from any thread, concurrently.
namespace DuplicateFileHasher {

using Digest = std::array<unsigned char, 32>;
using CancelCheck = std::function<bool()>;

inline constexpr char hexDigits[] = "0123456789abcdef";
// Bytes hashed from each end of a file longer than twice this; shorter files are hashed whole.
inline constexpr std::int64_t edgeBytes = 4096;
inline constexpr std::size_t fullHashBufferBytes = 65536;

// Files longer than 8192 bytes: the first and last 4096 bytes and the length (8 bytes, little
// endian); shorter ones: the whole content. Reads at most 8192 bytes.
[[nodiscard]] std::optional<Digest> partialHash(const FileURL& url, std::int64_t expectedSize);
// The whole content, read in 65,536-byte chunks; none when cancelled (polled before every chunk) or
// when the file turns out longer or shorter than expected.
[[nodiscard]] std::optional<Digest> fullHash(const FileURL& url, std::int64_t expectedSize,
                                             const CancelCheck& isCancelled = {});
// A read-only descriptor of the regular file at url (a final link is not followed), only when lstat
// and fstat agree on the file (same device and inode), its type and its length; none otherwise.
[[nodiscard]] OwnedDescriptor openVerifiedFile(const FileURL& url, std::int64_t expectedSize);
// 64 lower-case hexadecimal digits, high half of each byte first.
[[nodiscard]] QString hexString(const Digest& digest);

} // namespace DuplicateFileHasher
