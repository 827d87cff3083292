/*
 * Checks the reading and writing of desktop entry files, from raw bytes to values and to the
 * arguments of the Exec line. Parsing gives no entry at all for text it refuses, and can leave
 * translations out, wholly or but for one locale. An Exec line passes through two layers, the
 * escapes of the file's values and then the quoting of arguments, and the tests follow both in
 * each direction.
 */
#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"

#include <gtest/gtest.h>

namespace {

// The sample puts a group before the main one and another after it, each with its own Name, so a
// reader that takes the first or the last Name in the text fails. It also has a \r\n line end and
// blanks around "=", neither of which may end up in a key or value.
TEST(DesktopEntryTests, ReadsOnlyTheMainGroupAndUndoesEscapes)
{
    const auto entry = DesktopEntry::parse(
        "# comment\n[Other]\nName=Wrong\n[Desktop Entry]\r\nName = Korvane\\sMenu\\\\Bar\nComment=a\\nb\n"
        "[Desktop Action x]\nName=Also wrong\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value("Name"), QString("Korvane Menu\\Bar"));
    EXPECT_EQ(entry->value("Comment"), QString("a\nb"));
    EXPECT_FALSE(entry->value("Missing"));
}

// A reader of untranslated keys gets the same values; the translations, and only they, are gone.
TEST(DesktopEntryTests, AnUnlocalizedReadLeavesOutOnlyTheTranslations)
{
    // The bytes \xc3\xac are one UTF-8 letter; the "n" after them is no hex digit, so it ends the
    // escape and the name reads "Trình".
    const QByteArray text = "[Desktop Entry]\nName[vi]=Tr\xc3\xacnh\nName=Prog\nExec=prog %U\nKeywords[de] = a;b\n"
                            "Categories=Network;WebBrowser;\nTryExec=/opt/prog\n";
    const auto all = DesktopEntry::parse(text);
    const auto unlocalized = DesktopEntry::parse(text, DesktopEntry::Keys::unlocalized);
    ASSERT_TRUE(all && unlocalized);
    for (const char* key : {"Name", "Exec", "Categories", "TryExec"})
        EXPECT_EQ(unlocalized->value(key), all->value(key)) << key;
    EXPECT_TRUE(all->value("Name[vi]"));
    EXPECT_FALSE(unlocalized->value("Name[vi]"));
    EXPECT_FALSE(unlocalized->value("Keywords[de]"));
    // The Vietnamese name was left out while reading, so the lookup falls back to the plain key.
    EXPECT_EQ(unlocalized->localizedValue("Name", "vi_VN.UTF-8"), QString("Prog"));
    // Leaving a translation out does not excuse its bytes: text that is not UTF-8 is refused even
    // when the bad part is in a key that would be dropped.
    EXPECT_FALSE(DesktopEntry::parse("[Desktop Entry]\nName[vi]=\xff\n", DesktopEntry::Keys::unlocalized));
}

// A read for one locale keeps the translations its lookups try and answers them as a read of every
// key does; the other translations are gone.
TEST(DesktopEntryTests, AReadForOneLocaleAnswersItsTranslationsAsAFullRead)
{
    const QByteArray text = "[Desktop Entry]\nName=Prog\nName[sr]=Sr\nName[sr@latin]=SrLat\nName[sr_RS]=SrRs\n"
                            "Name[sr_RS@latin]=SrRsLat\nName[pt_BR]=Br\nName[pt]=Pt\nName[de]=De\nComment[de]=Kommentar\n"
                            "Name[]=Empty\nExec=prog\n";
    const auto all = DesktopEntry::parse(text);
    ASSERT_TRUE(all);
    // The full read supplies the expected values, so this checks that both reads agree and not
    // which translation wins. "_RS" and "@latin" have no language part, the case in which a lookup
    // could stray to the key "Name[]".
    for (const char* locale : {"sr_RS@latin", "sr_RS.UTF-8", "sr@latin", "sr_ME@latin", "pt_BR.UTF-8", "pt_PT", "de_AT",
                               "vi_VN", "C", "_RS", "@latin"}) {
        const auto read = DesktopEntry::parse(text, DesktopEntry::Keys::unlocalized, QString::fromLatin1(locale));
        ASSERT_TRUE(read) << locale;
        for (const char* key : {"Name", "Comment", "Exec"})
            EXPECT_EQ(read->localizedValue(key, locale), all->localizedValue(key, locale)) << locale << " " << key;
    }
    const auto german = DesktopEntry::parse(text, DesktopEntry::Keys::unlocalized, QStringLiteral("de_DE.UTF-8"));
    ASSERT_TRUE(german);
    EXPECT_EQ(german->value("Comment[de]"), QString("Kommentar"));
    for (const char* other : {"Name[pt]", "Name[sr]", "Name[]"})
        EXPECT_FALSE(german->value(other)) << other;
}

// Both texts give no entry rather than an empty or partly read one, so a caller has to check the
// result before using it.
TEST(DesktopEntryTests, RefusesTextWithoutMainGroupOrNotUtf8)
{
    EXPECT_FALSE(DesktopEntry::parse("Name=x\n"));
    EXPECT_FALSE(DesktopEntry::parse("[Desktop Entry]\nName=\xff\xfe\n"));
}

// Double quotes as the standard writes them, single quotes and backslashes as the desktops' launchers
// read them too (a shell's rules); field codes dropped, "%k" filled in where the entry's file is known.
TEST(DesktopEntryTests, ExecSplitsQuotedArgumentsAndDropsFieldCodes)
{
    struct Case {
        const char* exec;
        std::optional<QStringList> arguments;
    };
    const Case cases[] = {
        {"/usr/bin/app --flag %U", QStringList{"/usr/bin/app", "--flag"}},
        {"\"/opt/My App/bin\" 100%%", QStringList{"/opt/My App/bin", "100%"}},
        {R"("/a \\"q\\" \\$x \\`y\\` \\\\z")", QStringList{R"(/a "q" $x `y` \z)"}},
        {R"(env WINEPREFIX="/home/u/.wine" wine C:\\\\ProgramData\\\\Start\\ Menu\\\\Programs\\\\Notepad++.lnk)",
         QStringList{"env", "WINEPREFIX=/home/u/.wine", "wine", R"(C:\ProgramData\Start Menu\Programs\Notepad++.lnk)"}},
        {R"(/opt/My\\ App/run \\"x\\")", QStringList{"/opt/My App/run", "\"x\""}},
        {R"x(sh -c '"$(dirname "$*")"/Browser/start --detach' dummy %k)x",
         QStringList{"sh", "-c", R"x("$(dirname "$*")"/Browser/start --detach)x", "dummy"}},
        {"\"/unterminated", std::nullopt},
        {"sh -c 'unterminated", std::nullopt},
        {R"("/bad \\q")", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto entry = DesktopEntry::parse(QByteArray("[Desktop Entry]\nExec=") + c.exec + "\n");
        ASSERT_TRUE(entry) << c.exec;
        EXPECT_EQ(entry->execArguments(), c.arguments) << c.exec;
    }
    // "%k" is the entry's own file, where it is known.
    const auto entry = DesktopEntry::parse("[Desktop Entry]\nExec=sh -c 'exec \"$(dirname \"$1\")/run\"' dummy %k\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->execArguments(QStringLiteral("/opt/App/app.desktop")),
              (QStringList{"sh", "-c", R"x(exec "$(dirname "$1")/run")x", "dummy", "/opt/App/app.desktop"}));
}

// The quoting call adds only the argument layer; the value escapes come with serialized(). The
// path holds the characters either layer treats specially, among them a percent sign, which would
// read back as a field code if written bare.
TEST(DesktopEntryTests, QuotedArgumentSurvivesWriteAndRead)
{
    const QString awkward = QStringLiteral(R"(/home/u/My "Apps" $HOME `x` \ 50% ü/KorvaneMenuBar)");
    const auto quoted = DesktopEntry::quoteExecArgument(awkward);
    ASSERT_TRUE(quoted);
    DesktopEntry written = *DesktopEntry::parse("[Desktop Entry]\n");
    written.setValue("Exec", *quoted);
    // Blanks around "=" are dropped on reading, so a leading one comes back only if it is written
    // escaped.
    written.setValue("Name", " leading blank");
    const auto reread = DesktopEntry::parse(written.serialized());
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->execArguments(), QStringList{awkward});
    EXPECT_EQ(reread->value("Name"), QString(" leading blank"));

    // A line break cannot be quoted, so there is no result to write.
    EXPECT_FALSE(DesktopEntry::quoteExecArgument("/tmp/line\nbreak"));
}

} // namespace
