#include "NimbraCore/Infrastructure/Preselection/FileHead.h"

#include "NimbraCore/Platform/Files/Reading/HeadReadRing.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <span>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct HeadRead {
    bool read = false;
    std::string bytes;
    bool truncated = false;
    bool operator==(const HeadRead&) const = default;
};

std::ostream& operator<<(std::ostream& out, const HeadRead& head)
{
    return out << (head.read ? "read " : "not read ") << head.bytes.size() << " bytes"
               << (head.truncated ? ", truncated" : "");
}

// Switches the threads' rings off for as long as it lives.
struct RingsOff {
    RingsOff() { HeadReadRing::setEnabled(false); }
    ~RingsOff() { HeadReadRing::setEnabled(true); }
};

} // namespace

// The files of a folder a walk has listed are read together as each would be read alone: the
// same bytes (cut to the magic bytes where the start shows no text, zip or gzip), the same
// truncation, and the same answer for entries swapped after the walk examined them: a FIFO, a
// folder and a link read nothing, a file that is gone reads nothing. Past the number a ring reads
// at once, with and without rings.
TEST(FileHead, ManyFilesOfAFolderAreReadAsEachAlone)
{
    FixtureHome fixture;
    std::vector<std::string> names;
    const auto add = [&](const std::string& name, const std::string& contents) {
        fixture.fileWithContents(QStringLiteral("f/") + QString::fromStdString(name), contents);
        names.push_back(name);
    };
    add("text", "ls -la\ngit status\n");
    add("long-text", std::string(6000, 'a'));
    add("binary", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(292, '\0'));
    add("zip", std::string("PK\x03\x04", 4) + std::string(296, '\x02'));
    add("empty", "");
    for (const char* swapped : {"now-fifo", "now-folder", "now-link", "gone"})
        add(swapped, "was a file");
    for (int i = 0; i < int(HeadReadRing::capacity) + 10; ++i)
        add("entry-" + std::to_string(i), "entry " + std::to_string(i));
    std::vector<struct stat> stats(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        ASSERT_EQ(::lstat(fixture.native(QStringLiteral("f/") + QString::fromStdString(names[i])).c_str(), &stats[i]), 0);
    ::unlink(fixture.native("f/now-fifo").c_str());
    fixture.fifo("f/now-fifo");
    ::unlink(fixture.native("f/now-folder").c_str());
    fixture.folder("f/now-folder");
    ::unlink(fixture.native("f/now-link").c_str());
    fixture.symlink("f/now-link", fixture.native("f/text"));
    ::unlink(fixture.native("f/gone").c_str());

    const OwnedDescriptor folder(::open(fixture.native("f").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);
    std::vector<FileHead::ListedFile> files;
    std::vector<HeadRead> alone;
    for (std::size_t i = 0; i < names.size(); ++i) {
        files.push_back({names[i].c_str(), &stats[i]});
        FileHead::Head head;
        const bool read = FileHead::readListed(folder.get(), names[i].c_str(), stats[i], head);
        alone.push_back({read, std::string(head.view()), head.truncated});
    }
    EXPECT_EQ(alone[1], (HeadRead{true, std::string(FileHead::headBytes, 'a'), true}));
    EXPECT_EQ(alone[2].bytes.size(), FileHead::magicBytes);
    EXPECT_EQ(alone[3].bytes.size(), 300u);

    const auto together = [&] {
        std::vector<HeadRead> heads(names.size());
        FileHead::readListedMany(folder.get(), files, [&](std::size_t index, bool read, const FileHead::Head& head) {
            heads[index] = {read, std::string(head.view()), head.truncated};
        });
        return heads;
    };
    const std::vector<HeadRead> withRings = together();
    std::vector<HeadRead> withoutRings;
    {
        const RingsOff off;
        withoutRings = together();
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(withRings[i], alone[i]) << names[i];
        EXPECT_EQ(withoutRings[i], alone[i]) << names[i];
    }
}

// A file the ring gave up on was not read: it is read again on its own, never taken for an empty
// file. Here the ring gives up on a listed letter swapped for a FIFO whose writer is silent (at
// once, or at the ring's deadline where the ring waits for it), and the letter is back by the time
// it is read again: the visit of the file before it comes first.
TEST(FileHead, AFileTheRingGaveUpOnIsReadAgainAlone)
{
    const auto ring = HeadReadRing::make(std::chrono::milliseconds(200));
    if (!ring)
        GTEST_SKIP() << "this system offers no io_uring";
    FixtureHome fixture;
    const std::string letter = "Dear Ana,\nthe keys are under the mat.\n";
    fixture.fileWithContents("f/first", "ls -la\n");
    fixture.fileWithContents("f/letter", letter);
    const char* names[] = {"first", "letter"};
    std::vector<struct stat> stats(2);
    for (std::size_t i = 0; i < 2; ++i)
        ASSERT_EQ(::lstat(fixture.native(QStringLiteral("f/") + QLatin1String(names[i])).c_str(), &stats[i]), 0);
    ASSERT_EQ(::rename(fixture.native("f/letter").c_str(), fixture.native("kept").c_str()), 0);
    fixture.fifo("f/letter");
    const OwnedDescriptor writer(::open(fixture.native("f/letter").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(writer);

    const OwnedDescriptor folder(::open(fixture.native("f").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);
    const std::vector<FileHead::ListedFile> files{{names[0], &stats[0]}, {names[1], &stats[1]}};
    std::vector<HeadRead> heads(2);
    FileHead::readListedMany(folder.get(), files, [&](std::size_t index, bool read, const FileHead::Head& head) {
        heads[index] = {read, std::string(head.view()), head.truncated};
        if (index == 0) {
            ASSERT_EQ(::rename(fixture.native("kept").c_str(), fixture.native("f/letter").c_str()), 0);
        }
    }, ring.get());
    EXPECT_EQ(heads[0], (HeadRead{true, "ls -la\n", false}));
    EXPECT_EQ(heads[1], (HeadRead{true, letter, false})) << "read again, not taken for empty";
}

// A file the ring read nothing of (nothing at once, -EAGAIN, which never says a file is empty;
// or its call cancelled or interrupted) was not read: it is read again on its own. The kernel's
// answers are stood in, as a file system may give them.
TEST(FileHead, AFileTheRingReadNothingOfIsReadAgainAlone)
{
    FixtureHome fixture;
    const std::string letter = "Dear Ana,\nthe keys are under the mat.\n";
    fixture.fileWithContents("f/letter", letter);
    struct stat st {};
    ASSERT_EQ(::lstat(fixture.native("f/letter").c_str(), &st), 0);
    const OwnedDescriptor folder(::open(fixture.native("f").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);
    const std::vector<FileHead::ListedFile> files{{"letter", &st}};
    for (const ssize_t answer : {ssize_t(-EAGAIN), ssize_t(-ECANCELED), ssize_t(-EINTR)}) {
        HeadRead head;
        FileHead::readListedMany(folder.get(), files, [&](std::size_t, bool read, const FileHead::Head& found) {
            head = {read, std::string(found.view()), found.truncated};
        }, [answer](int, std::span<const HeadReadRing::Request> requests, std::span<HeadReadRing::Result> results) {
            for (std::size_t i = 0; i < requests.size(); ++i)
                results[i] = {0, answer};
        });
        EXPECT_EQ(head, (HeadRead{true, letter, false})) << "the ring answered " << answer;
    }
}
