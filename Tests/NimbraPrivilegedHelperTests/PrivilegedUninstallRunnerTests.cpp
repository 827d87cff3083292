/*
 * Tests the user side of administrator removal: a plan becomes a tab-separated manifest in a
 * private run folder, pkexec is asked to start the helper on it, and the helper's answer lines
 * become one outcome per removal. A function given by the test stands in for the process runner;
 * it returns a ready answer or hands pkexec's arguments to the helper code in this process, which
 * then works on the fixture's root. An index joins the two ends: the manifest line, its answer and
 * the outcome at that position belong together. The manifest has to be read inside that function,
 * because the run folder is gone once the run returns. The tests at the end need no pkexec and
 * check answer parsing, permission errors and the choice of helper program.
 */
#include "NimbraPrivilegedHelperTests/PrivilegedTestSupport.h"

#include "NimbraCore/Infrastructure/Removal/FdTreeRemover.h"
#include "NimbraCore/Infrastructure/Removal/FreedesktopTrash.h"
#include "NimbraCore/Platform/Files/Identity/ItemIdentityReading.h"
#include "NimbraCore/Platform/Processes/ProcessRunnerError.h"
#include "NimbraCore/Uninstaller/Removal/PrivilegedUninstallRunner.h"
#include "NimbraPrivilegedHelper/PrivilegedHelperBatch.h"
#include "TestSupport/FixtureHome.h"
#include "TestSupport/ImmutableFile.h"

#include <QDir>
#include <QFile>

#include <gmock/gmock.h>

#include <cerrno>
#include <fstream>
#include <set>
#include <system_error>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace Runner = PrivilegedUninstallRunner;

namespace {

// Builds a plan entry from an item as it is on disk at this moment, so a test must create the item
// first if it wants a real identity in the manifest. For a path that does not exist, the manifest
// line then ends in "missing", 0 and "none". The bytes need not match the disk: they are the
// measured size that a successful outcome gives back as reclaimed.
AppLeftoverItem leftover(const FileURL& url, std::int64_t bytes)
{
    AppLeftoverItem item;
    item.id = QUuid::createUuid();
    item.url = url;
    item.displayName = url.lastComponent();
    item.allocatedBytes = bytes;
    item.requiresAdmin = true;
    item.identity = ItemIdentityReading::ofEntry(url);
    return item;
}

// A file that cannot be opened reads as an empty string instead of failing, so a manifest read too
// late shows up as a mismatch in the text compared. Binary mode keeps each byte, which matters
// where the text is hashed.
std::string readFile(const FileURL& url)
{
    std::ifstream in(url.native(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The three parts of an outcome that the tests compare, without the random id, so that expected
// values can be written out in full.
struct Summary {
    OutcomeStatus status;
    QString message;
    std::int64_t bytes;
    friend bool operator==(const Summary&, const Summary&) = default;
    // GoogleTest finds this by argument-dependent lookup and prints a mismatch as status number,
    // quoted message and bytes, where it would otherwise dump raw memory.
    friend void PrintTo(const Summary& s, std::ostream* os)
    {
        *os << int(s.status) << " \"" << s.message.toStdString() << "\" " << s.bytes;
    }
};

// Keeps the order of the outcomes, since a position is what ties an outcome to its removal. An
// outcome without a message turns into a null QString, which Qt compares equal to "", so a summary
// cannot tell a missing message from an empty one.
std::vector<Summary> summaries(const std::vector<CleanupItemOutcome>& outcomes)
{
    std::vector<Summary> out;
    for (const auto& outcome : outcomes)
        out.push_back({outcome.status, outcome.message.value_or(QString()), outcome.reclaimedBytes});
    return out;
}

} // namespace

// The user side against a pkexec the test plays: it sees what pkexec would be given and answers
// as the helper or pkexec would.
class PrivilegedRunnerTest : public PrivilegedHelperTest {
public:
    using Pkexec = std::function<ProcessOutput(const ProcessRunOptions&)>;

    // Everything the runner asks of the system: running a process, finding the helper, the
    // temporary folder and the user's id. The lookup reads helperLookup when it is called, so a
    // test may replace that field up to the run. The closures hold this fixture's address and must
    // not outlive it.
    Runner::Environment runnerEnvironment(Pkexec pkexec)
    {
        return {[this, pkexec](const ProcessRunOptions& options, std::stop_token stop) {
                    // Counted before the call, so a pkexec function that throws counts as a run
                    // too.
                    ++pkexecRuns;
                    // A default-made stop token reports false here, while one taken from a stop
                    // source reports true even before a stop is requested. That lets a test see
                    // whether the runner passed on any means of stopping the process.
                    stopCouldBeRequested = stop.stop_possible();
                    return pkexec(options);
                },
                [this] { return helperLookup; }, fixture.url("tmp"), std::uint32_t(::getuid())};
    }

    // This name hides the base class's run, which takes a manifest text. Tests in this class that
    // want the helper itself go through runWith.
    std::vector<CleanupItemOutcome> run(const PrivilegedUninstallPlan& plan, Pkexec pkexec)
    {
        return Runner::run(plan, runnerEnvironment(std::move(pkexec)));
    }

    // dpkg and apt as the helper asks them about the packages of an application's run: dpkg records
    // each package installed until apt's remove takes it (into `removed`), then with its
    // configuration files left; apt's simulation answers what `simulation` says then.
    void answerAsDpkgAndApt(std::set<std::string>& removed, std::vector<RecordedPackage> packages, std::function<QString()> simulation)
    {
        // Works on a fresh copy of the packages each time and writes the whole database again, so
        // the state depends on the set of names alone and not on earlier calls. With {"suite"}
        // gone, suite reads "deinstall ok config-files" and the others stay "install ok
        // installed".
        const auto record = [this, packages](const std::set<std::string>& gone) {
            std::vector<RecordedPackage> recorded = packages;
            for (RecordedPackage& package : recorded)
                package.state = gone.count(package.name) ? "config-files" : "installed";
            recordPackages(recorded);
        };
        // The database has to exist before the helper's first look, so it is written now and not
        // at the first tool call.
        record(removed);
        tools.on("/usr/bin/dpkg", {"--print-architecture"}, ProcessOutput{0, QStringLiteral("amd64\n"), {}});
        // The first matching rule answers, so this rule and the next must differ in their leading
        // arguments. They part at the third one, "--simulate" against "remove"; a shorter prefix
        // here would swallow the real removal as well. The text is asked for at each call, so a
        // test can change apt's mind between two runs.
        tools.on("/usr/bin/apt-get", {"-o", "APT::Get::AutomaticRemove=false", "--simulate"},
                 [simulation = std::move(simulation)](const ProcessRunOptions&) { return ProcessOutput{0, simulation(), {}}; });
        // Holds the caller's set by reference, so the set must live as long as runs can reach this
        // rule. The tests declare it in their body before the first run.
        tools.on("/usr/bin/apt-get", {"-o", "APT::Get::AutomaticRemove=false", "remove"}, [&removed, record](const ProcessRunOptions& options) {
            // The package names start at the sixth argument: "-o", the option's value and "remove"
            // come first, then two more arguments. The offset has to follow the helper's command
            // line: with one argument fewer in front, the first package would be lost, and with
            // one more, that argument would be recorded as a package.
            removed.insert(options.arguments.begin() + 5, options.arguments.end());
            // Written straight away, so that whatever the helper reads from dpkg after the removal
            // already shows the packages as gone.
            record(removed);
            return ProcessOutput{};
        });
    }

    // A pkexec that runs the helper itself, keeping the manifest it was handed.
    Pkexec throughHelper(std::string& manifest)
    {
        // Argument 0 is the helper's path, which pkexec would execute; the rest is what the helper
        // itself receives: --uid, the id, --manifest, the path, --sha256 and the hash. Hence the
        // manifest path is at index 4 here, and the helper gets the list from index 1 on. The
        // string is overwritten by each run, so it holds the manifest of the latest one.
        return [this, &manifest](const ProcessRunOptions& options) {
            manifest = readFile(FileURL::fromNative(options.arguments.at(4)));
            const Run result = runWith(std::vector<std::string>(options.arguments.begin() + 1, options.arguments.end()));
            return ProcessOutput{result.status, QString::fromStdString(result.out), QString::fromStdString(result.err)};
        };
    }

    // QDir leaves out names with a leading dot and special files such as broken links unless asked
    // for them. With the plain filter, a run folder with a hidden name could stay behind and the
    // folder would still count as empty.
    [[nodiscard]] bool temporaryFolderIsEmpty() const { return QDir(fixture.path() + "/tmp").isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System); }

    // A lookup that succeeded: a path and an empty problem text. The program need not exist on the
    // machine, since the function in pkexec's place takes the path as mere text.
    PrivilegedHelperLocator::Lookup helperLookup{FileURL::fromNative("/usr/lib/korvane/korvane-privileged-helper"), {}};
    int pkexecRuns = 0;
    // Starts as true so that a test expecting false also proves that pkexec was reached and its
    // token looked at.
    bool stopCouldBeRequested = true;
};

TEST_F(PrivilegedRunnerTest, RunsTheHelperThroughPkexecWithAPrivateManifestAndTakesEachOutcomeFromItsAnswer)
{
    // Only the folder and the link are created. The launcher and the unit file stay absent on
    // purpose, which gives the manifest two lines with "missing", owner 0 and "none" beside two
    // with a real type, owner and identity.
    fixture.file("root/opt/app/data", 8);
    fixture.symlink("root/usr/local/bin/app", "/opt/app/app");
    PrivilegedUninstallPlan plan;
    plan.appName = "App";
    // The same unit file is also the third removal target. The manifest must therefore stop the
    // unit first, under index 0, and delete its file later, under index 3.
    plan.bootoutSystem = {system("etc/systemd/system/app.service")};
    plan.bootoutAgents = {system("etc/systemd/user/app-agent.service")};
    plan.removeBundleURL = system("usr/local/share/applications/app.desktop");
    // A bundle that belongs to no package gets its REMOVE line through this choice; without it the
    // bundle is left out of the manifest and its outcome is a failure.
    plan.permanentlyDelete = true;
    plan.removeTargets = {leftover(system("opt/app"), 4096), leftover(system("usr/local/bin/app"), 10),
                          leftover(system("etc/systemd/system/app.service"), 20)};
    // Just the first is a Debian package name. The one with capitals and spaces and the one with a
    // path in it must vanish from the manifest without stopping the rest of the plan.
    plan.forgetPkgIDs = {"app-data", "Not A Package", "app/../x"};
    ProcessRunOptions seen;
    std::string manifest;

    const auto outcomes = run(plan, [&](const ProcessRunOptions& options) {
        seen = options;
        const FileURL manifestURL = FileURL::fromNative(options.arguments.at(4));
        manifest = readFile(manifestURL);
        // The name, the modes and the hash are checked in here because the folder exists only
        // while pkexec runs. Mode 0700 on the folder and 0600 on the file keep other users from
        // reading or replacing the manifest before the helper opens it.
        EXPECT_TRUE(PrivilegedRunFolder::isFolderName(manifestURL.deletingLastComponent().lastComponentNative()));
        EXPECT_EQ(FixtureHome::permissionBits(manifestURL.deletingLastComponent()), 0700);
        EXPECT_EQ(FixtureHome::permissionBits(manifestURL), 0600);
        EXPECT_EQ(options.arguments.at(6), PrivilegedRunFolder::sha256Hex(manifest));
        // One answer of each kind, by index: 0 is the bundle, 1 to 3 are the targets in plan
        // order. "removed" gives the measured size, so 4096 for opt/app but 0 for the bundle, for
        // which the plan holds no size; "already" becomes a skip with no bytes, although the
        // helper says OK.
        return ProcessOutput{0, QStringLiteral("OK\t0\tremoved\nOK\t1\tremoved\nSKIP\t2\tChanged since the scan; scan again to review it.\nOK\t3\talready\n"), {}};
    });

    const std::string uid = std::to_string(::getuid());
    EXPECT_EQ(seen.executableURL.native(), "/usr/bin/pkexec");
    ASSERT_EQ(seen.arguments.size(), 7u);
    EXPECT_THAT(std::vector<std::string>(seen.arguments.begin(), seen.arguments.begin() + 4),
                ElementsAre("/usr/lib/korvane/korvane-privileged-helper", "--uid", uid, "--manifest"));
    EXPECT_EQ(seen.arguments.at(5), "--sha256");
    // Put as "not less than" so that an endless timeout passes as well as a very large one. An
    // ordinary limit would end the run while the user is still typing a password.
    EXPECT_FALSE(seen.timeout.count() < 1e9) << "the approval has no time limit";
    EXPECT_FALSE(stopCouldBeRequested) << "a root process is never stopped from the user's side";
    // The order is part of the contract: stop the units, remove the bundle, remove the targets,
    // and purge last. Stops and purges carry index 0 as well, yet they get no outcome of their
    // own.
    EXPECT_EQ(manifest, "0\tSTOP_SYSTEM_UNIT\t" + systemPath("etc/systemd/system/app.service") + "\n"
                        "0\tSTOP_USER_UNIT\t" + systemPath("etc/systemd/user/app-agent.service") + "\n"
                        "0\tREMOVE\t" + systemPath("usr/local/share/applications/app.desktop") + "\tmissing\t0\tnone\n"
                        "1\tREMOVE\t" + systemPath("opt/app") + "\tfolder\t" + uid + '\t' + identityOf("opt/app") + "\n"
                        "2\tREMOVE\t" + systemPath("usr/local/bin/app") + "\tlink\t" + uid + '\t' + identityOf("usr/local/bin/app") + "\n"
                        "3\tREMOVE\t" + systemPath("etc/systemd/system/app.service") + "\tmissing\t0\tnone\n"
                        "0\tPURGE\tapp-data\n");
    EXPECT_THAT(summaries(outcomes), ElementsAre(Summary{OutcomeStatus::succeeded, "Removed (Admin)", 0},
                                                 Summary{OutcomeStatus::succeeded, "Removed (Admin)", 4096},
                                                 Summary{OutcomeStatus::skipped, "Changed since the scan; scan again to review it.", 0},
                                                 Summary{OutcomeStatus::skipped, "Already gone.", 0}));
    // The bundle is no item of the search and so has no id to report, while each target's outcome
    // carries its item's id. That is how the caller finds the row an outcome belongs to.
    EXPECT_FALSE(outcomes[0].candidateID);
    EXPECT_EQ(outcomes[0].displayName, "app.desktop");
    EXPECT_EQ(outcomes[1].candidateID, plan.removeTargets[0].id);
    EXPECT_EQ(outcomes[2].url, plan.removeTargets[1].url);
    EXPECT_TRUE(temporaryFolderIsEmpty()) << "the run's folder is removed when the run returns";
}

TEST_F(PrivilegedRunnerTest, RefusesAPlanWithAPathOrNameItCannotWriteSafely)
{
    // A plan that would be accepted as it stands. Each case takes a new one and breaks a single
    // thing, so a refusal can have no other cause.
    const auto base = [&] {
        PrivilegedUninstallPlan plan;
        plan.removeBundleURL = system("usr/share/applications/app.desktop");
        plan.bundlePackage = PrivilegedPackageRemoval{PrivilegedPackageRemoval::Manager::debian, "app"};
        plan.removeTargets = {leftover(system("opt/app"), 1)};
        return plan;
    };
    struct Case {
        const char* name;
        std::function<void(PrivilegedUninstallPlan&)> change;
        // Null stands for a plan that fails for another reason than a bad package name; the
        // outcomes then carry the general message.
        const char* invalidName = nullptr; // the package name the refusal names
    };
    const Case cases[] = {
        {"tab in a target", [&](auto& p) { p.removeTargets.push_back(leftover(system("opt/a\tb"), 1)); }},
        {"line feed in a target", [&](auto& p) { p.removeTargets.push_back(leftover(system("opt/a\nb"), 1)); }},
        {"carriage return in a target", [&](auto& p) { p.removeTargets.push_back(leftover(system("opt/a\rb"), 1)); }},
        {"an identity of no type an entry has",
         [&](auto& p) { p.removeTargets.front().identity = ItemIdentity{FileKey{1, 2}, 0, {}}; }},
        {"a configuration item's identity without an inode",
         [&](auto& p) { p.purgeTargets = {leftover(system("etc/app.conf"), 1)};
                        // Device 1 with inode 0 is the broken part here; the type, a regular file,
                        // is valid. It sits in the purge targets to show that their identities are
                        // checked like those of the removal targets.
                        p.purgeTargets.front().identity = ItemIdentity{FileKey{1, 0}, S_IFREG, {}}; }},
        {"relative target", [&](auto& p) { p.removeTargets.push_back(leftover(FileURL::fromNative("opt/app"), 1)); }},
        {"line feed in a unit", [&](auto& p) { p.bootoutSystem = {system("etc/systemd/system/a\n.service")}; }},
        {"not a package name", [&](auto& p) { p.bundlePackage->name = "-app"; }, "-app"},
        {"not a snap name", [&](auto& p) { p.bundlePackage = PrivilegedPackageRemoval{PrivilegedPackageRemoval::Manager::snap, "App"}; },
         "App"},
        {"a package only it needs that is no package name",
         [&](auto& p) { p.exclusivePackages = {AppLeftoverItem::exclusivePackage({"-lib", 1, system("lib")}, AppInstallOwner::Kind::debianPackage)}; },
         "-lib"},
        {"a Debian package to go with a snap",
         [&](auto& p) {
             // The snap name itself is valid, so the refusal must come from the package that goes
             // with it: "libfoo1.2" is a good Debian name, but a snap name may hold no dot.
             p.bundlePackage = PrivilegedPackageRemoval{PrivilegedPackageRemoval::Manager::snap, "app"};
             p.exclusivePackages = {AppLeftoverItem::exclusivePackage({"libfoo1.2", 1, system("lib")}, AppInstallOwner::Kind::snap)};
         },
         "libfoo1.2"},
        {"an approved package that is no package name",
         [&](auto& p) { p.packagesAlongside = {{QUuid::createUuid(), "App Core", 1, std::nullopt, system("lib")}}; }, "App Core"},
        {"an approved package's launcher with a line feed",
         [&](auto& p) { p.packagesAlongside = {{QUuid::createUuid(), "app-core", 1, system("usr/share/applications/a\n.desktop"), system("lib")}}; }},
        {"an approved package beside a snap",
         [&](auto& p) {
             // Both names are valid here. It is the combination that is refused, since packages
             // approved alongside belong to a removal through apt, and so no name is given as the
             // reason.
             p.bundlePackage = PrivilegedPackageRemoval{PrivilegedPackageRemoval::Manager::snap, "app"};
             p.packagesAlongside = {{QUuid::createUuid(), "app-core", 1, std::nullopt, system("lib")}};
         }},
    };
    for (const Case& c : cases) {
        PrivilegedUninstallPlan plan = base();
        c.change(plan);
        const auto outcomes = run(plan, [](const ProcessRunOptions&) { return ProcessOutput{}; });
        // One outcome for each entry and one for the bundle: the tab case has two targets and a
        // bundle, so three. The count is asserted first because the loop below would pass without
        // a word on an empty list.
        ASSERT_EQ(outcomes.size(), plan.removeTargets.size() + plan.purgeTargets.size() + plan.exclusivePackages.size()
                                       + plan.packagesAlongside.size() + 1)
            << c.name;
        // A name that is no package name is the reason, named; anything else cannot be written safely.
        const QString reason = c.invalidName
            ? QString::fromStdString(PrivilegedUninstallManifest::invalidPackageNameMessage(c.invalidName))
            : QString::fromLatin1(Runner::refusedManifestMessage);
        // One bad entry holds back the whole plan, the valid entries too. Leaving out just the bad
        // line would carry out something other than what the user confirmed.
        for (const auto& outcome : outcomes) {
            EXPECT_EQ(outcome.status, OutcomeStatus::skipped) << c.name;
            EXPECT_EQ(outcome.message, reason) << c.name;
        }
    }
    // Checked after all cases: a refusal comes before the password dialog, so the user is not
    // asked to approve a run that cannot happen.
    EXPECT_EQ(pkexecRuns, 0);
    EXPECT_TRUE(temporaryFolderIsEmpty());
}

// The packages only the application needs follow every other removal, each answered on its own.
TEST_F(PrivilegedRunnerTest, WritesThePackagesOnlyTheApplicationNeedsLastAndCountsWhatEachFreed)
{
    PrivilegedUninstallPlan plan;
    plan.removeBundleURL = system("usr/share/applications/app.desktop");
    plan.bundlePackage = PrivilegedPackageRemoval{PrivilegedPackageRemoval::Manager::debian, "app"};
    plan.removeTargets = {leftover(system("opt/app"), 1)};
    // The second name is qualified with an architecture, which is valid for dpkg and has to reach
    // the manifest unchanged.
    plan.exclusivePackages = {AppLeftoverItem::exclusivePackage({"libapp1", 4096, system("var/lib/dpkg/info/libapp1.list")},
                                                                AppInstallOwner::Kind::debianPackage),
                              AppLeftoverItem::exclusivePackage({"app-data:i386", 2048, system("x")},
                                                                AppInstallOwner::Kind::debianPackage)};
    std::string manifest;
    const auto outcomes = run(plan, [&](const ProcessRunOptions& options) {
        manifest = readFile(FileURL::fromNative(options.arguments.at(4)));
        return ProcessOutput{0, QStringLiteral("OK\t0\tremoved\nOK\t1\talready\nOK\t2\tremoved\nSKIP\t3\tKept.\n"), {}};
    });
    // The numbering runs on through all kinds of line: the package is 0, the one target 1, the
    // dependencies 2 and 3. An index that started again for each kind would give the answer "2
    // removed" to the wrong entry.
    EXPECT_EQ(manifest, "0\tREMOVE_PACKAGE\tdeb\tapp\t" + systemPath("usr/share/applications/app.desktop") + "\n"
                        "1\tREMOVE\t" + systemPath("opt/app") + "\tmissing\t0\tnone\n"
                        "2\tREMOVE_DEPENDENCY\tdeb\tlibapp1\n"
                        "3\tREMOVE_DEPENDENCY\tdeb\tapp-data:i386\n");
    ASSERT_EQ(outcomes.size(), 4u);
    EXPECT_EQ(outcomes[2].candidateID, plan.exclusivePackages[0].id);
    EXPECT_EQ(outcomes[2].reclaimedBytes, 4096);
    EXPECT_EQ(outcomes[3].status, OutcomeStatus::skipped);
}

// The packages approved to go with an application come last, each with the launcher it installs or
// the program it holds, and the helper removes them in the application's one run only while apt
// takes exactly those.
TEST_F(PrivilegedRunnerTest, CarriesThePackagesApprovedWithAnApplicationThroughTheHelper)
{
    // The Exec line names "suite", the program that the package suite-bin holds. This link lets
    // the helper accept suite-bin as part of the application, and the second run below breaks it.
    systemFile("usr/share/applications/writer.desktop", "[Desktop Entry]\nType=Application\nName=W\nExec=suite\n", 0644);
    systemFile("usr/bin/suite", "#!/bin/sh\n", 0755);
    const FileURL writer = system("usr/share/applications/writer.desktop");
    PrivilegedUninstallPlan plan;
    plan.removeBundleURL = writer;
    plan.bundlePackage = PrivilegedPackageRemoval{PrivilegedPackageRemoval::Manager::debian, "suite"};
    // Three forms of approved package: one with its launcher, one with neither launcher nor
    // program, and one with a program. They lead to REMOVE_WITH with a path, REMOVE_WITH with
    // "none" and REMOVE_PROGRAM.
    plan.packagesAlongside = {{QUuid::createUuid(), "suite-writer", 2048, writer, system("var/lib/dpkg/info/suite-writer.list")},
                              {QUuid::createUuid(), "suite-core", 4096, std::nullopt, system("var/lib/dpkg/info/suite-core.list")},
                              {QUuid::createUuid(), "suite-bin", 1024, std::nullopt, system("var/lib/dpkg/info/suite-bin.list"),
                               system("usr/bin/suite")}};
    std::set<std::string> removed;
    // The rule reads this variable through a reference, so each assignment below changes what apt
    // answers in the next run. The order of the three runs matters, as the first two must leave
    // every package in place for the third.
    QString simulation = QStringLiteral("Remv suite [1]\nRemv suite-bin [1]\nRemv suite-core [1]\nRemv suite-writer [1]\n");
    answerAsDpkgAndApt(removed,
                       {{.name = "suite"},
                        {.name = "suite-writer", .files = {"/usr/share/applications/writer.desktop"}, .source = "suite"},
                        {.name = "suite-core", .source = "suite"},
                        {.name = "suite-bin", .files = {"/usr/bin/suite"}, .source = "suite"}},
                       [&] { return simulation; });
    std::string manifest;
    const Pkexec throughHelper = this->throughHelper(manifest);

    // Since the confirmation, apt would take one more: nothing goes, and every line says why.
    simulation += QStringLiteral("Remv suite-extra [1]\n");
    const QString unapproved = "Nothing was removed: the package manager would now also remove packages that were not approved: suite-extra.";
    EXPECT_THAT(summaries(run(plan, throughHelper)),
                ElementsAre(Summary{OutcomeStatus::skipped, unapproved, 0}, Summary{OutcomeStatus::skipped, unapproved, 0},
                            Summary{OutcomeStatus::skipped, unapproved, 0}, Summary{OutcomeStatus::skipped, unapproved, 0}));
    // The messages alone would not show this: the set fills only when apt's real remove command is
    // called, so an empty set means the helper stopped at the simulation.
    EXPECT_THAT(removed, IsEmpty());

    simulation = QStringLiteral("Remv suite [1]\nRemv suite-bin [1]\nRemv suite-core [1]\nRemv suite-writer [1]\n");
    // A program the application's launcher does not start: nothing goes, and every outcome names
    // the package refused and why.
    PrivilegedUninstallPlan otherProgram = plan;
    // The package stays the same and just its program changes, to a path the launcher's Exec line
    // does not name.
    otherProgram.packagesAlongside.back().program = system("usr/bin/suite-other");
    const QString notStarted = QString::fromLatin1(PrivilegedUninstallManifest::packageRefusedPrefix)
        + "suite-bin: None of the application's launchers starts this program.";
    EXPECT_THAT(summaries(run(otherProgram, throughHelper)),
                ElementsAre(Summary{OutcomeStatus::skipped, notStarted, 0}, Summary{OutcomeStatus::skipped, notStarted, 0},
                            Summary{OutcomeStatus::skipped, notStarted, 0}, Summary{OutcomeStatus::skipped, notStarted, 0}));
    EXPECT_THAT(removed, IsEmpty());

    const auto outcomes = run(plan, throughHelper);

    // Holds the text of the third run, since each run overwrites it.
    EXPECT_EQ(manifest, "0\tREMOVE_PACKAGE\tdeb\tsuite\t" + writer.native() + "\n1\tREMOVE_WITH\tdeb\tsuite-writer\t" + writer.native()
                            + "\n2\tREMOVE_WITH\tdeb\tsuite-core\tnone\n3\tREMOVE_PROGRAM\tdeb\tsuite-bin\t" + system("usr/bin/suite").native() + "\n");
    // The application's own package reports 0 bytes because the plan has no size for it; the other
    // three report the sizes approved with them.
    EXPECT_THAT(summaries(outcomes),
                ElementsAre(Summary{OutcomeStatus::succeeded, "Removed (Admin)", 0}, Summary{OutcomeStatus::succeeded, "Removed (Admin)", 2048},
                            Summary{OutcomeStatus::succeeded, "Removed (Admin)", 4096}, Summary{OutcomeStatus::succeeded, "Removed (Admin)", 1024}));
    EXPECT_EQ(outcomes[1].candidateID, plan.packagesAlongside[0].id);
    EXPECT_EQ(outcomes[2].displayName, "suite-core");
    EXPECT_EQ(removed, (std::set<std::string>{"suite", "suite-writer", "suite-bin", "suite-core"}));
}

// Another application that apt takes along goes on a line naming its launcher, the form the helper
// takes; the same package behind "none" is refused whole.
TEST_F(PrivilegedRunnerTest, CarriesAnotherApplicationAptTakesAlongByItsLauncher)
{
    systemFile("usr/share/applications/editor.desktop", "[Desktop Entry]\nType=Application\nName=E\nExec=editor\n", 0644);
    systemFile("usr/share/applications/editor-qt.desktop", "[Desktop Entry]\nType=Application\nName=Q\nExec=editor-qt\n", 0644);
    const FileURL editor = system("usr/share/applications/editor.desktop");
    const FileURL editorQt = system("usr/share/applications/editor-qt.desktop");
    PrivilegedUninstallPlan plan;
    plan.removeBundleURL = editor;
    plan.bundlePackage = PrivilegedPackageRemoval{PrivilegedPackageRemoval::Manager::debian, "editor"};
    PlannedPackage taken{QUuid::createUuid(), "editor-qt", 2048, std::nullopt, system("var/lib/dpkg/info/editor-qt.list")};
    // A separate field from the launcher given in the constructor, which stays empty here: this
    // launcher belongs to another application, not to the one being removed.
    taken.otherLauncher = editorQt;
    plan.packagesAlongside = {taken};
    std::set<std::string> removed;
    answerAsDpkgAndApt(removed,
                       {{.name = "editor", .files = {"/usr/share/applications/editor.desktop"}},
                        {.name = "editor-qt", .files = {"/usr/share/applications/editor-qt.desktop"}}},
                       [] { return QStringLiteral("Remv editor [1]\nRemv editor-qt [1]\n"); });
    std::string manifest;
    const Pkexec throughHelper = this->throughHelper(manifest);

    PrivilegedUninstallPlan unnamed = plan;
    // Without this field the line ends in "none". The package does install a launcher, and the
    // helper refuses to remove another application that the manifest does not name as one.
    unnamed.packagesAlongside.front().otherLauncher.reset();
    const QString refused = QString::fromLatin1(PrivilegedUninstallManifest::packageRefusedPrefix) + "editor-qt: "
        + PrivilegedHelperBatch::launcherNotNamedMessage;
    EXPECT_THAT(summaries(run(unnamed, throughHelper)),
                ElementsAre(Summary{OutcomeStatus::skipped, refused, 0}, Summary{OutcomeStatus::skipped, refused, 0}));
    EXPECT_THAT(removed, IsEmpty());

    const auto outcomes = run(plan, throughHelper);

    EXPECT_EQ(manifest, "0\tREMOVE_PACKAGE\tdeb\teditor\t" + editor.native() + "\n1\tREMOVE_WITH\tdeb\teditor-qt\t" + editorQt.native() + "\n");
    EXPECT_THAT(summaries(outcomes), ElementsAre(Summary{OutcomeStatus::succeeded, "Removed (Admin)", 0},
                                                 Summary{OutcomeStatus::succeeded, "Removed (Admin)", 2048}));
    EXPECT_EQ(removed, (std::set<std::string>{"editor", "editor-qt"}));
}

// Where the helper refuses the application's package, nothing of it goes: its outcome is a removal
// that did nothing (skipped, no bytes), saying why, and so is its leftover's, naming what was refused.
TEST_F(PrivilegedRunnerTest, ARefusedApplicationKeepsItsLeftoversAndEachOutcomeSaysWhy)
{
    systemFile("usr/share/applications/player.desktop", "[Desktop Entry]\nType=Application\nName=P\nExec=player\n", 0644);
    // A real file, so that the last check can show that the helper left it alone and did not
    // merely report so.
    fixture.file("root/opt/player-data/state", 8);
    PrivilegedUninstallPlan plan;
    plan.removeBundleURL = system("usr/share/applications/player.desktop");
    plan.bundlePackage = PrivilegedPackageRemoval{PrivilegedPackageRemoval::Manager::debian, "player"};
    plan.removeTargets = {leftover(system("opt/player-data"), 8)};
    std::set<std::string> removed;
    // apt would take player-skins along, but the plan does not mention it. That difference between
    // plan and simulation is what makes the helper refuse.
    answerAsDpkgAndApt(removed, {{.name = "player", .files = {"/usr/share/applications/player.desktop"}}, {.name = "player-skins"}},
                       [] { return QStringLiteral("Remv player [1]\nRemv player-skins [1]\n"); });
    std::string manifest;

    const auto outcomes = run(plan, throughHelper(manifest));

    const QString why = "Removing it would also remove: player, player-skins.";
    // The two messages differ on purpose. The application's gives the reason alone, while the
    // leftover's puts the refused package in front, as its row would otherwise show a reason about
    // something else.
    EXPECT_THAT(summaries(outcomes),
                ElementsAre(Summary{OutcomeStatus::skipped, why, 0},
                            Summary{OutcomeStatus::skipped, PrivilegedUninstallManifest::partsRefusedPrefix + QStringLiteral("player: ") + why, 0}));
    EXPECT_THAT(removed, IsEmpty());
    EXPECT_TRUE(exists("root/opt/player-data/state"));
}

// A valid purge is reason enough to ask for rights, although it yields no outcome. Stopping a unit
// is not: with the only purge name invalid, or with no name at all, there is nothing to remove and
// the count stays at 1.
TEST_F(PrivilegedRunnerTest, RunsForPurgesAloneAndNotForNothing)
{
    PrivilegedUninstallPlan plan;
    plan.forgetPkgIDs = {"app-data"};
    EXPECT_THAT(run(plan, [](const ProcessRunOptions&) { return ProcessOutput{}; }), IsEmpty());
    EXPECT_EQ(pkexecRuns, 1);

    plan.forgetPkgIDs = {"Not A Package"};
    plan.bootoutSystem = {system("etc/systemd/system/app.service")};
    EXPECT_THAT(run(plan, [](const ProcessRunOptions&) { return ProcessOutput{}; }), IsEmpty());
    plan.forgetPkgIDs.clear();
    EXPECT_THAT(run(plan, [](const ProcessRunOptions&) { return ProcessOutput{}; }), IsEmpty());
    EXPECT_EQ(pkexecRuns, 1);
}

// pkexec uses 126 and 127 for its own failures, and 127 covers several, so the runner has to read
// the error text as well. A refusal by the user is a skip, as nothing went wrong; having no one to
// ask, or a broken pkexec, is a failure.
TEST_F(PrivilegedRunnerTest, TurnsTheAuthorizationAndTheHelpersEndIntoOutcomes)
{
    struct Case {
        const char* name;
        ProcessOutput answer;
        std::vector<Summary> expected;
    };
    const QString cancelled = QString::fromLatin1(Runner::cancelledMessage);
    const QString incomplete = QString::fromLatin1(Runner::incompleteMessage);
    const QString cannotAsk = QString::fromLatin1(Runner::cannotAskMessage);
    const Case cases[] = {
        {"dialog dismissed", {126, {}, QStringLiteral("Error executing command as another user: Request dismissed\n")},
         {{OutcomeStatus::skipped, cancelled, 0}, {OutcomeStatus::skipped, cancelled, 0}}},
        {"not authorized", {127, {}, QStringLiteral("Error executing command as another user: Not authorized\n\nThis incident has been reported.\n")},
         {{OutcomeStatus::skipped, cancelled, 0}, {OutcomeStatus::skipped, cancelled, 0}}},
        {"no one to ask", {127, {}, QStringLiteral("Error executing command as another user: No authentication agent found.\n")},
         {{OutcomeStatus::failed, cannotAsk, 0}, {OutcomeStatus::failed, cannotAsk, 0}}},
        {"no system bus",
         {127, {}, QStringLiteral("Error getting authority: Error initializing authority: Could not connect: No such file or directory\n")},
         {{OutcomeStatus::failed, cannotAsk, 0}, {OutcomeStatus::failed, cannotAsk, 0}}},
        {"pkexec's other failures in its first line", {127, {}, QStringLiteral("pkexec must be setuid root\nmore\n")},
         {{OutcomeStatus::failed, "pkexec must be setuid root", 0}, {OutcomeStatus::failed, "pkexec must be setuid root", 0}}},
        {"manifest refused by the helper", {2, {}, QStringLiteral("The manifest changed after it was written.\n")},
         {{OutcomeStatus::failed, "The manifest changed after it was written.", 0},
          {OutcomeStatus::failed, "The manifest changed after it was written.", 0}}},
        {"helper ended early", {0, QStringLiteral("OK\t0\tremoved\n"), {}},
         {{OutcomeStatus::succeeded, "Removed (Admin)", 100}, {OutcomeStatus::failed, incomplete, 0}}},
        {"helper killed after its first answer", {137, QStringLiteral("OK\t0\tremoved\n"), {}},
         {{OutcomeStatus::succeeded, "Removed (Admin)", 100}, {OutcomeStatus::failed, incomplete, 0}}},
    };
    PrivilegedUninstallPlan plan;
    // There is no bundle in this plan, so the targets begin at index 0. The answer "OK 0 removed"
    // thus counts 100 bytes for opt/a, and opt/b, which has no answer, becomes a failure with the
    // incomplete message. The exit status does not change this: 0 and 137 give the same result.
    plan.removeTargets = {leftover(system("opt/a"), 100), leftover(system("opt/b"), 200)};
    for (const Case& c : cases)
        EXPECT_EQ(summaries(run(plan, [&](const ProcessRunOptions&) { return c.answer; })), c.expected) << c.name;

    // Removing a package, the user may also turn to the system's package tool.
    PrivilegedUninstallPlan packagePlan;
    packagePlan.removeBundleURL = system("usr/share/applications/app.desktop");
    packagePlan.bundlePackage = PrivilegedPackageRemoval{PrivilegedPackageRemoval::Manager::debian, "app"};
    const auto noAgent = run(packagePlan, [](const ProcessRunOptions&) {
        return ProcessOutput{127, {}, QStringLiteral("Error executing command as another user: No authentication agent found.\n")};
    });
    // The plan holds nothing but the package, so there is one outcome, and its message is the one
    // made for packages.
    EXPECT_EQ(summaries(noAgent), (std::vector<Summary>{{OutcomeStatus::failed, Runner::cannotAskForPackageMessage, 0}}));

    // Here pkexec does not start at all. The error must not leave the run: each removal has to get
    // a failed outcome with its text, and the run folder has to be cleaned up on this path too.
    const auto failedStart = run(plan, [](const ProcessRunOptions&) -> ProcessOutput {
        throw ProcessRunnerError::spawnFailed(QStringLiteral("/usr/bin/pkexec"), ENOENT);
    });
    EXPECT_EQ(failedStart.at(1).status, OutcomeStatus::failed);
    EXPECT_THAT(failedStart.at(1).message->toStdString(), HasSubstr("Cannot start /usr/bin/pkexec"));
    EXPECT_TRUE(temporaryFolderIsEmpty());
}

TEST_F(PrivilegedRunnerTest, NeverRunsAHelperOthersCouldHaveChanged)
{
    // The real lookup on an empty folder, which gives a problem text in place of a program. The
    // run then has to end with a failed outcome for each removal, before pkexec is called.
    helperLookup = PrivilegedHelperLocator::locate(fixture.url("tmp"));
    PrivilegedUninstallPlan plan;
    plan.removeTargets = {leftover(system("opt/a"), 1)};

    const auto outcomes = run(plan, [](const ProcessRunOptions&) { return ProcessOutput{}; });

    EXPECT_EQ(pkexecRuns, 0);
    EXPECT_EQ(outcomes.at(0).status, OutcomeStatus::failed);
    EXPECT_THAT(outcomes.at(0).message->toStdString(), HasSubstr("administrator helper"));
    EXPECT_TRUE(temporaryFolderIsEmpty());
}

TEST_F(PrivilegedRunnerTest, DeletesABundleByPathOnlyWhenPermanentRemovalWasChosen)
{
    PrivilegedUninstallPlan plan;
    // No package owns this file and permanent removal is not chosen, so it would have to go to the
    // Trash, which the administrator run does not offer.
    plan.removeBundleURL = system("opt/app.AppImage");
    plan.removeTargets = {leftover(system("usr/local/bin/app"), 5)};
    std::string manifest;

    const auto outcomes = run(plan, [&](const ProcessRunOptions& options) {
        manifest = readFile(FileURL::fromNative(options.arguments.at(4)));
        // The bundle keeps index 0 although it has no line in the manifest, so the target is still
        // number 1. Numbering just the written lines would move each answer to the wrong outcome.
        return ProcessOutput{0, QStringLiteral("OK\t1\tremoved\n"), {}};
    });

    EXPECT_THAT(manifest, ::testing::Not(HasSubstr("app.AppImage")));
    EXPECT_THAT(summaries(outcomes),
                ElementsAre(Summary{OutcomeStatus::failed, QString::fromLatin1(Runner::trashNotPossibleMessage), 0},
                            Summary{OutcomeStatus::succeeded, "Removed (Admin)", 5}));

    // With the target gone too, the manifest would be empty. The outcome must come without another
    // password dialog, which the unchanged count shows.
    plan.removeTargets.clear();
    EXPECT_THAT(summaries(run(plan, [](const ProcessRunOptions&) { return ProcessOutput{}; })),
                ElementsAre(Summary{OutcomeStatus::failed, QString::fromLatin1(Runner::trashNotPossibleMessage), 0}));
    EXPECT_EQ(pkexecRuns, 1);
}

TEST_F(PrivilegedRunnerTest, CarriesAPlanThroughTheHelperEndToEnd)
{
    fixture.file("root/opt/app/data", 4);
    fixture.file("root/opt/other/data", 4);
    PrivilegedUninstallPlan plan;
    // One target for each way the helper can answer: one that exists, one that is already gone and
    // one whose path climbs out of opt. The last is absolute and has no control characters, so the
    // user side writes it down, and it is the helper that turns it away without holding up the
    // others.
    plan.removeTargets = {leftover(system("opt/app"), 4096), leftover(system("opt/gone"), 7),
                          leftover(system("opt/../etc/passwd"), 1)};

    const auto outcomes = run(plan, [&](const ProcessRunOptions& options) {
        const std::vector<std::string> helperArguments(options.arguments.begin() + 1, options.arguments.end());
        const Run result = runWith(helperArguments);
        return ProcessOutput{result.status, QString::fromStdString(result.out), QString::fromStdString(result.err)};
    });

    EXPECT_THAT(summaries(outcomes),
                ElementsAre(Summary{OutcomeStatus::succeeded, "Removed (Admin)", 4096},
                            Summary{OutcomeStatus::skipped, "Already gone.", 0},
                            Summary{OutcomeStatus::skipped, "Not in a place that administrator removal may change.", 0}));
    // The neighbouring folder shows that the removal stayed within the approved path.
    EXPECT_FALSE(exists("root/opt/app"));
    EXPECT_TRUE(exists("root/opt/other/data"));
}

// A removal that failed part way counts what went: the helper says it in a line before the answer,
// and the outcome shows it within the size the search measured. A target the helper could not
// finish (an immutable file in it) and an application folder deleted by path (whose size only the
// uninstall knows) each count the bytes `du` saw go.
TEST_F(PrivilegedRunnerTest, CountsWhatAPartialRemovalFreedThroughTheHelper)
{
    // The first twenty files lie two folders deep and the rest in a folder beside them, so the
    // removal meets the immutable file with plenty of other content around it. The sizes differ,
    // from 1000 to 40000 bytes, so that a wrong set of counted files is unlikely to give the right
    // sum.
    for (int i = 0; i < 40; ++i) {
        fixture.file(QStringLiteral("root/opt/app/%1/f%2").arg(i < 20 ? "a/b" : "c").arg(i), 1000 * (i + 1));
        fixture.file(QStringLiteral("root/opt/tool/f%1").arg(i), 500);
    }
    const ImmutableFile stuck(fixture.url("root/opt/app/a/b/f7"));
    const ImmutableFile stuckToo(fixture.url("root/opt/tool/f3"));
    // Marking a file immutable needs rights and a file system that knows the flag. Without it both
    // removals would succeed and the test would say nothing.
    if (!stuck.isSet() || !stuckToo.isSet())
        GTEST_SKIP() << ImmutableFile::refused;
    // Measured before the run; what was freed is later taken as this figure less what is still
    // there, so the expected bytes rest on the disk and not on the helper's word.
    const std::int64_t app = bytesOf("opt/app");
    const std::int64_t tool = bytesOf("opt/tool");
    PrivilegedUninstallPlan plan;
    plan.removeBundleURL = system("opt/tool");
    plan.permanentlyDelete = true;
    plan.removeTargets = {leftover(system("opt/app"), app)};

    const auto outcomes = run(plan, [&](const ProcessRunOptions& options) {
        const Run result = runWith(std::vector<std::string>(options.arguments.begin() + 1, options.arguments.end()));
        return ProcessOutput{result.status, QString::fromStdString(result.out), QString::fromStdString(result.err)};
    });

    EXPECT_THAT(summaries(outcomes),
                ElementsAre(Summary{OutcomeStatus::failed, "Cannot remove f3: Operation not permitted", tool - bytesOf("opt/tool")},
                            Summary{OutcomeStatus::failed, "Cannot remove a/b/f7: Operation not permitted", app - bytesOf("opt/app")}));
    // The comparison above would also hold if nothing had been removed, as 0 equals 0. This bound
    // rules that out: 39 files of at least 1000 bytes each can go, all but f7.
    EXPECT_GT(outcomes[1].reclaimedBytes, 39 * 1000);
    EXPECT_EQ(CleanupItemOutcome::freedBytes(outcomes), app + tool - bytesOf("opt/app") - bytesOf("opt/tool"));
}

// The figure a helper tells: one of an earlier version tells none, so its failure counts nothing;
// a failure counts what went within the measured size; a removal that went whole counts its
// measured size, or where the plan holds none (the bundle) the helper's figure; a figure that is
// not a plain decimal counts nothing.
TEST(PrivilegedOutcomeParsing, CountsWhatARemovalFreedWhereTheHelperTellsIt)
{
    // Each case is one removal at index 0. The measured size acts as a ceiling for failures: 3000
    // of 10000 counts as 3000, but 99999 is cut to 10000. A measured size of 0 means that none is
    // known, so the helper's 4096 stands. A skip counts nothing even after a FREED line.
    const struct {
        const char* answer;
        std::int64_t measured;
        Summary outcome;
    } cases[] = {
        {"ERR\t0\tCannot remove a/b/f7: Operation not permitted", 10000,
         {OutcomeStatus::failed, "Cannot remove a/b/f7: Operation not permitted", 0}},
        {"FREED\t0\t3000\nERR\t0\tCannot remove a/b/f7: Operation not permitted", 10000,
         {OutcomeStatus::failed, "Cannot remove a/b/f7: Operation not permitted", 3000}},
        {"FREED\t0\t99999\nERR\t0\tgrew", 10000, {OutcomeStatus::failed, "grew", 10000}},
        {"FREED\t0\t5\nOK\t0\tremoved", 10000, {OutcomeStatus::succeeded, "Removed (Admin)", 10000}},
        {"FREED\t0\t8192\nOK\t0\tremoved", 0, {OutcomeStatus::succeeded, "Removed (Admin)", 8192}},
        {"FREED\t0\t4096\nERR\t0\tpart", 0, {OutcomeStatus::failed, "part", 4096}},
        {"FREED\t0\t100", 10000, {OutcomeStatus::failed, QString::fromLatin1(Runner::incompleteMessage), 100}},
        {"FREED\t0\t-5\nERR\t0\tpart", 10000, {OutcomeStatus::failed, "part", 0}},
        {"FREED\t0\t+5\nERR\t0\tpart", 10000, {OutcomeStatus::failed, "part", 0}},
        {"FREED\t0\t5 KB\nERR\t0\tpart", 10000, {OutcomeStatus::failed, "part", 0}},
        {"FREED\t0\t3000\nSKIP\t0\trefused", 10000, {OutcomeStatus::skipped, "refused", 0}},
    };
    for (const auto& c : cases) {
        const std::vector<Runner::PrivilegedRemoval> removals{
            {QUuid::createUuid(), QStringLiteral("app"), FileURL::fromNative("/opt/app"), c.measured, std::nullopt}};
        // The answers have no line feed at the end, so the last line must be read without one, as
        // happens when the helper is cut off.
        EXPECT_THAT(summaries(Runner::parseOutcomes(QString::fromLatin1(c.answer), removals)), ElementsAre(c.outcome))
            << c.answer;
    }
}

TEST(PrivilegedOutcomeParsing, ReadsOnlyWellFormedAnswersAndKeepsTheLastOneForAnIndex)
{
    std::vector<Runner::PrivilegedRemoval> removals;
    for (int i = 0; i < 6; ++i)
        removals.push_back({QUuid::createUuid(), QStringLiteral("item%1").arg(i), FileURL::fromNative("/opt/item" + std::to_string(i)), 10,
                            std::nullopt});

    // By index: 0 is answered twice and the later OK wins; "+1" is read as 1; 3 has no text and
    // fails with an empty message; 5 has one field too many, which is ignored. The lines with
    // "four", with an empty index and with "junk" match nothing, so item 4 stays without an answer
    // and fails as incomplete.
    const auto outcomes = Runner::parseOutcomes(QStringLiteral("ERR\t0\tfirst try\nOK\t0\tremoved\n"
                                                               "OK\t+1\talready\n"
                                                               "SKIP\t2\tChanged since the scan; scan again to review it.\n"
                                                               "ERR\t3\n"
                                                               "OK\tfour\tremoved\nOK\t\tremoved\njunk\n"
                                                               "OK\t5\tremoved\textra\n"),
                                                removals);

    EXPECT_THAT(summaries(outcomes),
                ElementsAre(Summary{OutcomeStatus::succeeded, "Removed (Admin)", 10},
                            Summary{OutcomeStatus::skipped, "Already gone.", 0},
                            Summary{OutcomeStatus::skipped, "Changed since the scan; scan again to review it.", 0},
                            Summary{OutcomeStatus::failed, "", 0},
                            Summary{OutcomeStatus::failed, QString::fromLatin1(Runner::incompleteMessage), 0},
                            Summary{OutcomeStatus::succeeded, "Removed (Admin)", 10}));
    EXPECT_EQ(outcomes[2].candidateID, removals[2].id);
}

TEST(PrivilegedPermissionErrors, FindsALackOfRightsAlsoBehindANestedError)
{
    // Throws the inner error and, while it is being handled, the outer one, so that the result
    // carries both as a real failure in several layers would. The parameters are taken as auto to
    // keep each concrete type; as a std::exception they would be sliced and lose their error
    // number.
    const auto nested = [](auto outer, auto inner) {
        try {
            try {
                throw inner;
            } catch (...) {
                std::throw_with_nested(outer);
            }
        } catch (...) {
            return std::current_exception();
        }
        // Not reached, as the block above always throws, but the lambda still needs a value on
        // this path.
        return std::exception_ptr();
    };
    const auto thrown = [](auto error) { return std::make_exception_ptr(error); };
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool permission;
    };
    // The pairs vary one thing at a time: the same type with a different error number, or the same
    // outer error over a different inner one. In the case of the Trash failure over EPERM the
    // outer EIO does not count, and the search must go on inwards to find the lack of rights.
    const Case cases[] = {
        {"remover EACCES", thrown(FdTreeRemover::Failure("x", EACCES)), true},
        {"remover EPERM", thrown(FdTreeRemover::Failure("x", EPERM)), true},
        {"remover ENOENT", thrown(FdTreeRemover::Failure("x", ENOENT)), false},
        {"system EPERM", thrown(std::system_error(EPERM, std::generic_category())), true},
        {"system ENOENT", thrown(std::system_error(ENOENT, std::generic_category())), false},
        {"Trash EACCES", thrown(FreedesktopTrash::Failure(FileURL::fromNative("/x"), EACCES)), true},
        {"Trash failure over EPERM", nested(FreedesktopTrash::Failure(FileURL::fromNative("/x"), EIO),
                                            std::system_error(EPERM, std::system_category())), true},
        {"other error over EACCES", nested(std::runtime_error("copy failed"), FdTreeRemover::Failure("x", EACCES)), true},
        {"other error over ENOENT", nested(std::runtime_error("copy failed"), std::system_error(ENOENT, std::generic_category())), false},
        {"plain error", thrown(std::runtime_error("no")), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Runner::isPermissionError(c.error), c.permission) << c.name;
}

TEST(PrivilegedHelperLocation, RunsOnlyAProgramThatOnlyTheAdministratorCanChange)
{
    FixtureHome fixture;
    // Owned by the user running the test. Mode 0755 shuts out the group and others, but the owner
    // can still change the file, and that alone must be enough to reject it.
    const FileURL copy = fixture.file("korvane-privileged-helper", 16);
    fixture.setMode("korvane-privileged-helper", 0755);

    EXPECT_THAT(PrivilegedHelperLocator::locate(fixture.url()).problem.toStdString(), HasSubstr("can be changed"));
    struct stat st {};
    // The mask 022 picks the write bits of the group and of others: 0755 gives 0, while 0775 gives
    // 020. The folder is checked as well as the program, since whoever can write to the folder can
    // replace the file in it.
    if (::stat("/usr/bin", &st) != 0 || st.st_uid != 0 || (st.st_mode & 022) != 0 || ::stat("/usr/bin/env", &st) != 0
        || st.st_uid != 0 || (st.st_mode & 022) != 0)
        GTEST_SKIP() << "this machine's /usr/bin/env is not an administrator's program";
    EXPECT_FALSE(PrivilegedHelperLocator::untrustedReason(FileURL::fromNative("/usr/bin/env")));
    EXPECT_THAT(PrivilegedHelperLocator::untrustedReason(FileURL::fromNative("/usr/bin/korvane-absent-helper")).value_or("").toStdString(),
                HasSubstr("missing"));
    // This path leads to the same file as the accepted one, yet it is reported as missing: a path
    // with ".." in it is not followed.
    EXPECT_THAT(PrivilegedHelperLocator::untrustedReason(FileURL::fromNative("/usr/bin/../bin/env")).value_or("").toStdString(),
                HasSubstr("missing"));
}
