/*
 * Checks how the interface language is chosen, stored and used for text. Guessing from system tags
 * is lenient about case and separators, while reading a stored value accepts only an exact raw
 * value and otherwise returns the caller's fallback.
 */
#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Cleanup/ContainerRuntimeKind.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(AppLanguage, SystemDefaultLooksAtTheFirstTagOnly)
{
    struct Row {
        QStringList tags;
        AppLanguage::Value expected;
    };
    // The language part must be "vi" as a whole, so "vie" does not match, and the region in
    // "en-VN" does not count. A later "vi" is ignored, and an empty list gives English.
    const Row rows[] = {
        {{}, AppLanguage::english},
        {{"vi-VN"}, AppLanguage::vietnamese},
        {{"VI"}, AppLanguage::vietnamese},
        {{"vi_VN"}, AppLanguage::vietnamese},
        {{"vie"}, AppLanguage::english},
        {{"en-VN"}, AppLanguage::english},
        {{"en-US", "vi"}, AppLanguage::english},
    };
    for (const auto& row : rows)
        EXPECT_EQ(AppLanguage::systemDefault(row.tags), row.expected) << row.tags.join(',').toStdString();
}

TEST(AppLanguage, LoadAndSaveThroughTheSharedPreferences)
{
    QTemporaryDir dir;
    QSettings defaults(dir.filePath("prefs.conf"), QSettings::IniFormat);
    EXPECT_EQ(AppLanguage::load(defaults, AppLanguage::vietnamese), AppLanguage::vietnamese);
    defaults.setValue(AppLanguage::defaultsKey, "fr");
    EXPECT_EQ(AppLanguage::load(defaults, AppLanguage::english), AppLanguage::english);
    // A full tag is not a stored form, so "vi-VN" falls back to English here although
    // systemDefault() would accept it.
    defaults.setValue(AppLanguage::defaultsKey, "vi-VN");
    EXPECT_EQ(AppLanguage::load(defaults, AppLanguage::english), AppLanguage::english);
    AppLanguage(AppLanguage::vietnamese).save(defaults);
    // Pending changes are written out before a second settings object reads the same file.
    defaults.sync();
    QSettings reread(dir.filePath("prefs.conf"), QSettings::IniFormat);
    EXPECT_EQ(reread.value(AppLanguage::defaultsKey).toString(), QStringLiteral("vi"));
    EXPECT_EQ(AppLanguage::load(reread, AppLanguage::english), AppLanguage::vietnamese);
}

TEST(AppLanguage, TextsAndTitles)
{
    const AppLanguage en = AppLanguage::english;
    const AppLanguage vi = AppLanguage::vietnamese;
    EXPECT_EQ(en.text("Save", QString::fromUtf8("Lưu")), QStringLiteral("Save"));
    EXPECT_EQ(vi.text("Save", QString::fromUtf8("Lưu")), QString::fromUtf8("Lưu"));
    EXPECT_EQ(vi.nativeName(), QString::fromUtf8("Tiếng Việt"));
    EXPECT_EQ(vi.shortCode(), QStringLiteral("VI"));
    EXPECT_FALSE(AppLanguage::fromRawValue("EN"));
    EXPECT_EQ(ContainerRuntimeKind::colima("work").displayName(vi), QString::fromUtf8("Ảnh đĩa Colima (work)"));
    // The profile name is shown only when it is not "default".
    EXPECT_EQ(ContainerRuntimeKind::colima("default").displayName(vi), QString::fromUtf8("Ảnh đĩa Colima"));
    EXPECT_EQ(ContainerRuntimeKind::dockerDesktop().displayName(en), QStringLiteral("Docker Desktop disk image"));
    EXPECT_EQ(ContainerRuntimeKind::dockerEngine().displayName(vi), QString::fromUtf8("Dữ liệu Docker Engine"));
}
