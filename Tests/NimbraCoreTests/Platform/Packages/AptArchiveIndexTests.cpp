/*
 * Writes small apt list folders under a fixture home and checks which origin the index gives for a
 * package name and version. The Packages files supply the versions and the Release or InRelease
 * files the words of the origin, joined by the file name prefix they share. The lists have to be
 * in place before the index is read, and a list that can't be read shows up in the warnings while
 * the others still answer.
 */
#include "NimbraCore/Platform/Packages/AptArchiveIndex.h"

#include "NimbraCoreTests/Platform/Packages/AptListTestSupport.h"
#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

namespace {

using AptListTestSupport::lz4Frame;

TEST(AptArchiveIndex, VersionsAreFoundInPlainAndCompressedListsOfTheirArchive)
{
    FixtureHome lists;
    lists.fileWithContents("deb.example.org_debian_dists_bookworm_InRelease",
                           "-----BEGIN PGP SIGNED MESSAGE-----\n\nOrigin: Debian\nSuite: stable\nCodename: bookworm\n");
    // The last stanza has no blank line after it, so viewer is found only if the end of the data
    // also closes a stanza.
    lists.fileWithContents("deb.example.org_debian_dists_bookworm_main_binary-amd64_Packages.lz4",
                           lz4Frame("Package: editor\nVersion: 2.0-1\nArchitecture: amd64\n\nPackage: viewer\nVersion: 1.0\n"));
    lists.fileWithContents("sec.example.org_dists_bookworm-security_main_binary-amd64_Packages",
                           "Package: editor\nVersion: 2.0-2\n");
    lists.fileWithContents("sec.example.org_dists_bookworm-security_Release", "Origin: Debian\nSuite: stable-security\n");
    // A flat repository has no distribution or component in its name, so its origin is the bare
    // word "Example".
    lists.fileWithContents("repo.example.com_apt_._Packages", "Package: tool\nVersion: 3\n");
    lists.fileWithContents("repo.example.com_apt_._InRelease", "Origin: Example\n");
    lists.fileWithContents("broken.example.org_dists_x_main_binary-amd64_Packages.lz4", "not lz4");
    lists.fileWithContents("broken.example.org_dists_x_Release", "Origin: Broken\nCodename: x\n");

    QStringList warnings;
    const AptArchiveIndex index = AptArchiveIndex::read(lists.url(), &warnings);
    EXPECT_EQ(index.origin("editor", "2.0-1"), "Debian bookworm/main");
    EXPECT_EQ(index.origin("viewer", "1.0"), "Debian bookworm/main");
    // This Release file has no Codename, so the Suite is shown. The Debian one above has both, and
    // there the Codename wins: "bookworm", not "stable".
    EXPECT_EQ(index.origin("editor", "2.0-2"), "Debian stable-security/main");
    EXPECT_EQ(index.origin("tool", "3"), "Example");
    EXPECT_EQ(index.origin("editor", "9"), std::nullopt) << "a version installed from a file";
    EXPECT_EQ(warnings.size(), 1);
    // value(0) gives an empty string for an empty list, so a failed count above doesn't end in an
    // index out of range.
    EXPECT_TRUE(warnings.value(0).startsWith("Cannot read " + lists.path() + "/broken.example.org")) << warnings.value(0).toStdString();
}

// Stanzas of a list longer than the reader's buffer, so that it comes in several runs.
std::string longList(const std::string& first)
{
    // The 4000 stanzas come to about 310,000 bytes, with `first` at the very start.
    std::string text = first;
    for (int i = 0; i < 4000; ++i)
        text += "Package: filler" + std::to_string(i) + "\nVersion: 1\nDescription: filler\nFilename: pool/f/" +
                std::to_string(i) + ".deb\n\n";
    return text;
}

TEST(AptArchiveIndex, AListThatEndsBrokenCountsForNothing)
{
    FixtureHome lists;
    const std::string frame = lz4Frame(longList("Package: editor\nVersion: 2.0\nDescription: from the broken list\n\n"));
    // Losing the last 40 bytes leaves the start of the frame intact, so editor's stanza can be
    // read before the damage shows. What was gathered until then must be dropped.
    lists.fileWithContents("a.example.org_dists_x_main_binary-amd64_Packages.lz4", frame.substr(0, frame.size() - 40));
    lists.fileWithContents("a.example.org_dists_x_Release", "Origin: First\nCodename: x\n");
    const std::string longName(70000, 'p'); // longer than a block of keys
    lists.fileWithContents("b.example.org_dists_y_main_binary-amd64_Packages",
                           longList("Package: editor\nVersion: 2.0\nDescription: an editor\n\nPackage: " + longName +
                                    "\nVersion: 3\n\n"));
    lists.fileWithContents("b.example.org_dists_y_Release", "Origin: Second\nCodename: y\n");

    QStringList warnings;
    const AptArchiveIndex index = AptArchiveIndex::read(lists.url(), &warnings);
    // Both lists hold editor 2.0, so an entry left over from the cut list could answer "First
    // x/main" here.
    EXPECT_EQ(index.origin("editor", "2.0"), "Second y/main");
    EXPECT_EQ(index.origin("filler3999", "1"), "Second y/main");
    EXPECT_EQ(index.origin(QString::fromStdString(longName), "3"), "Second y/main");
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains("a.example.org")) << warnings[0].toStdString();

    // The synopses are read from the folder, not from the index above, and must pass over the cut
    // list too: its text for editor would be "from the broken list".
    const auto synopses = AptArchiveIndex::synopses(lists.url(), {"editor", "filler12", "absent"});
    EXPECT_EQ(synopses.value("editor"), "an editor");
    EXPECT_EQ(synopses.value("filler12"), "filler");
    EXPECT_FALSE(synopses.contains("absent"));
}

} // namespace
