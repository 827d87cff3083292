/*
 * Gives the test process a home and a temporary folder of its own and fails tests that leave
 * things in them. The PrivateHome constructor makes both folders, points HOME and TMPDIR at them
 * and stores the paths in two function-local statics, which the accessors and both gtest listeners
 * read. It therefore has to run before code that looks up those variables. After each test one
 * listener reports new names in the home's Trash, and the other reports and removes what the test
 * added to the temporary folder.
 */
#include "TestSupport/PrivateHome.h"

#include "TestSupport/FixtureHome.h"
#include "TestSupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string_view>
#include <sys/stat.h>

namespace {

QString& currentPrivateHome()
{
    static QString path;
    return path;
}

QString& currentTemporaryFolder()
{
    static QString path;
    return path;
}

// A new folder in `parent` named after `pattern` (ending in XXXXXX), with `mode`; empty, after
// saying so, when none can be made.
QString madeFolder(const QString& parent, const QString& pattern, const char* what, mode_t mode = 0700)
{
    // mkdtemp writes the chosen letters over the XXXXXX in this buffer, so it must be a writable
    // copy. It creates the folder with 0700 at most; the chmod after it sets the wanted mode
    // whatever the umask.
    QByteArray path = QFile::encodeName(QDir(parent).filePath(pattern));
    if (::mkdtemp(path.data()) != nullptr && ::chmod(path.constData(), mode) == 0)
        return QFile::decodeName(path);
    std::fprintf(stderr, "cannot make a %s for the test process in %s: %s\n", what, qPrintable(parent), std::strerror(errno));
    return {};
}

// A temporary folder open to every user, as the system's is: a test that runs as another user
// (UnprivilegedScope) still reaches the trees made in it.
QString madeTemporaryFolder(const QString& pattern)
{
    // tempPath() follows TMPDIR. In a death test's child that is the parent's private folder, so
    // the child's folder lands inside it. The sticky bit in 01777 keeps other users from removing
    // entries they do not own.
    return madeFolder(QDir::tempPath(), pattern, "temporary folder", 01777);
}

// The names in a folder, as bytes.
std::set<std::string> entryNames(const QString& folder)
{
    std::set<std::string> names;
    if (DIR* dir = ::opendir(QFile::encodeName(folder).constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..")
                names.emplace(name);
        }
        ::closedir(dir);
    }
    return names;
}

bool runsADeathTest(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        // A prefix match, because the flag carries its value after an equals sign.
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
        // The value is percent-encoded: "Path=/home/a%20b" gives "/home/a b". Without such a line
        // the name in the Trash has to do.
        if (line.startsWith("Path="))
            return QUrl::fromPercentEncoding(line.mid(5));
    }
    return name;
}

} // namespace

PrivateHome::PrivateHome(int argc, char** argv)
{
    // A death test that runs the program again inherits the parent's HOME and keeps it. Returning
    // before owned_ is set leaves that home to the parent; the child's temporary folder is removed
    // by the parent's PrivateTemporaryWatch when the test ends.
    if (runsADeathTest(argc, argv)) {
        currentPrivateHome() = qEnvironmentVariable("HOME");
        currentTemporaryFolder() = madeTemporaryFolder(QLatin1String(deathTestFolderPrefix) + QStringLiteral("XXXXXX"));
        if (currentTemporaryFolder().isEmpty())
            std::exit(EXIT_FAILURE);
        qputenv("TMPDIR", QFile::encodeName(currentTemporaryFolder()));
        return;
    }
    const QString program = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).fileName();
    currentTemporaryFolder() = madeTemporaryFolder(program + QStringLiteral("-temporary-XXXXXX"));
    if (currentTemporaryFolder().isEmpty())
        std::exit(EXIT_FAILURE);
    // Made while TMPDIR is still unchanged, so the fallback puts the home beside the new temporary
    // folder, not inside it.
    currentPrivateHome() = madeFolder(FixtureHome::acceptedParent().value_or(QDir::tempPath()), QStringLiteral("home-XXXXXX"), "home");
    if (currentPrivateHome().isEmpty()) {
        // std::exit does not run the destructor of an object still under construction, so the
        // folder already made is removed by hand.
        FixtureHome::removeTree(currentTemporaryFolder());
        std::exit(EXIT_FAILURE);
    }
    owned_ = true;
    qputenv("HOME", QFile::encodeName(currentPrivateHome()));
    qputenv("TMPDIR", QFile::encodeName(currentTemporaryFolder()));
    clearBaseDirectoryVariables();
}

PrivateHome::~PrivateHome()
{
    if (owned_) {
        FixtureHome::removeTree(currentPrivateHome());
        FixtureHome::removeTree(currentTemporaryFolder());
    }
    currentPrivateHome().clear();
    currentTemporaryFolder().clear();
}

QString PrivateHome::path()
{
    return currentPrivateHome();
}

QString PrivateHome::trashFolder()
{
    return path() + QStringLiteral("/.local/share/Trash");
}

QString PrivateHome::temporaryFolder()
{
    return currentTemporaryFolder();
}

// gtest takes ownership of an appended listener and deletes it, hence the bare new.
void PrivateTrashWatch::install()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new PrivateTrashWatch);
}

void PrivateTrashWatch::OnTestEnd(const ::testing::TestInfo&)
{
    const QString trash = PrivateHome::trashFolder();
    const QDir files(trash + QStringLiteral("/files"));
    // QDir::System also lists broken symbolic links, which would otherwise be missed.
    for (const QString& name : files.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // Entries stay in the Trash, so each name is charged only to the first test that ends with
        // it there: one trashed in the first test does not fail the second.
        if (!seen_.insert(name).second)
            continue;
        ADD_FAILURE() << "moved into the Trash of the test process's home: " << qPrintable(trashedFrom(trash, name))
                      << ". The removal went through the process's own Trash writer: give the code the fixture's home "
                         "or a Trash of the test's own.";
    }
}

void PrivateTemporaryWatch::install()
{
    // Without a runtime folder named by the session, Qt makes one in the temporary folder the first
    // time it is asked for, and keeps it for the process: made before the first test, it is no
    // test's leftover.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        (void)QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    ::testing::UnitTest::GetInstance()->listeners().Append(new PrivateTemporaryWatch);
}

void PrivateTemporaryWatch::OnTestStart(const ::testing::TestInfo&)
{
    // Taken afresh for each test, so what is already there, such as a folder made in
    // SetUpTestSuite, is not charged to it.
    before_ = entryNames(PrivateHome::temporaryFolder());
}

void PrivateTemporaryWatch::OnTestEnd(const ::testing::TestInfo&)
{
    const QString folder = PrivateHome::temporaryFolder();
    if (folder.isEmpty())
        return;
    for (const std::string& name : entryNames(folder)) {
        if (before_.contains(name))
            continue;
        const QString path = folder + QLatin1Char('/') + QFile::decodeName(name.c_str());
        // A death test's child may end without cleaning up, so its folder is no failure but is
        // still removed below.
        if (!name.starts_with(PrivateHome::deathTestFolderPrefix)) {
            ADD_FAILURE() << "left in the temporary folder: " << qPrintable(path)
                          << ". A fixture removes what it made, and nothing may write there once it is gone (an "
                             "object that writes its settings after its test's folder was removed makes it again).";
        }
        // Left in place, the name would be in the next test's snapshot and hide a new leftover of
        // the same name.
        FixtureHome::removeTree(path);
    }
}
