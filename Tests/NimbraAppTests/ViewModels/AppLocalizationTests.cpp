/*
 * Covers how the interface language is chosen at start, saved on a user's choice and reloaded
 * after another program changed it. Each test works on a PreferencesFile, whose text shows what
 * reached the disk. A user's choice saves, runs the hook and signals, while a reload only signals.
 */
#include "NimbraApp/ViewModels/AppLocalization.h"
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

TEST(AppLocalization, StartsFromTheSavedChoiceOrTheFallback)
{
    struct Row {
        QByteArray stored;
        AppLanguage::Value expected;
    };
    // The fallback is vietnamese, so the en row is the one that shows a saved value winning over
    // it.
    const Row rows[] = {
        {"", AppLanguage::vietnamese},
        {"[General]\nnimbra.appLanguage=en\n", AppLanguage::english},
        {"[General]\nnimbra.appLanguage=vi-VN\n", AppLanguage::vietnamese},
    };
    for (const auto& row : rows) {
        PreferencesFile file(row.stored);
        AppLocalization localization(file.open(), AppLanguage::vietnamese);
        EXPECT_EQ(localization.language(), row.expected) << row.stored.toStdString();
        EXPECT_EQ(file.text(), row.stored) << "construction writes nothing";
    }
}

TEST(AppLocalization, UserChoiceIsSavedBeforeTheHookRuns)
{
    PreferencesFile file;
    std::vector<AppLanguage::Value> hooked;
    QByteArray onDiskAtHook;
    AppLocalization localization(file.open(), AppLanguage::english, [&](AppLanguage language) {
        hooked.push_back(language);
        // Reads the file during the hook, so the later check shows what had been saved at that
        // moment.
        onDiskAtHook = file.text();
    });
    SignalCounter changed(&localization, &AppLocalization::languageChanged);

    localization.setLanguage(AppLanguage::english);
    EXPECT_TRUE(hooked.empty());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(file.text().isEmpty()) << "choosing the current language writes nothing";

    localization.setLanguage(AppLanguage::vietnamese);
    EXPECT_EQ(hooked, std::vector<AppLanguage::Value>{AppLanguage::vietnamese});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(onDiskAtHook.contains("nimbra.appLanguage=vi"));
}

TEST(AppLocalization, ReloadTakesTheOtherProgramsChoiceQuietly)
{
    PreferencesFile file;
    int hooks = 0;
    AppLocalization localization(file.open(), AppLanguage::english, [&](AppLanguage) { ++hooks; });
    SignalCounter changed(&localization, &AppLocalization::languageChanged);
    {
        // A second QSettings stands in for the other program. Leaving the block destroys it, which
        // writes its pending change to the file before the reload.
        QSettings helper(file.path(), QSettings::IniFormat);
        AppLanguage(AppLanguage::vietnamese).save(helper);
    }
    localization.reloadSavedLanguage();
    EXPECT_EQ(localization.language(), AppLanguage::vietnamese);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(hooks, 0);
    // The saved language now equals the current one, so no second signal may follow.
    localization.reloadSavedLanguage();
    EXPECT_EQ(changed.count(), 1);
}
