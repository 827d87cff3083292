#include "NimbraCore/Platform/Files/Reading/HeadReadRing.h"

#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int walkFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;

OwnedDescriptor openFolder(const FixtureHome& fixture, const QString& relative)
{
    return OwnedDescriptor(::open(fixture.native(relative).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// One ring call over files of an open folder, each read into a page of its own.
struct HeadCall {
    std::vector<std::string> bytes;
    std::vector<HeadReadRing::Result> results;

    // The bytes file `i` was read to.
    [[nodiscard]] std::string readOf(std::size_t i) const
    {
        return results[i].read > 0 ? bytes[i].substr(0, std::size_t(results[i].read)) : std::string();
    }
};

// Reads the named files in one call, each opened with `flags`, or with `flagsOf(i)` where given.
HeadCall readHeads(HeadReadRing& ring, int folderFd, const std::vector<const char*>& names,
                   const std::function<int(std::size_t)>& flagsOf = {})
{
    HeadCall call{std::vector<std::string>(names.size(), std::string(4096, '\0')),
                  std::vector<HeadReadRing::Result>(names.size())};
    std::vector<HeadReadRing::Request> requests;
    for (std::size_t i = 0; i < names.size(); ++i)
        requests.push_back({names[i], flagsOf ? flagsOf(i) : walkFlags, call.bytes[i].data(), call.bytes[i].size()});
    ring.read(folderFd, requests, call.results);
    return call;
}

} // namespace

// Each file is opened and read as one open and one read at its start would: its bytes up to the
// buffer's length, or why it was not opened or not read. A link is not followed, a folder is not
// read; a FIFO, opened without blocking, is not read at all and left to be read another way.
TEST(HeadReadRing, ReadsEachFileAsAnOpenAndAReadWould)
{
    const auto ring = HeadReadRing::make(std::chrono::seconds(10));
    if (!ring)
        GTEST_SKIP() << "this system offers no io_uring";
    FixtureHome fixture;
    fixture.fileWithContents("f/short", "hello");
    fixture.file("f/long", 10000, 'y');
    fixture.fileWithContents("f/empty", "");
    fixture.folder("f/sub");
    fixture.symlink("f/link", fixture.native("f/short"));
    fixture.fifo("f/pipe");
    const struct {
        const char* name;
        int openError;
        ssize_t read;
        std::string start;
    } rows[] = {
        {"short", 0, 5, "hello"},
        {"long", 0, 4096, std::string(4096, 'y')},
        {"empty", 0, 0, ""},
        {"missing", ENOENT, -ECANCELED, ""},
        {"link", ELOOP, -ECANCELED, ""},
        {"sub", 0, -EISDIR, ""},
        {"pipe", 0, -ESPIPE, ""},
    };
    std::vector<const char*> names;
    for (const auto& row : rows)
        names.push_back(row.name);
    const HeadCall call = readHeads(*ring, openFolder(fixture, "f").get(), names);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(call.results[i].openError, rows[i].openError) << rows[i].name;
        EXPECT_EQ(call.results[i].read, rows[i].read) << rows[i].name;
        EXPECT_EQ(call.results[i].cancelled(), rows[i].read == -ESPIPE) << rows[i].name;
        EXPECT_EQ(call.readOf(i), rows[i].start) << rows[i].name;
    }
}

// The ring's slots are used again call after call: each call reads its own files, also when
// there are more files than a call reads.
TEST(HeadReadRing, CallAfterCallEachFileGetsItsOwnBytes)
{
    const auto ring = HeadReadRing::make(std::chrono::seconds(10));
    if (!ring)
        GTEST_SKIP() << "this system offers no io_uring";
    FixtureHome fixture;
    constexpr std::size_t files = HeadReadRing::capacity * 3 + 5;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < files; ++i) {
        names.push_back("file-" + std::to_string(i));
        fixture.fileWithContents(QStringLiteral("f/") + QString::fromStdString(names.back()), "contents of " + names.back());
    }
    const OwnedDescriptor folder = openFolder(fixture, "f");
    for (std::size_t first = 0; first < files; first += HeadReadRing::capacity) {
        const std::size_t count = std::min(HeadReadRing::capacity, files - first);
        std::vector<const char*> callNames;
        for (std::size_t i = 0; i < count; ++i)
            callNames.push_back(names[first + i].c_str());
        const HeadCall call = readHeads(*ring, folder.get(), callNames);
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(call.results[i].openError, 0) << names[first + i];
            ASSERT_GT(call.results[i].read, 0) << names[first + i];
            EXPECT_EQ(call.readOf(i), "contents of " + names[first + i]);
        }
    }
}

namespace {

// Drops the file's pages from the page cache, as a cold disk has none of them; false where they
// stay (a file system that keeps files in memory).
bool dropCachedPages(const std::string& path)
{
    const OwnedDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd || ::fdatasync(fd.get()) != 0 || ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_DONTNEED) != 0)
        return false;
    const long page = ::sysconf(_SC_PAGESIZE);
    void* const mapped = ::mmap(nullptr, std::size_t(page), PROT_READ, MAP_SHARED, fd.get(), 0);
    if (mapped == MAP_FAILED)
        return false;
    unsigned char resident = 1;
    const bool dropped = ::mincore(mapped, std::size_t(page), &resident) == 0 && (resident & 1) == 0;
    ::munmap(mapped, std::size_t(page));
    return dropped;
}

// Whether the FIFO's last reader goes: a writer opened without blocking finds none. The kernel may
// let go of a file the ring closed a little later (up to a second on some kernels), so this waits
// well past that.
bool readerLeaves(const std::string& fifo)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (OwnedDescriptor(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC))) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

// Files the disk must be asked for are read whole and together, by the ring itself: opened
// without blocking, a regular file is never taken for one with nothing to read.
TEST(HeadReadRing, ColdFilesAreReadWholeByTheRing)
{
    const auto ring = HeadReadRing::make(std::chrono::seconds(30));
    if (!ring)
        GTEST_SKIP() << "this system offers no io_uring";
    FixtureHome fixture;
    constexpr std::size_t files = 16;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < files; ++i) {
        names.push_back("cold-" + std::to_string(i));
        fixture.file(QStringLiteral("f/") + QString::fromStdString(names.back()), 20000, char('a' + i));
    }
    for (const std::string& name : names) {
        if (!dropCachedPages(fixture.native(QStringLiteral("f/") + QString::fromStdString(name))))
            GTEST_SKIP() << "the file system keeps these files' pages in memory";
    }
    std::vector<const char*> callNames;
    for (const std::string& name : names)
        callNames.push_back(name.c_str());
    const HeadCall call = readHeads(*ring, openFolder(fixture, "f").get(), callNames);
    for (std::size_t i = 0; i < files; ++i) {
        EXPECT_EQ(call.results[i].read, 4096) << names[i];
        EXPECT_EQ(call.bytes[i], std::string(4096, char('a' + i))) << names[i];
    }
}

// A FIFO whose writer is silent, swapped in for a file the walk listed and opened without
// blocking, holds the call no time at all, however far off the deadline: it is not read, left to
// be read another way, and no longer held open; the files beside it are read. (Waiting for it, the
// call would answer only at the deadline, and as cancelled.)
TEST(HeadReadRing, AFifoOpenedWithoutBlockingIsNotWaitedFor)
{
    const auto ring = HeadReadRing::make(std::chrono::seconds(30));
    if (!ring)
        GTEST_SKIP() << "this system offers no io_uring";
    FixtureHome fixture;
    fixture.fileWithContents("f/before", "first");
    fixture.fifo("f/pipe");
    fixture.fileWithContents("f/after", "second");
    const std::string pipe = fixture.native("f/pipe");
    // A writer that stays, without a reader of the test's own: a reader left behind is the ring's.
    OwnedDescriptor reader(::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    const OwnedDescriptor writer(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(writer);
    reader.reset();
    const HeadCall call = readHeads(*ring, openFolder(fixture, "f").get(), {"before", "pipe", "after"});
    EXPECT_EQ(call.results[0].read, 5);
    EXPECT_EQ(call.readOf(0), "first");
    EXPECT_EQ(call.results[1].openError, 0);
    EXPECT_EQ(call.results[1].read, -ESPIPE) << "answered at once, not at the deadline";
    EXPECT_TRUE(call.results[1].cancelled());
    EXPECT_EQ(call.results[2].read, 6);
    EXPECT_TRUE(readerLeaves(pipe)) << "the ring holds the FIFO open no longer";
}

// A read that never answers (a FIFO opened to block, whose writer holds it open and writes
// nothing) holds the call no longer than the deadline: it is reported cancelled, the other files
// are read, and the ring goes on serving.
TEST(HeadReadRing, AReadThatNeverAnswersIsCancelledAtTheDeadline)
{
    const auto ring = HeadReadRing::make(std::chrono::milliseconds(200));
    if (!ring)
        GTEST_SKIP() << "this system offers no io_uring";
    FixtureHome fixture;
    fixture.fileWithContents("f/before", "first");
    fixture.fifo("f/pipe");
    fixture.fileWithContents("f/after", "second");
    const OwnedDescriptor writer(::open(fixture.native("f/pipe").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(writer);
    const OwnedDescriptor folder = openFolder(fixture, "f");
    const HeadCall call = readHeads(*ring, folder.get(), {"before", "pipe", "after"},
                                    [](std::size_t i) { return i == 1 ? walkFlags & ~O_NONBLOCK : walkFlags; });
    EXPECT_EQ(call.results[0].read, 5);
    EXPECT_EQ(call.readOf(0), "first");
    EXPECT_EQ(call.results[1].read, -ECANCELED);
    EXPECT_TRUE(call.results[1].cancelled());
    EXPECT_EQ(call.results[2].read, 6);

    EXPECT_EQ(readHeads(*ring, folder.get(), {"before"}).readOf(0), "first");
}
