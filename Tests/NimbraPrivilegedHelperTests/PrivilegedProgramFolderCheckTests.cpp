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
    }

    [[nodiscard]] std::string partLine(int index, const QString& relative) const
    {
        std::string line = removeLine(index, relative);
        return line.replace(line.find("\tREMOVE\t"), 8, "\tREMOVE_PART\t");
    }

    // An ELF program.
    void program(const QString& relative)
    {
        std::string elf("\x7f" "ELF\x02\x01\x01", 7);
        elf.resize(64, '\0');
        fixture.fileWithContents("root/" + relative, elf);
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

// Each /opt folder below holds an application ("app", its launcher among the system's) and maybe
// something more. The helper reads every system launcher's program as the user side does (relative
// to Path=, past env, through a wrapper script root alone can change), counts every file that may
// be a program by its bytes, and climbs from the application's program as the user side does: the
// folder goes only where nothing in it is another application's, and never where a launcher naming
// a path inside it starts something that cannot be told. An installation's bundled runtime and
// archives are its own.
TEST_F(ProgramFolderHelperTest, AFolderInOptGoesOnlyWhereTheRootSideFindsNothingInItOfAnotherApplication)
{
    const auto entry = [&](const QString& name, const std::string& lines) {
        fixture.fileWithContents("root/usr/share/applications/" + name + ".desktop",
                                 "[Desktop Entry]\nType=Application\nName=" + name.toStdString() + "\n" + lines);
    };
    const struct {
        const char* folder;
        std::function<void()> beside; // what else it holds, and what names it
        bool goes;
        bool untold = false; // refused as a launcher naming it whose program there is not told
        std::string appLauncher = {}; // the application's own launcher's lines, when not its program's path
        std::string why = {};         // the refusal's words, when neither of the two above
    } cases[] = {
        {"Relative", [&] { program("opt/Relative/b/run"); entry("relative-b", "Path=/opt/Relative/b\nExec=./run\n"); }, false},
        {"Env", [&] { program("opt/Env/b/run"); entry("env-b", "Path=/opt/Env/b\nExec=env FOO=1 ./run %U\n"); }, false},
        {"Wrapped", [&] {
             program("opt/Wrapped/b/run");
             systemFile("usr/local/bin/wrapped-b", "#!/bin/sh\nexec " + systemPath("opt/Wrapped/b/run") + " \"$@\"\n", 0755);
             entry("wrapped-b", "Exec=wrapped-b %F\n");
         }, false},
        {"Unnamed", [&] { program("opt/Unnamed/b/run"); }, false},
        {"Jar", [&] { fixture.file("root/opt/Jar/Other/other.jar", 100); }, false},
        {"Untold", [&] { entry("untold-b", "Exec=sh -c \"$(cat " + systemPath("opt/Untold/b/cmd") + ")\"\n"); }, false, true},
        {"UntoldPath", [&] { entry("untold-path-b", "Path=/opt/UntoldPath/b\nExec=sh -c \"$RUNNER\"\n"); }, false, true},
        {"Unsafe", [&] {
             systemFile("usr/local/bin/unsafe-b", "#!/bin/sh\nexec " + systemPath("opt/Unsafe/b/run") + "\n", 0777);
             entry("unsafe-b", "Exec=unsafe-b\n");
         }, false, true},
        {"Document", [&] {
             program("opt/Document/b/run");
             entry("document-b", "Exec=" + systemPath("opt/Document/b/run") + "\n");
             fixture.file("root/opt/Document/readme.html", 100);
             entry("document-readme", "Exec=xdg-open " + systemPath("opt/Document/readme.html") + "\n");
         }, false},
        {"OnlyDocument", [&] {
             fixture.file("root/opt/OnlyDocument/readme.html", 100);
             entry("only-document-readme", "Exec=xdg-open " + systemPath("opt/OnlyDocument/readme.html") + "\n");
         }, false, false, {}, "another launcher names"},
        {"Data", [&] { fixture.file("root/opt/Data/share/b/data.bin", 100); entry("data-b", "Exec=true\n"); }, true},
        {"OwnPath", [] {}, true, false, "Path=/opt/OwnPath/a\nExec=env LANG=C ./app %U\n"},
        {"OwnWrapper", [&] {
             systemFile("usr/local/bin/own-wrapper", "#!/bin/sh\ncd " + systemPath("opt/OwnWrapper/a") + " && exec ./app \"$@\"\n", 0755);
         }, true, false, "Exec=own-wrapper %F\n"},
        {"Ide", [&] {
             program("opt/Ide/bin/fsnotifier");
             program("opt/Ide/jbr/bin/java");
             fixture.file("root/opt/Ide/lib/app.jar", 100);
             fixture.file("root/opt/Ide/plugins/git/lib/git.jar", 100);
         }, true},
    };
    for (const auto& c : cases) {
        const QString folder = QStringLiteral("opt/%1").arg(QString::fromLatin1(c.folder));
        // The application's program: an installation's own bin for the IDE, a folder of its own else.
        const QString app = folder + (QString::fromLatin1(c.folder) == "Ide" ? "/bin/app.sh" : "/a/app");
        program(app);
        if (c.appLauncher.empty())
            launcher(QString::fromLatin1(c.folder).toLower(), app);
        else
            entry(QString::fromLatin1(c.folder).toLower(), c.appLauncher);
        c.beside();
    }
    fixture.setMode("root/usr/local/bin/unsafe-b", 0777);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const QString folder = QStringLiteral("opt/%1").arg(QString::fromLatin1(c.folder));
        const Run result = run(removeLine(0, folder));
        if (c.goes) {
            EXPECT_EQ(answersOnly(result.out), "OK\t0\tremoved\n");
            EXPECT_FALSE(exists("root/" + folder));
        } else {
            const std::string why = !c.why.empty() ? c.why
                : c.untold                         ? "what it starts there cannot be told"
                                                   : "the programs of more than one application";
            EXPECT_TRUE(answersOnly(result.out).starts_with("SKIP\t0\t")) << result.out;
            EXPECT_NE(result.out.find(why), std::string::npos) << result.out;
            EXPECT_TRUE(exists("root/" + folder));
        }
    }

    // A bin of separate programs directly in /opt: the administrator's other tool keeps it.
    program("opt/bin/app");
    program("opt/bin/tool");
    launcher("optbin", "opt/bin/app");
    EXPECT_EQ(answersOnly(run(removeLine(0, "opt/bin")).out),
              "SKIP\t0\tIt holds the programs of more than one application: " + systemPath("opt/bin/app") + " and "
                  + systemPath("opt/bin/tool") + ".\n");
    EXPECT_TRUE(exists("root/opt/bin/tool"));
}
