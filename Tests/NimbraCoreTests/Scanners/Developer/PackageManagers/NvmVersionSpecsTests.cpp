/*
 * Checks how nvm version folders are named, ordered, matched against the default alias and
 * protected from removal. The fixture builds a .nvm tree in a temporary home, and its helpers list
 * that tree and pass the list on to the protection rule. The tests go from parsing, through
 * listing and alias resolution, to the final question of whether one folder may be removed.
 */
#include "NimbraCore/Scanners/Developer/PackageManagers/NvmVersionSpecs.h"
#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using NvmVersionSpecs::Semver;

class NvmFixture : public ::testing::Test {
protected:
    // Writing bin/node creates the version folder as its parent. Calls add to what is already
    // installed, which lets a test start with one version and grow the set.
    void install(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            fixture.file(QStringLiteral("home/.nvm/versions/node/%1/bin/node").arg(QLatin1String(name)), 4096);
    }
    void alias(const QString& relative, const std::string& text)
    {
        fixture.fileWithContents(QStringLiteral("home/.nvm/alias/") + relative, text);
    }
    [[nodiscard]] QStringList installed() const
    {
        return NvmVersionSpecs::visibleVersionNames(NvmVersionSpecs::versionsFolder(home));
    }
    // Lists the folders again on each call, so versions and aliases written just before it count.
    // The running set holds full executable paths, not version names.
    [[nodiscard]] QSet<QString> kept(const QSet<QString>& running = {}) const
    {
        return NvmVersionSpecs::protectedVersionNames(installed(), NvmVersionSpecs::nvmRoot(home), running);
    }
    [[nodiscard]] FileURL version(const char* name) const
    {
        return home.appending(QStringLiteral(".nvm/versions/node/") + QLatin1String(name));
    }

    // Must stay above home, whose initializer calls it; members are initialized in the order of
    // their declaration.
    FixtureHome fixture;
    FileURL home = fixture.folder("home");
};

} // namespace

TEST(NvmVersionSpecs, ParsesOnlyThreeNonNegativeNumbers)
{
    struct Case {
        const char* text;
        std::optional<Semver> expected;
    };
    // Surrounding blanks, one v of either case and a sign are accepted as long as each value is
    // not negative, so "-0" reads as 0. The twenty-digit major overflows and yields no version
    // instead of a wrapped number.
    for (const Case& c : std::initializer_list<Case>{
             {"v18.19.0", Semver{18, 19, 0}},
             {"V1.2.3", Semver{1, 2, 3}},
             {" 20.0.1\n", Semver{20, 0, 1}},
             {"v+1.2.3", Semver{1, 2, 3}},
             {"v-0.2.3", Semver{0, 2, 3}},
             {"v-1.2.3", std::nullopt},
             {"v1.2", std::nullopt},
             {"v1.2.3.", std::nullopt},
             {"v1..3", std::nullopt},
             {"v1.2.3.4", std::nullopt},
             {"vv1.2.3", std::nullopt},
             {"va.b.c", std::nullopt},
             {"v1.2.x", std::nullopt},
             {"v99999999999999999999.0.0", std::nullopt},
         }) {
        EXPECT_EQ(NvmVersionSpecs::parseSemver(QString::fromLatin1(c.text)), c.expected) << c.text;
    }
}

TEST_F(NvmFixture, VisibleVersionsAreRealVFoldersInVersionOrder)
{
    install({"v10.0.0", "v9.1.0", "vbeta", "valpha2", "valpha10", "V8.0.0", "18.0.0", ".v7.0.0"});
    fixture.file("home/.nvm/versions/node/v7.0.0", 10);
    // The link points at a genuine version folder, so it is left out for being a link and not for
    // a broken target.
    fixture.symlink("home/.nvm/versions/node/v20.0.0", fixture.native("home/.nvm/versions/node/v10.0.0"));
    EXPECT_EQ(installed(), (QStringList{"valpha2", "valpha10", "vbeta", "v9.1.0", "v10.0.0"}))
        << "names that are not versions come first, in natural order; links, files, upper-case V and digits are not versions";

    // Numbers are compared as numbers: 9 comes before 10, although as text "v10" sorts before
    // "v9". A name that is no version sorts before one that is, hence the false below.
    EXPECT_TRUE(NvmVersionSpecs::compareSemver("v9.0.0", "v10.0.0"));
    EXPECT_FALSE(NvmVersionSpecs::compareSemver("v10.0.0", "vzzz"));
    // A missing folder reads as an empty list, not as an error.
    EXPECT_TRUE(NvmVersionSpecs::visibleVersionNames(home.appending("missing")).isEmpty());
}

TEST_F(NvmFixture, DefaultAliasDecidesTheOneProtectedVersion)
{
    struct Case {
        const char* name;
        std::optional<std::string> defaultAlias;
        std::vector<std::pair<QString, std::string>> otherAliases;
        QString expected;
    };
    // A partial alias picks the newest match: "18" fits v18.1.0 and v18.19.0 and gives v18.19.0.
    // It has to match up to a dot, so "1" does not select v16.20.0. When the alias leads to no
    // installed version, the newest one, v20.11.0, is protected instead.
    const std::vector<Case> cases = {
        {"no alias file", std::nullopt, {}, "v20.11.0"},
        {"major only", "18", {}, "v18.19.0"},
        {"prefix needs a dot", "1", {}, "v20.11.0"},
        {"exact", "v16.20.0\n", {}, "v16.20.0"},
        {"node", "node", {}, "v20.11.0"},
        {"stable", "Stable", {}, "v20.11.0"},
        {"lts line through its file", "lts/*", {{"lts/*", "lts/hydrogen"}, {"lts/hydrogen", "v18.1.0"}}, "v18.1.0"},
        {"lts line without a file", "lts/*", {{"lts/*", "lts/iron"}}, "v20.11.0"},
        {"named alias", "work", {{"work", "16"}}, "v16.20.0"},
        {"climbing alias is not followed", "../work", {{"work", "16"}}, "v20.11.0"},
        {"not installed", "v99.0.0", {}, "v20.11.0"},
        {"empty alias file", "  \n", {}, "v20.11.0"},
    };
    install({"v16.20.0", "v18.1.0", "v18.19.0", "v20.11.0"});
    for (const Case& c : cases) {
        if (c.defaultAlias)
            alias("default", *c.defaultAlias);
        for (const auto& [relative, text] : c.otherAliases)
            alias(relative, text);
        EXPECT_EQ(kept(), QSet<QString>{c.expected}) << c.name;
        ::unlink(fixture.native("home/.nvm/alias/default").c_str());
        // The rows share one fixture, so alias files are removed after each; a leftover default
        // would decide the "no alias file" kind of row.
        for (const auto& [relative, text] : c.otherAliases)
            ::unlink(fixture.native(QStringLiteral("home/.nvm/alias/") + relative).c_str());
    }
}

TEST_F(NvmFixture, AliasResolutionStopsAtDepthAndAtUnreadableFiles)
{
    alias("default", "a");
    alias("a", "b");
    alias("b", "c");
    const FileURL root = NvmVersionSpecs::nvmRoot(home);
    // The number limits how many further alias files are followed after default itself: 0 stops at
    // "a", 1 reads that file and gets "b". With 5 the chain ends early at "c", because no alias
    // has that name.
    EXPECT_EQ(NvmVersionSpecs::resolveDefaultAlias(root, 0), QStringLiteral("a"));
    EXPECT_EQ(NvmVersionSpecs::resolveDefaultAlias(root, 1), QStringLiteral("b"));
    EXPECT_EQ(NvmVersionSpecs::resolveDefaultAlias(root, 5), QStringLiteral("c"));

    ::unlink(fixture.native("home/.nvm/alias/default").c_str());
    // Opening a FIFO without a writer normally blocks, so a plain read here would hang the test.
    fixture.fifo("home/.nvm/alias/default");
    EXPECT_EQ(NvmVersionSpecs::resolveDefaultAlias(root, 5), std::nullopt) << "a FIFO is read without waiting";
}

TEST_F(NvmFixture, RunningVersionsAndLoneVersionsAreProtected)
{
    install({"v16.20.0"});
    // With no default alias the newest version is protected, and a lone version is the newest.
    EXPECT_EQ(kept(), QSet<QString>{"v16.20.0"});
    EXPECT_FALSE(NvmVersionSpecs::isRemovableNodeVersion(version("v16.20.0"), home, {}));

    install({"v18.19.0", "v20.11.0"});
    alias("default", "20");
    // The protected name is derived from the executable's path inside the version folder. It adds
    // to the default, so v16.20.0 and v20.11.0 are kept while v18.19.0 is free.
    const QSet<QString> running = {version("v16.20.0").path() + QStringLiteral("/bin/node")};
    EXPECT_EQ(kept(running), (QSet<QString>{"v16.20.0", "v20.11.0"}));
}

TEST_F(NvmFixture, OnlyAnInstalledUnprotectedVersionFolderIsRemovable)
{
    install({"v16.20.0", "v18.19.0", "v20.11.0"});
    // A real folder must exist under this name, or the upper-case row below would be refused
    // merely as not installed.
    fixture.folder("home/.nvm/versions/node/V16.20.0");
    alias("default", "18");
    const QSet<QString> nodeOf20 = {version("v20.11.0").path() + QStringLiteral("/bin/node")};
    struct Case {
        FileURL url;
        QSet<QString> running;
        bool removable;
        const char* why;
    };
    // Being newest protects nothing once the default alias resolves, so v20.11.0 is removable
    // until it runs. The path with ".." leads to the removable v16.20.0 and is still refused,
    // which shows that the path is judged as written.
    for (const Case& c : std::initializer_list<Case>{
             {version("v16.20.0"), {}, true, "older, not default, not running"},
             {version("v20.11.0"), {}, true, "newest but not default"},
             {version("v20.11.0"), nodeOf20, false, "running"},
             {version("v18.19.0"), {}, false, "default"},
             {version("V16.20.0"), {}, false, "a case variant is another folder here"},
             {version("v14.0.0"), {}, false, "not installed"},
             {version("v16.20.0/bin"), {}, false, "inside a version"},
             {home.appending(".nvm/versions/node/../node/v16.20.0"), {}, false, "dot component"},
             {home.appending(".nvm/versions"), {}, false, "the versions folder's parent"},
             {FileURL::fromPath("/opt/v16.20.0"), {}, false, "outside the home folder"},
         }) {
        EXPECT_EQ(NvmVersionSpecs::isRemovableNodeVersion(c.url, home, c.running), c.removable) << c.why;
    }
}
