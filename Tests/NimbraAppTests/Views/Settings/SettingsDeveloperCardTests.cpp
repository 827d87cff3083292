#include "NimbraAppTests/Views/Settings/SettingsTestSupport.h"

#include "NimbraApp/Views/Design/CategoryPalette.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Settings/DeveloperModuleChip.h"
#include "NimbraApp/Views/Settings/DeveloperModuleGrid.h"
#include "NimbraApp/Views/Settings/SettingsChoiceButton.h"
#include "NimbraApp/Views/Settings/SettingsDeveloperCard.h"
#include "NimbraApp/Views/Settings/SettingsInsetBox.h"
#include "NimbraApp/Views/Settings/SettingsScanFoldersSection.h"
#include "NimbraApp/Views/Settings/SettingsSwitch.h"
#include "NimbraApp/Views/Settings/SettingsSwitchRow.h"

#include <gtest/gtest.h>

namespace {

using K = CleanupCategoryKind;
using ChipState = DeveloperModuleChip::State;

constexpr K developerModules[] = {K::projectArtifacts, K::xcodeAndSimulators, K::packageManagers, K::aiModels, K::aiAgentData, K::docker};

SettingsDeveloperCard* makeDeveloperCard(SettingsFixture& fixture, QSize size = {560, 1200})
{
    return fixture.place(new SettingsDeveloperCard(*fixture.store, [](QWidget*, const ScanFolderChooser::Request&) {
        return std::optional<std::vector<FileURL>>();
    }, false), size);
}

QStringList developerLabelTexts(const QWidget& root)
{
    QStringList texts;
    for (const QLabel* label : root.findChildren<QLabel*>())
        texts << textOf(label);
    return texts;
}

std::vector<QString> chipStates(const SettingsDeveloperCard& card)
{
    std::vector<QString> states;
    for (const K module : developerModules)
        states.push_back(card.chip(module)->stateText());
    return states;
}

} // namespace

TEST(SettingsDeveloperCard, NothingDetectedShowsSixNotFoundChipsAndHidesTheModuleRows)
{
    SettingsFixture fixture;
    auto* card = makeDeveloperCard(fixture);
    EXPECT_EQ(chipStates(*card), std::vector<QString>(6, QStringLiteral("Not found")));
    EXPECT_FALSE(card->showAllRow()->toggle()->isChecked());
    EXPECT_TRUE(card->retentionRow()->isHidden());
    EXPECT_TRUE(card->scanFolders()->isHidden());
    EXPECT_TRUE(card->scanFoldersDivider()->isHidden());
    EXPECT_EQ(textOf(card->titleLabel()), QStringLiteral("Developer tools"));
    EXPECT_EQ(card->showAllRow()->toggle()->accessibleName(), QStringLiteral("Show all developer modules"));

    const QStringList english = developerLabelTexts(*card);
    for (const char* text : {"Auto-detects Docker and Colima, AI models, AI agents & workspaces, package caches, and project folders.",
                             "Always show and scan all developer modules", "AI CLI history cutoff",
                             "Only prune Antigravity, Codex, and Claude sessions older than"})
        EXPECT_TRUE(english.contains(QString::fromUtf8(text))) << text;

    fixture.showLanguage(AppLanguage::vietnamese);
    EXPECT_EQ(chipStates(*card), std::vector<QString>(6, QStringLiteral("Không thấy")));
    EXPECT_EQ(card->chip(K::aiModels)->name(), CategoryPalette::title(K::aiModels, AppLanguage::vietnamese));
    const QStringList vietnamese = developerLabelTexts(*card);
    for (const char* text : {"Tự nhận diện Docker và Colima, mô hình AI, agent AI & workspace, cache gói và thư mục dự án.",
                             "Giữ lịch sử AI CLI", "Chỉ xóa phiên Antigravity, Codex và Claude cũ hơn"})
        EXPECT_TRUE(vietnamese.contains(QString::fromUtf8(text))) << text;
    EXPECT_EQ(textOf(card->titleLabel()), QStringLiteral("Công cụ lập trình"));
    EXPECT_EQ(textOf(card->showAllRow()->titleLabel()), QStringLiteral("Hiện tất cả mô-đun lập trình"));
    EXPECT_EQ(textOf(card->showAllRow()->noteLabel()), QStringLiteral("Luôn hiển thị và quét toàn bộ các mục lập trình"));
}

TEST(SettingsDeveloperCard, TheSwitchForcesTheModulesNotDetectedAndBringsTheirRows)
{
    DetectedDeveloperEnvironment detected;
    detected.hasDocker = true;
    SettingsFixture fixture(detected);
    auto* card = makeDeveloperCard(fixture);
    EXPECT_EQ(card->chip(K::docker)->state(), ChipState::detected);
    EXPECT_EQ(card->chip(K::docker)->stateText(), QStringLiteral("Detected"));
    const int detections = fixture.calls->detect;

    press(card->showAllRow()->toggle());
    EXPECT_TRUE(fixture.store->showAllDeveloperModules());
    EXPECT_TRUE(fixture.defaults->value(QLatin1String(CleanerStore::showAllDeveloperModulesKey)).toBool());
    EXPECT_EQ(fixture.calls->detect, detections + 1);
    const std::vector<QString> forced{"Forced", "Forced", "Forced", "Forced", "Forced", "Detected"};
    EXPECT_EQ(chipStates(*card), forced);
    EXPECT_EQ(card->chip(K::aiModels)->borderColour(), ThemeSurface::border());
    EXPECT_EQ(card->chip(K::docker)->borderColour(), ThemeSurface::safeBorder());
    EXPECT_FALSE(card->retentionRow()->isHidden());
    EXPECT_FALSE(card->scanFolders()->isHidden());
    EXPECT_FALSE(card->scanFoldersDivider()->isHidden());

    fixture.setAccessibility({false, false, true});
    EXPECT_EQ(card->chip(K::docker)->borderColour(), ThemeSurface::borderStrong()) << "also the detected chip's border";

    press(card->showAllRow()->toggle());
    EXPECT_EQ(card->chip(K::docker)->state(), ChipState::detected);
    EXPECT_TRUE(card->retentionRow()->isHidden());
}

TEST(SettingsDeveloperCard, AScanWithAgentDataOrProjectsShowsTheirRowsWithTheSwitchOff)
{
    SettingsFixture fixture;
    auto* card = makeDeveloperCard(fixture);
    fixture.store->setCategories({makeSummary(K::aiAgentData, {makeCandidate(K::aiAgentData, 10, SafetyLevel::safe)}),
                                  makeSummary(K::projectArtifacts, {makeCandidate(K::projectArtifacts, 10, SafetyLevel::safe)})});
    finishTurn();
    EXPECT_FALSE(card->retentionRow()->isHidden());
    EXPECT_FALSE(card->scanFolders()->isHidden());
    fixture.store->setCategories({});
    finishTurn();
    EXPECT_TRUE(card->retentionRow()->isHidden());
    EXPECT_TRUE(card->scanFolders()->isHidden());
}

TEST(SettingsDeveloperCard, TheCutoffOptionsMarkTheStoresValueAndWriteThroughIt)
{
    DetectedDeveloperEnvironment detected;
    detected.hasAIAgentData = true;
    SettingsFixture fixture(detected, FullDiskAccessStatus::granted, "[General]\nnimbra.aiSessionRetentionDays=14\n");
    auto* card = makeDeveloperCard(fixture);
    const auto& options = card->retentionOptions();
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0]->text(), QStringLiteral("7d"));
    EXPECT_EQ(options[1]->text(), QStringLiteral("14d"));
    EXPECT_EQ(options[2]->text(), QStringLiteral("30d"));
    EXPECT_TRUE(options[1]->isChosen());
    EXPECT_EQ(options[1]->look().fill, ThemeSurface::accentSoft());
    EXPECT_EQ(options[0]->look().fill, ThemeSurface::cardFill());

    press(options[2]);
    EXPECT_EQ(fixture.store->aiSessionRetentionDays(), 30);
    EXPECT_EQ(fixture.calls->lastRetention, 30);
    EXPECT_TRUE(options[2]->isChosen());
    EXPECT_FALSE(options[1]->isChosen());
    press(options[2]);
    EXPECT_TRUE(options[2]->isChosen()) << "pressing the chosen option changes nothing";

    fixture.store->setIsCleaning(true);
    finishTurn();
    for (const SettingsChoiceButton* option : options)
        EXPECT_FALSE(option->isEnabled());
    EXPECT_FALSE(card->showAllRow()->toggle()->isEnabled());
    press(options[0]);
    EXPECT_EQ(fixture.store->aiSessionRetentionDays(), 30) << "a disabled option does not react";
    fixture.store->setIsCleaning(false);
    finishTurn();
    EXPECT_TRUE(options[0]->isEnabled());

    fixture.showLanguage(AppLanguage::vietnamese);
    EXPECT_EQ(options[0]->text(), QStringLiteral("7d"));
}

TEST(SettingsDeveloperCard, ChipsStandInTwoColumnsWhenBothOfEveryRowFitElseInOne)
{
    SettingsFixture fixture;
    auto* card = makeDeveloperCard(fixture, {620, 1200});
    DeveloperModuleGrid* grid = card->moduleGrid();
    ASSERT_TRUE(grid->isTwoColumns());
    EXPECT_EQ(card->chip(K::projectArtifacts)->y(), card->chip(K::xcodeAndSimulators)->y());
    EXPECT_LT(card->chip(K::projectArtifacts)->x(), card->chip(K::xcodeAndSimulators)->x());
    EXPECT_GT(card->chip(K::packageManagers)->y(), card->chip(K::projectArtifacts)->y());

    fixture.root->resize(300, 1200);
    DesignTest::settle();
    ASSERT_FALSE(grid->isTwoColumns());
    int previous = -1;
    for (const K module : developerModules) {
        const DeveloperModuleChip* chip = card->chip(module);
        EXPECT_GT(chip->y(), previous) << "one column, in the fixed order";
        EXPECT_EQ(chip->width(), grid->width());
        previous = chip->y();
    }
}
