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

// The helpers a program names among its strings: a whole string of its loaded bytes, in ASCII or
// in UTF-16, after a NUL or a "/" and ending in a NUL; also across the border of two of the reads
// it is read in. A name that only ends a longer string or begins one, one in its debugging data
// (not loaded), and any in a file larger than the bound or of another kind are none.
TEST(ElfFile, NamesTheHelpersItsLoadedStringsHoldWhole)
{
    FixtureHome fixture;
    const auto utf16 = [](const std::string& text) {
        std::string wide;
        for (const char c : text)
            wide += std::string(1, c) + '\0';
        return wide;
    };
    const std::vector<std::string> names{"Updater", "kitten", "libssl.so.1.1", "crash_reporter"};
    const struct {
        const char* name;
        std::string data;
        std::string unloaded;
        std::vector<std::string> named;
    } cases[] = {
        {"after a NUL", std::string("\0Updater\0", 9), {}, {"Updater"}},
        {"after a slash", std::string("%s/kitten\0", 10), {}, {"kitten"}},
        {"in UTF-16", std::string(2, '\0') + utf16("Updater") + std::string(2, '\0'), {}, {"Updater"}},
        {"a library opened by name", std::string("\0libssl.so.1.1\0", 15), {}, {"libssl.so.1.1"}},
        {"the end of a longer word", std::string("\0AutoUpdater\0", 13), {}, {}},
        {"the start of a longer string", std::string("\0kitten.conf\0", 13), {}, {}},
        {"debugging data", {}, std::string("\0crash_reporter\0", 16), {}},
        // The first read ends five bytes into the name: the data begins where the bare file ends.
        {"across two reads", std::string((1 << 20) - 6 - elfBytes(true).size(), 'x') + std::string("\0crash_reporter\0", 16), {},
         {"crash_reporter"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileURL file = fixture.fileWithContents(QString::fromLatin1(c.name), elfBytes(true, {}, {}, c.data, c.unloaded));
        const OwnedDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_EQ(ElfFile::namedStrings(fd.get(), names, 4 << 20), c.named);
    }
    const FileURL large = fixture.fileWithContents("large", elfBytes(true, {}, {}, std::string("\0Updater\0", 9)));
    const OwnedDescriptor fd(::open(large.c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(ElfFile::namedStrings(fd.get(), names, 64), std::vector<std::string>{});
    const FileURL script = fixture.fileWithContents("script", std::string("#!/bin/sh\n\0Updater\0\n", 20));
    const OwnedDescriptor scriptFd(::open(script.c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(ElfFile::namedStrings(scriptFd.get(), names, 4 << 20), std::vector<std::string>{});
}
