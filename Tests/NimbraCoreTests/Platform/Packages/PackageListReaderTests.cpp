/*
 * Reads apt and dpkg lists, plain and as lz4 frames, through buffers of many sizes and compares
 * what arrives with the text written. A reader is opened on a file, next() is called until it
 * gives an empty run, and only then does error() tell the end of the list from a failure. The
 * helpers below do this and copy the runs out, so the tests can join them or split them into
 * lines.
 */
#include "NimbraCore/Platform/Packages/PackageListReader.h"

#include "NimbraCoreTests/Platform/Packages/AptListTestSupport.h"
#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

namespace {

using AptListTestSupport::lz4Frame;

// What one pass over a list gave: copies of its runs in order, and the errno value it ended with,
// 0 for a list read to its end.
struct ReadList {
    std::vector<std::string> runs;
    int error = 0;
};

// Takes the reader from outside so that one reader can go through several lists in turn. Each run
// is copied before next() is called again, so no view has to outlive that call.
ReadList readRuns(PackageListReader& reader, const FileURL& file)
{
    ReadList read;
    reader.open(file);
    for (QByteArrayView run = reader.next(); !run.isEmpty(); run = reader.next())
        read.runs.emplace_back(run.data(), size_t(run.size()));
    read.error = reader.error();
    return read;
}

ReadList readRuns(const FileURL& file, qsizetype bufferBytes)
{
    PackageListReader reader(PackageListReader::listSizeLimit, bufferBytes);
    return readRuns(reader, file);
}

// Splits each run by itself, which is right only because a run other than the last ends at a
// newline; a line spread over two runs would come out as two.
std::vector<std::string> linesOf(const std::vector<std::string>& runs)
{
    std::vector<std::string> lines;
    for (const std::string& run : runs)
        PackageListReader::forEachLine(run, [&](QByteArrayView line) { lines.emplace_back(line.data(), size_t(line.size())); });
    return lines;
}

// Lines of many lengths up to 300 bytes, blank ones among them, over several blocks of a frame;
// the last line has no newline.
std::string variedText()
{
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        // 7919 leaves 93 when divided by 301, and the two share no factor, so every 301 lines go
        // through all lengths from 0 to 300: 0, 93, 186, 279, 71 and so on. The text comes to
        // about 450 KB.
        const int length = (i * 7919) % 301;
        text += std::string(size_t(length), char('a' + i % 26)) + (i % 11 == 0 ? "\n\n" : "\n");
    }
    return text + "Package: last";
}

TEST(PackageListReader, RunsOfAnyBufferJoinUpToTheWholeList)
{
    FixtureHome lists;
    const std::string text = variedText();
    const FileURL plain = lists.fileWithContents("host_dists_x_main_binary-amd64_Packages", text);
    const FileURL compressed = lists.fileWithContents("host_dists_x_main_binary-amd64_Packages.lz4", lz4Frame(text));
    for (const FileURL& file : {plain, compressed}) {
        // 301 bytes is the longest line with its newline, the smallest buffer here that cuts none.
        // The largest, 1 MiB, holds the whole text.
        for (const qsizetype buffer : {301, 1000, 4096, 65536, 1 << 20}) {
            const ReadList read = readRuns(file, buffer);
            std::string joined;
            for (size_t i = 0; i < read.runs.size(); ++i) {
                EXPECT_TRUE(i + 1 == read.runs.size() || read.runs[i].back() == '\n') << "run " << i << " of " << buffer;
                joined += read.runs[i];
            }
            EXPECT_EQ(read.error, 0);
            EXPECT_TRUE(joined == text) << file.native() << " through " << buffer << " bytes";
        }
    }
}

// A plain list that fits the buffer comes whole in one run marked last, its unended last line
// in it; a longer one marks only its final run. A list that grew after it was opened reads on.
TEST(PackageListReader, OnlyTheRunHoldingTheRestOfAListIsMarkedLast)
{
    FixtureHome lists;
    const std::string text = variedText();
    const FileURL file = lists.fileWithContents("vim.list", text);
    for (const qsizetype buffer : {qsizetype(1000), qsizetype(1) << 20}) {
        PackageListReader reader(PackageListReader::listSizeLimit, buffer);
        reader.open(file);
        std::string joined;
        std::vector<bool> marks;
        // The loop does not call next() after a run marked last, so the joined text is complete
        // only if the mark was true.
        for (QByteArrayView run = reader.next(); !run.isEmpty(); run = reader.gaveLastRun() ? QByteArrayView() : reader.next()) {
            joined.append(run.data(), size_t(run.size()));
            marks.push_back(reader.gaveLastRun());
        }
        ASSERT_FALSE(marks.empty());
        EXPECT_TRUE(marks.back()) << buffer;
        EXPECT_EQ(std::count(marks.begin(), marks.end(), true), 1) << buffer;
        // The text fits only the 1 MiB buffer, which must give a single run; 1000 bytes must give
        // several.
        EXPECT_EQ(marks.size() == 1, buffer > qsizetype(text.size())) << buffer;
        EXPECT_TRUE(joined == text) << buffer;
    }

    PackageListReader reader;
    reader.open(file);
    // The stream is a temporary: it is closed, and its bytes are in the file, at the end of this
    // statement, after open() but before the first next(). A mark that relied on the size at
    // opening would lose them.
    std::ofstream(file.native(), std::ios::app) << "\n/usr/bin/added";
    std::string joined;
    for (QByteArrayView run = reader.next(); !run.isEmpty(); run = reader.gaveLastRun() ? QByteArrayView() : reader.next())
        joined.append(run.data(), size_t(run.size()));
    EXPECT_TRUE(joined == text + "\n/usr/bin/added");
}

// The long line stands once in the middle and once at the end without a newline. "Version: 1" must
// follow the first as a line of its own, with none of the cut-off rest before it.
TEST(PackageListReader, ALineLongerThanTheBufferIsCutAndItsRestPassedOver)
{
    FixtureHome lists;
    const std::string longLine = "Provides: " + std::string(100, 'x');
    const std::string text = "Package: a\n" + longLine + "\nVersion: 1\n" + longLine;
    // The long line has 110 bytes, and a buffer of 32 keeps "Provides: " and 22 of its 100 x's.
    const std::vector<std::string> expected = {"Package: a", longLine.substr(0, 32), "Version: 1", longLine.substr(0, 32)};
    const FileURL plain = lists.fileWithContents("host_._Packages", text);
    const FileURL compressed = lists.fileWithContents("host_._Packages.lz4", lz4Frame(text));
    for (const FileURL& file : {plain, compressed}) {
        const ReadList read = readRuns(file, 32);
        EXPECT_EQ(linesOf(read.runs), expected) << file.native();
        // A cut line is no failure.
        EXPECT_EQ(read.error, 0);
    }
}

// Only the frame cut in half gives any runs before its error; the other cases fail with nothing
// read. The name's ending decides how a list is read: plain text under ".lz4" is EILSEQ, and so is
// an empty file.
TEST(PackageListReader, FailuresAreToldAfterTheLinesReadWell)
{
    FixtureHome lists;
    const std::string text = variedText();
    const std::string frame = lz4Frame(text);
    lists.fileWithContents("real_Packages", text);
    lists.symlink("link_Packages", lists.native("real_Packages"));
    lists.folder("folder_Packages");
    lists.fileWithContents("empty_Packages.lz4", "");
    lists.fileWithContents("plain_Packages.lz4", "Package: a\n");
    lists.fileWithContents("cut_Packages.lz4", frame.substr(0, frame.size() / 2));
    // One byte over the limit, sparse so that it takes hardly any disk space.
    lists.sparseFile("huge_Packages", PackageListReader::listSizeLimit + 1);
    const struct {
        const char* name;
        int error;
    } cases[] = {
        {"missing_Packages", ENOENT},   {"link_Packages", ELOOP},       {"folder_Packages", EINVAL},
        {"empty_Packages.lz4", EILSEQ}, {"plain_Packages.lz4", EILSEQ}, {"cut_Packages.lz4", EILSEQ},
        {"huge_Packages", EFBIG},
    };
    // One reader for them all: a list starts afresh after any failure of the one before.
    const FileURL whole = lists.fileWithContents("whole_Packages.lz4", frame);
    PackageListReader reader(PackageListReader::listSizeLimit, 4096);
    for (const auto& c : cases) {
        const ReadList read = readRuns(reader, lists.url(c.name));
        EXPECT_EQ(read.error, c.error) << c.name;
        if (std::string(c.name) == "cut_Packages.lz4") {
            ASSERT_FALSE(read.runs.empty());
            // A run may end anywhere in the text, so it is compared with as much of the beginning
            // as it holds.
            EXPECT_EQ(read.runs.front(), text.substr(0, read.runs.front().size())) << "the frame's first blocks";
        } else {
            EXPECT_TRUE(read.runs.empty()) << c.name;
        }
        std::string joined;
        // The temporary result lives until the loop ends, because the range is bound to a member
        // of it.
        for (const std::string& run : readRuns(reader, whole).runs)
            joined += run;
        EXPECT_TRUE(joined == text) << "after " << c.name;
    }
    EXPECT_EQ(PackageListReader().next().size(), 0) << "no list opened";
}

} // namespace
