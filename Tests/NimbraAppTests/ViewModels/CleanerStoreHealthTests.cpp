/*
 * Checks how a store runs its hardware-health refresh: which requests start a reading, which
 * reading may publish, and what an idle release discards. The fake service blocks each reading on
 * its own gate, so a test asks for a refresh, waits until the reading has registered, and then
 * opens that gate by index. Results are watched through the store's published state, where
 * isLoading falling marks the end of a reading. The index of a reading doubles as its timestamp,
 * which ties a published snapshot to one request.
 */
#include "StoreRunSupport.h"

#include <gtest/gtest.h>

namespace {

// A hardware-health service whose readings each wait for the test; reading n is stamped with
// second n, so a published snapshot tells which reading it came from.
struct ControlledHealth {
    // The installed service holds its own shared pointer to this, so a reading still blocked never
    // outlives its gates. Both vectors grow under one lock, so index n means the same reading in
    // each.
    struct State {
        std::mutex mutex;
        std::vector<std::shared_ptr<ThreadGate>> gates;
        std::vector<bool> forced;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    void install(CleanerServices& services) const
    {
        services.hardwareHealth = [state = state](bool force) {
            auto gate = std::make_shared<ThreadGate>();
            qint64 index = 0;
            {
                std::lock_guard lock(state->mutex);
                index = qint64(state->gates.size());
                state->gates.push_back(gate);
                state->forced.push_back(force);
            }
            // The wait happens after the lock is gone; waiting with it held would block release(),
            // which needs the same mutex to open the gate.
            gate->wait();
            return stamped(index);
        };
    }
    static HardwareHealthSnapshot stamped(qint64 index)
    {
        return HardwareHealthSnapshot{std::nullopt, std::nullopt, QDateTime::fromSecsSinceEpoch(index, Qt::UTC)};
    }
    [[nodiscard]] int readings() const
    {
        std::lock_guard lock(state->mutex);
        return int(state->gates.size());
    }
    [[nodiscard]] std::vector<bool> forced() const
    {
        std::lock_guard lock(state->mutex);
        return state->forced;
    }
    void release(int index) const
    {
        std::lock_guard lock(state->mutex);
        // at() throws for a reading that has not registered yet, so tests wait on readings()
        // before they release an index.
        state->gates.at(size_t(index))->open();
    }
};

} // namespace

TEST(CleanerStoreHealth, OneReadingAtATimeAndANewOneAfterItEnds)
{
    RunFixture fixture;
    ControlledHealth health;
    health.install(fixture.services);
    const auto store = fixture.make();

    store->refreshHardwareHealth(false);
    store->refreshHardwareHealth(false);
    EXPECT_TRUE(store->hardwareHealth().isLoading);
    ASSERT_TRUE(waitUntil([&] { return health.readings() == 1; }));
    // Gives a wrongly started second reading time to register before the count is checked.
    spinEventLoop(20);
    EXPECT_EQ(health.readings(), 1) << "the second request is ignored while the first runs";
    health.release(0);
    ASSERT_TRUE(waitUntil([&] { return !store->hardwareHealth().isLoading; }));
    EXPECT_EQ(store->hardwareHealth().snapshot, ControlledHealth::stamped(0));

    store->refreshHardwareHealth(false);
    ASSERT_TRUE(waitUntil([&] { return health.readings() == 2; })) << "no freshness window of its own";
    health.release(1);
    ASSERT_TRUE(waitUntil([&] { return !store->hardwareHealth().isLoading; }));
    EXPECT_EQ(store->hardwareHealth().snapshot, ControlledHealth::stamped(1));
    EXPECT_EQ(health.forced(), (std::vector{false, false}));
}

TEST(CleanerStoreHealth, AForcedRequestSupersedesTheReadingUnderWay)
{
    RunFixture fixture;
    ControlledHealth health;
    health.install(fixture.services);
    const auto store = fixture.make();
    SignalCounter changes(store.get(), &CleanerStore::hardwareHealthChanged);

    store->refreshHardwareHealth(false);
    ASSERT_TRUE(waitUntil([&] { return health.readings() == 1; }));
    store->refreshHardwareHealth(true);
    ASSERT_TRUE(waitUntil([&] { return health.readings() == 2; }));
    // Both readings are blocked at this point, and the older one ends first; its stamp 0 must not
    // reach the snapshot.
    health.release(0);
    spinEventLoop(50);
    EXPECT_TRUE(store->hardwareHealth().isLoading) << "the superseded reading ends nothing";
    EXPECT_FALSE(store->hardwareHealth().snapshot);

    health.release(1);
    ASSERT_TRUE(waitUntil([&] { return !store->hardwareHealth().isLoading; }));
    EXPECT_EQ(store->hardwareHealth().snapshot, ControlledHealth::stamped(1));
    EXPECT_EQ(health.forced(), (std::vector{false, true}));
    // Delivers notifications still queued, so that a surplus one would be counted.
    drainPostedEvents();
    EXPECT_EQ(changes.count(), 2) << "loading, then the forced reading";
}

TEST(CleanerStoreHealth, AReadingThatEndsAfterTheIdleReleaseIsDropped)
{
    RunFixture fixture;
    ControlledHealth health;
    health.install(fixture.services);
    const auto store = fixture.make();
    store->refreshHardwareHealth(false);
    ASSERT_TRUE(waitUntil([&] { return health.readings() == 1; }));
    // The first reading is published so that the release has a snapshot to discard as well as a
    // reading under way.
    health.release(0);
    ASSERT_TRUE(waitUntil([&] { return store->hardwareHealth().snapshot.has_value(); }));

    store->refreshHardwareHealth(true);
    ASSERT_TRUE(waitUntil([&] { return health.readings() == 2; }));
    store->releaseIdleState();
    EXPECT_EQ(store->hardwareHealth(), HardwareHealthState{});
    health.release(1);
    spinEventLoop(50);
    EXPECT_EQ(store->hardwareHealth(), HardwareHealthState{});

    store->refreshHardwareHealth(false);
    ASSERT_TRUE(waitUntil([&] { return health.readings() == 3; })) << "the release left no reading under way";
    health.release(2);
    ASSERT_TRUE(waitUntil([&] { return !store->hardwareHealth().isLoading; }));
}
