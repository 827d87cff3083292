#include "TestSupport/FixtureHome.h"
#include "TestSupport/PrivateHome.h"

#include "NimbraCore/Infrastructure/Removal/GuardedRemoval.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

// The suites run in a home of their own: the process's own Trash writer reaches that home's Trash,
// never the account's, and whatever a test puts there fails it, naming where it came from.
TEST(PrivateHome, TheProcesssOwnTrashIsThePrivateHomesAndAnEntryThereFailsTheTest)
{
    ASSERT_FALSE(PrivateHome::path().isEmpty());
    EXPECT_EQ(QDir::homePath(), PrivateHome::path());
    if (const passwd* account = ::getpwuid(::getuid()))
        EXPECT_NE(QDir(PrivateHome::path()).canonicalPath(), QDir(QFile::decodeName(account->pw_dir)).canonicalPath());

    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".txt");
    const FileURL item = fixture.fileWithContents(QStringLiteral("docs/") + name, "stray");
    GuardedRemoval::systemTrash()(item);
    const QString entry = PrivateHome::trashFolder() + QStringLiteral("/files/") + name;
    const QString info = PrivateHome::trashFolder() + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
    EXPECT_TRUE(QFile::exists(entry));

    PrivateTrashWatch watch;
    EXPECT_NONFATAL_FAILURE(watch.OnTestEnd(*::testing::UnitTest::GetInstance()->current_test_info()),
                            item.path().toStdString());
    // Taken out again, so that the suite's own watch has nothing to say about this test.
    QFile::remove(entry);
    QFile::remove(info);
}
