#include "NimbraPrivilegedHelperTests/PrivilegedTestSupport.h"

#include "NimbraCore/Platform/Packages/DpkgLock.h"
#include "NimbraCore/Uninstaller/Removal/PrivilegedUninstallRunner.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <stop_token>
#include <streambuf>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* fooEntry = "[Desktop Entry]\nType=Application\nName=Foo\nExec=foo\n";

std::string waitTestLines(std::initializer_list<std::string> all)
{
    std::string text;
    for (const std::string& line : all)
        text += line + '\n';
    return text;
}

} // namespace

// The removal of a Debian package "foo" that owns its launcher, against a dpkg lock the test holds.
class PackageManagerWaitTest : public PrivilegedHelperTest {
public:
    PackageManagerWaitTest()
    {
        fixture.fileWithContents("root/usr/share/applications/foo.desktop", fooEntry);
        recordFoo();
        tools.on("/usr/bin/apt-get", {"-o", "APT::Get::AutomaticRemove=false", "--simulate"},
                 ProcessOutput{0, QStringLiteral("Remv foo [1.0]\n"), {}});
        tools.on("/usr/bin/apt-get", {"-o", "APT::Get::AutomaticRemove=false", "remove"}, [this](const ProcessRunOptions&) {
            ++removals;
            if (aptAnswer.exitCode == 0)
                recordPackages({});
            return aptAnswer;
        });
    }

    // dpkg's records of foo, which lists its launcher, and libfoo1.
    void recordFoo() { recordPackages({{.name = "foo", .files = {"/usr/share/applications/foo.desktop"}}, {.name = "libfoo1"}}); }

    [[nodiscard]] std::string manifest() const
    {
        return "0\tREMOVE_PACKAGE\tdeb\tfoo\t" + systemPath("usr/share/applications/foo.desktop") + '\n';
    }

    // The lock is held by apt-get for the first `looks` looks, free afterwards.
    void heldFor(int looks)
    {
        packageManagerHolder = [this, looks]() -> std::optional<DpkgLock::Holder> {
            return ++lockLooks <= looks ? std::optional(aptGet) : std::nullopt;
        };
    }

    const DpkgLock::Holder aptGet{1234, "apt-get"};
    int lockLooks = 0;
    int removals = 0;
    ProcessOutput aptAnswer;
};

// While another package manager holds dpkg's lock the helper waits, cancellably, and says who holds
// it; apt starts only once the lock is free, and never after the user cancelled or the wait ran out.
TEST_F(PackageManagerWaitTest, WaitsForTheLockAndTellsWhoHoldsIt)
{
    heldFor(3);

    const Run result = run(manifest());

    EXPECT_EQ(result.out, waitTestLines({"BUSY\t0\t1234 apt-get", "READY\t0\t", "OK\t0\tremoved"}));
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(pauses.size(), 3u);
}

TEST_F(PackageManagerWaitTest, ACancelWhileItWaitsStartsNoPackageManager)
{
    heldFor(1000);
    FileURL runFolder;
    onPause = [&] {
        if (pauses.size() == 2)
            std::ofstream(runFolder.appendingNative(PrivilegedRunFolder::cancelName).native());
    };

    const Run result = run(manifest(), [&](const PrivilegedRunFolder& folder) { runFolder = folder.folder(); });

    EXPECT_EQ(result.out, waitTestLines({"BUSY\t0\t1234 apt-get", "READY\t0\t",
                                         std::string("SKIP\t0\t") + DpkgLock::cancelledMessage}));
    EXPECT_EQ(removals, 0);
    EXPECT_EQ(pauses.size(), 2u);
}

TEST_F(PackageManagerWaitTest, ACancelBeforeThePackageManagerStartsHoldsWithoutAWaitToo)
{
    const Run result = run(manifest(), [&](const PrivilegedRunFolder& folder) {
        std::ofstream(folder.folder().appendingNative(PrivilegedRunFolder::cancelName).native());
    });

    EXPECT_EQ(result.out, waitTestLines({std::string("SKIP\t0\t") + DpkgLock::cancelledMessage}));
    EXPECT_EQ(removals, 0);
}

TEST_F(PackageManagerWaitTest, GivesUpOnALockHeldPastTheWaitAndNamesItsHolder)
{
    heldFor(1000);
    packageManagerWait = std::chrono::seconds(2);

    const Run result = run(manifest());

    EXPECT_EQ(result.out, waitTestLines({"BUSY\t0\t1234 apt-get", "READY\t0\t",
                                         "SKIP\t0\tNothing was removed: apt-get (process 1234) is still busy. Try again "
                                         "once it has finished."}));
    EXPECT_EQ(removals, 0);
    EXPECT_EQ(pauses.size(), 4u);
}

// A removal with the packages only the application needs looks at the lock again once apt was
// asked what the run takes; a cancel during that wait is answered as one before anything was tried,
// for the application and each of its packages, as on the removal's own way.
TEST_F(PackageManagerWaitTest, ACancelWhileTheRunWithItsPackagesWaitsTriesNothing)
{
    tools.reset();
    fixture.fileWithContents("root/var/lib/apt/extended_states", "Package: libfoo1\nArchitecture: amd64\nAuto-Installed: 1\n");
    const std::vector<std::string> apt{"-o", "APT::Get::AutomaticRemove=false"};
    const auto aptWith = [&apt](std::initializer_list<std::string> rest) {
        std::vector<std::string> arguments = apt;
        arguments.insert(arguments.end(), rest);
        return arguments;
    };
    tools.on("/usr/bin/dpkg", {"--print-architecture"}, ProcessOutput{0, QStringLiteral("amd64\n"), {}});
    tools.on("/usr/bin/apt-get", aptWith({"--simulate", "remove", "--autoremove"}),
             ProcessOutput{0, QStringLiteral("Remv foo [1.0]\nRemv libfoo1 [1.0]\n"), {}});
    tools.on("/usr/bin/apt-get", aptWith({"--simulate", "autoremove"}), ProcessOutput{});
    tools.on("/usr/bin/apt-get", aptWith({"--simulate"}), ProcessOutput{0, QStringLiteral("Remv foo [1.0]\nRemv libfoo1 [1.0]\n"), {}});
    tools.on("/usr/bin/apt-get", aptWith({"remove"}), [this](const ProcessRunOptions&) {
        ++removals;
        return ProcessOutput{};
    });
    // Free when the removal begins; taken by the time apt would start.
    packageManagerHolder = [this]() -> std::optional<DpkgLock::Holder> {
        return ++lockLooks > 1 ? std::optional(aptGet) : std::nullopt;
    };
    FileURL runFolder;
    onPause = [&] { std::ofstream(runFolder.appendingNative(PrivilegedRunFolder::cancelName).native()); };

    const Run result = run(manifest() + "1\tREMOVE_DEPENDENCY\tdeb\tlibfoo1\n",
                           [&](const PrivilegedRunFolder& folder) { runFolder = folder.folder(); });

    const std::string cancelled = DpkgLock::cancelledMessage;
    EXPECT_EQ(result.out, waitTestLines({"BUSY\t0\t1234 apt-get", "READY\t0\t", "SKIP\t0\t" + cancelled, "SKIP\t1\t" + cancelled}));
    EXPECT_EQ(removals, 0);
}

// The purges wait as a removal does; a configuration item whose purge the user cancelled, or that a
// busy package manager held back, was left as it was, and its answer says why.
TEST_F(PackageManagerWaitTest, AConfigurationItemWhosePurgeNeverStartedIsAnsweredAsRefused)
{
    tools.reset();
    systemFolder("etc/foo");
    fixture.file("root/etc/foo/foo.conf", 8);
    recordPackages({{.name = "foo", .files = {"/etc/foo/foo.conf"}, .state = "config-files", .conffiles = {"/etc/foo/foo.conf"}}});
    const std::string manifest =
        "0\tPURGE\tfoo\n0\tPURGED_FILE\t" + systemPath("etc/foo/foo.conf") + '\t' + identityOf("etc/foo/foo.conf") + '\n';

    const Run cancelled = run(manifest, [](const PrivilegedRunFolder& folder) {
        std::ofstream(folder.folder().appendingNative(PrivilegedRunFolder::cancelName).native());
    });
    heldFor(1000);
    packageManagerWait = std::chrono::seconds(1);
    const Run busy = run(manifest);

    EXPECT_EQ(cancelled.out, waitTestLines({std::string("SKIP\t0\t") + DpkgLock::cancelledMessage}));
    EXPECT_EQ(busy.out, waitTestLines({"BUSY\t0\t1234 apt-get", "READY\t0\t",
                                       "SKIP\t0\tNothing was removed: apt-get (process 1234) is still busy. Try again "
                                       "once it has finished."}));
    const auto calls = tools.commandLines();
    EXPECT_FALSE(std::any_of(calls.begin(), calls.end(), [](const std::string& call) { return call.starts_with("dpkg --purge"); }));
    EXPECT_TRUE(exists("root/etc/foo/foo.conf"));
}

// snap takes no dpkg lock, but it is a package manager all the same: a cancel holds it and the
// snaps only the application needs.
TEST_F(PackageManagerWaitTest, ACancelHoldsASnapRemovalToo)
{
    tools.reset();
    fixture.fileWithContents("root/snap/foo/1/meta/snap.yaml", "name: foo\nbase: core22\napps:\n  foo:\n    command: foo\n");
    fixture.symlink("root/snap/foo/current", "1");
    fixture.fileWithContents("root/snap/core22/1/meta/snap.yaml", "name: core22\ntype: base\n");
    fixture.symlink("root/snap/core22/current", "1");
    fixture.fileWithContents("root/var/lib/snapd/desktop/applications/foo_foo.desktop",
                             std::string(fooEntry) + "X-SnapInstanceName=foo\n");
    const std::string removal =
        "0\tREMOVE_PACKAGE\tsnap\tfoo\t" + systemPath("var/lib/snapd/desktop/applications/foo_foo.desktop") + '\n';
    const auto cancel = [](const PrivilegedRunFolder& folder) {
        std::ofstream(folder.folder().appendingNative(PrivilegedRunFolder::cancelName).native());
    };

    const Run alone = run(removal, cancel);
    const Run withItsBase = run(removal + "1\tREMOVE_DEPENDENCY\tsnap\tcore22\n", cancel);

    const std::string cancelled = DpkgLock::cancelledMessage;
    EXPECT_EQ(alone.out, waitTestLines({"SKIP\t0\t" + cancelled}));
    EXPECT_EQ(withItsBase.out, waitTestLines({"SKIP\t0\t" + cancelled, "SKIP\t1\t" + cancelled}));
    const auto calls = tools.commandLines();
    EXPECT_FALSE(std::any_of(calls.begin(), calls.end(), [](const std::string& call) { return call.starts_with("snap remove"); }));
}

// Another package manager that takes the lock in the moment between the wait and apt's start: apt
// says so, and the answer names the holder as the wait would.
TEST_F(PackageManagerWaitTest, AnAptRunThatFindsTheLockTakenNamesItsHolder)
{
    aptAnswer = {100, {},
                 QStringLiteral("E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 777 (synaptic)\n"
                                "N: Be aware that removing the lock file is not a solution and may break your system.\n"
                                "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another "
                                "process using it?\n")};

    const Run result = run(manifest());

    EXPECT_EQ(result.out, waitTestLines({"ERR\t0\tNothing was removed: synaptic (process 777) is still busy. Try again "
                                         "once it has finished."}));
}

// dpkg's records are read as dpkg reads them, with the journal of a run that has not folded it into
// the status yet, and read again once a package manager changed them: one that ended just before
// the helper looked at the lock took the application, which is then answered as gone, not tried.
TEST_F(PackageManagerWaitTest, ReadsDpkgsRecordsAsTheyAreWhenThePackageManagerStarts)
{
    const std::string removedFoo = "Package: foo\nStatus: deinstall ok config-files\nPriority: optional\nArchitecture: amd64\nVersion: 1\n";
    const struct {
        const char* name;
        bool journal; // the removal is in dpkg's journal; else another package manager ends as the lock is looked at
    } cases[] = {{"a run's journal", true}, {"a run that ended just before", false}};
    for (const auto& c : cases) {
        removals = 0;
        recordFoo();
        fixture.fileWithContents("root/usr/share/applications/foo.desktop", fooEntry);
        if (c.journal) {
            systemFile("var/lib/dpkg/updates/0000", removedFoo, 0644);
            ::unlink(system("usr/share/applications/foo.desktop").c_str());
        }
        packageManagerHolder = [&]() -> std::optional<DpkgLock::Holder> {
            if (!c.journal && exists("root/usr/share/applications/foo.desktop")) {
                ::unlink(system("usr/share/applications/foo.desktop").c_str());
                recordPackages({{.name = "foo", .state = "config-files"}});
            }
            return std::nullopt;
        };

        const Run result = run(manifest());

        EXPECT_EQ(result.out, waitTestLines({"OK\t0\talready"})) << c.name;
        EXPECT_EQ(removals, 0) << c.name;
        ::unlink(system("var/lib/dpkg/updates/0000").c_str());
    }
}

// apt's words about a lock it cannot get, waiting or failing, and the other lines it writes.
TEST(DpkgLock, ReadsTheHolderAptNames)
{
    using Holder = DpkgLock::Holder;
    const struct {
        std::string text;
        std::optional<Holder> holder;
    } cases[] = {
        {"Waiting for cache lock: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4321 (apt-get)... 5s",
         Holder{4321, "apt-get"}},
        {"E: Could not get lock /var/lib/dpkg/lock. It is held by process 99 (unattended-upgr)\nE: Unable to lock",
         Holder{99, "unattended-upgr"}},
        {"E: Could not get lock /var/lib/dpkg/lock-frontend - open (11: Resource temporarily unavailable)", Holder{}},
        {"E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 12 (a name far too long to be one)",
         Holder{12, ""}},
        {"E: Unable to locate package foo", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DpkgLock::holderInAptText(c.text), c.holder) << c.text;
}

namespace {

// Who DpkgLock::holder names while a process of the test's own holds one lock file of the folder
// (the other free), as a package manager holds it: until told to end.
std::optional<DpkgLock::Holder> holderWhileHeld(const FileURL& database, const std::string& lockPath, pid_t& holderPid)
{
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0)
        return std::nullopt;
    holderPid = ::fork();
    if (holderPid == 0) {
        const int fd = ::open(lockPath.c_str(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        const char done = (fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0) ? 'y' : 'n';
        (void)!::write(ready[1], &done, 1);
        char any = 0;
        (void)!::read(release[0], &any, 1);
        ::_exit(0);
    }
    char locked = 0;
    const bool held = holderPid > 0 && ::read(ready[0], &locked, 1) == 1 && locked == 'y';
    const auto holder = held ? DpkgLock::holder(database) : std::nullopt;
    (void)!::write(release[1], "x", 1);
    if (holderPid > 0) {
        int status = 0;
        ::waitpid(holderPid, &status, 0);
    }
    for (const int fd : {ready[0], ready[1], release[0], release[1]})
        ::close(fd);
    return holder;
}

} // namespace

// The look at a lock file another process holds names that process and never takes the lock:
// apt and its kin hold the frontend lock for a whole run, dpkg the database's own while it works,
// so either one alone is a busy package manager.
TEST(DpkgLock, FindsTheProcessThatHoldsEitherLock)
{
    FixtureHome fixture;
    fixture.file("dpkg/lock-frontend", 0);
    fixture.file("dpkg/lock", 0);
    EXPECT_EQ(DpkgLock::holder(fixture.url("dpkg")), std::nullopt);
    EXPECT_EQ(DpkgLock::holder(fixture.url("missing")), std::nullopt);

    for (const char* name : {DpkgLock::frontendLockName, DpkgLock::databaseLockName}) {
        pid_t child = 0;
        const auto holder = holderWhileHeld(fixture.url("dpkg"), fixture.native(QStringLiteral("dpkg/") + QLatin1String(name)), child);
        ASSERT_TRUE(holder.has_value()) << name;
        EXPECT_EQ(holder->pid, child) << name;
        EXPECT_FALSE(holder->program.empty()) << name;
        EXPECT_EQ(DpkgLock::holder(fixture.url("dpkg")), std::nullopt) << name << ": the look took no lock, and the holder is gone";
    }
}

namespace {

// The helper's output stream as pkexec hands it over: whatever the helper flushed reaches the sink.
class SinkStreamBuffer : public std::streambuf {
public:
    explicit SinkStreamBuffer(const ProcessOutputSink& sink) : sink_(sink) {}

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            pending_.push_back(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        pending_.append(text, std::size_t(count));
        return count;
    }
    int sync() override
    {
        if (!pending_.empty())
            (void)sink_(QByteArrayView(pending_.data(), qsizetype(pending_.size())));
        pending_.clear();
        return 0;
    }

private:
    const ProcessOutputSink& sink_;
    std::string pending_;
};

} // namespace

// The user side against the helper itself, whose answer it reads as it comes.
class PackageManagerWaitRunnerTest : public PackageManagerWaitTest {
public:
    PrivilegedUninstallRunner::Environment streamingEnvironment()
    {
        PrivilegedUninstallRunner::Environment runner{
            [](const ProcessRunOptions&, std::stop_token) -> ProcessOutput {
                ADD_FAILURE() << "the answer is read as it comes";
                return {};
            },
            [] { return PrivilegedHelperLocator::Lookup{FileURL::fromNative("/usr/lib/korvane/korvane-privileged-helper"), {}}; },
            fixture.url("tmp"), std::uint32_t(::getuid())};
        runner.streamRunner = [this](const ProcessRunOptions& options, const ProcessOutputSink& sink, std::stop_token stop) {
            EXPECT_FALSE(stop.stop_possible()) << "a root process is never stopped from the user's side";
            if (helperOutput)
                return helperOutput(sink);
            SinkStreamBuffer buffer(sink);
            std::ostream out(&buffer);
            std::ostringstream err;
            const int status = PrivilegedRemovalHelper(this->environment()).run(
                std::vector<std::string>(options.arguments.begin() + 1, options.arguments.end()), out, err);
            out.flush();
            return ProcessOutput{status, {}, QString::fromStdString(err.str())};
        };
        return runner;
    }

    [[nodiscard]] PrivilegedUninstallPlan packagePlan() const
    {
        PrivilegedUninstallPlan plan;
        plan.appName = QStringLiteral("Foo");
        plan.removeBundleURL = system("usr/share/applications/foo.desktop");
        plan.bundlePackage = PrivilegedPackageRemoval{PrivilegedPackageRemoval::Manager::debian, "foo"};
        return plan;
    }

    [[nodiscard]] bool temporaryFolderIsEmpty() const
    {
        return QDir(fixture.path() + "/tmp").isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }

    // Plays the helper's answer, chunk by chunk, in place of the helper.
    std::function<ProcessOutput(const ProcessOutputSink&)> helperOutput;
    std::vector<std::optional<DpkgLock::Holder>> heard;
};

// A stop while the helper waits for another package manager: the helper hears it through the run's
// folder and starts no package manager; the user side heard who held the lock, then that the wait
// was over, and the folder goes with its cancel file.
TEST_F(PackageManagerWaitRunnerTest, AStopWhileTheHelperWaitsRemovesNoPackage)
{
    heldFor(1000);
    std::stop_source stop;
    PrivilegedUninstallPlan plan = packagePlan();
    plan.packageManagerWatch = {stop.get_token(), [&](const std::optional<DpkgLock::Holder>& holder) {
                                    heard.push_back(holder);
                                    if (holder)
                                        stop.request_stop();
                                }};

    const auto outcomes = PrivilegedUninstallRunner::run(plan, streamingEnvironment());

    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::skipped);
    EXPECT_EQ(outcomes[0].message, QString::fromLatin1(DpkgLock::cancelledMessage));
    EXPECT_EQ(heard, (std::vector<std::optional<DpkgLock::Holder>>{aptGet, std::nullopt}));
    EXPECT_EQ(removals, 0);
    EXPECT_TRUE(temporaryFolderIsEmpty());
}

// The wait's lines come in pieces as pipes cut them, and are never an answer: the outcomes come from
// the answers alone. A helper that ends while it waits leaves no wait open.
TEST_F(PackageManagerWaitRunnerTest, ReadsTheWaitFromTheAnswerAsItComes)
{
    const struct {
        const char* name;
        std::vector<std::string> chunks;
        std::vector<std::optional<DpkgLock::Holder>> heard;
        OutcomeStatus status;
    } cases[] = {
        {"a wait, then the removal",
         {"BU", "SY\t0\t1234 apt-get\nBUSY\t0\t88 ", "synaptic\nREA", "DY\t0\t\nOK\t0\tremoved\n"},
         {aptGet, DpkgLock::Holder{88, "synaptic"}, std::nullopt},
         OutcomeStatus::succeeded},
        {"the purges' wait after the removal's answer",
         {"OK\t0\tremoved\nBUSY\t0\t0 \nREADY\t0\t\n"},
         {DpkgLock::Holder{}, std::nullopt},
         OutcomeStatus::succeeded},
        {"a helper that ends while it waits", {"BUSY\t0\t1234 apt-get\n"}, {aptGet, std::nullopt}, OutcomeStatus::failed},
    };
    for (const auto& c : cases) {
        heard.clear();
        helperOutput = [&c](const ProcessOutputSink& sink) {
            for (const std::string& chunk : c.chunks)
                (void)sink(QByteArrayView(chunk.data(), qsizetype(chunk.size())));
            return ProcessOutput{};
        };
        PrivilegedUninstallPlan plan = packagePlan();
        plan.packageManagerWatch.onWaiting = [this](const std::optional<DpkgLock::Holder>& holder) { heard.push_back(holder); };

        const auto outcomes = PrivilegedUninstallRunner::run(plan, streamingEnvironment());

        ASSERT_EQ(outcomes.size(), 1u) << c.name;
        EXPECT_EQ(outcomes[0].status, c.status) << c.name;
        EXPECT_EQ(heard, c.heard) << c.name;
    }
}
