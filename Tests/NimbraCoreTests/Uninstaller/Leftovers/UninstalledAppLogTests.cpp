// Korvane's note of the applications installed by hand it uninstalled.
#include "NimbraCore/Uninstaller/Leftovers/UninstalledAppLog.h"

#include "NimbraCoreTests/Uninstaller/UninstallerFixture.h"

#include <gmock/gmock.h>

#include <QFile>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using Entry = UninstalledAppLog::Entry;

// Gives the application three differing names: the ID "prattle", the display name "Prattle Chat"
// and a versioned program file. The note has to gather them.
InstalledAppRecord handInstalledPrattle()
{
    // Nothing is created at these paths, so a note made from this record cannot depend on the
    // files still being there, just as after a real removal.
    AppInstallOwner owner{AppInstallOwner::Kind::userInstall, {}, false,
                          {FileURL::fromPath(QStringLiteral("/home/ana/Downloads/Prattle-3.1.AppImage"))}, {}};
    InstalledAppRecord app = UninstallerFixture::app(QStringLiteral("prattle"), QStringLiteral("Prattle Chat"), owner,
                                                     QStringLiteral("Prattle-3.1.AppImage"),
                                                     FileURL::fromPath(QStringLiteral("/home/ana/.local/share/applications/prattle.desktop")));
    return app;
}

// Carries the application's own bundleURL, so the outcome speaks for the application itself and
// not for one of its leftovers.
CleanupItemOutcome ownOutcome(const InstalledAppRecord& app, OutcomeStatus status)
{
    return CleanupItemOutcome::make(std::nullopt, app.displayName, app.bundleURL, 100, status);
}

} // namespace

// The note keeps one entry per application, the newest, and at most maxEntries of them; what it
// cannot read (a missing file, one that is not its own) gives nothing.
TEST(UninstalledAppLog, KeepsTheNewestEntryOfEachApplicationWithinItsBound)
{
    UninstallerFixture system;
    const UninstalledAppLog log(system.fixture.url("home/.local/state/korvane/uninstalled-apps.json"));
    EXPECT_THAT(log.read(), IsEmpty());

    const Entry first{"Prattle", {"prattle"}, QDate(2026, 11, 2)};
    // Shares "prattle" with the first entry but has another display name, so the two count as one
    // application through a common folder name.
    const Entry again{"Prattle Chat", {"prattle", "prattle-3.1"}, QDate(2026, 12, 3)};
    const Entry other{"Gadget", {"gadget"}, QDate(2026, 12, 1)};
    ASSERT_TRUE(log.add(first));
    ASSERT_TRUE(log.add(other));
    ASSERT_TRUE(log.add(again));
    // The newer entry does not take the old one's place: first goes, and again is appended after
    // other.
    EXPECT_THAT(log.read(), ElementsAre(other, again));

    // The names are all distinct, so no entry replaces another. With the two entries already
    // there, the log goes two over its bound and has to drop the oldest, leaving app0 in front.
    for (int i = 0; i < UninstalledAppLog::maxEntries; ++i)
        ASSERT_TRUE(log.add({QStringLiteral("App %1").arg(i), {QStringLiteral("app%1").arg(i)}, QDate(2026, 12, 4)}));
    const auto kept = log.read();
    ASSERT_EQ(kept.size(), size_t(UninstalledAppLog::maxEntries));
    EXPECT_EQ(kept.front().names, QStringList{"app0"});

    // The last text is valid JSON with the expected key, but its first entry has no name and the
    // second has no usable folder name, one holding a slash and one being empty.
    for (const char* text : {"not json", "[1, 2]", R"({"uninstalled": [{"name": "", "folderNames": ["x"]},
                                                                        {"name": "Odd", "folderNames": ["a/b", ""]}]})"}) {
        QFile file(system.fixture.path() + "/home/.local/state/korvane/uninstalled-apps.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        EXPECT_THAT(log.read(), IsEmpty()) << text;
    }
}

// Only an application installed by hand whose own removal succeeded is noted, under the names its
// folders go by; a package has its own records, and an application that stayed is not gone.
TEST(UninstalledAppLog, NotesAnApplicationInstalledByHandThatWent)
{
    const InstalledAppRecord prattle = handInstalledPrattle();
    const QDate day(2026, 12, 3);
    const auto entry = UninstalledAppLog::entryFor(prattle, {ownOutcome(prattle, OutcomeStatus::succeeded)}, day);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->displayName, "Prattle Chat");
    EXPECT_EQ(entry->removedOn, day);
    EXPECT_EQ(entry->names.front(), "prattle") << "its desktop ID first";
    // Comes from Prattle-3.1.AppImage, put in lower case and without its suffix.
    EXPECT_TRUE(entry->names.contains("prattle-3.1")) << entry->names.join(' ').toStdString();
    EXPECT_TRUE(entry->names.contains("prattle chat")) << entry->names.join(' ').toStdString();

    EXPECT_FALSE(UninstalledAppLog::entryFor(prattle, {ownOutcome(prattle, OutcomeStatus::failed)}, day));
    // With no outcome at all, nothing shows that the application went.
    EXPECT_FALSE(UninstalledAppLog::entryFor(prattle, {}, day));
    // Only the owner changes and the removal still succeeds, so the refusal rests on the kind of
    // install.
    InstalledAppRecord package = prattle;
    package.owner = UninstallerFixture::package(QStringLiteral("prattle"));
    EXPECT_FALSE(UninstalledAppLog::entryFor(package, {ownOutcome(package, OutcomeStatus::succeeded)}, day));
    InstalledAppRecord shortcut = prattle;
    // Still installed by hand and removed with success, but removing a shortcut leaves the
    // application it points to in place.
    shortcut.shortcutOf = QStringLiteral("firefox-esr");
    EXPECT_FALSE(UninstalledAppLog::entryFor(shortcut, {ownOutcome(shortcut, OutcomeStatus::succeeded)}, day));
}
