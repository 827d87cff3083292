/*
 * Checks the text format of the privileged uninstall manifest and the rules for the names and
 * places that administrator removal accepts. A manifest is written as text and must read back
 * equal, while a list of broken texts must be refused whole. Identity fields are tried on their
 * own and inside full lines, so the field parser and the line parser have to agree. The other
 * tests check package names, snap names, unit paths and entry shapes, and set up no files.
 */
#include "NimbraCore/Platform/Places/AdministratorPlaces.h"
#include "NimbraCore/Uninstaller/PrivilegedPlan/PrivilegedUninstallManifest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Manifest = PrivilegedUninstallManifest;
using Action = Manifest::Action;
using NamedIdentity = std::optional<std::optional<ItemIdentity>>;

TEST(PrivilegedManifest, ReadsBackWhatItWritesAndRefusesAnyMalformedLine)
{
    Manifest written;
    // Index 0 appears three times and the text is still valid: lines that report nothing, such as
    // a purge, carry 0 as well, so only removePackage really owns it. The path with the byte \xff
    // and blanks shows that a path need not be valid UTF-8.
    written.lines = {{0, Action::stopSystemUnit, {"/etc/systemd/system/a.service"}},
                     {0, Action::removePackage, {"deb", "foo:amd64", "/usr/share/applications/foo.desktop"}},
                     {1, Action::remove, {"/opt/na\xffme with blanks", "folder", "1000", "2049:131074:folder:1797302473.745321188:3050705325"}},
                     {2, Action::remove, {"/opt/b", "missing", "0", "none"}},
                     {0, Action::purge, {"foo"}},
                     {3, Action::purgedFile, {"/etc/foo.conf", "0:7:file:none:0"}}};
    EXPECT_EQ(Manifest::parse(written.text()), written);
    EXPECT_EQ(Manifest::parse(""), Manifest{});

    // One wrong line refuses the whole text, so a good first line does not survive a repeated
    // index in the second. A last line without its newline is refused, as it may have been cut
    // short.
    for (const char* malformed : {
             "0\tREMOVE\t/opt/a\tfile\t0\n",          // a field short
             "0\tREMOVE\t/opt/a\tfile\t0\tnone\textra\n", // a field too many
             "0\tREMOVE\t\tfile\t0\tnone\n",          // empty path
             "x\tREMOVE\t/opt/a\tfile\t0\tnone\n",    // index not decimal
             "-1\tREMOVE\t/opt/a\tfile\t0\tnone\n",
             "100001\tREMOVE\t/opt/a\tfile\t0\tnone\n",
             "1\tPURGE\tfoo\n",                       // a line that reports nothing with an index
             "0\tDELETE\t/opt/a\n",                   // unknown action
             "0\tPURGE\tfoo\r\n",
             "0\tPURGE\tfoo",                         // unfinished line
             "0\tREMOVE\t/opt/a\tfile\t0\tnone\n0\tREMOVE\t/opt/b\tfile\t0\tnone\n", // one index twice
             "0\tPURGED_FILE\t/etc/a\n",              // no identity
         })
        EXPECT_FALSE(Manifest::parse(malformed)) << malformed;
    // Identity fields: "none" or device, inode, type and birth, spelled one way only.
    for (const char* identity :
         {"", "None", "-", "1:2", "1:2:file", "1:2:file:none", "1:2:file:none:none:none", "1:2:dir:none:none",
          "1:2:FILE:none:none", "1::file:none:none", ":2:file:none:none", "1:0:file:none:none", "01:2:file:none:none",
          "1:02:file:none:none", "+1:2:file:none:none", "-1:2:file:none:none", " 1:2:file:none:none",
          "1:2:file:none:none ", "1:18446744073709551616:file:none:none", "0x1:2:file:none:none",
          "1:2:file::none", "1:2:file:none:", "1:2:file:None:none", "1:2:file:1:none", "1:2:file:1.:none",
          "1:2:file:.5:none", "1:2:file:1.1000000000:none", "1:2:file:01.5:none", "1:2:file:1.05:none",
          "1:2:file:-0.5:none", "1:2:file:+1.5:none", "1:2:file:9223372036854775808.0:none",
          "1:2:file:-9223372036854775809.0:none", "1:2:file:none:4294967296", "1:2:file:none:-1",
          "1:2:file:none:07", "1:2:file:none:1.5"}) {
        // Each spelling goes through the field parser and both kinds of line that carry an
        // identity. The part after the dot counts nanoseconds and is no decimal fraction: 1.05 has
        // a forbidden leading zero, and 1.1000000000 is one past the largest count, 999999999.
        EXPECT_FALSE(Manifest::parseIdentityField(identity)) << identity;
        EXPECT_FALSE(Manifest::parse(std::string("0\tREMOVE\t/opt/a\tfile\t0\t") + identity + '\n')) << identity;
        EXPECT_FALSE(Manifest::parse(std::string("0\tPURGED_FILE\t/etc/a\t") + identity + '\n')) << identity;
    }
    const ItemIdentity largest{FileKey{UINT64_MAX, UINT64_MAX}, S_IFSOCK, {}};
    EXPECT_EQ(Manifest::identityField(largest), "18446744073709551615:18446744073709551615:socket:none:none");
    for (const std::uint32_t type : {S_IFREG, S_IFDIR, S_IFLNK, S_IFIFO, S_IFSOCK, S_IFCHR, S_IFBLK}) {
        using Time = EntryBirth::Time;
        // The births leave out each half in turn and reach the ends of both ranges. Device 0 in
        // the key below is valid, while inode 0 is refused further down.
        for (const EntryBirth birth : {EntryBirth{}, EntryBirth{Time{1797302473, 745321188}, 3050705325},
                                       EntryBirth{Time{-5, 0}, std::nullopt}, EntryBirth{Time{INT64_MAX, 999999999}, 0},
                                       EntryBirth{Time{INT64_MIN, 1}, UINT32_MAX}, EntryBirth{std::nullopt, 0}}) {
            const ItemIdentity identity{FileKey{0, 42}, type, birth};
            const auto field = Manifest::identityField(identity);
            ASSERT_TRUE(field) << type;
            EXPECT_EQ(Manifest::parseIdentityField(*field), NamedIdentity(identity)) << *field;
        }
    }
    // Two nested optionals keep two answers apart: the outer one is empty when the field cannot be
    // read, the inner one when it reads well and says "none". A plain std::nullopt here would mean
    // a failed parse.
    EXPECT_EQ(Manifest::parseIdentityField("none"), NamedIdentity(std::in_place));
    EXPECT_EQ(Manifest::identityField(std::nullopt), "none");
    EXPECT_FALSE(Manifest::identityField(ItemIdentity{FileKey{1, 2}, 0, {}}));
    EXPECT_FALSE(Manifest::identityField(ItemIdentity{FileKey{1, 0}, S_IFREG, {}}));
    // Tabs separate fields and a newline ends the line, so both become blanks inside a message;
    // otherwise the message would read as further fields or lines.
    EXPECT_EQ(Manifest::resultLine(Manifest::failed, 3, "two\tlines\nhere"), "ERR\t3\ttwo lines here\n");
}

TEST(PrivilegedManifest, AcceptsOnlyRealPackageAndSnapNames)
{
    for (const char* name : {"foo", "libfoo2", "g++", "foo.bar-baz", "foo:amd64", "foo:i386"})
        EXPECT_TRUE(Manifest::isDebianPackageName(name)) << name;
    for (const char* name : {"", "f", "-foo", "+foo", "Foo", "foo bar", "foo/bar", "foo:", "foo:AMD64", "../foo"})
        EXPECT_FALSE(Manifest::isDebianPackageName(name)) << name;
    for (const char* name : {"foo", "foo-bar", "f00"})
        EXPECT_TRUE(Manifest::isSnapName(name)) << name;
    for (const char* name : {"f", "-foo", "foo-", "foo--bar", "Foo", "123", "foo_bar", "a12345678901234567890123456789012345678901"})
        EXPECT_FALSE(Manifest::isSnapName(name)) << name;
}

TEST(AdministratorPlaces, TellsUnitFilesAndWhatEachPlaceMayLose)
{
    const FileURL root = FileURL::fromNative("/srv/root");
    using Scope = AdministratorPlaces::UnitScope;
    EXPECT_EQ(AdministratorPlaces::unitScope(FileURL::fromNative("/srv/root/etc/systemd/system/a.service"), root), Scope::system);
    EXPECT_EQ(AdministratorPlaces::unitScope(FileURL::fromNative("/srv/root/etc/systemd/user/a@x.timer"), root), Scope::user);
    EXPECT_FALSE(AdministratorPlaces::unitScope(FileURL::fromNative("/srv/root/etc/systemd/system/x.wants/a.service"), root));
    EXPECT_FALSE(AdministratorPlaces::unitScope(FileURL::fromNative("/srv/root/etc/systemd/system/a.conf"), root));
    // Unit files are judged relative to the given root, so the same path without /srv/root in
    // front has no scope.
    EXPECT_FALSE(AdministratorPlaces::unitScope(FileURL::fromNative("/etc/systemd/system/a.service"), root));

    using Shape = AdministratorPlaces::EntryShape;
    // The last argument says whether the entry is a folder: a folder named a.service is no unit
    // file, and of the shapes tried here only anyEntry takes one. Even that shape refuses "..",
    // which leads to the parent folder.
    EXPECT_TRUE(AdministratorPlaces::fitsShape(Shape::unitFile, "a-b@c.socket", false));
    EXPECT_FALSE(AdministratorPlaces::fitsShape(Shape::unitFile, "a.service", true));
    EXPECT_FALSE(AdministratorPlaces::fitsShape(Shape::unitFile, "-a.service", false));
    EXPECT_FALSE(AdministratorPlaces::fitsShape(Shape::unitFile, ".service", false));
    EXPECT_TRUE(AdministratorPlaces::fitsShape(Shape::desktopEntry, "a.desktop", false));
    EXPECT_FALSE(AdministratorPlaces::fitsShape(Shape::desktopEntry, "a.desktop.bak", false));
    EXPECT_FALSE(AdministratorPlaces::fitsShape(Shape::anyFile, "tool", true));
    EXPECT_TRUE(AdministratorPlaces::fitsShape(Shape::anyEntry, "app", true));
    EXPECT_FALSE(AdministratorPlaces::fitsShape(Shape::anyEntry, "..", true));
}
