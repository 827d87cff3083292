#pragma once

#include "NimbraCore/Scanners/Personal/DuplicateFileHasher.h"
#include "NimbraCore/Scanners/Personal/PersonalFileTable.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <vector>

// Splits files of one length into sets of byte-for-byte identical content, and gives each set the
// SHA-256 of that content. The files are records of the walk's table. Each file is opened once
// (openListedFile: it must still be the file the walk listed) and read at most once, from its
// first block on: the first edgeBytes (a shorter file whole, in one read that also finds its end)
// tell most files of equal length apart at one read each; a file whose head agrees with another's
// is then read to its end in one more read when it is no longer than wholeReadBytes, and a longer
// one by its last edgeBytes, then the part between them in chunks read side by side with the files
// it still agrees with, so that a set stops being read where its files part. The last read of
// each file asks for a byte more, to find a file that has grown since it was listed. The content
// itself is compared: where a group has more than maxHeadsHeld files, each file's head is kept as a
// key and the files whose keys agree are compared from their first byte. A set's hash is computed
// once, from one of its files: the hashing work is that of the distinct contents, not of every
// copy. A file that cannot be opened or read as a regular file of the expected length, or that
// turns out longer, leaves the comparison silently.
//
// Blocking; callable from any thread, concurrently.
namespace DuplicateSetFinder {

using File = PersonalFileTable::Entry;
using CancelCheck = std::function<bool()>;

// The files of a walk's table as the comparison opens them: each must still be the file the walk
// listed (openListedFile). Paths are looked up from the folder all of the table's files lie in,
// opened once, rather than from "/"; like a whole path, a path from there follows links to
// folders, and the listed identity decides. Callable from any thread, concurrently.
class ListedFiles {
public:
    explicit ListedFiles(const PersonalFileTable& table);

    [[nodiscard]] const PersonalFileTable& table() const noexcept { return table_; }
    // A descriptor of the file, or none when it is no longer the listed regular file of its length;
    // opener: the calling thread's.
    [[nodiscard]] OwnedDescriptor open(const File& file, const RegularFile::Opener& opener) const;
    // The descriptor of the folder the paths are looked up from, which a thread that opens the
    // files in a table of its own must keep (PrivateDescriptorThreads); -1 when there is none.
    [[nodiscard]] int folderDescriptor() const noexcept { return baseFd_.get(); }

private:
    const PersonalFileTable& table_;
    FileURL base_;          // the folder every file lies in
    OwnedDescriptor baseFd_; // none when it could not be opened: whole paths then
};

// What one comparing thread keeps from group to group: its opener of files, and the buffers it
// reads into, reused so that reading a file allocates nothing (a group's heads, and what is compared
// after them). The buffers are mapped on their own and go back to the system with the thread's
// scratch: from the heap, they would stay with the thread's arena, where the program's other
// threads do not reuse them. Made and used on that thread only.
struct Scratch {
    class Bytes {
    public:
        Bytes() = default;
        Bytes(const Bytes&) = delete;
        Bytes& operator=(const Bytes&) = delete;
        ~Bytes();

        // Room for size bytes; what it held before is not kept. Throws std::bad_alloc.
        [[nodiscard]] unsigned char* reserve(std::size_t size);

    private:
        unsigned char* bytes_ = nullptr;
        std::size_t capacity_ = 0;
    };
    RegularFile::Opener opener;
    Bytes heads;
    Bytes chunks;
};

struct IdenticalSet {
    std::vector<const File*> files; // two or more, in the order given
    DuplicateFileHasher::Digest sha256{};
};

// Files compared with their descriptors kept open between the two reads; more of one length are
// opened again for the second, so that one comparison never holds more descriptors than this.
inline constexpr std::size_t maxOpenFiles = 64;

// Groups of more files keep a 16-byte key of each file's head rather than the head itself.
inline constexpr std::size_t maxHeadsHeld = 512;

// The longest files whose rest is read in one call once their heads agree.
inline constexpr std::int64_t wholeReadBytes = 32 << 10;

// files: two or more of one length (logicalBytes), records of listed's table. onHeadRead: called
// once per file after its head was read or it left the comparison. The sets come in the order of
// their first file; none once isCancelled answers true (polled before every file and every chunk).
// scratch: the calling thread's buffers, kept from call to call; none makes fresh ones.
[[nodiscard]] std::vector<IdenticalSet> identicalSets(const ListedFiles& listed, std::span<const File* const> files,
                                                      const CancelCheck& isCancelled,
                                                      const std::function<void(const File&)>& onHeadRead = {},
                                                      Scratch* scratch = nullptr);

} // namespace DuplicateSetFinder
