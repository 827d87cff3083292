#include "NimbraCore/Infrastructure/Removal/TrashFolders.h"

#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

std::string mountLine(int id, const std::string& point, const std::string& type)
{
    return std::to_string(id) + " 1 0:" + std::to_string(id) + " / " + point + " rw,relatime shared:" + std::to_string(id)
        + " - " + type + " none rw\n";
}

TrashFolders::Sources sourcesWith(const FixtureHome& fixture, std::optional<std::string> table, uid_t uid = ::getuid())
{
    return {fixture.url("home/.local/share/Trash"), [table] { return table; }, uid};
}

std::vector<std::string> foldersOf(const std::vector<TrashFolder>& found)
{
    std::vector<std::string> folders;
    for (const TrashFolder& trash : found)
        folders.push_back(trash.folder.native());
    return folders;
}

} // namespace

// Both of a volume's Trash folders are listed, each only as the user's own real folder with its
// files/ in it, and .Trash/$uid only where .Trash is shared the freedesktop way (sticky, no
// link); a folder reached again through a bind mount is listed once, and an automounter's folder is
// never looked into.
TEST(TrashFolders, EveryVolumesTrashFoldersInTheFreedesktopLayout)
{
    FixtureHome fixture;
    const std::string uid = std::to_string(::getuid());
    fixture.folder("home/.local/share/Trash/files");
    fixture.folder("usb/.Trash-" + QString::fromStdString(uid) + "/files");
    fixture.folder("shared/.Trash/" + QString::fromStdString(uid) + "/files");
    fixture.setMode("shared/.Trash", 01777);
    fixture.folder("shared/.Trash-" + QString::fromStdString(uid) + "/files");
    fixture.folder("unshared/.Trash/" + QString::fromStdString(uid) + "/files"); // not sticky
    fixture.folder("linked/real/" + QString::fromStdString(uid) + "/files");
    fixture.setMode("linked/real", 01777);
    fixture.symlink("linked/.Trash", fixture.native("linked/real"));
    fixture.folder("elsewhere/files");
    fixture.symlink("pointing/.Trash-" + QString::fromStdString(uid), fixture.native("elsewhere"));
    fixture.folder("empty/.Trash-" + QString::fromStdString(uid)); // no files/
    fixture.folder("automounted/.Trash-" + QString::fromStdString(uid) + "/files");
    const QString otherUid = QString::number(::getuid() + 1);
    fixture.folder("usb/.Trash-" + otherUid + "/files"); // named for another user, but the user's own
    const std::string table = mountLine(21, fixture.native("usb"), "vfat")
        + mountLine(22, fixture.native("shared"), "ext4") + mountLine(23, fixture.native("unshared"), "ext4")
        + mountLine(24, fixture.native("linked"), "ext4") + mountLine(25, fixture.native("pointing"), "ext4")
        + mountLine(26, fixture.native("empty"), "tmpfs") + mountLine(27, fixture.native("automounted"), "autofs")
        + mountLine(28, fixture.native("usb"), "vfat") + mountLine(29, "/proc", "proc");

    const std::vector<TrashFolder> found = TrashFolders::find(sourcesWith(fixture, table));
    EXPECT_EQ(foldersOf(found), (std::vector<std::string>{fixture.native("home/.local/share/Trash"),
                                                          fixture.native("usb/.Trash-" + QString::fromStdString(uid)),
                                                          fixture.native("shared/.Trash/" + QString::fromStdString(uid)),
                                                          fixture.native("shared/.Trash-" + QString::fromStdString(uid))}));
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].volume, std::nullopt);
    EXPECT_EQ(found[0].topDirectory, fixture.url("home/.local/share"));
    EXPECT_EQ(found[2].volume, std::optional(fixture.url("shared")));
    EXPECT_EQ(found[2].topDirectory, fixture.url("shared")) << "relative paths of .Trash/$uid are from the mount point";

    // Another user's folders are not this user's Trash, and without a mount table only the home's is.
    EXPECT_EQ(foldersOf(TrashFolders::find(sourcesWith(fixture, table, ::getuid() + 1))).size(), 1u);
    EXPECT_EQ(foldersOf(TrashFolders::find(sourcesWith(fixture, std::nullopt))),
              std::vector<std::string>{fixture.native("home/.local/share/Trash")});

    EXPECT_EQ(TrashFolders::holding(found, fixture.url("shared/.Trash-" + QString::fromStdString(uid) + "/files/a.txt")),
              std::optional(found[3]));
    EXPECT_EQ(TrashFolders::holding(found, fixture.url("shared/.Trash-" + QString::fromStdString(uid) + "/files/a/b")),
              std::nullopt);
}

// A volume's Trash is the account's: engines built for any other home than the account's own see
// that home's Trash alone, as a test's or a benchmark's home must.
TEST(TrashFolders, OnlyTheAccountsOwnHomeLooksAtTheVolumes)
{
    FixtureHome fixture;
    const TrashFolders::Sources sources = TrashFolders::live(fixture.folder("home"));
    EXPECT_FALSE(sources.mountTable);
    EXPECT_EQ(sources.homeTrash, fixture.url("home/.local/share/Trash"));
    EXPECT_EQ(TrashFolders::find(sources).size(), 1u);
}
