/*
 * Reveals an item against a fake file manager registered on the session bus, then against a
 * service name nobody owns, and last over a connection that was never opened. The calls pass a
 * folder handler, and where the item may end up unshown a second handler for it, and record what
 * these receive. Bus calls are answered through the event loop, so the bus tests wait for a
 * recorded effect before they check it. The final test compares the notice's texts in both
 * languages.
 */
#include "NimbraApp/Platform/FileManagerReveal.h"
#include "NimbraApp/Shell/RevealUnavailableNotice.h"

#include "TestSupport/EventLoopWait.h"

#include <QDBusConnection>
#include <QObject>

#include <gtest/gtest.h>

#include <unistd.h>

// A file manager on the test bus that records what it was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public Q_SLOTS:
    // The unnamed second argument is the startup id of the freedesktop interface. It has to stay,
    // because Qt matches an incoming call to a slot by its argument types.
    void ShowItems(const QStringList& uris, const QString&) { shown += uris; }
};

namespace {

class FileManagerRevealTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
    }
    // Runs after a skipped test too. Closing the connection also gives up the service name, so the
    // next test in this process finds nobody under uniqueService().
    void TearDown() override { QDBusConnection::disconnectFromBus("korvane-test-file-manager"); }

    // The process id keeps test processes that share one session bus from claiming the same name.
    static QString uniqueService() { return QString("org.korvane.test.FileManager%1").arg(::getpid()); }
};

TEST_F(FileManagerRevealTests, AsksTheFileManagerToSelectTheItem)
{
    QDBusConnection service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "korvane-test-file-manager");
    FakeFileManager manager;
    ASSERT_TRUE(service.registerObject(FileManagerReveal::objectPath, &manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(uniqueService()));

    std::vector<QUrl> fallbacks;
    // The byte 0xff is not valid UTF-8, so this name checks that raw bytes survive: the URI must
    // carry %FF for it and %20 for the spaces.
    const FileURL odd = FileURL::fromNative("/tmp/Odd Name \xff.txt");
    FileManagerReveal::reveal(
        odd,
        [&](const QUrl& folder) {
            fallbacks.push_back(folder);
            return true;
        },
        {}, QDBusConnection::sessionBus(), uniqueService());
    ASSERT_TRUE(waitUntil([&] { return !manager.shown.isEmpty(); }));
    EXPECT_EQ(manager.shown, QStringList{"file:///tmp/Odd%20Name%20%FF.txt"});
    // The call's reply can arrive after the fake has recorded the URI, so events run on for a
    // while to catch a folder handler called in spite of the success.
    spinEventLoop(50);
    EXPECT_TRUE(fallbacks.empty());
}

TEST_F(FileManagerRevealTests, OpensTheFolderWhenNoFileManagerAnswersAndTellsWhenNothingCould)
{
    // The folder handler's answer decides what follows: true ends the matter, false must hand the
    // item to the second handler exactly once.
    for (const bool handled : {true, false}) {
        std::vector<QUrl> fallbacks;
        std::vector<FileURL> unavailable;
        FileManagerReveal::reveal(
            FileURL::fromPath("/tmp/reports/a.txt"),
            [&](const QUrl& folder) {
                fallbacks.push_back(folder);
                return handled;
            },
            [&](const FileURL& item) { unavailable.push_back(item); }, QDBusConnection::sessionBus(), uniqueService());
        ASSERT_TRUE(waitUntil([&] { return !fallbacks.empty(); }));
        EXPECT_EQ(fallbacks, std::vector<QUrl>{QUrl("file:///tmp/reports")});
        // waitUntil returns as soon as the folder is recorded, so posted events are let through
        // before the reports are counted.
        drainPostedEvents();
        EXPECT_EQ(unavailable.size(), handled ? 0u : 1u) << "handled " << handled;
    }
}

// Without a session bus the folder handler is the only way; when it fails the user is told.
TEST(FileManagerReveal, WithoutABusTheFolderHandlerIsTriedAndItsFailureReported)
{
    const QDBusConnection noBus(QStringLiteral("korvane-test-no-bus"));
    ASSERT_FALSE(noBus.isConnected());
    std::vector<FileURL> unavailable;
    int opened = 0;
    const FileURL item = FileURL::fromPath("/srv/data/report.pdf");
    FileManagerReveal::reveal(
        item,
        [&](const QUrl& folder) {
            EXPECT_EQ(folder, QUrl("file:///srv/data"));
            ++opened;
            return false;
        },
        [&](const FileURL& missed) { unavailable.push_back(missed); }, noBus);
    // Nothing is waited for here: without a bus both handlers must have run by the time reveal()
    // returns.
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(unavailable, std::vector<FileURL>{item});
}

} // namespace

TEST(RevealUnavailableNotice, NamesTheFolderToOpenInEitherLanguage)
{
    const FileURL item = FileURL::fromPath("/home/ana/Downloads/old.iso");
    const auto english = RevealUnavailableNotice::texts(item, AppLanguage::english);
    EXPECT_EQ(english.message, QStringLiteral("No file manager could show this item."));
    EXPECT_EQ(english.informativeText, QStringLiteral("Open its folder yourself: /home/ana/Downloads"));
    const auto vietnamese = RevealUnavailableNotice::texts(item, AppLanguage::vietnamese);
    EXPECT_EQ(vietnamese.message, QStringLiteral("Không có trình quản lý tệp nào hiển thị được mục này."));
    EXPECT_EQ(vietnamese.informativeText, QStringLiteral("Hãy tự mở thư mục chứa mục này: /home/ana/Downloads"));
}

#include "FileManagerRevealTests.moc"
