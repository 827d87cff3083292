/*
 * Checks how a list of device property maps becomes one battery answer, and how a cache decides
 * when to ask for it again. The parser filters the devices in order and takes the first usable
 * one. The cache is given the time and the reading function on each call, so these tests move the
 * clock by hand, count the reads and interfere while one is running.
 */
#include "NimbraCore/Infrastructure/SystemFigures/SystemProfilerBatteryCache.h"
#include "NimbraCore/Infrastructure/SystemFigures/SystemProfilerBatteryReader.h"

#include <gtest/gtest.h>

namespace {

using Cache = SystemProfilerBatteryCache;
using std::chrono::seconds;

// In these tests type 1 is the adapter and type 2 a battery, the mouse's included; PowerSupply
// tells the laptop's battery from the mouse's. A capacity of 0.0 and a cycle count of -1 both mean
// that the value isn't known.
QVariantMap batteryDevice(uint type, bool powerSupply, QVariant capacity, QVariant cycles)
{
    return {{"Type", type}, {"PowerSupply", powerSupply}, {"IsPresent", true}, {"Capacity", capacity},
            {"ChargeCycles", cycles}};
}

} // namespace

TEST(SystemProfilerBatteryReader, TakesTheFirstSystemBatteryThatStatesSomething)
{
    // The usable battery comes last, so each of the three before it must be rejected for its own
    // reason: its type, not being a power supply, and having no known value.
    const QVariantMap adapter = batteryDevice(1, true, 0.0, -1);
    const QVariantMap mouse = batteryDevice(2, false, 90.0, 12);
    const QVariantMap unknown = batteryDevice(2, true, 0.0, -1);
    const QVariantMap laptop = batteryDevice(2, true, 87.4, 412);
    EXPECT_EQ(SystemProfilerBatteryReader::parse({adapter, mouse, unknown, laptop}),
              SystemProfilerBatteryInfo(87, BatteryCondition::unknown, 412))
        << "adapters, peripherals and a battery that knows nothing are passed over";

    // The capacity is rounded, 88.5 to 89 and 87.4 above to 87. One known value is enough to
    // accept a battery, and the other stays empty.
    EXPECT_EQ(SystemProfilerBatteryReader::parse({batteryDevice(2, true, 88.5, -1)}),
              SystemProfilerBatteryInfo(89, BatteryCondition::unknown, std::nullopt));
    EXPECT_EQ(SystemProfilerBatteryReader::parse({batteryDevice(2, true, 101.0, 3)}),
              SystemProfilerBatteryInfo(std::nullopt, BatteryCondition::unknown, 3))
        << "a capacity above 100 % is no capacity";
    // Only IsPresent differs from the accepted battery, so nothing else can explain the refusal.
    QVariantMap removed = laptop;
    removed.insert("IsPresent", false);
    EXPECT_FALSE(SystemProfilerBatteryReader::parse({removed}));
    EXPECT_FALSE(SystemProfilerBatteryReader::parse({}));
    EXPECT_FALSE(SystemProfilerBatteryReader::read([] { return std::nullopt; })) << "the service did not answer";
}

TEST(SystemProfilerBatteryCache, ReusesAGoodAnswerAndWaitsAfterAFailure)
{
    // A good answer is kept for 600 seconds; after a failed read the next unforced one waits 30.
    Cache cache(seconds(600), seconds(30));
    const auto start = Cache::Clock::time_point{} + seconds(10'000);
    int reads = 0;
    std::optional<SystemProfilerBatteryInfo> answer = SystemProfilerBatteryInfo(90, BatteryCondition::unknown, 5);
    // Captures by reference, so the test can change the answer between calls and see how often it
    // was asked for.
    const auto reader = [&] {
        ++reads;
        return answer;
    };

    EXPECT_EQ(cache.current(false, start, reader), answer);
    EXPECT_EQ(cache.current(false, start + seconds(599), reader), answer);
    EXPECT_EQ(reads, 1) << "fresh for ten minutes";

    const auto good = answer;
    answer.reset();
    // At 600 seconds the answer has expired, so the reader is asked and fails. The pause runs from
    // that moment, which is why 629 still asks nothing.
    EXPECT_EQ(cache.current(false, start + seconds(600), reader), good) << "an unforced failure keeps the old answer";
    EXPECT_EQ(cache.current(false, start + seconds(629), reader), good);
    EXPECT_EQ(reads, 2) << "no new question for 30 s after a failure";

    EXPECT_FALSE(cache.current(true, start + seconds(630), reader)) << "a forced failure empties the cache";
    EXPECT_EQ(reads, 3);
    answer = SystemProfilerBatteryInfo(80, BatteryCondition::unknown, 6);
    // Only one second has passed since the last failure, so this read shows that forcing ignores
    // the pause.
    EXPECT_EQ(cache.current(true, start + seconds(631), reader), answer) << "forced reads always ask";
    EXPECT_EQ(reads, 4);
}

TEST(SystemProfilerBatteryCache, AReadOvertakenByClearOrStopStoresNothing)
{
    Cache cache(seconds(600), seconds(30));
    const auto now = Cache::Clock::now();
    const SystemProfilerBatteryInfo info(70, BatteryCondition::unknown, 9);
    // The reader calls back into the cache, so current() must allow clear() while a read is
    // running. The result that arrives afterwards is neither returned nor stored.
    EXPECT_FALSE(cache.current(false, now, [&] {
        cache.clear();
        return std::optional(info);
    }));
    std::stop_source stop;
    EXPECT_FALSE(cache.current(false, now, [&] {
        stop.request_stop();
        return std::optional(info);
    }, stop.get_token()));
    int reads = 0;
    // The time is the same as in the two calls before. Had either of them been recorded as a
    // failure, the 30-second pause would have kept this one from asking.
    EXPECT_EQ(cache.current(false, now, [&] {
        ++reads;
        return std::optional(info);
    }), info);
    EXPECT_EQ(reads, 1) << "nothing was stored before, so this call asked";
}
