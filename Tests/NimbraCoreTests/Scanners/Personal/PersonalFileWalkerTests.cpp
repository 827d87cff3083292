/*
 * Runs the personal file walker over small real folder trees and checks which files it lists, in
 * what order, and with which warnings and progress. Most tests build a tree in a FixtureHome, set
 * limits through withMinimum, call the local walk helper and compare walkedPaths with a literal
 * list. Because those lists are ordered, they pin the walking order as well as the selection.
 * Tests of cancellation call the walker directly, since the helper never stops.
 */
#include "NimbraCore/Scanners/Personal/PersonalFileWalker.h"

#include "TestSupport/FixtureHome.h"
#include "TestSupport/UnprivilegedScope.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using Options = PersonalFileWalker::Options;

// Gives the bytes a file occupies, as st_blocks counts units of 512 bytes whatever the file
// system's block size. It uses lstat, so a link is measured itself and not its target; -1 means
// the call failed.
std::int64_t allocatedOf(const FileURL& url)
{
    struct stat st {};
    return ::lstat(url.c_str(), &st) == 0 ? std::int64_t(st.st_blocks) * 512 : -1;
}

Options withMinimum(std::int64_t minimum, int maxDepth = 10, bool skipInstallers = false)
{
    Options options;
    options.minimumLogicalBytes = minimum;
    options.maxDepth = maxDepth;
    options.skipDownloadsInstallers = skipInstallers;
    return options;
}

// Paths below the fixture root, in result order.
QStringList walkedPaths(const PersonalFileWalker::Result& result, const FixtureHome& home)
{
    QStringList paths;
    // The extra 1 drops the slash after the home path, so /tmp/h/Documents/x under /tmp/h becomes
    // Documents/x.
    for (const auto& file : result.files)
        paths << file.url.path().mid(home.path().size() + 1);
    return paths;
}

PersonalFileWalker::Result walk(const FixtureHome& home, const std::vector<FileURL>& roots, const Options& options,
                                const ScanProgressHandler& onProgress = {})
{
    return PersonalFileWalker::walk(roots, options, home.url(), [] { return false; }, onProgress);
}

} // namespace

TEST(PersonalFileWalker, ListsOnlyVisibleRegularFilesOutsidePackagesAndDeveloperFolders)
{
    FixtureHome home;
    // The minimum of 100 is inclusive: 100 bytes is listed and 99 is not. Everything below is 500
    // bytes, so size cannot be why it is missing.
    home.file("Documents/exact", 100);
    home.file("Documents/smaller", 99);
    home.file("Documents/.DS_Store", 500);
    home.file("Documents/.git/objects/pack", 500);
    home.file("Documents/Mobile Documents/synced", 500);
    home.file("Documents/Report.pdf.iCloud", 500);
    // NODE_MODULES, like Tool.APP and .iCloud below, is spelled in unusual case to show that these
    // names match regardless of case.
    for (const char* pruned : {"Library", "NODE_MODULES", "DerivedData", "venv", "site-packages", "__pycache__", "Pods"})
        home.file(QStringLiteral("Documents/%1/inside").arg(QLatin1String(pruned)), 500);
    home.file("Documents/Photos Library.photoslibrary/master", 500);
    home.file("Documents/Tool.APP/binary", 500);
    // A folder with a dot in its name is not a package for that reason alone, so its file is
    // listed.
    home.file("Documents/notes.d/kept", 500);
    // The link targets lie outside the walked root, so they could turn up only if a link were
    // followed.
    home.file("elsewhere/target", 500);
    home.folder("elsewhere/folder");
    home.file("elsewhere/folder/inside", 500);
    home.symlink("Documents/link-to-file", home.native("elsewhere/target"));
    home.symlink("Documents/link-to-folder", home.native("elsewhere/folder"));
    home.fifo("Documents/pipe");
    home.socket("Documents/socket");

    const auto result = walk(home, {home.url("Documents")}, withMinimum(100));
    EXPECT_EQ(walkedPaths(result, home), (QStringList{"Documents/exact", "Documents/notes.d/kept"}));
    EXPECT_TRUE(result.warnings.isEmpty());
}

TEST(PersonalFileWalker, RecordsSizesTimesAndFullIdentity)
{
    FixtureHome home;
    const FileURL file = home.file("Movies/clip.mov", 20000);
    home.setModified("Movies/clip.mov", 1700000000);
    // Has a length of 1 MiB but few or no blocks. Whether it occupies nothing depends on the file
    // system, so the count is checked only when it does.
    const FileURL hollow = home.sparseFile("Movies/hollow.img", 1 << 20);

    const auto result = walk(home, {home.url("Movies")}, withMinimum(1));
    if (allocatedOf(hollow) == 0) {
        EXPECT_EQ(result.files.size(), 1u) << "a file that occupies nothing on disk is not listed";
    }
    ASSERT_GE(result.files.size(), 1u);
    struct stat st {};
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    // clip.mov sorts before hollow.img, so it is first whether or not the hollow file is listed.
    const ScannedPersonalFile& clip = result.files[0];
    EXPECT_EQ(clip.url, file);
    EXPECT_EQ(clip.logicalBytes, 20000);
    EXPECT_EQ(clip.allocatedBytes, allocatedOf(file));
    ASSERT_TRUE(clip.modifiedAt);
    EXPECT_EQ(clip.modifiedAt->toSecsSinceEpoch(), 1700000000);
    EXPECT_EQ(clip.device, std::uint64_t(st.st_dev));
    EXPECT_EQ(clip.inode, std::uint64_t(st.st_ino));
    static_assert(sizeof(ScannedPersonalFile::device) >= sizeof(dev_t), "device numbers are kept whole");
}

TEST(PersonalFileWalker, WalksDepthFirstLastSiblingFirstWithFilesInNameOrder)
{
    FixtureHome home;
    home.file("Desktop/b.bin", 10);
    home.file("Desktop/A/x", 10);
    home.file("Desktop/B/y", 10);
    home.file("Desktop/a.bin", 10);
    home.file("Desktop/B/C/z", 10);
    home.file("Documents/d", 10);

    // Roots keep the order given, so Documents comes first. In Desktop the folder's own files come
    // before its subfolders, then B is walked with its child C before A, as the last sibling goes
    // first.
    const auto result = walk(home, {home.url("Documents"), home.url("Desktop")}, withMinimum(1));
    EXPECT_EQ(walkedPaths(result, home), (QStringList{"Documents/d", "Desktop/a.bin", "Desktop/b.bin", "Desktop/B/y",
                                                        "Desktop/B/C/z", "Desktop/A/x"}));
}

TEST(PersonalFileWalker, FoldersDifferingOnlyInCaseAreBothWalkedButOverlapsOnlyOnce)
{
    FixtureHome home;
    home.file("Documents/Photos/one.jpg", 10);
    home.file("Documents/photos/two.jpg", 10);
    home.file("Documents/Report.pdf", 10);
    home.file("Documents/report.pdf", 10);

    int folderEvents = 0;
    // Documents/Photos is reached from its parent first, so naming it again as a root, and
    // Documents twice, adds nothing. That leaves three distinct folders: Documents, Photos and
    // photos.
    const auto result = walk(home, {home.url("Documents"), home.url("Documents/Photos"), home.url("Documents")},
                             withMinimum(1), [&](const ScanProgressUpdate& update) {
                                 ++folderEvents;
                                 EXPECT_LE(update.completedItems, 3) << "a folder seen again is not counted";
                             });
    // Upper case sorts before lower case, so Report.pdf precedes report.pdf. Among folders the
    // last goes first, so photos is walked before Photos.
    EXPECT_EQ(walkedPaths(result, home), (QStringList{"Documents/Report.pdf", "Documents/report.pdf",
                                                        "Documents/photos/two.jpg", "Documents/Photos/one.jpg"}));
    EXPECT_GE(folderEvents, 1);
}

TEST(PersonalFileWalker, HardLinksAreListedOnceAsFirstMet)
{
    FixtureHome home;
    home.file("Desktop/original", 5000);
    home.hardLink("Documents/alias", "Desktop/original");
    home.hardLink("Desktop/zz-second", "Desktop/original");

    // Documents is the first root, so alias is the name kept, although original was created first.
    // The two names in Desktop share its inode and are dropped.
    const auto result = walk(home, {home.url("Documents"), home.url("Desktop")}, withMinimum(1));
    EXPECT_EQ(walkedPaths(result, home), QStringList{"Documents/alias"});
}

TEST(PersonalFileWalker, DepthLimitCountsFolderLevelsBelowTheRoot)
{
    FixtureHome home;
    home.file("Documents/top", 10);
    home.file("Documents/one/inner", 10);
    QString deep = QStringLiteral("Documents");
    // Builds a chain d1 to d11 with one file at each level, one level more than the limit of 10
    // used below.
    for (int level = 1; level <= 11; ++level) {
        deep += QStringLiteral("/d%1").arg(level);
        home.file(deep + QStringLiteral("/f%1").arg(level), 10);
    }

    // A depth of 0 still lists the files lying directly in the root.
    EXPECT_EQ(walkedPaths(walk(home, {home.url("Documents")}, withMinimum(1, 0)), home), QStringList{"Documents/top"});
    const QStringList tenDeep = walkedPaths(walk(home, {home.url("Documents")}, withMinimum(1, 10)), home);
    // The folder named one sorts after d1 and is walked before it, so the chain comes last and
    // ends at its deepest listed file.
    EXPECT_TRUE(tenDeep.last().endsWith("/d10/f10")) << tenDeep.join(", ").toStdString();
    // top, one/inner and f1 to f10 make 12; f11 lies eleven levels down and is left out.
    EXPECT_EQ(tenDeep.size(), 12);
}

// The allocated minimum goes by the blocks a file occupies, whatever its length says.
TEST(PersonalFileWalker, FilesOccupyingLessThanTheAllocatedMinimumAreLeftOut)
{
    FixtureHome home;
    const FileURL big = home.allocatedFile("Videos/big.mkv", 64 << 10);
    const FileURL small = home.allocatedFile("Videos/small.mkv", 8 << 10);
    const FileURL hollow = home.sparseFile("Videos/hollow.img", 1 << 20);
    // The expectations compare real allocations, so the test stops here if the file system does
    // not separate the sizes.
    ASSERT_LT(allocatedOf(small), allocatedOf(big));
    ASSERT_LT(allocatedOf(hollow), allocatedOf(big)) << "this file system does not keep sparse files hollow";

    Options options = withMinimum(1);
    // The limit equals what big.mkv occupies, so listing it shows that this minimum is inclusive
    // too. hollow.img stays out although its length of 1 MiB is far above the 64 KiB of big.mkv.
    options.minimumAllocatedBytes = allocatedOf(big);
    EXPECT_EQ(walkedPaths(walk(home, {home.url("Videos")}, options), home), QStringList{"Videos/big.mkv"});
    options.minimumAllocatedBytes = allocatedOf(small);
    EXPECT_EQ(walkedPaths(walk(home, {home.url("Videos")}, options), home),
              (QStringList{"Videos/big.mkv", "Videos/small.mkv"}));
}

TEST(PersonalFileWalker, InstallersUnderDownloadsAreLeftOutOnlyWhenAsked)
{
    FixtureHome home;
    home.file("Downloads/Setup.DMG", 10);
    home.file("Downloads/sub/tool.pkg", 10);
    home.file("Downloads/movie.mp4", 10);
    home.file("Desktop/Setup.DMG", 10);

    const std::vector<FileURL> roots{home.url("Downloads"), home.url("Desktop")};
    // The rule reaches subfolders of Downloads and ignores case in the extension, while the same
    // Setup.DMG on the Desktop stays.
    EXPECT_EQ(walkedPaths(walk(home, roots, withMinimum(1, 10, true)), home),
              (QStringList{"Downloads/movie.mp4", "Desktop/Setup.DMG"}));
    EXPECT_EQ(walkedPaths(walk(home, roots, withMinimum(1, 10, false)), home).size(), 4);
}

TEST(PersonalFileWalker, AnUnreadableFolderWarnsOnceAndItsSiblingsAreWalked)
{
    FixtureHome home;
    home.file("Documents/a-locked/secret", 10);
    home.file("Documents/b-open/visible", 10);
    home.setMode("Documents/a-locked", 0);

    // Root can read a folder of mode 0, so the test needs ordinary rights to see the failure.
    // Declared after home, this scope ends before the fixture is destroyed.
    const UnprivilegedScope unprivileged(home);
    if (!unprivileged.active())
        GTEST_SKIP() << "cannot drop root privileges here";
    const auto result = walk(home, {home.url("Documents")}, withMinimum(1));
    EXPECT_EQ(walkedPaths(result, home), QStringList{"Documents/b-open/visible"});
    EXPECT_EQ(result.warnings, QStringList{"Cannot read " + home.url("Documents/a-locked").path() + ": Permission denied"});
}

TEST(PersonalFileWalker, CancellationReturnsNoFilesButKeepsWarnings)
{
    FixtureHome home;
    home.file("Documents/z-locked/secret", 10);
    for (int i = 0; i < 5; ++i)
        home.file(QStringLiteral("Documents/a%1/file").arg(i), 10);
    home.setMode("Documents/z-locked", 0);

    const UnprivilegedScope unprivileged(home);
    if (!unprivileged.active())
        GTEST_SKIP() << "cannot drop root privileges here";
    // The first 12 polls return false and the 13th asks to stop, late enough for the locked folder
    // to have given its warning and too early for the walk to finish.
    int polls = 0;
    // The locked folder is walked first (last name first); the stop comes a few entries later.
    const auto result = PersonalFileWalker::walk({home.url("Documents")}, withMinimum(1), home.url(),
                                                 [&] { return ++polls > 12; });
    EXPECT_TRUE(result.files.empty());
    EXPECT_EQ(result.warnings.size(), 1);

    // The same holds for scan with a stop token: one stopped before the call yields no files.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(PersonalFileWalker::scan({home.url("Documents")}, withMinimum(1), home.url(), {}, stop.get_token()).files.empty());
}

TEST(PersonalFileWalker, ProgressStartsWithTheFirstFolderShortenedBelowHome)
{
    FixtureHome home;
    home.file("Documents/big", 4096);
    std::vector<ScanProgressUpdate> updates;
    (void)walk(home, {home.url("Documents")}, withMinimum(1), [&](const ScanProgressUpdate& u) { updates.push_back(u); });
    ASSERT_FALSE(updates.empty());
    // The completed count is already 1 in the first update, so it includes the folder being
    // announced. Only the front is compared, as the number of later updates is not fixed here.
    EXPECT_EQ(updates.front(), (ScanProgressUpdate{"Scanning personal files", QStringLiteral("~/Documents"), 1,
                                                   std::nullopt, 0, std::nullopt}));
}

TEST(PersonalFileWalker, DefaultRootsAreTheRealPersonalFolders)
{
    FixtureHome home;
    home.folder("Movies");
    home.folder("Videos");
    home.folder("Pictures");
    home.folder("Downloads");
    home.folder("elsewhere");
    // Desktop is a link and Documents a plain file, so neither counts as a root although both
    // names exist.
    home.symlink("Desktop", home.native("elsewhere"));
    home.file("Documents", 10);

    const auto roots = PersonalFileWalker::defaultRoots(home.url());
    // Videos is taken and Movies is not, even though both folders exist. Music is absent from the
    // fixture and so from the list.
    EXPECT_EQ(roots, (std::vector<FileURL>{home.url("Downloads"), home.url("Videos"), home.url("Pictures")}));
    EXPECT_TRUE(walk(home, {home.url("Desktop"), home.url("missing")}, withMinimum(1)).files.empty())
        << "a root that is a link, or missing, is dropped";
}

TEST(PersonalFileWalker, DefaultRootsAndTheDownloadsFolderAreTheLocalizedOnes)
{
    FixtureHome home;
    // The c is written as \x63 because a plain c is a hex digit and would be read as part of the
    // escape before it.
    home.fileWithContents(".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/T\xc3\xa9l\xc3\xa9\x63hargements\"\n"
                                                     "XDG_VIDEOS_DIR=\"$HOME/Vid\xc3\xa9os\"\n"
                                                     "XDG_MUSIC_DIR=\"$HOME\"\n");
    const QString downloads = QString::fromUtf8("Téléchargements");
    home.file(downloads + "/setup.deb", 4096);
    home.file(downloads + "/notes.pdf", 4096);
    home.file(QString::fromUtf8("Vidéos/clip.mkv"), 4096);
    // These two have the usual English names but must not be found: Videos is replaced by the
    // configured folder, and the music entry points at the home folder itself.
    home.file("Videos/english.mkv", 4096);
    home.file("Music/song.flac", 4096);

    const auto roots = PersonalFileWalker::defaultRoots(home.url());
    EXPECT_EQ(roots, (std::vector<FileURL>{home.url(downloads), home.url(QString::fromUtf8("Vidéos"))}))
        << "the English folders are not the user's folders, and a folder set to the home folder is off";
    // setup.deb is dropped only if the walker takes Downloads from the configuration, as no folder
    // here bears the English name.
    EXPECT_EQ(walkedPaths(walk(home, roots, withMinimum(1, 10, true)), home),
              (QStringList{downloads + "/notes.pdf", QString::fromUtf8("Vidéos/clip.mkv")}))
        << "installers are left out of the localized Downloads folder";
}
