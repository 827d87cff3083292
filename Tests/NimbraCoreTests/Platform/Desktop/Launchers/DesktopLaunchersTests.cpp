/*
 * Checks how the launchers of a desktop's menu folders are collected. A fixture holds a home
 * folder and a second folder that stands for the system's root, and each test writes launcher
 * files there, reads them through one helper and compares the list. The user's folder comes first
 * and the data folders follow in their given order; the first launcher of an id is in effect and
 * later ones are kept but marked as shadowed. A file that cannot be read or parsed stays in the
 * list without an entry.
 */
#include "NimbraCore/Platform/Desktop/Launchers/DesktopLaunchers.h"

#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "TestSupport/FixtureHome.h"

#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// Name and Exec both carry the given name, so a test can tell from either value which of several
// files with the same id was read. The extra lines land in the same group.
std::string launcherText(const std::string& name, const std::string& extra = {})
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + name + "\n" + extra;
}

class DesktopLaunchersTest : public ::testing::Test {
protected:
    std::vector<DesktopLaunchers::Launcher> read(const QString& dataDirs, QStringList& warnings) const
    {
        // The environment holds nothing but the data folders, so the settings of the machine
        // running the tests cannot leak in. The folders are written as absolute paths and looked
        // up below root: "/usr/share" means root/usr/share.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), dataDirs);
        return DesktopLaunchers(BasePlaceRule::places(home, environment), root).read(warnings);
    }

    // Must stay the first member: home and root are created through it, and members are
    // initialized in the order they are declared.
    FixtureHome fixture;
    FileURL home = fixture.folder("home");
    FileURL root = fixture.folder("root");
};

} // namespace

TEST_F(DesktopLaunchersTest, TheMenusFoldersInOrderEachOnceWithLinksReadWhereTheyLead)
{
    const QString user = QStringLiteral("home/.local/share/applications/");
    const QString system = QStringLiteral("root/usr/share/applications/");
    fixture.fileWithContents(user + "editor.desktop", launcherText("my-editor"));
    const FileURL kept = fixture.fileWithContents("home/.local/opt/chat/chat.desktop", launcherText("chat"));
    fixture.symlink(user + "chat.desktop", kept.native());
    // Opening a FIFO for reading blocks until a writer comes, and none ever does here, so a reader
    // that opened one, directly or through a link, would hang the test.
    fixture.fifo("home/pipe");
    fixture.symlink(user + "pipe.desktop", home.appending("pipe").native());
    fixture.fifo(user + "fifo.desktop");
    fixture.symlink(user + "gone.desktop", home.appending("nothing.desktop").native());
    fixture.fileWithContents(user + "tools/term.desktop", launcherText("term"));
    // This copy hides the system's viewer of the same id. It has to stay in the list and in
    // effect, or the system's copy would take its place.
    fixture.fileWithContents(user + "viewer.desktop", "[Desktop Entry]\nHidden=true\n");
    fixture.fileWithContents(user + "notes.txt", launcherText("notes"));
    fixture.fileWithContents(system + "editor.desktop", launcherText("editor"));
    fixture.fileWithContents(system + "viewer.desktop", launcherText("viewer"));
    fixture.fileWithContents(system + "quiet.desktop", launcherText("quiet", "NoDisplay=true\n"));
    fixture.fileWithContents("root/opt/tool/share/applications/tool.desktop", launcherText("tool"));
    // A second name of /usr/share: its launchers are listed once.
    fixture.symlink("root/alias", root.appending("usr/share").native());

    QStringList warnings;
    const auto launchers = read(QStringLiteral("/usr/share:/alias:/opt/tool/share"), warnings);

    struct Seen {
        QString id;
        QString url;
        bool inEffect;
        bool isLink;
        bool operator==(const Seen&) const = default;
    };
    // Cuts off the fixture's own temporary folder, so the expected paths can start with "home/" or
    // "root/".
    const QString prefix = fixture.url(QStringLiteral("root")).deletingLastComponent().path() + "/";
    std::vector<Seen> seen;
    for (const auto& launcher : launchers)
        seen.push_back({launcher.location.id, launcher.location.url.path().mid(prefix.size()), launcher.inEffect,
                        launcher.location.isLink});
    // Within a folder the launchers come sorted by id, and a subfolder becomes part of the id:
    // tools/term.desktop is "tools-term". The system's editor and viewer are shadowed by the
    // user's, while "quiet" is in effect although menus do not show it.
    EXPECT_EQ(seen, (std::vector<Seen>{{"chat", user + "chat.desktop", true, true},
                                       {"editor", user + "editor.desktop", true, false},
                                       {"tools-term", user + "tools/term.desktop", true, false},
                                       {"viewer", user + "viewer.desktop", true, false},
                                       {"editor", system + "editor.desktop", false, false},
                                       {"quiet", system + "quiet.desktop", true, false},
                                       {"viewer", system + "viewer.desktop", false, false},
                                       {"tool", "root/opt/tool/share/applications/tool.desktop", true, false}}))
        << "links to a fifo or to nothing, a fifo and other names are no launchers";
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();

    const auto& chat = launchers.front();
    EXPECT_EQ(chat.location.file, kept) << "a link is read where it leads";
    ASSERT_TRUE(chat.entry);
    EXPECT_EQ(chat.entry->value("Exec"), "chat");
    // The package path is the one seen from inside root, without the fixture's folder in front; a
    // launcher in the home folder has none.
    EXPECT_EQ(launchers[4].location.dpkgPath, "/usr/share/applications/editor.desktop");
    EXPECT_TRUE(launchers[0].location.dpkgPath.empty());
    EXPECT_EQ(DesktopLaunchers::hiddenIDs(launchers), QSet<QString>{"viewer"})
        << "the user's Hidden copy deletes the id; a NoDisplay launcher is still one";
}

TEST_F(DesktopLaunchersTest, AnUnreadableOrOversizedLauncherIsKeptWithItsErrorAndAMissingFolderIsNoWarning)
{
    // The padding brings the file above 70000 bytes, which is over the size limit. The other file
    // is small and readable but not UTF-8, so it has no entry and yet no read error: a missing
    // entry alone does not mean that reading failed.
    fixture.fileWithContents("root/usr/share/applications/huge.desktop", launcherText("huge") + std::string(70000, '#'));
    fixture.fileWithContents("root/usr/share/applications/binary.desktop", std::string("[Desktop Entry]\nName=\xff\n"));
    QStringList warnings;
    // With the variable empty, the launchers in /usr/share are still found, as the standard's
    // default folders apply. The home folder has no applications folder here, and that must not
    // give a warning.
    const auto launchers = read(QString(), warnings);
    ASSERT_EQ(launchers.size(), 2u);
    EXPECT_EQ(launchers[0].location.id, "binary");
    EXPECT_EQ(launchers[0].readError, 0);
    EXPECT_FALSE(launchers[0].entry);
    EXPECT_EQ(launchers[1].readError, EFBIG);
    EXPECT_FALSE(launchers[1].entry);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// A desktop's launchers are read on a few threads: each keeps its own entry and read error, in the
// order of its folders, and a later launcher of an id is still the shadowed one.
TEST_F(DesktopLaunchersTest, ManyLaunchersKeepTheirOwnEntriesAndOrder)
{
    const QString user = QStringLiteral("home/.local/share/applications/");
    const QString system = QStringLiteral("root/usr/share/applications/");
    fixture.fileWithContents(user + "app007.desktop", launcherText("mine"));
    for (int i = 0; i < 200; ++i) {
        const QString name = QStringLiteral("app%1").arg(i, 3, 10, QLatin1Char('0'));
        // Makes 13, 63, 113 and 163 too large to read, so failures lie scattered among good files
        // and an error stored in the wrong place shows up.
        if (i % 50 == 13)
            fixture.fileWithContents(system + name + ".desktop", std::string(70 * 1024, 'x'));
        else
            fixture.fileWithContents(system + name + ".desktop", launcherText(name.toStdString()));
    }

    QStringList warnings;
    const auto launchers = read(QStringLiteral("/usr/share"), warnings);
    ASSERT_EQ(launchers.size(), 201u);
    EXPECT_EQ(launchers[0].location.id, "app007");
    EXPECT_EQ(launchers[0].entry->value("Name").value_or(QString()), "mine");
    // The user's app007 takes the first place, so system launcher number n is found at n + 1: the
    // shadowed app007 is at index 8, and the first oversized one, app013, at 14.
    for (size_t i = 1; i < launchers.size(); ++i) {
        const DesktopLaunchers::Launcher& launcher = launchers[i];
        const QString name = QStringLiteral("app%1").arg(i - 1, 3, 10, QLatin1Char('0'));
        ASSERT_EQ(launcher.location.id, name);
        EXPECT_EQ(launcher.inEffect, name != "app007") << name.toStdString();
        if ((i - 1) % 50 == 13) {
            EXPECT_FALSE(launcher.entry) << name.toStdString();
            EXPECT_NE(launcher.readError, 0) << name.toStdString();
        } else {
            ASSERT_TRUE(launcher.entry) << name.toStdString();
            EXPECT_EQ(launcher.entry->value("Name").value_or(QString()), name);
            EXPECT_EQ(launcher.readError, 0);
        }
    }
    EXPECT_TRUE(warnings.isEmpty());
}
