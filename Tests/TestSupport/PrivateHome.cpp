#include "TestSupport/PrivateHome.h"

#include "TestSupport/FixtureHome.h"
#include "TestSupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

QString& currentPrivateHome()
{
    static QString path;
    return path;
}

bool runsADeathTest(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).starts_with("--gtest_internal_run_death_test"))
            return true;
    }
    return false;
}

// The place the trashed entry came from, as its .trashinfo file records it.
QString trashedFrom(const QString& trash, const QString& name)
{
    QFile info(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
    if (!info.open(QIODevice::ReadOnly))
        return name;
    for (const QByteArray& line : info.readAll().split('\n')) {
        if (line.startsWith("Path="))
            return QUrl::fromPercentEncoding(line.mid(5));
    }
    return name;
}

} // namespace

PrivateHome::PrivateHome(int argc, char** argv)
{
    if (runsADeathTest(argc, argv)) {
        currentPrivateHome() = qEnvironmentVariable("HOME");
        return;
    }
    const QString parent = FixtureHome::acceptedParent().value_or(QDir::tempPath());
    QByteArray pattern = QFile::encodeName(QDir(parent).filePath(QStringLiteral("home-XXXXXX")));
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "cannot make a home for the test process in %s: %s\n", qPrintable(parent), std::strerror(errno));
        std::exit(EXIT_FAILURE);
    }
    owned_ = true;
    currentPrivateHome() = QFile::decodeName(pattern);
    qputenv("HOME", pattern);
    clearBaseDirectoryVariables();
}

PrivateHome::~PrivateHome()
{
    if (owned_)
        FixtureHome::removeTree(currentPrivateHome());
    currentPrivateHome().clear();
}

QString PrivateHome::path()
{
    return currentPrivateHome();
}

QString PrivateHome::trashFolder()
{
    return path() + QStringLiteral("/.local/share/Trash");
}

void PrivateTrashWatch::install()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new PrivateTrashWatch);
}

void PrivateTrashWatch::OnTestEnd(const ::testing::TestInfo&)
{
    const QString trash = PrivateHome::trashFolder();
    const QDir files(trash + QStringLiteral("/files"));
    for (const QString& name : files.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!seen_.insert(name).second)
            continue;
        ADD_FAILURE() << "moved into the Trash of the test process's home: " << qPrintable(trashedFrom(trash, name))
                      << ". The removal went through the process's own Trash writer: give the code the fixture's home "
                         "or a Trash of the test's own.";
    }
}
