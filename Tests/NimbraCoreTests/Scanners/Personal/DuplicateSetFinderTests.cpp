#include "NimbraCore/Scanners/Personal/DuplicateSetFinder.h"

#include "TestSupport/FixtureHome.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


namespace {

using DuplicateSetFinder::identicalSets;

// `size` bytes of a pattern that never repeats within a chunk, with byte `at` changed when given.
std::string fileContent(size_t size, std::optional<size_t> at = std::nullopt, char mark = 0)
{
    std::string text(size, '\0');
    std::uint32_t state = 12345;
    for (char& byte : text) {
        state = state * 1103515245 + 12345;
        byte = char(state >> 24);
    }
    if (at)
        text[*at] = char(text[*at] ^ (mark ? mark : 1));
    return text;
}

QString sha256OfText(const std::string& bytes)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())), QCryptographicHash::Sha256).toHex());
}

using Listed = const PersonalFileTable::Entry*;

class DuplicateSetFinderTest : public ::testing::Test {
protected:
    // Writes the file and lists it as the walk would.
    Listed listed(const QString& name, const std::string& bytes)
    {
        const FileURL url = fixture.fileWithContents(name, bytes);
        struct stat st {};
        EXPECT_EQ(::lstat(url.c_str(), &st), 0);
        table.add(url.deletingLastComponent(),
                  {{url.lastComponentNative(), std::int64_t(st.st_size), std::int64_t(st.st_blocks) * 512, QDateTime(),
                    std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), st.st_nlink > 1}},
                  false);
        return &table[table.size() - 1];
    }

    std::vector<DuplicateSetFinder::IdenticalSet> setsOf(const std::vector<Listed>& group,
                                                         const DuplicateSetFinder::CancelCheck& isCancelled = {})
    {
        return identicalSets(DuplicateSetFinder::ListedFiles(table), group, isCancelled);
    }

    // Each set as its file names and its hash in hexadecimal.
    std::vector<std::pair<QStringList, QString>> described(const std::vector<DuplicateSetFinder::IdenticalSet>& sets) const
    {
        std::vector<std::pair<QStringList, QString>> out;
        for (const auto& set : sets) {
            QStringList names;
            for (Listed file : set.files)
                names << QString::fromStdString(std::string(table.name(*file)));
            out.emplace_back(names, DuplicateFileHasher::hexString(set.sha256));
        }
        return out;
    }

    // Of four copies listed in folder, one grows and one is replaced by another file with the same
    // content before the comparison: only the two untouched ones make a set.
    void expectChangedFilesLeave(const QString& folder, const std::string& same);

    FixtureHome fixture;
    PersonalFileTable table;
};

TEST_F(DuplicateSetFinderTest, SetsHoldOnlyIdenticalContentWhereverTheCopiesDiffer)
{
    struct Case {
        const char* name;
        size_t size;
    };
    // Files are compared by their heads (a file of one block whole), then short ones by the rest,
    // longer ones by their tails and then side by side in chunks; 3 MiB files take several chunks.
    for (const Case& c : {Case{"one block", 3000}, Case{"head, then the rest", 20000},
                          Case{"head, tail, then the middle", 40000}, Case{"a few chunks", 3 << 20}}) {
        SCOPED_TRACE(c.name);
        table = PersonalFileTable();
        const std::string a = fileContent(c.size);
        const std::string b = fileContent(c.size, 0);
        const std::vector<Listed> group{
            listed(QStringLiteral("%1/first-differs").arg(c.name), b),
            listed(QStringLiteral("%1/a1").arg(c.name), a),
            listed(QStringLiteral("%1/middle-differs").arg(c.name), fileContent(c.size, c.size / 2)),
            listed(QStringLiteral("%1/last-differs").arg(c.name), fileContent(c.size, c.size - 1)),
            listed(QStringLiteral("%1/a2").arg(c.name), a),
            listed(QStringLiteral("%1/b2").arg(c.name), b),
            listed(QStringLiteral("%1/a3").arg(c.name), a),
        };
        const auto sets = described(setsOf(group));
        ASSERT_EQ(sets.size(), 2u) << "sets in the order of their first file";
        EXPECT_EQ(sets[0], (std::pair{QStringList{"first-differs", "b2"}, sha256OfText(b)}));
        EXPECT_EQ(sets[1], (std::pair{QStringList{"a1", "a2", "a3"}, sha256OfText(a)}));
    }
}

TEST_F(DuplicateSetFinderTest, SetsThatPartInTheMiddleEachKeepTheirOwnHash)
{
    const size_t size = 2 << 20;
    const std::string x = fileContent(size, size / 2, 'x');
    const std::string y = fileContent(size, size / 2, 'y');
    const std::vector<Listed> group{listed("x1", x), listed("y1", y), listed("x2", x),
                                                        listed("y2", y)};
    const auto sets = described(setsOf(group));
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0], (std::pair{QStringList{"x1", "x2"}, sha256OfText(x)}));
    EXPECT_EQ(sets[1], (std::pair{QStringList{"y1", "y2"}, sha256OfText(y)}));
}

TEST_F(DuplicateSetFinderTest, ManyFilesWithTheSameEndsAreComparedWithFewDescriptorsOpen)
{
    std::vector<Listed> group;
    const size_t count = DuplicateSetFinder::maxOpenFiles + 6;
    for (size_t i = 0; i < count; ++i)
        group.push_back(listed(QStringLiteral("f%1").arg(i), fileContent(40000, i < 4 ? 20000 : 20000 + i)));
    const auto sets = described(setsOf(group));
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0], (std::pair{QStringList{"f0", "f1", "f2", "f3"}, sha256OfText(fileContent(40000, 20000))}));
}

// Beyond maxHeadsHeld files the heads are kept as keys: files whose heads agree but that differ
// further on still part, and identical ones are still found.
TEST_F(DuplicateSetFinderTest, AGroupTooLargeToHoldItsHeadsStillComparesEveryByte)
{
    std::vector<Listed> group;
    const size_t size = 40000;
    for (size_t i = 0; i <= DuplicateSetFinder::maxHeadsHeld; ++i) {
        const bool sameHead = i < 6;
        const bool identical = i < 3;
        std::string content = fileContent(size, identical ? std::nullopt : std::optional(sameHead ? size / 2 : 0),
                                          char(sameHead ? i : i % 251 + 1));
        if (!sameHead)
            content[1] = char(i / 251);
        group.push_back(listed(QStringLiteral("f%1").arg(i), content));
    }
    const auto sets = described(setsOf(group));
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0], (std::pair{QStringList{"f0", "f1", "f2"}, sha256OfText(fileContent(size))}));
}

TEST_F(DuplicateSetFinderTest, FilesChangedSinceTheyWereListedLeaveTheComparison)
{
    // A file of one block is read whole in one go, a short one by its head and then the rest, a
    // long one by its head, its tail and then side by side.
    for (const size_t size : {size_t(3000), size_t(5000), size_t(100000)}) {
        SCOPED_TRACE(size);
        table = PersonalFileTable();
        expectChangedFilesLeave(QString::number(size), fileContent(size));
    }
}

void DuplicateSetFinderTest::expectChangedFilesLeave(const QString& folder, const std::string& same)
{
    const std::vector<Listed> group{listed(folder + "/kept", same), listed(folder + "/grown", same),
                                                        listed(folder + "/replaced", same), listed(folder + "/other", same)};
    {
        const int fd = ::open(table.url(*group[1]).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "!", 1), 1);
        ::close(fd);
    }
    // Same content and length, another file: made while the listed one still exists, so that its
    // inode cannot be the listed one's.
    const FileURL replacement = fixture.fileWithContents(folder + "/replacement", same);
    ASSERT_EQ(::rename(replacement.c_str(), table.url(*group[2]).c_str()), 0);
    const auto sets = described(setsOf(group));
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].first, (QStringList{"kept", "other"}));
}

TEST_F(DuplicateSetFinderTest, CancellationGivesNoSets)
{
    const std::vector<Listed> group{listed("a", fileContent(3 << 20)), listed("b", fileContent(3 << 20))};
    int polls = 0;
    EXPECT_TRUE(setsOf(group, [&] { return ++polls > 3; }).empty()) << "cancelled between chunks";
    EXPECT_TRUE(setsOf(group, [] { return true; }).empty());
}

} // namespace
