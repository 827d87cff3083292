/*
 * Checks how log files are told apart from binary data, and how programs are sorted by their
 * launcher categories and folder names. The text rule is first tried on bytes in memory, through
 * readsAsText, then on real files through judge, which takes an open folder descriptor and a name
 * inside it. Those files are therefore written under a fixture home before the folder is opened.
 * Nearly all the tests are tables of inputs and expected answers, with the failing row's label or
 * name streamed into the message.
 */
#include "NimbraCore/Platform/Desktop/Launchers/ConversationPrograms.h"
#include "NimbraCore/Platform/Desktop/Launchers/ProgramCategories.h"
#include "NimbraCore/Platform/Files/Reading/TextFileSample.h"

#include "NimbraCoreTests/Platform/Files/Reading/GzipTestSupport.h"
#include "TestSupport/FixtureHome.h"

#include <QByteArray>

#include <fcntl.h>

#include <gtest/gtest.h>

namespace {

// "2024-01-01 12:00 started\n" and "\0\1binary\0", each as gzip writes it.
constexpr char gzippedTextLog[] = "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\x33\x32\x30\x32\xd1\x35\x30\x04\x22\x05\x43"
                                  "\x23\x2b\x03\x03\x85\xe2\x92\xc4\xa2\x92\xd4\x14\x2e\x00\x29\x65\x85\xb8\x19\x00\x00\x00";
constexpr char gzippedBinary[] =
    "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\x63\x60\x4c\xca\xcc\x4b\x2c\xaa\x64\x00\x00\xa5\x30\x61\x15\x09\x00\x00\x00";

} // namespace

// Control characters such as tab, carriage return and escape still count as text; NUL does not.
// The malformed rows are sequences a loose decoder would accept: c0 af spells the one-byte "/" in
// two bytes, ed a0 80 would be U+D800, and f4 90 80 80 would be U+110000, one past the last code
// point.
TEST(TextFileSample, TextIsValidUtf8WithoutNul)
{
    const struct {
        const char* label;
        // Rows holding a NUL pass an explicit length, since a QByteArray made from a bare literal
        // ends at the first NUL.
        QByteArray bytes;
        // Says that the bytes stop before their source does. Only then is an unfinished last
        // character forgiven: "abc" plus e1 bb passes when true and fails when false, while e1 bb
        // followed by "a" fails even when true.
        bool truncated;
        bool text;
    } cases[] = {
        {"ascii", "2024-01-01 started\n\tok\x1b[0m\r\n", false, true},
        {"utf-8", "Kh\xe1\xbb\x9fi \xc4\x91\xe1\xbb\x99ng \xf0\x9f\x98\x80\n", false, true},
        {"empty", "", false, true},
        {"nul", QByteArray("abc\0def", 7), false, false},
        {"nul after a long ascii run", QByteArray("0123456789abc\0ef0123456789", 27), false, false},
        {"utf-8 after a long ascii run", "0123456789abcdef\xc3\xa9", false, true},
        {"latin-1 after a long ascii run", "0123456789abcdefghij\xe9", false, false},
        {"latin-1", "caf\xe9 au lait", false, false},
        {"stray continuation", "a\x80z", false, false},
        {"overlong", "\xc0\xaf", false, false},
        {"surrogate", "\xed\xa0\x80", false, false},
        {"past U+10FFFF", "\xf4\x90\x80\x80", false, false},
        {"cut at the end of a sample", "abc\xe1\xbb", true, true},
        {"cut at the end of the file", "abc\xe1\xbb", false, false},
        {"cut then followed by ascii", "\xe1\xbb" "a", true, false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(TextFileSample::readsAsText(row.bytes, row.truncated), row.text) << row.label;
}

// Long ASCII runs are checked a block at a time: a NUL or a byte past ASCII is seen wherever it
// falls in a block, and a character that straddles two blocks is read whole.
TEST(TextFileSample, EveryPlaceOfALongRunIsChecked)
{
    const QByteArray run(100, 'h');
    for (qsizetype at = 0; at < run.size(); ++at) {
        QByteArray withNul = run;
        withNul[at] = '\0';
        EXPECT_FALSE(TextFileSample::readsAsText(withNul, false)) << "NUL at " << at;
        QByteArray withLatin1 = run;
        // In UTF-8, e9 opens a three-byte character, so the "h" after it makes the run invalid. At
        // the last index nothing follows it, and the row fails only because the run is passed as
        // not truncated.
        withLatin1[at] = char(0xe9);
        EXPECT_FALSE(TextFileSample::readsAsText(withLatin1, false)) << "latin-1 at " << at;
        // Inserts the character rather than overwriting, so the run grows to 102 bytes. With
        // blocks of 16, for example, at = 15 leaves c3 in one block and a9 in the next.
        const QByteArray withUtf8 = run.left(at) + "\xc3\xa9" + run.mid(at);
        EXPECT_TRUE(TextFileSample::readsAsText(withUtf8, false)) << "utf-8 at " << at;
    }
}

TEST(TextFileSample, FilesAreJudgedByTheirBeginningAndGzipByWhatItInflatesTo)
{
    FixtureHome fixture;
    fixture.fileWithContents("logs/plain.log", "started\n");
    // The NUL sits at offset sampleBytes, the first byte beyond the sample, so the file is still
    // expected to read as text.
    fixture.fileWithContents("logs/late-nul.log", std::string(TextFileSample::sampleBytes, 'x') + '\0');
    fixture.fileWithContents("logs/journal.log", std::string("\x00\x00\x00\x01record", 10));
    fixture.fileWithContents("logs/empty.log", "");
    // The length comes from sizeof, less the literal's own terminator, because the gzip bytes
    // contain zeros that would end a C string early. The upper-case suffix must still lead to
    // inflating: judged raw, those zeros would make the file binary.
    fixture.fileWithContents("logs/rotated.log.1.GZ", std::string(gzippedTextLog, sizeof gzippedTextLog - 1));
    fixture.fileWithContents("logs/binary.log.gz", std::string(gzippedBinary, sizeof gzippedBinary - 1));
    // The same bytes pass as plain.log; under a .gz name they must be a gzip stream to count as
    // text.
    fixture.fileWithContents("logs/not-gzip.log.gz", "started\n");
    fixture.folder("logs/folder.log");
    // Its target is a text file, so the expected refusal comes from the link itself and not from
    // the contents.
    fixture.symlink("logs/link.log", fixture.url("logs/plain.log").native());
    const int folder = ::open(fixture.url("logs").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);

    const struct {
        const char* name;
        bool text;
    } files[] = {
        {"plain.log", true},          {"late-nul.log", true},   {"journal.log", false},    {"empty.log", true},
        {"rotated.log.1.GZ", true},   {"binary.log.gz", false}, {"not-gzip.log.gz", false}, {"folder.log", false},
        {"link.log", false},          {"missing.log", false},
    };
    // Only the text verdict counts as true here, so a false row does not tell which other verdict
    // was given.
    for (const auto& row : files)
        EXPECT_EQ(TextFileSample::judge(folder, row.name) == TextFileSample::Verdict::text, row.text) << row.name;
    ::close(folder);
}

// Members written one after another (a rotation appended to, `cat a.gz b.gz`): a store's binary
// journal behind a text member is no log.
TEST(TextFileSample, AGzipIsJudgedByEveryMember)
{
    using GzipTestSupport::gzipped;
    FixtureHome fixture;
    const std::string text = "2024-01-01 12:00 started\n";
    const std::string journal("\x00\x00\x00\x01record\x00", 11);
    fixture.fileWithContents("logs/text-then-journal.log.gz", gzipped(text) + gzipped(journal));
    // The journal starts more than three samples into the inflated output, so a gzip has to be
    // read past the length at which a plain file's check stops.
    fixture.fileWithContents("logs/long-text-then-journal.log.gz",
                             gzipped(std::string(3 * TextFileSample::sampleBytes, 'x') + "\n") + gzipped(text) + gzipped(journal));
    // An empty member in the middle must not be taken for the end of the file.
    fixture.fileWithContents("logs/three-texts.log.gz", gzipped(text) + gzipped("") + gzipped(text));
    fixture.fileWithContents("logs/text-then-garbage.log.gz", gzipped(text) + "not gzip");
    const std::string whole = gzipped(std::string(2 * TextFileSample::sampleBytes, 'x'));
    // Half of a single member has lost its trailer. What inflates before the cut is text, and the
    // missing end does not count against it, unlike the stray bytes after a complete member above.
    fixture.fileWithContents("logs/being-written.log.gz", whole.substr(0, whole.size() / 2));
    // Read to its end, a log just within the limit; past it, one that cannot be judged whole.
    const std::string lines = GzipTestSupport::textLines(size_t(TextFileSample::gzipReadLimit) - text.size());
    fixture.fileWithContents("logs/at-the-limit.log.gz", gzipped(lines) + gzipped(text));
    // The added "x" takes the text one byte beyond the total used for at-the-limit.log.gz. The
    // journal behind it is not reached, so the answer is tooLargeToCheck and not notText.
    fixture.fileWithContents("logs/past-the-limit.log.gz", gzipped(lines + text + "x") + gzipped(journal));
    const int folder = ::open(fixture.url("logs").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);

    using Verdict = TextFileSample::Verdict;
    const struct {
        const char* name;
        Verdict verdict;
    } files[] = {
        {"text-then-journal.log.gz", Verdict::notText},
        {"long-text-then-journal.log.gz", Verdict::notText},
        {"three-texts.log.gz", Verdict::text},
        {"text-then-garbage.log.gz", Verdict::notText},
        {"being-written.log.gz", Verdict::text},
        {"at-the-limit.log.gz", Verdict::text},
        {"past-the-limit.log.gz", Verdict::tooLargeToCheck},
    };
    // Compares the exact verdict, which keeps notText and tooLargeToCheck apart.
    for (const auto& row : files)
        EXPECT_EQ(TextFileSample::judge(folder, row.name), row.verdict) << row.name;
    ::close(folder);
}

TEST(ConversationPrograms, CategoriesWellKnownFoldersAndWhatSaysWhatAProgramIs)
{
    // One conversation category anywhere in the list is enough, with or without a closing
    // semicolon, and case is ignored: "chat" matches.
    const struct {
        const char* categories;
        bool conversational;
    } entries[] = {
        {"GTK;Network;IRCClient;", true},      {"Network;InstantMessaging;Chat", true}, {"Office;Network;Email;", true},
        {"Network;Telephony;", true},          {"AudioVideo;VideoConference;", true},   {"Network;HamRadio;", true},
        {"Network;WebBrowser;", false},        {"Office;ContactManagement;", false},    {"Network;chat;", true},
        {"", false},
    };
    for (const auto& row : entries)
        EXPECT_EQ(ConversationPrograms::listsConversationCategory(QString::fromLatin1(row.categories)), row.conversational)
            << row.categories;

    // What says what a program is, once no conversation category is listed.
    const struct {
        const char* categories;
        bool saysWhat;
    } kinds[] = {
        {"GTK;Graphics;RasterGraphics;", true}, {" Utility ;", true},            {"Network;WebBrowser;", true},
        {"Network;P2P;FileTransfer;", true},    {"", false},                     {"Network;", false},
        {"Network;GTK;Qt;KDE;GNOME;", false},  {"Network;News;", false},        {"WebBrowser;", false},
        {"ConsoleOnly;X-Messaging;", false},    {"utility;graphics;", false},    {"Application;", false},
    };
    // Here case matters, though spaces around a name do not: " Utility ;" counts and
    // "utility;graphics;" does not. Network alone says too little and WebBrowser alone is not
    // enough either, but the two together are. Toolkit and desktop names such as GTK or KDE add
    // nothing to Network.
    for (const auto& row : kinds)
        EXPECT_EQ(ProgramCategories::nameAKindOfProgram(QString::fromLatin1(row.categories)), row.saysWhat) << row.categories;

    for (const char* name : {"weechat", "irssi", "hexchat", "tplogger", "purple", "thunderbird", "telegramdesktop"})
        EXPECT_TRUE(ConversationPrograms::isKnownFolderName(QString::fromLatin1(name))) << name;
    // The whole folder name has to match: "weechat" is known, but "weechat-scripts" is not, and
    // neither is an empty name.
    for (const char* name : {"code", "xorg", "nvim", "weechat-scripts", ""})
        EXPECT_FALSE(ConversationPrograms::isKnownFolderName(QString::fromLatin1(name))) << name;
}
