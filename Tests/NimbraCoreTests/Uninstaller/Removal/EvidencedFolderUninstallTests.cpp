// An uninstall takes a folder only where every entry in it is the application's: the program's own
// folder and every folder above alike. What is not the application's stays, named with why.
#include "NimbraCoreTests/Uninstaller/UninstallTestSupport.h"

#include "NimbraCore/Uninstaller/Inventory/InstalledAppScanner.h"
#include "NimbraCore/Uninstaller/PrivilegedPlan/PrivilegedUninstallManifest.h"
#include "TestSupport/ElfSample.h"
#include "TestSupport/InstallationSamples.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <tuple>

using ::testing::IsEmpty;
using Staying = InstalledAppRecord::StayingEntry::Reason;

namespace {

class EvidencedFolderUninstall : public UninstallTest {
public:
    FileURL elf(const QString& relative)
    {
        return system.fixture.fileWithContents(relative, elfBytes(true), 0755);
    }

    FileURL text(const QString& relative, const std::string& contents, mode_t mode = 0644)
    {
        return system.fixture.fileWithContents(relative, contents, mode);
    }
};

// The places the cases below are laid out in: the user's folder of applications and /opt.
struct Layout {
    const char* id;
    // Makes the application's files below `place` ("home/Applications" or "root/opt", as the
    // fixture names it), and gives the launcher's Exec line.
    std::function<QString(EvidencedFolderUninstall&, const QString& place, const FileURL& placeURL)> make;
    QStringList goes;  // below the place, in the home
    QString stays;     // the folder that stays, below the place
    std::vector<std::pair<QString, Staying>> others; // below the place: what stays in it, and why
};

std::vector<Layout> cases()
{
    const std::string jar = "PK\x03\x04 archive";
    return {
        {"jars",
         [jar](auto& t, const QString& place, const FileURL& at) {
             for (const char* name : {"a", "b", "c"})
                 t.text(place + QStringLiteral("/Jars/%1.jar").arg(name), jar);
             return "java -jar " + at.appending("Jars/a.jar").path();
         },
         {"Jars/a.jar"}, "Jars", {{"Jars/b.jar", Staying::program}, {"Jars/c.jar", Staying::program}}},
        {"scripts",
         [](auto& t, const QString& place, const FileURL& at) {
             t.text(place + "/Tools/rename.py", "import os\n");
             t.text(place + "/Tools/resize.py", "import sys\n");
             t.text(place + "/Tools/backup.sh", "#!/bin/sh\ntar czf /tmp/b.tgz \"$HOME/db\"\n", 0755);
             return "python3 " + at.appending("Tools/rename.py").path();
         },
         {"Tools/rename.py"}, "Tools", {{"Tools/backup.sh", Staying::program}, {"Tools/resize.py", Staying::program}}},
        {"programs",
         [](auto& t, const QString& place, const FileURL& at) {
             t.elf(place + "/Pair/one");
             t.elf(place + "/Pair/two");
             return at.appending("Pair/one").path();
         },
         {"Pair/one"}, "Pair", {{"Pair/two", Staying::program}}},
        {"admin",
         [](auto& t, const QString& place, const FileURL& at) {
             t.elf(place + "/Admin/tool/tool");
             t.text(place + "/Admin/notes.txt", "the root password is in the safe\n");
             t.text(place + "/Admin/backup/db.sql", "CREATE TABLE t (x int);\n");
             return at.appending("Admin/tool/tool").path();
         },
         {"Admin/tool"}, "Admin", {{"Admin/backup", Staying::folder}, {"Admin/notes.txt", Staying::unnamed}}},
    };
}

} // namespace

// In the home: java -jar a.jar beside b.jar and c.jar, python3 rename.py beside resize.py and
// backup.sh, a program beside another, and a tool's folder in a folder of the user's notes and
// backups. Only what is the application's goes (to the Trash); the folder stays with everything
// else it holds, and the record names each entry that stays and why.
TEST_F(EvidencedFolderUninstall, InTheHomeOnlyWhatIsTheApplicationsGoesAndTheRestStaysNamed)
{
    const FileURL place = system.home.appending("Applications");
    for (const Layout& c : cases())
        system.userEntry(QStringLiteral("%1.desktop").arg(c.id), UninstallerFixture::entry(c.id, c.make(*this, "home/Applications", place)));
    const auto records = scanned();
    for (const Layout& c : cases()) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(records.count(c.id));
        const InstalledAppRecord& app = records.at(c.id);
        std::vector<FileURL> goes;
        for (const QString& part : c.goes)
            goes.push_back(place.appending(part));
        EXPECT_EQ(app.owner.files, goes);
        ASSERT_TRUE(app.sharedFolder.has_value());
        std::vector<InstalledAppRecord::StayingEntry> others;
        for (const auto& [path, why] : c.others)
            others.push_back({place.appending(path), why});
        EXPECT_EQ(app.sharedFolder->folder, place.appending(c.stays));
        EXPECT_EQ(app.sharedFolder->others, others);
        EXPECT_FALSE(app.sharedFolder->ownStays);

        const auto outcomes = executor().uninstall(app, {}, false, {}, {}, true);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded) << outcomes[0].message.value_or(QString()).toStdString();
        for (const FileURL& gone : goes)
            EXPECT_FALSE(present(gone)) << gone.path().toStdString();
        for (const auto& other : others)
            EXPECT_TRUE(present(other.entry)) << other.entry.path().toStdString();
        EXPECT_TRUE(present(place.appending(c.stays)));
    }
}

// The same in /opt, where the administrator removes nothing but a folder directly in it: only the
// launcher goes, the record says what the folder holds that is not the application's, and the
// plan asks the administrator for nothing in /opt.
TEST_F(EvidencedFolderUninstall, InOptOnlyTheLauncherGoesAndTheFolderIsNamedWithWhy)
{
    const FileURL place = system.root.appending("opt");
    for (const Layout& c : cases())
        system.systemEntry(QStringLiteral("%1.desktop").arg(c.id), UninstallerFixture::entry(c.id, c.make(*this, "root/opt", place)),
                           QStringLiteral("usr/local/share/applications"));
    const auto records = scanned();
    for (const Layout& c : cases()) {
        SCOPED_TRACE(c.id);
        const InstalledAppRecord& app = records.at(c.id);
        EXPECT_THAT(app.owner.files, IsEmpty());
        EXPECT_TRUE(app.programUntold) << "only the launcher goes";
        ASSERT_TRUE(app.sharedFolder.has_value());
        EXPECT_TRUE(app.sharedFolder->ownStays);
        EXPECT_EQ(app.sharedFolder->folder, place.appending(c.stays));
        std::vector<InstalledAppRecord::StayingEntry> others;
        for (const auto& [path, why] : c.others)
            others.push_back({place.appending(path), why});
        EXPECT_EQ(app.sharedFolder->others, others);

        plans.clear();
        answer = allRemoved;
        const auto outcomes = executor().uninstall(app, {}, false, {}, {}, true);
        ASSERT_EQ(plans.size(), 1u);
        EXPECT_THAT(plans.front().appParts, IsEmpty()) << "nothing in /opt";
        for (const auto& other : others)
            EXPECT_TRUE(present(other.entry)) << other.entry.path().toStdString();
    }
}

// One application per program a launcher starts: tetris and snake in one folder, each with its
// launcher, are two rows, and uninstalling one never takes the other's program or launcher. Where
// the other's program cannot be told apart from this one's installation (a suite's manifest names
// both), each row names the other before anything goes, and the other's launcher stays. In /opt
// the administrator's helper refuses a folder holding two launchers' programs, and the row says
// only its launcher goes, in the helper's words.
TEST_F(EvidencedFolderUninstall, TwoLaunchersOfTwoProgramsAreTwoApplicationsEvenInOneFolder)
{
    const FileURL tetris = elf("home/Applications/Games/tetris");
    const FileURL snake = elf("home/Applications/Games/snake");
    system.userEntry("tetris.desktop", UninstallerFixture::entry("Tetris", tetris.path()));
    const FileURL snakeLauncher = system.userEntry("snake.desktop", UninstallerFixture::entry("Snake", snake.path()));
    const FileURL writer = elf("home/Applications/Suite/writer");
    const FileURL sheets = elf("home/Applications/Suite/sheets");
    text("home/Applications/Suite/suite.json", R"({"programs": ["writer", "sheets"]})");
    system.userEntry("writer.desktop", UninstallerFixture::entry("Writer", writer.path()));
    const FileURL sheetsLauncher = system.userEntry("sheets.desktop", UninstallerFixture::entry("Sheets", sheets.path()));
    const FileURL writerLauncher = system.home.appending(".local/share/applications/writer.desktop");
    for (const char* name : {"optwriter", "optsheets"})
        elf(QStringLiteral("root/opt/OptSuite/%1").arg(name));
    text("root/opt/OptSuite/suite.json", R"({"programs": ["optwriter", "optsheets"]})");
    for (const char* name : {"optwriter", "optsheets"})
        system.systemEntry(QStringLiteral("%1.desktop").arg(name),
                           UninstallerFixture::entry(name, system.root.appending(QStringLiteral("opt/OptSuite/%1").arg(name)).path()),
                           QStringLiteral("usr/local/share/applications"));
    const auto records = scanned();

    ASSERT_TRUE(records.count("tetris") && records.count("snake"));
    EXPECT_EQ(records.at("tetris").owner.files, std::vector<FileURL>{tetris});
    EXPECT_EQ(records.at("snake").owner.files, std::vector<FileURL>{snake});
    EXPECT_THAT(records.at("tetris").otherLaunchers, IsEmpty());
    const auto outcomes = executor().uninstall(records.at("tetris"), {}, false, {}, {}, true);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded) << outcomes[0].message.value_or(QString()).toStdString();
    EXPECT_FALSE(present(tetris));
    EXPECT_TRUE(present(snake));
    EXPECT_TRUE(present(snakeLauncher));

    const FileURL suite = system.home.appending("Applications/Suite");
    ASSERT_TRUE(records.count("writer") && records.count("sheets"));
    EXPECT_EQ(records.at("writer").owner.files, std::vector<FileURL>{suite});
    EXPECT_EQ(records.at("writer").othersTaken, (std::vector<InstalledAppRecord::OtherProgram>{{"Sheets", sheets, {sheetsLauncher}}}));
    EXPECT_EQ(records.at("sheets").othersTaken, (std::vector<InstalledAppRecord::OtherProgram>{{"Writer", writer, {writerLauncher}}}));
    const auto suiteOutcomes = executor().uninstall(records.at("writer"), {}, false, {}, {}, true);
    ASSERT_EQ(suiteOutcomes.size(), 1u);
    EXPECT_EQ(suiteOutcomes[0].status, OutcomeStatus::succeeded) << suiteOutcomes[0].message.value_or(QString()).toStdString();
    EXPECT_FALSE(present(suite));
    EXPECT_TRUE(present(sheetsLauncher)) << "the other's launcher stays";

    for (const char* id : {"optwriter", "optsheets"}) {
        SCOPED_TRACE(id);
        const InstalledAppRecord& app = records.at(id);
        EXPECT_THAT(app.owner.files, IsEmpty());
        ASSERT_TRUE(app.sharedFolder.has_value());
        EXPECT_TRUE(app.sharedFolder->ownStays);
        EXPECT_THAT(app.sharedFolder->refusal.toStdString(), ::testing::HasSubstr("the programs of more than one application"));
    }
}

// An Electron editor in /opt, its runtime's sandbox and crash handler beside its program, started
// by its bin/code, which the administrator linked as /usr/local/bin/code: its folder is its own
// whole on the user side as on the administrator's (the same rule decides both), and the link goes
// with it.
TEST_F(EvidencedFolderUninstall, AnEditorInOptWithItsAdministratorsCommandLinkGoesWhole)
{
    InstallationSamples::electronEditor(system.fixture, "root/opt/VSCode");
    const FileURL folder = system.root.appending("opt/VSCode");
    const FileURL link = system.fixture.symlink("root/usr/local/bin/code", folder.appending("bin/code").native());
    const FileURL launcher = system.systemEntry("code.desktop", UninstallerFixture::entry("Code", folder.appending("code").path() + " --unity-launch %F"),
                                                QStringLiteral("usr/share/applications"));
    const InstalledAppRecord app = scanned().at("code");
    EXPECT_EQ(app.owner.files, (std::vector<FileURL>{folder, link}));
    EXPECT_EQ(app.sharedFolder, std::nullopt);
    EXPECT_FALSE(app.programUntold);

    answer = allRemoved;
    const auto outcomes = executor().uninstall(app, {}, false, {}, {}, true);
    ASSERT_EQ(plans.size(), 1u);
    std::vector<FileURL> parts;
    for (const AppLeftoverItem& part : plans.front().appParts)
        parts.push_back(part.url);
    EXPECT_EQ(parts, (std::vector<FileURL>{folder, link}));
    EXPECT_EQ(plans.front().removeBundleURL, launcher);
}

// Where the administrator's helper refuses a part after all (a file was put in the folder since the
// listing), nothing of the application goes: its launcher stays with its program, and the outcome
// says what was refused and why, as a removal that did nothing.
TEST_F(EvidencedFolderUninstall, WhereTheHelperRefusesAPartNothingOfTheApplicationGoes)
{
    InstallationSamples::electronApp(system.fixture, "root/opt/Postman");
    const FileURL folder = system.root.appending("opt/Postman");
    const FileURL launcher = system.userEntry("postman.desktop", UninstallerFixture::entry("Postman", folder.appending("app/Postman").path()));
    const InstalledAppRecord app = scanned().at("postman");
    ASSERT_EQ(app.owner.files, std::vector<FileURL>{folder});

    const QString refusal = QString::fromLatin1(PrivilegedUninstallManifest::partsRefusedPrefix) + folder.path()
        + ": It holds what is not the application's of " + folder.path() + "/app/Postman: " + folder.path() + "/notes.txt (nothing "
        + "of the application names it).";
    answer = [&](const PrivilegedUninstallPlan& plan) {
        std::vector<CleanupItemOutcome> outcomes;
        for (const AppLeftoverItem& part : plan.appParts)
            outcomes.push_back(CleanupItemOutcome::make(part.id, part.displayName, part.url, 0, OutcomeStatus::skipped, refusal));
        return outcomes;
    };
    const auto outcomes = executor().uninstall(app, {}, false, {}, {}, true);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::skipped);
    EXPECT_EQ(outcomes[0].message, refusal);
    EXPECT_EQ(outcomes[0].reclaimedBytes, 0);
    EXPECT_TRUE(present(launcher)) << "the launcher stays with its program";
    EXPECT_TRUE(present(folder));
}

// The forms that start an application name its program, and its folder goes whole where all it
// holds is the application's, in every place users keep programs: Java's class path, a Python
// module run from the launcher's folder, pkexec with env's settings, gtk-launch to the launcher
// that runs it, a .NET assembly, a LÖVE game (its archive or its folder), a Godot project, a GOG
// game's start script, a Windows program its installer recorded under drive_c's "GOG Games", an
// itch game, an IDE of JetBrains' Toolbox.
TEST_F(EvidencedFolderUninstall, TheFormsThatStartAnApplicationNameItsProgramWhereverItIsKept)
{
    const QString h = system.home.path();
    for (const char* tool : {"root/usr/bin/pkexec", "root/usr/bin/env"})
        elf(tool);
    const std::string jar = "PK\x03\x04 archive";
    text("home/Applications/Cp/a.jar", jar);
    text("home/Applications/Cp/b.jar", jar);
    text("home/apps/Tool/app/__main__.py", "from app import core\n");
    text("home/apps/Tool/app/core.py", "def main(): pass\n");
    elf("home/opt/Admin/admin");
    elf("home/Programs/Viewer/viewer");
    text("home/Programs/Dn/App.dll", "MZ assembly");
    text("home/Programs/Dn/App.runtimeconfig.json", R"({"runtimeOptions": {"tfm": "net8.0"}})");
    text("home/Programs/Dn/App.deps.json", R"({"targets": {".NETCoreApp,Version=v8.0": {"App/1.0.0": {"runtime": {"App.dll": {}}}}}})");
    text("home/Games/Mari0/mari0.love", jar);
    text("home/Games/Fold/main.lua", "function love.draw() end\n");
    text("home/Games/Fold/assets/sprite.png", "png");
    text("home/Games/Proj/project.godot", "config_version=5\n");
    text("home/Games/Proj/scenes/main.tscn", "[gd_scene]\n");
    text("home/GOG Games/Stardew/start.sh", "#!/bin/bash\nCURRENT_DIR=\"$(dirname \"$(readlink -f \"$0\")\")\"\ncd \"${CURRENT_DIR}\"\n"
                                           "source support/gog_com.shlib\ncd \"${CURRENT_DIR}/game\"\n./StardewValley \"$@\"\n", 0755);
    text("home/GOG Games/Stardew/gameinfo", "Stardew Valley\n1.5.6\n");
    text("home/GOG Games/Stardew/support/gog_com.shlib", "get_gameinfo() { :; }\n");
    text("home/GOG Games/Stardew/docs/End User License Agreement.txt", "EULA\n");
    elf("home/GOG Games/Stardew/game/StardewValley");
    elf("home/.itch/apps/Celeste/Celeste");
    InstallationSamples::jetbrains(system.fixture, "home/.local/share/JetBrains/Toolbox/apps/intellij-idea-community-edition");
    const FileURL drive = system.home.appending(".wine/drive_c");
    text("home/.wine/drive_c/GOG Games/Witcher/witcher.exe", "MZ");
    text("home/.wine/drive_c/GOG Games/Witcher/unins000.exe", "MZ");
    text("home/.wine/drive_c/GOG Games/Witcher/Data/main.bif", "data");
    text("home/.wine/drive_c/GOG Games/Witcher/unins000.dat",
         InstallationSamples::innoSetupLog({R"(C:\GOG Games\Witcher\witcher.exe)", R"(C:\GOG Games\Witcher\unins000.exe)",
                                            R"(C:\GOG Games\Witcher\Data\main.bif)"}));
    system.fixture.symlink("home/.wine/dosdevices/c:", "../drive_c");
    text("home/.wine/system.reg", "WINE REGISTRY Version 2\n\n[Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\1207658924_is1] 1\n"
                                  "\"InstallLocation\"=\"C:\\\\GOG Games\\\\Witcher\\\\\"\n"
                                  "\"UninstallString\"=\"\\\"C:\\\\GOG Games\\\\Witcher\\\\unins000.exe\\\"\"\n");
    const struct {
        const char* id;
        QString exec;
        QString path; // Path=, below the home folder
        QString goes; // below the home folder
    } cases[] = {
        {"classpath", "java -cp " + h + "/Applications/Cp/a.jar:" + h + "/Applications/Cp/b.jar org.example.Main", {}, "Applications/Cp"},
        {"module", "python3 -m app", "apps/Tool", "apps/Tool"},
        {"pkexec", "pkexec env DISPLAY=:0 XAUTHORITY=/run/user/1000/xauth " + h + "/opt/Admin/admin", {}, "opt/Admin"},
        {"viewer", h + "/Programs/Viewer/viewer %F", {}, "Programs/Viewer"},
        {"dotnet", "dotnet " + h + "/Programs/Dn/App.dll", {}, "Programs/Dn"},
        {"love", "love " + h + "/Games/Mari0/mari0.love", {}, "Games/Mari0"},
        {"love-folder", "love " + h + "/Games/Fold", {}, "Games/Fold"},
        {"godot", "godot4 --path " + h + "/Games/Proj", {}, "Games/Proj"},
        {"gog", "\"" + h + "/GOG Games/Stardew/start.sh\"", {}, "GOG Games/Stardew"},
        {"itch", h + "/.itch/apps/Celeste/Celeste", {}, ".itch/apps/Celeste"},
        {"toolbox", h + "/.local/share/JetBrains/Toolbox/apps/intellij-idea-community-edition/bin/idea.sh",
         {}, ".local/share/JetBrains/Toolbox/apps/intellij-idea-community-edition"},
        {"witcher", "env WINEPREFIX=\"" + h + "/.wine\" wine C:\\\\\\\\GOG\\\\ Games\\\\\\\\Witcher\\\\\\\\witcher.exe", {}, ".wine/drive_c/GOG Games/Witcher"},
    };
    for (const auto& c : cases)
        system.userEntry(QStringLiteral("%1.desktop").arg(c.id),
                         UninstallerFixture::entry(c.id, c.exec, c.path.isEmpty() ? std::string() : "Path=" + system.home.appending(c.path).native() + "\n"));
    system.userEntry("viewer-alias.desktop", UninstallerFixture::entry("Viewer Alias", "gtk-launch viewer"));
    const auto records = scanned();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto found = std::find_if(records.begin(), records.end(), [&](const auto& record) {
            return record.first == c.id
                || std::any_of(record.second.otherLaunchers.begin(), record.second.otherLaunchers.end(),
                               [&](const AppLauncher& launcher) { return launcher.id == c.id; });
        });
        ASSERT_NE(found, records.end());
        const InstalledAppRecord& app = found->second;
        ASSERT_FALSE(app.owner.files.empty());
        EXPECT_EQ(app.owner.files.front(), system.home.appending(c.goes));
        EXPECT_EQ(app.sharedFolder, std::nullopt);
        EXPECT_FALSE(app.programUntold);
    }
    // The launcher gtk-launch starts through is the same application: one row.
    EXPECT_EQ(records.count("viewer") + records.count("viewer-alias"), 1u);

    // The places are the uninstall's: the folders go (to the Trash), the places stay.
    for (const char* id : {"gog", "itch", "toolbox", "love-folder"}) {
        SCOPED_TRACE(id);
        const InstalledAppRecord& app = records.at(id);
        const auto outcomes = executor().uninstall(app, {}, false, {}, {}, true);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded) << outcomes[0].message.value_or(QString()).toStdString();
        EXPECT_FALSE(present(app.owner.files.front()));
        EXPECT_TRUE(present(app.owner.files.front().deletingLastComponent()));
    }
}

// A Windows program's folder its installer recorded in the prefix goes only with what the
// installer wrote there, as its uninstall log lists it (Inno Setup's, beside its uninstaller): a
// note, another program, another launcher's program or a backup folder the user put there since,
// beside the program or in a folder of it, stays, with the folder holding it; all the installer
// wrote goes. Where the uninstaller keeps no log (an NSIS uninstaller), the program, the
// uninstaller the record names and what the installer's run wrote beside them go, and what came
// since stays.
TEST_F(EvidencedFolderUninstall, AWindowsProgramsRecordedFolderKeepsWhatItsInstallerDidNotWrite)
{
    const FileURL prefix = system.home.appending(".wine");
    system.fixture.symlink("home/.wine/dosdevices/c:", "../drive_c");
    std::string registry = "WINE REGISTRY Version 2\n";
    const auto recorded = [&](const QString& folder, const QString& uninstaller) {
        const std::string windows = ("C:\\\\GOG Games\\\\" + folder).toStdString();
        registry += "\n[Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\" + folder.toStdString()
            + "_is1] 1\n\"InstallLocation\"=\"" + windows + "\\\\\"\n\"UninstallString\"=\"\\\"" + windows + "\\\\"
            + uninstaller.toStdString() + "\\\"\"\n";
    };
    const auto launcher = [&](const QString& id, const QString& folder) {
        system.userEntry(id + ".desktop", UninstallerFixture::entry(id, "env WINEPREFIX=\"" + prefix.path() + "\" wine C:\\\\\\\\GOG\\\\ Games\\\\\\\\"
                                                                        + folder + "\\\\\\\\game.exe"));
    };
    const QStringList installed{"game.exe", "unins000.exe", "Data/main.bif", "Data/music/theme.ogg", "goggame-1.info"};
    const struct {
        const char* entry;
        std::function<void(EvidencedFolderUninstall&, const QString& entry)> make;
    } kinds[] = {
        {"notes.txt", [](auto& t, const QString& at) { t.text(at, "my save codes\n"); }},
        {"trainer", [](auto& t, const QString& at) { t.elf(at); }},
        {"mod-manager.exe", [](auto& t, const QString& at) { t.text(at, "MZ"); }},
        {"saves-backup", [](auto& t, const QString& at) { t.text(at + "/slot1.sav", "save"); }},
    };
    std::vector<std::tuple<QString, QString, QString>> trials; // id, folder, the user's entry
    int n = 0;
    for (const auto& kind : kinds) {
        for (const QString& place : {QString(), QStringLiteral("Data")}) {
            const QString folder = QStringLiteral("Game%1").arg(n++);
            const QString at = "home/.wine/drive_c/GOG Games/" + folder;
            for (const QString& file : installed)
                text(at + '/' + file, file.endsWith(QLatin1String(".exe")) ? "MZ" : "data");
            QStringList logged;
            for (const QString& file : installed)
                logged << R"(C:\GOG Games\)" + folder + '\\' + QString(file).replace(u'/', u'\\');
            text(at + "/unins000.dat", InstallationSamples::innoSetupLog(logged));
            const QString entry = at + (place.isEmpty() ? QString() : '/' + place) + '/' + QLatin1String(kind.entry);
            kind.make(*this, entry);
            const QString foreign = system.fixture.url(entry).path();
            recorded(folder, "unins000.exe");
            launcher(folder.toLower(), folder);
            trials.emplace_back(folder.toLower(), folder, foreign);
        }
    }
    // An NSIS installation: its uninstaller keeps no log beside it, and the installer's run gave
    // its files their archive's time; the user's note came since.
    for (const char* file : {"game.exe", "uninstall.exe", "langs.xml"})
        InstallationSamples::archived(text(QStringLiteral("home/.wine/drive_c/GOG Games/Nsis/") + file, std::string(file).ends_with(".exe") ? "MZ" : "<langs/>"));
    text("home/.wine/drive_c/GOG Games/Nsis/notes.txt", "my notes\n");
    recorded("Nsis", "uninstall.exe");
    launcher("nsis", "Nsis");
    text("home/.wine/system.reg", registry);
    const auto records = scanned();

    for (const auto& [id, folder, foreign] : trials) {
        SCOPED_TRACE(foreign.toStdString());
        ASSERT_TRUE(records.count(id));
        const InstalledAppRecord& app = records.at(id);
        const FileURL root = prefix.appending("drive_c/GOG Games/" + folder);
        const auto taken = [&](const FileURL& file) {
            return std::any_of(app.owner.files.begin(), app.owner.files.end(),
                               [&](const FileURL& part) { return part == file || file.path().startsWith(part.path() + u'/'); });
        };
        EXPECT_FALSE(taken(FileURL::fromPath(foreign)));
        for (const QString& file : installed + QStringList{"unins000.dat"})
            EXPECT_TRUE(taken(root.appending(file))) << file.toStdString();
    }
    const InstalledAppRecord& nsis = records.at("nsis");
    const FileURL root = prefix.appending("drive_c/GOG Games/Nsis");
    EXPECT_EQ(nsis.owner.files, (std::vector<FileURL>{root.appending("game.exe"), root.appending("langs.xml"), root.appending("uninstall.exe")}));
    ASSERT_TRUE(nsis.sharedFolder.has_value());
    EXPECT_EQ(nsis.sharedFolder->others, (std::vector<InstalledAppRecord::StayingEntry>{{root.appending("notes.txt"), Staying::unnamed}}));
}
