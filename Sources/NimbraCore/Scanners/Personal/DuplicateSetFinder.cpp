#include "NimbraCore/Scanners/Personal/DuplicateSetFinder.h"

#include "NimbraCore/Platform/Files/Reading/PositionedRead.h"

#include <QHashFunctions>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <numeric>
#include <string>

namespace {

using DuplicateFileHasher::Digest;
using DuplicateFileHasher::edgeBytes;
using DuplicateFileHasher::Sha256;
using DuplicateSetFinder::File;
using DuplicateSetFinder::IdenticalSet;
using DuplicateSetFinder::Scratch;

struct Member {
    std::size_t order = 0; // the file's place in the given list
    const File* file = nullptr;
    OwnedDescriptor fd;                    // closed between the two reads when many files share the length
    const unsigned char* bytes = nullptr; // the bytes last read, in the comparing thread's scratch
    std::size_t size = 0;
    std::pair<size_t, size_t> key{};       // of the head, where heads are not held
};
using Bucket = std::vector<Member>;

// Three-way comparison of the bytes last read (or the keys of the heads), shorter ones first.
int compareRead(const Member& a, const Member& b)
{
    if (a.size != b.size)
        return a.size < b.size ? -1 : 1;
    if (a.size == 0)
        return a.key == b.key ? 0 : (a.key < b.key ? -1 : 1);
    return std::memcmp(a.bytes, b.bytes, a.size);
}

struct Found {
    std::size_t order = 0; // of the set's first file
    IdenticalSet set;
};

class Comparison {
public:
    Comparison(const DuplicateSetFinder::ListedFiles& files, std::int64_t length, std::size_t count,
               const DuplicateSetFinder::CancelCheck& isCancelled, Scratch& scratch)
        : files_(files), length_(length), headOnly_(length <= edgeBytes),
          holdsHeads_(count <= DuplicateSetFinder::maxHeadsHeld), isCancelled_(isCancelled), scratch_(scratch)
    {
    }

    // False when cancelled.
    bool compare(std::span<const File* const> files, const std::function<void(const File&)>& onHeadRead)
    {
        const bool keepOpen = !headOnly_ && files.size() <= DuplicateSetFinder::maxOpenFiles;
        const std::size_t slot = std::size_t(std::min<std::int64_t>(length_, edgeBytes)) + 1;
        unsigned char* heads = scratch_.heads.reserve(holdsHeads_ ? files.size() * slot : slot);
        Bucket members;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (cancelled())
                return false;
            Member member{i, files[i], {}, holdsHeads_ ? heads + i * slot : heads, 0, {}};
            if (readHead(member, keepOpen))
                members.push_back(std::move(member));
            if (onHeadRead)
                onHeadRead(*files[i]);
        }
        for (Bucket& bucket : splitByRead(std::move(members))) {
            if (!finish(std::move(bucket)))
                return false;
        }
        return true;
    }

    std::vector<IdenticalSet> sets()
    {
        std::sort(found_.begin(), found_.end(), [](const Found& a, const Found& b) { return a.order < b.order; });
        std::vector<IdenticalSet> sets;
        for (Found& found : found_)
            sets.push_back(std::move(found.set));
        return sets;
    }

private:
    OwnedDescriptor openListed(const File& file) const { return files_.open(file, scratch_.opener); }

    bool cancelled() const { return isCancelled_ && isCancelled_(); }

    // The whole content of a file no longer than edgeBytes, the first edgeBytes of a longer one,
    // into the member's slot; where the heads are not held, only their key stays.
    bool readHead(Member& member, bool keepOpen)
    {
        OwnedDescriptor fd = openListed(*member.file);
        if (!fd)
            return false;
        auto* into = const_cast<unsigned char*>(member.bytes);
        const bool read = headOnly_ ? readToEnd(fd.get(), into, 0) : PositionedRead::exactly(fd.get(), into, edgeBytes, 0);
        if (!read)
            return false;
        const std::size_t size = std::size_t(std::min<std::int64_t>(length_, edgeBytes));
        if (holdsHeads_) {
            member.size = size;
        } else {
            member.key = {qHashBits(into, size, 0x9e3779b9), qHashBits(into, size, 0x85ebca6b)};
            member.bytes = nullptr;
        }
        if (keepOpen)
            member.fd = std::move(fd);
        return true;
    }

    // Exactly the bytes from offset to length_, which must be the end of the file: one read asks
    // for a byte more, so that a file that has grown since it was listed is found by the same call
    // (a regular file reads short only at its end). into holds a byte more than is read.
    bool readToEnd(int fd, unsigned char* into, std::int64_t offset) const
    {
        std::int64_t done = offset;
        for (;;) {
            const std::size_t wanted = std::size_t(length_ + 1 - done);
            const ssize_t got = ::pread(fd, into + (done - offset), wanted, off_t(done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return false;
            done += got;
            if (std::size_t(got) < wanted || done > length_)
                break;
        }
        return done == length_;
    }

    // Members whose reads agree, in member order; buckets in the order of their first member;
    // members that agree with none are dropped.
    static std::vector<Bucket> splitByRead(Bucket members)
    {
        std::vector<std::size_t> index(members.size());
        std::iota(index.begin(), index.end(), std::size_t(0));
        std::stable_sort(index.begin(), index.end(),
                         [&](std::size_t a, std::size_t b) { return compareRead(members[a], members[b]) < 0; });
        std::vector<Bucket> buckets;
        for (std::size_t run = 0, end = 0; run < index.size(); run = end) {
            for (end = run + 1; end < index.size() && compareRead(members[index[end]], members[index[run]]) == 0;)
                ++end;
            if (end - run < 2)
                continue;
            Bucket& bucket = buckets.emplace_back();
            for (std::size_t i = run; i < end; ++i)
                bucket.push_back(std::move(members[index[i]]));
        }
        std::sort(buckets.begin(), buckets.end(),
                  [](const Bucket& a, const Bucket& b) { return a.front().order < b.front().order; });
        return buckets;
    }

    // A bucket whose heads agree: its sets of identical files. False when cancelled.
    bool finish(Bucket bucket)
    {
        if (headOnly_ && holdsHeads_) {
            Sha256 hash;
            hash.update(bucket.front().bytes, bucket.front().size);
            record(bucket, hash);
            return true;
        }
        if (bucket.size() > DuplicateSetFinder::maxOpenFiles)
            return hashEach(bucket);
        std::erase_if(bucket, [this](Member& member) {
            if (!member.fd)
                member.fd = openListed(*member.file);
            return !member.fd;
        });
        if (bucket.size() < 2)
            return true;
        if (!holdsHeads_)
            return compareFrom(std::move(bucket), Sha256(), 0, length_, nullptr);
        // The heads agree across the bucket: the head starts the hash and is not read again.
        Sha256 hash;
        hash.update(bucket.front().bytes, edgeBytes);
        if (length_ <= DuplicateSetFinder::wholeReadBytes)
            return compareRest(std::move(bucket), std::move(hash));
        return compareTails(std::move(bucket), std::move(hash));
    }

    // A short file's content after its head, read in one call that also finds its end.
    bool compareRest(Bucket bucket, Sha256 hash)
    {
        const std::size_t slot = std::size_t(length_ - edgeBytes) + 1;
        unsigned char* rests = scratch_.chunks.reserve(bucket.size() * slot);
        readEach(bucket, rests, slot, slot - 1, [&](const Member& member, unsigned char* into) {
            return readToEnd(member.fd.get(), into, edgeBytes);
        });
        for (const Bucket& part : splitByRead(std::move(bucket))) {
            Sha256 partHash(hash);
            partHash.update(part.front().bytes, part.front().size);
            record(part, partHash);
        }
        return true;
    }

    // A longer file's tail, read with a byte more to find a file that has grown, then the part
    // between head and tail side by side with the files whose tails agree.
    bool compareTails(Bucket bucket, Sha256 hash)
    {
        const std::size_t slot = edgeBytes + 1;
        unsigned char* tails = scratch_.chunks.reserve(bucket.size() * slot);
        readEach(bucket, tails, slot, edgeBytes, [&](const Member& member, unsigned char* into) {
            return readToEnd(member.fd.get(), into, length_ - edgeBytes);
        });
        std::vector<Bucket> parts = splitByRead(std::move(bucket));
        // The comparison of the middle reads over the scratch: each part keeps its tail apart.
        std::vector<std::vector<unsigned char>> partTails;
        for (const Bucket& part : parts)
            partTails.emplace_back(part.front().bytes, part.front().bytes + edgeBytes);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (!compareFrom(std::move(parts[i]), Sha256(hash), edgeBytes, length_ - edgeBytes, partTails[i].data()))
                return false;
        }
        return true;
    }

    // Calls read(member, place) for every member, each with a place of `slot` bytes of its own,
    // and drops those whose read fails; the others' bytes are then the `size` bytes read there.
    template <class Read>
    void readEach(Bucket& bucket, unsigned char* places, std::size_t slot, std::size_t size, const Read& read)
    {
        std::size_t place = 0;
        std::erase_if(bucket, [&](Member& member) {
            unsigned char* into = places + (place++) * slot;
            member.bytes = into;
            member.size = size;
            return !read(member, into);
        });
    }

    // Reads the bucket's files side by side from offset up to end, splitting it where they part;
    // hash holds the content before offset, tail (when given) the last edgeBytes of every file.
    // Without a tail the files are read to their end, and one that has grown since it was listed
    // leaves.
    bool compareFrom(Bucket bucket, Sha256 hash, std::int64_t offset, std::int64_t end, const unsigned char* tail)
    {
        // About 256 KiB of chunks at a time, in the thread's scratch, reused from group to group:
        // read, compared and hashed while they are still in the processor's cache, and held by
        // each comparing thread.
        const auto chunk = std::size_t(std::clamp<std::int64_t>((256 << 10) / std::int64_t(bucket.size()), 16 << 10, 64 << 10));
        unsigned char* chunks = scratch_.chunks.reserve(bucket.size() * chunk);
        while (offset < end) {
            if (cancelled())
                return false;
            const auto size = std::size_t(std::min<std::int64_t>(std::int64_t(chunk), end - offset));
            readEach(bucket, chunks, chunk, size, [&](const Member& member, unsigned char* into) {
                return PositionedRead::exactly(member.fd.get(), into, size, std::uint64_t(offset));
            });
            std::vector<Bucket> parts = splitByRead(std::move(bucket));
            offset += std::int64_t(size);
            if (parts.size() != 1) {
                // Each part goes on in the same scratch: its hash takes the chunk before it is read over.
                std::vector<Sha256> partHashes;
                for (const Bucket& part : parts) {
                    partHashes.emplace_back(hash);
                    partHashes.back().update(part.front().bytes, part.front().size);
                }
                for (std::size_t i = 0; i < parts.size(); ++i) {
                    if (!compareFrom(std::move(parts[i]), std::move(partHashes[i]), offset, end, tail))
                        return false;
                }
                return true;
            }
            bucket = std::move(parts.front());
            hash.update(bucket.front().bytes, bucket.front().size);
        }
        if (tail) {
            hash.update(tail, edgeBytes);
        } else {
            std::erase_if(bucket, [this](const Member& member) {
                unsigned char beyond = 0;
                return ::pread(member.fd.get(), &beyond, 1, off_t(length_)) != 0;
            });
        }
        if (bucket.size() >= 2)
            record(bucket, hash);
        return true;
    }

    // Many files with equal heads: each hashed on its own, so that few descriptors are open at once.
    bool hashEach(const Bucket& bucket)
    {
        std::map<Digest, Bucket> byDigest;
        for (const Member& member : bucket) {
            if (cancelled())
                return false;
            if (const auto digest = DuplicateFileHasher::fullHash(files_.table().url(*member.file), length_, isCancelled_))
                byDigest[*digest].push_back(Member{member.order, member.file, {}, nullptr, 0, {}});
        }
        for (auto& [digest, same] : byDigest) {
            if (same.size() >= 2)
                found_.push_back({same.front().order, {filesOf(same), digest}});
        }
        return !cancelled();
    }

    void record(const Bucket& bucket, Sha256& hash)
    {
        if (const auto digest = hash.finish())
            found_.push_back({bucket.front().order, {filesOf(bucket), *digest}});
    }

    static std::vector<const File*> filesOf(const Bucket& bucket)
    {
        std::vector<const File*> files;
        files.reserve(bucket.size());
        for (const Member& member : bucket)
            files.push_back(member.file);
        return files;
    }

    const DuplicateSetFinder::ListedFiles& files_;
    const std::int64_t length_;
    const bool headOnly_;   // a file's head is all of it
    const bool holdsHeads_; // the heads read are kept for comparing; otherwise their keys
    const DuplicateSetFinder::CancelCheck& isCancelled_;
    Scratch& scratch_;
    std::vector<Found> found_;
};

} // namespace

namespace DuplicateSetFinder {

ListedFiles::ListedFiles(const PersonalFileTable& table) : table_(table), base_(table.commonFolder())
{
    // Looked up from the folder that every file lies in: a path from "/" costs a lookup per name.
    if (!base_.isEmpty())
        baseFd_ = OwnedDescriptor(::open(base_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

OwnedDescriptor ListedFiles::open(const File& file, const RegularFile::Opener& opener) const
{
    static thread_local std::string path;
    if (!baseFd_) {
        table_.writePath(file, path);
        return DuplicateFileHasher::openListedFile(opener, AT_FDCWD, path.c_str(), file.logicalBytes, file.device,
                                                   file.inode);
    }
    table_.writePathBelow(file, base_, path);
    return DuplicateFileHasher::openListedFile(opener, baseFd_.get(), path.c_str(), file.logicalBytes, file.device,
                                               file.inode);
}

Scratch::Bytes::~Bytes()
{
    if (bytes_)
        ::munmap(bytes_, capacity_);
}

unsigned char* Scratch::Bytes::reserve(std::size_t size)
{
    if (size <= capacity_)
        return bytes_;
    if (bytes_)
        ::munmap(bytes_, capacity_);
    bytes_ = nullptr;
    capacity_ = 0;
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    const std::size_t mapped = (size + page - 1) / page * page;
    void* bytes = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (bytes == MAP_FAILED)
        throw std::bad_alloc();
    bytes_ = static_cast<unsigned char*>(bytes);
    capacity_ = mapped;
    return bytes_;
}

std::vector<IdenticalSet> identicalSets(const ListedFiles& listed, std::span<const File* const> files,
                                        const CancelCheck& isCancelled, const std::function<void(const File&)>& onHeadRead,
                                        Scratch* scratch)
{
    if (files.size() < 2)
        return {};
    Scratch own;
    Comparison comparison(listed, files.front()->logicalBytes, files.size(), isCancelled, scratch ? *scratch : own);
    if (!comparison.compare(files, onHeadRead))
        return {};
    return comparison.sets();
}

} // namespace DuplicateSetFinder
