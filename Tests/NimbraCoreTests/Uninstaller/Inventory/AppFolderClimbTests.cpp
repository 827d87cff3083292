// Which entries of the folders of a program installed by hand are the application's: a folder goes
// only where every entry in it is, its program's own folder and every folder above alike.
#include "NimbraCore/Uninstaller/Inventory/AppFolderClimb.h"

#include "TestSupport/AppImageSample.h"
#include "TestSupport/ElfSample.h"
#include "TestSupport/FixtureHome.h"
#include "TestSupport/InstallationSamples.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sys/stat.h>

namespace {

using Reason = AppFolderClimb::Reason;

// What a climb gave, as paths below the fixture: the folder taken whole ("" when none), what goes,
// the folder that stays and each entry that stays with why ("notes.txt unnamed").
struct Seen {
    QString folder;
    QStringList parts;
    QString stays;
    QStringList kept;
    friend bool operator==(const Seen&, const Seen&) = default;
    friend void PrintTo(const Seen& s, std::ostream* os)
    {
        *os << "folder \"" << s.folder.toStdString() << "\" parts [" << s.parts.join(u',').toStdString() << "] stays \""
            << s.stays.toStdString() << "\" kept [" << s.kept.join(u',').toStdString() << ']';
    }
};

const char* reasonName(Reason reason)
{
    switch (reason) {
    case Reason::program: return "program";
    case Reason::launched: return "launched";
    case Reason::command: return "command";
    case Reason::unnamed: return "unnamed";
    case Reason::folder: return "folder";
    case Reason::link: return "link";
    case Reason::untold: return "untold";
    }
    return "";
}

class AppFolderClimbTest : public ::testing::Test {
public:
    FileURL elf(const QString& relative, const std::vector<std::string>& needed = {}, const std::vector<std::string>& runPaths = {},
                const std::string& strings = {})
    {
        return fixture.fileWithContents(relative, elfBytes(true, needed, runPaths, strings), 0755);
    }

    FileURL library(const QString& relative, const std::vector<std::string>& needed = {})
    {
        return fixture.fileWithContents(relative, elfBytes(false, needed));
    }

    FileURL script(const QString& relative, const std::string& text)
    {
        return fixture.fileWithContents(relative, text, 0755);
    }

    QString below(const FileURL& url) const { return url.path().mid(fixture.path().size() + 1); }

    Seen climb(const QString& program, const QString& top, AppFolderClimb::Evidence evidence = {}, AppFolderClimb::Limits limits = {})
    {
        const auto result = AppFolderClimb::climbFrom(fixture.url(program), fixture.url(top), evidence, limits);
        Seen seen;
        if (!result)
            return {QStringLiteral("none"), {}, {}, {}};
        seen.folder = result->folder ? below(*result->folder) : QString();
        for (const FileURL& part : result->parts)
            seen.parts << below(part);
        if (result->stopped) {
            seen.stays = below(result->stopped->folder);
            for (const AppFolderClimb::Kept& kept : result->stopped->kept)
                seen.kept << below(kept.entry).mid(seen.stays.size() + 1) + u' ' + QLatin1String(reasonName(kept.reason));
        }
        return seen;
    }

    FixtureHome fixture;
};

// Chromium's runtime files, told by their own formats.
void chromiumRuntime(AppFolderClimbTest& t, const QString& folder)
{
    t.fixture.fileWithContents(folder + "/icudtl.dat", std::string("\x20\x00\xda\x27", 4) + std::string(60, 'i'));
    t.fixture.fileWithContents(folder + "/resources.pak", std::string("\x05\x00\x00\x00", 4) + std::string(60, 'p'));
    t.fixture.fileWithContents(folder + "/chrome_100_percent.pak", std::string("\x05\x00\x00\x00", 4) + std::string(60, 'p'));
    t.elf(folder + "/chrome-sandbox");
    t.elf(folder + "/chrome_crashpad_handler");
    t.library(folder + "/libEGL.so");
    t.fixture.fileWithContents(folder + "/locales/en-US.pak", std::string("\x05\x00\x00\x00", 4));
    t.fixture.fileWithContents(folder + "/LICENSES.chromium.html", "<html>licences</html>");
}

} // namespace

// A folder goes only where every entry in it is the application's: a Java archive beside another,
// a script beside scripts, a program beside a program keep their folder, the program going alone
// (with the archive its launcher also names); a user's notes and backup folder above the program's
// own folder keep that folder above, and the program's own folder goes. A document, data nothing
// names or a link to a program elsewhere beside the program keep its own folder too, even where the
// program's strings name them.
TEST_F(AppFolderClimbTest, AFolderGoesOnlyWhereEveryEntryInItIsTheApplications)
{
    const std::string jar = "PK\x03\x04 archive";
    const struct {
        const char* name;
        std::function<void(AppFolderClimbTest&)> make;
        QString program;
        QString top;
        QStringList named; // what the launcher names besides the program
        Seen expected;
    } cases[] = {
        {"java -jar a.jar beside b.jar and c.jar",
         [&](auto& t) { for (const char* n : {"a", "b", "c"}) t.fixture.fileWithContents(QStringLiteral("Jars/%1.jar").arg(n), jar); },
         "Jars/a.jar", "Jars", {}, {"", {"Jars/a.jar"}, "Jars", {"b.jar program", "c.jar program"}}},
        {"a classpath of a.jar and b.jar beside c.jar",
         [&](auto& t) { for (const char* n : {"a", "b", "c"}) t.fixture.fileWithContents(QStringLiteral("Cp/%1.jar").arg(n), jar); },
         "Cp/a.jar", "Cp", {"Cp/b.jar"}, {"", {"Cp/a.jar", "Cp/b.jar"}, "Cp", {"c.jar program"}}},
        {"python3 rename.py beside resize.py and backup.sh",
         [](auto& t) {
             t.fixture.fileWithContents("Tools/rename.py", "import os\n");
             t.fixture.fileWithContents("Tools/resize.py", "import sys\n");
             t.script("Tools/backup.sh", "#!/bin/sh\ntar czf /tmp/b.tgz \"$HOME/db\"\n");
         },
         "Tools/rename.py", "Tools", {}, {"", {"Tools/rename.py"}, "Tools", {"backup.sh program", "resize.py program"}}},
        {"a program beside another", [](auto& t) { t.elf("Bin/a"); t.elf("Bin/b"); }, "Bin/a", "Bin", {},
         {"", {"Bin/a"}, "Bin", {"b program"}}},
        {"a note and a backup above the program's folder",
         [](auto& t) {
             t.elf("Admin/tool/tool");
             t.fixture.fileWithContents("Admin/notes.txt", "root password is in the safe\n");
             t.fixture.fileWithContents("Admin/backup/db.sql", "CREATE TABLE t (x int);\n");
         },
         "Admin/tool/tool", "Admin", {}, {"Admin/tool", {"Admin/tool"}, "Admin", {"backup folder", "notes.txt unnamed"}}},
        {"a document beside the program", [](auto& t) { t.elf("Doc/app"); t.fixture.fileWithContents("Doc/readme.odt", "PK\x03\x04"); },
         "Doc/app", "Doc", {}, {"", {"Doc/app"}, "Doc", {"readme.odt unnamed"}}},
        {"data nothing names", [](auto& t) { t.elf("Data/app"); t.fixture.file("Data/levels/one.bin", 100); }, "Data/app", "Data", {},
         {"", {"Data/app"}, "Data", {"levels folder"}}},
        {"a link to a program elsewhere",
         [](auto& t) { t.elf("Link/app"); t.fixture.symlink("Link/python3", "/usr/bin/python3"); }, "Link/app", "Link", {},
         {"", {"Link/app"}, "Link", {"python3 link"}}},
        {"a program whose strings name a file of its archive, and a document and a folder written since",
         [](auto& t) {
             InstallationSamples::archived(t.elf("Str/app", {}, {}, std::string("\0notes.txt\0saves\0settings.cfg\0", 30)));
             InstallationSamples::archived(t.fixture.fileWithContents("Str/settings.cfg", "update=false\n"));
             t.fixture.fileWithContents("Str/notes.txt", "my notes\n");
             t.fixture.file("Str/saves/1.sav", 10);
         },
         "Str/app", "Str", {}, {"", {"Str/app", "Str/settings.cfg"}, "Str", {"notes.txt unnamed", "saves folder"}}},
        {"the program, an empty folder and a file the launcher names",
         [](auto& t) { t.elf("Own/app"); t.fixture.folder("Own/cache"); t.fixture.file("Own/app.conf", 10); }, "Own/app", "Own",
         {"Own/app.conf"}, {"Own", {"Own"}, "", {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(*this);
        AppFolderClimb::Evidence evidence;
        for (const QString& named : c.named)
            evidence.named.push_back(fixture.url(named));
        EXPECT_EQ(climb(c.program, c.top, evidence), c.expected);
    }
}

// Each kind of evidence an installation carries names its own entries, so that its folder goes
// whole; the same installation with a note of the user's beside its program keeps its folder, and
// everything else goes: a start script that starts the program from its own folder, with the
// Chromium runtime beside it; a script above the program's folder; a Mozilla update manifest; a
// JetBrains product manifest with its archive's notes; an Eclipse launcher's ini; a vendor's
// launcher and its icon; the libraries a program needs and its run path; a prefix around its bin;
// a vendor's launcher naming where its package puts the program, and a script naming it by its
// path on the system; a program naming its helpers among its strings (in UTF-16 too); a vendor's
// launcher starting it by its own location (%k); a vendor's launcher's icon in its sizes and its
// symbolic variant; a visual novel engine's launch script; a
// Unity player's data and a Godot pack named after the program.
TEST_F(AppFolderClimbTest, AnInstallationsOwnEvidenceNamesWhatIsItsOwn)
{
    const struct {
        const char* name;
        std::function<void(AppFolderClimbTest&, const QString&)> make;
        QString program; // below the installation
    } cases[] = {
        {"an editor's start script and its Chromium runtime",
         [](auto& t, const QString& r) {
             t.elf(r + "/code", {"libffmpeg.so"});
             t.library(r + "/libffmpeg.so");
             chromiumRuntime(t, r);
             t.fixture.fileWithContents(r + "/resources/app/product.json",
                                        R"({"applicationName": "code", "tunnelApplicationName": "code-tunnel"})");
             t.script(r + "/bin/code", "#!/usr/bin/env sh\nif [ ! -L \"$0\" ]; then\n\tVSCODE_PATH=\"$(dirname \"$0\")/..\"\nelse\n"
                                       "\tVSCODE_PATH=\"$(dirname \"$(readlink -f \"$0\")\")/..\"\nfi\nELECTRON=\"$VSCODE_PATH/code\"\n"
                                       "CLI=\"$VSCODE_PATH/resources/app/out/cli.js\"\n"
                                       "ELECTRON_RUN_AS_NODE=1 \"$ELECTRON\" \"$CLI\" --ms-enable-electron-run-as-node \"$@\"\n");
             t.elf(r + "/bin/code-tunnel");
         },
         "bin/code"},
        {"a script above the program's folder",
         [](auto& t, const QString& r) {
             t.elf(r + "/app/Postman");
             chromiumRuntime(t, r + "/app");
             t.script(r + "/Postman", "#!/bin/bash\nexec \"$(dirname \"$(readlink -f \"$0\")\")/app/Postman\" \"$@\"\n");
         },
         "app/Postman"},
        {"a Mozilla update manifest",
         [](auto& t, const QString& r) {
             t.elf(r + "/firefox");
             t.elf(r + "/updater");
             t.library(r + "/libxul.so");
             t.fixture.file(r + "/browser/omni.ja", 100);
             t.fixture.file(r + "/application.ini", 10);
             t.fixture.file(r + "/platform.ini", 10);
             t.fixture.fileWithContents(r + "/precomplete", "remove \"updater\"\nremove \"libxul.so\"\nremove \"firefox\"\n"
                                                            "remove \"browser/omni.ja\"\nremove \"application.ini\"\n"
                                                            "remove \"platform.ini\"\nremove \"precomplete\"\nrmdir \"browser/\"\n");
             t.fixture.fileWithContents(r + "/updates/0/update.status", "succeeded\n");
         },
         "firefox"},
        {"a JetBrains product manifest",
         [](auto& t, const QString& r) {
             t.script(r + "/bin/idea.sh", "#!/bin/sh\nIDE_BIN_HOME=$(dirname \"$(realpath \"$0\")\")\nIDE_HOME=$(dirname \"${IDE_BIN_HOME}\")\n"
                                          "exec \"$IDE_HOME/jbr/bin/java\" -classpath \"$IDE_HOME/lib/app.jar\" com.intellij.idea.Main \"$@\"\n");
             t.elf(r + "/bin/fsnotifier");
             t.fixture.file(r + "/bin/idea64.vmoptions", 10);
             t.elf(r + "/jbr/bin/java");
             t.fixture.file(r + "/lib/app.jar", 100);
             t.fixture.file(r + "/plugins/git/lib/git.jar", 100);
             t.fixture.fileWithContents(r + "/build.txt", "IC-232.8660.185\n");
             t.fixture.fileWithContents(r + "/LICENSE.txt", "Apache License\n");
             t.fixture.fileWithContents(r + "/product-info.json",
                                        R"({"name": "IntelliJ IDEA", "launch": [{"launcherPath": "bin/idea.sh", "javaExecutablePath": "jbr/bin/java",
                                            "vmOptionsFilePath": "bin/idea64.vmoptions"}], "layout": [{"classPath": ["plugins/git/lib/git.jar"]}]})");
         },
         "bin/idea.sh"},
        {"an Eclipse launcher's ini",
         [](auto& t, const QString& r) {
             t.elf(r + "/eclipse");
             t.fixture.fileWithContents(r + "/eclipse.ini", "-startup\nplugins/org.eclipse.equinox.launcher_1.6.jar\n-vmargs\n-Xmx2g\n");
             t.fixture.file(r + "/plugins/org.eclipse.equinox.launcher_1.6.jar", 100);
             t.fixture.file(r + "/features/f/feature.xml", 100);
             t.fixture.file(r + "/configuration/config.ini", 10);
             t.fixture.file(r + "/artifacts.xml", 10);
             t.fixture.file(r + "/.eclipseproduct", 10);
         },
         "eclipse"},
        {"a vendor's launcher and its icon",
         [](auto& t, const QString& r) {
             // Its run path's folder holds what arrived with it.
             for (const FileURL& file : {t.elf(r + "/blender", {"libblender.so"}, {"$ORIGIN/lib"}), t.library(r + "/lib/libblender.so"),
                                         t.fixture.file(r + "/lib/python/site.py", 10)})
                 InstallationSamples::archived(file);
             t.script(r + "/blender-softwaregl", "#!/bin/sh\nBF_DIST_BIN=$(dirname \"$0\")\nexec \"$BF_DIST_BIN/blender\" \"$@\"\n");
             t.fixture.fileWithContents(r + "/blender.desktop", "[Desktop Entry]\nType=Application\nName=Blender\nExec=blender %f\n"
                                                                "Icon=blender\nTryExec=blender\n");
             t.fixture.file(r + "/blender.svg", 10);
         },
         "blender"},
        {"a prefix around its bin",
         [](auto& t, const QString& r) {
             // Its folders beside its bin hold what arrived with it.
             for (const FileURL& file : {t.elf(r + "/bin/kitty"), t.script(r + "/bin/launch", "#!/bin/sh\nexec \"$(dirname \"$0\")/kitty\" \"$@\"\n"),
                                         t.library(r + "/lib/kitty/fast.so"), t.fixture.file(r + "/share/icons/kitty.png", 10)})
                 InstallationSamples::archived(file);
         },
         "bin/launch"},
        {"a vendor's launcher naming where its package puts the program, and a script naming it below the system root",
         [](auto& t, const QString& r) {
             t.elf(r + "/Discord");
             chromiumRuntime(t, r);
             t.fixture.fileWithContents(r + "/discord.desktop", "[Desktop Entry]\nName=Discord\nExec=/usr/share/discord/Discord\n"
                                                                "Icon=discord\nType=Application\nPath=/usr/bin\n");
             t.fixture.file(r + "/discord.png", 10);
             t.script(r + "/postinst.sh", "#!/bin/sh\nln -sf /opt/App/Discord /usr/bin/discord\n");
         },
         "Discord"},
        {"a program naming its helpers among its strings",
         [](auto& t, const QString& r) {
             std::string updater(2, '\0');
             for (const char c : std::string("Updater"))
                 updater += std::string(1, c) + '\0';
             t.elf(r + "/Telegram", {}, {}, updater + std::string(2, '\0') + std::string("%s/libsqlite3.so\0", 17));
             t.elf(r + "/Updater");
             t.library(r + "/libsqlite3.so");
         },
         "Telegram"},
        {"a vendor's launcher that starts the program by its own location",
         [](auto& t, const QString& r) {
             t.script(r + "/Browser/start-tor-browser", "#!/bin/bash\ncd \"$(dirname \"$0\")\" || exit 1\nexec \"${PWD}/firefox.real\" \"$@\"\n");
             t.elf(r + "/Browser/firefox.real");
             t.fixture.fileWithContents(r + "/start-tor-browser.desktop",
                                        "[Desktop Entry]\nType=Application\nName=Tor Browser\nExec=sh -c '\"$(dirname \"$*\")\"/Browser/start-tor-browser "
                                        "--detach || ([ ! -x \"$(dirname \"$*\")\"/Browser/start-tor-browser ] && \"$(dirname \"$*\")\"/start-tor-browser "
                                        "--detach)' dummy %k\n");
         },
         "Browser/start-tor-browser"},
        {"a vendor's launcher's icon in its sizes",
         [](auto& t, const QString& r) {
             t.elf(r + "/sublime_text");
             t.fixture.fileWithContents(r + "/sublime_text.desktop", "[Desktop Entry]\nType=Application\nName=Sublime Text\n"
                                                                     "Exec=/opt/App/sublime_text %F\nIcon=sublime-text\n");
             for (const char* size : {"16x16", "256x256"})
                 t.fixture.file(r + QStringLiteral("/Icon/%1/sublime-text.png").arg(QLatin1String(size)), 10);
             t.fixture.file(r + "/sublime-text-symbolic.svg", 10);
         },
         "sublime_text"},
        {"a visual novel engine's launch script",
         [](auto& t, const QString& r) {
             t.script(r + "/DDLC.sh", "#!/bin/sh\nROOT=$(dirname \"$0\")\nexec \"$ROOT/lib/py3-linux-x86_64/DDLC\" -EO \"$ROOT/DDLC.py\" \"$@\"\n");
             t.fixture.fileWithContents(r + "/DDLC.py", "import renpy.bootstrap\n");
             t.elf(r + "/lib/py3-linux-x86_64/DDLC");
             t.fixture.fileWithContents(r + "/renpy/__init__.py", "\n");
             t.fixture.fileWithContents(r + "/game/script.rpyc", "RENPY RPC2");
         },
         "DDLC.sh"},
        {"an engine's data named after the program",
         [](auto& t, const QString& r) {
             t.elf(r + "/Game.x86_64", {"UnityPlayer.so"});
             t.library(r + "/UnityPlayer.so");
             t.fixture.file(r + "/Game_Data/globalgamemanagers", 100);
             t.elf(r + "/Game_Data/MonoBleedingEdge/x86_64/mono");
             t.fixture.fileWithContents(r + "/Game.pck", "GDPC pack");
         },
         "Game.x86_64"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each below a system root of its own, where the absolute paths its files name lie.
        const QString root = QStringLiteral("case%1/opt/App").arg(n++);
        c.make(*this, root);
        AppFolderClimb::Evidence evidence;
        evidence.systemRoot = fixture.url(root.section(u'/', 0, 0));
        EXPECT_EQ(climb(root + '/' + c.program, root, evidence), (Seen{root, {root}, {}, {}}));

        // A note of the user's beside the program keeps its folder; all else goes.
        const QString programFolder = (root + '/' + c.program).section(u'/', 0, -2);
        fixture.fileWithContents(programFolder + "/notes.txt", "my notes\n");
        const Seen kept = climb(root + '/' + c.program, root, evidence);
        EXPECT_EQ(kept.stays, programFolder);
        EXPECT_EQ(kept.kept, QStringList{"notes.txt unnamed"});
        EXPECT_TRUE(kept.parts.contains(root + '/' + c.program)) << kept.parts.join(u',').toStdString();
        EXPECT_FALSE(kept.parts.contains(programFolder + "/notes.txt"));
    }
}

// What came with an installation is its own only where its own files vouch for it, and where it
// arrived with them: a vendor's document naming the product and licence texts of its archive go
// with it; a vendor's document whose text names neither the product nor a licence, one
// that does but was written since, a file named after the program written since, Blender's version
// folder without its startup scripts or holding a portable install's settings written since (its
// scripts going), a list of folders one of which is not there and Ghidra's
// properties naming another product each keep their folder, the program going alone; the user's
// backup, notes or folder in a prefix's etc, share or lib, or in the folder a program's run path
// names, keep that folder, what came with the installation going.
TEST_F(AppFolderClimbTest, WhatCameWithAnInstallationIsItsOwnOnlyWhereItsFilesVouchForIt)
{
    const auto archivedFile = [](AppFolderClimbTest& t, const QString& relative, const std::string& text) {
        InstallationSamples::archived(t.fixture.fileWithContents(relative, text));
    };
    const struct {
        const char* name;
        std::function<void(AppFolderClimbTest&)> make;
        QString program;
        Seen expected;
    } cases[] = {
        {"a vendor's document naming the product, and its licence texts, of its archive",
         [&](auto& t) {
             archivedFile(t, "G/README.md", "# Viewer\n");
             archivedFile(t, "G/licenses/zlib.txt", "Copyright (C) 1995-2024 Jean-loup Gailly and Mark Adler\n");
         },
         "G/viewer", {"G", {"G"}, {}, {}}},
        {"a vendor's document naming nothing of it",
         [&](auto& t) { archivedFile(t, "A/README.md", "Build with make.\n"); },
         "A/viewer", {"", {"A/viewer"}, "A", {"README.md unnamed"}}},
        {"a document naming the product, written since",
         [&](auto& t) { t.fixture.fileWithContents("B/README.md", "Viewer: license key 1234\n"); },
         "B/viewer", {"", {"B/viewer"}, "B", {"README.md unnamed"}}},
        {"a file named after the program, written since",
         [&](auto& t) { t.fixture.fileWithContents("C/viewer.txt", "my settings\n"); },
         "C/viewer", {"", {"C/viewer"}, "C", {"viewer.txt unnamed"}}},
        {"a version folder without its startup scripts",
         [&](auto& t) { archivedFile(t, "D/4.1/datafiles/config.ocio", "ocio\n"); },
         "D/blender", {"", {"D/blender"}, "D", {"4.1 folder"}}},
        {"a version folder holding a portable install's settings written since",
         [&](auto& t) {
             archivedFile(t, "H/4.1/scripts/startup/bl_ui/__init__.py", "import bpy\n");
             t.fixture.fileWithContents("H/4.1/config/userpref.blend", "BLENDER-v401");
         },
         "H/blender", {"", {"H/blender", "H/4.1/scripts"}, "H", {"4.1 folder"}}},
        {"a list of folders one of which is not there",
         [&](auto& t) {
             InstallationSamples::archived(t.script("E/run.sh", "#!/bin/sh\nexec java -cp \"$(dirname \"$0\")/etc/clusters\" Main\n"));
             archivedFile(t, "E/etc/clusters", "ide\nmissing\n");
             archivedFile(t, "E/ide/a.jar", "PK");
         },
         "E/run.sh", {"", {"E/run.sh", "E/etc"}, "E", {"ide folder"}}},
        {"a prefix's etc holding the user's backup and notes, written since",
         [&](auto& t) {
             archivedFile(t, "P/etc/viewer.conf", "zoom=1\n");
             t.fixture.fileWithContents("P/etc/my-backup.tar", std::string("ustar\0", 6));
             t.fixture.fileWithContents("P/etc/notes.txt", "viewer settings I changed\n");
         },
         "P/bin/viewer", {"P/bin", {"P/bin", "P/etc/viewer.conf"}, "P", {"etc folder"}}},
        {"a folder of the user's in a prefix's share, and a file in its lib",
         [&](auto& t) {
             archivedFile(t, "Q/share/viewer/icons/viewer.png", "\x89PNG");
             t.fixture.fileWithContents("Q/share/viewer/mine/db.sql", "CREATE TABLE t (x int);\n");
             InstallationSamples::archived(t.library("Q/lib/libviewer.so"));
             t.fixture.fileWithContents("Q/lib/plugin-notes.txt", "the plug-ins I tried\n");
         },
         "Q/bin/viewer", {"Q/bin", {"Q/bin", "Q/lib/libviewer.so", "Q/share/viewer/icons"}, "Q", {"lib folder", "share folder"}}},
        {"a note of the user's in the folder the program's run path names",
         [&](auto& t) {
             InstallationSamples::archived(t.elf("R/viewer", {"libviewer.so"}, {"$ORIGIN/lib"}));
             InstallationSamples::archived(t.library("R/lib/libviewer.so"));
             archivedFile(t, "R/lib/python/site.py", "import sys\n");
             t.fixture.fileWithContents("R/lib/my-notes.txt", "which plug-ins I tried\n");
         },
         "R/viewer", {"", {"R/viewer", "R/lib/libviewer.so", "R/lib/python"}, "R", {"lib folder"}}},
        {"properties naming another product beside its start script",
         [&](auto& t) {
             InstallationSamples::archived(t.script("F/ghidraRun", "#!/bin/sh\necho\n"));
             archivedFile(t, "F/Ghidra/application.properties", "application.name=Other\n");
         },
         "F/ghidraRun", {"", {"F/ghidraRun"}, "F", {"Ghidra folder"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(*this);
        if (struct stat st {}; ::lstat(fixture.native(c.program).c_str(), &st) != 0)
            InstallationSamples::archived(elf(c.program));
        EXPECT_EQ(climb(c.program, c.program.section(u'/', 0, 0)), c.expected);
    }
}

// A file another application's launcher runs keeps its folder, unless the application's own
// evidence names it: then it cannot be told apart, goes with it and is said so. A command link's
// target nothing of the application names is kept as such.
TEST_F(AppFolderClimbTest, AnotherLaunchersProgramKeepsItsFolderUnlessTheInstallationNamesIt)
{
    elf("Games/tetris");
    elf("Games/snake");
    AppFolderClimb::Evidence evidence;
    evidence.launched = {fixture.native("Games/snake"), fixture.native("Games/tetris")};
    EXPECT_EQ(climb("Games/tetris", "Games", evidence), (Seen{"", {"Games/tetris"}, "Games", {"snake launched"}}));

    elf("Suite/a");
    elf("Suite/b");
    fixture.fileWithContents("Suite/suite.json", R"({"programs": ["a", "b"]})");
    evidence.launched = {fixture.native("Suite/b")};
    const auto result = AppFolderClimb::climbFrom(fixture.url("Suite/a"), fixture.url("Suite"), evidence);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->folder, fixture.url("Suite"));
    EXPECT_EQ(result->launchedInside, std::vector<FileURL>{fixture.url("Suite/b")});

    elf("Cmd/app");
    elf("Cmd/tool");
    evidence = {};
    evidence.commands = {fixture.native("Cmd/tool")};
    EXPECT_EQ(climb("Cmd/app", "Cmd", evidence), (Seen{"", {"Cmd/app"}, "Cmd", {"tool command"}}));
}

// What lies in a folder that is not wholly the application's goes entry by entry where it is:
// Firefox's own files go, a folder holding the user's file among its own stays with that file.
TEST_F(AppFolderClimbTest, WhatIsTheApplicationsInAFolderThatStaysGoesEntryByEntry)
{
    elf("Fx/firefox");
    fixture.file("Fx/browser/omni.ja", 10);
    fixture.file("Fx/browser/features/a.xpi", 10);
    fixture.fileWithContents("Fx/browser/features/mine.txt", "mine\n");
    fixture.fileWithContents("Fx/precomplete", "remove \"firefox\"\nremove \"browser/omni.ja\"\nremove \"browser/features/a.xpi\"\n"
                                               "remove \"precomplete\"\n");
    EXPECT_EQ(climb("Fx/firefox", "Fx"),
              (Seen{"", {"Fx/firefox", "Fx/browser/features/a.xpi", "Fx/browser/omni.ja", "Fx/precomplete"}, "Fx", {"browser folder"}}));
}

// Where what an entry holds cannot be told in the bounds (too many entries, too deep), or the
// program's own folder cannot be read, the climb keeps it and says it could not tell.
TEST_F(AppFolderClimbTest, WhereTheLookReachesItsBoundTheClimbKeepsWhatItCouldNotTell)
{
    elf("Vendor/App1/app1");
    for (int i = 0; i < 30; ++i)
        fixture.file(QStringLiteral("Vendor/Data/file%1.bin").arg(i, 2, 10, QLatin1Char('0')), 10);
    fixture.folder("Vendor/Deep/a/b/c/d");
    fixture.fileWithContents("Vendor/vendor.json", R"({"apps": ["App1/app1", "Data/file00.bin", "Deep"]})");

    EXPECT_EQ(climb("Vendor/App1/app1", "Vendor", {}, {.entries = 20, .depth = 32}).kept,
              (QStringList{"Data folder", "Deep untold", "vendor.json untold"}));
    EXPECT_EQ(climb("Vendor/App1/app1", "Vendor", {}, {.entries = 1000, .depth = 32}).kept, (QStringList{"Data folder"}));
    fixture.fileWithContents("Vendor/vendor.json", R"({"apps": ["App1/app1", "Data", "Deep"]})");
    EXPECT_EQ(climb("Vendor/App1/app1", "Vendor", {}, {.entries = 1000, .depth = 32}), (Seen{"Vendor", {"Vendor"}, {}, {}}));

    elf("Closed/app");
    fixture.fileWithContents("Closed/readme.txt", "x");
    ::chmod(fixture.url("Closed").c_str(), 0300);
    const bool root = ::geteuid() == 0;
    if (!root)
        EXPECT_EQ(climb("Closed/app", "Closed"), (Seen{"", {"Closed/app"}, "Closed", {"untold"}}));
    ::chmod(fixture.url("Closed").c_str(), 0755);
}

// The climb walks the path with its links followed, and takes nothing it cannot place in `top`:
// a program's folder reached through a link that leads out of it lies in no folder of its own.
TEST_F(AppFolderClimbTest, AProgramFolderReachedThroughALinkIsClimbedWhereItLies)
{
    elf("Vendor/1.2/app");
    elf("Vendor/1.1/app");
    fixture.symlink("Vendor/current", "1.2");
    EXPECT_EQ(climb("Vendor/current/app", "Vendor"), (Seen{"Vendor/1.2", {"Vendor/1.2", "Vendor/current"}, "Vendor", {"1.1 folder"}}));

    elf("Outside/app");
    fixture.symlink("Vendor/out", fixture.url("Outside").native());
    EXPECT_EQ(climb("Vendor/out/app", "Vendor").folder, QStringLiteral("none"));
    EXPECT_EQ(climb("Vendor/missing/app", "Vendor").folder, QStringLiteral("none"));
}

namespace {

// Whether the path lies at or below one of the parts.
bool covered(const std::vector<FileURL>& parts, const FileURL& path)
{
    return std::any_of(parts.begin(), parts.end(), [&](const FileURL& part) {
        return path == part || path.path().startsWith(part.path() + u'/');
    });
}

} // namespace

// Installations laid out as their vendors ship them, each with one entry that is not theirs added
// at each place where it can be told from their own (every folder of theirs looked at entry by
// entry, and the vendor's folder above them): a document of any extension, another program of any
// kind (a script naming the program too), another launcher's program, a backup folder of the user's, a note named as a vendor's
// document or after the program that names the product and a licence, written since. Every time the entry stays, the
// folder holding it stays naming it (or the folder it lies in), and every file of the installation
// goes. Names and extensions come from a fixed seed: every run adds the same entries.
TEST_F(AppFolderClimbTest, EveryEntryAddedToARealShapedInstallationStaysAndItsOwnFilesGo)
{
    std::mt19937 random(114);
    const auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    const std::vector<std::string> documentEndings{".txt", ".md", ".pdf", ".odt", ".docx", ".jpg", ".png", ".sql", ".csv", ".json",
                                                   ".xml", ".ini", ".conf", ".log", ".bak", ".pak", ".so", ".dat", ""};
    enum class Kind { document, program, launched, backup, note };
    int trial = 0;
    for (const auto make : InstallationSamples::all()) {
        // Each place of this installation, and the vendor's folder above it.
        FixtureHome probe;
        QStringList places = make(probe, QStringLiteral("App")).checkedFolders;
        places << QStringLiteral("..");
        for (const Kind kind : {Kind::document, Kind::program, Kind::launched, Kind::backup, Kind::note}) {
            for (const QString& place : places) {
                const QString vendor = QStringLiteral("trial%1/Vendor").arg(trial++);
                const QString root = vendor + "/App";
                const InstallationSamples::Sample sample = make(fixture, root);
                SCOPED_TRACE(sample.name.toStdString() + " in \"" + place.toStdString() + "\", kind " + std::to_string(int(kind)));
                const QString folder = place == ".." ? vendor : place.isEmpty() ? root : root + '/' + place;
                const QString name = QStringLiteral("users-%1").arg(random() % 1000);
                AppFolderClimb::Evidence evidence;
                QString foreign;
                switch (kind) {
                case Kind::document: {
                    const std::string ending = pick(documentEndings);
                    foreign = folder + '/' + name + QString::fromStdString(ending);
                    fixture.fileWithContents(foreign, ending == ".pdf" ? std::string("%PDF-1.7\n") : std::string("the user's notes\n"));
                    break;
                }
                case Kind::program: {
                    const std::string ending = pick({"", ".sh", ".py", ".jar", ".AppImage", ".exe"});
                    foreign = folder + '/' + name + QString::fromStdString(ending);
                    // A script of the user's naming the program by its bare name.
                    const std::string bytes = ending == ".sh" ? "#!/bin/sh\ncp " + sample.program.section(u'/', -1).toStdString() + " ~/backup/\n"
                        : ending == ".py"                     ? std::string("print('hi')\n")
                        : ending == ".jar"                    ? std::string("PK\x03\x04")
                        : ending == ".AppImage"               ? appImageBytes()
                        : ending == ".exe"                    ? std::string("MZ")
                                                              : elfBytes(true);
                    fixture.fileWithContents(foreign, bytes);
                    ::chmod(fixture.url(foreign).c_str(), 0755);
                    break;
                }
                case Kind::launched:
                    foreign = folder + '/' + name;
                    fixture.fileWithContents(foreign, elfBytes(true));
                    ::chmod(fixture.url(foreign).c_str(), 0755);
                    evidence.launched = {fixture.native(foreign)};
                    break;
                case Kind::note: {
                    // Named as a vendor names its documents or after the program, naming the
                    // product and a licence, but written since the installation was unpacked.
                    const QString program = sample.program.section(u'/', -1);
                    const QString stem = program.section(u'.', 0, 0);
                    const std::string written = pick({"README-mine.md", "LICENSE.key", "CHANGELOG.user.txt", "program.txt"});
                    foreign = folder + '/' + (written == "program.txt" ? stem + ".txt" : QString::fromStdString(written));
                    fixture.fileWithContents(foreign, "My notes on " + program.toStdString() + ": license key 1234-5678\n");
                    break;
                }
                case Kind::backup:
                    foreign = folder + '/' + name + "-backup";
                    fixture.fileWithContents(foreign + "/db.sql", "CREATE TABLE t (x int);\n");
                    fixture.file(foreign + "/photo.jpg", 100);
                    break;
                }
                const auto result = AppFolderClimb::climbFrom(fixture.url(root + '/' + sample.program), fixture.url(vendor), evidence);
                ASSERT_TRUE(result.has_value());
                EXPECT_FALSE(covered(result->parts, fixture.url(foreign))) << foreign.toStdString();
                for (const QString& file : sample.files)
                    EXPECT_TRUE(covered(result->parts, fixture.url(root + '/' + file))) << file.toStdString();
                ASSERT_TRUE(result->stopped.has_value());
                EXPECT_TRUE(covered({result->stopped->folder}, fixture.url(foreign)));
                const bool named = std::any_of(result->stopped->kept.begin(), result->stopped->kept.end(), [&](const AppFolderClimb::Kept& kept) {
                    return covered({kept.entry}, fixture.url(foreign));
                });
                EXPECT_TRUE(named) << "the entry that stays is named";
            }
        }
    }
}
