// An uninstall takes a folder only where every entry in it is the application's: the program's own
// folder and every folder above alike. What is not the application's stays, named with why.
#include "NimbraCoreTests/Uninstaller/UninstallTestSupport.h"

#include "NimbraCore/Uninstaller/Inventory/InstalledAppScanner.h"
#include "NimbraCore/Uninstaller/PrivilegedPlan/PrivilegedUninstallManifest.h"
#include "TestSupport/ElfSample.h"
#include "TestSupport/InstallationSamples.h"

#include <gmock/gmock.h>

#include <functional>
#include <map>
#include <sys/stat.h>

using ::testing::IsEmpty;
using Staying = InstalledAppRecord::StayingEntry::Reason;

namespace {

class EvidencedFolderUninstall : public UninstallTest {
public:
    FileURL elf(const QString& relative)
    {
        const FileURL url = system.fixture.fileWithContents(relative, elfBytes(true));
        ::chmod(url.c_str(), 0755);
        return url;
    }

    FileURL text(const QString& relative, const std::string& contents, mode_t mode = 0644)
    {
        const FileURL url = system.fixture.fileWithContents(relative, contents);
        ::chmod(url.c_str(), mode);
        return url;
    }

    std::map<QString, InstalledAppRecord> scanned()
    {
        std::map<QString, InstalledAppRecord> records;
        for (InstalledAppRecord& record : InstalledAppScanner(system.locations(), system.root, {}, QStringLiteral("C")).scan().records)
            records.emplace(record.id, std::move(record));
        return records;
    }

    [[nodiscard]] static bool present(const FileURL& url) { return FixtureHome::exists(url); }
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
