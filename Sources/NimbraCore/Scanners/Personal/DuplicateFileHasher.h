#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Reading/RegularFile.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

struct evp_md_ctx_st;

// SHA-256 of personal files for the duplicate search. Every operation opens the file afresh
// through openVerifiedFile, so a file that is not a regular file of the expected length is never
// opened or read; any problem gives no value. Blocking; callable
// from any thread, concurrently.
namespace DuplicateFileHasher {

using Digest = std::array<unsigned char, 32>;
using CancelCheck = std::function<bool()>;

// An incremental SHA-256 whose state can be copied, so that a prefix shared by several files is
// hashed once.
class Sha256 {
public:
    Sha256();
    Sha256(const Sha256& other);
    Sha256& operator=(const Sha256&) = delete;
    Sha256(Sha256&&) noexcept = default;
    Sha256& operator=(Sha256&&) noexcept = default;

    void update(const void* data, std::size_t size);
    // None when any step of the library failed.
    [[nodiscard]] std::optional<Digest> finish();

private:
    struct Free {
        void operator()(evp_md_ctx_st* context) const noexcept;
    };
    std::unique_ptr<evp_md_ctx_st, Free> context_;
    bool ok_ = false;
};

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
// A read-only descriptor of the regular file at url (a final link is not followed) of the expected
// length; none otherwise. Only a regular file is ever opened (RegularFile): a FIFO or a device node
// swapped in for a listed file is never opened.
[[nodiscard]] OwnedDescriptor openVerifiedFile(const FileURL& url, std::int64_t expectedSize);
// The same for a file the walk has listed: kept only when it is the listed file itself (same device
// and inode) and still a regular file of the expected length.
[[nodiscard]] OwnedDescriptor openListedFile(const FileURL& url, std::int64_t expectedSize, std::uint64_t device,
                                             std::uint64_t inode);
// The same for a path relative to the folder descriptor folder (AT_FDCWD: the working folder).
[[nodiscard]] OwnedDescriptor openListedFile(int folder, const char* path, std::int64_t expectedSize,
                                             std::uint64_t device, std::uint64_t inode);
// The same through the calling thread's opener, for a thread that opens very many files.
[[nodiscard]] OwnedDescriptor openListedFile(const RegularFile::Opener& opener, int folder, const char* path,
                                             std::int64_t expectedSize, std::uint64_t device, std::uint64_t inode);
// 64 lower-case hexadecimal digits, high half of each byte first.
[[nodiscard]] QString hexString(const Digest& digest);

} // namespace DuplicateFileHasher
