/*
 * Checks how AppUpdater decides whether updates are possible, words its version label and mirrors
 * an update mechanism. The factory handed to the constructor builds a FakeUpdateService, and the
 * tests then steer that fake through a plain pointer while the updater works with it. Settings
 * travel from the updater into the fake and are read back through the updater, so a refused change
 * shows. The last test runs the relaunch callback given to the factory and listens on the session
 * bus for the helper's notification.
 */
#include "NimbraApp/Shell/AppUpdater.h"

#include "NimbraAppTests/Shell/FakeUpdateService.h"

#include "NimbraStatusKit/Link/MenuBarSync.h"
#include "TestSupport/EventLoopWait.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

namespace {

using Availability = AppUpdater::Availability;

// The lambda from make() captures this, so a Factory must outlive each call of it. The service
// pointer does not own the fake: it is taken before the unique_ptr is returned, and is valid only
// while the receiver keeps the object.
struct Factory {
    FakeUpdateService* service = nullptr;
    std::function<void()> willRelaunch;
    int calls = 0;

    SoftwareUpdateServiceFactory make()
    {
        return [this](std::function<void()> relaunch) {
            ++calls;
            willRelaunch = std::move(relaunch);
            auto created = std::make_unique<FakeUpdateService>();
            service = created.get();
            return created;
        };
    }
};

TEST(AppUpdaterTests, AvailabilityNeedsAnHttpsFeedWithAHostAndAKey)
{
    struct Case {
        const char* feed;
        const char* key;
        Availability expected;
    };
    const Case cases[] = {
        {"  https://korvane.example/updates.xml \n", "key", Availability::available},
        {"http://korvane.example/updates.xml", "key", Availability::unconfigured},
        {"korvane.example/updates.xml", "key", Availability::unconfigured},
        {"https:///updates.xml", "key", Availability::unconfigured},
        {"https://korvane.example/updates.xml", "   ", Availability::unconfigured},
        {"", "key", Availability::unconfigured},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppUpdater::detectAvailability(c.feed, c.key), c.expected) << c.feed << " / " << c.key;
}

TEST(AppUpdaterTests, VersionLabelShowsTheBuildOnlyWhenItAddsSomething)
{
    using V = std::optional<QString>;
    EXPECT_EQ(AppUpdater::appVersionDisplay(V("1.4.2"), V("1.4.2")), "1.4.2");
    // The build is trimmed before it is shown: " 57\n" becomes "(57)".
    EXPECT_EQ(AppUpdater::appVersionDisplay(V("1.4.2"), V(" 57\n")), "1.4.2 (57)");
    EXPECT_EQ(AppUpdater::appVersionDisplay(V("1.4.2"), V("")), "1.4.2");
    EXPECT_EQ(AppUpdater::appVersionDisplay(V("1.4.2"), std::nullopt), "1.4.2");
    // Without a version the label is "Dev" and the build 57 is dropped; a version of blanks counts
    // as missing.
    EXPECT_EQ(AppUpdater::appVersionDisplay(std::nullopt, V("57")), "Dev");
    EXPECT_EQ(AppUpdater::appVersionDisplay(V("  "), V("57")), "Dev");
}

TEST(AppUpdaterTests, WithoutUpdatesThereIsNoMechanismAndEverythingStaysOff)
{
    Factory factory;
    AppUpdater updater(Availability::unconfigured, "1.0", factory.make());
    EXPECT_EQ(factory.calls, 0);
    EXPECT_EQ(updater.service(), nullptr);
    // There is no service behind these calls, so each must be harmless and leave the getters at
    // false.
    updater.setAutomaticallyChecksForUpdates(true);
    updater.setAutomaticallyDownloadsUpdates(true);
    updater.checkForUpdates();
    EXPECT_FALSE(updater.canCheckForUpdates());
    EXPECT_FALSE(updater.automaticallyChecksForUpdates());
    EXPECT_FALSE(updater.automaticallyDownloadsUpdates());
}

TEST(AppUpdaterTests, MirrorsWhatTheMechanismHolds)
{
    Factory factory;
    AppUpdater updater(Availability::available, "1.0", factory.make());
    ASSERT_EQ(factory.calls, 1);
    EXPECT_TRUE(updater.canCheckForUpdates());
    EXPECT_FALSE(updater.automaticallyChecksForUpdates());
    EXPECT_TRUE(updater.automaticallyDownloadsUpdates());

    // The fake now keeps its old value, so the updater must report what the mechanism holds rather
    // than what was asked for.
    factory.service->refuseChecks = true;
    updater.setAutomaticallyChecksForUpdates(true);
    EXPECT_FALSE(updater.automaticallyChecksForUpdates());
    updater.setAutomaticallyDownloadsUpdates(false);
    EXPECT_FALSE(updater.automaticallyDownloadsUpdates());

    updater.checkForUpdates();
    EXPECT_EQ(factory.service->checkRequests, 1);
    // The updater may follow the signal later, hence the wait. Only the last of the three values,
    // false, has to win, and the next check must then not reach the fake: the count stays at 1.
    factory.service->flipCanCheck(false);
    factory.service->flipCanCheck(true);
    factory.service->flipCanCheck(false);
    ASSERT_TRUE(waitUntil([&] { return !updater.canCheckForUpdates(); }));
    updater.checkForUpdates();
    EXPECT_EQ(factory.service->checkRequests, 1);
}

TEST(AppUpdaterTests, RelaunchAsksTheHelperToLeave)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    int terminations = 0;
    auto token = MenuBarSync::observe(MenuBarSync::terminateHelperNotification, [&] { ++terminations; });
    Factory factory;
    AppUpdater updater(Availability::available, "1.0", factory.make());
    ASSERT_TRUE(factory.willRelaunch);
    factory.willRelaunch();
    // The shared session bus may carry other tests' signals too: at least this one must arrive.
    EXPECT_TRUE(waitUntil([&] { return terminations >= 1; }));
}

} // namespace
