/*
 * Feeds hand-made category summaries to TreemapBuilder::buildRoot and checks the tree that comes
 * back: a root, one node per category with something to reclaim, and a leaf per candidate. The
 * helpers build candidates and summaries in memory, so no disk is read. Sizes are summed upwards,
 * so a candidate that is dropped or drawn smaller also changes its category and the root.
 * Assertions that a root or child exists come before the code that dereferences it.
 */
#include "NimbraCore/Infrastructure/Sizing/TreemapBuilder.h"
#include "NimbraCore/Models/Files/FileFootprint.h"
#include "NimbraCore/Models/Files/FileOverlaps.h"
#include "NimbraCore/Models/Files/ItemIdentity.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t treeGB = 1'000'000'000;

// The category set here is independent of the summary the candidate is later put in. A test that
// checks a leaf's category must pass it, or the leaf says appCaches. Identity and footprint stay
// at their defaults, and only the test of shared files fills them in.
CleanupCandidate treemapCandidate(const QString& name, std::int64_t bytes,
                                  CleanupCategoryKind category = CleanupCategoryKind::appCaches)
{
    CleanupCandidate c;
    c.id = QUuid::createUuid();
    c.displayName = name;
    c.allocatedBytes = bytes;
    c.category = category;
    return c;
}

CleanupCategorySummary summary(CleanupCategoryKind kind, const QString& title, std::vector<CleanupCandidate> items)
{
    return CleanupCategorySummary{kind, title, std::move(items), {}};
}

// Keeps the order of the nodes and doesn't descend, so one comparison checks order, membership and
// count of a single level.
QStringList titlesOf(const std::vector<TreemapRectNode>& nodes)
{
    QStringList titles;
    for (const auto& node : nodes)
        titles << node.title;
    return titles;
}

} // namespace

TEST(TreemapBuilder, NothingReclaimableGivesNoRoot)
{
    EXPECT_FALSE(TreemapBuilder::buildRoot({}));
    // Both ways of having nothing to show: candidates of zero or negative size, and a category
    // without candidates. The result is no root at all, not a root of 0 bytes.
    EXPECT_FALSE(TreemapBuilder::buildRoot({summary(CleanupCategoryKind::appLogs, "Logs", {treemapCandidate("a", 0), treemapCandidate("b", -5)}),
                                            summary(CleanupCategoryKind::trash, "Trash", {})}));
}

TEST(TreemapBuilder, ThreeLevelsWithIdsTitlesAndSums)
{
    const CleanupCandidate small = treemapCandidate("small", 10);
    const CleanupCandidate large = treemapCandidate("large", 30);
    // A negative size must not be subtracted: the sums below are 10 + 30 = 40, not -60.
    const CleanupCandidate dropped = treemapCandidate("negative", -100);
    const auto root = TreemapBuilder::buildRoot(
        {summary(CleanupCategoryKind::trash, "Empty", {}),
         summary(CleanupCategoryKind::appCaches, "App caches", {small, dropped, large})});
    ASSERT_TRUE(root);
    EXPECT_EQ(root->id, "root");
    EXPECT_EQ(root->title, "Reclaimable");
    EXPECT_EQ(root->bytes, 40);
    EXPECT_FALSE(root->category);
    EXPECT_FALSE(root->candidateID);
    // Stops the test here if the empty Trash category got a node, and keeps the index below in
    // range.
    ASSERT_EQ(root->children.size(), 1u);

    const TreemapRectNode& category = root->children[0];
    EXPECT_EQ(category.id, "appCaches") << "the raw value, not the title";
    EXPECT_EQ(category.title, "App caches");
    EXPECT_EQ(category.bytes, 40);
    EXPECT_EQ(category.category, CleanupCategoryKind::appCaches);
    EXPECT_FALSE(category.candidateID);
    EXPECT_EQ(titlesOf(category.children), (QStringList{"large", "small"}));

    const TreemapRectNode& leaf = category.children[0];
    // QUuid::toString writes lower-case hex digits, so the upper-casing is part of the id's
    // format. The candidate copied into the summary keeps its UUID, which is why large.id can be
    // compared after the build.
    EXPECT_EQ(leaf.id, large.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(leaf.id, leaf.id.toUpper());
    EXPECT_EQ(leaf.candidateID, large.id);
    EXPECT_EQ(leaf.bytes, 30);
    EXPECT_TRUE(leaf.children.empty());
}

TEST(TreemapBuilder, LargestFirstWithStableTies)
{
    // Categories are ranked by their sums, not by their largest item: Logs 5 + 5 = 10, Projects 6,
    // Caches 2 + 3 = 5. The input order differs from this, so an unsorted result fails.
    const auto root = TreemapBuilder::buildRoot({
        summary(CleanupCategoryKind::appCaches, "Caches", {treemapCandidate("c1", 2 * treeGB), treemapCandidate("c2", 3 * treeGB)}),
        summary(CleanupCategoryKind::appLogs, "Logs",
                {treemapCandidate("first", 5 * treeGB, CleanupCategoryKind::appLogs), treemapCandidate("second", 5 * treeGB, CleanupCategoryKind::appLogs)}),
        summary(CleanupCategoryKind::projectArtifacts, "Projects", {treemapCandidate("p", 6 * treeGB, CleanupCategoryKind::projectArtifacts)}),
    });
    ASSERT_TRUE(root);
    EXPECT_EQ(titlesOf(root->children), (QStringList{"Logs", "Projects", "Caches"}));
    EXPECT_EQ(titlesOf(root->children[0].children), (QStringList{"first", "second"}));
    EXPECT_EQ(root->children[0].children[1].category, CleanupCategoryKind::appLogs) << "a leaf keeps its own category";

    // Caches and Logs both sum to 5 GB and must keep their input order behind Projects with 6 GB.
    // An unstable sort could swap them between builds.
    const auto ties = TreemapBuilder::buildRoot({
        summary(CleanupCategoryKind::appCaches, "Caches", {treemapCandidate("c", 5 * treeGB)}),
        summary(CleanupCategoryKind::appLogs, "Logs", {treemapCandidate("l", 5 * treeGB)}),
        summary(CleanupCategoryKind::projectArtifacts, "Projects", {treemapCandidate("p", 6 * treeGB)}),
    });
    ASSERT_TRUE(ties);
    EXPECT_EQ(titlesOf(ties->children), (QStringList{"Projects", "Caches", "Logs"}));
    EXPECT_EQ(ties->bytes, 16 * treeGB);
}

// A large file that is also the copy of a duplicate set is offered by both cleaners: the map draws
// it once, in the category that comes first, as the overview's ring counts it. Names of one file in
// two findings count the shared file once; the finding drawn later keeps the rest of its own.
TEST(TreemapBuilder, EachFileIsDrawnOnce)
{
    using Kind = CleanupCategoryKind;
    CleanupCandidate movie = treemapCandidate("movie.mkv", 2 * treeGB, Kind::largeFiles);
    movie.identity = ItemIdentity{{9, 1}, S_IFREG, {}};
    CleanupCandidate original = treemapCandidate("original.mkv", 2 * treeGB, Kind::largeFiles);
    original.identity = ItemIdentity{{9, 2}, S_IFREG, {}};
    CleanupCandidate copy = treemapCandidate("movie.mkv", 2 * treeGB, Kind::duplicateFiles);
    // Only the identity links the two: copy has its own UUID and another category. Matching by
    // candidate id would draw the movie twice.
    copy.identity = movie.identity;
    CleanupCandidate other = treemapCandidate("photos.zip", 1 * treeGB, Kind::duplicateFiles);
    other.identity = ItemIdentity{{9, 3}, S_IFREG, {}};
    // Two folders of caches that hold names of one 300-byte file.
    CleanupCandidate cacheA = treemapCandidate("a", 1000, Kind::appCaches);
    cacheA.identity = ItemIdentity{{9, 10}, S_IFDIR, {}};
    // The shared file {9, 20} is no candidate itself. It is known only through the footprints,
    // which give its key and its 300 bytes.
    cacheA.footprint = FileFootprint({{{9, 20}, 300}});
    CleanupCandidate cacheB = treemapCandidate("b", 500, Kind::appCaches);
    cacheB.identity = ItemIdentity{{9, 11}, S_IFDIR, {}};
    cacheB.footprint = cacheA.footprint;
    const std::vector<CleanupCategorySummary> summaries{summary(Kind::largeFiles, "Large", {movie, original}),
                                                       summary(Kind::duplicateFiles, "Duplicates", {copy, other}),
                                                       summary(Kind::appCaches, "Caches", {cacheA, cacheB})};

    const auto root = TreemapBuilder::buildRoot(summaries);
    ASSERT_TRUE(root);
    // Large 2 + 2 GB, Duplicates 1 GB without the movie, and Caches 1000 + (500 - 300) = 1200
    // bytes.
    EXPECT_EQ(root->bytes, 5 * treeGB + 1200);
    ASSERT_EQ(root->children.size(), 3u);
    const TreemapRectNode& large = root->children[0];
    const TreemapRectNode& duplicates = root->children[1];
    const TreemapRectNode& caches = root->children[2];
    EXPECT_EQ(titlesOf(large.children), (QStringList{"movie.mkv", "original.mkv"}));
    EXPECT_EQ(large.bytes, 4 * treeGB);
    EXPECT_EQ(titlesOf(duplicates.children), QStringList{"photos.zip"}) << "the movie is drawn in Large Files only";
    EXPECT_EQ(duplicates.bytes, 1 * treeGB);
    ASSERT_EQ(caches.children.size(), 2u);
    EXPECT_EQ(caches.children[0].bytes, 1000);
    // The folder drawn first keeps its full 1000 bytes; this one loses the 300 already counted
    // there.
    EXPECT_EQ(caches.children[1].bytes, 200);
    EXPECT_EQ(caches.bytes, 1200);

    // The store's overlaps give the same map.
    const auto again = TreemapBuilder::buildRoot(summaries, FileOverlaps::of(summaries));
    ASSERT_TRUE(again);
    // The one-argument call and the call with ready-made overlaps must agree, so a caller holding
    // overlaps for the same summaries can pass them in.
    EXPECT_EQ(again->bytes, root->bytes);
    EXPECT_EQ(titlesOf(again->children[1].children), QStringList{"photos.zip"});
}
