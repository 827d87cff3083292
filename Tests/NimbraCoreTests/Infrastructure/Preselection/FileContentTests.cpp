#include "NimbraCore/Infrastructure/Preselection/FileContent.h"
#include "NimbraCore/Infrastructure/Preselection/FileHead.h"

#include "NimbraCoreTests/Infrastructure/Preselection/PackedStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

// Text of several hundred KiB, so that a bzip2 or lz4 stream's first block lies past the first
// bytes a judgement reads.
std::string longHistory()
{
    std::string text;
    for (int i = 0; text.size() < 300 * 1024; ++i)
        text += "ssh -p " + std::to_string(2200 + i % 97) + " admin@db" + std::to_string(i * 7919 % 1000) + ".internal\n";
    return text;
}

std::string utf16(const std::u16string& text, bool littleEndian, bool mark)
{
    std::string bytes;
    const auto put = [&](char16_t unit) {
        const char low = char(unit & 0xff);
        const char high = char(unit >> 8);
        bytes += littleEndian ? std::string{low, high} : std::string{high, low};
    };
    if (mark)
        put(0xfeff);
    for (const char16_t unit : text)
        put(unit);
    return bytes;
}

} // namespace

// Each compressed stream the command-line tools write shows the start of what it holds, a bzip2 or
// lz4 stream once its first block is read.
TEST(FileContent, CompressedStreamsShowWhatTheyHold)
{
    using PackedStreams::Tool;
    const std::string text = longHistory();
    const struct {
        Tool tool;
        FileContent::Packing packing;
    } rows[] = {
        {Tool::gzip, FileContent::Packing::gzip}, {Tool::xz, FileContent::Packing::xz}, {Tool::bzip2, FileContent::Packing::bzip2},
        {Tool::zstd, FileContent::Packing::zstd}, {Tool::lz4, FileContent::Packing::lz4},
    };
    for (const auto& row : rows) {
        const std::string packed = PackedStreams::packed(row.tool, text);
        ASSERT_GT(packed.size(), 4096u) << FileContent::name(row.packing);
        EXPECT_EQ(FileContent::packingOf(packed), row.packing) << FileContent::name(row.packing);
        std::string out;
        ASSERT_TRUE(FileContent::unpack(row.packing, std::string_view(packed).substr(0, FileContent::packedReadLimit), 4096, out))
            << FileContent::name(row.packing);
        EXPECT_EQ(out, text.substr(0, 4096)) << FileContent::name(row.packing);
    }
    std::string out;
    EXPECT_FALSE(FileContent::unpack(FileContent::Packing::xz, std::string("\xfd" "7zXZ\0garbage", 12), 4096, out));
    EXPECT_EQ(FileContent::packingOf("BZh9 not a stream"), FileContent::Packing::none);
}

// Text is text in whichever common encoding it was written; wide text reads as the same UTF-8.
TEST(FileContent, TextIsTextInAnyCommonEncoding)
{
    using FileContent::Encoding;
    const std::u16string note = u"PIN for the bank: 4417, call Marta on Tuesday\r\n";
    const struct {
        const char* what;
        std::string bytes;
        Encoding encoding;
    } rows[] = {
        {"ASCII", "PIN for the bank: 4417\n", Encoding::utf8},
        {"UTF-8", "Ghi chú: gọi cho Marta lúc 9 giờ\n", Encoding::utf8},
        {"UTF-8 with a mark", "\xef\xbb\xbfPIN 4417\n", Encoding::utf8},
        {"UTF-16LE with a mark", utf16(note, true, true), Encoding::utf16le},
        {"UTF-16BE with a mark", utf16(note, false, true), Encoding::utf16be},
        {"UTF-16LE without one", utf16(note, true, false), Encoding::utf16le},
        {"UTF-16BE without one", utf16(note, false, false), Encoding::utf16be},
        {"UTF-16 past ASCII", utf16(u"Ghi chú của tôi: mã PIN là 4417\n", true, true), Encoding::utf16le},
        {"UTF-32LE with a mark", std::string("\xff\xfe\0\0P\0\0\0I\0\0\0N\0\0\0 \0\0\0" "4\0\0\0" "4\0\0\0", 28), Encoding::utf32le},
        {"Latin-1", "Konto f\xfcr Marta: 8812, Kennwort ge\xe4ndert am Montag\n", Encoding::legacy},
        {"a lone surrogate", utf16(u"PIN \xd800 4417 for the bank account", true, true), Encoding::none},
        {"control bytes", std::string("\x01\x02\x03state\x04\x05\x06\x07\x0e\x0f", 14), Encoding::none},
        // A control byte lines after the first line's end, in the word of another line end or alone.
        {"a control byte in a later line's word", "state: saved\nsecond line \x02\nthird line of it\n", Encoding::none},
        {"a control byte after many lines", std::string(200, 'a') + "\nb\nc\nd\n" + std::string(40, 'e') + "\x10" + "fg\n",
         Encoding::none},
        {"a terminal's escapes and tabs", "\x1b[1mbold\x1b[0m\tcolumn\r\nnext line\a\n", Encoding::utf8},
    };
    for (const auto& row : rows)
        EXPECT_EQ(FileContent::textEncoding(row.bytes, false), row.encoding) << row.what;

    std::string converted;
    FileContent::appendAsUtf8(utf16(note, false, true), Encoding::utf16be, converted);
    EXPECT_EQ(converted, "PIN for the bank: 4417, call Marta on Tuesday\r\n");
}

// Whichever ASCII byte stands wherever in a head (its first words, past them, in its last short
// word, on either side of a step of the look, in a whole head of 4 KiB), in ASCII text and in
// UTF-8 text past ASCII: only the blanks, line ends, escapes and bells of written text, and
// printable bytes, keep it text.
TEST(FileContent, EveryControlByteAnywhereMakesAsciiNoText)
{
    for (const std::string_view lead : {std::string_view(), std::string_view("caf\xc3\xa9 ")}) {
        for (const std::size_t size : {std::size_t(141), FileHead::headBytes}) {
            for (int byte = 0; byte < 0x80; ++byte) {
                const bool written = (byte >= 0x07 && byte <= 0x0d) || byte == 0x1b || (byte >= 0x20 && byte < 0x7f);
                for (const std::size_t at : {0, 5, 15, 16, 63, 64, 71, 127, 128, 140, 2047, 4032, 4095}) {
                    if (at >= size || (at < lead.size() && !lead.empty()))
                        continue;
                    std::string bytes(size, 'a');
                    bytes.replace(0, lead.size(), lead);
                    bytes[at] = char(byte);
                    EXPECT_EQ(FileContent::textEncoding(bytes, false) == FileContent::Encoding::utf8, written)
                        << "byte " << byte << " at " << at << " of " << size << (lead.empty() ? "" : " past ASCII");
                }
            }
        }
    }
}

// DEL or a byte past ASCII alone among ASCII letters, wherever it stands in a head, makes it no
// UTF-8: not valid, however written the rest is.
TEST(FileContent, AByteOutsideAsciiAmongAsciiIsNoUtf8)
{
    for (const std::size_t size : {std::size_t(141), FileHead::headBytes}) {
        for (int byte = 0x7f; byte <= 0xff; ++byte) {
            for (const std::size_t at : {0, 15, 16, 63, 64, 100, 127, 140}) {
                std::string bytes(size, 'a');
                bytes[at] = char(byte);
                EXPECT_NE(FileContent::textEncoding(bytes, false), FileContent::Encoding::utf8)
                    << "byte " << byte << " at " << at << " of " << size;
            }
        }
    }
}

// Random bytes are no text in any encoding, however short: a salt or a key is data.
TEST(FileContent, RandomBytesAreNoText)
{
    std::mt19937 random(20261217);
    for (int i = 0; i < 2000; ++i) {
        std::string bytes(8 + i % 57, '\0');
        for (char& c : bytes)
            c = char(random() & 0xff);
        // Bytes that happen to be printable ASCII ("Zunzl>2f") read as text in any reading.
        if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0x20 && c < 0x7f; }))
            continue;
        EXPECT_EQ(FileContent::textEncoding(bytes, false), FileContent::Encoding::none) << i;
    }
    // WebKitGTK's CacheStorage salt as Epiphany wrote it, which passed for legacy text.
    EXPECT_EQ(FileContent::textEncoding("\xa1\xb2\xc3\xd4\xe5\xf6\x97\x88", false), FileContent::Encoding::none);
}
