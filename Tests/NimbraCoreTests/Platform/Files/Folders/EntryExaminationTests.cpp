/*
 * Builds small folder trees and checks when a folder passes an entry check. One check, which
 * refuses entries named "bad", goes through the whole-folder walk in the first two tests and the
 * examination of a single entry in the last. The walk answers only yes or no, so a folder it
 * cannot open counts as refused, while the single examination also tells an entry that is gone
 * from one that is refused.
 */
#include "NimbraCore/Platform/Files/Folders/EntryExamination.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include "TestSupport/FixtureHome.h"
#include "TestSupport/UnprivilegedScope.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <string>
#include <vector>

namespace {

// Judges by name alone and ignores the stat, so the fixture's file names decide each expected
// answer.
const EntryExamination::EntryCheck refusesBad = [](std::string_view name, const struct stat&) { return name == "bad"; };

bool passes(const FixtureHome& home, const char* folder, int levels)
{
    return EntryExamination::folderPasses(AT_FDCWD, home.native(folder).c_str(), levels, refusesBad);
}

} // namespace

// A refused entry counts only within the judged levels (the folder's own entries are level 0;
// fewer than one level judges them alone), and a link is judged as itself, never followed.
TEST(EntryExamination, FolderPassesJudgesEveryEntryDownToItsLevelsAndFollowsNoLink)
{
    FixtureHome home;
    home.file("level0/bad");
    home.file("level1/a/bad");
    home.file("level3/a/b/c/bad");
    home.file("level3/a/b/c/good");
    home.file("elsewhere/bad");
    home.symlink("linked/toElsewhere", home.native("elsewhere"));
    home.symlink("linkedRoot", home.native("elsewhere"));

    struct Case {
        const char* folder;
        int levels;
        bool passes;
    };
    // "level1" holds a/bad: at 1 level only "a" is judged and the folder passes, at 2 the walk
    // reaches "bad" and refuses. "linked" passes even at 4 levels because its link is not entered.
    // A folder that does not exist is refused, not passed as empty.
    const std::vector<Case> cases = {
        {"level0", 1, false},    {"level0", 0, false},   {"level1", 0, true},   {"level1", 1, true},
        {"level1", 2, false},    {"level3", 3, true},    {"level3", 4, false},  {"linked", 4, true},
        {"linkedRoot", 4, false}, {"missing", 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(passes(home, c.folder, c.levels), c.passes) << c.folder << " at " << c.levels << " levels";
}

TEST(EntryExamination, AFolderOfTheJudgedLevelsThatCannotBeOpenedRefuses)
{
    FixtureHome home;
    home.file("tree/locked/x");
    home.file("tree/plain");
    home.setMode("tree/locked", 0);
    // Root reads a folder whatever its mode, so mode 0 locks nothing until the privileges are
    // dropped.
    const UnprivilegedScope unprivileged(home);
    if (!unprivileged.active())
        GTEST_SKIP() << "cannot drop root privileges here";
    EXPECT_TRUE(passes(home, "tree", 1)) << "judged as an entry, never opened";
    // Two levels need the entries of "locked". Its file "x" would pass the check, so the refusal
    // can only come from the folder that does not open.
    EXPECT_FALSE(passes(home, "tree", 2));
}

TEST(EntryExamination, ExamineTellsAVanishedEntryFromARefusedOne)
{
    FixtureHome home;
    home.file("folder/bad");
    home.file("folder/good", 100);
    const OwnedDescriptor folder(::open(home.native("folder").c_str(), noFollowFolderFlags));
    ASSERT_TRUE(folder);
    const int fd = folder.get();
    struct stat st {};
    using EntryExamination::Verdict;
    EXPECT_EQ(EntryExamination::examine(fd, "good", refusesBad, st), Verdict::passes);
    // The size of 100 given to the fixture shows that the caller's stat was filled for the entry
    // that passed.
    EXPECT_EQ(st.st_size, 100) << "the entry's lstat";
    EXPECT_EQ(EntryExamination::examine(fd, "bad", refusesBad, st), Verdict::refused);
    EXPECT_EQ(EntryExamination::examine(fd, "bad", {}, st), Verdict::passes) << "no check refuses nothing";
    EXPECT_EQ(EntryExamination::examine(fd, "gone", refusesBad, st), Verdict::vanished);
}
