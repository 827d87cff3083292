/*
 * Checks the state given to a linked git worktree, against real repositories built with the system
 * git: clean, dirty or unpushed with a count, or unknown. The fixture builds a main repository and
 * its worktree anew for each test; a test then changes files, refs, locks or configuration and
 * asks again. Two tests wrap the process runner, one to alter what git seems to report and one to
 * record how it is called. The tests that plant programs look for a marker file, which must be
 * absent after the status call and present after a plain git status.
 */
#include "NimbraCore/Scanners/AI/AIAgentDataCleaner.h"

#include "TestSupport/FixtureHome.h"
#include "TestSupport/TestPatience.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

using State = AIAgentDataCleaner::WorktreeGitState;

namespace {

// An absolute path, so the setup, the plain runs and the code under test use one binary whatever
// PATH holds.
constexpr const char* systemGit = "/usr/bin/git";

// A main repository with one commit that a remote-tracking branch also holds, and a linked
// worktree "wt" on a branch of its own, made with the real git.
class WorktreeStatusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        struct stat st {};
        // A skip in SetUp also keeps the test body from running, so no test has to look for git
        // itself.
        if (::stat(systemGit, &st) != 0)
            GTEST_SKIP() << "git is not installed";
        fixture.fileWithContents("main/README", "hello\n");
        git("main", {"init", "-q", "-b", "main"});
        git("main", {"add", "README"});
        git("main", {"commit", "-q", "-m", "first"});
        // Writing the ref by hand takes the place of a push. Without it the first commit would be
        // on no remote-tracking branch, and an untouched worktree would have local work.
        git("main", {"update-ref", "refs/remotes/origin/main", "HEAD"});
        // Comes after the commit, because the new branch starts at HEAD. It therefore starts level
        // with origin/main, with nothing unpushed.
        git("main", {"worktree", "add", "-q", "-b", "task", fixture.path() + "/wt"});
    }

    // Fails the test on a timeout or a non-zero exit code. The ASSERT macros return from this
    // helper only, so the calling test still goes on to its next line.
    void git(const QString& folder, const QStringList& arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With HOME in the fixture and the system file off, settings such as commit signing in a
        // developer's own ~/.gitconfig cannot change the setup.
        environment.insert("HOME", fixture.path());
        environment.insert("GIT_CONFIG_NOSYSTEM", "1");
        // The moved HOME leaves no configured identity, and git commit needs one.
        for (const char* key : {"GIT_AUTHOR_NAME", "GIT_COMMITTER_NAME"})
            environment.insert(key, "Tester");
        for (const char* key : {"GIT_AUTHOR_EMAIL", "GIT_COMMITTER_EMAIL"})
            environment.insert(key, "tester@example.invalid");
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(fixture.path() + "/" + folder);
        process.start(systemGit, arguments);
        ASSERT_TRUE(process.waitForFinished(TestPatience::processMilliseconds));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }

    // Asks anew on each call, so a test can change the worktree between two calls and compare the
    // answers.
    State status() { return AIAgentDataCleaner::worktreeStatus(worktree(), tools()); }
    FileURL worktree() const { return fixture.url("wt"); }
    // Returned by value, so a test can replace the runner in its own copy. The second member is
    // the lookup that says where git is, or that there is none.
    AIAgentDataCleaner::GitTools tools() const
    {
        return {ProcessRunner::live(), [] { return std::optional<FileURL>(FileURL::fromPath(systemGit)); }};
    }

    FixtureHome fixture;
};

} // namespace

TEST_F(WorktreeStatusTest, AnUntouchedWorktreeIsCleanAndAMainCheckoutIsUnknown)
{
    EXPECT_EQ(status(), State::clean());
    EXPECT_EQ(AIAgentDataCleaner::worktreeStatus(fixture.url("main"), tools()), State::unknown());
    // The same worktree as in the first check, but with no git to be found: the result must be
    // unknown, not a guess that nothing would be lost.
    EXPECT_EQ(AIAgentDataCleaner::worktreeStatus(worktree(), {ProcessRunner::live(), [] { return std::nullopt; }}),
              State::unknown());
}

TEST_F(WorktreeStatusTest, ChangesAndLocalCommitsAreCounted)
{
    fixture.fileWithContents("wt/README", "changed\n");
    fixture.file("wt/new-a");
    fixture.file("wt/new-b");
    // One changed tracked file and two untracked ones: 1 + 2 = 3.
    EXPECT_EQ(status(), State::dirty(3));

    git("wt", {"add", "-A"});
    git("wt", {"commit", "-q", "-m", "one"});
    fixture.file("wt/new-c");
    git("wt", {"add", "-A"});
    git("wt", {"commit", "-q", "-m", "two"});
    // Counts commits, not files: the two commits hold four files between them, README, new-a and
    // new-b in the first and new-c in the second. Everything is committed, so no dirty count hides
    // them.
    EXPECT_EQ(status(), State::unpushed(2));
}

TEST_F(WorktreeStatusTest, AnOperationUnderWayOrALockKeepsTheWorktree)
{
    git("main", {"worktree", "lock", fixture.path() + "/wt"});
    // The lock alone gives a count of one, with no file changed.
    EXPECT_EQ(status(), State::dirty(1));
    git("main", {"worktree", "unlock", fixture.path() + "/wt"});
    EXPECT_EQ(status(), State::clean());
    // A linked worktree keeps its merge state in the main repository's .git/worktrees folder, so
    // nothing inside wt itself changes here.
    fixture.fileWithContents("main/.git/worktrees/wt/MERGE_HEAD", "0000\n");
    EXPECT_EQ(status(), State::dirty(1));
}

TEST_F(WorktreeStatusTest, SecretsKeepTheWorktreeWhetherCommittedOrIgnored)
{
    fixture.fileWithContents("wt/.gitignore", "node_modules/\n*.log\n.env.example\n");
    git("wt", {"add", ".gitignore"});
    git("wt", {"commit", "-q", "-m", "ignore"});
    // Puts the commit on a remote-tracking branch. Otherwise the .gitignore commit would be
    // reported as unpushed and mask what is tested.
    git("wt", {"update-ref", "refs/remotes/origin/task", "HEAD"});
    fixture.file("wt/node_modules/pkg/deep/a.log");
    fixture.file("wt/debug.log");
    fixture.file("wt/.env.example");
    // Ignored files as such do not count, and an ignored .env.example is not a protected name.
    EXPECT_EQ(status(), State::clean());

    fixture.file("wt/node_modules/pkg/deep/.env.local");
    EXPECT_EQ(status(), State::dirty(1)); // the walk skips node_modules; git's ignored list names it
    ::unlink(fixture.native("wt/node_modules/pkg/deep/.env.local").c_str());

    fixture.file("wt/config/Local.Properties");
    git("wt", {"add", "-A"});
    git("wt", {"commit", "-q", "-m", "props"});
    git("wt", {"update-ref", "refs/remotes/origin/task", "HEAD"});
    // The file is committed and origin/task holds it, so its name, in mixed case, is the only
    // reason left for the count. The .env.local from the step before is already deleted and adds
    // nothing.
    EXPECT_EQ(status(), State::dirty(1));
}

TEST_F(WorktreeStatusTest, AnIgnoredListingThatWarnsIsNotTrusted)
{
    const auto real = ProcessRunner::live();
    AIAgentDataCleaner::GitTools warning = tools();
    // Passes each call to the real runner and replaces only the error text of the ls-files call.
    // Exit code and listing stay as git gave them, so the warning alone decides the result.
    warning.run = [real](const ProcessRunOptions& options, std::stop_token stop) {
        ProcessOutput output = real(options, stop);
        if (std::find(options.arguments.begin(), options.arguments.end(), "ls-files") != options.arguments.end())
            output.stderrText = QStringLiteral("warning: could not open directory 'x/'");
        return output;
    };
    // A folder git could not open may hold a protected file that the listing lacks, so an
    // incomplete listing must not lead to the clean state.
    EXPECT_EQ(AIAgentDataCleaner::worktreeStatus(worktree(), warning), State::unknown());
}

TEST_F(WorktreeStatusTest, GitIsNotRedirectedToAnotherRepository)
{
    std::vector<ProcessRunOptions> runs;
    AIAgentDataCleaner::GitTools recording = tools();
    const auto real = ProcessRunner::live();
    recording.run = [&runs, real](const ProcessRunOptions& options, std::stop_token stop) {
        runs.push_back(options);
        return real(options, stop);
    };
    (void)AIAgentDataCleaner::worktreeStatus(worktree(), recording);
    // The exact number of runs for an untouched worktree; a git call added to or dropped from the
    // status code changes it. It also keeps the loop below from passing on an empty list.
    ASSERT_EQ(runs.size(), 6u);
    for (const auto& run : runs) {
        ASSERT_TRUE(run.environment);
        EXPECT_EQ(run.environment->at("GIT_CONFIG_GLOBAL"), "/dev/null") << "the user's own configuration is not read";
        EXPECT_EQ(run.environment->at("GIT_CONFIG_NOSYSTEM"), "1");
        const auto at = std::find(run.arguments.begin(), run.arguments.end(), "-C");
        // Must be fatal, since the next line reads the argument after this one.
        ASSERT_NE(at, run.arguments.end());
        EXPECT_EQ(*(at + 1), worktree().native());
        EXPECT_EQ(run.timeout.count(), 5.0);
        EXPECT_FALSE(run.injectLoginPath);
        // If inherited, any of these would point git at another repository, tree or index in spite
        // of -C.
        for (const char* key : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE"})
            EXPECT_NE(std::find(run.removingEnvironmentKeys.begin(), run.removingEnvironmentKeys.end(), key),
                      run.removingEnvironmentKeys.end());
    }
}

TEST(WorktreeProtectedNames, SecretsInAnyCaseButNotTheExamples)
{
    // The false rows include near misses: .envrc has no dot after .env, env lacks the leading dot,
    // and pem is a bare name without an extension.
    const struct {
        const char* name;
        bool isProtected;
    } rows[] = {
        {".env", true},          {".ENV", true},          {".env.local", true},     {".env.production", true},
        {"local.properties", true}, {"LOCAL.Properties", true}, {"release.keystore", true}, {"a.JKS", true},
        {"cert.p12", true},      {"key.pem", true},       {".env.example", false},  {".env.sample", false},
        {".env.Template", false}, {".envrc", false},      {"env", false},           {"pem", false},
        {"notes.txt", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(AIAgentDataCleaner::isProtectedFileName(QString::fromUtf8(row.name)), row.isProtected) << row.name;
}

// The repository is the agent's: programs its configuration names (a file-system monitor, a hook
// run when the index is written, a content filter for files whose content git compares) never run
// while Korvane asks git about it, and its answer stays right.
TEST_F(WorktreeStatusTest, ProgramsTheRepositoryNamesNeverRun)
{
    // No command is configured for this filter yet, so git adds and commits the files unfiltered.
    fixture.fileWithContents("wt/.gitattributes", "* filter=Plant\n");
    git("wt", {"add", ".gitattributes"});
    git("wt", {"commit", "-q", "-m", "attributes"});
    git("wt", {"update-ref", "refs/remotes/origin/task", "HEAD"});

    const std::string marker = fixture.native("ran");
    const FileURL program = fixture.fileWithContents("plant.sh", "#!/bin/sh\necho \"$0 $*\" >> '" + marker + "'\n");
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    fixture.fileWithContents("hooks/post-index-change", "#!/bin/sh\necho hook >> '" + marker + "'\n");
    ASSERT_EQ(::chmod(fixture.native("hooks/post-index-change").c_str(), 0755), 0);
    // Set last, so that the add and commit above do not run the plants. The linked worktree shares
    // the main repository's configuration, so the settings hold in wt too.
    for (const QStringList& setting : {QStringList{"core.fsmonitor", program.path()},
                                       QStringList{"core.hooksPath", fixture.path() + "/hooks"},
                                       QStringList{"filter.Plant.clean", program.path()},
                                       QStringList{"filter.Plant.required", "true"},
                                       QStringList{"core.pager", program.path()}})
        git("main", QStringList{"config"} + setting);
    // Content that compares with the index only by its content: the same size, a new time.
    const std::timespec later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 5, 0}};
    // The access time stays as it is; the modification time moves five seconds ahead, so git
    // cannot rely on the index entry and has to read the file.
    ASSERT_EQ(::utimensat(AT_FDCWD, fixture.native("wt/README").c_str(), later, 0), 0);
    EXPECT_EQ(status(), State::clean());
    EXPECT_FALSE(FixtureHome::exists(FileURL::fromNative(marker))) << "a planted program ran";

    // As long as the old text, six bytes with the newline, so only its content shows the change.
    fixture.fileWithContents("wt/README", "HELLO\n");
    EXPECT_EQ(status(), State::dirty(1)) << "with its filters off, git still sees the change";
    EXPECT_FALSE(FixtureHome::exists(FileURL::fromNative(marker)));

    // The plant is real: a plain git status runs it.
    QProcess plain;
    plain.setWorkingDirectory(fixture.path() + "/wt");
    // Has to follow the checks above, since it creates the marker they need absent.
    plain.start(systemGit, {"status", "--porcelain"});
    ASSERT_TRUE(plain.waitForFinished(TestPatience::processMilliseconds));
    EXPECT_TRUE(FixtureHome::exists(FileURL::fromNative(marker)));
}

// A submodule has a configuration of its own, and status runs a git inside it that reads it: the
// filters it names are not among those switched off in the worktree's. A worktree with a
// submodule is kept unjudged, and nothing the submodule names runs.
TEST_F(WorktreeStatusTest, ASubmodulesOwnFiltersNeverRun)
{
    fixture.fileWithContents("sub/data", "hello\n");
    fixture.fileWithContents("sub/.gitattributes", "* filter=Plant\n");
    git("sub", {"init", "-q", "-b", "main"});
    git("sub", {"add", "-A"});
    git("sub", {"commit", "-q", "-m", "sub"});
    // Git can refuse to clone a submodule from a local path by default; the -c setting allows it
    // for this one command.
    git("wt", {"-c", "protocol.file.allow=always", "submodule", "add", "-q", fixture.path() + "/sub", "sub"});
    git("wt", {"commit", "-q", "-m", "with a submodule"});
    git("wt", {"update-ref", "refs/remotes/origin/task", "HEAD"});

    const std::string marker = fixture.native("ran");
    // Ends in cat, so as a filter it hands the content through unchanged and only the marker
    // betrays a run.
    const FileURL program = fixture.fileWithContents("plant.sh", "#!/bin/sh\necho \"$0 $*\" >> '" + marker + "'\ncat\n");
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    // Goes into the submodule's own configuration, which a look at the worktree's settings does
    // not show.
    git("wt/sub", {"config", "filter.Plant.clean", program.path()});
    const std::timespec later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 5, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, fixture.native("wt/sub/data").c_str(), later, 0), 0);

    // All is committed and on origin/task, and no content differs, so the submodule itself is the
    // reason for this result.
    EXPECT_EQ(status(), State::unknown());
    EXPECT_FALSE(FixtureHome::exists(FileURL::fromNative(marker))) << "a submodule's filter ran";

    // The plant is real: a plain git status of the worktree runs it inside the submodule.
    QProcess plain;
    plain.setWorkingDirectory(fixture.path() + "/wt");
    // The option makes git look inside submodules whatever the configuration says.
    plain.start(systemGit, {"status", "--porcelain", "--ignore-submodules=none"});
    ASSERT_TRUE(plain.waitForFinished(TestPatience::processMilliseconds));
    EXPECT_TRUE(FixtureHome::exists(FileURL::fromNative(marker)));
}
