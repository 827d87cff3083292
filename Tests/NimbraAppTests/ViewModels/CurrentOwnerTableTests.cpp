#include "NimbraApp/ViewModels/CurrentOwnerTable.h"
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"
#include "TestSupport/FixtureHome.h"

#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// dpkg's record of one installed package; its launcher, when it has one, under /usr/share/applications.
std::string installedStanza(const std::string& name)
{
    return "Package: " + name + "\nStatus: install ok installed\nPriority: optional\nArchitecture: amd64\n"
           "Version: 1.0-1\nDescription: test package\n long description\n\n";
}

} // namespace

// The shared table is kept while dpkg's records stay as they were, and read again once a package
// was installed since: a chat program installed while the program is open is known at the next
// log scan, whether or not the uninstaller's list was opened.
TEST(CurrentOwnerTable, IsReadAgainOnceDpkgsStatusChanged)
{
    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
    const FileURL root = fixture.folder("root");
    const FileURL home = fixture.folder("home");
    fixture.fileWithContents("root/var/lib/dpkg/info/sketch.list", "/usr/bin/sketch\n");
    fixture.fileWithContents("root/var/lib/dpkg/status", installedStanza("sketch"));
    CurrentOwnerTable current(BasePlaceRule::places(home, QProcessEnvironment()), root);
    const auto first = current.get();
    EXPECT_EQ(current.get(), first) << "nothing changed: the table read is kept";
    EXPECT_FALSE(first->keepsConversations(QStringLiteral("ircclient")));

    fixture.fileWithContents("root/usr/share/applications/ircclient.desktop",
                             "[Desktop Entry]\nType=Application\nName=IRC Client\nExec=ircclient\n"
                             "Categories=Network;IRCClient;\n");
    fixture.fileWithContents("root/var/lib/dpkg/info/ircclient.list",
                             "/usr/share/applications/ircclient.desktop\n/usr/bin/ircclient\n");
    fixture.fileWithContents("root/var/lib/dpkg/status", installedStanza("sketch") + installedStanza("ircclient"));
    const auto second = current.get();
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->keepsConversations(QStringLiteral("ircclient")));
}
