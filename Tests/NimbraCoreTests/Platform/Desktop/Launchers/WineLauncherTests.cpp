#include "NimbraCore/Platform/Desktop/Launchers/WineLauncher.h"

#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"

#include "TestSupport/FixtureHome.h"
#include "TestSupport/ShellLinkSample.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace {

// A prefix as Wine makes it: drive_c with its system folders, dosdevices naming C: and Z:, and
// programs where installers put them.
class WineLauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = fixture.folder("home");
        prefix = home.appending(".wine");
        for (const char* program : {"Program Files/Notepad++/notepad++.exe", "Program Files/Notepad++/uninstall.exe",
                                    "Program Files (x86)/Vendor/Suite/bin/suite.exe", "Program Files/Common Files/Shared/helper.exe",
                                    "windows/notepad.exe", "Games/game.exe", "GOG Games/Foo/bin/foo.exe",
                                    "users/ana/AppData/Local/Programs/Chat/chat.exe", "users/ana/Documents/tool.exe"})
            fixture.file(QStringLiteral("home/.wine/drive_c/") + program, 100);
        fixture.folder("home/.wine/drive_c/users/Public/Desktop");
        fixture.symlink("home/.wine/dosdevices/c:", "../drive_c");
        fixture.symlink("home/.wine/dosdevices/z:", "/");
        fixture.file("home/Apps/elsewhere.exe", 100);
    }

    // A shortcut in the prefix's Start Menu.
    void shortcut(const QString& name, const ShellLinkSample& link)
    {
        fixture.fileWithContents(QStringLiteral("home/.wine/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/") + name,
                                 link.bytes().toStdString());
    }

    std::optional<WineLauncher::Program> read(const std::string& exec, const std::string& path = {})
    {
        const std::string text =
            "[Desktop Entry]\nType=Application\nName=App\nExec=" + exec + "\n" + (path.empty() ? "" : "Path=" + path + "\n");
        const auto entry = DesktopEntry::parse(QByteArray::fromStdString(text));
        EXPECT_TRUE(entry.has_value()) << exec;
        return entry ? WineLauncher::read(*entry, home) : std::nullopt;
    }

    [[nodiscard]] std::string prefixText() const { return prefix.path().toStdString(); }
    [[nodiscard]] FileURL onDrive(const QString& relative) const { return prefix.appending("drive_c/" + relative); }

    FixtureHome fixture;
    FileURL home;
    FileURL prefix;
};

// The launcher Wine writes runs a shortcut of its Start Menu ("Start\ Menu" and each backslash
// doubled, as the desktop file keeps them); its program is the shortcut's target, found as Wine
// finds it whatever its letter case, and its own folder is the one below Program Files.
TEST_F(WineLauncherTest, TheProgramIsTheShortcutsTargetAndItsFolderTheOneBelowProgramFiles)
{
    shortcut("Notepad++.lnk", {.target = R"(C:\PROGRAM FILES\notepad++\Notepad++.EXE)", .workingFolder = R"(C:\Program Files\Notepad++)"});
    const std::string exec = "env WINEPREFIX=\"" + prefixText()
        + R"(" wine-stable C:\\\\ProgramData\\\\Microsoft\\\\Windows\\\\Start\\ Menu\\\\Programs\\\\Notepad++.lnk)";
    const auto program = read(exec, prefixText() + "/dosdevices/c:/Program Files/Notepad++");
    ASSERT_TRUE(program.has_value());
    EXPECT_EQ(program->prefix, prefix);
    EXPECT_EQ(program->file, onDrive("Program Files/Notepad++/notepad++.exe"));
    EXPECT_EQ(program->shortcut, onDrive("ProgramData/Microsoft/Windows/Start Menu/Programs/Notepad++.lnk"));
    EXPECT_EQ(program->folder, onDrive("Program Files/Notepad++"));
}

// The program a Wine launcher names, by whichever of Wine's ways, and the folder that is its own:
// never Program Files itself, Common Files, windows, users or the prefix, nor a folder only a
// working folder names for a program on another drive.
TEST_F(WineLauncherTest, TheOwnFolderIsToldOnlyWhereTheProgramsPlaceShowsIt)
{
    shortcut("Suite.lnk", {.target = R"(C:\Program Files (x86)\Vendor\Suite\bin\suite.exe)"});
    shortcut("Shared.lnk", {.target = R"(C:\Program Files\Common Files\Shared\helper.exe)"});
    shortcut("Untargeted.lnk", {.arguments = "/x"});
    shortcut("Relative.lnk", {.relativePath = R"(..\..\..\..\..\Games\game.exe)"});
    QString elsewhere = home.path() + "/Apps/elsewhere.exe";
    shortcut("Elsewhere.lnk", {.target = "Z:" + elsewhere.replace(u'/', u'\\')});
    const std::string env = "env WINEPREFIX=" + prefixText() + " wine ";
    const std::string menu = R"(C:\\\\ProgramData\\\\Microsoft\\\\Windows\\\\Start\\ Menu\\\\Programs\\\\)";
    const std::string notepadFolder = prefixText() + "/dosdevices/c:/Program Files/Notepad++";
    const struct {
        const char* name;
        std::string exec;
        std::string path;
        QString file;   // below drive_c; empty for none
        QString folder; // below drive_c; empty for none
    } cases[] = {
        {"the program itself, as a desktop shortcut runs it", env + R"(C:\\\\Program\\ Files\\\\Notepad++\\\\notepad++.exe)", {},
         "Program Files/Notepad++/notepad++.exe", "Program Files/Notepad++"},
        {"a Unix path through start.exe", env + R"(C:\\\\windows\\\\command\\\\start.exe /Unix )" + prefixText() + "/dosdevices/c:/Games/game.exe",
         {}, "Games/game.exe", "Games"},
        {"deeper below Program Files (x86)", env + menu + "Suite.lnk", {}, "Program Files (x86)/Vendor/Suite/bin/suite.exe",
         "Program Files (x86)/Vendor"},
        {"Common Files", env + menu + "Shared.lnk", {}, "Program Files/Common Files/Shared/helper.exe", {}},
        {"a program of Wine's own", env + R"(C:\\\\windows\\\\notepad.exe)", notepadFolder, "windows/notepad.exe", {}},
        {"a store's folder of games in drive_c", env + R"(C:\\\\GOG\\ Games\\\\Foo\\\\bin\\\\foo.exe)", {}, "GOG Games/Foo/bin/foo.exe",
         "GOG Games/Foo"},
        {"a user's own install", env + R"(C:\\\\users\\\\ana\\\\AppData\\\\Local\\\\Programs\\\\Chat\\\\chat.exe)", {},
         "users/ana/AppData/Local/Programs/Chat/chat.exe", "users/ana/AppData/Local/Programs/Chat"},
        {"a user's other folder", env + R"(C:\\\\users\\\\ana\\\\Documents\\\\tool.exe)", {}, "users/ana/Documents/tool.exe", {}},
        {"a shortcut without a target: the launcher's working folder", env + menu + "Untargeted.lnk", notepadFolder, {},
         "Program Files/Notepad++"},
        {"a working folder that is Program Files itself", env + menu + "Untargeted.lnk", prefixText() + "/drive_c/Program Files", {}, {}},
        {"a working folder that is the prefix", env + menu + "Untargeted.lnk", prefixText(), {}, {}},
        {"the target relative to the shortcut", env + menu + "Relative.lnk", {}, "Games/game.exe", "Games"},
        {"a program on another drive", env + menu + "Elsewhere.lnk", notepadFolder, {}, {}},
        {"a missing program", env + R"(C:\\\\Program\\ Files\\\\Gone\\\\gone.exe)", {}, {}, {}},
    };
    for (const auto& c : cases) {
        const auto program = read(c.exec, c.path);
        ASSERT_TRUE(program.has_value()) << c.name;
        EXPECT_EQ(program->file, c.file.isEmpty() ? std::nullopt : std::optional(onDrive(c.file))) << c.name;
        EXPECT_EQ(program->folder, c.folder.isEmpty() ? std::nullopt : std::optional(onDrive(c.folder))) << c.name;
    }

    EXPECT_EQ(read(R"(wine64 C:\\\\Games\\\\game.exe)")->folder, onDrive("Games")) << "the default prefix is ~/.wine";
    for (const char* exec : {"env WINEPREFIX=/p /usr/bin/winecfg", "wine --version", "env -i wine", "/usr/bin/notepad.exe",
                             R"(env WINEPREFIX=relative wine C:\\\\Games\\\\game.exe)"})
        EXPECT_FALSE(read(exec).has_value()) << exec;
}

// The shortcut that goes with the program is a file that reads as one: a folder or another file
// the launcher names "*.lnk" stays, while the launcher's working folder still tells the program's.
TEST_F(WineLauncherTest, OnlyAFileThatReadsAsAShortcutIsTheLaunchersShortcut)
{
    fixture.fileWithContents("home/.wine/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Notes.lnk", "my notes\n");
    fixture.folder("home/.wine/drive_c/users/Public/Desktop/Kept.lnk");
    const std::string env = "env WINEPREFIX=" + prefixText() + " wine ";
    const std::string notepadFolder = prefixText() + "/dosdevices/c:/Program Files/Notepad++";
    for (const std::string& exec : {env + R"(C:\\\\ProgramData\\\\Microsoft\\\\Windows\\\\Start\\ Menu\\\\Programs\\\\Notes.lnk)",
                                    env + R"(C:\\\\users\\\\Public\\\\Desktop\\\\Kept.lnk)"}) {
        const auto program = read(exec, notepadFolder);
        ASSERT_TRUE(program.has_value()) << exec;
        EXPECT_EQ(program->shortcut, std::nullopt) << exec;
        EXPECT_EQ(program->folder, onDrive("Program Files/Notepad++")) << exec;
    }
}

} // namespace

// Nothing reached through a link from drive_c on is the program's: a drive_c that is a link to the
// home folder makes "C:\Documents" the user's documents, and a folder of drive_c made a link leads
// wherever it was pointed. There the launcher names no program, shortcut or folder, whichever way
// it names them; Wine's own dosdevices link still leads to the drive.
TEST_F(WineLauncherTest, NothingReachedThroughALinkFromTheDriveOnIsTheProgramsOrItsFolder)
{
    fixture.file("home/Documents/app.exe", 100);
    fixture.symlink("home/.linked/drive_c", "..");
    fixture.symlink("home/.linked/dosdevices/c:", "../drive_c");
    fixture.symlink("home/.wine/drive_c/Apps", "Program Files/Notepad++");
    shortcut("Untargeted.lnk", {.arguments = "/x"});
    fixture.fileWithContents("home/Documents/Doc.lnk", ShellLinkSample{.target = R"(C:\Documents\app.exe)"}.bytes().toStdString());
    const std::string linked = "env WINEPREFIX=" + home.path().toStdString() + "/.linked wine ";
    const std::string env = "env WINEPREFIX=" + prefixText() + " wine ";
    const struct {
        const char* name;
        std::string exec;
        std::string path;
    } cases[] = {
        {"drive_c a link, a Windows path", linked + R"(C:\\\\Documents\\\\app.exe)", {}},
        {"drive_c a link, through dosdevices", linked + "start /Unix " + home.path().toStdString() + "/.linked/dosdevices/c:/Documents/app.exe", {}},
        {"drive_c a link, a shortcut", linked + R"(C:\\\\Documents\\\\Doc.lnk)", {}},
        {"drive_c a link, the working folder", linked + R"(C:\\\\Missing\\\\app.exe)", home.path().toStdString() + "/.linked/drive_c/Documents"},
        {"a folder of the drive a link", env + R"(C:\\\\Apps\\\\notepad++.exe)", {}},
        {"a working folder through it", env + R"(C:\\\\ProgramData\\\\Microsoft\\\\Windows\\\\Start\\ Menu\\\\Programs\\\\Untargeted.lnk)",
         prefixText() + "/dosdevices/c:/Apps"},
    };
    for (const auto& c : cases) {
        const auto program = read(c.exec, c.path);
        ASSERT_TRUE(program.has_value()) << c.name;
        EXPECT_EQ(program->file, std::nullopt) << c.name;
        EXPECT_EQ(program->folder, std::nullopt) << c.name;
        if (c.exec.starts_with(linked))
            EXPECT_EQ(program->shortcut, std::nullopt) << c.name;
    }
    EXPECT_EQ(read(env + R"(C:\\\\Program\\ Files\\\\Notepad++\\\\notepad++.exe)")->folder, onDrive("Program Files/Notepad++"))
        << "the same program named without the link";
}
