#include "NimbraCore/Platform/Files/RegularFile.h"

#include "NimbraCore/Platform/Desktop/DesktopEntry.h"
#include "NimbraCore/Platform/Files/AppImageFile.h"
#include "NimbraCore/Platform/Files/BoundedFileReader.h"

#include "TestSupport/AppImageSample.h"
#include "TestSupport/FixtureHome.h"
#include "TestSupport/WaitingFifoWriter.h"

#include <QString>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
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

} // namespace
