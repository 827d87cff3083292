/*
 * Tests the table that stores walked files by folder and builds their paths on request. Tables are
 * filled by hand through listedFile, so no disk is touched. The tests then read entries back as
 * paths, full records and filtered lists, copy a selection into a second table, and rebuild URLs
 * from the folder common to all entries.
 */
#include "NimbraCore/Scanners/Personal/PersonalFileTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Only name, length and inode vary. The allocated size of 4096, the time and the device 7 are
// fixed, so the expected record further down must repeat them.
PersonalFileWalker::ListedFile listedFile(std::string name, std::int64_t length, std::uint64_t inode)
{
    return {std::move(name), length, 4096, QDateTime::fromMSecsSinceEpoch(1'600'000'000'123, Qt::UTC), 7, inode, false};
}

} // namespace

TEST(PersonalFileTable, RecordsEachFileOnceWithItsFolderAndMakesPathsOnlyWhenAsked)
{
    PersonalFileTable table;
    table.add(FileURL::fromNative("/"), {listedFile("top", 10, 1)}, false);
    // The filter drops the 1-byte file, so this call adds two entries. The byte 0xff is not valid
    // UTF-8, which shows that names survive as raw bytes.
    table.add(FileURL::fromNative("/h/Downloads"),
              {listedFile("a.deb", 20, 2), listedFile("skipped", 1, 3), listedFile("caf\xc3\xa9\xff", 30, 4)}, true,
              [](const PersonalFileWalker::ListedFile& file) { return file.logicalBytes > 1; });
    // A folder whose files are all refused adds no entry: 1 + 2 + 0 gives the size of 3.
    table.add(FileURL::fromNative("/h/empty"), {listedFile("none", 1, 5)}, false,
              [](const PersonalFileWalker::ListedFile&) { return false; });
    ASSERT_EQ(table.size(), 3u);

    // Starts non-empty to prove that writePath replaces the string instead of appending to it.
    std::string path = "left over";
    table.writePath(table[0], path);
    EXPECT_EQ(path, "/top");
    EXPECT_EQ(table.url(table[2]).native(), "/h/Downloads/caf\xc3\xa9\xff");
    const ScannedPersonalFile file = table.file(table[1]);
    EXPECT_EQ(file, (ScannedPersonalFile{FileURL::fromNative("/h/Downloads/a.deb"), 20, 4096,
                                         QDateTime::fromMSecsSinceEpoch(1'600'000'000'123, Qt::UTC), 7, 2, false}));

    PersonalFileWalker::Options largeFiles;
    largeFiles.skipDownloadsInstallers = true;
    EXPECT_FALSE(table.keeps(table[1], largeFiles)) << "an installer in Downloads";
    EXPECT_TRUE(table.keeps(table[2], largeFiles));
    EXPECT_EQ(table.files(largeFiles).size(), 2u);
}

TEST(PersonalFileTable, ASubsetHoldsTheChosenFilesAloneInTheOrderGiven)
{
    PersonalFileTable table;
    table.add(FileURL::fromNative("/a"), {listedFile("one", 1, 1), listedFile("two", 2, 2)}, false);
    table.add(FileURL::fromNative("/b"), {listedFile("three", 3, 3), listedFile("four.deb", 4, 4)}, true);

    // These point into table, which must stay unchanged while they are used. The order is
    // four.deb, one, three, so neither the original order nor the folder grouping can pass by
    // accident.
    const std::vector<const PersonalFileTable::Entry*> chosen{&table[3], &table[0], &table[2]};
    const PersonalFileTable subset = table.subset(chosen);
    ASSERT_EQ(subset.size(), 3u);
    for (std::size_t i = 0; i < chosen.size(); ++i)
        EXPECT_EQ(subset.file(subset[i]), table.file(*chosen[i])) << i;
    PersonalFileWalker::Options installersOut;
    installersOut.skipDownloadsInstallers = true;
    EXPECT_EQ(subset.files(installersOut).size(), 2u) << "four.deb still lies in Downloads";
}

TEST(PersonalFileTable, PathsBelowTheFolderAllFilesShareNameWholeFolders)
{
    struct Case {
        std::vector<std::string> folders;
        std::string common;
    };
    // The first case has /h/a/b and /h/a/bc, where a plain text prefix would cut inside a name.
    // The fourth has the root itself as one of the folders.
    const std::vector<Case> cases = {
        {{"/h/a/b", "/h/a/bc", "/h/a"}, "/h/a"},
        {{"/h/Pictures/2019", "/h/Music"}, "/h"},
        {{"/x", "/y"}, "/"},
        {{"/", "/h"}, "/"},
        {{"/h/one"}, "/h/one"},
    };
    for (const Case& c : cases) {
        PersonalFileTable table;
        for (const std::string& folder : c.folders)
            table.add(FileURL::fromNative(folder), {listedFile("f", 1, 1)}, false);
        const FileURL common = table.commonFolder();
        EXPECT_EQ(common.native(), c.common) << c.folders.front();
        for (std::size_t i = 0; i < table.size(); ++i) {
            std::string below;
            table.writePathBelow(table[i], common, below);
            // Appending the relative path to the common folder must give back the full URL, also
            // when that folder is the root and already ends in a slash.
            EXPECT_EQ(common.appendingNative(below), table.url(table[i])) << below;
        }
    }
    EXPECT_TRUE(PersonalFileTable().commonFolder().isEmpty());
}
