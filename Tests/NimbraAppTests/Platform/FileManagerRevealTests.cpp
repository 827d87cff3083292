#include "NimbraApp/Platform/FileManagerReveal.h"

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
    void TearDown() override { QDBusConnection::disconnectFromBus("korvane-test-file-manager"); }

    static QString uniqueService() { return QString("org.korvane.test.FileManager%1").arg(::getpid()); }
};

TEST_F(FileManagerRevealTests, AsksTheFileManagerToSelectTheItem)
{
    QDBusConnection service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "korvane-test-file-manager");
    FakeFileManager manager;
    ASSERT_TRUE(service.registerObject(FileManagerReveal::objectPath, &manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(uniqueService()));

    std::vector<QUrl> fallbacks;
    const FileURL odd = FileURL::fromNative("/tmp/Odd Name \xff.txt");
    FileManagerReveal::reveal(odd, [&](const QUrl& folder) { fallbacks.push_back(folder); },
                              QDBusConnection::sessionBus(), uniqueService());
    ASSERT_TRUE(waitUntil([&] { return !manager.shown.isEmpty(); }));
    EXPECT_EQ(manager.shown, QStringList{"file:///tmp/Odd%20Name%20%FF.txt"});
    spinEventLoop(50);
    EXPECT_TRUE(fallbacks.empty());
}

TEST_F(FileManagerRevealTests, OpensTheFolderWhenNoFileManagerAnswers)
{
    std::vector<QUrl> fallbacks;
    FileManagerReveal::reveal(FileURL::fromPath("/tmp/reports/a.txt"), [&](const QUrl& folder) { fallbacks.push_back(folder); },
                              QDBusConnection::sessionBus(), uniqueService());
    ASSERT_TRUE(waitUntil([&] { return !fallbacks.empty(); }));
    EXPECT_EQ(fallbacks, std::vector<QUrl>{QUrl("file:///tmp/reports")});
}

} // namespace

#include "FileManagerRevealTests.moc"
