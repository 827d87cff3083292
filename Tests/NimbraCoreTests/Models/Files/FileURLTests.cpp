/*
 * Checks that a file path keeps its bytes exactly, apart from trailing slashes, and that appending
 * and removing components treats the root correctly.
 */
#include "NimbraCore/Models/Files/FileURL.h"

#include <gtest/gtest.h>

TEST(FileURL, KeepsBytesAndDropsTrailingSeparators)
{
    const std::string latin1 = std::string("/tmp/caf") + char(0xE9); // not valid UTF-8
    const FileURL odd = FileURL::fromNative(latin1);
    EXPECT_EQ(odd.native(), latin1);
    // Going down and back up must return the same bytes; a detour through Unicode text would lose
    // the invalid one.
    EXPECT_EQ(odd.appendingNative("x").deletingLastComponent(), odd);

    EXPECT_EQ(FileURL::fromPath("/a/b///").native(), "/a/b");
    EXPECT_EQ(FileURL::fromPath("/").native(), "/");
    EXPECT_EQ(FileURL::fromPath("/a/./b").native(), "/a/./b") << "dot components are the guard's to judge";
}

TEST(FileURL, ComponentOperations)
{
    const FileURL base = FileURL::fromPath("/home/u");
    EXPECT_EQ(base.appending("Library/Caches").path(), "/home/u/Library/Caches");
    // A leading slash neither doubles the separator nor replaces the base.
    EXPECT_EQ(base.appending("/x").path(), "/home/u/x");
    EXPECT_EQ(FileURL::fromPath("/").appending("etc").path(), "/etc");
    EXPECT_EQ(FileURL::fromPath("/etc").deletingLastComponent().path(), "/");
    // The root is its own parent.
    EXPECT_EQ(FileURL::fromPath("/").deletingLastComponent().path(), "/");
    EXPECT_EQ(base.lastComponent(), "u");
    EXPECT_EQ(FileURL::fromPath("Tiếng Việt").path(), QString::fromUtf8("Tiếng Việt"));
    EXPECT_TRUE(FileURL().isEmpty());
    EXPECT_FALSE(FileURL::fromPath("relative").isAbsolute());
}
