/*
 * Runs the package scanner against folders and links in a temporary home, with a fake runner that
 * answers the command lines of brew and npm. Each test lays out files, registers answers, sets
 * which executables are found and then scans. The expected records show how listing output and
 * disk contents are joined into names, prefixes, binaries, sizes and locks. Failures are expected
 * as warnings beside the records that could still be read, with the success flag telling whether
 * the listing can be taken as complete. The last tests cover the real executable search and the
 * real folder check.
 */
#include "NimbraCoreTests/CommandLineTools/CLIToolCapturedOutputs.h"
#include "NimbraCoreTests/CommandLineTools/CLIToolTestSupport.h"

#include "NimbraCore/CommandLineTools/CLIToolCommands.h"
#include "NimbraCore/CommandLineTools/CLIToolProtectionRules.h"
#include "NimbraCore/CommandLineTools/CLIToolScanner.h"
#include "NimbraCore/Platform/Processes/LoginShellPathResolver.h"
#include "NimbraCore/Platform/Processes/ProcessRunnerError.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "TestSupport/FixtureHome.h"
#include "TestSupport/QtPrinters.h"

#include <gtest/gtest.h>

#include <map>
#include <unistd.h>

namespace {

// A fixture home with a Homebrew installation laid out as brew lays it out: the brew command is a
// link into the repository folder, the kegs are below Cellar, and python3 in bin points into the
// linked python keg.
class CLIToolScannerTest : public ::testing::Test {
protected:
    // The callbacks capture this object and read its members when they are called, so a test may
    // change the login shell or the refused folders between scans. The scanner must not outlive
    // the test object. A manager without an entry counts as not installed.
    CLIToolScanner scanner()
    {
        return CLIToolScanner(fixtureLocations(home), fake.runner(),
                              [this](CLIToolManager manager) {
                                  const auto found = executables.find(manager);
                                  return found == executables.end() ? std::vector<FileURL>{} : found->second;
                              },
                              [] { return QStringLiteral("/usr/bin:/bin"); }, [this] { return loginShell; },
                              [this](const FileURL& folder) { return refused.contains(folder.path()); });
    }

    // The returned URL is the link in bin, not the file it leads to; several tests rely on records
    // keeping that spelling.
    FileURL makeHomebrew(const QString& prefix = QStringLiteral("linuxbrew/.linuxbrew"))
    {
        fixture.fileWithContents(prefix + "/Homebrew/bin/brew", "#!/bin/sh\n");
        fixture.symlink(prefix + "/bin/brew", "../Homebrew/bin/brew");
        // Python 3.12 and zsh have two commands each to check the sorted binaries, and the hidden
        // .keep file must not become one. Each file is 4096 bytes, the lower bound for the
        // measured size.
        for (const char* keg : {"jq/1.7.1/bin/jq", "openssl@3/3.3.1/bin/openssl", "python@3.11/3.11.9_1/bin/python3.11",
                                "python@3.12/3.12.4_1/bin/python3", "python@3.12/3.12.4_1/bin/python3.12",
                                "python@3.12/3.12.4_1/bin/.keep", "wget/1.21.4/bin/wget", "wget/1.24.5/bin/wget",
                                "zsh/5.9/bin/zsh", "zsh/5.9/bin/zsh-5.9"})
            fixture.file(prefix + "/Cellar/" + keg, 4096);
        // This keg has a library and no bin folder, the layout of a package without commands.
        fixture.file(prefix + "/Cellar/oniguruma/6.9.9/lib/libonig.so", 4096);
        fixture.symlink(prefix + "/bin/python3", "../Cellar/python@3.12/3.12.4_1/bin/python3");
        return fixture.url(prefix + "/bin/brew");
    }

    // Returns a reference into the result, so the result has to stay alive while the record is
    // used. A missing record fails the test and gives an empty static one, which lets the
    // remaining checks run without a dangling reference.
    const CLIToolRecord& named(const CLIToolScanResult& result, const QString& name, CLIToolManager manager)
    {
        for (const auto& record : result.records) {
            if (record.name == name && record.manager == manager)
                return record;
        }
        ADD_FAILURE() << "no record " << name.toStdString();
        static const CLIToolRecord none;
        return none;
    }

    // Keeps the order of the result, so comparisons with this list also check how the records are
    // sorted.
    static QStringList namesOf(const CLIToolScanResult& result)
    {
        QStringList names;
        for (const auto& record : result.records)
            names << rawValue(record.manager) + QLatin1Char(':') + record.name;
        return names;
    }

    // Members are initialised in the order they are declared, and home is created through the
    // fixture, so the fixture has to come first.
    FixtureHome fixture;
    FileURL home = fixture.folder("home");
    FakeCLIRunner fake;
    std::map<CLIToolManager, std::vector<FileURL>> executables;
    std::optional<QString> loginShell = QStringLiteral("zsh");
    QStringList refused; // folders this user may not change
};

} // namespace

TEST_F(CLIToolScannerTest, ListsHomebrewFormulaeWithTheirKegsAndLocks)
{
    const FileURL brew = makeHomebrew();
    fake.on(brew, {"info"}, printed(CapturedOutputs::brewInstalled));
    // The second path has no answer registered and no file behind it; it is there to show that a
    // further brew is ignored.
    executables[CLIToolManager::brew] = {brew, fixture.url("elsewhere/brew")};

    const CLIToolScanResult result = scanner().scan(CLIToolManager::brew, true);
    EXPECT_TRUE(result.listingSucceeded);
    EXPECT_TRUE(result.warnings.isEmpty());
    EXPECT_EQ(fake.commandLines(), QStringList{"brew info --json=v2 --installed"}) << "only the first brew is listed";

    const FileURL prefix = fixture.url("linuxbrew/.linuxbrew");
    // Collecting the locks in a map leaves the order of the records out of this comparison.
    std::map<QString, std::optional<QString>> locks;
    for (const auto& record : result.records)
        locks[record.name] = record.lockReason;
    EXPECT_EQ(locks, (std::map<QString, std::optional<QString>>{
                         {"jq", std::nullopt},
                         {"oniguruma", "Required by jq"},
                         {"openssl@3", "Core runtime"},
                         {"python@3.11", std::nullopt}, // replaced by the linked python@3.12
                         {"python@3.12", "Core runtime"},
                         {"wget", "Pinned in Homebrew"},
                         {"zsh", "Your login shell"}}));

    const CLIToolRecord& jq = named(result, "jq", CLIToolManager::brew);
    // The id uses the canonical form of the prefix, so different spellings of one folder give one
    // id, while the install root below keeps the spelling it was found under.
    EXPECT_EQ(jq.id, "brew|" + SafetyBlocklistRules::canonicalPathKey(prefix) + "|jq");
    EXPECT_EQ(jq.installRoot, prefix.appending("Cellar/jq"));
    EXPECT_EQ(jq.managerExecutable, brew) << "the link brew was found as, not its target";
    EXPECT_EQ(jq.binaries, QStringList{"jq"});
    EXPECT_EQ(jq.version, "1.7.1");
    EXPECT_TRUE(jq.isLinked);
    EXPECT_GE(jq.allocatedBytes, 4096);
    EXPECT_EQ(named(result, "python@3.12", CLIToolManager::brew).binaries, (QStringList{"python3", "python3.12"}));
    // Dependents are recorded even when another reason locks the package. A cask that needs the
    // formula is listed too, marked as one.
    EXPECT_EQ(named(result, "openssl@3", CLIToolManager::brew).dependents,
              (QStringList{"python@3.11", "python@3.12", "tunnel-client (cask)", "wget"}));
    EXPECT_EQ(named(result, "zsh", CLIToolManager::brew).binaries, (QStringList{"zsh", "zsh-5.9"}));

    // The second argument switches the measuring of sizes. Without it the size stays 0, which then
    // means unknown and not empty.
    const CLIToolScanResult unmeasured = scanner().scan(CLIToolManager::brew, false);
    EXPECT_EQ(named(unmeasured, "jq", CLIToolManager::brew).allocatedBytes, 0);
}

// The prefix decides ids and every keg path, so it has to come out the same however brew was
// reached. The links are followed first, and brew itself is asked with --prefix only when they do
// not lead to an installation.
TEST_F(CLIToolScannerTest, FindsThePrefixWhereverBrewIsReachedFrom)
{
    const FileURL linked = makeHomebrew();
    // This makes a chain of two links: home/bin/brew leads to the bin folder of the prefix, and
    // from there into the repository. Resolving straight to the end would miss the prefix in the
    // middle.
    fixture.symlink("home/bin/brew", linked.native());
    // This installation has no Cellar, the state before a first formula is installed, so the
    // folder layout alone does not confirm the prefix.
    fixture.folder("bare/Homebrew/bin");
    fixture.fileWithContents("bare/Homebrew/bin/brew", "#!/bin/sh\n");
    fixture.symlink("bare/bin/brew", "../Homebrew/bin/brew");
    const FileURL prefix = fixture.url("linuxbrew/.linuxbrew");
    struct Case {
        const char* note;
        FileURL brew;
        std::optional<ProcessOutput> prefixAnswer; // none: brew must not be asked
        FileURL expected;
    };
    // Brew's printed path ends in a newline, which has to be trimmed. In the last row brew exits
    // with 1, and the prefix falls back to the folder above bin: bare/bin/brew gives bare.
    const std::vector<Case> cases{
        {"a link into the repository", linked, std::nullopt, prefix},
        {"the repository's own command", fixture.url("linuxbrew/.linuxbrew/Homebrew/bin/brew"),
         printed(prefix.path() + "\n"), prefix},
        {"a link from another folder", fixture.url("home/bin/brew"), std::nullopt, prefix},
        {"nothing installed yet: brew says", fixture.url("bare/bin/brew"), printed(fixture.path() + "/bare\n"),
         fixture.url("bare")},
        {"brew cannot say: the folder above brew's own", fixture.url("bare/bin/brew"), printed("", 1), fixture.url("bare")},
    };
    // Each row gets its own runner, so an answer to --prefix from one row cannot serve another.
    for (const Case& c : cases) {
        FakeCLIRunner runner;
        runner.on(c.brew, {"info"}, printed(CapturedOutputs::brewInstalled));
        if (c.prefixAnswer)
            runner.on(c.brew, {"--prefix"}, *c.prefixAnswer);
        const CLIToolScanner scanner(fixtureLocations(home), runner.runner(),
                                     [&c](CLIToolManager) { return std::vector<FileURL>{c.brew}; },
                                     [] { return QString(); }, [] { return std::optional<QString>("zsh"); });
        const CLIToolScanResult result = scanner.scan(CLIToolManager::brew, false);
        ASSERT_FALSE(result.records.empty()) << c.note;
        EXPECT_EQ(result.records.front().prefixKey, SafetyBlocklistRules::canonicalPathKey(c.expected)) << c.note;
        // Kegs exist only below this prefix. A wrong prefix would find no zsh binaries, and the
        // login shell lock would be lost without any warning.
        if (c.expected == prefix) {
            EXPECT_EQ(named(result, "zsh", CLIToolManager::brew).lockReason, "Your login shell") << c.note;
            EXPECT_EQ(named(result, "jq", CLIToolManager::brew).installRoot, prefix.appending("Cellar/jq")) << c.note;
        }
    }
}

TEST_F(CLIToolScannerTest, ARuntimeOwningThePrimaryCommandReplacesOlderOnes)
{
    const FileURL brew = makeHomebrew();
    fixture.file("linuxbrew/.linuxbrew/Cellar/node@22/22.4.0/bin/node", 10);
    // Neither node is linked according to the listing, so this link is the one sign that node@22
    // is in use. It resolves into the node@22 keg, which makes that runtime the owner of the
    // command.
    fixture.symlink("linuxbrew/.linuxbrew/bin/node", "../Cellar/node@22/22.4.0/bin/node");
    // The last two entries try to leave the Cellar, one through its name and one through its
    // version. Joined to Cellar/evil, the version "../../../.." would climb past the prefix to the
    // fixture's own folder.
    fake.on(brew, {"info"}, printed(R"({"formulae": [
        {"name": "node@18", "installed": [{"version": "18.20.4"}], "linked_keg": null},
        {"name": "node@22", "installed": [{"version": "22.4.0"}], "linked_keg": null},
        {"name": "../../etc", "installed": [{"version": "1"}], "linked_keg": null},
        {"name": "evil", "installed": [{"version": "../../../.."}], "linked_keg": null}]})"));
    executables[CLIToolManager::brew] = {brew};
    const CLIToolScanResult result = scanner().scan(CLIToolManager::brew, true);
    // 22.4.0 is greater than 18.20.4 and its runtime owns the command, so the older one loses its
    // core lock.
    EXPECT_EQ(named(result, "node@18", CLIToolManager::brew).lockReason, std::nullopt);
    EXPECT_EQ(named(result, "node@22", CLIToolManager::brew).lockReason, "Core runtime");

    const CLIToolRecord& invalid = named(result, "../../etc", CLIToolManager::brew);
    EXPECT_EQ(invalid.lockReason, "Unsupported package name");
    // The install root falls back to the prefix itself. The size stays 0 although this scan
    // measures, otherwise the whole installation would be counted for one package.
    EXPECT_EQ(invalid.installRoot, fixture.url("linuxbrew/.linuxbrew")) << "never made into a path";
    EXPECT_EQ(invalid.allocatedBytes, 0);
    // The name is valid here but the version is not usable as a folder name, so no commands are
    // read for it.
    EXPECT_TRUE(named(result, "evil", CLIToolManager::brew).binaries.isEmpty());
}

TEST_F(CLIToolScannerTest, HomebrewFailuresBecomeWarnings)
{
    const FileURL brew = makeHomebrew();
    executables[CLIToolManager::brew] = {brew};
    struct Case {
        const char* note;
        // An answer is a function and not a fixed output, so that a row can throw as the real
        // runner does on a time-out.
        FakeCLIRunner::Answer answer;
        QStringList warnings;
    };
    // The first row prints a valid listing but exits with 1, and it is still discarded: for brew
    // the exit status decides. The last row is milder, since one formula without an installed
    // version is skipped and the listing itself stands.
    const std::vector<Case> cases{
        {"exit status", [](const CLIToolInvocation&) { return printed(CapturedOutputs::brewInstalled, 1, "Error"); },
         {"Homebrew listing failed (exit 1)"}},
        {"time-out",
         [](const CLIToolInvocation& i) -> ProcessOutput { throw ProcessRunnerError::timedOut(i.executable.path(), 300); },
         {"Homebrew listing failed: " + brew.path() + " timed out after 300.0s"}},
        {"not a listing", [](const CLIToolInvocation&) { return printed("Warning: something\n{"); },
         {"Could not parse the Homebrew package list"}},
        {"a keg without version",
         [](const CLIToolInvocation&) { return printed(R"({"formulae": [{"name": "x", "installed": []}]})"); },
         {"Skipped x: no installed version in Homebrew output"}},
    };
    for (const Case& c : cases) {
        FakeCLIRunner runner;
        runner.on(brew, {"info"}, c.answer);
        const CLIToolScanner scanner(fixtureLocations(home), runner.runner(),
                                     [brew](CLIToolManager) { return std::vector<FileURL>{brew}; }, [] { return QString(); },
                                     [] { return std::nullopt; });
        const CLIToolScanResult result = scanner.scan(CLIToolManager::brew, false);
        EXPECT_TRUE(result.records.empty()) << c.note;
        EXPECT_EQ(result.warnings, c.warnings) << c.note;
        // The expected flag is derived from the warning text. The row whose warning starts with
        // "Skipped" counts as a success, the other three as failures.
        EXPECT_EQ(result.listingSucceeded, c.warnings.first().startsWith("Skipped")) << c.note;
    }
}

TEST_F(CLIToolScannerTest, ListsEveryNpmGlobalFolderOnce)
{
    // The canonical form of this folder serves as the identity of the global root, so reaching it
    // by another path must not list its packages again.
    const FileURL root = fixture.folder("node/lib/node_modules");
    fixture.fileWithContents("node/lib/node_modules/typescript/package.json",
                             R"({"version": "5.6.3", "bin": {"tsserver": "bin/tsserver", "tsc": "bin/tsc"}})");
    // The scope adds a folder level, so the package lies two levels below the root and the name
    // keeps its slash.
    fixture.fileWithContents("node/lib/node_modules/@angular/cli/package.json", R"({"bin": {"ng": "bin/ng.js"}})");
    fixture.file("node/lib/node_modules/@angular/cli/lib/big.js", 65536);
    // A third npm reports this path, which is a link to the same folder; comparing the text of the
    // paths would list everything twice.
    fixture.symlink("other/lib/node_modules", root.native());
    // This imitates npm link: the package lives in a source folder and the global folder holds
    // only a link to it.
    fixture.fileWithContents("src/my-tool/package.json", R"({"bin": {"my-tool": "cli.js"}})");
    fixture.symlink("node/lib/node_modules/my-tool", fixture.url("src/my-tool").native());
    const FileURL relativeRoot = FileURL::fromPath("/opt/a/bin/npm");
    const FileURL mainNpm = FileURL::fromPath("/usr/bin/npm");
    const FileURL sameRoot = FileURL::fromPath("/opt/other/bin/npm");
    // A relative root cannot be tied to a folder, so this npm gives a warning and is asked nothing
    // more, not even for the shared root.
    fake.on(relativeRoot, {"root"}, printed("lib/node_modules\n"));
    // The spaces and the newline around the path must be trimmed before the root is checked.
    fake.on(mainNpm, {"root"}, printed("  " + root.path() + "\n"));
    // npm exits with 1 for an invalid tree but still prints it.
    fake.on(mainNpm, {"ls"}, printed(CapturedOutputs::npmGlobals, 1, "npm error code ELSPROBLEMS"));
    fake.on(sameRoot, {"root"}, printed(fixture.path() + "/other/lib/node_modules"));
    executables[CLIToolManager::npm] = {relativeRoot, mainNpm, sameRoot};

    const CLIToolScanResult result = scanner().scan(CLIToolManager::npm, true);
    EXPECT_EQ(result.warnings, QStringList{"npm returned an unexpected global root"});
    // One npm that could not be listed clears the flag, even though the records of the others are
    // complete.
    EXPECT_FALSE(result.listingSucceeded);
    // The folder npm has without the user's configuration is the same one here: listed once.
    EXPECT_EQ(fake.commandLines(),
              (QStringList{"npm root -g", "npm root -g", "npm ls -g --depth=0 --json --prefix=" + fixture.path() + "/node",
                           "npm root -g --userconfig=/dev/null", "npm root -g", "npm root -g --userconfig=/dev/null"}));
    // Records are sorted by name, with the scope character @ ahead of the letters.
    EXPECT_EQ(namesOf(result), (QStringList{"npm:@angular/cli", "npm:corepack", "npm:my-tool", "npm:npm", "npm:typescript"}));
    // Index 1 is the first call to /usr/bin/npm. Its folder is put in front although the login
    // path already contains it, so the entry appears twice.
    EXPECT_EQ(fake.calls()[1].environment.value("PATH"), "/usr/bin:/usr/bin:/bin");

    const CLIToolRecord& typescript = named(result, "typescript", CLIToolManager::npm);
    EXPECT_EQ(typescript.id, "npm|" + SafetyBlocklistRules::canonicalPathKey(root) + "|typescript");
    // The manifest names tsserver before tsc; the record sorts them.
    EXPECT_EQ(typescript.binaries, (QStringList{"tsc", "tsserver"}));
    EXPECT_EQ(typescript.installRoot, root.appending("typescript"));
    EXPECT_EQ(typescript.managerExecutable, mainNpm);
    // The prefix lies two levels above the root: node/lib/node_modules gives node.
    EXPECT_EQ(typescript.managerPrefix, fixture.url("node"));
    EXPECT_EQ(typescript.lockReason, std::nullopt);
    EXPECT_GE(named(result, "@angular/cli", CLIToolManager::npm).allocatedBytes, 65536);
    // Both come with node and appear in npm's own listing, so they are shown but cannot be removed
    // one by one.
    EXPECT_EQ(named(result, "npm", CLIToolManager::npm).lockReason, "Core runtime");
    EXPECT_EQ(named(result, "corepack", CLIToolManager::npm).lockReason, "Core runtime");
    const CLIToolRecord& local = named(result, "my-tool", CLIToolManager::npm);
    EXPECT_TRUE(local.isLinked);
    EXPECT_EQ(local.allocatedBytes, 0) << "a linked package's folder is not its own";
    EXPECT_EQ(local.installRoot, root.appending("my-tool")) << "the link its uninstall takes, never the source folder";
    EXPECT_EQ(local.binaries, QStringList{"my-tool"}) << "read through the link";
}

// A prefix in the user's ~/.npmrc replaces the one npm has for every account. Both folders are
// listed: the user's packages to remove, an administrator's shown locked, and each removal names
// the prefix its package was listed under.
TEST_F(CLIToolScannerTest, AUserPrefixLeavesTheSharedGlobalFolderListed)
{
    // The two roots hold a package of the same name at different versions, so a mix-up of prefix,
    // lock or version shows in the checks.
    const FileURL sharedRoot = fixture.folder("usr/lib/node_modules");
    const FileURL userRoot = fixture.folder("home/.npm-global/lib/node_modules");
    fixture.fileWithContents("usr/lib/node_modules/typescript/package.json", R"({"bin": {"tsc": "bin/tsc"}})");
    fixture.fileWithContents("home/.npm-global/lib/node_modules/typescript/package.json", R"({"bin": {"tsc": "bin/tsc"}})");
    const FileURL npm = FileURL::fromPath("/usr/bin/npm");
    const QString sharedPrefix = "--prefix=" + fixture.path() + "/usr";
    const QString userPrefix = "--prefix=" + home.path() + "/.npm-global";
    // The same executable gives two roots depending on its arguments, so the fuller argument list
    // has an answer of its own.
    fake.on(npm, {"root", "-g", "--userconfig=/dev/null"}, printed(sharedRoot.path() + "\n"));
    fake.on(npm, {"root", "-g"}, printed(userRoot.path() + "\n"));
    fake.on(npm, {"ls", "-g", "--depth=0", "--json", sharedPrefix},
            printed(R"({"dependencies": {"typescript": {"version": "5.6.3"}, "npm": {"version": "10.8.2"}}})"));
    fake.on(npm, {"ls", "-g", "--depth=0", "--json", userPrefix},
            printed(R"({"dependencies": {"typescript": {"version": "5.7.2"}}})"));
    executables[CLIToolManager::npm] = {npm};
    // Only the shared root is refused. The lock must reach the packages below it and leave the
    // user's copy of the same name free.
    refused = {sharedRoot.path()};

    const CLIToolScanResult result = scanner().scan(CLIToolManager::npm, false);
    EXPECT_TRUE(result.listingSucceeded) << result.warnings.join('\n').toStdString();
    // Equal names keep both records, the user's copy before the shared one; the indexes below
    // depend on this order.
    ASSERT_EQ(namesOf(result), (QStringList{"npm:npm", "npm:typescript", "npm:typescript"}));
    const CLIToolRecord& mine = result.records[1];
    const CLIToolRecord& shared = result.records[2];
    EXPECT_EQ(mine.version, "5.7.2");
    EXPECT_EQ(mine.installRoot, userRoot.appending("typescript"));
    EXPECT_EQ(mine.lockReason, std::nullopt);
    EXPECT_EQ(shared.version, "5.6.3");
    EXPECT_EQ(shared.installRoot, sharedRoot.appending("typescript"));
    EXPECT_EQ(shared.lockReason, QString::fromLatin1(CLIToolProtectionRules::unchangeableFolderReason));
    EXPECT_NE(mine.id, shared.id);
    // Without --prefix both removals would go to the user's prefix, and removing the shared copy
    // would hit the wrong one. The empty login path does not matter, as only the arguments are
    // compared.
    EXPECT_EQ(CLIToolCommands::uninstallInvocation(mine, fixtureLocations(home), {}).arguments,
              (QStringList{"uninstall", "-g", userPrefix, "typescript"}));
    EXPECT_EQ(CLIToolCommands::uninstallInvocation(shared, fixtureLocations(home), {}).arguments,
              (QStringList{"uninstall", "-g", sharedPrefix, "typescript"}));
}

TEST_F(CLIToolScannerTest, NpmFailuresBecomeWarningsAndTheNextNpmIsStillAsked)
{
    const FileURL root = fixture.folder("node/lib/node_modules");
    struct Case {
        const char* note;
        FakeCLIRunner::Answer rootAnswer;
        // No value marks rows where the root question already fails, so that no listing is
        // expected from this npm.
        std::optional<ProcessOutput> listAnswer;
        QString warning;
    };
    // An exit status of 1 is tolerated from npm ls when it still prints a tree. Here it prints
    // nothing, so the status becomes the warning. Unreadable text with exit status 0 gives the
    // parse warning instead.
    const std::vector<Case> cases{
        {"root cannot start",
         [](const CLIToolInvocation& i) -> ProcessOutput { throw ProcessRunnerError::spawnFailed(i.executable.path(), ENOENT); },
         std::nullopt, "npm listing failed: Cannot start /opt/broken/npm: No such file or directory"},
        {"root fails", [](const CLIToolInvocation&) { return printed("", 2); }, std::nullopt, "npm listing failed (exit 2)"},
        {"root prints nothing", [](const CLIToolInvocation&) { return printed(""); }, std::nullopt,
         "npm returned an unexpected global root"},
        {"listing fails silently", [root](const CLIToolInvocation&) { return printed(root.path()); }, printed("", 1),
         "npm listing failed (exit 1)"},
        {"listing is not JSON", [root](const CLIToolInvocation&) { return printed(root.path()); },
         printed("npm WARN config\n"), "Could not parse the npm package list"},
    };
    const FileURL broken = FileURL::fromPath("/opt/broken/npm");
    const FileURL good = FileURL::fromPath("/usr/bin/npm");
    const FileURL goodRoot = fixture.folder("good/lib/node_modules");
    // The broken npm is asked first in every row, so the package from the good one shows that a
    // failure does not end the loop.
    for (const Case& c : cases) {
        FakeCLIRunner runner;
        runner.on(broken, {"root"}, c.rootAnswer);
        if (c.listAnswer)
            runner.on(broken, {"ls"}, *c.listAnswer);
        runner.on(good, {"root"}, printed(goodRoot.path()));
        runner.on(good, {"ls"}, printed(R"({"dependencies": {"cowsay": {"version": "1.6.0"}}})"));
        const CLIToolScanner scanner(fixtureLocations(home), runner.runner(),
                                     [&](CLIToolManager) { return std::vector<FileURL>{broken, good}; },
                                     [] { return QString(); }, [] { return std::nullopt; });
        const CLIToolScanResult result = scanner.scan(CLIToolManager::npm, false);
        EXPECT_EQ(result.warnings, QStringList{c.warning}) << c.note;
        EXPECT_FALSE(result.listingSucceeded) << c.note;
        // cowsay has no folder on disk. The record rests on npm's listing alone, and a missing
        // manifest adds no warning.
        EXPECT_EQ(namesOf(result), QStringList{"npm:cowsay"}) << c.note;
    }
}

TEST_F(CLIToolScannerTest, ReadsPnpmAndBunFromTheirGlobalFolders)
{
    executables[CLIToolManager::pnpm] = {FileURL::fromPath("/usr/local/bin/pnpm")};
    executables[CLIToolManager::bun] = {home.appending(".bun/bin/bun")};
    // An installed manager that has never installed anything globally is a normal state, so it
    // gives success without a warning.
    EXPECT_EQ(scanner().scan(CLIToolManager::pnpm, true), CLIToolScanResult::empty()) << "no global folder yet";

    // pnpm keeps one folder for each layout version below global, so each subfolder with a
    // manifest is read as a root of its own.
    fixture.fileWithContents("home/.local/share/pnpm/global/5/package.json", R"({"dependencies": {"zx": "^8.1.0"}})");
    fixture.fileWithContents("home/.local/share/pnpm/global/.hidden/package.json", R"({"dependencies": {"aaa": "1"}})");
    // A plain file among those folders has to be passed over without a warning.
    fixture.file("home/.local/share/pnpm/global/stray-file", 1);
    fixture.fileWithContents("home/.bun/install/global/package.json", R"({"dependencies": {"cowsay": "^1.6.0", "bun": "1"}})");
    const CLIToolScanResult pnpm = scanner().scan(CLIToolManager::pnpm, true);
    EXPECT_EQ(namesOf(pnpm), (QStringList{"pnpm:aaa", "pnpm:zx"})) << "hidden global folders count too";
    // Index 1 is zx. Its key is the numbered folder and not the pnpm home, so equal names in two
    // such folders keep separate ids.
    EXPECT_EQ(pnpm.records[1].prefixKey, SafetyBlocklistRules::canonicalPathKey(home.appending(".local/share/pnpm/global/5")));
    const CLIToolScanResult bun = scanner().scan(CLIToolManager::bun, true);
    EXPECT_EQ(namesOf(bun), (QStringList{"bun:bun", "bun:cowsay"}));
    // Bun can list itself as a global package, and removing that would take away the manager that
    // does the removing.
    EXPECT_EQ(bun.records[0].lockReason, "Core runtime");
    EXPECT_TRUE(fake.calls().empty()) << "pnpm and Bun are never run to list";
}

TEST_F(CLIToolScannerTest, ScanAllMergesTheManagers)
{
    EXPECT_EQ(scanner().scanAll(), CLIToolScanResult::empty()) << "no package manager installed";

    const FileURL brew = makeHomebrew();
    const FileURL npm = FileURL::fromPath("/usr/bin/npm");
    const FileURL root = fixture.folder("node/lib/node_modules");
    // The linked_keg field is left out altogether here, and the formula is still listed.
    fake.on(brew, {"info"}, printed(R"({"formulae": [{"name": "jq", "installed": [{"version": "1.7.1"}]}]})"));
    fake.on(npm, {"root"}, printed(root.path()));
    fake.on(npm, {"ls"}, printed(R"({"dependencies": {"jq": {"version": "1.0.0"}, "aaa": {"version": "2"}}})"));
    // The manifest exists but cannot be parsed. That is a failure, unlike a missing global folder.
    fixture.fileWithContents("home/.bun/install/global/package.json", "not json");
    // pnpm has no entry, so it takes no part and causes no warning.
    executables = {{CLIToolManager::brew, {brew}}, {CLIToolManager::npm, {npm}},
                   {CLIToolManager::bun, {FileURL::fromPath("/usr/local/bin/bun")}}};

    const CLIToolScanResult all = scanner().scanAll();
    // The merged list is sorted again by name across the managers, and equal names follow the
    // order of the managers: brew before npm for jq.
    EXPECT_EQ(namesOf(all), (QStringList{"npm:aaa", "brew:jq", "npm:jq"}));
    EXPECT_EQ(all.warnings, QStringList{"Could not read the Bun global manifest in " + home.path() + "/.bun/install/global"});
    // One unreadable manager makes the combined listing incomplete, although the brew and npm
    // records are kept.
    EXPECT_FALSE(all.listingSucceeded);
}

TEST_F(CLIToolScannerTest, LooksForBrewInItsLinuxPrefixesAfterThePath)
{
    // The mode has to be set because the search accepts only files that can be executed.
    const auto executable = [this](const QString& relative) {
        const FileURL url = fixture.fileWithContents(relative, "#!/bin/sh\n");
        fixture.setMode(relative, 0755);
        return url;
    };
    // This copy is found through the login path, ahead of the fixed prefixes.
    const FileURL onPath = executable("home/.local/bin/brew");
    const FileURL shared = executable("linuxbrew/.linuxbrew/bin/brew");
    fixture.folder("home/.linuxbrew/bin");
    fixture.symlink("home/.linuxbrew/bin/brew", shared.native()); // the same installation again
    executable("home/.local/bin/npm");
    // The resolver gets a stub in place of a real shell. The path it reads is the text between the
    // two markers, here the .local/bin folder of the fixture's home.
    LoginShellPathResolver resolver({[this] { return std::optional(fixture.url("no-such-shell")); }, home.path(),
                                     [this](const ProcessRunOptions&, std::stop_token) {
                                         return printed("__PATH_START__" + home.path() + "/.local/bin__PATH_END__");
                                     },
                                     std::chrono::seconds(5)});
    CLIToolLocations locations = fixtureLocations(home);
    // The second prefix leads to the first through a link and the third does not exist, so only
    // the first can add a new brew.
    locations.homebrewPrefixes = {fixture.url("linuxbrew/.linuxbrew"), home.appending(".linuxbrew"),
                                  fixture.url("missing")};
    const auto resolve = CLIToolScanner::liveExecutables(locations, &resolver);
    // The resolver's standard folders may hold this machine's own tools; only the fixture's count.
    const auto inFixture = [this](std::vector<FileURL> found) {
        std::erase_if(found, [this](const FileURL& url) { return !url.path().startsWith(fixture.path() + "/"); });
        return found;
    };
    const std::vector<FileURL> brews = resolve(CLIToolManager::brew);
    // The order matters beyond this search, because a Homebrew scan lists only the first brew it
    // is given.
    EXPECT_EQ(brews.front(), onPath);
    // The shared copy is also the last entry: the link below home resolves to the same file and is
    // dropped as a duplicate.
    EXPECT_EQ(brews.back(), shared);
    EXPECT_EQ(inFixture(brews), (std::vector<FileURL>{onPath, shared}));
    EXPECT_EQ(inFixture(resolve(CLIToolManager::npm)), std::vector<FileURL>{home.appending(".local/bin/npm")});
}

// A package installed where this user may not write (an administrator's global install) is
// shown locked with that reason instead of being offered for a removal that could only fail. A
// reason that locks it anyway comes first.
TEST_F(CLIToolScannerTest, PackagesInFoldersTheUserCannotChangeAreLocked)
{
    const QString unchangeable = QString::fromLatin1(CLIToolProtectionRules::unchangeableFolderReason);
    const FileURL root = fixture.folder("usr/lib/node_modules");
    fixture.fileWithContents("usr/lib/node_modules/typescript/package.json", R"({"bin": {"tsc": "bin/tsc"}})");
    // An empty manifest declares no commands, so this package does not depend on the command
    // folder.
    fixture.fileWithContents("usr/lib/node_modules/@angular/cli/package.json", R"({})");
    const FileURL npm = FileURL::fromPath("/usr/bin/npm");
    fake.on(npm, {"root"}, printed(root.path()));
    fake.on(npm, {"ls"}, printed(CapturedOutputs::npmGlobals));
    executables[CLIToolManager::npm] = {npm};
    const FileURL brew = makeHomebrew();
    fake.on(brew, {"info"}, printed(CapturedOutputs::brewInstalled));
    executables[CLIToolManager::brew] = {brew};
    fixture.fileWithContents("home/.local/share/pnpm/global/5/package.json", R"({"dependencies": {"zx": "^8.1.0"}})");
    executables[CLIToolManager::pnpm] = {FileURL::fromPath("/usr/local/bin/pnpm")};

    struct Case {
        const char* note;
        QStringList refused;
        QStringList locked; // "manager:name" of the packages locked for the folder
    };
    // Removing a package changes the folder that holds it, its own folder and, if it has commands,
    // the bin folder of the prefix; refusing one of these is enough. my-tool has no folder here,
    // so it is locked through the root alone. For brew the Cellar stands for all kegs, and for
    // pnpm the numbered global folder plays that part.
    const std::vector<Case> cases{
        {"nothing refused", {}, {}},
        {"the global folder", {root.path()}, {"npm:@angular/cli", "npm:my-tool", "npm:typescript"}},
        {"a scope's folder", {root.path() + "/@angular"}, {"npm:@angular/cli"}},
        {"a package's own folder", {root.path() + "/typescript"}, {"npm:typescript"}},
        {"the command folder, for packages with commands", {fixture.path() + "/usr/bin"}, {"npm:typescript"}},
        // The others are locked already: required by jq, pinned, a core runtime, the login shell.
        {"the Cellar", {fixture.path() + "/linuxbrew/.linuxbrew/Cellar"}, {"brew:jq", "brew:python@3.11"}},
        {"a pnpm global folder", {home.path() + "/.local/share/pnpm/global/5"}, {"pnpm:zx"}},
    };
    for (const Case& c : cases) {
        // The scanner reads this member through its callback, so it has to be set before the scan
        // below.
        refused = c.refused;
        // Clearing drops the registered answers along with the recorded calls, so all three are
        // registered again for each row.
        fake.clear();
        fake.on(npm, {"root"}, printed(root.path()));
        fake.on(npm, {"ls"}, printed(CapturedOutputs::npmGlobals));
        fake.on(brew, {"info"}, printed(CapturedOutputs::brewInstalled));
        QStringList locked;
        for (const CLIToolRecord& record : scanner().scanAll().records) {
            if (record.lockReason == unchangeable)
                locked << rawValue(record.manager) + QLatin1Char(':') + record.name;
        }
        // Records come ordered by package name, but the expected lists are ordered by the joined
        // text, where the manager comes first.
        locked.sort();
        EXPECT_EQ(locked, c.locked) << c.note;
    }
    // Both packages checked below now lie in refused folders and also have a reason of their own,
    // which must win: it would still hold if the folder became writable.
    refused = {root.path(), fixture.path() + "/linuxbrew/.linuxbrew/Cellar"};
    fake.clear();
    fake.on(npm, {"root"}, printed(root.path()));
    fake.on(npm, {"ls"}, printed(CapturedOutputs::npmGlobals));
    fake.on(brew, {"info"}, printed(CapturedOutputs::brewInstalled));
    const CLIToolScanResult all = scanner().scanAll();
    EXPECT_EQ(named(all, "npm", CLIToolManager::npm).lockReason, "Core runtime");
    EXPECT_EQ(named(all, "zsh", CLIToolManager::brew).lockReason, "Your login shell");
}

TEST(CLIToolScanner, LiveUnchangeableCheckFollowsTheKernelsDecision)
{
    FixtureHome fixture;
    const auto refused = CLIToolScanner::liveUnchangeableCheck();
    EXPECT_FALSE(refused(fixture.folder("mine")));
    // A folder that does not exist holds nothing that could be locked, so its absence must not
    // read as a refusal.
    EXPECT_FALSE(refused(fixture.url("missing"))) << "a missing folder is not refused";
    // The superuser is not bound by the permission bits, so the folder below would be writable and
    // the check could not be shown.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the administrator may change any folder";
    fixture.folder("locked");
    // 0555 keeps read and search permission and takes away only writing, which is what adding or
    // removing entries needs.
    fixture.setMode("locked", 0555);
    EXPECT_TRUE(refused(fixture.url("locked")));
    fixture.setMode("locked", 0755);
}
