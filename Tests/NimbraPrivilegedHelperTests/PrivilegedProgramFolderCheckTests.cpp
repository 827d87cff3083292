// The root side refuses, on its own, a folder in /opt that holds the programs of more than one
// application, whatever the user side's plan says.
#include "NimbraPrivilegedHelperTests/PrivilegedTestSupport.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

namespace {

class ProgramFolderHelperTest : public PrivilegedHelperTest {
protected:
    ProgramFolderHelperTest()
    {
        systemFolder("usr/share/applications");
        tools.on("/usr/bin/dpkg-query", {"--search"}, ProcessOutput{1, {}, QStringLiteral("dpkg-query: no path found\n")});
    }

    [[nodiscard]] std::string partLine(int index, const QString& relative) const
    {
        std::string line = removeLine(index, relative);
        return line.replace(line.find("\tREMOVE\t"), 8, "\tREMOVE_PART\t");
    }

    void program(const QString& relative)
    {
        fixture.file("root/" + relative, 64);
        ::chmod(system(relative).c_str(), 0755);
    }

    void launcher(const QString& name, const QString& programRelative)
    {
        fixture.fileWithContents("root/usr/share/applications/" + name + ".desktop",
                                 "[Desktop Entry]\nType=Application\nName=" + name.toStdString() + "\nExec="
                                     + systemPath(programRelative) + " %U\n");
    }
};

} // namespace

// /opt/Vendor/App1/app1 (its launcher among the system's) beside /opt/Vendor/Tool2/tool2 (linked as
// /usr/local/bin/tool2): a plan naming /opt/Vendor is refused whole, as an application's part and
// as a single target, and nothing goes. A folder whose named programs lie in one program's folder
// and below it (its own command links among them) goes.
TEST_F(ProgramFolderHelperTest, RefusesAFolderInOptHoldingTheProgramsOfMoreThanOneApplication)
{
    program("opt/Vendor/App1/app1");
    program("opt/Vendor/Tool2/tool2");
    fixture.symlink("root/usr/local/bin/tool2", systemPath("opt/Vendor/Tool2/tool2"));
    launcher("app1", "opt/Vendor/App1/app1");
    program("opt/Own/own");
    program("opt/Own/bin/own-cli");
    fixture.symlink("root/usr/local/bin/own", systemPath("opt/Own/own"));
    fixture.symlink("root/usr/local/bin/own-cli", systemPath("opt/Own/bin/own-cli"));
    launcher("own", "opt/Own/own");

    const std::string why = "It holds the programs of more than one application: " + systemPath("opt/Vendor/App1/app1") + " and "
        + systemPath("opt/Vendor/Tool2/tool2") + '.';
    const std::string refused = std::string(PrivilegedUninstallManifest::partsRefusedPrefix) + systemPath("opt/Vendor") + ": " + why;
    Run result = run(partLine(0, "usr/share/applications/app1.desktop") + partLine(1, "opt/Vendor"));
    EXPECT_EQ(answersOnly(result.out), "SKIP\t0\t" + refused + "\nSKIP\t1\t" + refused + '\n');
    result = run(removeLine(0, "opt/Vendor"));
    EXPECT_EQ(answersOnly(result.out), "SKIP\t0\t" + why + '\n');
    for (const char* kept : {"root/opt/Vendor/App1/app1", "root/opt/Vendor/Tool2/tool2", "root/usr/share/applications/app1.desktop"})
        EXPECT_TRUE(exists(kept)) << kept;

    result = run(partLine(0, "usr/share/applications/own.desktop") + partLine(1, "opt/Own"));
    EXPECT_EQ(answersOnly(result.out), "OK\t0\tremoved\nOK\t1\tremoved\n");
    EXPECT_FALSE(exists("root/opt/Own"));
}
