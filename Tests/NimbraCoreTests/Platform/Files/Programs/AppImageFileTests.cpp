/*
 * Checks the two ways a file is taken for an AppImage: by its leading bytes and by its name. One
 * fixture folder holds images, near misses and entries that are not regular files, and each is
 * asked about twice, through the open folder and through its URL, with the same answer expected.
 * The name check runs on bare strings and needs no file.
 */
#include "NimbraCore/Platform/Files/Programs/AppImageFile.h"

#include "TestSupport/AppImageSample.h"
#include "TestSupport/FixtureHome.h"

#include <QString>

#include <fcntl.h>

#include <gtest/gtest.h>

TEST(AppImageFile, AnImageIsKnownByItsHeaderAndOnlyAsARegularFileWhateverItsName)
{
    FixtureHome fixture;
    fixture.fileWithContents("type2", appImageBytes(2));
    fixture.fileWithContents("type1", appImageBytes(1));
    fixture.fileWithContents("type3", appImageBytes(3));
    // ELF magic with zeros at offsets 8 to 10, where "no-elf" has "AI" and 2 but no magic: neither
    // half is enough alone. The literal is split after \x7f because the E would otherwise count as
    // another hex digit.
    fixture.fileWithContents("elf", std::string("\x7f" "ELF\x02\x01\x01\x00\x00\x00\x00", 11) + std::string(100, '\0'));
    fixture.fileWithContents("no-elf", std::string("#!/bin/sAI\x02", 11));
    // Keeps offsets 0 to 9, so the type byte at offset 10 is cut off.
    fixture.fileWithContents("short", appImageBytes(2).substr(0, 10));
    fixture.fileWithContents("script.sh", "#!/bin/sh\nexec tool\n");
    fixture.fileWithContents("Named.AppImage", "not an image, but named one");
    fixture.folder("Folder.AppImage");
    fixture.symlink("linked", "type2");
    fixture.symlink("Linked.appimage", "type2");
    // Nothing writes to this FIFO, so a plain blocking open for reading would hang the test.
    fixture.fifo("pipe");
    fixture.fileWithContents("Real.AppImage", appImageBytes(2));
    const struct {
        const char* name;
        bool appImage;
    } cases[] = {
        {"type2", true},          {"type1", true},           {"type3", false},          {"elf", false},
        {"no-elf", false},        {"short", false},          {"script.sh", false},      {"Named.AppImage", false},
        {"Real.AppImage", true},  {"Folder.AppImage", false}, {"linked", false},        {"Linked.appimage", false},
        {"pipe", false},          {"missing", false},
    };
    const int folder = ::open(fixture.path().toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    for (const auto& c : cases) {
        EXPECT_EQ(AppImageFile::hasAppImageHeader(folder, c.name), c.appImage) << c.name;
        EXPECT_EQ(AppImageFile::hasAppImageHeader(fixture.url(QString::fromLatin1(c.name))), c.appImage) << c.name;
    }
    ::close(folder);

    for (const char* name : {"Tool.AppImage", "tool.appimage", "x.APPIMAGE"})
        EXPECT_TRUE(AppImageFile::hasAppImageName(QString::fromLatin1(name))) << name;
    // In turn: nothing before the suffix, a suffix that is not last, no dot, and a suffix one
    // letter short.
    for (const char* name : {".AppImage", "Tool.AppImage.zs-old", "AppImage", "tool.appimag"})
        EXPECT_FALSE(AppImageFile::hasAppImageName(QString::fromLatin1(name))) << name;
}
