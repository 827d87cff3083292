/*
 * Runs the duplicate scan and the removal that follows it against real files in a temporary home.
 * A typical test writes files with set contents and times, calls scan() for the offered copies,
 * changes something on disk, passes the offers to clean(), then checks the outcomes and what is
 * left. The order matters, because clean() finds the kept copy through the offer's id, which holds
 * for the latest scan. Tests on mounts run scan and checks inside a private mount namespace and
 * report back as text. Others call the hashing, ordering and pair check directly, to reach cases
 * that a scan would not offer.
 */
#include "NimbraCoreTests/Scanners/Personal/PersonalCleanerTestSupport.h"

#include "NimbraCore/Scanners/Personal/DuplicateFileCleaner.h"
#include "NimbraCore/Scanners/Personal/DuplicateFileHasher.h"
#include "NimbraCore/Scanners/Personal/PersonalFileTable.h"

#include "TestSupport/PrivateMountNamespace.h"

#include <QCryptographicHash>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sys/time.h>
#include <memory>

namespace {

// One text covers the refusals tested here: an edited, missing or linked kept copy, an offer from
// an earlier scan, a kept copy the policy refuses. A test that expects it therefore cannot tell
// these causes apart and has to set up just one of them.
const QString changedMessage = QStringLiteral("Original copy changed or missing; skipped to prevent data loss.");
// Ages are offsets from a fixed base, so which copy is older never depends on the day the tests
// run.
constexpr std::time_t year = 365 * 86400;
constexpr std::time_t base = 1'600'000'000;

// `size` bytes of a repeating pattern, with byte `at` changed to `mark` when given.
std::string markedContent(size_t size, std::optional<size_t> at = std::nullopt, char mark = '#')
{
    // The step of 7 shares no factor with 26, so the pattern runs through all 26 letters before it
    // repeats: a, h, o, v, c and so on. It holds lowercase letters only, so a mark such as '#' or
    // '1' always makes a real difference.
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = char('a' + (i * 7) % 26);
    // The position must be below the size, as the write is not checked. Two texts of one size with
    // different marks at the same place differ in exactly that byte.
    if (at)
        text[*at] = mark;
    return text;
}

// Qt's own digest serves as the reference, so the hasher's results are compared with a separate
// computation. toHex() gives lowercase digits, and the comparison is exact.
QString sha256OfBytes(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

class DuplicateFileCleanerTest : public CleanerTest {
protected:
    // The minimum defaults to one byte so that tests can use files of a few kilobytes. Removals to
    // the trash go through fakeTrash, which lets a test read in `trashed` what was sent there.
    DuplicateFileCleaner cleaner(std::int64_t minimumBytes = 1)
    {
        return DuplicateFileCleaner(home, minimumBytes, std::nullopt, fakeTrash);
    }

    FileURL copy(const QString& homeRelative, const std::string& bytes, std::time_t modified)
    {
        const FileURL url = fixture.fileWithContents(rel(homeRelative), bytes);
        // The time is set after the contents, since writing would renew it and the age order
        // between copies would be lost.
        fixture.setModified(rel(homeRelative), modified);
        return url;
    }

    // Rewrites the file in place: O_TRUNC without O_CREAT keeps the inode and fails if the file is
    // gone. The ASSERT lines leave only this helper, so after a failure the calling test still
    // runs on.
    void overwrite(const FileURL& url, const std::string& bytes)
    {
        const int fd = ::open(url.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        ::close(fd);
    }

    // Scans a kept copy and one duplicate; returns the duplicate's candidate.
    CleanupCandidate scanPair(DuplicateFileCleaner& subject)
    {
        // The kept copy is older by a year, which decides the choice before path length or text
        // order can. Both members are set here, and the lambdas and checks that use them depend on
        // this call having been made.
        kept = copy("Documents/kept.bin", markedContent(20000), base);
        duplicate = copy("Desktop/copy.bin", markedContent(20000), base + year);
        const CleanupCategorySummary summary = subject.scan();
        EXPECT_EQ(summary.candidates.size(), 1u);
        // A function that returns a value cannot use ASSERT, so a wrong count is recorded and the
        // empty case is handled here; front() on an empty list would be undefined behaviour.
        return summary.candidates.empty() ? CleanupCandidate{} : summary.candidates.front();
    }

    // Looks at `duplicate`, so a test that does not go through scanPair() has to set that member
    // first. The empty trash is checked as well, because a file moved there would not show up as
    // reclaimed bytes.
    void expectSkippedAndBothKept(DuplicateFileCleaner& subject, const CleanupCandidate& item, bool permanently = true)
    {
        const auto outcomes = subject.clean({item}, permanently);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].status, OutcomeStatus::skipped);
        EXPECT_EQ(outcomes[0].message, changedMessage);
        EXPECT_EQ(outcomes[0].reclaimedBytes, 0);
        EXPECT_TRUE(exists(duplicate));
        EXPECT_TRUE(trashed.empty());
    }

    FileURL kept;
    FileURL duplicate;
};

} // namespace

TEST_F(DuplicateFileCleanerTest, TheOldestCopyStaysAndTheOthersAreOffered)
{
    copy("Documents/2021.bin", markedContent(30000), base + 2 * year);
    copy("Documents/2020.bin", markedContent(30000), base + year);
    copy("Desktop/2019.bin", markedContent(30000), base);
    copy("Videos/small-a", markedContent(9000), base);
    copy("Videos/small-b", markedContent(9000), base + year);
    // Same length as the three copies, and its one different byte at 15000 lies outside the first
    // and last 4096 bytes (the tail starts at 25904). Its partial hash therefore matches theirs,
    // and only the full hash keeps it out of the set.
    copy("Pictures/unique.bin", markedContent(30000, 15000), base);

    const CleanupCategorySummary summary = cleaner().scan();
    EXPECT_EQ(summary.kind, CleanupCategoryKind::duplicateFiles);
    EXPECT_EQ(summary.title, "Duplicate Files");
    EXPECT_TRUE(summary.warnings.isEmpty());
    // The 30000-byte copies come before the 9000-byte one. 2019.bin and small-a are the oldest of
    // their sets, so they are kept and do not appear.
    EXPECT_EQ(names(summary), (QStringList{"2020.bin", "2021.bin", "small-b"})) << "largest first, then by path";
    for (const CleanupCandidate& c : summary.candidates) {
        EXPECT_EQ(c.category, CleanupCategoryKind::duplicateFiles);
        EXPECT_EQ(c.safety, SafetyLevel::caution);
        EXPECT_FALSE(c.isSelectedByDefault);
        EXPECT_EQ(c.deletionMethod, DeletionMethod::trash);
        EXPECT_EQ(c.warningNote, QStringLiteral("Identical content (SHA-256 verified). Original copy is kept."));
        EXPECT_EQ(c.allocatedBytes, FixtureHome::allocatedBytes(c.url));
    }
    EXPECT_EQ(named(summary, "2020.bin")->subtitle, "Duplicate of ~/Desktop/2019.bin");
    EXPECT_EQ(named(summary, "2021.bin")->subtitle, "Duplicate of ~/Desktop/2019.bin");
    EXPECT_EQ(named(summary, "small-b")->subtitle, "Duplicate of ~/Videos/small-a");
}

// Copies of one size come in the text order of their paths' composed forms: a name written with a
// combining accent ("e" and U+0301) sorts as the single letter "é" (U+00E9), after "f", and an
// ASCII path keeps its place among them.
TEST_F(DuplicateFileCleanerTest, CopiesOfOneSizeComeInTheOrderOfTheirComposedPaths)
{
    const QString decomposed = QStringLiteral("e") + QChar(0x0301) + QStringLiteral(".bin");
    copy("Desktop/kept.bin", markedContent(6000), base);
    copy("Documents/f.bin", markedContent(6000), base + year);
    copy("Documents/" + decomposed, markedContent(6000), base + year);
    copy("Documents/d.bin", markedContent(6000), base + year);
    // By raw code points the decomposed name would fall between d and f, as it begins with a plain
    // "e" (U+0065). Composed, it begins with U+00E9, which is above "f" (U+0066), so it comes
    // last.
    EXPECT_EQ(names(cleaner().scan()), (QStringList{"d.bin", "f.bin", decomposed}));
}

TEST_F(DuplicateFileCleanerTest, FilesThatShareTheirEndsButNotTheirMiddleAreNoDuplicates)
{
    // A 50000-byte file has its two hashed ends at 0 to 4095 and from 45904 on, so a mark at 25000
    // is in neither. In the 500-byte files below, the mark at 250 is already seen by the partial
    // hash.
    copy("Documents/a.bin", markedContent(50000, 25000, '1'), base);
    copy("Documents/b.bin", markedContent(50000, 25000, '2'), base);
    copy("Documents/c.bin", markedContent(500, 250, '1'), base);
    copy("Documents/d.bin", markedContent(500, 250, '2'), base);
    EXPECT_TRUE(cleaner().scan().candidates.empty());

    using DuplicateFileHasher::partialHash;
    // Equal partial hashes for two different files show that the partial hash merely narrows the
    // field: the scan above offered nothing because the full contents were compared.
    EXPECT_EQ(partialHash(at("Documents/a.bin"), 50000), partialHash(at("Documents/b.bin"), 50000));
    EXPECT_NE(partialHash(at("Documents/c.bin"), 500), partialHash(at("Documents/d.bin"), 500))
        << "short files are hashed whole";
}

TEST_F(DuplicateFileCleanerTest, SmallFilesAndHardLinksAreNeverPaired)
{
    // One byte under the minimum of 1000 passed below. The linked pair has 5000 bytes, well above
    // it, so there it is the shared inode and not the size that rules out a pair.
    copy("Documents/tiny-a", markedContent(999), base);
    copy("Documents/tiny-b", markedContent(999), base + 1);
    copy("Documents/original.bin", markedContent(5000), base);
    fixture.hardLink(rel("Desktop/linked.bin"), rel("Documents/original.bin"));
    EXPECT_TRUE(cleaner(1000).scan().candidates.empty());
}

// The walk records only the identities of files with several names, so a file that gained one
// while the walk ran may come under both; the comparison still never pairs the file with itself.
TEST_F(DuplicateFileCleanerTest, AFileListedUnderTwoNamesIsNeverItsOwnDuplicate)
{
    const FileURL original = copy("Documents/original.bin", markedContent(5000), base);
    copy("Documents/copy.bin", markedContent(5000), base + year);
    const FileURL linked = fixture.hardLink(rel("Desktop/linked.bin"), rel("Documents/original.bin"));
    // Builds the entry a walk would record, but lets the caller state whether the file has other
    // names. That makes it possible to play a link that appears halfway through the walk, which
    // real timing could not do reliably.
    const auto listed = [](const FileURL& url, bool hasOtherNames) {
        struct stat st {};
        EXPECT_EQ(::lstat(url.c_str(), &st), 0);
        return PersonalFileWalker::ListedFile{url.lastComponentNative(), std::int64_t(st.st_size),
                                              std::int64_t(st.st_blocks) * 512,
                                              QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec, Qt::UTC),
                                              std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), hasOtherNames};
    };
    const auto table = std::make_shared<PersonalFileTable>();
    // The original is entered as having a single name although the link already exists, as if
    // Documents had been read before the link was made. Desktop then lists the same device and
    // inode with other names.
    table->add(at("Documents"), {listed(original, false), listed(at("Documents/copy.bin"), false)}, false);
    table->add(at("Desktop"), {listed(linked, true)}, false);

    const auto result = DuplicateFileCleaner::deduplicate({table, PersonalFileWalker::Options{}, {}}, home, MountViews(), {});
    // Three entries of equal content stand for two files, so one offer is right. Two would mean
    // that a name of the original had been offered against the other name.
    EXPECT_EQ(result.candidates.size(), 1u);
    for (const CleanupCandidate& candidate : result.candidates) {
        EXPECT_EQ(candidate.url, at("Documents/copy.bin"));
        ASSERT_TRUE(result.anchors.find(candidate.id));
        // Both names of the original share one modification time, and the link's path is the
        // shorter, yet the anchor is expected to be the name in Documents, which was added to the
        // table first.
        EXPECT_EQ(result.anchors.find(candidate.id)->url, original);
    }
}

// A file written after the fork, with its modification time, without the fixture's helpers (not
// safe in a forked test process).
bool writtenInChild(const FileURL& url, const std::string& content, std::time_t modified)
{
    const int fd = ::open(url.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A short write counts as a failure too, since a truncated file would have another length and
    // silently drop out of its set.
    const bool written = fd >= 0 && ::write(fd, content.data(), content.size()) == ssize_t(content.size());
    if (fd >= 0)
        ::close(fd);
    // The first entry is the access time, the second the modification time. They are set after the
    // file is closed, because the write itself renews the modification time.
    const struct timeval times[2] = {{modified, 0}, {modified, 0}};
    return written && ::utimes(url.c_str(), times) == 0;
}

// The kept copy is one that stays. A tmpfs mounted in the Documents folder holds the oldest and
// shortest copy of a file (as `cp -p` keeps the time, an older one only makes it plainer): the copy
// on the home's volume is kept, the one on the tmpfs offered with the place it is mounted at.
// Where no copy lies on the home's volume, each volume keeps one of its own, and a copy alone on
// its volume is not offered.
TEST_F(DuplicateFileCleanerTest, TheKeptCopyLiesOnTheHomesVolumeOrOnTheCopysOwn)
{
    const FileURL original = copy("Documents/photo.raw", markedContent(300000), base + year);
    // The mount points are made before run(), as the fixture's helpers are not to be used in the
    // forked process.
    const FileURL ram = fixture.folder(rel("Documents/r"));
    const FileURL stick = fixture.folder(rel("Music/s"));
    const std::string photo = markedContent(300000);
    const std::string song = markedContent(200000, 100);
    // Failed checks in a forked process do not reach the parent's test result, so the body returns
    // a text naming the step that went wrong and the parent compares it. If no answer comes back
    // at all, the test is skipped.
    const auto answer = PrivateMountNamespace::run([&]() -> std::string {
        if (!PrivateMountNamespace::mountSmallVolume(ram) || !PrivateMountNamespace::mountSmallVolume(stick))
            return "tmpfs refused";
        // The song has no copy on the home's volume. c.ogg is the oldest but alone on its tmpfs,
        // so it is neither offered nor kept for the others; on the second tmpfs a.ogg is older
        // than b.ogg by ten seconds and is kept.
        if (!writtenInChild(ram.appending("p.raw"), photo, base) || !writtenInChild(ram.appending("c.ogg"), song, base)
            || !writtenInChild(stick.appending("a.ogg"), song, base + 10)
            || !writtenInChild(stick.appending("b.ogg"), song, base + 20))
            return "cannot write on the tmpfs";
        DuplicateFileCleaner subject(home, 1, std::nullopt, fakeTrash);
        // The scan has to run in here, because the mounts exist only inside the private namespace.
        const CleanupCategorySummary summary = subject.scan();
        std::string offered;
        for (const CleanupCandidate& c : summary.candidates)
            offered += c.subtitle.toStdString() + " <- " + c.displayName.toStdString() + "; ";
        if (offered != "Duplicate of ~/Documents/photo.raw <- p.raw; Duplicate of ~/Music/s/a.ogg <- b.ogg; ")
            return "offered " + offered;
        // The photo is 300000 bytes and the song 200000, so with the largest first the front offer
        // is p.raw, the one that lies on the other volume.
        const QString note = summary.candidates.front().warningNote.value_or(QString());
        if (note != QStringLiteral("Identical content (SHA-256 verified). Original copy is kept.\nThis copy lies on "
                                   "another volume than your home folder, mounted at ~/Documents/r."))
            return "the note does not name the volume: " + note.toStdString();
        return {};
    });
    if (!answer)
        GTEST_SKIP() << PrivateMountNamespace::unavailable;
    EXPECT_EQ(*answer, "");
    EXPECT_TRUE(exists(original));
}

// What a scan offered, as "<kept copy> <- <offered copy>" lines.
std::string offersOf(const CleanupCategorySummary& summary)
{
    std::string offered;
    for (const CleanupCandidate& c : summary.candidates)
        offered += c.subtitle.toStdString() + " <- " + c.url.lastComponent().toStdString() + "; ";
    return offered;
}

// One file seen through another mount is still one file. A photo bind-mounted on another name
// keeps its device and inode; a view of its folder, as bindfs makes one, shows it under a device and
// inode of its own (here a small volume holding the same bytes, which the mount table calls a FUSE
// view of the photo's folder); a FUSE mount whose source is no folder (sshfs) may show any file.
// None of them is offered as a copy of the photo, nor the photo of them; a real copy still is, and
// so are two copies that both lie in the mount that cannot be told. Removing such a pair is refused
// too, however the offer came about.
TEST_F(DuplicateFileCleanerTest, AFileSeenThroughAnotherMountIsNeverItsOwnCopy)
{
    const std::string photo = markedContent(300000);
    const std::string song = markedContent(200000, 7);
    const FileURL original = copy("Documents/family/photo.raw", photo, base);
    copy("Pictures/photo-copy.raw", photo, base + year);
    // A file can be bind-mounted only onto an existing file, so an empty one is made as the
    // target. Its own contents are hidden while the mount is in place.
    const FileURL alias = copy("Desktop/photo-alias.raw", "", base);
    const FileURL music = copy("Music/song.ogg", song, base);
    const FileURL view = fixture.folder(rel("Desktop/family-view"));
    const FileURL remote = fixture.folder(rel("Music/remote"));
    const auto answer = PrivateMountNamespace::run([&]() -> std::string {
        if (!PrivateMountNamespace::bindMount(original, alias) || !PrivateMountNamespace::mountSmallVolume(view)
            || !PrivateMountNamespace::mountSmallVolume(remote))
            return "mount refused";
        // The song outside and the one in the remote mount have the same bytes and time, so only
        // the mount can be the reason they are not paired. a.bin and b.bin lie in the mount
        // together and differ by a second, which settles that a.bin is kept.
        if (!writtenInChild(view.appending("photo.raw"), photo, base) || !writtenInChild(remote.appending("song.ogg"), song, base)
            || !writtenInChild(remote.appending("a.bin"), std::string(5000, 'a'), base)
            || !writtenInChild(remote.appending("b.bin"), std::string(5000, 'a'), base + 1))
            return "cannot write on the small volumes";
        // Starts from the live mount table, so the ids, devices and mount points are real, and
        // changes only the records of the two small volumes. Without this they would appear as
        // ordinary volumes, and their files would count as true copies.
        const DuplicateFileCleaner::MountReader mounts = [&] {
            std::vector<MountBoundary::MountRecord> table = MountBoundary::records(MountBoundary::liveMountinfo().value_or(""));
            for (MountBoundary::MountRecord& mount : table) {
                // The source given is the folder that holds the photo, which is what marks this
                // mount as a second view of it. The device stays that of the small volume, so
                // comparing device and inode alone would not reveal the link.
                if (mount.point == view.native())
                    mount = {mount.id, mount.device, "/", mount.point, "fuse", original.deletingLastComponent().native()};
                else if (mount.point == remote.native())
                    mount = {mount.id, mount.device, "/", mount.point, "fuse.sshfs", "me@host:/music"};
            }
            return MountViews(std::move(table));
        };
        DuplicateFileCleaner subject(home, 1, std::nullopt, fakeTrash, {}, mounts);
        const std::string offered = offersOf(subject.scan());
        if (offered != "Duplicate of ~/Documents/family/photo.raw <- photo-copy.raw; Duplicate of ~/Music/remote/a.bin <- b.bin; ")
            return "offered " + offered;
        const MountViews views = mounts();
        // Anchors built by hand go straight to the pair check and bypass the scan, which would
        // never have offered these pairs. Length and digest are the true ones, so a refusal cannot
        // come from the contents.
        const DuplicateFileCleaner::OriginalAnchor photoAnchor{original, 300000, *DuplicateFileHasher::fullHash(original, 300000)};
        const DuplicateFileCleaner::OriginalAnchor songAnchor{music, 200000, *DuplicateFileHasher::fullHash(music, 200000)};
        // The control case: the same anchor accepts a genuine copy, so the refusals that follow
        // are due to the mounts and not to a faulty anchor.
        if (!DuplicateFileCleaner::verifyDuplicatePair(at("Pictures/photo-copy.raw"), photoAnchor, home, views))
            return "the real copy does not verify";
        if (DuplicateFileCleaner::verifyDuplicatePair(view.appending("photo.raw"), photoAnchor, home, views)
            || DuplicateFileCleaner::verifyDuplicatePair(alias, photoAnchor, home, views))
            return "the photo verifies as its own copy";
        if (DuplicateFileCleaner::verifyDuplicatePair(remote.appending("song.ogg"), songAnchor, home, views))
            return "a file of the untold mount verifies as a copy of one outside it";
        return {};
    });
    if (!answer)
        GTEST_SKIP() << PrivateMountNamespace::unavailable;
    EXPECT_EQ(*answer, "");
    EXPECT_TRUE(exists(original));
}

// The kept copy is one that no other category's clean takes later: a copy in a project's rebuildable
// folder or an installer in Downloads goes with Project Artifacts or Old Installers, so the copy
// kept lies outside them however old it is. Where every copy lies in such places, one not ticked
// there is kept and the offers say so; where every one is ticked somewhere, none is offered.
TEST_F(DuplicateFileCleanerTest, TheKeptCopyIsOneNoOtherCategoryTakes)
{
    fixture.fileWithContents(rel("Documents/rust/Cargo.toml"), "[package]\n");
    // The text differs from the first Cargo.toml on purpose. With a minimum of one byte, two
    // identical manifests would themselves be a duplicate pair and add an offer that no row
    // expects.
    fixture.fileWithContents(rel("Documents/other/Cargo.toml"), "[package]\nname = \"other\"\n");
    fixture.fileWithContents(rel("Documents/web/package.json"), "{}\n");
    struct Row {
        std::vector<std::pair<const char*, double>> copies; // home-relative path, days since modified
        std::vector<std::string> offers;                     // "<kept> <- <offered>[ + category of the note]"
    };
    // In the first two rows the younger copy is kept because the older one lies where another
    // category takes it. A copy two days old is kept in web/dist but counts as taken in
    // other/target, so age alone does not settle whether a place is ticked.
    const std::vector<Row> rows = {
        {{{"Documents/rust/target/debug/app.bin", 400}, {"Documents/backup/app.bin", 3}},
         {"Duplicate of ~/Documents/backup/app.bin <- app.bin"}},
        {{{"Downloads/tool.deb", 300}, {"Documents/tools/tool.deb", 2}}, {"Duplicate of ~/Documents/tools/tool.deb <- tool.deb"}},
        {{{"Documents/rust/target/b.bin", 50}, {"Documents/web/dist/b.bin", 2}},
         {"Duplicate of ~/Documents/web/dist/b.bin <- b.bin + Project Artifacts"}},
        {{{"Downloads/old/fresh.deb", 60}, {"Downloads/fresh.deb", 1}},
         {"Duplicate of ~/Downloads/fresh.deb <- fresh.deb + Old Installers"}},
        {{{"Documents/rust/target/c.bin", 50}, {"Documents/other/target/c.bin", 2}}, {}},
    };
    std::vector<std::string> expected;
    for (size_t row = 0; row < rows.size(); ++row) {
        for (const auto& [path, days] : rows[row].copies) {
            // Each row has a length of its own, 40000 down to 36000, so one scan can cover all
            // rows without files of different rows forming a set.
            fixture.fileWithContents(rel(path), markedContent(40000 - 1000 * row));
            fixture.setModifiedDaysAgo(rel(path), days);
        }
        expected.insert(expected.end(), rows[row].offers.begin(), rows[row].offers.end());
    }
    const CleanupCategorySummary summary = cleaner().scan();
    std::vector<std::string> offered;
    for (const CleanupCandidate& c : summary.candidates) {
        offered.push_back(c.subtitle.toStdString() + " <- " + c.displayName.toStdString());
        const QString note = c.warningNote.value_or(QString());
        for (const char* category : {"Project Artifacts", "Old Installers"}) {
            // The note carries the category's name only when the kept copy itself lies in such a
            // place, so the first two rows must come out without the suffix.
            if (note.contains(QStringLiteral("the kept copy is in %1, not selected there").arg(QLatin1String(category))))
                offered.back() += std::string(" + ") + category;
        }
    }
    // Both lists are sorted so that the comparison is about which offers are made and not about
    // their order.
    std::sort(offered.begin(), offered.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(offered, expected);
}

TEST_F(DuplicateFileCleanerTest, KeptCopyOrderPrefersOlderThenShorterThenFirstInTextOrder)
{
    // Without a time, modifiedAt is left unset, which stands for a file whose modification time is
    // not known.
    const auto file = [](const char* path, std::optional<std::time_t> modified) {
        ScannedPersonalFile f;
        f.url = FileURL::fromPath(QString::fromUtf8(path));
        if (modified)
            f.modifiedAt = QDateTime::fromSecsSinceEpoch(*modified);
        return f;
    };
    struct Row {
        ScannedPersonalFile first;
        ScannedPersonalFile second;
        bool firstComesFirst;
    };
    // Each row lets one rule decide: the older file wins although its path is longer; at equal
    // times the shorter path wins; at equal length uppercase "B" comes before "a". A file without
    // a time loses to a dated one despite its shorter path, and two undated files fall back to
    // text order.
    const std::vector<Row> rows = {
        {file("/h/zzzzzzzz/new", base + 1), file("/h/a/old", base + 2), true},
        {file("/h/long-name", base), file("/h/short", base), false},
        {file("/h/B", base), file("/h/a", base), true},
        {file("/h/\xc3\xa9", base), file("/h/f", base), false}, // one character either way; é sorts after f
        {file("/h/no-time", std::nullopt), file("/h/timed-and-long", base), false},
        {file("/h/a", std::nullopt), file("/h/b", std::nullopt), true},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(DuplicateFileCleaner::compareOriginals(rows[i].first, rows[i].second), rows[i].firstComesFirst) << i;
        // A sort needs a strict order, in which no element comes before itself; an order that
        // broke this would make std::sort undefined.
        EXPECT_FALSE(DuplicateFileCleaner::compareOriginals(rows[i].first, rows[i].first)) << i;
    }
}

TEST_F(DuplicateFileCleanerTest, ACopyIsRemovedOnlyAfterBothFilesHashAgain)
{
    DuplicateFileCleaner subject = cleaner();
    const CleanupCandidate item = scanPair(subject);
    ASSERT_EQ(item.url, duplicate);

    const auto removed = subject.clean({item}, true);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].status, OutcomeStatus::succeeded);
    EXPECT_EQ(removed[0].reclaimedBytes, item.allocatedBytes);
    EXPECT_FALSE(exists(duplicate));
    EXPECT_TRUE(exists(kept));

    // The first copy is gone for good, so the pair is written and scanned anew; the earlier
    // offer's id would no longer be accepted.
    const CleanupCandidate again = scanPair(subject);
    const auto toTrash = subject.clean({again}, false);
    EXPECT_EQ(toTrash.at(0).status, OutcomeStatus::succeeded);
    // Exactly one entry also shows that the permanent removal above did not pass through the
    // trash.
    EXPECT_EQ(trashed, std::vector<FileURL>{duplicate});
}

// The copies of several sets, of one length and of others, each removed against its own set's kept
// copy, also where the guard refused a copy of an earlier set: a copy checked against another set's
// file would be skipped.
TEST_F(DuplicateFileCleanerTest, EveryCopyIsRemovedAgainstTheKeptCopyOfItsOwnSet)
{
    std::vector<FileURL> keptCopies;
    for (int set = 0; set < 4; ++set) {
        // Sets 0 and 1 share the length 12000 and differ only in their marks, while sets 2 and 3
        // have 9002 and 9003 bytes. This gives both a shared length, where two sets could be mixed
        // up, and lengths that belong to one set.
        const std::string content = markedContent(set < 2 ? 12000 : 9000 + set, std::size_t(set), char('0' + set));
        const QString name = QStringLiteral("set%1").arg(set);
        keptCopies.push_back(copy("Documents/" + name + "-kept", content, base));
        // Even sets get one copy and odd sets two, so the four sets give 1 + 2 + 1 + 2 = 6 offers.
        for (int c = 0; c <= set % 2; ++c)
            copy(QStringLiteral("Desktop/%1-copy%2").arg(name).arg(c), content, base + year);
        // The newest file of each set lies under a path the guard refuses. It becomes a warning,
        // four in all, instead of an offer, and so leaves a gap among the copies that must not
        // shift the later pairings.
        copy("Documents/Other.icloud/" + name, content, base + 2 * year);
    }
    DuplicateFileCleaner subject = cleaner();
    const CleanupCategorySummary summary = subject.scan();
    EXPECT_EQ(summary.warnings.size(), 4);
    ASSERT_EQ(summary.candidates.size(), 6u);
    const auto outcomes = subject.clean(summary.candidates, true);
    ASSERT_EQ(outcomes.size(), 6u);
    for (const CleanupItemOutcome& outcome : outcomes)
        EXPECT_EQ(outcome.status, OutcomeStatus::succeeded) << outcome.url.native() << ": " << outcome.message.value_or(QString()).toStdString();
    for (const FileURL& url : keptCopies)
        EXPECT_TRUE(exists(url)) << url.native();
}

TEST_F(DuplicateFileCleanerTest, AnyChangeToEitherFileSkipsTheCopy)
{
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // The lambdas read `kept` and `duplicate` when they run, so they must be applied after
    // scanPair() has set them. The edits at 10000 and 9000 keep the length and miss both hashed
    // ends, so only a full hash notices them. With the symbolic or hard link the bytes still
    // match, yet removing the copy would destroy the one file left.
    const std::vector<Change> changes = {
        {"kept copy edited", [this] { overwrite(kept, markedContent(20000, 10000)); }},
        {"kept copy deleted", [this] { ::unlink(kept.c_str()); }},
        {"kept copy replaced by a link to the copy",
         [this] {
             ::unlink(kept.c_str());
             ::symlink(duplicate.c_str(), kept.c_str());
         }},
        {"kept copy became a hard link of the copy",
         [this] {
             ::unlink(kept.c_str());
             ::link(duplicate.c_str(), kept.c_str());
         }},
        {"copy edited to another length", [this] { overwrite(duplicate, markedContent(20001)); }},
        {"copy edited in the middle", [this] { overwrite(duplicate, markedContent(20000, 9000)); }},
        {"copy deleted", [this] { ::unlink(duplicate.c_str()); }},
        {"copy replaced by a folder",
         [this] {
             ::unlink(duplicate.c_str());
             fixture.file(rel("Desktop/copy.bin/inside"), 20000);
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // Each change starts from an empty home, so a link or folder left by the previous one
        // cannot shape the next pair. The cleaner is made afterwards, as it takes `home` when it
        // is constructed.
        std::filesystem::remove_all(home.native());
        home = fixture.folder("home");
        DuplicateFileCleaner subject = cleaner();
        const CleanupCandidate item = scanPair(subject);
        change.apply();
        // Taken after the change and before the clean: it selects the expected message, and
        // comparing it again at the end shows that clean() removed nothing.
        const bool copyPresent = exists(duplicate);
        const auto outcomes = subject.clean({item}, true);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].status, OutcomeStatus::skipped);
        // A copy already gone (Large & Old Files took it in the same run) is skipped for that.
        EXPECT_EQ(outcomes[0].message, copyPresent ? changedMessage : QStringLiteral("Already removed."));
        EXPECT_EQ(exists(duplicate), copyPresent);
    }
}

TEST_F(DuplicateFileCleanerTest, TheKeptCopyIsNeverTakenForItsOwnDuplicate)
{
    DuplicateFileCleaner subject = cleaner();
    const CleanupCandidate item = scanPair(subject);
    fixture.symlink(rel("Desktop/alias"), fixture.native(rel("Documents")));
    const DuplicateFileCleaner::OriginalAnchor anchor{kept, 20000, *DuplicateFileHasher::fullHash(kept, 20000)};
    // The true copy is accepted first, so the refusals in the loop are down to the file being the
    // kept one and not to a wrong length or digest.
    ASSERT_TRUE(DuplicateFileCleaner::verifyDuplicatePair(duplicate, anchor, home, MountViews()));
    // Three spellings of one file: the plain path, one with a "." step and one through a linked
    // folder. Comparing path texts would miss the last, whose text differs although it leads to
    // the same inode.
    for (const FileURL& sameFile : {kept, at("Documents/./kept.bin"), at("Desktop/alias/kept.bin")}) {
        EXPECT_FALSE(DuplicateFileCleaner::verifyDuplicatePair(sameFile, anchor, home, MountViews())) << sameFile.native();
    }

    CleanupCandidate forged = item;
    // The id stays valid, so the kept copy is found and the refusal has to come from the pair
    // check rather than from an unknown offer.
    forged.url = at("Desktop/alias/kept.bin");
    const auto outcomes = subject.clean({forged}, true);
    EXPECT_EQ(outcomes.at(0).message, changedMessage);
    EXPECT_TRUE(exists(kept));
}

// The kept copy of an offered one is known by the offer's id until the next scan.
TEST_F(DuplicateFileCleanerTest, OnlyCandidatesOfTheLatestScanCanBeRemoved)
{
    DuplicateFileCleaner subject = cleaner();
    const CleanupCandidate stale = scanPair(subject);
    EXPECT_EQ(subject.originalOf(stale.id), kept);
    EXPECT_EQ(subject.originalOf(QUuid::createUuid()), std::nullopt);
    (void)subject.scan();
    // The files have not changed, but the new scan gives its offers new ids. The old id is
    // therefore unknown, and both ways of removal must refuse it.
    EXPECT_EQ(subject.originalOf(stale.id), std::nullopt);
    expectSkippedAndBothKept(subject, stale);
    expectSkippedAndBothKept(subject, stale, false);
}

TEST_F(DuplicateFileCleanerTest, PolicyRefusalsHideCopiesAndBlockRemovalAgainstARefusedKeptCopy)
{
    // The oldest copy lies under a refused path. It is still chosen as the kept one and causes no
    // warning, while the newest, also under such a path, is reported instead of offered.
    copy("Documents/Export.icloud/kept.bin", markedContent(20000), base);
    copy("Documents/copy.bin", markedContent(20000), base + year);
    copy("Documents/Other.icloud/late.bin", markedContent(20000), base + 2 * year);

    DuplicateFileCleaner subject = cleaner();
    const CleanupCategorySummary summary = subject.scan();
    EXPECT_EQ(names(summary), QStringList{"copy.bin"});
    EXPECT_EQ(named(summary, "copy.bin")->subtitle, "Duplicate of ~/Documents/Export.icloud/kept.bin");
    EXPECT_EQ(summary.warnings,
              QStringList{skippedWarning(at("Documents/Other.icloud/late.bin"), "package-or-cloud-path")});

    duplicate = at("Documents/copy.bin");
    // The files are unchanged and the offer is from the latest scan, so what blocks the removal is
    // the refused path of the kept copy.
    expectSkippedAndBothKept(subject, summary.candidates.front());
}

TEST_F(DuplicateFileCleanerTest, StoppingLeavesNoAnchorsAndNoFurtherOutcomes)
{
    DuplicateFileCleaner subject = cleaner();
    const CleanupCandidate item = scanPair(subject);

    std::stop_source stop;
    // The stop is requested from the first progress report, so the scan has begun and already
    // dropped the earlier anchors when it ends without offers.
    const CleanupCategorySummary stopped = subject.scan([&](const ScanProgressUpdate&) { stop.request_stop(); },
                                                        stop.get_token());
    EXPECT_TRUE(stopped.candidates.empty());
    const auto outcomes = subject.clean({item}, true);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].message, changedMessage) << "the stopped scan dropped the earlier anchors";

    const CleanupCandidate fresh = subject.scan().candidates.at(0);
    // A stop source cannot be reset, so its token is already stopped when clean() starts. The item
    // then gets no outcome at all, which differs from a skipped one.
    EXPECT_TRUE(subject.clean({fresh}, true, stop.get_token()).empty());
    EXPECT_TRUE(exists(duplicate));
}

TEST_F(DuplicateFileCleanerTest, ComparisonProgressCountsFilesOfSharedLengths)
{
    copy("Documents/a", markedContent(5000), base);
    copy("Documents/b", markedContent(5000), base);
    // No other file has this length, so it needs no comparison and is left out of the count: the
    // total is 2, not 3.
    copy("Documents/lonely", markedContent(7000), base);
    std::vector<ScanProgressUpdate> comparing;
    (void)cleaner().scan([&](const ScanProgressUpdate& u) {
        if (u.phase == QLatin1String("Comparing duplicate candidates"))
            comparing.push_back(u);
    });
    ASSERT_FALSE(comparing.empty());
    // Strictly rising counts mean that no file is reported twice in this phase.
    for (size_t i = 1; i < comparing.size(); ++i)
        EXPECT_GT(comparing[i].completedItems, comparing[i - 1].completedItems);
    EXPECT_EQ(comparing.back().completedItems, 2);
    EXPECT_EQ(comparing.back().totalItems, 2);
    EXPECT_TRUE(comparing.back().currentPath->startsWith("~/Documents/"));
}

TEST_F(DuplicateFileCleanerTest, HashesFollowTheirDefinitions)
{
    using namespace DuplicateFileHasher;
    const std::string big = markedContent(20000, 10000);
    const FileURL bigFile = fixture.fileWithContents("big", big);
    const FileURL empty = fixture.fileWithContents("empty", "");
    const FileURL small = fixture.fileWithContents("small", markedContent(8192));

    // For a file longer than both ends together, the partial hash covers the first 4096 bytes, the
    // last 4096 and then the length.
    QByteArray edges = QByteArray::fromStdString(big.substr(0, 4096) + big.substr(20000 - 4096));
    // The length is appended as eight bytes, lowest first: 20000 is 78 * 256 + 32, so the bytes
    // are 32, 78 and six zeros.
    const char length[8] = {char(20000 & 0xff), char(20000 >> 8), 0, 0, 0, 0, 0, 0};
    edges.append(length, 8);
    EXPECT_EQ(hexString(*partialHash(bigFile, 20000)), sha256OfBytes(edges));
    EXPECT_EQ(hexString(*fullHash(bigFile, 20000)), sha256OfBytes(QByteArray::fromStdString(big)));
    // 8192 is exactly two ends of 4096 bytes. At this length the file is hashed whole and no
    // length is appended, so the result is the plain SHA-256 of the contents.
    EXPECT_EQ(hexString(*partialHash(small, 8192)), sha256OfBytes(QByteArray::fromStdString(markedContent(8192))));
    EXPECT_EQ(hexString(*partialHash(empty, 0)), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    fixture.symlink("link", bigFile.native());
    fixture.folder("folder");
    // The link leads to a file of the right length, so it is refused for being a link.
    EXPECT_FALSE(openVerifiedFile(fixture.url("link"), 20000));
    // Many file systems report 4096 as the length of a folder, so a check of the length alone
    // could let it through.
    EXPECT_FALSE(openVerifiedFile(fixture.url("folder"), 4096));
    EXPECT_FALSE(openVerifiedFile(bigFile, 19999));
    EXPECT_FALSE(openVerifiedFile(bigFile, -1));
    EXPECT_FALSE(fullHash(bigFile, 19999));
    // A callback that returns true stops the hashing, and the caller gets no digest instead of one
    // over part of the file.
    EXPECT_FALSE(fullHash(bigFile, 20000, [] { return true; }));
}
