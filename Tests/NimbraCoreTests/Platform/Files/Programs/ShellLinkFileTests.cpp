#include "NimbraCore/Platform/Files/Programs/ShellLinkFile.h"

#include "TestSupport/FixtureHome.h"
#include "TestSupport/ShellLinkSample.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

// The shortcut Wine 8 wrote into a prefix's Start Menu for "C:\Program Files\Notepad++\notepad++.exe"
// with a description and a working folder: an item list, link information in the code page only,
// and strings that count their ending NUL.
const QByteArray wineNotepadLink = QByteArray(
    "\x4c\x00\x00\x00\x01\x14\x02\x00\x00\x00\x00\x00\xc0\x00\x00\x00\x00\x00\x00\x46\x97\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x0d\x01\x14\x00\x1f\x00\xe0\x4f"
    "\xd0\x20\xea\x3a\x69\x10\xa2\xd8\x08\x00\x2b\x30\x30\x9d\x19\x00\x23\x43\x3a\x5c\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x4e\x00\x31\x00\x00\x00\x00\x00\x90\x5d\x51\x9a\x10\x00\x50\x72\x6f"
    "\x67\x72\x61\x6d\x20\x46\x69\x6c\x65\x73\x00\x32\x00\x00\x00\x00\x00\x00\x00\x90\x5d\x51\x9a\x90\x5d\x4c\x9a\x00"
    "\x00\x00\x00\x50\x00\x72\x00\x6f\x00\x67\x00\x72\x00\x61\x00\x6d\x00\x20\x00\x46\x00\x69\x00\x6c\x00\x65\x00\x73"
    "\x00\x00\x00\x1c\x00\x42\x00\x31\x00\x00\x00\x00\x00\x90\x5d\x51\x9a\x10\x00\x4e\x6f\x74\x65\x70\x61\x64\x2b\x2b"
    "\x00\x2a\x00\x00\x00\x00\x00\x00\x00\x90\x5d\x51\x9a\x90\x5d\x51\x9a\x00\x00\x00\x00\x4e\x00\x6f\x00\x74\x00\x65"
    "\x00\x70\x00\x61\x00\x64\x00\x2b\x00\x2b\x00\x00\x00\x18\x00\x4e\x00\x32\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x6e\x6f\x74\x65\x70\x61\x64\x2b\x2b\x2e\x65\x78\x65\x00\x32\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x6e\x00\x6f\x00\x74\x00\x65\x00\x70\x00\x61\x00\x64\x00\x2b\x00\x2b\x00\x2e\x00\x65"
    "\x00\x78\x00\x65\x00\x00\x00\x1c\x00\x00\x00\x57\x00\x00\x00\x1c\x00\x00\x00\x01\x00\x00\x00\x1c\x00\x00\x00\x2d"
    "\x00\x00\x00\x00\x00\x00\x00\x56\x00\x00\x00\x11\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x43\x10\x00\x00\x00\x00"
    "\x43\x3a\x5c\x50\x72\x6f\x67\x72\x61\x6d\x20\x46\x69\x6c\x65\x73\x5c\x4e\x6f\x74\x65\x70\x61\x64\x2b\x2b\x5c\x6e"
    "\x6f\x74\x65\x70\x61\x64\x2b\x2b\x2e\x65\x78\x65\x00\x00\x0a\x00\x45\x00\x64\x00\x69\x00\x74\x00\x20\x00\x74\x00"
    "\x65\x00\x78\x00\x74\x00\x00\x00\x1b\x00\x43\x00\x3a\x00\x5c\x00\x50\x00\x72\x00\x6f\x00\x67\x00\x72\x00\x61\x00"
    "\x6d\x00\x20\x00\x46\x00\x69\x00\x6c\x00\x65\x00\x73\x00\x5c\x00\x4e\x00\x6f\x00\x74\x00\x65\x00\x70\x00\x61\x00"
    "\x64\x00\x2b\x00\x2b\x00\x00\x00\x00\x00\x00\x00",
    516);

using Link = ShellLinkFile::Link;

} // namespace

// The target is the link information's local base path and suffix (UTF-16 where it has it), found
// past the item list; the counted strings follow in their order, each ended where Wine ends it.
TEST(ShellLinkFile, ReadsTheTargetAndTheStringsAsTheFormatLaysThemOut)
{
    const struct {
        const char* name;
        QByteArray bytes;
        Link expected;
    } cases[] = {
        {"as Wine wrote it", wineNotepadLink,
         {R"(C:\Program Files\Notepad++\notepad++.exe)", {}, R"(C:\Program Files\Notepad++)", {}}},
        {"the target in UTF-16 too", ShellLinkSample{.target = QStringLiteral(u"C:\\Program Files\\Ứng dụng\\app.exe"), .arguments = "/S", .unicodeInformation = true}.bytes(),
         {QStringLiteral(u"C:\\Program Files\\Ứng dụng\\app.exe"), {}, {}, "/S"}},
        {"a relative path only", ShellLinkSample{.relativePath = R"(..\..\App\app.exe)", .workingFolder = R"(C:\App)"}.bytes(),
         {{}, R"(..\..\App\app.exe)", R"(C:\App)", {}}},
        {"link information a reader must pass over", ShellLinkSample{.target = R"(C:\App\app.exe)", .arguments = "-x", .ignoresInformation = true}.bytes(),
         {{}, {}, {}, "-x"}},
    };
    for (const auto& c : cases) {
        const auto link = ShellLinkFile::parse(c.bytes);
        ASSERT_TRUE(link.has_value()) << c.name;
        EXPECT_EQ(*link, c.expected) << c.name << ": " << link->target.toStdString();
    }

    FixtureHome fixture;
    const FileURL file = fixture.fileWithContents("Notepad++.lnk", wineNotepadLink.toStdString());
    EXPECT_EQ(ShellLinkFile::read(file), ShellLinkFile::parse(wineNotepadLink));
}

// Bytes that are no Shell Link, or one cut short anywhere, give no link: no part is read past the
// end (the sanitizers' build reads every cut).
TEST(ShellLinkFile, ALinkCutShortOrAnotherFileGivesNone)
{
    QByteArray otherClass = wineNotepadLink;
    otherClass[5] = 0x15;
    EXPECT_FALSE(ShellLinkFile::parse(otherClass));
    EXPECT_FALSE(ShellLinkFile::parse("[Desktop Entry]\nExec=wine notepad\n"));
    EXPECT_FALSE(ShellLinkFile::parse(QByteArray()));
    for (qsizetype size = 0; size + 4 < wineNotepadLink.size(); ++size)
        EXPECT_FALSE(ShellLinkFile::parse(wineNotepadLink.left(size))) << size << " bytes";
    QByteArray longString = wineNotepadLink;
    longString[0x1b2] = char(0xff); // the description now claims more characters than follow
    EXPECT_FALSE(ShellLinkFile::parse(longString));
}
