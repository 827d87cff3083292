/*
 * Lays out a block folder as sysfs does and checks which backing files are reported for it. An
 * empty list means that nothing is attached, while no value means that the answer could not be
 * found out.
 */
#include "NimbraCore/Platform/Files/Mounts/LoopDeviceImages.h"

#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

TEST(LoopDeviceImages, ListsTheBackingFilesOfAttachedLoopDevices)
{
    // Only loop1 and loop2 count: loop0 has no backing file, vda is no loop device and loop3's
    // path is relative. The " (deleted)" mark is cut from loop2's path.
    FixtureHome sys;
    sys.folder("block/loop0/queue");
    sys.fileWithContents("block/loop1/loop/backing_file", "/home/u/Downloads/a.dmg\n");
    sys.fileWithContents("block/loop2/loop/backing_file", "/home/u/Downloads/gone.dmg (deleted)\n");
    sys.fileWithContents("block/vda/loop/backing_file", "/not/a/loop/device.img\n");
    sys.fileWithContents("block/loop3/loop/backing_file", "relative.img\n");

    const auto images = LoopDeviceImages::backingFiles(sys.url("block"));
    ASSERT_TRUE(images);
    EXPECT_EQ(*images, (std::vector<FileURL>{FileURL::fromPath("/home/u/Downloads/a.dmg"),
                                             FileURL::fromPath("/home/u/Downloads/gone.dmg")}));

    sys.folder("empty");
    EXPECT_EQ(LoopDeviceImages::backingFiles(sys.url("empty")), std::vector<FileURL>{}) << "nothing attached";
}

TEST(LoopDeviceImages, AnUnreadableDeviceOrFolderMakesTheAnswerUnknown)
{
    FixtureHome sys;
    sys.fileWithContents("block/loop1/loop/backing_file", "/a.dmg\n");
    // A folder in place of the file makes the read fail, and loop1's readable entry does not save
    // the answer.
    sys.folder("block/loop2/loop/backing_file");
    EXPECT_FALSE(LoopDeviceImages::backingFiles(sys.url("block")));
    EXPECT_FALSE(LoopDeviceImages::backingFiles(sys.url("missing")));
}
