/*
 * Builds tar streams in memory and feeds them to a TarStreamReader that was given the wanted paths
 * and the largest size to keep. feed() answers true while it wants more bytes, and false once it
 * is finished or the stream is damaged; files() then holds what was read whole. The static helpers
 * for sizes, pax records and paths are also checked alone, as the names and lengths in a stream
 * depend on them.
 */
#include "NimbraCore/Platform/Packages/TarStreamReader.h"

#include "NimbraCoreTests/Platform/Packages/TarTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace TarTestSupport;

// Feeds the stream in pieces of the given size; the number of bytes taken before it said "enough".
qsizetype feedInPieces(TarStreamReader& reader, const QByteArray& stream, qsizetype piece)
{
    // The last piece may be shorter. The piece that was answered with false counts as taken, so
    // the result is exact only to the size of a piece.
    for (qsizetype at = 0; at < stream.size(); at += piece) {
        if (!reader.feed(QByteArrayView(stream).sliced(at, std::min(piece, stream.size() - at))))
            return std::min(at + piece, stream.size());
    }
    return stream.size();
}

// The chosen files come out whole however the stream is cut, whichever way the archive writes
// their names; everything else is passed over, and reading stops once all of them were read.
TEST(TarStreamReader, KeepsOnlyTheChosenFilesWhateverTheNamesFormAndThePieces)
{
    // 143 bytes, more than the 100 a header's name field holds, so this name can only come through
    // the @LongLink entry ahead of its file.
    const QByteArray longFolder = "usr/share/applications/" + QByteArray(120, 'x');
    const QByteArray big(5000, 'b');
    // A name sent ahead, by an 'L' entry or a pax "path" record, replaces the one in the next
    // header: "ignored-short-name" and "short-pax-name" must not show up. b.desktop gets its
    // folder from the prefix field.
    const QByteArray stream = tarEntry("./", {}, '5') + tarEntry("./usr/bin/tool", big)
        + tarEntry("././@LongLink", "./" + longFolder + "/long.desktop", 'L') + tarEntry("./ignored-short-name", "long")
        + tarEntry("PaxHeaders/x", paxRecord("mtime", "1") + paxRecord("path", "usr/share/applications/pax.desktop"), 'x')
        + tarEntry("./short-pax-name", "pax") + tarEntry("b.desktop", "prefixed", '0', "./usr/share/applications")
        + tarEntry("./usr/share/applications/link.desktop", {}, '2') + tarEntry("./usr/share/applications/big.desktop", big)
        + tarEntry("./usr/share/applications/plain.desktop", "plain") + tarEntry("./after", "never read") + endMarker;
    // The link and big.desktop are wanted but never kept, so the set is not completed and the
    // reader goes on to the end marker.
    const QSet<QString> wanted{QString::fromLatin1(longFolder + "/long.desktop"), "usr/share/applications/pax.desktop",
                               "usr/share/applications/b.desktop", "usr/share/applications/link.desktop",
                               "usr/share/applications/big.desktop", "usr/share/applications/plain.desktop"};
    // Pieces of 1 and 7 bytes split headers and contents; 512 matches the blocks; the larger ones
    // hold several entries at once.
    for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(512), qsizetype(4096), stream.size()}) {
        TarStreamReader reader(wanted, 1000);
        const qsizetype taken = feedInPieces(reader, stream, piece);
        EXPECT_EQ(reader.files(), (QHash<QString, QByteArray>{{QString::fromLatin1(longFolder + "/long.desktop"), "long"},
                                                              {"usr/share/applications/pax.desktop", "pax"},
                                                              {"usr/share/applications/b.desktop", "prefixed"},
                                                              {"usr/share/applications/plain.desktop", "plain"}}))
            << "pieces of " << piece << ": no link, nothing larger than allowed";
        EXPECT_TRUE(reader.isFinished()) << piece << ": the end marker";
        EXPECT_FALSE(reader.isDamaged());
        // The marker is two blocks of zeros, and the reader may stop after the first, 512 bytes
        // before the end.
        EXPECT_GE(taken, stream.size() - 512) << piece << ": read up to the end marker";
    }

    TarStreamReader early({"usr/bin/tool"}, 10000);
    const qsizetype taken = feedInPieces(early, stream, 512);
    EXPECT_EQ(early.files().value("usr/bin/tool"), big);
    // The folder's header, the tool's header and its 5000 bytes padded to 5120 make 6144, exactly
    // 12 pieces of 512; the next entry starts there.
    EXPECT_EQ(taken, stream.indexOf("././@LongLink")) << "nothing after the last chosen file is asked for";
}

// One bad header has a checksum off by one, the other is a block of letters. The valid entry after
// it must not be picked up: the reader does not search for the next good header.
TEST(TarStreamReader, AHeaderThatDoesNotAddUpEndsTheStreamAsDamaged)
{
    const QByteArray good = tarEntry("./usr/a.desktop", "a");
    for (const QByteArray& bad : {tarHeader("./usr/b.desktop", 1, '0', {}, false), QByteArray(512, 'z')}) {
        TarStreamReader reader({"usr/a.desktop", "usr/b.desktop"}, 100);
        EXPECT_FALSE(reader.feed(good + bad + tarEntry("./usr/b.desktop", "b")));
        EXPECT_TRUE(reader.isDamaged());
        EXPECT_EQ(reader.files().value("usr/a.desktop"), "a") << "what came before stays";
        EXPECT_FALSE(reader.files().contains("usr/b.desktop"));
    }
    TarStreamReader cut({"usr/a.desktop"}, 1000);
    // 700 bytes are the header and 188 of the 600 bytes of contents; a file only partly read is
    // not among files().
    EXPECT_TRUE(cut.feed(tarEntry("./usr/a.desktop", QByteArray(600, 'a')).left(700))) << "a stream that stops short still wants more";
    EXPECT_FALSE(cut.isFinished());
    EXPECT_TRUE(cut.files().isEmpty());
}

// Sizes come in octal digits or in binary, and what cannot be a size gives nullopt rather than 0,
// which would pass for an empty file.
TEST(TarStreamReader, ReadsSizesAndPaxPaths)
{
    // Octal 1750 is 512 + 448 + 40 = 1000.
    EXPECT_EQ(TarStreamReader::fieldSize("00000001750\0"), 1000);
    EXPECT_EQ(TarStreamReader::fieldSize("   1750 \0"), 1000);
    // The high bit of the first byte marks a binary number, highest byte first: 0x01 0x00 is 256.
    // The length is passed because the field holds NUL bytes.
    EXPECT_EQ(TarStreamReader::fieldSize(QByteArrayView("\x80\0\0\0\0\0\0\0\0\0\x01\x00", 12)), 256) << "base-256";
    EXPECT_EQ(TarStreamReader::fieldSize("0000000178 \0"), std::nullopt) << "not octal";
    EXPECT_EQ(TarStreamReader::fieldSize(QByteArrayView("\0\0\0\0", 4)), std::nullopt) << "no digits";
    EXPECT_EQ(TarStreamReader::fieldSize("77777777777777777777"), std::nullopt) << "beyond any stream";
    EXPECT_EQ(TarStreamReader::fieldSize(QByteArrayView("\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", 12)), std::nullopt);
    // A record's length counts its own digits: "14 path=a b/c" with its newline is 14 bytes. The
    // mtime record is stepped over by its length, and the value may hold a space.
    EXPECT_EQ(TarStreamReader::paxPath(paxRecord("mtime", "1.5") + paxRecord("path", "a b/c")), "a b/c");
    // The record has 33 bytes, so a length of 30 ends inside the value instead of at the newline.
    EXPECT_EQ(TarStreamReader::paxPath("30 path=too-short-for-its-length\n"), QByteArray());
    EXPECT_EQ(TarStreamReader::paxPath("x path=y\n"), QByteArray());
    // The mtime record takes 13 bytes, so the largest 64-bit length is added to 13; at the very
    // start the sum would not overflow.
    EXPECT_EQ(TarStreamReader::paxPath(paxRecord("mtime", "1.5") + "9223372036854775807 path=y\n"), QByteArray())
        << "a length that would wrap past the end";
    // Both spellings come down to the form in which the wanted paths are given, without a leading
    // slash or dot.
    EXPECT_EQ(TarStreamReader::normalizedPath("./usr/x"), "usr/x");
    EXPECT_EQ(TarStreamReader::normalizedPath("/./usr/x"), "usr/x");
}

} // namespace
