#include "NimbraCore/Platform/Packages/AptArchiveIndex.h"

#include "TestSupport/FixtureHome.h"

#include <lz4frame.h>

#include <gtest/gtest.h>

namespace {

std::string lz4(const std::string& text)
{
    std::string out(LZ4F_compressFrameBound(text.size(), nullptr), '\0');
    const size_t size = LZ4F_compressFrame(out.data(), out.size(), text.data(), text.size(), nullptr);
    out.resize(LZ4F_isError(size) ? 0 : size);
    return out;
}

TEST(AptArchiveIndex, VersionsAreFoundInPlainAndCompressedListsOfTheirArchive)
{
    FixtureHome lists;
    lists.fileWithContents("deb.example.org_debian_dists_bookworm_InRelease",
                           "-----BEGIN PGP SIGNED MESSAGE-----\n\nOrigin: Debian\nSuite: stable\nCodename: bookworm\n");
    lists.fileWithContents("deb.example.org_debian_dists_bookworm_main_binary-amd64_Packages.lz4",
                           lz4("Package: editor\nVersion: 2.0-1\nArchitecture: amd64\n\nPackage: viewer\nVersion: 1.0\n"));
    lists.fileWithContents("sec.example.org_dists_bookworm-security_main_binary-amd64_Packages",
                           "Package: editor\nVersion: 2.0-2\n");
    lists.fileWithContents("sec.example.org_dists_bookworm-security_Release", "Origin: Debian\nSuite: stable-security\n");
    lists.fileWithContents("repo.example.com_apt_._Packages", "Package: tool\nVersion: 3\n");
    lists.fileWithContents("repo.example.com_apt_._InRelease", "Origin: Example\n");
    lists.fileWithContents("broken.example.org_dists_x_main_binary-amd64_Packages.lz4", "not lz4");
    lists.fileWithContents("broken.example.org_dists_x_Release", "Origin: Broken\nCodename: x\n");

    QStringList warnings;
    const AptArchiveIndex index = AptArchiveIndex::read(lists.url(), &warnings);
    EXPECT_EQ(index.origin("editor", "2.0-1"), "Debian bookworm/main");
    EXPECT_EQ(index.origin("viewer", "1.0"), "Debian bookworm/main");
    EXPECT_EQ(index.origin("editor", "2.0-2"), "Debian stable-security/main");
    EXPECT_EQ(index.origin("tool", "3"), "Example");
    EXPECT_EQ(index.origin("editor", "9"), std::nullopt) << "a version installed from a file";
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.value(0).startsWith("Cannot read " + lists.path() + "/broken.example.org")) << warnings.value(0).toStdString();
}

} // namespace
