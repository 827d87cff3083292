#include "NimbraCore/Platform/Files/Folders/ResolvedPaths.h"

#include "TestSupport/FixtureHome.h"
#include "TestSupport/UnprivilegedScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

std::optional<std::string> systemAnswer(const std::string& path)
{
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr)
        return std::nullopt;
    return std::string(buffer);
}

// Every path answered by one resolution, which keeps what it learnt of earlier paths, as the
// system's realpath answers it.
void expectSystemAnswers(const std::vector<std::string>& paths)
{
    ResolvedPaths resolution;
    for (const std::string& path : paths)
        EXPECT_EQ(resolution.resolved(path), systemAnswer(path)) << path;
}

} // namespace

// Links anywhere on the way (at the end, in the middle, relative with "..", chained, to "/",
// dangling, looping), missing parts, a file taken for a folder and paths that are not plain: the
// same answers as realpath, whichever path was asked first.
TEST(ResolvedPaths, AnswersAsTheSystemResolvesWhateverWasAskedBefore)
{
    FixtureHome home;
    home.file("a/b/file");
    home.file("c/f");
    home.symlink("linkToFile", home.native("a/b/file"));
    home.symlink("la", home.native("a"));
    home.symlink("a/up", "../c");
    home.symlink("chain1", home.native("chain2"));
    home.symlink("chain2", "a");
    home.symlink("rootLink", "/");
    home.symlink("dangling", "nowhere");
    home.symlink("loop1", "loop2");
    home.symlink("loop2", "loop1");
    const std::vector<std::string> relative{
        "a/b/file", "a/b/missing", "a/missing/x", "a/b/file/x", "linkToFile", "la/b/file", "la/b", "la/missing",
        "a/up/f", "a/up", "a/up/missing", "chain1/b/file", "rootLink", "rootLink/etc", "dangling", "dangling/x",
        "loop1", "loop1/x", "a/./b/file", "a/../c/f", "la/../c/f", "a//b", "a/b/", "missing/deeper/still"};
    std::vector<std::string> paths{"/", home.url().native()};
    for (const std::string& path : relative)
        paths.push_back(home.path().toStdString() + '/' + path);
    expectSystemAnswers(paths);
    std::reverse(paths.begin(), paths.end());
    expectSystemAnswers(paths);
}

// A folder that cannot be searched hides what it holds, as it does from realpath.
TEST(ResolvedPaths, AFolderThatCannotBeSearchedHidesWhatItHolds)
{
    FixtureHome home;
    home.file("locked/inside/file");
    home.file("open/file");
    home.setMode("locked", 0600);
    UnprivilegedScope unprivileged(home);
    if (!unprivileged.active())
        GTEST_SKIP() << "cannot take a user to whom permissions apply";
    const std::vector<std::string> paths{home.native("open/file"), home.native("locked/inside/file"),
                                         home.native("locked/inside"), home.native("locked")};
    expectSystemAnswers(paths);
    EXPECT_FALSE(ResolvedPaths().resolved(home.native("locked/inside/file")));
}
