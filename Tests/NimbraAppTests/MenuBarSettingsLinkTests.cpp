/*
 * Checks how the menu bar's visibility and the language are read from a preferences file and saved
 * to it. The first test gives each INI text a fresh file and link; the second keeps one link while
 * another QSettings object changes the same file, then syncs and reloads before looking again.
 */
#include "NimbraApp/MenuBarSettingsLink.h"
#include "NimbraAppTests/ViewModels/StoreTestSupport.h"

#include <gtest/gtest.h>

TEST(MenuBarSettingsLink, VisibleItemsFollowTheStoredSwitchAndMetricList)
{
    struct Case {
        const char* ini;
        bool visible;
    };
    // QSettings splits an unquoted value at its commas into a list and keeps a quoted one as a
    // single text, and both forms must work. "CPU, disk,," yields CPU, disk with a leading space
    // and two empty pieces, none of which is exactly a metric's name.
    const Case cases[] = {
        {"", true}, // nothing stored: on, with the default metrics
        {"[General]\nnimbra.menuBar.enabled=false\n", false},
        {"[General]\nnimbra.menuBar.enabled=true\nnimbra.menuBar.items=\n", false}, // an empty list chooses nothing
        {"[General]\nnimbra.menuBar.enabled=yes please\n", true},             // not a Boolean: on
        {"[General]\nnimbra.menuBar.items=\"cpu,memory\"\n", true},
        {"[General]\nnimbra.menuBar.items=cpu,disk\n", true}, // read back as a list of texts
        {"[General]\nnimbra.menuBar.items=\"CPU, disk,,\"\n", false}, // exact pieces only
        {"[General]\nnimbra.menuBar.items=\"gpu,,\"\n", false},
    };
    for (const auto& c : cases) {
        PreferencesFile file(QByteArray(c.ini));
        const MenuBarSettingsLink link(file.open(), AppLanguage::english);
        EXPECT_EQ(link.hasVisibleMenuBarItems(), c.visible) << c.ini;
    }
}

TEST(MenuBarSettingsLink, ReloadPicksUpTheOtherProgramsChangesAndLanguageIsSavedOnlyWhenItChanges)
{
    PreferencesFile file;
    const auto defaults = file.open();
    MenuBarSettingsLink link(defaults, AppLanguage::english);
    EXPECT_TRUE(link.hasVisibleMenuBarItems());

    QSettings other(file.path(), QSettings::IniFormat);
    other.setValue(QLatin1String(MenuBarSettingsLink::enabledKey), QStringLiteral("false"));
    other.setValue(QLatin1String(AppLanguage::defaultsKey), QStringLiteral("vi"));
    other.sync();
    // The writer's sync has put the values in the file; this one takes them in, so that the reload
    // finds them.
    defaults->sync();
    link.reloadSettingsFromDefaults();
    EXPECT_FALSE(link.hasVisibleMenuBarItems());
    EXPECT_EQ(link.language(), AppLanguage::vietnamese);

    // With the key removed, its absence after the next call shows that setting the language
    // already held writes nothing.
    defaults->remove(QLatin1String(AppLanguage::defaultsKey));
    link.setLanguage(AppLanguage::vietnamese);
    EXPECT_FALSE(defaults->contains(QLatin1String(AppLanguage::defaultsKey))) << "unchanged: nothing saved";
    link.setLanguage(AppLanguage::english);
    EXPECT_EQ(defaults->value(QLatin1String(AppLanguage::defaultsKey)).toString(), QStringLiteral("en"));
}
