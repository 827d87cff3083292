/*
 * Checks the removal of a folder tree through an open descriptor of its parent, on real files in a
 * temporary home. Most tests build a tree, call the remover through a helper that turns its
 * exception into an errno value, and then look at what is left on disk. They cover links, the
 * depth limit, limits on owner and file type, and the repair of folders closed to writing. The
 * last one races the remover against a thread that swaps a folder for a link, and watches a tree
 * outside the target.
 */
#include "TestSupport/FixtureHome.h"
#include "TestSupport/UnprivilegedScope.h"

#include "NimbraCore/Infrastructure/FdTreeRemover.h"
#include "NimbraCore/Platform/OwnedDescriptor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Uses lstat, so a link counts as present even when its target is gone, and a link is never
// mistaken for what it points to.
bool exists(const FileURL& url)
{
    struct stat st {};
    return ::lstat(url.c_str(), &st) == 0;
}

mode_t modeOf(const FileURL& url)
{
    // Zeroed first, so a failed lstat answers mode 0, which cannot pass for the 0500 the tests
    // expect.
    struct stat st {};
    ::lstat(url.c_str(), &st);
    return st.st_mode & 07777;
}

// O_NOFOLLOW refuses a link as the last part of the path and O_DIRECTORY refuses anything but a
// folder, so the removal starts from the real parent.
OwnedDescriptor openFolder(const FileURL& url)
{
    return OwnedDescriptor(::open(url.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Runs the removal and answers the failure code, 0 when it succeeded.
int removalCode(const FileURL& parent, const char* name, bool repair = false, bool regularFileOnly = false,
                std::optional<std::uint32_t> owner = std::nullopt, bool regularOrDirectoryOnly = false)
{
    // Owns the descriptor until the call has returned; remove is only lent its number and finds
    // the name relative to it.
    const OwnedDescriptor dir = openFolder(parent);
    try {
        // The final 0 is the depth at which the count starts; the depth test passes other values.
        FdTreeRemover::remove(name, dir.get(), repair, regularFileOnly, owner, regularOrDirectoryOnly, 0);
    } catch (const FdTreeRemover::Failure& failure) {
        return failure.code();
    }
    return 0;
}

} // namespace

TEST(FdTreeRemover, RemovesATreeButOnlyTheLinksInIt)
{
    FixtureHome fixture;
    fixture.file("outside/keep", 10);
    fixture.file("target/a/b/file", 100);
    fixture.symlink("target/a/to-outside", fixture.native("outside"));
    fixture.symlink("target/dangling", "/nonexistent");
    fixture.fifo("target/pipe");
    EXPECT_EQ(removalCode(fixture.url(), "target"), 0);
    EXPECT_FALSE(exists(fixture.url("target")));
    EXPECT_TRUE(exists(fixture.url("outside/keep")));
    EXPECT_EQ(removalCode(fixture.url(), "target"), 0) << "an entry already gone counts as removed";
}

TEST(FdTreeRemover, StopsAtTheDepthLimit)
{
    FixtureHome fixture;
    fixture.folder("fits/d");
    fixture.folder("too-deep/d/d");
    // Starting one level above the limit: "fits/d" reaches it, "too-deep/d/d" goes one beyond.
    const auto removeFrom = [&](const char* name, int depth) {
        const OwnedDescriptor dir = openFolder(fixture.url());
        try {
            FdTreeRemover::remove(name, dir.get(), false, false, std::nullopt, false, depth);
        } catch (const FdTreeRemover::Failure& failure) {
            return failure.code();
        }
        return 0;
    };
    // With the target itself at the limit minus one, the d inside it is exactly at the limit. In
    // too-deep the second d is one past it, which gives ENAMETOOLONG.
    EXPECT_EQ(removeFrom("fits", FdTreeRemover::maximumDepth - 1), 0);
    EXPECT_EQ(removeFrom("too-deep", FdTreeRemover::maximumDepth - 1), ENAMETOOLONG);
    EXPECT_TRUE(exists(fixture.url("too-deep/d/d"))) << "the folders above the limit remain";
    // The same tree goes when counted from 0, so it was the depth that stopped the call before,
    // and the refusal left a tree that can still be removed.
    EXPECT_EQ(removeFrom("too-deep", 0), 0);
}

TEST(FdTreeRemover, OwnerAndTypeRestrictions)
{
    FixtureHome fixture;
    fixture.file("folder/child");
    fixture.socket("tmp/socket");
    fixture.fifo("tmp/pipe");
    fixture.file("tmp/dir-with-pipe/file");
    fixture.fifo("tmp/dir-with-pipe/pipe");
    // An owner that the files made by this process do not have.
    const std::uint32_t stranger = ::getuid() + 1;

    EXPECT_EQ(removalCode(fixture.url(), "folder", false, false, stranger), EPERM);
    EXPECT_TRUE(exists(fixture.url("folder/child"))) << "nothing inside is touched";
    EXPECT_EQ(removalCode(fixture.url(), "folder", false, true), EPERM) << "a folder where a file is required";
    EXPECT_EQ(removalCode(fixture.url("tmp"), "socket", false, false, ::getuid(), true), EPERM);
    EXPECT_EQ(removalCode(fixture.url("tmp"), "pipe", false, false, ::getuid(), true), EPERM);
    // Here the pipe is one level down, so the type limit has to hold for entries inside the tree
    // and not just for the one named.
    EXPECT_EQ(removalCode(fixture.url("tmp"), "dir-with-pipe", false, false, ::getuid(), true), EPERM);
    // Has to come last, since it removes the folder the earlier checks rely on. It shows that the
    // right owner and plain contents pass under the same limits.
    EXPECT_EQ(removalCode(fixture.url(), "folder", false, false, ::getuid(), true), 0);
}

TEST(FdTreeRemover, RepairsClosedFoldersWithoutFollowingLinks)
{
    FixtureHome fixture;
    fixture.file("target/locked/file");
    fixture.file("elsewhere/file");
    fixture.symlink("target/link", fixture.native("elsewhere"));
    // Set after the files are made: mode 0500 lets the owner list and enter a folder but not add
    // or remove entries in it.
    fixture.setMode("elsewhere", 0500);
    fixture.setMode("target/locked", 0500);
    {
        UnprivilegedScope unprivileged(fixture);
        // Root is not held back by permission bits, so EACCES can be expected only while the
        // rights are really dropped.
        if (unprivileged.active()) {
            EXPECT_EQ(removalCode(fixture.url(), "target"), EACCES) << "without repair the closed folder stops it";
        }
    }
    EXPECT_TRUE(exists(fixture.url("target/locked/file")));
    EXPECT_EQ(removalCode(fixture.url(), "target", true), 0);
    EXPECT_FALSE(exists(fixture.url("target")));
    EXPECT_EQ(modeOf(fixture.url("elsewhere")), mode_t(0500)) << "a linked folder is never repaired";
    EXPECT_TRUE(exists(fixture.url("elsewhere/file")));
}

TEST(FdTreeRemover, FailureNamesTheEntryAndTheReason)
{
    const FdTreeRemover::Failure failure("x", EACCES);
    EXPECT_EQ(failure.errorDescription(), "Cannot remove x: Permission denied");
    EXPECT_STREQ(failure.what(), "Cannot remove x: Permission denied");
}

// While a tree is removed, another thread keeps exchanging a folder inside it with a link to a
// tree outside it. Whatever the interleaving, nothing outside the target may disappear.
TEST(FdTreeRemover, ASwappedInLinkNeverLeadsOutOfTheTree)
{
    FixtureHome fixture;
    const FileURL canary = fixture.folder("canary");
    for (int i = 0; i < 20; ++i)
        fixture.file(QStringLiteral("canary/sub/f%1").arg(i));
    // Closed so that a repair which followed the link would show: it would change this mode even
    // if no file were lost.
    fixture.setMode("canary/sub", 0500);
    fixture.setMode("canary", 0500);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    int trials = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        // The number names a fresh target, so remains of a failed removal do not get in the way.
        // It also picks the mode: trials 1 to 3 repair closed folders, trial 4 does not, and so
        // on.
        ++trials;
        const QString target = QStringLiteral("t%1").arg(trials);
        for (int i = 0; i < 20; ++i)
            fixture.file(QStringLiteral("%1/victim/sub/f%2").arg(target).arg(i));
        fixture.symlink(target + "/swap", canary.native());
        // Closed folders make the remover repair them, so a swapped-in link meets that step too.
        fixture.setMode(target + "/victim/sub", 0500);
        fixture.setMode(target + "/victim", 0500);
        const FileURL root = fixture.url(target);
        std::atomic<bool> done{false};
        std::thread swapper([&] {
            const std::string victim = root.native() + "/victim";
            const std::string swap = root.native() + "/swap";
            while (!done.load()) {
                // RENAME_EXCHANGE swaps the two names in one step, so victim is at one moment the
                // folder and at the next the link to the canary. ENOENT ends the loop only once
                // the root is gone too; if just one name is missing, it goes on until done is set.
                if (::renameat2(AT_FDCWD, victim.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) != 0
                    && errno == ENOENT && !exists(root))
                    break;
            }
        });
        // Failures are expected here (the tree changes under the remover); only the canary matters.
        (void)removalCode(fixture.url(), qPrintable(target), (trials % 4) != 0);
        // Set before the join, or the thread could spin for good when the removal failed and the
        // root is still there.
        done = true;
        // Joined before the checks, because a failing ASSERT returns from the test and destroying
        // a thread that was not joined ends the program.
        swapper.join();

        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(exists(fixture.url(QStringLiteral("canary/sub/f%1").arg(i)))) << "trial " << trials;
        ASSERT_EQ(modeOf(fixture.url("canary/sub")), mode_t(0500)) << "trial " << trials;
        ASSERT_EQ(modeOf(canary), mode_t(0500)) << "trial " << trials;
    }
    // Guards against a run so slow that hardly any interleaving was tried.
    EXPECT_GT(trials, 10);
}
