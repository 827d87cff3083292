/*
 * Checks the rules that tie agent folders to their tools: who owns a path below a home folder,
 * when a running program blocks work on it, which release folder is out of use, and what label a
 * name gets. The ownership and activity tests work on made-up paths and hand-built snapshots of
 * running programs. The release test needs real folders and a real link, because its answer
 * depends on where the link leads.
 */
#include "TestSupport/FixtureHome.h"

#include "NimbraCore/Scanners/AI/AIAgentDataSpecs.h"

#include <gtest/gtest.h>

using Owner = AIAgentDataSpecs::OwnerTool;

namespace {

// The tests create nothing below this home; it only serves as the base that paths are measured
// against.
const FileURL agentHome = FileURL::fromPath("/Users/me");

std::optional<Owner> ownerOf(const char* relative)
{
    return AIAgentDataSpecs::ownerTool(FileURL::fromNative(agentHome.native() + "/" + relative), agentHome);
}

// Executable paths and app entries are filled separately, so a test can show that either one alone
// is enough to count as running.
RunningAppsSnapshot running(std::initializer_list<const char*> paths, QList<RunningAppProcessInfo> apps = {})
{
    RunningAppsSnapshot snapshot;
    snapshot.apps = std::move(apps);
    for (const char* path : paths)
        snapshot.executablePaths.insert(QString::fromUtf8(path));
    return snapshot;
}

} // namespace

TEST(AIAgentDataSpecs, OwnersOfAgentFolders)
{
    // The .gemini folder is shared, so the part below it picks the owner, in any letter case, and
    // an unknown part has none. Only the folder directly below releases is a codexRelease; its
    // bin, or a sibling of releases, falls back to codex. A path with a dot or dot-dot part gets
    // no owner.
    const std::pair<const char*, std::optional<Owner>> rows[] = {
        {"orca/workspaces/w", Owner::orca},
        {".gemini", std::nullopt},
        {".gemini/other/x", std::nullopt},
        {".gemini/logs/x", Owner::antigravityCLI},
        {".gemini/antigravity-cli/brain", Owner::antigravityCLI},
        {".GEMINI/Antigravity-IDE/brain", Owner::antigravityApp},
        {".gemini/antigravity/cache", Owner::antigravityApp},
        {".codex", Owner::codex},
        {".codex/packages/p/releases/r", Owner::codexRelease},
        {".codex/packages/p/releases/r/bin", Owner::codex},
        {".codex/packages/p/other/r", Owner::codex},
        {".claude/projects/p", Owner::claude},
        {"Documents/x", std::nullopt},
        {".codex/./sessions", std::nullopt},
        {".codex/../.claude", std::nullopt},
    };
    for (const auto& [path, owner] : rows)
        EXPECT_EQ(ownerOf(path), owner) << path;
    // The home folder itself belongs to no tool, and neither does a matching folder in somebody
    // else's home.
    EXPECT_EQ(AIAgentDataSpecs::ownerTool(agentHome, agentHome), std::nullopt);
    EXPECT_EQ(AIAgentDataSpecs::ownerTool(FileURL::fromPath("/Users/other/.codex"), agentHome), std::nullopt);
}

TEST(AIAgentDataSpecs, RunningAgentsRefuseTheirData)
{
    // Turns a missing message into an empty string, so "" in the checks below means that nothing
    // blocks the path.
    const auto message = [](const char* relative, const RunningAppsSnapshot& snapshot) {
        return AIAgentDataSpecs::activeSkipMessage(FileURL::fromNative(agentHome.native() + "/" + relative), agentHome, snapshot)
            .value_or(QString());
    };
    EXPECT_EQ(message(".codex/sessions", running({"/usr/local/bin/codex"})), "Codex is running; quit it first.");
    EXPECT_EQ(message(".codex/sessions", running({"/opt/x/Codex"})), "") << "the name test is case-sensitive";
    // The program is called node, so its place below .codex/packages is what counts here, not its
    // name.
    EXPECT_EQ(message(".codex/sessions", running({"/Users/me/.codex/packages/cli/bin/node"})),
              "Codex is running; quit it first.");
    // The same program that blocks the sessions folder above does not block a single release
    // folder.
    EXPECT_EQ(message(".codex/packages/p/releases/r", running({"/usr/local/bin/codex"})), "");
    EXPECT_EQ(message(".claude/cache", running({"/Users/me/.local/share/claude/versions/1.0/claude-bin"})),
              "Claude Code is running; quit it first.");
    EXPECT_EQ(message(".gemini/logs", running({"/usr/bin/agy"})), "Antigravity CLI is running; quit it first.");
    // A workspace gets no message even while its owner runs.
    EXPECT_EQ(message("orca/workspaces/w/x", running({"/usr/bin/orca", "/usr/local/bin/codex"})), "");

    RunningAppProcessInfo app;
    // Spelled in unusual letter case on purpose: bundle identifiers must match regardless of it.
    app.bundleID = QStringLiteral("com.Google.AntiGravity");
    EXPECT_EQ(message(".gemini/antigravity/brain", running({}, {app})), "Antigravity is running; quit it first.");
    // An executable of that name outside an app bundle does not count, while any program inside
    // the bundle does, as the next check shows.
    EXPECT_FALSE(AIAgentDataSpecs::isAntigravityAppActive(running({"/usr/bin/antigravity"})));
    EXPECT_TRUE(AIAgentDataSpecs::isAntigravityAppActive(running({"/Applications/Antigravity IDE.app/Contents/MacOS/x"})));
    EXPECT_FALSE(AIAgentDataSpecs::isCodexActive(RunningAppsSnapshot{}));
}

TEST(AIAgentDataSpecs, SupersededCodexReleases)
{
    FixtureHome fixture;
    const FileURL fixtureHome = fixture.url();
    fixture.folder(".codex/packages/cli/releases/1.0");
    fixture.folder(".codex/packages/cli/releases/2.0/bin");
    fixture.folder(".codex/packages/cli/releases/.hidden");
    // A relative destination is resolved from the folder that holds the link, so this one means
    // packages/cli/releases/2.0.
    fixture.symlink(".codex/packages/cli/current", "releases/2.0");
    const auto superseded = [&](const char* release) {
        return AIAgentDataSpecs::isSupersededCodexRelease(fixture.url(QStringLiteral(".codex/packages/cli/releases/") + release),
                                                          fixtureHome);
    };
    EXPECT_TRUE(superseded("1.0"));
    EXPECT_FALSE(superseded("2.0")) << "the current release";
    // The folder exists and is not the current one, but a hidden name is not taken for a release.
    EXPECT_FALSE(superseded(".hidden"));

    // Removes the old link first, since a symlink cannot be made over an existing name.
    const auto pointAt = [&](const std::string& destination) {
        ::unlink(fixture.native(".codex/packages/cli/current").c_str());
        fixture.symlink(".codex/packages/cli/current", destination);
    };
    pointAt("releases/2.0/bin");
    EXPECT_TRUE(superseded("1.0"));
    EXPECT_FALSE(superseded("2.0")) << "the link points into it";
    pointAt(fixture.native(".codex/packages/cli/releases/2.0"));
    EXPECT_TRUE(superseded("1.0")) << "absolute destinations count too";
    // No 3.0 folder was made, so nothing shows which release is in use.
    pointAt("releases/3.0");
    EXPECT_FALSE(superseded("1.0")) << "a dangling link keeps every release";
    // Ends in the same two parts as a valid destination, but leads to the package folder "other"
    // instead of cli.
    pointAt("../other/releases/2.0");
    EXPECT_FALSE(superseded("1.0")) << "outside this package's releases";

    ::unlink(fixture.native(".codex/packages/cli/current").c_str());
    fixture.folder(".codex/packages/cli/current");
    EXPECT_FALSE(superseded("1.0")) << "a plain folder is not a link";
}

TEST(AIAgentDataSpecs, Labels)
{
    EXPECT_EQ(AIAgentDataSpecs::antigravityFlavorTitle("Antigravity-CLI"), "Antigravity CLI");
    EXPECT_EQ(AIAgentDataSpecs::antigravityFlavorTitle("antigravity-ide"), "Antigravity IDE");
    // A name that is neither of the two known flavors gets the plain title.
    EXPECT_EQ(AIAgentDataSpecs::antigravityFlavorTitle("something"), "Antigravity");
    EXPECT_EQ(AIAgentDataSpecs::folderDisplayLabel("paste-cache"), "Paste Cache");
    EXPECT_EQ(AIAgentDataSpecs::folderDisplayLabel("Paste-Cache"), "Cache");
    EXPECT_EQ(AIAgentDataSpecs::folderDisplayLabel("SHELL_SNAPSHOTS"), "Shell Snapshots");
    EXPECT_EQ(AIAgentDataSpecs::folderDisplayLabel("Mystery"), "Mystery");

    // The leading dash is dropped and the remaining dashes become slashes.
    EXPECT_EQ(AIAgentDataSpecs::formatClaudeProjectName("-Users-me-app"), "Users/me/app");
    EXPECT_EQ(AIAgentDataSpecs::formatClaudeProjectName("--x"), "/x") << "only one leading dash goes";
    // One character over the limit of 48. The result is an ellipsis, a slash and the last 46
    // characters: 1 + 1 + 46 = 48.
    const QString long49 = QString(49, QLatin1Char('a'));
    const QString shortened = AIAgentDataSpecs::formatClaudeProjectName(long49);
    EXPECT_EQ(shortened.size(), 48);
    EXPECT_EQ(shortened, QString(QChar(0x2026)) + "/" + QString(46, QLatin1Char('a')));
    // Exactly at the limit, so the name comes back whole.
    EXPECT_EQ(AIAgentDataSpecs::formatClaudeProjectName(QString(48, QLatin1Char('a'))), QString(48, QLatin1Char('a')));
}
