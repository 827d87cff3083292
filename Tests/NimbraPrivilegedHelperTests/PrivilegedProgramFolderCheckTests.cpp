// The root side refuses, on its own, a folder in /opt that holds the programs of more than one
// application, whatever the user side's plan says.
#include "NimbraPrivilegedHelperTests/PrivilegedTestSupport.h"
#include "TestSupport/InstallationSamples.h"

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
// as a single target, and nothing goes. A folder every entry of which is the application's (its
// command-line script that starts it, linked as a command of its own) goes.
TEST_F(ProgramFolderHelperTest, RefusesAFolderInOptHoldingTheProgramsOfMoreThanOneApplication)
{
    program("opt/Vendor/App1/app1");
    program("opt/Vendor/Tool2/tool2");
    fixture.symlink("root/usr/local/bin/tool2", systemPath("opt/Vendor/Tool2/tool2"));
    launcher("app1", "opt/Vendor/App1/app1");
    program("opt/Own/own");
    systemFile("opt/Own/bin/own-cli", "#!/bin/sh\nexec \"$(dirname \"$(readlink -f \"$0\")\")/../own\" --cli \"$@\"\n", 0755);
    fixture.symlink("root/usr/local/bin/own", systemPath("opt/Own/own"));
    fixture.symlink("root/usr/local/bin/own-cli", systemPath("opt/Own/bin/own-cli"));
    launcher("own", "opt/Own/own");

    const std::string why = "It holds what is not the application's of " + systemPath("opt/Vendor/App1/app1") + ": "
        + systemPath("opt/Vendor/Tool2") + " (it holds what is not the application's).";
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
// to Path=, past env, through a wrapper script root alone can change) and climbs from the
// application's program as the user side does: the folder goes only where every entry in it is the
// application's (a data folder nothing of it names keeps it), and never where a launcher naming a
// path inside it starts something that cannot be told. An installation's bundled runtime and
// archives are its own where its own files show it.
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
        {"Jar", [&] { fixture.file("root/opt/Jar/Other/other.jar", 100); }, false, false, {}, "Other (it holds what is not the application's)"},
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
        {"Unnamed", [&] { program("opt/Unnamed/b/run"); }, false, false, {}, "b (it holds what is not the application's)"},
        {"OnlyDocument", [&] {
             fixture.file("root/opt/OnlyDocument/readme.html", 100);
             entry("only-document-readme", "Exec=xdg-open " + systemPath("opt/OnlyDocument/readme.html") + "\n");
         }, false, false, {}, "readme.html (another launcher's file)"},
        {"Data", [&] { fixture.file("root/opt/Data/share/b/data.bin", 100); entry("data-b", "Exec=true\n"); }, false, false, {},
         "share (it holds what is not the application's)"},
        {"Notes", [&] { fixture.fileWithContents("root/opt/Notes/notes.txt", "the admin's notes\n"); }, false, false, {},
         "notes.txt (nothing of the application names it)"},
        {"OwnPath", [] {}, true, false, "Path=/opt/OwnPath/a\nExec=env LANG=C ./app %U\n"},
        {"OwnWrapper", [&] {
             systemFile("usr/local/bin/own-wrapper", "#!/bin/sh\ncd " + systemPath("opt/OwnWrapper/a") + " && exec ./app \"$@\"\n", 0755);
         }, true, false, "Exec=own-wrapper %F\n"},
        {"Ide", [&] {
             program("opt/Ide/bin/fsnotifier");
             fixture.fileWithContents("root/opt/Ide/product-info.json", R"({"launch": [{"launcherPath": "bin/app.sh", "javaExecutablePath": "jbr/bin/java"}]})");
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
    EXPECT_EQ(answersOnly(run(removeLine(0, "opt/bin")).out), "SKIP\t0\tIt holds what is not the application's of " + systemPath("opt/bin/app")
                                                                 + ": " + systemPath("opt/bin/tool") + " (another program).\n");
    EXPECT_TRUE(exists("root/opt/bin/tool"));
}

// As the user side: a folder in /opt goes only where every entry in it is the application's. Java
// archives beside the one a launcher runs, scripts beside a script, a program beside a program,
// the administrator's notes and backup beside a tool's folder, and two games of two launchers keep
// their folder; a plan naming it is refused, saying what it holds, and nothing goes.
TEST_F(ProgramFolderHelperTest, AFolderInOptHoldingWhatIsNotTheApplicationsIsRefused)
{
    const std::string jar = "PK\x03\x04 archive";
    for (const char* name : {"a", "b", "c"})
        fixture.fileWithContents(QStringLiteral("root/opt/Jars/%1.jar").arg(name), jar);
    fixture.fileWithContents("root/usr/share/applications/jars.desktop",
                             "[Desktop Entry]\nType=Application\nName=A\nExec=java -jar " + systemPath("opt/Jars/a.jar") + "\n");
    fixture.fileWithContents("root/opt/Tools/rename.py", "import os\n");
    fixture.fileWithContents("root/opt/Tools/resize.py", "import sys\n");
    systemFile("opt/Tools/backup.sh", "#!/bin/sh\ntar czf /tmp/b.tgz /srv\n", 0755);
    fixture.fileWithContents("root/usr/share/applications/tools.desktop",
                             "[Desktop Entry]\nType=Application\nName=Rename\nExec=python3 " + systemPath("opt/Tools/rename.py") + "\n");
    program("opt/Pair/one");
    program("opt/Pair/two");
    launcher("pair", "opt/Pair/one");
    program("opt/Admin/tool/tool");
    fixture.fileWithContents("root/opt/Admin/notes.txt", "the root password is in the safe\n");
    fixture.fileWithContents("root/opt/Admin/backup/db.sql", "CREATE TABLE t (x int);\n");
    launcher("tool", "opt/Admin/tool/tool");
    program("opt/Games/tetris");
    program("opt/Games/snake");
    launcher("tetris", "opt/Games/tetris");
    launcher("snake", "opt/Games/snake");
    const struct {
        const char* folder;
        std::vector<std::string> why;
    } cases[] = {
        {"Jars", {"b.jar (another program)", "c.jar (another program)"}},
        {"Tools", {"backup.sh (another program)", "resize.py (another program)"}},
        {"Pair", {"two (another program)"}},
        {"Admin", {"backup (it holds what is not the application's)", "notes.txt (nothing of the application names it)"}},
        {"Games", {"It holds the programs of more than one application"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const QString folder = QStringLiteral("opt/%1").arg(QString::fromLatin1(c.folder));
        const Run result = run(partLine(0, folder));
        EXPECT_TRUE(answersOnly(result.out).starts_with("SKIP\t0\t")) << result.out;
        for (const std::string& why : c.why)
            EXPECT_NE(result.out.find(why), std::string::npos) << result.out;
        EXPECT_TRUE(exists("root/" + folder));
    }
    for (const char* kept : {"opt/Jars/a.jar", "opt/Tools/rename.py", "opt/Pair/one", "opt/Admin/tool/tool", "opt/Admin/notes.txt",
                             "opt/Admin/backup/db.sql", "opt/Games/tetris", "opt/Games/snake"})
        EXPECT_TRUE(exists(QStringLiteral("root/") + kept)) << kept;
}

// As the user side, the helper takes an installation's own evidence for its own: an Electron
// editor's sandbox and crash handler beside its program, its start script in bin that the
// administrator linked as /usr/local/bin/code, a runtime folder its start script above runs.
// The plan the user side writes for them goes whole, the link with it.
TEST_F(ProgramFolderHelperTest, AnInstallationsOwnEvidenceLetsItsFolderInOptGo)
{
    InstallationSamples::electronEditor(fixture, "root/opt/VSCode");
    systemFolder("usr/local/bin");
    fixture.symlink("root/usr/local/bin/code", systemPath("opt/VSCode/bin/code"));
    launcher("code", "opt/VSCode/code");
    InstallationSamples::electronApp(fixture, "root/opt/Postman");
    const Run result = run(partLine(0, "usr/share/applications/code.desktop") + partLine(1, "opt/VSCode")
                           + partLine(2, "usr/local/bin/code") + partLine(3, "opt/Postman"));
    EXPECT_EQ(answersOnly(result.out), "OK\t0\tremoved\nOK\t1\tremoved\nOK\t2\tremoved\nOK\t3\tremoved\n");
    for (const char* gone : {"root/opt/VSCode", "root/usr/local/bin/code", "root/opt/Postman"})
        EXPECT_FALSE(exists(gone)) << gone;
}

// As the user side, the helper takes what came with an installation in its archive and its own
// files vouch for: a vendor's documents and licence texts, a picture named after its program, a
// settings file its program names, Sublime Text's packages. A note of the administrator's named as
// a vendor's document and naming the product, written since, refuses the folder, and nothing goes;
// so does a product's package anyone may write.
TEST_F(ProgramFolderHelperTest, WhatCameWithAnInstallationInOptGoesWithItAndANoteWrittenSinceRefusesIt)
{
    InstallationSamples::vendorDocuments(fixture, "root/opt/Mattermost");
    launcher("mattermost", "opt/Mattermost/mattermost-desktop");
    InstallationSamples::sublime(fixture, "root/opt/sublime_text");
    launcher("sublime", "opt/sublime_text/sublime_text");
    fixture.fileWithContents("root/opt/sublime_text/README-admin.md", "Sublime Text licence key for the team: 1234-5678\n");
    const Run whole = run(partLine(0, "opt/Mattermost"));
    EXPECT_EQ(answersOnly(whole.out), "OK\t0\tremoved\n");
    const Run refused = run(partLine(0, "opt/sublime_text"));
    EXPECT_TRUE(answersOnly(refused.out).starts_with("SKIP\t0\t")) << refused.out;
    EXPECT_NE(refused.out.find("README-admin.md (nothing of the application names it)"), std::string::npos) << refused.out;
    EXPECT_FALSE(exists("root/opt/Mattermost"));
    EXPECT_TRUE(exists("root/opt/sublime_text/sublime_text"));
    EXPECT_TRUE(exists("root/opt/sublime_text/README-admin.md"));

    // A product's package anyone may write proves nothing to root, nor came with the installation.
    InstallationSamples::sublime(fixture, "root/opt/Writable");
    launcher("writable", "opt/Writable/sublime_text");
    ::chmod(system("opt/Writable/Packages/Python.sublime-package").c_str(), 0666);
    EXPECT_TRUE(answersOnly(run(partLine(0, "opt/Writable")).out).starts_with("SKIP\t0\t"));
    EXPECT_TRUE(exists("root/opt/Writable/Packages"));
}

// As the user side, the helper judges the folders of a prefix beside its bin file by file: what
// came with the installation goes with it, and a backup of the administrator's in its etc, written
// since, refuses the folder, and nothing goes.
TEST_F(ProgramFolderHelperTest, APrefixsEtcHoldingTheAdministratorsBackupRefusesItsFolderInOpt)
{
    InstallationSamples::listedFolders(fixture, "root/opt/NetBeans");
    launcher("netbeans", "opt/NetBeans/bin/netbeans");
    EXPECT_EQ(answersOnly(run(partLine(0, "opt/NetBeans")).out), "OK\t0\tremoved\n");
    EXPECT_FALSE(exists("root/opt/NetBeans"));

    InstallationSamples::listedFolders(fixture, "root/opt/Kept");
    launcher("kept", "opt/Kept/bin/netbeans");
    fixture.fileWithContents("root/opt/Kept/etc/netbeans-backup.tar", std::string("ustar\0", 6));
    const Run refused = run(partLine(0, "opt/Kept"));
    EXPECT_TRUE(answersOnly(refused.out).starts_with("SKIP\t0\t")) << refused.out;
    EXPECT_NE(refused.out.find("etc (it holds what is not the application's)"), std::string::npos) << refused.out;
    EXPECT_TRUE(exists("root/opt/Kept/etc/netbeans-backup.tar"));
    EXPECT_TRUE(exists("root/opt/Kept/bin/netbeans"));
}
