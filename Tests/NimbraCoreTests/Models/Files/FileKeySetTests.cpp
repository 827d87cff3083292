#include "NimbraCore/Models/Files/FileKeySet.h"

#include <gtest/gtest.h>

// Keys that differ only in the device, only in the inode, consecutive inodes (which a walk meets
// most) and the all-zero key, which marks a free slot inside the set: each is added once, across
// many growths of the set.
TEST(FileKeySet, EachKeyIsAddedOnceWhateverItsBits)
{
    FileKeySet set;
    EXPECT_TRUE(set.insert({0, 0}));
    EXPECT_FALSE(set.insert({0, 0}));
    EXPECT_TRUE(set.insert({1, 0}));
    EXPECT_TRUE(set.insert({0, 1}));
    constexpr std::uint64_t count = 100'000;
    for (std::uint64_t inode = 1; inode <= count; ++inode) {
        ASSERT_TRUE(set.insert({7, inode})) << inode;
        ASSERT_TRUE(set.insert({8, inode})) << inode;
    }
    for (std::uint64_t inode = 1; inode <= count; ++inode) {
        ASSERT_FALSE(set.insert({7, inode})) << inode;
        ASSERT_FALSE(set.insert({8, inode})) << inode;
    }
    EXPECT_FALSE(set.insert({1, 0}));
    EXPECT_FALSE(set.insert({0, 1}));
    EXPECT_EQ(set.size(), 3 + 2 * count);
}
