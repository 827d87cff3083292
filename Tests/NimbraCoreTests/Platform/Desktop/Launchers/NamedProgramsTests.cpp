#include "NimbraCore/Platform/Desktop/Launchers/NamedPrograms.h"

#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "TestSupport/FixtureHome.h"

#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

class NamedProgramsTest : public ::testing::Test {
protected:
    NamedPrograms read() const
    {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/share"));
        return NamedPrograms::read(BasePlaceRule::places(home, environment), root);
    }

    FixtureHome fixture;
    FileURL home = fixture.folder("home");
    FileURL root = fixture.folder("root");
};

} // namespace

// A program is named by a launcher that runs it or hands it to a tool ("java -jar"), and by a link
// of a program folder, the user's (also one kept elsewhere and linked in) or the system's, leading
// to it or into its folder; a folder holding such a program holds a named one. A file nothing names,
// a link to a file that is gone and a link outside the program folders name nothing.
TEST_F(NamedProgramsTest, LaunchersAndTheProgramFoldersLinksNameTheProgramsTheyLeadTo)
{
    const QString apps = QStringLiteral("home/Applications/Vendor/");
    fixture.fileWithContents("home/.local/share/applications/viewer.desktop",
                             "[Desktop Entry]\nType=Application\nName=Viewer\nExec=java -jar " + home.path().toStdString()
                                 + "/Applications/Vendor/Viewer/viewer.jar %f\n");
    fixture.file(apps + "Viewer/viewer.jar", 10);
    fixture.file(apps + "Tool2/bin/tool2", 10);
    fixture.symlink("home/.local/bin/tool2", fixture.url(apps + "Tool2/bin/tool2").native());
    fixture.file(apps + "Tool3/tool3", 10);
    fixture.symlink("home/dotfiles/bin/tool3", fixture.url(apps + "Tool3/tool3").native());
    fixture.symlink("home/bin", home.appending("dotfiles/bin").native());
    fixture.file("root/opt/Vendor/Tool4/tool4", 10);
    fixture.symlink("root/usr/local/bin/tool4", root.appending("opt/Vendor/Tool4/tool4").native());
    fixture.symlink("root/usr/local/bin/gone", root.appending("opt/Vendor/Gone/gone").native());
    fixture.file(apps + "Data/data.bin", 10);
    fixture.file(apps + "Loose/loose", 10);
    fixture.symlink("home/Documents/loose", fixture.url(apps + "Loose/loose").native());

    const NamedPrograms named = read();
    for (const QString& place : {apps + "Viewer", apps + "Viewer/viewer.jar", apps + "Tool2", apps + "Tool2/bin/tool2",
                                 apps + "Tool3", QStringLiteral("root/opt/Vendor/Tool4"), QStringLiteral("root/opt/Vendor")})
        EXPECT_TRUE(named.namesAtOrBelow(fixture.url(place))) << place.toStdString();
    for (const QString& place : {apps + "Data", apps + "Loose", QStringLiteral("root/opt/Vendor/Gone"), apps + "Tool2/bin/tool"})
        EXPECT_FALSE(named.namesAtOrBelow(fixture.url(place))) << place.toStdString();
}
