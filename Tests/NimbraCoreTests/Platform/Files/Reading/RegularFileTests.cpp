#include "NimbraCore/Platform/Files/Reading/RegularFile.h"

#include "NimbraCore/CommandLineTools/CLIToolFiles.h"
#include "NimbraCore/Infrastructure/Preselection/FileHead.h"
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"
#include "NimbraCore/Platform/Files/Programs/AppImageFile.h"
#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"
#include "NimbraCore/Platform/Files/Identity/InodeGeneration.h"
#include "NimbraCore/Platform/Files/Folders/PrivateDescriptorThreads.h"
#include "NimbraCore/Platform/Files/Reading/TextFileSample.h"
#include "NimbraCore/Platform/Packages/PackageListReader.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Platform/Processes/RunningApplicationList.h"
#include "NimbraCore/Scanners/Containers/DockerRawLocator.h"
#include "NimbraCore/Scanners/Developer/PackageManagers/NvmVersionSpecs.h"
#include "NimbraCore/Scanners/Logs/LogTreeReading.h"
#include "NimbraCore/Scanners/Personal/DuplicateFileHasher.h"

#include "TestSupport/AppImageSample.h"
#include "TestSupport/FixtureHome.h"
#include "TestSupport/WaitingFifoWriter.h"

#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <ios>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only a regular file is opened, a final link followed only when asked; anything else is refused
// before it is opened, with the reason in errno.
TEST(RegularFile, OpensOnlyARegularFileAndFollowsALinkOnlyWhenAsked)
{
    FixtureHome fixture;
    fixture.fileWithContents("file", "text");
    fixture.symlink("link", "file");
    fixture.fifo("pipe");
    fixture.symlink("link-to-pipe", "pipe");
    fixture.folder("folder");
    using Links = RegularFile::Links;
    const struct {
        QString path;
        Links links;
        int error; // 0: opened
    } cases[] = {
        {fixture.url("file").path(), Links::refused, 0},
        {fixture.url("link").path(), Links::refused, ELOOP},
        {fixture.url("link").path(), Links::followed, 0},
        {fixture.url("pipe").path(), Links::followed, EINVAL},
        {fixture.url("link-to-pipe").path(), Links::followed, EINVAL},
        {fixture.url("folder").path(), Links::followed, EINVAL},
        {QStringLiteral("/dev/null"), Links::followed, EINVAL},
        {fixture.url("missing").path(), Links::followed, ENOENT},
    };
    for (const auto& c : cases) {
        errno = 0;
        const OwnedDescriptor fd = RegularFile::open(FileURL::fromPath(c.path), c.links);
        EXPECT_EQ(fd.isValid(), c.error == 0) << c.path.toStdString();
        if (c.error != 0) {
            EXPECT_EQ(errno, c.error) << c.path.toStdString();
        }
        char byte = 0;
        if (fd) {
            EXPECT_EQ(::read(fd.get(), &byte, 1), 1) << c.path.toStdString();
        }
    }
}

// The opener of one folder's files opens what Opener opens and refuses what it refuses, for the
// same reasons, in a folder only its owner can change (where it looks at an entry and opens it
// directly) as in one its group or others may write in; it never opens a FIFO, so a writer waiting
// on one stays waiting.
TEST(RegularFile, AFoldersOpenerOpensOnlyItsRegularFilesWhoeverMayChangeTheFolder)
{
    for (const mode_t mode : {mode_t(0755), mode_t(0775), mode_t(0777)}) {
        FixtureHome fixture;
        fixture.fileWithContents("lists/file", "text");
        fixture.symlink("lists/link", "file");
        const FileURL pipe = fixture.fifo("lists/pipe");
        fixture.fileWithContents("lists/folder/inner", "inner");
        ASSERT_EQ(::chmod(fixture.native("lists").c_str(), mode), 0);
        const OwnedDescriptor folder(::open(fixture.native("lists").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(folder);
        const RegularFile::FolderOpener opener(folder.get());
        EXPECT_EQ(opener.isClosed(), mode == 0755) << std::oct << mode;
        WaitingFifoWriter writer(pipe.native());
        const struct {
            const char* name;
            int error; // 0: opened
            std::string text;
        } cases[] = {
            {"file", 0, "text"},      {"link", ELOOP, ""},      {"pipe", EINVAL, ""},
            {"folder", EINVAL, ""},   {"missing", ENOENT, ""},  {"folder/inner", 0, "inner"},
        };
        for (const auto& c : cases) {
            errno = 0;
            struct stat opened {};
            const OwnedDescriptor fd = opener.openAt(c.name, opened);
            EXPECT_EQ(fd.isValid(), c.error == 0) << c.name << " in a folder of mode " << std::oct << mode;
            if (!fd) {
                EXPECT_EQ(errno, c.error) << c.name << " in a folder of mode " << std::oct << mode;
                continue;
            }
            std::string text(16, '\0');
            text.resize(size_t(std::max<ssize_t>(0, ::read(fd.get(), text.data(), text.size()))));
            EXPECT_EQ(text, c.text) << c.name;
            EXPECT_TRUE(S_ISREG(opened.st_mode)) << c.name;
            EXPECT_EQ(opened.st_size, off_t(c.text.size())) << c.name;
        }
        EXPECT_FALSE(writer.release()) << "the opener opened the FIFO in a folder of mode " << std::oct << mode;
    }
}

// A FIFO named like what a launcher names (an image, a desktop entry reached through a link) is never
// opened by the readers: a writer waiting on it stays waiting, and the answer is "not one".
TEST(RegularFile, AFifoALauncherNamesWakesNoWriter)
{
    FixtureHome fixture;
    const FileURL image = fixture.fifo("Downloads/Tool.AppImage");
    fixture.fifo("share/entry");
    const FileURL entry = fixture.symlink("share/applications/tool.desktop", "../entry");
    fixture.fileWithContents("Downloads/Real.AppImage", appImageBytes(2));

    WaitingFifoWriter imageWriter(image.native());
    WaitingFifoWriter entryWriter(fixture.native("share/entry"));
    EXPECT_FALSE(AppImageFile::hasAppImageHeader(image));
    EXPECT_FALSE(BoundedFileReader::read(image, 4096, nullptr, RegularFile::Links::followed));
    EXPECT_FALSE(DesktopEntry::read(entry));
    EXPECT_TRUE(AppImageFile::hasAppImageHeader(fixture.url("Downloads/Real.AppImage")));

    // No reader holds either FIFO open now, and none came while the writers waited.
    for (const FileURL& fifo : {image, fixture.url("share/entry")}) {
        errno = 0;
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_EQ(writer, -1);
        EXPECT_EQ(errno, ENXIO);
        if (writer >= 0)
            ::close(writer);
    }
    EXPECT_FALSE(imageWriter.release()) << "the image check opened the FIFO";
    EXPECT_FALSE(entryWriter.release()) << "the desktop entry's reader opened the FIFO";
}

// Every reader of a file the user can write, handed a FIFO in the file's place, answers as for a
// file that is not there and never opens it: the writer waiting on it stays waiting. (A reader
// that opened it would wake that writer, and one that would wait for a writer finds it and ends.)
TEST(RegularFile, NoReaderOfAUserFileOpensAFifoInItsPlace)
{
    FixtureHome fixture;
    const FileURL home = fixture.url();
    const auto entry = [&](const char* relative) {
        struct stat st {};
        EXPECT_EQ(::lstat(fixture.native(relative).c_str(), &st), 0) << relative;
        return st;
    };
    const auto inFolder = [&](const char* folder, const std::function<bool(int)>& read) {
        const OwnedDescriptor fd(::open(fixture.native(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        return fd && read(fd.get());
    };
    fixture.fileWithContents("proc/70/stat", "70 (Tool) S 1 1 1\n");
    fixture.symlink("proc/70/exe", fixture.native("Apps/Tool.app/Contents/MacOS/Tool"));
    const auto userFolders = [&](const char* configHome) {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), fixture.url(configHome).path());
        return BasePlaceRule::places(home, environment).userFolder(PlatformLocations::UserFolder::desktop);
    };

    const struct {
        const char* fifo;
        std::function<bool()> answersNone;
    } readers[] = {
        {"logs/today.log", [&] {
             return inFolder("logs", [](int fd) {
                 return TextFileSample::judge(fd, "today.log") == TextFileSample::Verdict::notText;
             });
         }},
        {"logs/app.log", [&] {
             return LogTreeReading::read(fixture.url("logs/app.log"), false, 100, 4).contents
                 == LogTreeReading::Contents::notText;
         }},
        {".nvm/alias/default", [&] { return !NvmVersionSpecs::resolveDefaultAlias(NvmVersionSpecs::nvmRoot(home), 5); }},
        {"lists/status", [&] { return PackageListReader(fixture.url("lists/status")).error() == EINVAL; }},
        {"Pictures/copy.jpg", [&] {
             const struct stat st = entry("Pictures/copy.jpg");
             return !DuplicateFileHasher::partialHash(fixture.url("Pictures/copy.jpg"), 0)
                 && !DuplicateFileHasher::fullHash(fixture.url("Pictures/copy.jpg"), 0)
                 && !DuplicateFileHasher::openListedFile(fixture.url("Pictures/copy.jpg"), 0, st.st_dev, st.st_ino);
         }},
        {"node_modules/tool/package.json",
         [&] { return !CLIToolFiles::readManifest(fixture.url("node_modules/tool/package.json")); }},
        {"Documents/notes", [&] { return FileHead::read(fixture.native("Documents/notes")) == std::string(); }},
        {"config/user-dirs.dirs", [&] { return userFolders("config") == userFolders("no-config"); }},
        {".docker/desktop/settings-store.json", [&] { return DockerRawLocator::customDataFolders(home).empty(); }},
        {"Trash/files/pipe", [&] {
             const struct stat st = entry("Trash/files/pipe");
             return inFolder("Trash/files",
                             [&](int fd) { return !InodeGeneration::ofEntry(fd, "pipe", false, st.st_dev, st.st_ino); });
         }},
        {"Apps/Tool.app/Contents/Info.plist", [&] {
             const auto apps = RunningApplicationList::read(fixture.url("proc"), ::getuid());
             return apps.size() == 1 && apps.front().bundleURL && !apps.front().bundleID;
         }},
    };
    for (const auto& reader : readers) {
        const FileURL fifo = fixture.fifo(QString::fromLatin1(reader.fifo));
        WaitingFifoWriter writer(fifo.native());
        EXPECT_TRUE(reader.answersNone()) << reader.fifo;
        EXPECT_FALSE(writer.release()) << reader.fifo << ": its reader opened the FIFO";
    }
}

// A thread that opens files in a descriptor table of its own (the duplicate search's) gets the
// file it names, not the one the program's own table holds under the number of the thread's
// descriptor of it, by itself as through an opener of its own. Here the program holds another
// regular file at that very number.
TEST(RegularFile, AThreadWithATableOfItsOwnOpensTheFileItNames)
{
    FixtureHome fixture;
    const FileURL wanted = fixture.fileWithContents("wanted", "wanted");
    const FileURL other = fixture.fileWithContents("other", "other");
    const OwnedDescriptor otherFd(::open(other.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(otherFd);
    // High enough to be free in the program's table; the thread fills every number below it in its
    // own table, so that its next descriptor takes this number.
    const OwnedDescriptor clash(::fcntl(otherFd.get(), F_DUPFD_CLOEXEC, 200));
    ASSERT_TRUE(clash);
    bool ownTable = false;
    std::vector<std::string> read; // by itself, through its opener
    {
        PrivateDescriptorThreads thread(1, {}, [&] {
            ownTable = ::fcntl(clash.get(), F_GETFD) == -1;
            if (!ownTable)
                return;
            const RegularFile::Opener opener;
            const OwnedDescriptor null(::open("/dev/null", O_RDONLY | O_CLOEXEC));
            for (int fd = 3; fd < clash.get(); ++fd) {
                if (::fcntl(fd, F_GETFD) == -1)
                    ::dup3(null.get(), fd, O_CLOEXEC);
            }
            struct stat st {};
            for (const auto& open : std::vector<std::function<OwnedDescriptor()>>{
                     [&] { return RegularFile::open(wanted); },
                     [&] { return opener.openAt(AT_FDCWD, wanted.c_str(), st); }}) {
                const OwnedDescriptor fd = open();
                char bytes[16] = {};
                read.emplace_back(fd && ::pread(fd.get(), bytes, sizeof bytes - 1, 0) > 0 ? bytes : "(none)");
            }
        });
    }
    if (!ownTable)
        GTEST_SKIP() << "the system refused the thread a table of its own";
    EXPECT_EQ(read, (std::vector<std::string>{"wanted", "wanted"}));
}

} // namespace
