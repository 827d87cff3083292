/*
 * Hashes file contents with SHA-256 through OpenSSL's EVP interface, and opens files on condition
 * that the stat data of the open matches what the caller expects. partialHash and fullHash both go
 * through openVerifiedFile, then feed one Sha256 object and end with its finish. The
 * openListedFile overloads also compare device and inode, so a different file now at the same path
 * is refused. Failures at any stage come back as an empty optional or an empty descriptor, with no
 * reason given.
 */
#include "NimbraCore/Scanners/Personal/DuplicateFileHasher.h"

#include "NimbraCore/Platform/Files/Reading/PositionedRead.h"
#include "NimbraCore/Platform/Files/Reading/RegularFile.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace {

using DuplicateFileHasher::Digest;

const EVP_MD* sha256()
{
    // Fetched once: an implicit fetch at every initialisation costs a provider lookup per file.
    static EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    // If the fetch gave null, the built-in method stands in. The fetched one is kept for the life
    // of the process and shared by all threads, so it must not be freed.
    return fetched ? fetched : EVP_sha256();
}

bool isPlainFileOfSize(const struct stat& st, std::int64_t expectedSize)
{
    // No cloud placeholders exist here, so a regular file always holds its content.
    return S_ISREG(st.st_mode) && std::int64_t(st.st_size) == expectedSize;
}

// Whether fd, opened as `opened` describes it, is the listed file itself (same device and inode),
// still a regular file of its length.
bool isListedFile(const OwnedDescriptor& fd, const struct stat& opened, std::int64_t expectedSize, std::uint64_t device,
                  std::uint64_t inode)
{
    // The descriptor is tested first, so the stat data counts only after a successful open.
    return fd && isPlainFileOfSize(opened, expectedSize) && std::uint64_t(opened.st_dev) == device
        && std::uint64_t(opened.st_ino) == inode;
}

} // namespace

namespace DuplicateFileHasher {

Sha256::Sha256() : context_(EVP_MD_CTX_new())
{
    ok_ = context_ && EVP_DigestInit_ex(context_.get(), sha256(), nullptr) == 1;
}

Sha256::Sha256(const Sha256& other) : context_(EVP_MD_CTX_new())
{
    // A copy of a failed hash is itself failed, so an error in a shared prefix reaches every hash
    // continued from it.
    ok_ = other.ok_ && context_ && EVP_MD_CTX_copy_ex(context_.get(), other.context_.get()) == 1;
}

void Sha256::Free::operator()(evp_md_ctx_st* context) const noexcept
{
    EVP_MD_CTX_free(context);
}

void Sha256::update(const void* data, std::size_t size)
{
    // The first failure sticks and turns later updates into no-ops, which lets callers check once,
    // at finish.
    ok_ = ok_ && EVP_DigestUpdate(context_.get(), data, size) == 1;
}

std::optional<Digest> Sha256::finish()
{
    Digest digest{};
    unsigned int length = 0;
    // Finalising ends the context's use: no update may follow.
    if (!ok_ || EVP_DigestFinal_ex(context_.get(), digest.data(), &length) != 1 || length != digest.size())
        return std::nullopt;
    return digest;
}

OwnedDescriptor openVerifiedFile(const FileURL& url, std::int64_t expectedSize)
{
    if (expectedSize < 0)
        return {};
    struct stat opened {};
    OwnedDescriptor fd = RegularFile::open(url, opened);
    if (!fd || !isPlainFileOfSize(opened, expectedSize))
        return {};
    return fd;
}

OwnedDescriptor openListedFile(const FileURL& url, std::int64_t expectedSize, std::uint64_t device, std::uint64_t inode)
{
    return openListedFile(AT_FDCWD, url.c_str(), expectedSize, device, inode);
}

OwnedDescriptor openListedFile(int folder, const char* path, std::int64_t expectedSize, std::uint64_t device,
                               std::uint64_t inode)
{
    struct stat opened {};
    OwnedDescriptor fd = RegularFile::openAt(folder, path, opened);
    return isListedFile(fd, opened, expectedSize, device, inode) ? std::move(fd) : OwnedDescriptor();
}

OwnedDescriptor openListedFile(const RegularFile::Opener& opener, int folder, const char* path,
                               std::int64_t expectedSize, std::uint64_t device, std::uint64_t inode)
{
    struct stat opened {};
    OwnedDescriptor fd = opener.openAt(folder, path, opened);
    return isListedFile(fd, opened, expectedSize, device, inode) ? std::move(fd) : OwnedDescriptor();
}

std::optional<Digest> partialHash(const FileURL& url, std::int64_t expectedSize)
{
    const OwnedDescriptor fd = openVerifiedFile(url, expectedSize);
    if (!fd)
        return std::nullopt;
    Sha256 hasher;
    // At 8193 bytes the ends cover offsets 0 to 4095 and 4097 to 8192, leaving out offset 4096.
    // Equal partial hashes of such files therefore do not prove equal contents.
    if (expectedSize > 2 * edgeBytes) {
        // Only the two ends are wanted: no read-ahead past them.
        ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_RANDOM);
        unsigned char first[edgeBytes];
        unsigned char last[edgeBytes];
        if (!PositionedRead::exactly(fd.get(), first, edgeBytes, 0)
            || !PositionedRead::exactly(fd.get(), last, edgeBytes, std::uint64_t(expectedSize - edgeBytes)))
            return std::nullopt;
        unsigned char length[8];
        // Shifting fixes the byte order whatever the host's: 10000 (0x2710) gives 0x10, 0x27, then
        // six zeros.
        for (int i = 0; i < 8; ++i)
            length[i] = static_cast<unsigned char>(std::uint64_t(expectedSize) >> (8 * i));
        hasher.update(first, sizeof first);
        hasher.update(last, sizeof last);
        hasher.update(length, sizeof length);
    } else if (expectedSize > 0) {
        unsigned char content[2 * edgeBytes];
        if (!PositionedRead::exactly(fd.get(), content, std::size_t(expectedSize), 0))
            return std::nullopt;
        hasher.update(content, size_t(expectedSize));
    }
    return hasher.finish();
}

std::optional<Digest> fullHash(const FileURL& url, std::int64_t expectedSize, const CancelCheck& isCancelled)
{
    const OwnedDescriptor fd = openVerifiedFile(url, expectedSize);
    if (!fd)
        return std::nullopt;
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    // One buffer per thread, reused from call to call, so concurrent hashes never share it.
    static thread_local std::vector<unsigned char> buffer(fullHashBufferBytes);
    Sha256 hasher;
    std::int64_t total = 0;
    for (;;) {
        if (isCancelled && isCancelled())
            return std::nullopt;
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        total += got;
        // Stops at the first chunk past the expected length, so a file that keeps growing cannot
        // prolong the loop.
        if (total > expectedSize)
            return std::nullopt;
        hasher.update(buffer.data(), size_t(got));
    }
    // Catches a file cut short after its size was checked at opening.
    if (total != expectedSize)
        return std::nullopt;
    return hasher.finish();
}

QString hexString(const Digest& digest)
{
    // The text starts uninitialised, so the loop must fill all 64 places: two per byte, 0xa7
    // giving "a7".
    QString text(qsizetype(digest.size() * 2), Qt::Uninitialized);
    QChar* out = text.data();
    for (const unsigned char byte : digest) {
        *out++ = QLatin1Char(hexDigits[byte >> 4]);
        *out++ = QLatin1Char(hexDigits[byte & 0x0f]);
    }
    return text;
}

} // namespace DuplicateFileHasher
