/*
 * Exercises what the main program and the helper share: bundle identifiers, one settings file, and
 * signals and names on the message bus. The first tests need no bus. The others use a private
 * daemon with two clients, so posting, observing and claiming a name cross a real connection, and
 * results that arrive later are awaited by spinning the event loop.
 */
#include "NimbraStatusKit/Link/MenuBarSync.h"

#include "NimbraCore/Platform/Files/Settings/SettingsFile.h"
#include "NimbraStatusKit/Tray/StatusBarController.h"
#include "TestSupport/EventLoopWait.h"
#include "TestSupport/FifoWatchdog.h"
#include "TestSupport/PrivateBus.h"
#include "TestSupport/WaitingFifoWriter.h"

#include <QDBusConnection>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(MenuBarSyncTests, MainBundleIDDropsOnlyAHelperSuffix)
{
    // A missing or empty identifier gives the default one. The suffix is cut just when something
    // is left in front of it: "x.menubar" becomes "x", while a bare ".menubar" stays whole.
    const std::pair<std::optional<QString>, QString> cases[] = {
        {std::nullopt, "com.korvane.app"},
        {QString(), "com.korvane.app"},
        {QString("com.korvane.app.menubar"), "com.korvane.app"},
        {QString("x.menubar"), "x"},
        {QString(".menubar"), ".menubar"},
        {QString("com.korvane.app"), "com.korvane.app"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(MenuBarSync::mainBundleID(input), expected) << input.value_or("<none>").toStdString();
    EXPECT_EQ(MenuBarSync::helperBundleID("com.korvane.app"), "com.korvane.app.menubar");
}

TEST(MenuBarSyncTests, SharedDefaultsIsOneFileForBothPrograms)
{
    QTemporaryDir configHome;
    const auto main = MenuBarSync::sharedDefaults("com.korvane.app", configHome.path());
    EXPECT_EQ(main->fileName(), configHome.filePath("Korvane/com.korvane.app.ini"));
    main->setValue("nimbra.menuBar.enabled", false);
    // Writes the value out before the second settings object is opened on the same path.
    main->sync();

    const auto helperView = MenuBarSync::sharedDefaults(MenuBarSync::mainBundleID(QString("com.korvane.app.menubar")),
                                                        configHome.path());
    // Compared as text, because a bool stored in an INI file is read back as a string.
    EXPECT_EQ(helperView->value("nimbra.menuBar.enabled").toString(), "false");

    // An identifier that would leave the folder opens the default file instead.
    EXPECT_EQ(MenuBarSync::sharedDefaults("../escape", configHome.path())->fileName(), main->fileName());
}

// Each test on a bus of its own, with two clients so that every signal travels through the daemon.
class MenuBarSyncBusTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and the test body is not run, so no test works with the
        // unconnected placeholders below.
        if (!bus.isRunning())
            GTEST_SKIP() << "no message bus daemon";
        receiver = bus.client("receiver");
        sender = bus.client("sender");
        ASSERT_TRUE(receiver.isConnected() && sender.isConnected());
    }

    // Declared before the connections so that it is destroyed after them. The two connections
    // start out as invalid placeholders until SetUp replaces them.
    PrivateBus bus;
    QDBusConnection receiver{QString()};
    QDBusConnection sender{QString()};
};

TEST_F(MenuBarSyncBusTests, EachNotificationReachesOnlyItsObservers)
{
    const QString names[] = {MenuBarSync::settingsChangedNotification, MenuBarSync::terminateHelperNotification,
                             MenuBarSync::quitMainAppNotification};
    int received[3] = {0, 0, 0};
    std::vector<MenuBarSync::ObserverToken> tokens;
    for (int i = 0; i < 3; ++i) {
        tokens.push_back(MenuBarSync::observe(names[i], [&received, i] { ++received[i]; }, {}, receiver));
        ASSERT_TRUE(tokens.back() && tokens.back()->isConnected());
    }

    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(MenuBarSync::post(names[i], nullptr, sender));
        EXPECT_TRUE(waitUntil([&] { return received[i] == 1; })) << names[i].toStdString();
    }
    // A signal delivered to the wrong observer could still be on its way, so the loop runs a
    // little longer before the sum is checked. Three posts must give three calls in total.
    spinEventLoop(100);
    EXPECT_EQ(received[0] + received[1] + received[2], 3);

    MenuBarSync::removeObserver(tokens[0]);
    EXPECT_FALSE(tokens[0]);
    // The bus keeps the order of messages from one sender. Once the second post has arrived, the
    // first would have arrived too, so received[0] staying at 1 shows that the observer is gone
    // and not merely slow.
    ASSERT_TRUE(MenuBarSync::post(names[0], nullptr, sender));
    ASSERT_TRUE(MenuBarSync::post(names[1], nullptr, sender));
    EXPECT_TRUE(waitUntil([&] { return received[1] == 2; }));
    spinEventLoop(100);
    EXPECT_EQ(received[0], 1);
}

TEST_F(MenuBarSyncBusTests, UnknownNamesAreNotSent)
{
    EXPECT_FALSE(MenuBarSync::post("com.korvane.app.other", nullptr, sender));
    EXPECT_FALSE(MenuBarSync::observe("com.korvane.app.other", [] {}, {}, receiver));
}

TEST_F(MenuBarSyncBusTests, ReceiverReloadsWhatTheSenderWroteBeforePosting)
{
    QTemporaryDir configHome;
    const auto senderDefaults = MenuBarSync::sharedDefaults("com.korvane.app", configHome.path());
    // A second settings object on the same file. It is handed to observe so that it is reloaded
    // before the handler reads from it.
    const auto receiverDefaults = MenuBarSync::sharedDefaults("com.korvane.app", configHome.path());
    std::optional<QString> seen;
    auto token = MenuBarSync::observe(
        MenuBarSync::settingsChangedNotification,
        [&] { seen = receiverDefaults->value("nimbra.menuBar.enabled").toString(); }, receiverDefaults,
        receiver);

    // There is no sync call here. The settings go to post instead, which has to write them before
    // it sends the signal, or the receiver could reload the old file.
    senderDefaults->setValue("nimbra.menuBar.enabled", true);
    ASSERT_TRUE(MenuBarSync::post(MenuBarSync::settingsChangedNotification, senderDefaults.get(), sender));
    ASSERT_TRUE(waitUntil([&] { return seen.has_value(); }));
    EXPECT_EQ(seen, "true");
    EXPECT_TRUE(QFile::exists(senderDefaults->fileName()));
}

// The helper re-reads the shared file before a handler runs and when its menu asks it to; the file
// replaced by a FIFO since it started is never opened then, and the settings it had stay.
TEST_F(MenuBarSyncBusTests, AReloadLooksAtTheSharedFileBeforeReadingIt)
{
    QTemporaryDir configHome;
    const auto senderDefaults = MenuBarSync::sharedDefaults("com.korvane.app", configHome.path());
    senderDefaults->setValue("nimbra.menuBar.enabled", true);
    senderDefaults->sync();
    const auto helperDefaults = MenuBarSync::sharedDefaults("com.korvane.app", configHome.path());
    // Loads the value while the path is still a regular file. This is the value that has to
    // survive the swap.
    ASSERT_EQ(helperDefaults->value("nimbra.menuBar.enabled").toString(), "true");
    const QByteArray file = QFile::encodeName(helperDefaults->fileName());
    // Opening a FIFO for reading blocks until a writer opens it, so a reload that skipped the
    // check would hang the helper.
    ASSERT_EQ(::unlink(file.constData()), 0);
    ASSERT_EQ(::mkfifo(file.constData(), 0600), 0);

    std::optional<QString> seen;
    auto token = MenuBarSync::observe(
        MenuBarSync::settingsChangedNotification,
        [&] { seen = helperDefaults->value("nimbra.menuBar.enabled").toString(); }, helperDefaults, receiver);
    {
        // The writer tells whether anyone opened the FIFO for reading, and the watchdog whether
        // someone got stuck on it. Both exist before the post, so they cover the reload for the
        // signal as well as the one through Link::live.
        WaitingFifoWriter writer(file.toStdString());
        const FifoWatchdog watchdog(file.toStdString());
        // Posted with null settings, so the sender has no file to write and any opening of the
        // FIFO comes from the receiving side.
        ASSERT_TRUE(MenuBarSync::post(MenuBarSync::settingsChangedNotification, nullptr, sender));
        EXPECT_TRUE(waitUntil([&] { return seen.has_value(); }));
        StatusBarController::Link::live(helperDefaults).reload();
        EXPECT_FALSE(writer.release()) << "the helper opened the FIFO";
        EXPECT_FALSE(watchdog.fired()) << "the helper waited on the FIFO";
    }
    EXPECT_EQ(seen, "true");
    const auto* checked = qobject_cast<const CheckedSettings*>(helperDefaults.get());
    ASSERT_NE(checked, nullptr);
    EXPECT_TRUE(checked->isKeptInMemory());
}

TEST_F(MenuBarSyncBusTests, BusNameGivesSingleInstanceAndRunningState)
{
    const QString helperID = MenuBarSync::helperBundleID(MenuBarSync::defaultMainBundleID);
    EXPECT_FALSE(MenuBarSync::isRunning(helperID, receiver));
    // The name is claimed on one connection and looked up from the other. While the first holds
    // it, a second claim fails, which is what keeps a program to one instance.
    ASSERT_TRUE(MenuBarSync::claimInstance(helperID, sender));
    EXPECT_TRUE(MenuBarSync::isRunning(helperID, receiver));
    EXPECT_FALSE(MenuBarSync::claimInstance(helperID, receiver));

    // QDBusConnection objects share one underlying connection that closes when the last reference
    // goes, so this handle has to be dropped as well as the named one.
    sender = QDBusConnection(QString());
    bus.disconnect("sender");
    // The daemon notices the closed connection in its own time, so the name is polled until it is
    // free.
    EXPECT_TRUE(waitUntil([&] { return !MenuBarSync::isRunning(helperID, receiver); }));
    EXPECT_TRUE(MenuBarSync::claimInstance(helperID, receiver));
    EXPECT_FALSE(MenuBarSync::claimInstance("not a bus name", receiver));
}

} // namespace
