/*
 * Checks what is read from dpkg's own files against small records. Some tests hand status text to
 * parseStatus, which returns the packages and adds its complaints to the caller's list, so both
 * results have to be compared. The others lay out a tree below a FixtureHome root, make a
 * DpkgDatabase on that root and ask it for owners, file lists, paths and disk use; whatever a
 * question depends on has to be written before it is asked.
 */
#include "NimbraCore/Platform/Packages/DpkgDatabase.h"

#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Four stanzas go in; two packages and two warnings come out, each in the order of the file. A
// refused stanza is dropped whole and does not stop the reading: foo is still examined after
// broken. The second blank line after libfoo gives neither a record nor a warning.
TEST(DpkgDatabase, StatusStanzasWithContinuationsConffilesAndArchitectures)
{
    // Of editor's two conffiles the one marked obsolete is left out of the result, and so is the
    // hash that follows each path.
    const QByteArray status = "Package: editor\n"
                              "Status: install ok installed\n"
                              "Priority: Important\n"
                              "Architecture: amd64\n"
                              "Version: 1:2.0-1\n"
                              "Conffiles:\n"
                              " /etc/editor/editor.conf 0123 \n"
                              " /etc/editor/old.conf 4567 obsolete\n"
                              "Breaks: editor-legacy,\n"
                              " /etc/not/a/conffile 89ab\n"
                              "pre-depends: dpkg\n"
                              "Description: an editor\n"
                              " with a long description: Package: not-a-package\n"
                              " .\n"
                              "Depends: libc6,\n"
                              " libfoo\n"
                              "\xc3\x9c" "ber: no field of dpkg's\n"
                              "\n"
                              "Package: libfoo\n"
                              "Status: deinstall ok config-files\n"
                              "Architecture: arm64\n"
                              "Multi-Arch: same\n"
                              "Essential: yes\n"
                              "\n\n"
                              "Package: broken\n"
                              "Status: install ok\n"
                              "\n"
                              "Package: foo\n"
                              "Status: install ok installed\n"
                              "Architecture: ../x\n"
                              "Multi-Arch: same\n";
    QStringList warnings;
    const auto packages = DpkgDatabase::parseStatus(status, warnings);
    // An assertion that ends the test, because the lines below index both packages.
    ASSERT_EQ(packages.size(), 2u);
    EXPECT_EQ(packages[0].name, "editor");
    EXPECT_EQ(packages[0].version, "1:2.0-1");
    // The value is lowered here, not just the field's name: the record says "Important".
    EXPECT_EQ(packages[0].priority, "important");
    EXPECT_TRUE(packages[0].isInstalled());
    // The lines that continue a field not read (Breaks) join no other; names are in any letter case.
    EXPECT_EQ(packages[0].conffiles, std::vector<std::string>{"/etc/editor/editor.conf"});
    EXPECT_EQ(packages[0].preDepends, "dpkg");
    // Only a Description's first line is read; a later field's lines still continue it.
    EXPECT_EQ(packages[0].synopsis, "an editor");
    // The value "libc6," and its continuation " libfoo" join with one space between them. The line
    // after them starts with a byte outside ASCII, and it must be taken as a field of its own, not
    // as more of Depends.
    EXPECT_EQ(packages[0].depends, "libc6, libfoo");
    // Both packages name an architecture, but only libfoo is "Multi-Arch: same", so only its list
    // name carries one: "editor" here, "libfoo:arm64" below.
    EXPECT_EQ(packages[0].listName(), "editor");
    // The state is the third word of Status, here of "deinstall ok config-files"; the record is
    // kept although the package is no longer installed.
    EXPECT_EQ(packages[1].state, "config-files");
    EXPECT_TRUE(packages[1].essential);
    EXPECT_EQ(packages[1].listName(), "libfoo:arm64");
    // An architecture that would lead the list file's name out of info/ ("foo:../x.list") is refused.
    EXPECT_EQ(warnings, (QStringList{"Skipped a dpkg status record: broken has no valid status",
                                     "Skipped a dpkg status record: foo has no valid architecture"}));
    // Lowercase letters, digits and inner hyphens pass; an empty name, a capital, a leading
    // hyphen, a slash or a space does not.
    for (const char* name : {"amd64", "all", "musl-linux-arm64", "x32"})
        EXPECT_TRUE(DpkgPackage::isArchitectureName(QString::fromLatin1(name))) << name;
    for (const char* name : {"", "../x", "AMD64", "-amd64", "amd64/x", "amd64 "})
        EXPECT_FALSE(DpkgPackage::isArchitectureName(QString::fromLatin1(name))) << name;
    // Two dots inside a name are allowed, since "edit..or" is still one file name; a name must
    // start with a letter or digit, which rules out "..", "-purge" and "+x".
    for (const char* name : {"g++", "libc6", "edit..or", "lib.x_y", "0ad"})
        EXPECT_TRUE(DpkgPackage::isPackageName(QString::fromLatin1(name))) << name;
    for (const char* name : {"", "..", ".hidden", "-purge", "+x", "a/b", "a b", "tr\xc3\xacnh", "a:amd64"})
        EXPECT_FALSE(DpkgPackage::isPackageName(QString::fromUtf8(name))) << name;
}

// Source is kept only in the form dpkg writes it, "name" or "name (version)": anything else names
// no source, and the package is then its own.
TEST(DpkgDatabase, ASourceIsKeptOnlyInItsOwnForm)
{
    // Spaces around the name and the version are tolerated, but the one before the bracket is
    // required: "foosrc0(1)" gives no source. A name of one letter or with a capital is refused
    // too.
    const struct {
        const char* value;
        const char* source;
    } cases[] = {
        {"vim (2:9.0.1378-2)", "vim"}, {"gtk+3.0", "gtk+3.0"}, {"  qbittorrent   (4.5.2-3) ", "qbittorrent"},
        {"foosrc0(1)", ""},            {"(", ""},              {"", ""},
        {"vim (2:9.0", ""},            {"vim ()", ""},         {"vim extra", ""},
        {"Vim", ""},                   {"v", ""},              {"../x", ""},
    };
    for (const auto& c : cases) {
        QStringList warnings;
        const auto packages = DpkgDatabase::parseStatus(
            QByteArray("Package: tool\nStatus: install ok installed\nSource: ") + c.value + "\n", warnings);
        ASSERT_EQ(packages.size(), 1u) << c.value;
        EXPECT_EQ(packages[0].source, QString::fromLatin1(c.source)) << c.value;
        // An empty source makes sourceName() fall back to the package's own name, "tool"; the
        // record itself is kept either way.
        EXPECT_EQ(packages[0].sourceName(), *c.source ? QString::fromLatin1(c.source) : QStringLiteral("tool")) << c.value;
    }
}

// A desktop's status is parsed in pieces on a few threads: the records and the warnings come in
// the file's order, whatever piece each stanza fell in.
TEST(DpkgDatabase, ALargeStatusGivesItsRecordsAndWarningsInOrder)
{
    QByteArray status;
    std::vector<QByteArray> stanzas;
    // The status word is left out where i % 997 is 5, that is for 5, 1002, 1999 and 2996. These
    // four stanzas give the warnings, and the other 2996 give the packages.
    for (int i = 0; i < 3000; ++i) {
        QByteArray stanza = "Package: package" + QByteArray::number(i) + "\nStatus: install ok " + (i % 997 == 5 ? "" : "installed")
            + "\nArchitecture: amd64\nVersion: 1." + QByteArray::number(i) + "\nDescription: number " + QByteArray::number(i) + "\n";
        for (int line = 0; line < 10; ++line)
            stanza += " a long description that makes the status run to megabytes, as a desktop's does\n";
        stanzas.push_back(stanza);
        status += stanza + "\n";
    }
    QStringList warnings;
    const auto packages = DpkgDatabase::parseStatus(status, warnings);
    QStringList expectedWarnings;
    std::vector<DpkgPackage> expected;
    // The reference result: each stanza parsed alone, in order. The warnings gather in one list
    // over all the calls, because parseStatus adds to the list it is given.
    for (const QByteArray& stanza : stanzas) {
        for (DpkgPackage& package : DpkgDatabase::parseStatus(stanza, expectedWarnings))
            expected.push_back(std::move(package));
    }
    // Ten description lines of 80 bytes in 3000 stanzas make 2.4 million bytes, above the 2 MiB
    // (2097152) asked for here. Shorter stanzas might no longer be enough to have the text split.
    EXPECT_GT(status.size(), 2 << 20);
    EXPECT_EQ(packages.size(), 2996u);
    EXPECT_TRUE(packages == expected);
    EXPECT_EQ(warnings, expectedWarnings);
    EXPECT_EQ(warnings.size(), 4);
}

// An owner is named by its list file without ".list", so the architecture stays in "libfoo:amd64".
// The md5sums file holds a path below the prefix as well, but it is no list and must add no third
// owner.
TEST(DpkgDatabase, OwnersComeFromTheFileListsBelowThePrefixes)
{
    FixtureHome root;
    root.fileWithContents("var/lib/dpkg/info/editor.list", "/.\n/usr\n/usr/share/applications/editor.desktop\n/usr/bin/editor\n");
    root.fileWithContents("var/lib/dpkg/info/libfoo:amd64.list", "/usr/share/applications/foo.desktop\n");
    root.fileWithContents("var/lib/dpkg/info/editor.md5sums", "/usr/share/applications/other.desktop\n");
    const DpkgDatabase database(root.url());
    QStringList warnings;
    // The prefix ends in a slash and picks one path from each list; editor's /usr/bin/editor lies
    // outside it.
    const auto owners = database.ownersBelow({"/usr/share/applications/"}, warnings);
    EXPECT_EQ(owners.size(), 2u);
    EXPECT_EQ(owners.at("/usr/share/applications/editor.desktop"), "editor");
    EXPECT_EQ(owners.at("/usr/share/applications/foo.desktop"), "libfoo:amd64");
    EXPECT_TRUE(warnings.isEmpty());
    DpkgPackage editor;
    editor.name = "editor";
    // The prefixes do not apply here: the list comes whole, with "/." and the folder /usr among
    // its four paths.
    EXPECT_EQ(database.fileList(editor)->size(), 4u);
    EXPECT_EQ(database.installedPath("/usr/bin/editor"), root.url("usr/bin/editor"));
}

// What a list's files take, counted as a walk counts them: regular files once by their blocks (a
// second link to one counts nothing), links, folders and missing files nothing, each path examined
// where it lies, through links on the way (/lib of a merged /usr).
TEST(DpkgDatabase, AllocatedBytesOfListedFiles)
{
    FixtureHome root;
    root.file("usr/lib/app/a.so", 5000);
    root.file("usr/lib/app/b.so", 70000);
    root.file("usr/lib/app/c.so", 300);
    // Shares its inode with a.so, so the sum below holds a.so once and hard.so not at all.
    root.hardLink("usr/lib/app/hard.so", "usr/lib/app/a.so");
    root.symlink("usr/lib/app/link.so", "a.so");
    root.file("usr/share/doc/app/copyright", 1200);
    root.file("usr/share/a", 9000);
    root.file("usr/share/ab/x", 17000);
    root.file("usr/lib/tools/d.so", 40000);
    root.symlink("lib", "usr/lib");
    // Seven of these fifteen paths count. /usr/share/a is a file whose name also begins the folder
    // name /usr/share/ab, so the two must not be mixed up, and d.so is reached only through the
    // link /lib.
    const std::vector<std::string> paths{"/.", "/usr", "/usr/lib", "/usr/lib/app", "/usr/lib/app/a.so", "/usr/lib/app/b.so",
                                         "/usr/lib/app/c.so", "/usr/lib/app/hard.so", "/usr/lib/app/link.so",
                                         "/usr/lib/app/missing.so", "/usr/share/doc/app/copyright", "/usr/share/a",
                                         "/usr/share/ab/x", "/lib/tools/d.so", "/usr/lib/gone/e.so"};
    std::int64_t expected = 0;
    for (const char* file : {"usr/lib/app/a.so", "usr/lib/app/b.so", "usr/lib/app/c.so", "usr/share/doc/app/copyright",
                             "usr/share/a", "usr/share/ab/x", "usr/lib/tools/d.so"}) {
        struct stat st {};
        ASSERT_EQ(::lstat(root.native(QString::fromLatin1(file)).c_str(), &st), 0) << file;
        // st_blocks counts units of 512 bytes whatever the file system's own block size is.
        expected += std::int64_t(st.st_blocks) * 512;
    }
    // On a file system that reports no blocks the comparison below would hold as 0 == 0 and prove
    // nothing.
    EXPECT_GT(expected, 0);
    EXPECT_EQ(DpkgDatabase(root.url()).allocatedBytes(paths), expected);
}

} // namespace
