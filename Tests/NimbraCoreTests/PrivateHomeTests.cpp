#include "TestSupport/FixtureHome.h"
#include "TestSupport/PrivateHome.h"

#include "NimbraCore/Infrastructure/Removal/GuardedRemoval.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <pwd.h>
#include <string>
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

// The process has a temporary folder of its own, which it removes at its end: what a test leaves
// there fails the test, naming it, and goes; the folder of a death test's child goes without a word.
TEST(PrivateHome, WhatATestLeavesInTheProcesssTemporaryFolderFailsItAndGoes)
{
    const QString folder = PrivateHome::temporaryFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(QDir::tempPath(), folder);
    const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();

    PrivateTemporaryWatch watch;
    watch.OnTestStart(test);
    QTemporaryDir left;
    left.setAutoRemove(false);
    ASSERT_TRUE(left.isValid());
    const QString child = folder + QLatin1Char('/') + QLatin1String(PrivateHome::deathTestFolderPrefix) + QStringLiteral("AbC123");
    ASSERT_TRUE(QDir().mkpath(child + QStringLiteral("/fixture")));
    EXPECT_NONFATAL_FAILURE(watch.OnTestEnd(test), left.path().toStdString());
    EXPECT_FALSE(QFileInfo::exists(left.path()));
    EXPECT_FALSE(QFileInfo::exists(child));
}

// A fixture tree goes whole when the fixture goes, names that are not UTF-8 and closed folders too,
// wherever it was made.
TEST(FixtureHome, ATreeGoesWholeWhateverItsNamesAndModes)
{
    for (const auto placement : {FixtureHome::Placement::temporaryFolder, FixtureHome::Placement::besideExecutable}) {
        QString root;
        {
            FixtureHome fixture(placement);
            root = fixture.path();
            fixture.fileNamedBytes(QStringLiteral("odd"), std::string("caf\xe9\xff", 5));
            fixture.fileNamedBytes(QStringLiteral("odd/\u00e9t\u00e9"), std::string("log\xff\xfe", 5));
            fixture.file(QStringLiteral("closed/inner/file"), 10);
            fixture.setMode(QStringLiteral("closed/inner"), 0);
            fixture.setMode(QStringLiteral("closed"), 0);
        }
        EXPECT_FALSE(QFileInfo::exists(root)) << root.toStdString();
    }
}
