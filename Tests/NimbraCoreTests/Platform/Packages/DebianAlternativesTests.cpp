#include "NimbraCore/Platform/Packages/DebianAlternatives.h"

#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

// update-alternatives' record: its link and secondary links, then each choice with its priority
// and one line for each secondary link (empty where the choice has none). Anything else is no
// record, and names no choice.
TEST(DebianAlternatives, ChoicesOfTheRecordAsUpdateAlternativesWritesIt)
{
    EXPECT_EQ(DebianAlternatives::parseChoices("auto\n/usr/bin/vim\n\n/usr/bin/nvim\n30\n/usr/bin/vim.basic\n30\n/usr/bin/vim.gtk3\n50\n\n"),
              (QStringList{"/usr/bin/nvim", "/usr/bin/vim.basic", "/usr/bin/vim.gtk3"}));
    EXPECT_EQ(DebianAlternatives::parseChoices("manual\n/usr/bin/editor\neditor.1.gz\n/usr/share/man/man1/editor.1.gz\n"
                                               "editor.fr.1.gz\n/usr/share/man/fr/man1/editor.1.gz\n\n"
                                               "/bin/ed\n-100\n/usr/share/man/man1/ed.1.gz\n\n"
                                               "/bin/nano\n40\n/usr/share/man/man1/nano.1.gz\n/usr/share/man/fr/man1/nano.1.gz\n\n"),
              (QStringList{"/bin/ed", "/bin/nano"}));
    for (const char* broken : {"auto\n/usr/bin/vim\n\n/usr/bin/vim.basic\n30\n", // cut short
                               "auto\n/usr/bin/vim\n\n/usr/bin/vim.basic\nhigh\n\n", // no priority
                               "auto\nvim\n\n/usr/bin/vim.basic\n30\n\n",             // no link
                               "auto\n/usr/bin/editor\neditor.1.gz\n\n/bin/ed\n-100\n\n", // a secondary without its path
                               ""})
        EXPECT_FALSE(DebianAlternatives::parseChoices(broken)) << broken;
    EXPECT_EQ(DebianAlternatives::nameOf("/etc/alternatives/gvim"), "gvim");
    for (const char* other : {"/usr/bin/vim.gtk3", "/etc/alternatives/", "/etc/alternatives/../passwd", "/etc/alternatives/a/b"})
        EXPECT_TRUE(DebianAlternatives::nameOf(QString::fromLatin1(other)).isEmpty()) << other;

    FixtureHome root;
    root.fileWithContents("var/lib/dpkg/alternatives/gvim", "auto\n/usr/bin/gvim\n\n/usr/bin/vim.gtk3\n50\n\n");
    EXPECT_EQ(DebianAlternatives::choices(root.url(), "gvim"), QStringList{"/usr/bin/vim.gtk3"});
    EXPECT_FALSE(DebianAlternatives::choices(root.url(), "vim"));
    EXPECT_FALSE(DebianAlternatives::choices(root.url(), "../alternatives/gvim"));
}
