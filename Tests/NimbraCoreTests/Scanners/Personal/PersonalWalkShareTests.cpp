#include "NimbraCore/Scanners/Personal/PersonalWalkShare.h"

#include "TestSupport/FixtureHome.h"
#include "TestSupport/ThreadGate.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <utility>
#include <memory>

namespace {

using Options = PersonalFileWalker::Options;
using Result = PersonalFileWalker::Result;

Options largeFileOptions()
{
    Options options;
    options.skipDownloadsInstallers = true;
    options.minimumAllocatedBytes = 8192;
    return options;
}

Options duplicateOptions()
{
    Options options;
    options.minimumLogicalBytes = 3000;
    return options;
}

// Installers in and out of Downloads, files on both sides of the larger minimum, a hard link met
// first as an installer in Downloads (so left out of one result and kept out of the other by its
// first meeting), nested folders and an empty file.
struct PersonalTree {
    FixtureHome home;
    std::vector<FileURL> roots{home.url("Downloads"), home.url("Documents")};

    PersonalTree()
    {
        home.file("Downloads/Setup.deb", 5000);
        home.file("Downloads/sub/tool.AppImage", 200);
        home.file("Downloads/movie.mp4", 4000);
        home.hardLink("Documents/installer-copy.deb", "Downloads/Setup.deb");
        home.file("Documents/notes.txt", 100);
        home.file("Documents/Setup.deb", 6000);
        home.file("Documents/deep/er/report.pdf", 9000);
        home.file("Documents/empty", 0);
    }

    [[nodiscard]] Result alone(const Options& options) const
    {
        return PersonalFileWalker::scan(roots, options, home.url());
    }
};

void expectSame(const Result& shared, const Result& alone)
{
    EXPECT_EQ(shared.files, alone.files);
    EXPECT_EQ(shared.warnings, alone.warnings);
}

// A walk through the share on its own thread that runs onFirst at its first progress event, on
// the walking thread: a leader holds its walk there.
std::future<Result> walkInThread(PersonalWalkShare& share, const PersonalTree& tree, const Options& options,
                                 std::function<void()> onFirst, std::stop_token stop = {})
{
    return std::async(std::launch::async, [&share, &tree, options, onFirst = std::move(onFirst), stop] {
        bool first = true;
        return share.scan(
            tree.roots, options, tree.home.url(),
            [&](const ScanProgressUpdate&) {
                if (std::exchange(first, false))
                    onFirst();
            },
            stop);
    });
}

// A walk through the share that holds in its first folder until released, so that other calls
// meet it in flight. The future is declared last: it waits for the thread before the gates go.
struct HeldLeader {
    ThreadGate started;
    ThreadGate release;
    std::future<Result> result;

    HeldLeader(PersonalWalkShare& share, const PersonalTree& tree, std::stop_token stop = {})
        : result(walkInThread(
              share, tree, largeFileOptions(),
              [this] {
                  started.open();
                  EXPECT_TRUE(release.wait());
              },
              std::move(stop)))
    {
        EXPECT_TRUE(started.wait());
    }
};

} // namespace

TEST(PersonalWalkShare, CallersAtTheSameTimeShareOneWalkAndEachGetsItsOwnResult)
{
    const PersonalTree tree;
    PersonalWalkShare share;
    HeldLeader leader(share, tree);
    // The joiner's first progress comes from the walk the leader holds.
    auto joiner = walkInThread(share, tree, duplicateOptions(), [&] { leader.release.open(); });

    expectSame(leader.result.get(), tree.alone(largeFileOptions()));
    expectSame(joiner.get(), tree.alone(duplicateOptions()));
    EXPECT_EQ(share.walksStarted(), 1);
}

// The walk keeps only what one of the minimums admits: callers within them still get their whole
// result from it, and a caller asking less walks on its own.
TEST(PersonalWalkShare, AShareForSomeMinimumsServesCallersWithinThemAndLetsOthersWalkAlone)
{
    const PersonalTree tree;
    PersonalWalkShare share({{1, largeFileOptions().minimumAllocatedBytes}, {duplicateOptions().minimumLogicalBytes, 1}});
    HeldLeader leader(share, tree);
    auto joiner = walkInThread(share, tree, duplicateOptions(), [&] { leader.release.open(); });

    expectSame(leader.result.get(), tree.alone(largeFileOptions()));
    expectSame(joiner.get(), tree.alone(duplicateOptions()));
    EXPECT_EQ(share.walksStarted(), 1);

    const Options everything;
    expectSame(share.scan(tree.roots, everything, tree.home.url()), tree.alone(everything));
    EXPECT_EQ(share.walksStarted(), 1);
}

TEST(PersonalWalkShare, AJoinerWalksAgainWhenTheLeaderIsStopped)
{
    const PersonalTree tree;
    PersonalWalkShare share;
    std::stop_source leaderStop;
    HeldLeader leader(share, tree, leaderStop.get_token());
    auto joiner = walkInThread(share, tree, duplicateOptions(), [&] {
        leaderStop.request_stop();
        leader.release.open();
    });

    EXPECT_TRUE(leader.result.get().files.empty());
    expectSame(joiner.get(), tree.alone(duplicateOptions()));
    EXPECT_EQ(share.walksStarted(), 2);
}

TEST(PersonalWalkShare, AStoppedJoinerReturnsWhileTheLeaderStillWalks)
{
    const PersonalTree tree;
    PersonalWalkShare share;
    HeldLeader leader(share, tree);
    std::stop_source joinerStop;
    joinerStop.request_stop();
    EXPECT_TRUE(share.scan(tree.roots, duplicateOptions(), tree.home.url(), {}, joinerStop.get_token()).files.empty());

    leader.release.open();
    expectSame(leader.result.get(), tree.alone(largeFileOptions()));
    EXPECT_EQ(share.walksStarted(), 1);
}

TEST(PersonalWalkShare, AFinishedWalkIsNeverServedToALaterCall)
{
    PersonalTree tree;
    PersonalWalkShare share;
    (void)share.scan(tree.roots, duplicateOptions(), tree.home.url());
    tree.home.file("Documents/later.bin", 5000);
    expectSame(share.scan(tree.roots, duplicateOptions(), tree.home.url()), tree.alone(duplicateOptions()));
    EXPECT_EQ(share.walksStarted(), 2);
}
