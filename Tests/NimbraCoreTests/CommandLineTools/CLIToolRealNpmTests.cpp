// The package engines against the npm installed on this machine, in a private prefix, offline.
#include "NimbraCoreTests/CommandLineTools/CLIToolTestSupport.h"
#include "NimbraCoreTests/Scanners/Personal/PersonalCleanerTestSupport.h"

#include "NimbraCore/CommandLineTools/CLIToolCommands.h"
#include "NimbraCore/CommandLineTools/CLIToolLeftoverMatcher.h"
#include "NimbraCore/CommandLineTools/CLIToolScanner.h"
#include "NimbraCore/CommandLineTools/CLIToolUninstaller.h"
#include "NimbraCore/Platform/Processes/LoginShellPathResolver.h"

#include <memory>

namespace {

// The package, its command and its settings folder share this name, which is what lets the
// leftover search connect the folder to the package.
const QString packageName = QStringLiteral("fixture-greeter");

// Searches the PATH of the test process first and the fixture's login path after it, and returns
// the first npm that passes the executable check, or no value when none does.
std::optional<FileURL> installedNpm()
{
    for (const QString& folder : QString::fromLocal8Bit(qgetenv("PATH")).split(':', Qt::SkipEmptyParts) + fixtureLoginPath.split(':')) {
        const FileURL npm = FileURL::fromPath(folder).appending(QStringLiteral("npm"));
        if (npm.isAbsolute() && LoginShellPathResolver::isTrustedExecutable(npm))
            return npm;
    }
    return std::nullopt;
}

// Runs npm the way the engines do, with its configuration pointed at the fixture: a private
// global prefix in the user's configuration, another in the configuration for every account, an
// empty cache, no registry that answers, and offline.
class OfflineNpm {
public:
    // Keeps a reference, so the fixture has to outlive this object.
    explicit OfflineNpm(FixtureHome& fixture) : fixture_(fixture)
    {
        // This prefix decides where a global install goes when the command line names none.
        fixture.fileWithContents("npm/npmrc", "prefix=" + fixture.native("npm/prefix") + "\n");
        // npm reaches this prefix once the user's configuration is switched off with
        // --userconfig=/dev/null, because a command-line option outranks the environment variable
        // set below.
        fixture.fileWithContents("npm/globalrc", "prefix=" + fixture.native("npm/shared") + "\n");
        fixture.folder("npm/cache");
    }

    [[nodiscard]] CLIToolRunner runner() const
    {
        // npm ranks environment variables above its configuration files, so these values win over
        // whatever the machine has configured.
        QMap<QString, QString> settings{
            {"npm_config_userconfig", fixture_.path() + "/npm/npmrc"},
            {"npm_config_globalconfig", fixture_.path() + "/npm/globalrc"},
            {"npm_config_cache", fixture_.path() + "/npm/cache"},
            {"npm_config_offline", "true"},
            {"npm_config_registry", "http://127.0.0.1:9/"},
            {"npm_config_audit", "false"},
            {"npm_config_fund", "false"},
            {"npm_config_update_notifier", "false"},
        };
        // The login path is a fixed string here, so no login shell is started to find it.
        const CLIToolRunner live = CLIToolCommands::liveRunner([](const ProcessRunOptions& options, std::stop_token stop) {
            return ProcessRunner::run(options, std::move(stop), [] { return fixtureLoginPath; });
        });
        // Settings and live runner are captured by value, so the returned function does not depend
        // on this object. Inserting replaces a variable of the same name that the invocation
        // already carries.
        return [settings, live](CLIToolInvocation invocation, std::stop_token stop) {
            for (auto it = settings.cbegin(); it != settings.cend(); ++it)
                invocation.environment.insert(it.key(), it.value());
            return live(invocation, std::move(stop));
        };
    }

    [[nodiscard]] FileURL prefix() const { return fixture_.url("npm/prefix"); }
    [[nodiscard]] FileURL sharedPrefix() const { return fixture_.url("npm/shared"); }

private:
    FixtureHome& fixture_;
};

} // namespace

class CLIToolRealNpmTest : public CleanerTest {};

TEST_F(CLIToolRealNpmTest, InstallsListsAndRemovesAPackedPackage)
{
    const auto npm = installedNpm();
    if (!npm)
        GTEST_SKIP() << "npm is not installed (Debian package npm); the real-npm test is skipped";
    OfflineNpm offline(fixture);
    const CLIToolRunner run = offline.runner();
    // A failed assertion leaves only this lambda, not the test; the existence checks after the
    // installs are what stop the test.
    const auto must = [&run, npm](const QStringList& arguments) {
        // The folder of npm leads PATH so that the node beside it is found first. The removed keys
        // are the prefix variables, which would otherwise outrank the prefix in the fixture's
        // configuration.
        const ProcessOutput output = run({*npm, arguments, {{"PATH", npm->deletingLastComponent().path() + ":" + fixtureLoginPath}},
                                          CLIToolCommands::npmRemovedKeys(), std::chrono::seconds(120)},
                                         {});
        ASSERT_EQ(output.exitCode, 0) << arguments.join(' ').toStdString() << ": " << output.stderrText.toStdString();
    };
    fixture.fileWithContents("source/package.json",
                             R"({"name": "fixture-greeter", "version": "1.2.3", "bin": {"fixture-greeter": "cli.js"}})");
    fixture.fileWithContents("source/cli.js", "#!/usr/bin/env node\nconsole.log('hello');\n");
    // npm links a global package that is installed from a folder, and a linked package is measured
    // as 0 bytes. Installing the packed archive makes a real copy, which the size check below
    // needs.
    must({"pack", fixture.path() + "/source", "--pack-destination", fixture.path()});
    must({"install", "-g", "--offline", fixture.path() + "/fixture-greeter-1.2.3.tgz"});
    // The option overrides the configured prefix for this one call, which puts a second copy of
    // the same package into the shared prefix.
    must({"install", "-g", "--offline", "--prefix=" + offline.sharedPrefix().path(), fixture.path() + "/fixture-greeter-1.2.3.tgz"});
    const FileURL root = offline.prefix().appending("lib/node_modules");
    const FileURL sharedRoot = offline.sharedPrefix().appending("lib/node_modules");
    ASSERT_TRUE(exists(root.appending(packageName)));
    ASSERT_TRUE(exists(sharedRoot.appending(packageName)));

    const CLIToolLocations locations = fixtureLocations(home);
    // The npm found above is returned for whichever manager is asked, and the login shell is
    // unknown. The uninstaller rescans through this same scanner.
    const auto scanner = std::make_shared<const CLIToolScanner>(
        locations, run, [npm](CLIToolManager) { return std::vector<FileURL>{*npm}; }, [] { return fixtureLoginPath; },
        [] { return std::nullopt; });
    const CLIToolScanResult listed = scanner->scan(CLIToolManager::npm, true);
    ASSERT_TRUE(listed.listingSucceeded) << listed.warnings.join('\n').toStdString();
    ASSERT_EQ(listed.records.size(), 2u) << "the user's prefix does not hide the shared one";
    // Both records have the same name and version; the copy in the user's prefix comes first, and
    // the install roots tell them apart.
    const CLIToolRecord& record = listed.records[0];
    const CLIToolRecord& shared = listed.records[1];
    EXPECT_EQ(shared.installRoot, sharedRoot.appending(packageName));
    EXPECT_EQ(record.name, packageName);
    EXPECT_EQ(record.version, "1.2.3");
    EXPECT_EQ(record.binaries, QStringList{packageName});
    EXPECT_EQ(record.installRoot, root.appending(packageName));
    EXPECT_GT(record.allocatedBytes, 0);
    EXPECT_EQ(record.lockReason, std::nullopt);

    // A folder named after the package below .config is a leftover candidate for both copies.
    fixture.file(rel(".config/fixture-greeter/settings.json"), 64);
    EXPECT_TRUE(CLIToolLeftoverMatcher::leftovers(record, listed.records, locations, true).at(0).isSharedLocked)
        << "the other copy still uses it";

    CLIToolUninstaller uninstaller(locations, run, CLIToolUninstaller::rescanThrough(scanner), [] { return fixtureLoginPath; },
                                   CLIToolUninstaller::liveIsTrusted(), fakeTrash);
    // Each copy goes from its own prefix only.
    EXPECT_EQ(uninstaller.uninstall(shared, {}, true).at(0).status, OutcomeStatus::succeeded);
    EXPECT_FALSE(exists(sharedRoot.appending(packageName)));
    EXPECT_TRUE(exists(root.appending(packageName)));

    // The fresh scan no longer contains the shared copy. Passing the earlier listing would keep
    // the settings folder locked as shared.
    const auto leftovers = CLIToolLeftoverMatcher::leftovers(record, scanner->scan(CLIToolManager::npm, false).records,
                                                             locations, true);
    ASSERT_EQ(leftovers.size(), 1u);
    const auto outcomes = uninstaller.uninstall(record, leftovers, true);
    // The package's own outcome comes first, followed by one for the single leftover.
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded) << outcomes[0].message.value_or("").toStdString();
    EXPECT_EQ(outcomes[0].message, "Removed with npm");
    EXPECT_EQ(outcomes[1].message, "Deleted");

    EXPECT_FALSE(exists(root.appending(packageName)));
    // The command link lies outside the package folder, so its removal is checked separately.
    EXPECT_FALSE(exists(offline.prefix().appending("bin/fixture-greeter")));
    EXPECT_FALSE(exists(at(".config/fixture-greeter")));
    EXPECT_TRUE(scanner->scan(CLIToolManager::npm, false).records.empty());
}
