/*
 * Exercises progress throttling, path shortening and cancellation for scans. The throttle combines
 * a time rule, which a forced event skips, with a count rule, which it does not; a hand-driven
 * clock makes the time rule exact without sleeping. The threaded test instead removes the
 * interval, leaving the count rule and the serialised delivery to be checked.
 */
#include "NimbraCore/Infrastructure/Progress/ScanProgressThrottle.h"
#include "NimbraCore/Models/Scanning/ScanCancellationFlag.h"
#include "NimbraCore/Models/Text/ScanPathFormatter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct ManualClock {
    std::chrono::nanoseconds now{1s};
    // The returned function reads this object through its address, so the clock must outlive the
    // throttle and stay where it is. The tests declare it first for that reason.
    ScanProgressThrottle::Clock fn()
    {
        return [this] { return now; };
    }
};

} // namespace

TEST(ScanProgressThrottle, IntervalAndForcing)
{
    ManualClock clock;
    ScanProgressThrottle throttle(ScanProgressThrottle::standardInterval, clock.fn());
    EXPECT_TRUE(throttle.shouldEmit(1, false)) << "the first event always passes";
    clock.now += 50ms;
    EXPECT_FALSE(throttle.shouldEmit(2, false));
    clock.now += 1ms;
    EXPECT_TRUE(throttle.shouldEmit(3, true)) << "a forced event ignores the interval";
    // The forced event restarted the interval, so the 120 ms count from it and not from the first
    // event.
    clock.now += 120ms;
    EXPECT_TRUE(throttle.shouldEmit(4, false)) << "an elapsed time equal to the interval passes";
}

TEST(ScanProgressThrottle, CountsNeverGoBackwardsAndRefusalsChangeNothing)
{
    ManualClock clock;
    ScanProgressThrottle throttle(ScanProgressThrottle::standardInterval, clock.fn());
    ASSERT_TRUE(throttle.shouldEmit(50, false));
    clock.now += 1s;
    EXPECT_FALSE(throttle.shouldEmit(10, true)) << "even forced";
    // The refusal did not move `last`: an unforced event now is still a second after it.
    EXPECT_TRUE(throttle.shouldEmit(0, false)) << "a count of 0 is never refused by the count rule";
    clock.now += 1ms;
    // This refusal comes from the interval. It must not raise the remembered count to 60, or the
    // forced 50 below would be turned away.
    EXPECT_FALSE(throttle.shouldEmit(60, false));
    EXPECT_TRUE(throttle.shouldEmit(50, true)) << "the same count passes the count rule";
}

TEST(ScanProgressThrottle, FirstFreshEventPassesUnforced)
{
    ManualClock clock;
    ScanProgressThrottle throttle(ScanProgressThrottle::standardInterval, clock.fn());
    EXPECT_TRUE(throttle.shouldEmit(7, false));
}

TEST(ScanProgressThrottle, DeliveriesFromManyThreadsNeverOverlapOrGoBackwards)
{
    // With a zero interval time never refuses an event, so only the count rule can drop one.
    auto throttle = std::make_shared<ScanProgressThrottle>(0ns);
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::vector<int> delivered;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 1; i <= 200; ++i) {
                // The counts are distinct across threads: thread 0 runs 4, 8, up to 800 and thread
                // 3 runs 7, 11, up to 803. Late threads therefore offer lower counts than those
                // already delivered.
                const int completed = i * 4 + t;
                throttle->emit(completed, false, [&] {
                    // A previous value other than 0 means another delivery is still running. The
                    // plain vector below has no lock of its own and depends on emit() running one
                    // callback at a time.
                    if (inside.fetch_add(1) != 0)
                        overlapped = true;
                    delivered.push_back(completed);
                    inside.fetch_sub(1);
                });
            }
        });
    }
    for (auto& w : workers)
        w.join();
    EXPECT_FALSE(overlapped);
    ASSERT_FALSE(delivered.empty());
    EXPECT_TRUE(std::is_sorted(delivered.begin(), delivered.end()));
}

TEST(ScanPathFormatter, CompactsPathsUnderHome)
{
    struct Row {
        const char* home;
        const char* item;
        const char* expected;
    };
    // Home matches only at a path boundary, so "/Users/uv" is not shortened for "/Users/u". A
    // trailing slash on home makes no difference, and a home of "/" shortens nothing.
    const Row rows[] = {
        {"/Users/u", "/Users/u", "~"},
        {"/Users/u", "/Users/u/Library/Caches", "~/Library/Caches"},
        {"/Users/u", "/Users/uv/x", "/Users/uv/x"},
        {"/Users/u", "/private/tmp", "/private/tmp"},
        {"/Users/u/", "/Users/u/Library/Caches", "~/Library/Caches"},
        {"/", "/Users/u/x", "/Users/u/x"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ScanPathFormatter::compact(FileURL::fromPath(row.item), FileURL::fromPath(row.home)),
                  QString::fromUtf8(row.expected))
            << row.home << " " << row.item;
    }
}

TEST(ScanCancellationFlag, FollowsItsStopToken)
{
    ScanCancellationFlag plain;
    EXPECT_FALSE(plain.isCancelled());
    // Cancelling twice must be harmless and leave the flag set.
    plain.cancel();
    plain.cancel();
    EXPECT_TRUE(plain.isCancelled());

    std::stop_source source;
    ScanCancellationFlag linked(source.get_token());
    EXPECT_FALSE(linked.isCancelled());
    // The join guarantees that the stop request has happened before the flag is read.
    std::thread([&] { source.request_stop(); }).join();
    EXPECT_TRUE(linked.isCancelled());

    std::stop_source already;
    already.request_stop();
    // A token that was stopped before the flag existed must count as well.
    ScanCancellationFlag late(already.get_token());
    EXPECT_TRUE(late.isCancelled());
}
