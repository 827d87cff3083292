// Runs the real helper program on a private message bus, with a stand-in tray host on the bus
// when a display is there to draw the tray icons on.

#include "NimbraMenuBarTests/FakeStatusNotifierWatcher.h"

#include "NimbraStatusKit/Link/MenuBarHelperLauncher.h"
#include "NimbraStatusKit/Link/MenuBarSync.h"
#include "NimbraStatusKit/Monitor/SystemMonitor.h"
#include "TestSupport/EventLoopWait.h"
#include "TestSupport/PrivateBus.h"
#include "TestSupport/QtPrinters.h"
#include "TestSupport/TestPatience.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr int patience = TestPatience::processMilliseconds;
const QString helperID = QStringLiteral("com.korvane.app.menubar");

class HelperProcessTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!bus.isRunning())
            GTEST_SKIP() << "no message bus daemon";
        mainSide = bus.client("main");
        withTray = !qEnvironmentVariableIsEmpty("DISPLAY");
        if (withTray) {
            ASSERT_TRUE(watcher.publish());
        }
        ASSERT_TRUE(QFile::exists(helperPath())) << helperPath().toStdString();
        defaults = MenuBarSync::sharedDefaults(MenuBarSync::defaultMainBundleID, config.path());
    }

    void TearDown() override
    {
        for (QProcess* process : {&helper, &second}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(patience);
            }
        }
    }

    static QString helperPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/KorvaneMenuBar"); }

    void start(QProcess& process) { start(process, bus); }

    // On the session's bus; on the given X display, else on this test's display when it has one.
    void start(QProcess& process, const PrivateBus& session, const QString& display = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), session.address());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        const bool onDisplay = withTray || !display.isEmpty();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), onDisplay ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(helperPath(), {});
        ASSERT_TRUE(process.waitForStarted(patience));
    }

    [[nodiscard]] bool helperOwnsItsName() { return MenuBarSync::isRunning(helperID, mainSide); }
    // Waits for the helper to own its name, or to end (a failure said at once, not at the limit).
    [[nodiscard]] bool helperClaimsItsName()
    {
        return waitUntil([&] { return helperOwnsItsName() || helper.state() == QProcess::NotRunning; }, patience)
            && helperOwnsItsName();
    }

    [[nodiscard]] bool ends(QProcess& process)
    {
        const bool ended = waitUntil([&] { return process.state() == QProcess::NotRunning; }, patience);
        if (!ended || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            ADD_FAILURE() << (ended ? "ended" : "still runs") << ", status " << process.exitStatus() << ", code "
                          << process.exitCode() << ": " << process.readAll().toStdString();
        return ended;
    }

    // The items the tray shows, by the start of their tooltips.
    [[nodiscard]] bool trayShows(const QStringList& titles) { return trayShows(watcher, titles); }

    // The disk item is named after the kind of disk that holds the helper's home folder.
    static inline const QString disk = QStringLiteral("(SSD|Disk)");

    [[nodiscard]] static bool trayShows(const FakeStatusNotifierWatcher& tray, const QStringList& titles)
    {
        return waitUntil(
            [&] {
                const QStringList tips = tray.liveTooltips();
                if (tips.size() != titles.size())
                    return false;
                return std::all_of(titles.begin(), titles.end(), [&](const QString& title) {
                    return !tips.filter(QRegularExpression(QStringLiteral("^") + title + QStringLiteral("( |$)"))).isEmpty();
                });
            },
            patience);
    }

    // What the settings card of the main program does: write through its monitor, then tell the
    // helper.
    void changeFromTheMainProgram(const std::function<void(SystemMonitor&)>& change)
    {
        SystemMonitor monitor(defaults, SystemMonitor::Configuration::withInterval(std::chrono::seconds(2), false,
                                                                                   AppLanguage::english, [] {
                                                                                       return HardwareSensors{};
                                                                                   }));
        change(monitor);
        ASSERT_TRUE(MenuBarSync::post(MenuBarSync::settingsChangedNotification, defaults.get(), mainSide));
    }

    void saveTrayPictures()
    {
        if (!withTray || !qEnvironmentVariableIsSet("KORVANE_GALLERY_DIR"))
            return;
        int index = 0;
        for (const QString& item : watcher.liveItems()) {
            ++index;
            for (const QImage& image : watcher.iconPixmaps(item))
                image.save(QDir(qEnvironmentVariable("KORVANE_GALLERY_DIR"))
                               .filePath(QStringLiteral("tray-item-%1-%2px.png").arg(index).arg(image.width())));
        }
    }

    PrivateBus bus;
    QDBusConnection mainSide{QString()};
    FakeStatusNotifierWatcher watcher{bus.client("tray")};
    bool withTray = false;
    QTemporaryDir config;
    std::shared_ptr<QSettings> defaults;
    QProcess helper;
    QProcess second;
};

TEST_F(HelperProcessTests, OneHelperClaimsItsNameFollowsTheMainProgramAndEndsOnTerminate)
{
    start(helper);
    ASSERT_TRUE(helperClaimsItsName()) << helper.readAll().toStdString();
    if (withTray) {
        EXPECT_TRUE(trayShows({"CPU", "Memory", disk})) << watcher.liveTooltips().join(" | ").toStdString();
        saveTrayPictures();
    }

    start(second);
    EXPECT_TRUE(ends(second)) << "a second helper ends at once";
    EXPECT_TRUE(helperOwnsItsName());

    changeFromTheMainProgram([](SystemMonitor& monitor) {
        monitor.setMetric(StatusMetric::memory, false);
        monitor.setMetric(StatusMetric::network, true);
    });
    if (withTray) {
        EXPECT_TRUE(trayShows({"CPU", disk, "Network"})) << watcher.liveTooltips().join(" | ").toStdString();
    }

    ASSERT_TRUE(MenuBarSync::post(MenuBarSync::terminateHelperNotification, nullptr, mainSide));
    EXPECT_TRUE(ends(helper));
    EXPECT_TRUE(waitUntil([&] { return !helperOwnsItsName(); }, patience));
    if (withTray) {
        EXPECT_TRUE(watcher.liveItems().isEmpty());
    }
}

TEST_F(HelperProcessTests, TheHelperEndsWhenTheMenuBarIsSwitchedOffOrHasNothingToShow)
{
    start(helper);
    ASSERT_TRUE(helperClaimsItsName()) << helper.readAll().toStdString();
    changeFromTheMainProgram([](SystemMonitor& monitor) { monitor.setMenuBarEnabled(false); });
    EXPECT_TRUE(ends(helper));

    start(helper);
    EXPECT_TRUE(ends(helper)) << "started with the menu bar off, it ends before showing anything";
    EXPECT_FALSE(helperOwnsItsName());
}

// Two login sessions of one user, each with its own session bus: the main program of the second
// starts a helper there although the first session's helper runs the same program, and a helper
// ends when its session's bus goes away while the other keeps running.
TEST_F(HelperProcessTests, EachSessionGetsItsOwnHelperThatEndsWithItsSession)
{
    PrivateBus otherSession;
    ASSERT_TRUE(otherSession.isRunning());
    QDBusConnection otherMain = otherSession.client("main");
    FakeStatusNotifierWatcher otherTray{otherSession.client("tray")};
    if (withTray) {
        ASSERT_TRUE(otherTray.publish());
    }
    start(helper);
    ASSERT_TRUE(helperClaimsItsName()) << helper.readAll().toStdString();

    // What the second session's main program does when items are to be shown.
    MenuBarHelperLauncher::Environment launcher = MenuBarHelperLauncher::Environment::live(defaults, otherMain);
    launcher.startDetached = [&](const FileURL& executable) {
        EXPECT_EQ(executable.path(), helperPath());
        start(second, otherSession);
    };
    const FileURL folder = FileURL::fromPath(QCoreApplication::applicationDirPath());
    MenuBarHelperLauncher::syncHelper(true, folder, folder.appending(QStringLiteral("Korvane")),
                                      MenuBarSync::defaultMainBundleID, {}, launcher);
    ASSERT_EQ(second.state(), QProcess::Running) << "a helper of another session does not count";
    EXPECT_TRUE(waitUntil([&] { return MenuBarSync::isRunning(helperID, otherMain); }, patience))
        << second.readAll().toStdString();
    if (withTray) {
        EXPECT_TRUE(trayShows(otherTray, {"CPU", "Memory", disk})) << otherTray.liveTooltips().join(" | ").toStdString();
    }
    EXPECT_TRUE(helperOwnsItsName()) << "the first session's helper is untouched";

    otherSession.stop();
    EXPECT_TRUE(ends(second)) << "the helper ends with its session";
    EXPECT_EQ(helper.state(), QProcess::Running);
    EXPECT_TRUE(helperOwnsItsName());
    if (withTray) {
        EXPECT_TRUE(trayShows({"CPU", "Memory", disk}));
    }

    bus.stop();
    EXPECT_TRUE(ends(helper));
}

// The display of a session closes while its bus stays (a logout that leaves the user's bus running).
TEST_F(HelperProcessTests, TheHelperEndsWhenItsDisplayCloses)
{
    QProcess server;
    server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                          QStringLiteral("640x480x24")});
    if (!server.waitForStarted(patience))
        GTEST_SKIP() << "no Xvfb to close";
    ASSERT_TRUE(waitUntil([&] { return server.canReadLine() || server.state() == QProcess::NotRunning; }, patience)
                && server.canReadLine());
    const QString display = QStringLiteral(":") + QString::fromLatin1(server.readLine()).trimmed();

    start(helper, bus, display);
    ASSERT_TRUE(helperClaimsItsName()) << helper.readAll().toStdString();
    server.terminate();
    ASSERT_TRUE(server.waitForFinished(patience));
    // Qt's X11 plugin ends the program when its connection breaks, with a status of its own.
    EXPECT_TRUE(waitUntil([&] { return helper.state() == QProcess::NotRunning; }, patience));
    EXPECT_TRUE(waitUntil([&] { return !helperOwnsItsName(); }, patience));
}

// Started outside a graphical session the helper says so in one line and ends with an error
// status, where Qt alone aborts with a core dump.
TEST(HelperProcessStart, WithoutADisplayTheHelperSaysWhyAndEnds)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.remove(QStringLiteral("LANGUAGE"));
    environment.remove(QStringLiteral("LC_ALL"));
    QProcess helper;
    helper.setProcessEnvironment(environment);
    helper.start(QCoreApplication::applicationDirPath() + QStringLiteral("/KorvaneMenuBar"), {});
    ASSERT_TRUE(helper.waitForFinished(patience));
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 1);
    const QStringList lines = QString::fromLocal8Bit(helper.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.front().startsWith(QStringLiteral("KorvaneMenuBar needs a graphical session"))) << lines.front().toStdString();
}

} // namespace
