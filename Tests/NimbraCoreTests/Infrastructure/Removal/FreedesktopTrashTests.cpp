/*
 * Checks how items move into a freedesktop Trash, how their .trashinfo descriptions read back, and
 * how a path's mount point is found. Movers are built from a Locations value that injects the home
 * Trash, the lookup of a volume's top folder, the user id and the clock, so a test works in a
 * scratch folder and knows the date that will be written. Calling a mover with a URL, or moveEntry
 * with an open folder, either puts the item under files/ and its description under info/, or
 * throws a Failure whose code, reason or text is compared. The describe and parse tests go the
 * other way, from written descriptions to original paths and dates. Cases that need a second
 * volume, a private mount namespace or dropped rights are passed over where the machine cannot
 * give them.
 */
#include "TestSupport/FixtureHome.h"
#include "TestSupport/PrivateMountNamespace.h"
#include "TestSupport/ScopedTimeZone.h"
#include "TestSupport/UnprivilegedScope.h"

#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Infrastructure/Removal/FreedesktopTrash.h"
#include "NimbraCore/Platform/Files/Mounts/MountBoundary.h"
#include "NimbraCore/Infrastructure/Removal/FreedesktopTrashInfo.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Month, day, minute and second are single digits on purpose of the check below: the description
// must pad them, as in 2025-01-05T14:03:09.
const QDateTime deletedAt(QDate(2025, 1, 5), QTime(14, 3, 9));

// Without a top directory the lookup answers nullopt for every item, which stands for a volume
// that cannot be told. Fields not set here keep their defaults; a test that needs another mount
// table changes the returned value before building its mover.
FreedesktopTrash::Locations locationsIn(const FileURL& homeTrash,
                                        std::optional<FileURL> topDirectory = std::nullopt)
{
    FreedesktopTrash::Locations locations;
    locations.homeTrash = homeTrash;
    // Captured by value, because the lookup is called long after this function and its parameter
    // are gone.
    locations.topDirectoryOf = [topDirectory](const FileURL&) { return topDirectory; };
    locations.uid = ::getuid();
    locations.now = [] { return deletedAt; };
    return locations;
}

// A file that cannot be opened reads as empty, so callers compare with text that is not empty; a
// missing file then fails the comparison.
QByteArray contents(const FileURL& url)
{
    QFile file(url.path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden and System are listed too, so that a stray dot file or a dangling link cannot go
// unnoticed. A folder that does not exist gives an empty list, just as an empty one does.
QStringList entries(const FileURL& folder)
{
    return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The original location as a file manager reads it back from a .trashinfo entry.
QByteArray restoredPath(const QByteArray& info)
{
    // The first Path line decides. Its value is decoded but not resolved: "Path=docs/f" gives
    // "docs/f", so a test can tell a relative entry from an absolute one.
    for (const QByteArray& line : info.split('\n')) {
        if (line.startsWith("Path="))
            return QByteArray::fromPercentEncoding(line.mid(5));
    }
    return {};
}

// Returns 0 when the call throws nothing, so 0 means the item was moved. Exceptions of other types
// pass through and fail the test.
int failureCode(const std::function<void()>& call)
{
    try {
        call();
    } catch (const FreedesktopTrash::Failure& failure) {
        return failure.code();
    }
    return 0;
}

// A scratch folder on a volume other than the fixture's, or none where the machine has no second one.
std::unique_ptr<QTemporaryDir> secondVolume(const FixtureHome& fixture)
{
    auto volume = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/korvane-volume-XXXXXX"));
    // Device numbers tell the volumes apart. If both folders share one, the home Trash could take
    // the item and the test would prove nothing; returning nullptr also destroys the temporary
    // folder.
    struct stat here {}, there {};
    if (!volume->isValid() || ::stat(fixture.path().toUtf8().constData(), &here) != 0
        || ::stat(volume->path().toUtf8().constData(), &there) != 0 || here.st_dev == there.st_dev)
        return nullptr;
    return volume;
}

} // namespace

TEST(FreedesktopTrash, MovesAnItemWithARestorableEntry)
{
    FixtureHome fixture;
    // Letters outside ASCII, a space, a percent sign and a hash: each needs escaping in the
    // description, while the name under files/ must stay as it is.
    const QString name = QStringLiteral("Ti\u1ebfng Vi\u1ec7t 100%#.txt");
    const FileURL item = fixture.fileWithContents("docs/" + name, "hello");
    const FileURL trashFolder = fixture.url("share/Trash");
    const FreedesktopTrash trash(locationsIn(trashFolder));

    trash(item);

    EXPECT_FALSE(FixtureHome::exists(item));
    EXPECT_EQ(contents(trashFolder.appending("files/" + name)), "hello");
    const QByteArray info = contents(trashFolder.appending("info/" + name + ".trashinfo"));
    EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=/"));
    EXPECT_TRUE(info.endsWith("\nDeletionDate=2025-01-05T14:03:09\n")) << info.toStdString();
    // The percent sign itself has to be escaped: " 100%#.txt" becomes "%20100%25%23.txt". Left
    // bare, it would be taken for the start of an escape when the path is decoded.
    EXPECT_TRUE(info.contains("%20100%25%23.txt\n")) << "the path is percent-encoded: " << info.toStdString();
    EXPECT_EQ(restoredPath(info).toStdString(), item.native());
}

TEST(FreedesktopTrash, TakenNamesGetNumberedVariants)
{
    FixtureHome fixture;
    const FileURL trashFolder = fixture.url("share/Trash");
    const FreedesktopTrash trash(locationsIn(trashFolder));
    // A name counts as taken when either files/ or info/ holds it. Here only info/ does, and the
    // item "notes" must still become "notes.2", or it would overwrite the old description or share
    // it.
    fixture.file("share/Trash/info/notes.trashinfo"); // an entry whose item is already gone

    trash(fixture.file("a/report.txt"));
    trash(fixture.file("b/report.txt"));
    trash(fixture.folder("a/archive"));
    trash(fixture.folder("b/archive"));
    trash(fixture.file("a/notes"));

    // The number goes before the extension, report.2.txt, and at the end of a name without one,
    // archive.2. Numbering starts at 2, since the first item keeps its plain name.
    EXPECT_EQ(entries(trashFolder.appending("files")),
              (QStringList{"archive", "archive.2", "notes.2", "report.2.txt", "report.txt"}));
    EXPECT_EQ(restoredPath(contents(trashFolder.appending("info/report.2.txt.trashinfo"))).toStdString(),
              fixture.native("b/report.txt"));
    // Five moved items and the description that was there before.
    EXPECT_EQ(entries(trashFolder.appending("info")).size(), 6);
}

TEST(FreedesktopTrash, LongNamesKeepTheirEntryWithinTheNameLimit)
{
    FixtureHome fixture;
    // 127 letters of two bytes and one of a single byte: 127 * 2 + 1 = 255. With the ten bytes of
    // ".trashinfo" the entry's name would have 265, so the name in the Trash has to be shortened.
    const QString longName = QString(127, QChar(0x00e9)) + QLatin1Char('a'); // 255 bytes in UTF-8
    const FileURL trashFolder = fixture.url("share/Trash");
    FreedesktopTrash(locationsIn(trashFolder))(fixture.file("docs/" + longName));
    const QStringList infos = entries(trashFolder.appending("info"));
    ASSERT_EQ(infos.size(), 1);
    EXPECT_LE(QFile::encodeName(infos.front()).size(), 255);
    // The suffix leaves 255 - 10 = 245 bytes, an odd number: 122 letters fill 244 and the next
    // byte is the first half of a letter. A cut by bytes alone would show up here as a replacement
    // character.
    EXPECT_FALSE(infos.front().contains(QChar::ReplacementCharacter)) << "cut between characters, not inside one";
    // Only the name in the Trash is shortened; the description keeps the full one, so the item can
    // go back under its own name.
    EXPECT_EQ(restoredPath(contents(trashFolder.appending("info/" + infos.front()))).toStdString(),
              fixture.native("docs/" + longName));
}

TEST(FreedesktopTrash, AFailedMoveLeavesNoEntryBehind)
{
    FixtureHome fixture;
    const FileURL item = fixture.file("data/file");
    // A Trash inside the item itself: the item cannot be moved into it.
    const FileURL trashFolder = fixture.url("data/Trash");
    // A folder cannot be renamed into a folder below itself; the system answers EINVAL, which must
    // reach the caller unchanged.
    EXPECT_EQ(failureCode([&] { FreedesktopTrash(locationsIn(trashFolder))(fixture.url("data")); }), EINVAL);
    EXPECT_TRUE(FixtureHome::exists(item));
    // A description without its item would block the name for later items, as the "notes" case
    // above shows.
    EXPECT_TRUE(entries(trashFolder.appending("info")).isEmpty());
}

TEST(FreedesktopTrash, MovesFromTheGivenFolderEvenWhenItsPathNowLeadsElsewhere)
{
    FixtureHome fixture;
    fixture.fileWithContents("docs/file", "mine");
    fixture.fileWithContents("canary/file", "not mine");
    const FreedesktopTrash trash(locationsIn(fixture.url("share/Trash")));
    // Opened before the rename, the descriptor goes on naming the same folder under its new name
    // docs-moved, whatever "docs" leads to afterwards.
    const OwnedDescriptor docs(::open(fixture.url("docs").c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    ASSERT_EQ(::rename(fixture.url("docs").c_str(), fixture.url("docs-moved").c_str()), 0);
    fixture.symlink("docs", fixture.native("canary"));

    // The URL's path now runs through the link to canary/file. Only a move relative to the
    // descriptor takes the right file; a move by path would take the other one.
    trash.moveEntry(docs.get(), "file", fixture.url("docs/file"));

    EXPECT_EQ(contents(fixture.url("canary/file")), "not mine");
    EXPECT_FALSE(FixtureHome::exists(fixture.url("docs-moved/file")));
    EXPECT_EQ(contents(fixture.url("share/Trash/files/file")), "mine");
}

TEST(FreedesktopTrash, ByPathItNeverFollowsALink)
{
    FixtureHome fixture;
    fixture.file("real/file");
    fixture.symlink("link", fixture.native("real"));
    const FreedesktopTrash trash(locationsIn(fixture.url("share/Trash")));
    // Any failure will do: which code a link in the middle of a path gives is left open here.
    EXPECT_NE(failureCode([&] { trash(fixture.url("link/file")); }), 0);
    // This path leads to the very file that exists, yet a ".." in it is refused with EINVAL
    // instead of being resolved.
    EXPECT_EQ(failureCode([&] { trash(FileURL::fromNative(fixture.native("real") + "/../real/file")); }), EINVAL);
    EXPECT_TRUE(FixtureHome::exists(fixture.url("real/file")));
    EXPECT_EQ(failureCode([&] { trash(fixture.url("real/missing")); }), ENOENT);
}

TEST(FreedesktopTrash, ItemsOnAnotherVolumeGoToThatVolumesTrash)
{
    FixtureHome fixture;
    const auto volume = secondVolume(fixture);
    if (!volume)
        GTEST_SKIP() << "no second volume to write to";
    const FileURL top = FileURL::fromPath(volume->path());
    const FileURL item = top.appending("docs/f");
    QDir().mkpath(top.appending("docs").path());
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(item.path()).open(QIODevice::WriteOnly);

    FreedesktopTrash(locationsIn(fixture.url("share/Trash"), top))(item);

    // For user 1000 this is .Trash-1000, directly in the volume's top folder.
    const FileURL volumeTrash = top.appending(QStringLiteral(".Trash-%1").arg(::getuid()));
    EXPECT_TRUE(FixtureHome::exists(volumeTrash.appending("files/f")));
    struct stat st {};
    ASSERT_EQ(::stat(volumeTrash.c_str(), &st), 0);
    // The mask keeps the setuid, setgid and sticky bits as well, so the folder must be open to its
    // owner and carry nothing more.
    EXPECT_EQ(st.st_mode & 07777, mode_t(0700));
    EXPECT_EQ(restoredPath(contents(volumeTrash.appending("info/f.trashinfo"))), "docs/f") << "relative to the volume";
    EXPECT_FALSE(FixtureHome::exists(fixture.url("share/Trash/files/f")));

    // Giving a folder to another user takes root's rights, so other users end the test here.
    if (::geteuid() == 0) {
        // A folder of that name owned by someone else is not this user's Trash.
        ASSERT_EQ(::chown(volumeTrash.c_str(), ::getuid() + 1, ::getgid()), 0);
        // The first item now lies in the Trash, so a new one is made under its path for the second
        // attempt.
        QFile(item.path()).open(QIODevice::WriteOnly);
        EXPECT_EQ(failureCode([&] { FreedesktopTrash(locationsIn(fixture.url("share/Trash"), top))(item); }), EPERM);
        EXPECT_TRUE(FixtureHome::exists(item));
    }
}

// An item on a volume where this user can have no Trash (the home Trash lies on another volume):
// the failure is typed, names the volume and suggests permanent deletion instead of the system's
// bare "Permission denied", and the item stays where it was.
TEST(FreedesktopTrash, NoUsableTrashOnTheItemsVolumeIsATypedFailureThatSaysSo)
{
    FixtureHome fixture;
    const auto volume = secondVolume(fixture);
    if (!volume)
        GTEST_SKIP() << "no second volume to write to";
    const FileURL top = FileURL::fromPath(volume->path());
    const FileURL item = top.appending("tmp/build.log");
    QDir().mkpath(top.appending("tmp").path());
    QFile(item.path()).open(QIODevice::WriteOnly);
    const FileURL ownTrash = top.appending(QStringLiteral(".Trash-%1").arg(::getuid()));
    const QString suggestion = QStringLiteral(" Nothing was moved; choose permanent deletion to remove it.");

    struct Case {
        const char* name;
        std::function<void()> arrange;
        // Decides whether the lookup names the volume, and with it which of the two messages is
        // expected.
        bool volumeKnown;
        // Set where the refusal comes from permission bits alone, which would not hold root back.
        bool unprivileged;
    };
    const Case cases[] = {
        {"the volume's top folder is not writable", [] {}, true, true},
        {"an entry of that name is no folder", [&] { QFile(ownTrash.path()).open(QIODevice::WriteOnly); }, true, false},
        {"the item's volume cannot be told", [] {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs before the scope below, while the test still has its full rights.
        c.arrange();
        // Readable by the unprivileged user, writable by nobody but the fixture's owner.
        ::chmod(top.c_str(), c.unprivileged ? 0555 : 0755);
        // Declared outside the inner block so that the checks run after the scope has ended.
        std::optional<FreedesktopTrash::Failure> failure;
        {
            std::optional<UnprivilegedScope> scope;
            if (c.unprivileged)
                scope.emplace(fixture);
            // With root's rights still in force the folder would be writable and the case would
            // prove nothing, so it is passed over.
            if (scope && !scope->active())
                continue;
            const FreedesktopTrash trash(locationsIn(fixture.url("share/Trash"), c.volumeKnown ? std::optional(top) : std::nullopt));
            try {
                trash(item);
            } catch (const FreedesktopTrash::Failure& thrown) {
                failure = thrown;
            }
        }
        ::chmod(top.c_str(), 0755);
        ::unlink(ownTrash.c_str());
        ASSERT_TRUE(failure) << "the item was moved";
        EXPECT_EQ(failure->reason(), FreedesktopTrash::Failure::Reason::noUsableTrash);
        EXPECT_EQ(failure->errorDescription(),
                  c.volumeKnown ? QStringLiteral("The volume at ") + top.path() + QStringLiteral(" has no Trash you can use.") + suggestion
                                : QStringLiteral("No Trash can be used for this item.") + suggestion);
        EXPECT_TRUE(FixtureHome::exists(item));
        // The home Trash was no way out either: no description was left there.
        EXPECT_TRUE(entries(fixture.url("share/Trash/info")).isEmpty());
    }
}

TEST(FreedesktopTrash, MountPointsFromMountinfo)
{
    // The fifth field is the mount point. The rows add the hard cases: a space written as \040,
    // /homework beside /home, a mount point without its leading slash, and a last row whose mount
    // point is empty.
    const std::string mountinfo =
        "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
        "30 22 0:25 / /home rw,relatime shared:2 - ext4 /dev/sda3 rw\n"
        "41 30 8:17 / /home/me/My\\040Disk rw,nosuid - vfat /dev/sdb1 rw\n"
        "42 22 0:40 / /homework rw - tmpfs tmpfs rw\n"
        "43 22 0:41 / home/me/notes rw - tmpfs tmpfs rw\n"
        "44 22 0:42 /  rw - tmpfs tmpfs rw\n";
    const auto at = [&](const char* path) { return FreedesktopTrash::mountPointContaining(path, mountinfo); };
    // "/", "/home" and the disk all contain this path; the longest one wins, and only after \040
    // is turned into a space.
    EXPECT_EQ(at("/home/me/My Disk/photo.jpg"), std::optional<std::string>("/home/me/My Disk"));
    EXPECT_EQ(at("/home/me/notes"), std::optional<std::string>("/home")) << "a relative mount point is no mount";
    // Whole components are compared: as plain text "/home" is also a prefix of "/homework/x".
    EXPECT_EQ(at("/homework/x"), std::optional<std::string>("/homework"));
    EXPECT_EQ(at("/etc/x"), std::optional<std::string>("/"));
    // With no table there is no answer at all, not "/" as a guess.
    EXPECT_EQ(FreedesktopTrash::mountPointContaining("/x", ""), std::nullopt);
}

// A folder renamed into the Trash would take the mounts inside it along: a folder that is or
// holds a mount point stays where it is, whole, and the refusal names the mount by its whole path.
// Without a mount table (no /proc) each entry still shows whether it is a mount: the same holds
// then, and a folder without one goes.
TEST(FreedesktopTrash, LeavesAFolderHoldingAMountWhereItIs)
{
    FixtureHome fixture;
    fixture.file("victim/a", 10);
    fixture.file("app/own", 10);
    fixture.folder("app/data/v");
    fixture.file("plain/own", 10);
    fixture.file("loose/deep/own", 10);
    FreedesktopTrash::Locations locations = locationsIn(fixture.url("share/Trash"));
    const std::string inner = fixture.native("plain/inner");
    // No folder "plain/inner" is ever made: the mount table's word alone is enough for the
    // refusal.
    locations.mountPoints = [inner] { return std::vector<std::string>{"/", inner}; };
    const FreedesktopTrash refusing(locations);
    EXPECT_EQ(failureCode([&] { refusing(fixture.url("plain")); }), EBUSY);
    EXPECT_TRUE(FixtureHome::exists(fixture.url("plain/own")));
    locations.mountPoints = &MountBoundary::liveMountPoints;
    const FreedesktopTrash trash(locations);
    FreedesktopTrash::Locations withoutProc = locations;
    // An empty folder takes the place of /proc, so this mover finds no mount table and has to look
    // at the entries themselves.
    withoutProc.procRoot = fixture.folder("proc");
    withoutProc.mountPoints = [root = withoutProc.procRoot] { return MountBoundary::mountPointsIn(root); };
    const FreedesktopTrash bare(withoutProc);
    EXPECT_EQ(failureCode([&] { bare(fixture.url("loose")); }), 0) << "without /proc, nothing mounted in it";
    EXPECT_TRUE(FixtureHome::exists(fixture.url("share/Trash/files/loose/deep/own")));

    // The body returns a text naming what went wrong, or an empty one when all held; no answer at
    // all means the namespace could not be set up.
    const auto answer = PrivateMountNamespace::run([&]() -> std::string {
        if (!PrivateMountNamespace::bindMount(fixture.url("victim"), fixture.url("app/data/v")))
            return "bind mount refused";
        // Four attempts: both movers, each with a folder that has the mount two levels down and
        // with the mount point itself.
        for (const auto& [way, mover] : {std::pair{std::string(), &trash}, std::pair{std::string("without /proc: "), &bare}}) {
            for (const char* item : {"app", "app/data/v"}) {
                try {
                    (*mover)(fixture.url(item));
                    return way + std::string(item) + " was moved to the Trash";
                } catch (const FreedesktopTrash::Failure& failure) {
                    // Both items give the same text, since it names the mount and not the item
                    // that was asked for.
                    const QString expected = QStringLiteral("A mounted file or folder was left alone: ") + fixture.url("app/data/v").path();
                    if (failure.reason() != FreedesktopTrash::Failure::Reason::holdsMount || failure.errorDescription() != expected)
                        return way + failure.what();
                }
            }
        }
        // The second path is the file "a" of victim, seen through the mount; it must still be
        // there as well as the folder's own file.
        if (!FixtureHome::exists(fixture.url("app/own")) || !FixtureHome::exists(fixture.url("app/data/v/a")))
            return "the folder holding the mount changed";
        return {};
    });
    if (!answer)
        GTEST_SKIP() << PrivateMountNamespace::unavailable;
    EXPECT_EQ(*answer, "");
    // "loose" went before anything was mounted; "plain" and "app" were refused, so neither may
    // show up.
    EXPECT_EQ(entries(fixture.url("share/Trash/files")), QStringList{QStringLiteral("loose")});
    // The bind mount existed only in the private namespace. Out here the folder holds none, and
    // the mover that refused it before now takes it.
    EXPECT_EQ(failureCode([&] { trash(fixture.url("app")); }), 0) << "once nothing is mounted in it, it goes";
}

// What the Trash wrote is what a scan reads back: the original place, byte for byte, and the date.
TEST(FreedesktopTrashInfo, DescriptionsReadBackWhatTheTrashWrote)
{
    FixtureHome fixture;
    // The byte E9 on its own is not valid UTF-8, so this name survives only if its raw bytes are
    // kept. The length 9 counts that byte as one.
    const FileURL odd = fixture.fileNamedBytes("docs", std::string("caf\xe9 100%", 9), 10);
    const FileURL logs = fixture.fileWithContents("app/logs", "x");
    const FileURL trashFolder = fixture.url("share/Trash");
    const FreedesktopTrash trash(locationsIn(trashFolder));
    trash(odd);
    trash(logs);
    // Made again at the same path, the second file becomes "logs.2" in the Trash, while its
    // description still has to give "logs" as the origin.
    fixture.fileWithContents("app/logs", "again");
    trash(logs);
    fixture.fileWithContents("share/Trash/files/undescribed", "u");
    // A well-formed description outside the Trash, reached through a link in info/: were the link
    // followed, "linked" would get /planted as its origin.
    fixture.fileWithContents("elsewhere.trashinfo", "[Trash Info]\nPath=/planted\n");
    fixture.symlink("share/Trash/info/linked.trashinfo", fixture.native("elsewhere.trashinfo"));

    // Answers come in the order of the names, one for each, and a name without a usable
    // description gets an empty one. The checks below rely on these positions.
    const auto found = FreedesktopTrashInfo::describe(
        trashFolder, {odd.lastComponentNative(), "logs", "logs.2", "undescribed", "linked", "../escape"});
    ASSERT_EQ(found.size(), 6u);
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(found[i]) << i;
        EXPECT_EQ(found[i]->deletedAt, deletedAt);
    }
    EXPECT_EQ(found[0]->originalPath, odd);
    EXPECT_EQ(found[1]->originalPath, logs);
    EXPECT_EQ(found[2]->originalPath, logs) << "the second item of the same name came from the same place";
    EXPECT_FALSE(found[3]);
    EXPECT_FALSE(found[4]) << "a description that is a link is not read";
    EXPECT_FALSE(found[5]);
}


// A deletion date is read as Qt reads the Trash's format, in local time, also where the clocks
// change (an hour skipped, an hour twice) and where the date names no day.
TEST(FreedesktopTrashInfo, DeletionDatesReadAsQtReadsTheirFormat)
{
    const FileURL top = FileURL::fromPath(QStringLiteral("/home/u/.local/share"));
    // The first zone skips 02:30 on 2024-03-31 and has it twice on 2024-10-27; the second skips it
    // on 2024-10-06 and has it twice on 2024-04-07. The third never changes its clocks, so the
    // same dates are plain there.
    for (const char* zone : {"CET-1CEST,M3.5.0,M10.5.0/3", "AEST-10AEDT,M10.1.0,M4.1.0/3", "UTC0"}) {
        // Set before either side reads the date, so that Qt's result and the parser's are in the
        // same local time.
        const ScopedTimeZone inZone(zone);
        for (const char* written : {"2024-03-01T09:05:00", "2024-03-31T02:30:00", "2024-03-31T03:00:00",
                                    "2024-03-31T01:59:59", "2024-10-27T02:30:00", "2024-10-06T02:30:00",
                                    "2024-04-07T02:30:00", "2024-02-29T12:00:00", "2023-02-29T12:00:00",
                                    "2024-13-01T00:00:00", "2024-03-01T24:00:00", "2024-3-1T09:05:00",
                                    " 2024-12-31T23:59:59 ", "0000-01-01T00:00:00", "2024-03-01 09:05:00",
                                    "2O24-03-01T09:05:00", "-024-03-01T09:05:00"}) {
            // Trimmed because the parser accepts spaces around the value; the malformed dates
            // further down the list stay invalid, and then no date is expected.
            QDateTime expected =
                QDateTime::fromString(QString::fromLatin1(written).trimmed(), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
            expected.setTimeSpec(Qt::LocalTime);
            const auto description =
                FreedesktopTrashInfo::parse(QByteArray("[Trash Info]\nPath=/p\nDeletionDate=") + written + "\n", top);
            // The path alone makes a description, so even an unreadable date leaves one, only
            // without deletedAt.
            ASSERT_TRUE(description) << zone << " " << written;
            EXPECT_EQ(description->deletedAt, expected.isValid() ? std::optional(expected) : std::nullopt)
                << zone << " " << written;
        }
    }
}

TEST(FreedesktopTrashInfo, ParsesTheTrashInfoGroupOnly)
{
    const FileURL top = FileURL::fromPath(QStringLiteral("/home/u/.local/share"));
    struct Case {
        const char* name;
        QByteArray text;
        std::optional<QString> path;
        std::optional<QDateTime> date;
        // False where parse must return nothing at all: that takes neither a usable path nor a
        // usable date. One of the two is enough, as in the "other group" row, which has only its
        // date.
        bool described = true;
    };
    const QDateTime date(QDate(2024, 3, 1), QTime(9, 5, 0));
    // Only keys under [Trash Info] count, so the Path under [Other] is dropped. A relative path is
    // joined to the top folder: "docs/x" becomes /home/u/.local/share/docs/x.
    const std::vector<Case> cases = {
        {"both", "[Trash Info]\nPath=/home/u/a%20b\nDeletionDate=2024-03-01T09:05:00\n", "/home/u/a b", date},
        {"relative to the top folder", "[Trash Info]\nPath=docs/x\n", "/home/u/.local/share/docs/x", std::nullopt},
        {"spaces and CRLF", "[Trash Info]\r\nPath = /p \r\nDeletionDate= 2024-03-01T09:05:00\r\n", "/p", date},
        {"bad date", "[Trash Info]\nPath=/p\nDeletionDate=yesterday\n", "/p", std::nullopt},
        {"other group", "[Other]\nPath=/p\n[Trash Info]\nDeletionDate=2024-03-01T09:05:00\n", std::nullopt, date},
        {"no group", "Path=/p\nDeletionDate=2024-03-01T09:05:00\n", std::nullopt, std::nullopt, false},
        {"nothing usable", "[Trash Info]\nPath=\nDeletionDate=\n", std::nullopt, std::nullopt, false},
        {"empty", "", std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const auto description = FreedesktopTrashInfo::parse(c.text, top);
        ASSERT_EQ(description.has_value(), c.described) << c.name;
        if (!description)
            continue;
        // Compared as text, with a missing URL kept apart from an empty path.
        EXPECT_EQ(description->originalPath ? std::optional(description->originalPath->path()) : std::nullopt, c.path) << c.name;
        EXPECT_EQ(description->deletedAt, c.date) << c.name;
    }
}
