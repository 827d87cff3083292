/*
 * Checks the values that a package removal is built from: record identity, the command line and
 * environment for each manager, the folders derived from home and environment, and the grouping of
 * leftovers. No package manager runs here. Invocations are compared as values, and the one runner
 * built here ends in a function that only stores the options it receives. Those options are then
 * passed through the environment assembly to show which PATH the child process would get.
 */
#include "NimbraCoreTests/CommandLineTools/CLIToolTestSupport.h"

#include "NimbraCore/CommandLineTools/CLIToolCommands.h"
#include "NimbraCore/CommandLineTools/CLIToolDraft.h"
#include "NimbraCore/CommandLineTools/CLIToolScanResult.h"
#include "NimbraCore/Models/Applications/AppLeftoverItem.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Builds the least a record needs for a command line. It sets no manager prefix, so the npm
// removals below carry no --prefix argument, unlike those for npm records that come from a scan.
CLIToolRecord recordAt(CLIToolManager manager, const QString& name, const QString& executable)
{
    return CLIToolRecord(manager, name, "1.0.0", {}, {}, FileURL::fromPath(executable), "/prefix", 0, false, {},
                         std::nullopt);
}

} // namespace

// The id joins manager, prefix key and name with "|". Version, lock and size stay out of it, so an
// upgraded package keeps its id while equality and hash still see the change.
TEST(CLIToolRecord, IdentityIsManagerPrefixAndName)
{
    const CLIToolRecord wget = listedRecord(CLIToolManager::brew, "wget", "1.24.5", "/home/linuxbrew/.linuxbrew");
    CLIToolRecord upgraded = listedRecord(CLIToolManager::brew, "wget", "1.25.0", "/home/linuxbrew/.linuxbrew", "Pinned in Homebrew");
    upgraded.allocatedBytes = 1;
    EXPECT_EQ(wget.id, "brew|/home/linuxbrew/.linuxbrew|wget");
    EXPECT_EQ(wget.id, upgraded.id);
    EXPECT_NE(wget, upgraded);
    EXPECT_NE(qHash(wget), qHash(upgraded));
    // The same package in two global folders must give two ids, or one copy would stand for the
    // other.
    EXPECT_NE(listedRecord(CLIToolManager::npm, "tsx", "1", "/usr/lib/node_modules").id,
              listedRecord(CLIToolManager::npm, "tsx", "1", "/home/u/.npm-global/lib/node_modules").id);

    CLIToolRecord emptyReason = wget;
    // The optional now holds an empty string, which still locks. Testing the text instead of the
    // presence would unlock this record.
    emptyReason.lockReason = QString();
    EXPECT_TRUE(emptyReason.isLocked()) << "presence locks, not content";
    EXPECT_FALSE(wget.isLocked());
    EXPECT_NE(qHash(emptyReason), qHash(wget));

    // The size is missing from the draft because it is supplied only when the draft becomes a
    // record. The "/r" string is the key used in the id, and the last argument is the prefix as a
    // location.
    CLIToolDraft draft{CLIToolManager::npm, "@scope/tool", "2.0.0", {"tool"}, FileURL::fromPath("/r/@scope/tool"),
                       FileURL::fromPath("/usr/bin/npm"), "/r", true, {}, std::nullopt, false, FileURL::fromPath("/r")};
    const CLIToolRecord fromDraft = draft.record(512);
    EXPECT_EQ(fromDraft.managerPrefix, FileURL::fromPath("/r"));
    EXPECT_EQ(fromDraft.id, "npm|/r|@scope/tool");
    EXPECT_EQ(fromDraft.allocatedBytes, 512);
    EXPECT_TRUE(fromDraft.isLinked);
    EXPECT_EQ(fromDraft.binaries, QStringList{"tool"});
}

TEST(CLIToolRecord, ManagersAndEmptyResult)
{
    EXPECT_EQ(cliToolManagerFromRawValue("brew"), CLIToolManager::brew);
    // Raw values match exactly, letter case included: "Bun" is the displayed title, not the raw
    // value, and is refused.
    for (const char* raw : {"Homebrew", "BREW", "Bun", ""})
        EXPECT_EQ(cliToolManagerFromRawValue(raw), std::nullopt) << raw;
    QStringList titles;
    for (const CLIToolManager manager : CLIToolManagers::allCases)
        titles << displayName(manager);
    EXPECT_EQ(titles, (QStringList{"Homebrew", "npm", "pnpm", "Bun"}));

    // Empty stands for a listing that succeeded and found nothing. A failed listing may hold
    // equally few records, so the success flag has to take part in the comparison.
    EXPECT_TRUE(CLIToolScanResult::empty().listingSucceeded);
    EXPECT_NE((CLIToolScanResult{{}, {}, false}), CLIToolScanResult::empty());
}

TEST(CLIToolCommands, ListingCommandLines)
{
    const FileURL brew = FileURL::fromPath("/home/linuxbrew/.linuxbrew/bin/brew");
    // These switch off Homebrew's automatic update, its hints and its automatic removal of
    // formulae that are no longer needed.
    const QMap<QString, QString> brewVariables{
        {"HOMEBREW_NO_AUTO_UPDATE", "1"}, {"HOMEBREW_NO_ENV_HINTS", "1"}, {"HOMEBREW_NO_AUTOREMOVE", "1"}};
    EXPECT_EQ(CLIToolCommands::brewListInvocation(brew),
              (CLIToolInvocation{brew, {"info", "--json=v2", "--installed"}, brewVariables, {}, 300s}));

    // With a version manager, node lies beside npm. Leading PATH with that folder makes npm run
    // under its own node and not under another one from the login path.
    const FileURL npm = FileURL::fromPath("/home/u/.nvm/versions/node/v20.1.0/bin/npm");
    const CLIToolInvocation root = CLIToolCommands::npmRootInvocation(npm, fixtureLoginPath);
    // Both spellings of the prefix variable are removed because npm accepts either, and either
    // would outrank the prefix in the configuration files.
    EXPECT_EQ(root, (CLIToolInvocation{npm, {"root", "-g"},
                                       {{"PATH", "/home/u/.nvm/versions/node/v20.1.0/bin:" + fixtureLoginPath}},
                                       {"NPM_CONFIG_PREFIX", "npm_config_prefix"}, 120s}));
    // With an empty user configuration npm reports the folder it has for every account, not the
    // one the user chose.
    EXPECT_EQ(CLIToolCommands::npmSharedRootInvocation(npm, fixtureLoginPath).arguments,
              (QStringList{"root", "-g", "--userconfig=/dev/null"}));
    // The argument is the prefix, not the lib/node_modules folder below it.
    EXPECT_EQ(CLIToolCommands::npmListInvocation(npm, FileURL::fromPath("/home/u/.npm-global"), fixtureLoginPath).arguments,
              (QStringList{"ls", "-g", "--depth=0", "--json", "--prefix=/home/u/.npm-global"}));
    // Only the timeout differs, 60 against 120 seconds, which shows that it counts in the
    // comparison.
    EXPECT_NE(root, (CLIToolInvocation{root.executable, root.arguments, root.environment, root.removedEnvironmentKeys, 60s}));
}

TEST(CLIToolCommands, RemovalCommandLines)
{
    const CLIToolLocations locations = fixtureLocations(FileURL::fromPath("/home/u"));
    const auto brew = CLIToolCommands::uninstallInvocation(recordAt(CLIToolManager::brew, "wget", "/opt/brew/bin/brew"),
                                                           locations, fixtureLoginPath);
    // Naming the formula kind keeps a cask of the same name out of the removal.
    EXPECT_EQ(brew.arguments, (QStringList{"uninstall", "--formula", "wget"}));
    EXPECT_FALSE(brew.environment.contains("PATH")) << "the runner's login PATH stands";
    EXPECT_TRUE(brew.removedEnvironmentKeys.isEmpty());
    EXPECT_EQ(brew.timeout, 300s);

    const auto npm = CLIToolCommands::uninstallInvocation(recordAt(CLIToolManager::npm, "@angular/cli", "/usr/bin/npm"),
                                                          locations, fixtureLoginPath);
    EXPECT_EQ(npm.arguments, (QStringList{"uninstall", "-g", "@angular/cli"}));
    // The login path passed in is kept whole behind the folder of npm.
    EXPECT_EQ(npm.environment, (QMap<QString, QString>{{"PATH", "/usr/bin:" + fixtureLoginPath}}));
    EXPECT_EQ(npm.removedEnvironmentKeys, (QStringList{"NPM_CONFIG_PREFIX", "npm_config_prefix"}));

    const auto pnpm = CLIToolCommands::uninstallInvocation(
        recordAt(CLIToolManager::pnpm, "zx", "/usr/local/lib/pnpm/bin/pnpm"), locations, fixtureLoginPath);
    EXPECT_EQ(pnpm.arguments, (QStringList{"remove", "-g", "zx"}));
    // pnpm refuses global commands when its global command folder is not on PATH, so PNPM_HOME and
    // its bin folder come before the folder of pnpm and the login path. The last variable stops
    // Corepack from asking before a download, a question that nobody could answer here.
    EXPECT_EQ(pnpm.environment,
              (QMap<QString, QString>{{"PNPM_HOME", "/home/u/.local/share/pnpm"},
                                      {"PATH", "/home/u/.local/share/pnpm/bin:/home/u/.local/share/pnpm:"
                                               "/usr/local/lib/pnpm/bin:" + fixtureLoginPath},
                                      {"COREPACK_ENABLE_DOWNLOAD_PROMPT", "0"}}));
    EXPECT_TRUE(pnpm.removedEnvironmentKeys.isEmpty());
    EXPECT_EQ(pnpm.timeout, 120s);

    // The path ends in .bun/bin/bun, so the leading PATH entry is .bun/bin; no other variable is
    // set for Bun.
    const auto bun = CLIToolCommands::uninstallInvocation(recordAt(CLIToolManager::bun, "cowsay", "/home/u/.bun/bin/bun"),
                                                          locations, fixtureLoginPath);
    EXPECT_EQ(bun.arguments, (QStringList{"remove", "-g", "cowsay"}));
    EXPECT_EQ(bun.environment, (QMap<QString, QString>{{"PATH", "/home/u/.bun/bin:" + fixtureLoginPath}}));
}

// The shown text is the file name of the executable plus the real arguments. Folder and
// environment are left out, so "/opt/homebrew/bin/brew" appears as "brew".
TEST(CLIToolCommands, DisplayedCommandUsesTheExecutablesFileName)
{
    EXPECT_EQ(CLIToolCommands::displayCommand(recordAt(CLIToolManager::brew, "wget", "/opt/homebrew/bin/brew")),
              "brew uninstall --formula wget");
    EXPECT_EQ(CLIToolCommands::displayCommand(recordAt(CLIToolManager::npm, "@angular/cli", "/usr/bin/npm")),
              "npm uninstall -g @angular/cli");
    EXPECT_EQ(CLIToolCommands::displayCommand(recordAt(CLIToolManager::bun, "cowsay", "/home/u/.bun/bin/bun")),
              "bun remove -g cowsay");
}

TEST(CLIToolCommands, LiveRunnerPutsTheLoginPathUnderTheInvocationsOwnVariables)
{
    ProcessRunOptions seen;
    // The options are stored by reference, so seen has to stay alive as long as the runner is
    // used. The empty output stands for a finished process.
    const CLIToolRunner runner = CLIToolCommands::liveRunner([&seen](const ProcessRunOptions& options, std::stop_token) {
        seen = options;
        return ProcessOutput{};
    });
    const FileURL npm = FileURL::fromPath("/opt/node/bin/npm");
    (void)runner(CLIToolCommands::uninstallInvocation(recordAt(CLIToolManager::npm, "tsx", npm.path()),
                                                      fixtureLocations(FileURL::fromPath("/home/u")), "/usr/bin"),
                 {});
    EXPECT_EQ(seen.executableURL, npm);
    EXPECT_EQ(seen.arguments, (std::vector<std::string>{"uninstall", "-g", "tsx"}));
    // The runner asks for the login path on every manager's behalf; an invocation that sets PATH
    // itself then replaces it.
    EXPECT_TRUE(seen.injectLoginPath);
    EXPECT_EQ(seen.timeout, 120s);

    // Only one of the two prefix variables was exported: both go, everything else stays.
    const ProcessEnvironment child = ProcessRunner::assembleEnvironment(
        {{"npm_config_prefix", "/elsewhere"}, {"HOME", "/home/u"}, {"PATH", "/bin"}}, seen,
        [] { return QStringLiteral("/login/bin"); });
    // Three values compete for PATH. The inherited "/bin" gives way to "/login/bin", and that
    // gives way to the invocation's "/opt/node/bin:/usr/bin", which is the only one left.
    EXPECT_EQ(child, (ProcessEnvironment{{"HOME", "/home/u"}, {"PATH", "/opt/node/bin:/usr/bin"}}));
}

TEST(CLIToolLocations, FollowsTheXdgFoldersOfTheEnvironment)
{
    const FileURL home = FileURL::fromPath("/home/u");
    // The XDG rules accept absolute paths only, so "relative/config" is ignored and the default
    // .config folder is used.
    const CLIToolLocations standard = CLIToolLocations::forHome(home, {{"XDG_CONFIG_HOME", "relative/config"}});
    EXPECT_EQ(standard.leftoverRoots,
              (std::vector<CLIToolLocations::LeftoverRoot>{
                  {".config", FileURL::fromPath("/home/u/.config"), AppComponentCategory::userConfig},
                  {".cache", FileURL::fromPath("/home/u/.cache"), AppComponentCategory::userConfig},
                  {".local/share", FileURL::fromPath("/home/u/.local/share"), AppComponentCategory::appSupport}}));
    // This follows the data folder, while Bun's global folder and the second Homebrew prefix hang
    // directly below home.
    EXPECT_EQ(standard.pnpmHome, FileURL::fromPath("/home/u/.local/share/pnpm"));
    EXPECT_EQ(standard.bunGlobalFolder, FileURL::fromPath("/home/u/.bun/install/global"));
    EXPECT_EQ(standard.homebrewPrefixes, (std::vector<FileURL>{FileURL::fromPath("/home/linuxbrew/.linuxbrew"),
                                                               FileURL::fromPath("/home/u/.linuxbrew")}));

    // One folder is moved outside home and the other stays inside it, because the label is formed
    // differently for each.
    const CLIToolLocations moved = CLIToolLocations::forHome(
        home, {{"XDG_DATA_HOME", "/data/u"}, {"XDG_CACHE_HOME", "/home/u/tmp/cache"}});
    // Inside home the label is the path relative to home: "/home/u/tmp/cache" becomes "tmp/cache".
    EXPECT_EQ(moved.leftoverRoots[1].label, "tmp/cache");
    EXPECT_EQ(moved.leftoverRoots[2].label, "/data/u") << "outside home: the whole path";
    EXPECT_EQ(moved.pnpmHome, FileURL::fromPath("/data/u/pnpm"));
}

TEST(AppLeftoverItem, InfersTheComponentGroupFromTheFolderLabel)
{
    struct Case {
        const char* label;
        bool admin;
        AppComponentCategory group;
    };
    // Letter case is ignored, as "LAUNCHAGENTS" shows, and a more specific folder wins over a
    // general one. "/Library/LaunchDaemons" stays with the launch services although it needs an
    // administrator. The spelling of hidden folders matters: ".config" gives userConfig, but
    // "~/.config" gives preferences.
    const std::vector<Case> cases{
        {"Caches/JetBrains", false, AppComponentCategory::caches},
        {"Saved Application State", false, AppComponentCategory::caches},
        {"PreferencePanes", false, AppComponentCategory::appSupport},
        {"Preferences/ByHost", false, AppComponentCategory::preferences},
        {"LAUNCHAGENTS", false, AppComponentCategory::launchServices},
        {"/Library/LaunchDaemons", true, AppComponentCategory::launchServices},
        {"/Library/Application Support", true, AppComponentCategory::systemFiles},
        {"Logs", false, AppComponentCategory::logs},
        {"Home", false, AppComponentCategory::userConfig},
        {".config", false, AppComponentCategory::userConfig},
        {".cache", false, AppComponentCategory::userConfig},
        {"Application Support/Google", false, AppComponentCategory::appSupport},
        {"Spotlight", false, AppComponentCategory::appSupport},
        {"~/.local/share/applications", false, AppComponentCategory::launchServices},
        {"~/.config", false, AppComponentCategory::preferences},
        {"~/.cache", false, AppComponentCategory::caches},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppLeftoverItem::inferredCategory(c.label, c.admin), c.group) << c.label;
    // Stored raw values are matched with their exact letter case, unlike the labels above.
    EXPECT_EQ(leftoverMatchKindFromRawValue("bundleID"), LeftoverMatchKind::bundleID);
    EXPECT_EQ(leftoverMatchKindFromRawValue("BundleID"), std::nullopt);
    EXPECT_EQ(rawValue(LeftoverMatchKind::cliToolName), "cliToolName");
    EXPECT_EQ(appComponentCategoryFromRawValue("userConfig"), AppComponentCategory::userConfig);
}
