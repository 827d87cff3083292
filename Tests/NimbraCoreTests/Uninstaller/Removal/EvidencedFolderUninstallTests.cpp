// An uninstall takes a folder only where every entry in it is the application's: the program's own
// folder and every folder above alike. What is not the application's stays, named with why.
#include "NimbraCoreTests/Uninstaller/UninstallTestSupport.h"

#include "NimbraCore/Uninstaller/Inventory/InstalledAppScanner.h"
#include "TestSupport/ElfSample.h"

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
