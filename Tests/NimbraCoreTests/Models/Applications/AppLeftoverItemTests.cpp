/*
 * Pins down how a leftover's component category follows from the label of its folder and an admin
 * flag, and how enum raw values turn back into cases. Folder enum values, home-relative labels and
 * absolute system paths all go through the one static inference.
 */
#include "NimbraCore/Models/Applications/AppLeftoverItem.h"
#include "NimbraCore/Infrastructure/Ownership/LeftoverFolder.h"

#include <gtest/gtest.h>

namespace {

using Category = AppComponentCategory;

TEST(AppLeftoverItem, EveryWalkedFolderInfersItsOwnCategory)
{
    // Running over allCases means a folder added to that list is checked against componentCategory
    // without a new row here.
    for (LeftoverFolder folder : LeftoverFolders::allCases) {
        EXPECT_EQ(AppLeftoverItem::inferredCategory(rawValue(folder), false), componentCategory(folder))
            << rawValue(folder).toStdString();
        EXPECT_EQ(leftoverFolderFromRawValue(rawValue(folder)), folder);
    }
}

TEST(AppLeftoverItem, CategoryFromLabelsOfEveryProducer)
{
    struct Case {
        const char* label;
        bool admin;
        Category expected;
    };
    // Labels match whatever their letter case. The admin flag turns "~/.config" into systemFiles,
    // yet autostart and systemd folders stay launchServices even with it set.
    const Case cases[] = {
        {"/etc/xdg/autostart", true, Category::launchServices},
        {"/etc/systemd/system", true, Category::launchServices},
        {"/etc", true, Category::systemFiles},
        {"~/.config", true, Category::systemFiles},
        {"~/.cache/JetBrains", false, Category::caches},
        {"~/.CONFIG/JetBrains", false, Category::preferences},
        {"~/.local/share/Google", false, Category::appSupport},
        {"Home", false, Category::userConfig},
        {".config", false, Category::userConfig},
        {".cache", false, Category::userConfig},
        {"Application Support", false, Category::appSupport},
        {"LAUNCHAGENTS", false, Category::launchServices},
        {"PreferencePanes", false, Category::appSupport},
        {"Logs", false, Category::logs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppLeftoverItem::inferredCategory(QString::fromUtf8(c.label), c.admin), c.expected) << c.label;
}

TEST(AppLeftoverItem, ItemsOfOnePathFromTwoSearchesDifferAndRawValuesAreExact)
{
    const auto item = [](QUuid id) {
        return AppLeftoverItem(id, FileURL::fromPath("/home/u/.cache/x"), "x", "~/.cache", 1, LeftoverMatchKind::bundleID,
                               std::nullopt, SafetyLevel::safe, true, false, false, std::nullopt, std::nullopt);
    };
    const AppLeftoverItem a = item(QUuid::createUuid());
    // The constructor call names no category, so caches has to be derived, here with the label
    // "~/.cache".
    EXPECT_EQ(a.componentCategory, Category::caches);
    EXPECT_NE(a, item(QUuid::createUuid()));
    EXPECT_EQ(leftoverMatchKindFromRawValue("bundleID"), LeftoverMatchKind::bundleID);
    // Raw values are matched by exact case, unlike the folder labels above.
    EXPECT_EQ(leftoverMatchKindFromRawValue("BundleID"), std::nullopt);
    EXPECT_EQ(appComponentCategoryFromRawValue("userConfig"), Category::userConfig);
}

} // namespace
