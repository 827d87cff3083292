// What an ELF file names of the files it needs, read from its dynamic section only within bounds.
#include "NimbraCore/Platform/Files/Programs/ElfFile.h"

#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "TestSupport/ElfSample.h"
#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>

namespace {

std::optional<ElfFile::Links> linksOf(FixtureHome& fixture, const QString& name, const std::string& bytes, bool programsOnly = false)
{
    fixture.fileWithContents(name, bytes);
    const OwnedDescriptor folder(::open(fixture.path().toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return ElfFile::linksAt(folder.get(), name.toUtf8().constData(), programsOnly);
}

} // namespace

// A program's and a library's needs and run paths are read as the loader reads them; a library is
// read only where asked, a file cut short, one of another kind or one whose string table claims
// more than the file holds names nothing, and a shared library is told from a program.
TEST(ElfFile, NamesTheLibrariesAndRunPathsItsDynamicSectionHolds)
{
    FixtureHome fixture;
    const std::string program = elfBytes(true, {"libffmpeg.so", "libc.so.6"}, {"$ORIGIN", "$ORIGIN/lib"});
    EXPECT_EQ(linksOf(fixture, "program", program),
              (ElfFile::Links{{"libffmpeg.so", "libc.so.6"}, {"$ORIGIN", "$ORIGIN/lib"}}));
    const std::string library = elfBytes(false, {"libm.so.6"});
    EXPECT_EQ(linksOf(fixture, "library", library), (ElfFile::Links{{"libm.so.6"}, {}}));
    EXPECT_EQ(linksOf(fixture, "library-asked", library, true), std::nullopt);

    EXPECT_EQ(linksOf(fixture, "cut", program.substr(0, 100)), std::nullopt);
    EXPECT_EQ(linksOf(fixture, "script", "#!/bin/sh\nexec true\n"), std::nullopt);
    std::string lying = program;
    // The string table's size (DT_STRSZ, the second to last entry) claims far more than is there.
    const std::size_t size = lying.size() - 2 * 16 + 8;
    for (int i = 0; i < 8; ++i)
        lying[size + std::size_t(i)] = char(i == 3 ? 0x7f : 0);
    EXPECT_EQ(linksOf(fixture, "lying", lying), std::nullopt);

    const OwnedDescriptor folder(::open(fixture.path().toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    EXPECT_TRUE(ElfFile::isSharedLibraryAt(folder.get(), "library"));
    EXPECT_FALSE(ElfFile::isSharedLibraryAt(folder.get(), "program"));
    EXPECT_FALSE(ElfFile::isSharedLibraryAt(folder.get(), "script"));
}
