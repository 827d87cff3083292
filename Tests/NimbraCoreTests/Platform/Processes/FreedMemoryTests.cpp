#include "NimbraCore/Platform/Processes/FreedMemory.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KORVANE_TEST_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVANE_TEST_SANITIZED_HEAP 1
#endif
#endif

namespace {

// Whether the page holding `address` is in memory.
bool pageIsResident(const void* address)
{
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    unsigned char resident = 0;
    const auto start = reinterpret_cast<void*>(std::uintptr_t(address) & ~(page - 1));
    return ::mincore(start, page, &resident) == 0 && (resident & 1) != 0;
}

// Keeps an optimizing compiler from leaving out a block that it sees written and never read.
void keepWritten(void* block)
{
    asm volatile("" : : "g"(block) : "memory");
}

} // namespace

// Blocks freed in the middle of the heap, each held apart from the next by a small live one, are
// what the allocator keeps for later unless it is asked to hand them back.
TEST(FreedMemory, HandsFreedPagesInTheMiddleOfTheHeapBackToTheSystem)
{
#if defined(KORVANE_TEST_SANITIZED_HEAP) || !defined(__GLIBC__)
    GTEST_SKIP() << "the C library's allocator does not serve this build";
#else
    constexpr std::size_t blockBytes = 64 << 10; // below the size the allocator maps on its own
    std::vector<char*> blocks;
    std::vector<void*> separators;
    for (int i = 0; i < 16; ++i) {
        blocks.push_back(static_cast<char*>(std::malloc(blockBytes)));
        std::memset(blocks.back(), 1, blockBytes);
        keepWritten(blocks.back());
        separators.push_back(std::malloc(64));
    }
    std::vector<const char*> middles;
    for (char* block : blocks) {
        middles.push_back(block + blockBytes / 2);
        std::free(block);
    }
    const bool keptByTheAllocator = pageIsResident(middles.front());
    if (keptByTheAllocator) {
        returnFreedMemory();
        for (const char* middle : middles)
            EXPECT_FALSE(pageIsResident(middle));
    }
    for (void* separator : separators)
        std::free(separator);
    if (!keptByTheAllocator)
        GTEST_SKIP() << "the allocator handed the pages back by itself (its thresholds were set lower)";
#endif
}
