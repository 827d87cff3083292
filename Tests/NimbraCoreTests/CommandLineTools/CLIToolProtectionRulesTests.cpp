/*
 * Pins the rules that decide whether a command-line package is locked against removal, by calling
 * them as plain functions on literal values. A name is first checked for form, then compared with
 * the core runtimes, where a Homebrew runtime already replaced by a greater one is let through.
 * lockReason joins these checks with the login shell, the dependents and the pin, and returns the
 * first reason that applies or no value. Rows that meet two rules at once are what fix the order.
 */
#include "NimbraCore/CommandLineTools/CLIToolProtectionRules.h"

#include <gtest/gtest.h>

using namespace CLIToolProtectionRules;

// A slash is accepted only between one scope that starts with @ and one name, so "@angular/cli"
// passes while "a/b", "@scope/" and "@scope/a/b" fail. A hyphen may not start the name or the
// scope, because a command would read "-rf" as options.
TEST(CLIToolProtectionRules, ValidatesNamesBeforeTheyBecomeArgumentsOrPaths)
{
    // The length limit is inclusive: 214 characters pass and 215 fail. The "jq\n" row matters
    // because a regular expression ending in $ also matches just before a final newline.
    const std::vector<std::pair<QString, bool>> cases{
        {"jq", true},
        {"python@3.12", true},
        {"@angular/cli", true},
        {"TypeScript", true},
        {"c++-tools", true},
        {QString(214, 'a'), true},
        {QString(215, 'a'), false},
        {"", false},
        {"-rf", false},
        {"--formula", false},
        {"a..b", false},
        {"../etc", false},
        {"has space", false},
        {"a/b", false},
        {"@scope/", false},
        {"@scope/a/b", false},
        {"@-scope/a", false},
        {"jq\n", false},
        {"jq;rm", false},
        {QString::fromUtf8("caf\xc3\xa9"), false},
        {QString::fromUtf8("\xe2\x84\xaa" "ubectl"), false}, // KELVIN SIGN, which folds onto "k"
    };
    for (const auto& [name, valid] : cases)
        EXPECT_EQ(isValidPackageName(name), valid) << name.toStdString();
}

TEST(CLIToolProtectionRules, CoreRuntimesInAnyLetterCase)
{
    for (const char* name : {"node", "Node", "NPM", "python3", "ca-certificates", "node@20", "Python@3.12", "openssl@3"})
        EXPECT_TRUE(isCoreRuntime(name)) << name;
    // A version after @ is ignored when names are compared, but any other suffix makes a different
    // package: "node@20" counts as node, "node-gyp" does not.
    for (const char* name : {"nodemon", "node-gyp", "openssl-tools", "jq"})
        EXPECT_FALSE(isCoreRuntime(name)) << name;
}

TEST(CLIToolProtectionRules, GivesTheFirstReasonThatApplies)
{
    struct Case {
        const char* note;
        QString name;
        CLIToolManager manager;
        QStringList dependents;
        bool pinned;
        QStringList binaries;
        // No value means the login shell is unknown; an empty string is a separate case and must
        // not match an empty binary name.
        std::optional<QString> shell;
        std::optional<QString> reason;
    };
    // Dependents are joined in case-sensitive order, so "zlib-ng", "curl", "Wget" become "Wget,
    // curl, zlib-ng": the capital W sorts before c.
    const std::vector<Case> cases{
        {"invalid beats core", "node/../x", CLIToolManager::brew, {}, false, {}, {}, "Unsupported package name"},
        {"core on npm", "Node", CLIToolManager::npm, {}, false, {}, {}, "Core runtime"},
        {"versioned core without a runtime entry", "node@18", CLIToolManager::brew, {}, false, {}, {}, "Core runtime"},
        {"login shell beats dependents", "zsh", CLIToolManager::brew, {"b", "a"}, true, {"zsh", "zsh-5.9"}, "zsh",
         "Your login shell"},
        {"the shell on npm locks nothing", "zsh", CLIToolManager::npm, {}, false, {"zsh"}, "zsh", std::nullopt},
        {"an empty shell name matches nothing", "x", CLIToolManager::brew, {}, false, {""}, "", std::nullopt},
        {"dependents beat the pin", "lib", CLIToolManager::brew, {"zlib-ng", "curl", "Wget"}, true, {}, "bash",
         "Required by Wget, curl, zlib-ng"},
        {"pinned", "wget", CLIToolManager::brew, {}, true, {"wget"}, "bash", "Pinned in Homebrew"},
        {"a pin means nothing to npm", "wget", CLIToolManager::npm, {}, true, {}, {}, std::nullopt},
        {"removable", "jq", CLIToolManager::brew, {}, false, {"jq"}, "bash", std::nullopt},
    };
    // The runtime list is empty here, so no row can have its core lock lifted.
    for (const Case& c : cases)
        EXPECT_EQ(lockReason(c.name, c.manager, c.dependents, c.pinned, c.binaries, c.shell, {}), c.reason) << c.note;
}

TEST(CLIToolProtectionRules, AReplacedPythonRuntimeCanBeRemoved)
{
    // After name and version come two flags: whether the runtime is linked, and whether it owns
    // the family's command.
    const BrewRuntime older{"python@3.11", "3.11.9", false, false};
    const BrewRuntime newer{"python@3.12", "3.12.4_1", true, false};
    const std::vector<BrewRuntime> both{older, newer};
    EXPECT_TRUE(isSupersededRuntime(older, both));
    EXPECT_FALSE(isSupersededRuntime(newer, both));
    EXPECT_EQ(lockReason("python@3.11", CLIToolManager::brew, {}, false, {}, "zsh", both), std::nullopt);
    EXPECT_EQ(lockReason("python@3.11", CLIToolManager::brew, {"pipx"}, false, {}, "zsh", both), "Required by pipx")
        << "the lock falls through to the later checks";
    EXPECT_EQ(lockReason("python@3.12", CLIToolManager::brew, {}, false, {}, "zsh", both), "Core runtime");
    // Replacement counts for Homebrew alone; the same name and runtimes under npm stay locked.
    EXPECT_EQ(lockReason("python@3.11", CLIToolManager::npm, {}, false, {}, "zsh", both), "Core runtime");
}

TEST(CLIToolProtectionRules, SupersessionNeedsAnActiveGreaterRuntimeOfTheSameFamily)
{
    const BrewRuntime old311{"python@3.11", "3.11.9", false, false};
    struct Case {
        const char* note;
        BrewRuntime runtime;
        std::vector<BrewRuntime> others;
        bool superseded;
    };
    // Versions compare number by number with missing parts as zero, so 3.11 equals 3.11.0. The
    // revision after the underscore must be a number but does not rank: 3.12.1_2 is not greater
    // than 3.12.1, and 3.11.9_x rules the comparison out.
    const std::vector<Case> cases{
        {"the unversioned python3 owning the command", old311, {{"python3", "3.12.1", false, true}}, true},
        {"a greater runtime that is neither linked nor owns the command", old311, {{"python@3.12", "3.12.1", false, false}}, false},
        {"a smaller active runtime", old311, {{"python@3.10", "3.10.14", true, false}}, false},
        {"trailing zeros are equal", {"python@3.11", "3.11", false, false}, {{"python@3.11.0", "3.11.0", true, false}}, false},
        {"another family", old311, {{"node@22", "22.4.0", true, true}}, false},
        {"the runtime is linked itself", {"python@3.11", "3.11.9", true, false}, {{"python3", "3.12.1", true, true}}, false},
        {"its revision is not a number", {"python@3.11", "3.11.9_x", false, false}, {{"python3", "3.12.1", true, true}}, false},
        {"the other's revision is not a number", old311, {{"python@3.12", "3.12.1_x", true, false}}, false},
        {"a revision alone does not make it greater", {"python@3.12", "3.12.1", false, false},
         {{"python3", "3.12.1_2", true, true}}, false},
        {"node family", {"node@18", "18.20.4", false, false}, {{"node", "22.4.0_1", true, false}}, true},
        {"openssl has no family", {"openssl@1.1", "1.1.1w", false, false}, {{"openssl@3", "3.3.1", true, true}}, false},
        {"not a versioned name", {"python@next", "3.13.0", false, false}, {{"python3", "3.14.0", true, true}}, false},
    };
    for (const Case& c : cases) {
        // The judged runtime is part of the list too, as in a real listing, and must not count as
        // its own replacement.
        std::vector<BrewRuntime> all{c.runtime};
        all.insert(all.end(), c.others.begin(), c.others.end());
        EXPECT_EQ(isSupersededRuntime(c.runtime, all), c.superseded) << c.note;
    }
    EXPECT_EQ(lockReason("openssl@1.1", CLIToolManager::brew, {}, false, {}, std::nullopt,
                         {{"openssl@1.1", "1.1.1w", false, false}, {"openssl@3", "3.3.1", true, true}}),
              "Core runtime");
}
