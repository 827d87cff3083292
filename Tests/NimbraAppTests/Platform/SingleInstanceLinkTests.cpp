/*
 * Plays two starts of the program within one process, each a link with its own connection to a
 * private bus: the first claims the id, the second finds it taken and sends calls that must reach
 * the first one's handlers.
 */
#include "NimbraApp/Platform/SingleInstanceLink.h"
#include "TestSupport/EventLoopWait.h"
#include "TestSupport/PrivateBus.h"

#include <QDBusMessage>
#include <QDBusPendingCall>

#include <gtest/gtest.h>

TEST(SingleInstanceLink, SecondStartFindsTheFirstAndCanAskItToReopen)
{
    PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no message bus daemon";
    const QString id = QStringLiteral("com.korvane.test");
    int reopened = 0;
    int overviews = 0;
    SingleInstanceLink first;
    // Both handlers are in place before the claim, so a request cannot arrive ahead of them.
    first.setReopenHandler([&reopened] { ++reopened; });
    first.setShowOverviewHandler([&overviews] { ++overviews; });
    EXPECT_EQ(first.claim(id, bus.client(QStringLiteral("first"))), SingleInstanceLink::Claim::owned);

    // A bus name belongs to a connection, so the second link needs its own to count as another
    // program.
    QDBusConnection secondBus = bus.client(QStringLiteral("second"));
    SingleInstanceLink second;
    EXPECT_EQ(second.claim(id, secondBus), SingleInstanceLink::Claim::heldElsewhere);

    // Both ends share this thread here, so the request is sent without waiting for its reply.
    secondBus.asyncCall(QDBusMessage::createMethodCall(id, SingleInstanceLink::objectPath,
                                                       SingleInstanceLink::interfaceName, QStringLiteral("reopen")));
    EXPECT_TRUE(waitUntil([&] { return reopened == 1; }));
    secondBus.asyncCall(QDBusMessage::createMethodCall(id, SingleInstanceLink::objectPath,
                                                       SingleInstanceLink::interfaceName, QStringLiteral("showOverview")));
    EXPECT_TRUE(waitUntil([&] { return overviews == 1; }));
    // The overview request must not have run the reopen handler as well.
    EXPECT_EQ(reopened, 1);

    EXPECT_EQ(SingleInstanceLink().claim(id, QDBusConnection(QStringLiteral("not-connected"))),
              SingleInstanceLink::Claim::unavailable);
}
