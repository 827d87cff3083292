#include "NimbraCore/Platform/Files/Folders/PrivateDescriptorThreads.h"

#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <latch>
#include <mutex>
#include <set>

// While the threads hold files open: each of them opened its file under the same number (the
// first one free in a table that holds only the standard streams and the kept descriptor), which
// names no such file in the program's own table; the kept descriptor still reads; and the pipe the
// program closes meanwhile ends for its reader, since no thread holds a copy of its writing end.
TEST(PrivateDescriptorThreads, EachThreadOpensInATableOfItsOwnThatKeepsOnlyWhatItIsTold)
{
    FixtureHome fixture;
    const std::string file = fixture.fileWithContents("file", "kept").native();
    const OwnedDescriptor kept(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(kept);
    struct stat keptStat {};
    ASSERT_EQ(::fstat(kept.get(), &keptStat), 0);
    int pipe[2] = {-1, -1};
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC | O_NONBLOCK), 0);
    const OwnedDescriptor reading(pipe[0]);
    OwnedDescriptor writing(pipe[1]);

    constexpr int threads = 4;
    std::latch opened(threads);
    std::latch release(1);
    std::mutex mutex;
    std::set<int> numbers;
    std::atomic<int> sawWritingEnd{0};
    std::atomic<int> readKept{0};
    bool pipeEnded = false;
    bool numbersAreOwn = true;
    int privateTables = 0;
    {
        PrivateDescriptorThreads running(threads, {kept.get()}, [&] {
            if (::fcntl(writing.get(), F_GETFD) != -1)
                ++sawWritingEnd;
            char first = 0;
            if (::pread(kept.get(), &first, 1, 0) == 1 && first == 'k')
                ++readKept;
            const OwnedDescriptor own(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
            {
                const std::lock_guard lock(mutex);
                numbers.insert(own.get());
            }
            opened.count_down();
            release.wait();
        });
        opened.wait();
        for (const int number : numbers) {
            struct stat st {};
            numbersAreOwn = numbersAreOwn
                && (::fstat(number, &st) != 0 || st.st_dev != keptStat.st_dev || st.st_ino != keptStat.st_ino);
        }
        writing.reset();
        char byte = 0;
        pipeEnded = ::read(reading.get(), &byte, 1) == 0;
        release.count_down();
        EXPECT_TRUE(running.waitFor(std::chrono::seconds(60)));
        privateTables = running.privateTables();
    }
    if (privateTables != threads)
        GTEST_SKIP() << "the system refused threads tables of their own: " << privateTables << " of " << threads;
    EXPECT_EQ(sawWritingEnd.load(), 0);
    EXPECT_EQ(readKept.load(), threads);
    EXPECT_EQ(numbers.size(), 1u);
    EXPECT_GE(*numbers.begin(), 0);
    EXPECT_TRUE(numbersAreOwn);
    EXPECT_TRUE(pipeEnded);
}
