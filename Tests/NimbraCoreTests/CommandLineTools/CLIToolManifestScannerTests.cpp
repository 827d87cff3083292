/*
 * Tests how the manifests of global package folders become tool drafts, using real files and links
 * in a fixture folder. The scan reads the dependencies declared in each folder's package.json,
 * then looks under node_modules for the package's own manifest, which supplies its version and
 * commands. The declaration is the fallback for the version, and a name that is not valid is
 * listed but locked and not looked up. Trouble with one folder is reported in the output without
 * ending the scan.
 */
#include "NimbraCore/CommandLineTools/CLIToolManifestScanner.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

namespace {

const FileURL pnpm = FileURL::fromPath("/usr/local/bin/pnpm");

QStringList manifestNames(const CLIToolManifestScanner::Output& output)
{
    QStringList names;
    for (const auto& draft : output.drafts)
        names << draft.name;
    return names;
}

// Returns a reference into the output, which must outlive it. When no draft matches, the failure
// is recorded and a static empty draft is returned, so the caller's checks still have a valid
// object to read.
const CLIToolDraft& draftNamed(const CLIToolManifestScanner::Output& output, const QString& name)
{
    for (const auto& draft : output.drafts) {
        if (draft.name == name)
            return draft;
    }
    ADD_FAILURE() << "no draft " << name.toStdString();
    static const CLIToolDraft none;
    return none;
}

} // namespace

TEST(CLIToolManifestScanner, ListsDeclaredPackagesWithTheirOwnVersionsAndCommands)
{
    FixtureHome fixture;
    const FileURL global = fixture.folder("pnpm/global/5");
    fixture.fileWithContents("pnpm/global/5/package.json", R"({"dependencies": {
        "zx": "^8.1.0", "@scope/lint": "^2.0.0", "range-only": "^1.2.0", "local": "link:../../src/local",
        "Node": "^20.0.0", "-rf": "1.0.0", "../escape": "1.0.0"}})");
    // pnpm links each global package into node_modules from its virtual store.
    fixture.fileWithContents("pnpm/global/5/node_modules/.pnpm/zx@8.1.4/node_modules/zx/package.json",
                             R"({"name": "zx", "version": "8.1.4", "bin": {"zx": "build/cli.js"}})");
    // A relative target is resolved from the folder that holds the link, here node_modules.
    fixture.symlink("pnpm/global/5/node_modules/zx", ".pnpm/zx@8.1.4/node_modules/zx");
    fixture.fileWithContents("pnpm/global/5/node_modules/@scope/lint/package.json",
                             R"({"version": "2.3.0", "bin": "./bin/lint.js"})");
    fixture.fileWithContents("pnpm/global/5/node_modules/range-only/package.json", R"({"name": "range-only"})");
    fixture.fileWithContents("src/local/package.json", R"({"version": "0.0.1", "bin": {"local-cli": "x.js"}})");
    // Four steps up from pnpm/global/5/node_modules reach the fixture's root, where src/local
    // lies.
    fixture.symlink("pnpm/global/5/node_modules/local", "../../../../src/local");
    fixture.fileWithContents("pnpm/global/5/node_modules/escape/package.json", R"({"version": "6.6.6"})");

    const auto output = CLIToolManifestScanner::scan(CLIToolManager::pnpm, pnpm, {global});
    EXPECT_TRUE(output.listingSucceeded);
    EXPECT_TRUE(output.warnings.isEmpty());
    // Sorted by code point: the hyphen, the dot and @ come first, then the capital N, then the
    // small letters.
    EXPECT_EQ(manifestNames(output), (QStringList{"-rf", "../escape", "@scope/lint", "Node", "local", "range-only", "zx"}));

    const CLIToolDraft& zx = draftNamed(output, "zx");
    // The installed version replaces the declared range ^8.1.0.
    EXPECT_EQ(zx.version, "8.1.4");
    EXPECT_EQ(zx.binaries, QStringList{"zx"});
    // For an ordinary package the link is followed to the folder in the virtual store, unlike the
    // linked local package further down.
    EXPECT_EQ(zx.installRoot, fixture.url("pnpm/global/5/node_modules/.pnpm/zx@8.1.4/node_modules/zx"));
    EXPECT_EQ(zx.managerExecutable, pnpm);
    EXPECT_EQ(zx.prefixKey, SafetyBlocklistRules::canonicalPathKey(global));
    EXPECT_TRUE(zx.measuresSize);
    EXPECT_EQ(zx.lockReason, std::nullopt);
    EXPECT_EQ(draftNamed(output, "@scope/lint").binaries, QStringList{"lint"});
    EXPECT_EQ(draftNamed(output, "range-only").version, "^1.2.0") << "no version of its own: the declaration";

    // The link: declaration marks a package that lives in someone's source folder, so neither its
    // size nor its removal may reach beyond the link.
    const CLIToolDraft& local = draftNamed(output, "local");
    EXPECT_TRUE(local.isLinked);
    EXPECT_FALSE(local.measuresSize);
    EXPECT_EQ(local.installRoot, fixture.url("pnpm/global/5/node_modules/local"))
        << "the link its removal takes, never the source folder it leads to";
    // The lock applies despite the capital letter, and although no folder of this package was
    // created.
    EXPECT_EQ(draftNamed(output, "Node").lockReason, "Core runtime");

    for (const char* invalid : {"-rf", "../escape"}) {
        const CLIToolDraft& draft = draftNamed(output, invalid);
        EXPECT_EQ(draft.lockReason, "Unsupported package name") << invalid;
        EXPECT_EQ(draft.installRoot, global) << invalid << ": never made into a path";
        EXPECT_EQ(draft.version, "1.0.0") << invalid;
        EXPECT_TRUE(draft.binaries.isEmpty()) << invalid;
        EXPECT_FALSE(draft.measuresSize) << invalid;
    }
}

TEST(CLIToolManifestScanner, UnreadableManifestsArePassedOverAndBrokenOnesReported)
{
    FixtureHome fixture;
    fixture.file("global/a-file", 10);
    fixture.folder("global/empty");
    fixture.fileWithContents("global/broken/package.json", R"({"dependencies": )");
    fixture.fileWithContents("global/later/package.json", R"({"dependencies": {"cowsay": "1.6.0"}})");
    // The first three entries are a plain file, a folder without a manifest and a missing folder,
    // and none of them causes a warning. The broken one stands before the last, so finding cowsay
    // proves that the scan goes on after an error.
    const std::vector<FileURL> folders{fixture.url("global/a-file"), fixture.url("global/empty"),
                                       fixture.url("global/missing"), fixture.url("global/broken"),
                                       fixture.url("global/later")};
    const auto output = CLIToolManifestScanner::scan(CLIToolManager::bun, FileURL::fromPath("/home/u/.bun/bin/bun"), folders);
    // One broken manifest marks the whole listing as failed, even though drafts from another
    // folder are returned.
    EXPECT_FALSE(output.listingSucceeded);
    EXPECT_EQ(output.warnings, QStringList{"Could not read the Bun global manifest in " + fixture.path() + "/global/broken"});
    EXPECT_EQ(manifestNames(output), QStringList{"cowsay"});
    EXPECT_EQ(output.drafts[0].version, "1.6.0") << "a package folder that is missing keeps the declared version";

    // With no folders to scan, the result equals a default Output.
    EXPECT_EQ(CLIToolManifestScanner::scan(CLIToolManager::pnpm, pnpm, {}), CLIToolManifestScanner::Output{});
}
