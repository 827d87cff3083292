#include "NimbraCore/Scanners/Personal/DuplicateSetFinder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <numeric>
#include <string>

namespace {

using DuplicateFileHasher::Digest;
using DuplicateFileHasher::edgeBytes;
using DuplicateFileHasher::Sha256;
using DuplicateSetFinder::File;
using DuplicateSetFinder::IdenticalSet;

// Bytes read from one file; growing it leaves the new bytes unset, since they are read over at once.
class Buffer {
public:
    void resize(std::size_t size)
    {
        if (size > capacity_) {
            bytes_.reset(new unsigned char[size]);
            capacity_ = size;
        }
        size_ = size;
    }
    [[nodiscard]] unsigned char* data() const noexcept { return bytes_.get(); }
    [[nodiscard]] std::size_t size() const noexcept { return size_; }

private:
    std::unique_ptr<unsigned char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

struct Member {
    std::size_t order = 0; // the file's place in the given list
    const File* file = nullptr;
    OwnedDescriptor fd;                // closed between the two reads when many files share the length
    Buffer buffer; // the bytes last read
};
using Bucket = std::vector<Member>;

// Three-way comparison of two buffers, shorter ones first.
int compareBuffers(const Buffer& a, const Buffer& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.size() == 0 ? 0 : std::memcmp(a.data(), b.data(), a.size());
}

struct Found {
    std::size_t order = 0; // of the set's first file
    IdenticalSet set;
};

class Comparison {
public:
    Comparison(const DuplicateSetFinder::ListedFiles& files, std::int64_t length, std::size_t count,
               const DuplicateSetFinder::CancelCheck& isCancelled)
        : files_(files), length_(length), readsWhole_(length <= 2 * edgeBytes
                                       || (length <= DuplicateSetFinder::wholeReadBytes
                                           && length * std::int64_t(count) <= DuplicateSetFinder::wholeReadBudget)),
          isCancelled_(isCancelled)
    {
    }

    // False when cancelled.
    bool compare(std::span<const File* const> files, const std::function<void(const File&)>& onEndsRead)
    {
        const bool keepOpen = files.size() <= DuplicateSetFinder::maxOpenFiles;
        Bucket members;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (cancelled())
                return false;
            Member member{i, files[i], {}, {}};
            if (readEnds(member, keepOpen))
                members.push_back(std::move(member));
            if (onEndsRead)
                onEndsRead(*files[i]);
        }
        for (Bucket& bucket : splitByBuffer(std::move(members))) {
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
    OwnedDescriptor openListed(const File& file) const { return files_.open(file); }

    bool cancelled() const { return isCancelled_ && isCancelled_(); }

    // The whole content of a short file, the two ends of a longer one (head, then tail).
    bool readEnds(Member& member, bool keepOpen)
    {
        OwnedDescriptor fd = openListed(*member.file);
        if (!fd)
            return false;
        if (readsWhole_) {
            member.buffer.resize(std::size_t(length_) + 1);
            const bool read = readToEnd(fd.get(), member.buffer.data(), 0);
            member.buffer.resize(std::size_t(length_));
            return read;
        }
        member.buffer.resize(2 * edgeBytes + 1);
        const bool read = DuplicateFileHasher::readFully(fd.get(), member.buffer.data(), edgeBytes, 0)
            && readToEnd(fd.get(), member.buffer.data() + edgeBytes, length_ - edgeBytes);
        member.buffer.resize(2 * edgeBytes);
        if (read && keepOpen)
            member.fd = std::move(fd);
        return read;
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

    // Members whose buffers agree, in member order; buckets in the order of their first member;
    // members that agree with none are dropped.
    static std::vector<Bucket> splitByBuffer(Bucket members)
    {
        std::vector<std::size_t> index(members.size());
        std::iota(index.begin(), index.end(), std::size_t(0));
        std::stable_sort(index.begin(), index.end(),
                         [&](std::size_t a, std::size_t b) { return compareBuffers(members[a].buffer, members[b].buffer) < 0; });
        std::vector<Bucket> buckets;
        for (std::size_t run = 0, end = 0; run < index.size(); run = end) {
            for (end = run + 1; end < index.size() && compareBuffers(members[index[end]].buffer, members[index[run]].buffer) == 0;)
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

    // A bucket whose ends agree: its sets of identical files. False when cancelled.
    bool finish(Bucket bucket)
    {
        if (readsWhole_) {
            Sha256 hash;
            hash.update(bucket.front().buffer.data(), bucket.front().buffer.size());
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
        // The ends agree across the bucket: the head starts the hash, the tail ends it, and only
        // the middle is read again.
        const Buffer& ends = bucket.front().buffer;
        const std::vector<unsigned char> tail(ends.data() + edgeBytes, ends.data() + 2 * edgeBytes);
        Sha256 hash;
        hash.update(ends.data(), edgeBytes);
        return compareFrom(std::move(bucket), std::move(hash), edgeBytes, tail);
    }

    // Reads the bucket's files side by side from offset up to their tail, splitting it where they
    // part; hash holds the content before offset, tail the last edgeBytes of every file.
    bool compareFrom(Bucket bucket, Sha256 hash, std::int64_t offset, const std::vector<unsigned char>& tail)
    {
        // Small chunks: buffers below the allocator's mapping threshold come back from its free
        // lists, warm, for every chunk and group, where larger ones are mapped afresh each time and
        // cost a page fault per 4 KiB; the data also stays in the cache between read and compare.
        const std::int64_t chunk = std::clamp<std::int64_t>((1 << 20) / std::int64_t(bucket.size()), 16 << 10, 64 << 10);
        const std::int64_t end = length_ - edgeBytes;
        while (offset < end) {
            if (cancelled())
                return false;
            const std::int64_t size = std::min(chunk, end - offset);
            std::erase_if(bucket, [&](Member& member) {
                member.buffer.resize(std::size_t(size));
                return !DuplicateFileHasher::readFully(member.fd.get(), member.buffer.data(), size, offset);
            });
            std::vector<Bucket> parts = splitByBuffer(std::move(bucket));
            offset += size;
            if (parts.size() != 1) {
                for (Bucket& part : parts) {
                    Sha256 partHash(hash);
                    partHash.update(part.front().buffer.data(), part.front().buffer.size());
                    if (!compareFrom(std::move(part), std::move(partHash), offset, tail))
                        return false;
                }
                return true;
            }
            bucket = std::move(parts.front());
            hash.update(bucket.front().buffer.data(), bucket.front().buffer.size());
        }
        if (bucket.size() >= 2) {
            hash.update(tail.data(), tail.size());
            record(bucket, hash);
        }
        return true;
    }

    // Many files with equal ends: each hashed on its own, so that few descriptors are open at once.
    bool hashEach(const Bucket& bucket)
    {
        std::map<Digest, Bucket> byDigest;
        for (const Member& member : bucket) {
            if (cancelled())
                return false;
            if (const auto digest = DuplicateFileHasher::fullHash(files_.table().url(*member.file), length_, isCancelled_))
                byDigest[*digest].push_back(Member{member.order, member.file, {}, {}});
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
        for (const Member& member : bucket)
            files.push_back(member.file);
        return files;
    }

    const DuplicateSetFinder::ListedFiles& files_;
    const std::int64_t length_;
    const bool readsWhole_; // every file is read whole at once; otherwise ends first
    const DuplicateSetFinder::CancelCheck& isCancelled_;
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

OwnedDescriptor ListedFiles::open(const File& file) const
{
    static thread_local std::string path;
    if (!baseFd_) {
        table_.writePath(file, path);
        return DuplicateFileHasher::openListedFile(AT_FDCWD, path.c_str(), file.logicalBytes, file.device, file.inode);
    }
    table_.writePathBelow(file, base_, path);
    return DuplicateFileHasher::openListedFile(baseFd_.get(), path.c_str(), file.logicalBytes, file.device, file.inode);
}

std::vector<IdenticalSet> identicalSets(const ListedFiles& listed, std::span<const File* const> files,
                                        const CancelCheck& isCancelled, const std::function<void(const File&)>& onEndsRead)
{
    if (files.size() < 2)
        return {};
    Comparison comparison(listed, files.front()->logicalBytes, files.size(), isCancelled);
    if (!comparison.compare(files, onEndsRead))
        return {};
    return comparison.sets();
}

} // namespace DuplicateSetFinder
