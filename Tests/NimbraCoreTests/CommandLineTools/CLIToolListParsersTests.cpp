/*
 * Tests the functions that turn package manager output and package manifests into plain values,
 * without running a tool or touching the disk. Captured listings cover the usual shape, and small
 * inline documents cover one odd value at a time. For Homebrew the work has two steps:
 * brewFormulae yields the formulae, then dependents inverts their dependencies and adds the casks
 * from the raw document. The tests keep two kinds of trouble apart: a document of the wrong shape
 * fails as a whole, while an unusable entry is dropped and the rest is kept.
 */
#include "NimbraCoreTests/CommandLineTools/CLIToolCapturedOutputs.h"

#include "NimbraCore/CommandLineTools/CLIToolListParsers.h"

#include <gtest/gtest.h>

using namespace CLIToolListParsers;

namespace {

// Pastes the text in unchanged, so the caller supplies valid JSON objects separated by commas, or
// broken ones on purpose.
QByteArray formulaeDocument(const QByteArray& formulae)
{
    return "{\"formulae\": [" + formulae + "]}";
}

QStringList formulaNames(const std::vector<BrewFormula>& formulae)
{
    QStringList names;
    for (const auto& formula : formulae)
        names << formula.name;
    return names;
}

} // namespace

TEST(CLIToolListParsers, ReadsACapturedHomebrewListing)
{
    const auto parsed = brewFormulae(CapturedOutputs::brewInstalled);
    ASSERT_TRUE(parsed.succeeded);
    EXPECT_TRUE(parsed.warnings.isEmpty());
    EXPECT_EQ(formulaNames(parsed.items),
              (QStringList{"jq", "oniguruma", "openssl@3", "python@3.11", "python@3.12", "wget", "zsh"}));
    EXPECT_EQ(parsed.items[0], (BrewFormula{"jq", "1.7.1", {"oniguruma"}, true, true, false}));
    EXPECT_EQ(parsed.items[3], (BrewFormula{"python@3.11", "3.11.9_1", {"openssl@3"}, true, false, false}))
        << "a null linked keg: the last installed version, not linked";
    // Version and dependencies come from the same keg: 1.24.5 needs openssl@3, while the older
    // 1.21.4 lists no dependencies.
    EXPECT_EQ(parsed.items[5], (BrewFormula{"wget", "1.24.5", {"openssl@3"}, true, true, true}));

    const auto needs = dependents(parsed.items, CapturedOutputs::brewInstalled);
    // Casks are sorted in among the formulae by their label instead of being appended, which puts
    // tunnel-client before wget.
    EXPECT_EQ(needs.value("openssl@3"), (QStringList{"python@3.11", "python@3.12", "tunnel-client (cask)", "wget"}));
    EXPECT_EQ(needs.value("oniguruma"), QStringList{"jq"});
    // A dependency gets an entry even when the listing has no formula of that name, as here.
    EXPECT_EQ(needs.value("ca-certificates"), QStringList{"openssl@3"});
    EXPECT_FALSE(needs.contains("jq")) << "nothing depends on it";
}

TEST(CLIToolListParsers, ChoosesTheLinkedKegOrElseTheLast)
{
    // Left open after the linked_keg key; each use below adds the value and the closing brace. The
    // linked keg 1.0 is deliberately not the last one, so taking the last keg every time would
    // fail.
    const QByteArray twoKegs = R"({"name": "x", "installed": [{"version": "1.0"}, {"version": "2.0"}], "linked_keg": )";
    const auto linked = brewFormulae(formulaeDocument(twoKegs + "\"1.0\"}"));
    ASSERT_EQ(linked.items.size(), 1u);
    EXPECT_EQ(linked.items[0].version, "1.0");
    EXPECT_TRUE(linked.items[0].isLinked);
    const auto unlinked = brewFormulae(formulaeDocument(twoKegs + "null}"));
    ASSERT_EQ(unlinked.items.size(), 1u);
    EXPECT_EQ(unlinked.items[0].version, "2.0");
    EXPECT_FALSE(unlinked.items[0].isLinked);
    // Without a linked keg, a keg without a textual version is the one chosen (and then skipped).
    const auto versionless = brewFormulae(formulaeDocument(R"({"name": "y", "installed": [{"version": "1.0"}, {}]})"));
    EXPECT_TRUE(versionless.items.empty());
    EXPECT_EQ(versionless.warnings, QStringList{"Skipped y: no installed version in Homebrew output"});
}

TEST(CLIToolListParsers, SkipsFormulaeItCannotUse)
{
    // The first formula has no name and is dropped without a warning, as there is nothing to call
    // it by. A dependency is cut to its last part that is not empty: tap/x/ gives x and
    // homebrew/core/libyaml gives libyaml, while a lone slash or an entry without full_name gives
    // nothing.
    const auto parsed = brewFormulae(formulaeDocument(R"({"installed": [{"version": "1"}]},
        {"name": "empty", "installed": []},
        {"name": "keg-without-version", "installed": [{"time": 1}], "linked_keg": null},
        {"name": "ok", "installed": [{"version": "2", "runtime_dependencies": [
            {"full_name": "tap/x/"}, {"full_name": "/"}, {"version": "1"}, {"full_name": "homebrew/core/libyaml"}]}]})"));
    ASSERT_TRUE(parsed.succeeded);
    EXPECT_EQ(formulaNames(parsed.items), QStringList{"ok"});
    EXPECT_EQ(parsed.items[0].dependencies, (QStringList{"x", "libyaml"}));
    EXPECT_EQ(parsed.warnings, (QStringList{"Skipped empty: no installed version in Homebrew output",
                                            "Skipped keg-without-version: no installed version in Homebrew output"}));
}

TEST(CLIToolListParsers, RejectsDocumentsOfTheWrongShape)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool succeeded;
    };
    // An empty list is a valid answer and differs from empty output, which is a failure. One
    // element that is not an object rejects the whole list, even though the jq entry before it has
    // a name.
    for (const Case& c : std::vector<Case>{
             {"empty list", R"({"formulae": []})", true},
             {"empty output", "", false},
             {"top-level list", R"([{"name": "jq"}])", false},
             {"truncated", QByteArray(CapturedOutputs::brewInstalled).chopped(40), false},
             {"no formulae", R"({"casks": []})", false},
             {"a formula that is not an object", R"({"formulae": [{"name": "jq"}, 3]})", false},
             {"progress text before the document", "==> Fetching\n" + CapturedOutputs::brewInstalled, false},
         }) {
        const auto parsed = brewFormulae(c.bytes);
        EXPECT_EQ(parsed.succeeded, c.succeeded) << c.name;
        EXPECT_TRUE(parsed.items.empty() && parsed.warnings.isEmpty()) << c.name;
    }
}

TEST(CLIToolListParsers, ReadsAHugeHomebrewListing)
{
    QByteArray formulae;
    // Formula i depends on formula i / 2, so f2 and f3 both need f1, and f0 names itself because 0
    // / 2 is 0.
    for (int i = 0; i < 20000; ++i) {
        if (i > 0)
            formulae += ',';
        formulae += "{\"name\": \"f" + QByteArray::number(i) + "\", \"installed\": [{\"version\": \"1." + QByteArray::number(i)
            + "\", \"runtime_dependencies\": [{\"full_name\": \"f" + QByteArray::number(i / 2) + "\"}]}], \"linked_keg\": null}";
    }
    const auto parsed = brewFormulae(formulaeDocument(formulae));
    ASSERT_EQ(parsed.items.size(), 20000u);
    EXPECT_EQ(parsed.items.back().version, "1.19999");
    // Without a cask document the dependents come from the formulae alone.
    const auto needs = dependents(parsed.items, std::nullopt);
    EXPECT_EQ(needs.value("f1"), (QStringList{"f2", "f3"}));
    EXPECT_FALSE(needs.value("f0").contains("f0")) << "a formula never depends on itself";
}

TEST(CLIToolListParsers, NamesCasksThatNeedAFormula)
{
    // Here lib lists itself as a dependency and must still be missing from its own dependents.
    const std::vector<BrewFormula> formulae{{"a", "1", {"lib"}, true, true, false}, {"lib", "1", {"lib"}, false, true, false}};
    // The casks try one variation each: a tap path that shortens to lib, a display name used for
    // want of a token, neither of the two so that the cask is left out, and a list whose number 7
    // discards the lib next to it.
    const QByteArray casks = R"({"casks": [
        {"token": "zed-app", "depends_on": {"formula": ["homebrew/core/lib"]}},
        {"name": ["Named Only"], "depends_on": {"formula": ["lib"]}},
        {"depends_on": {"formula": ["lib"]}},
        {"token": "odd", "depends_on": {"formula": ["lib", 7]}}
    ]})";
    // Capitals sort before small letters, so Named Only comes before a.
    EXPECT_EQ(dependents(formulae, casks).value("lib"), (QStringList{"Named Only (cask)", "a", "zed-app (cask)"}));
    // Unreadable cask data costs just the casks; the dependents known from the formulae remain.
    EXPECT_EQ(dependents(formulae, QByteArray("not json")).value("lib"), QStringList{"a"});
}

TEST(CLIToolListParsers, ReadsACapturedNpmListingSortedByName)
{
    const auto parsed = npmGlobals(CapturedOutputs::npmGlobals);
    ASSERT_TRUE(parsed.succeeded);
    ASSERT_EQ(parsed.items.size(), 5u) << "the entry without a version is dropped";
    EXPECT_EQ(parsed.items[0], (NpmPackage{"@angular/cli", "18.2.12", false}));
    EXPECT_EQ(parsed.items[1].name, "corepack");
    // The last flag is set because this package was resolved from a file: location.
    EXPECT_EQ(parsed.items[2], (NpmPackage{"my-tool", "0.1.0", true}));
    EXPECT_EQ(parsed.items[4].name, "typescript");
    // A missing dependencies member means that nothing is installed, which counts as a successful
    // listing.
    EXPECT_TRUE(npmGlobals(CapturedOutputs::npmNothing).items.empty());
    EXPECT_TRUE(npmGlobals(CapturedOutputs::npmNothing).succeeded);
    EXPECT_FALSE(npmGlobals("npm ERR! code ELSPROBLEMS").succeeded);
    EXPECT_FALSE(npmGlobals("[]").succeeded);
}

TEST(CLIToolListParsers, ReadsManifests)
{
    // The result is sorted by name, and @ comes before the letters.
    const auto deps = manifestDependencies(R"({"dependencies": {"zx": "^8.1.0", "@scope/b": "link:../b", "a": "file:./a"}})");
    ASSERT_TRUE(deps.succeeded);
    EXPECT_EQ(deps.items, (std::vector<ManifestDependency>{{"@scope/b", "link:../b"}, {"a", "file:./a"}, {"zx", "^8.1.0"}}));
    const auto mixed = manifestDependencies(R"({"dependencies": {"a": "^1.0.0", "b": 2}})");
    EXPECT_TRUE(mixed.succeeded);
    EXPECT_TRUE(mixed.items.empty()) << "one value that is not text empties the list";
    EXPECT_TRUE(manifestDependencies(R"({"name": "global"})").succeeded);
    EXPECT_FALSE(manifestDependencies("{\"dependencies\": ").succeeded);

    EXPECT_EQ(version(R"({"version": "2.0.1"})"), "2.0.1");
    EXPECT_EQ(version(R"({"version": 2})"), std::nullopt);
    EXPECT_EQ(version("[]"), std::nullopt);

    // When bin is a plain path the command takes the package name without its scope; when it is an
    // object, its sorted keys are the commands.
    EXPECT_EQ(binNames(R"({"bin": "./cli.js"})", "@scope/tool"), QStringList{"tool"});
    EXPECT_EQ(binNames(R"({"bin": {"z": "z.js", "a": "a.js"}})", "x"), (QStringList{"a", "z"}));
    EXPECT_EQ(binNames(R"({"bin": ["a.js"]})", "x"), QStringList{});
    EXPECT_EQ(binNames("not json", "x"), QStringList{});
}

TEST(CLIToolListParsers, UnscopesNames)
{
    // Only a leading @ marks a scope, so a/b stays whole, and the cut is at the first slash, so
    // @scope/a/b keeps a/b. With nothing after the slash, the scope itself is the result.
    const std::vector<std::pair<QString, QString>> cases{
        {"tool", "tool"},         {"@scope/tool", "tool"}, {"@scope/a/b", "a/b"}, {"@scope", "@scope"},
        {"@scope/", "@scope"},    {"@/x", "x"},            {"a/b", "a/b"},         {"", ""},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(unscopedName(name), expected) << name.toStdString();
}

// In UTF-16, U+1F600 begins with the surrogate 0xD83D, which is below 0xFF21, so comparing code
// units would reverse the first pair.
TEST(CLIToolListParsers, SortsByCodePointsNotByUtf16Units)
{
    // U+FF21 (fullwidth A) comes before U+1F600 by code point, after it by UTF-16 code units.
    EXPECT_TRUE(plainTextLess(QString(QChar(0xFF21)), QString::fromUcs4(U"\U0001F600")));
    EXPECT_TRUE(plainTextLess("Zed", "abc")) << "case-sensitive, no locale";
    // A decomposed name sorts like its composed form.
    EXPECT_FALSE(plainTextLess(QString::fromUtf8("e\xcc\x81"), QString::fromUtf8("\xc3\xa9")));
    // Neither name is less than the other in either direction, which is how an ordering says that
    // they are equal.
    EXPECT_FALSE(plainTextLess(QString::fromUtf8("\xc3\xa9"), QString::fromUtf8("e\xcc\x81")));
}
