#include "NimbraApp/Views/Settings/SettingsDeveloperCard.h"

#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Design/DividerLine.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Settings/DeveloperModuleChip.h"
#include "NimbraApp/Views/Settings/DeveloperModuleGrid.h"
#include "NimbraApp/Views/Settings/SettingsChoiceButton.h"
#include "NimbraApp/Views/Settings/SettingsInsetBox.h"
#include "NimbraApp/Views/Settings/SettingsLook.h"
#include "NimbraApp/Views/Settings/SettingsScanFoldersSection.h"
#include "NimbraApp/Views/Settings/SettingsSwitch.h"
#include "NimbraApp/Views/Settings/SettingsSwitchRow.h"
#include "NimbraApp/Views/Settings/SettingsTexts.h"
#include "NimbraCore/Scanners/AI/AIAgentDataSpecs.h"

#include <QBoxLayout>

#include <algorithm>
#include <array>

namespace {

constexpr std::array<CleanupCategoryKind, 6> developerModules = {
    CleanupCategoryKind::projectArtifacts, CleanupCategoryKind::xcodeAndSimulators,
    CleanupCategoryKind::packageManagers,  CleanupCategoryKind::aiModels,
    CleanupCategoryKind::aiAgentData,      CleanupCategoryKind::docker,
};

bool containsKind(const std::vector<CleanupCategoryKind>& kinds, CleanupCategoryKind kind)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

} // namespace

SettingsDeveloperCard::SettingsDeveloperCard(CleanerStore& store, ScanFolderChooser::Choose chooseFolders, bool fillsHeight,
                                             QWidget* parent)
    : CardSurface(fillsHeight, parent), store_(&store)
{
    setObjectName(QStringLiteral("settings-developer-card"));
    auto* content = new QWidget;
    auto* column = SettingsLook::column(content, 12);
    column->addWidget(SettingsLook::cardHeader(&title_, &description_));

    showAllRow_ = new SettingsSwitchRow(QFont::Medium, true, QMargins(12, 10, 12, 10), content);
    showAllRow_->setObjectName(QStringLiteral("show-all-modules-row"));
    connect(showAllRow_->toggle(), &QAbstractButton::clicked, this, [this](bool on) {
        if (store_)
            store_->setShowAllDeveloperModules(on);
        showStore();
    });
    column->addWidget(showAllRow_);

    std::vector<DeveloperModuleChip*> chips;
    for (const CleanupCategoryKind module : developerModules)
        chips.push_back(new DeveloperModuleChip(module));
    grid_ = new DeveloperModuleGrid(std::move(chips), content);
    column->addWidget(grid_);
    column->addWidget(makeRetentionRow());

    divider_ = new DividerLine(true, content);
    column->addWidget(divider_);
    scanFolders_ = new SettingsScanFoldersSection(store, std::move(chooseFolders), content);
    column->addWidget(scanFolders_);
    setContent(content);

    for (auto signal : {&CleanerStore::showAllDeveloperModulesChanged, &CleanerStore::developerEnvironmentChanged,
                        &CleanerStore::categoriesChanged, &CleanerStore::aiSessionRetentionDaysChanged,
                        &CleanerStore::isScanningChanged, &CleanerStore::isCleaningChanged})
        connect(&store, signal, this, &SettingsDeveloperCard::showStore);
    retitle();
    showStore();
}

QWidget* SettingsDeveloperCard::makeRetentionRow()
{
    retentionRow_ = new SettingsInsetBox(12, QMargins(12, 9, 12, 9));
    retentionRow_->setObjectName(QStringLiteral("retention-row"));
    auto* row = SettingsLook::row(retentionRow_, 12);
    auto* texts = SettingsLook::column(2);
    retentionTitle_ = SettingsLook::label(AppFont::TextStyle::subheadline, QFont::Medium, ThemeSurface::primaryText(), true);
    retentionDescription_ = SettingsLook::label(AppFont::TextStyle::caption, QFont::Normal, ThemeSurface::secondaryText(), true);
    texts->addWidget(retentionTitle_);
    texts->addWidget(retentionDescription_);
    row->addLayout(texts, 1);
    SettingsLook::addFlexibleSpace(row, 8);
    row->setStretch(row->count() - 1, 0);
    auto* options = SettingsLook::row(4);
    for (const int days : AIAgentDataSpecs::retentionDayOptions) {
        auto* option = new SettingsChoiceButton(QString::number(days) + u'd', SurfaceShape::capsule(), QMargins(9, 5, 9, 5),
                                                retentionRow_);
        option->setObjectName(QStringLiteral("retention-%1").arg(days));
        connect(option, &QAbstractButton::clicked, this, [this, days] {
            if (store_)
                store_->setAISessionRetentionDays(days);
            restyleOptions();
        });
        options->addWidget(option);
        retentionOptions_.push_back(option);
    }
    row->addLayout(options, 0);
    return retentionRow_;
}

DeveloperModuleChip* SettingsDeveloperCard::chip(CleanupCategoryKind module) const
{
    for (DeveloperModuleChip* chip : grid_->chips())
        if (chip->module() == module)
            return chip;
    return nullptr;
}

void SettingsDeveloperCard::showStore()
{
    if (!store_)
        return;
    const bool busy = store_->isScanning() || store_->isCleaning();
    const bool showAll = store_->showAllDeveloperModules();
    showAllRow_->toggle()->setChecked(showAll);
    showAllRow_->toggle()->setEnabled(!busy);
    for (DeveloperModuleChip* chip : grid_->chips())
        chip->setState(DeveloperModuleChip::stateFor(store_->developerEnvironment().contains(chip->module()), showAll));
    grid_->refit();
    const auto visible = store_->visibleDeveloperCategories();
    retentionRow_->setVisible(containsKind(visible, CleanupCategoryKind::aiAgentData));
    const bool folders = containsKind(visible, CleanupCategoryKind::projectArtifacts);
    divider_->setVisible(folders);
    scanFolders_->setVisible(folders);
    restyleOptions();
}

void SettingsDeveloperCard::restyleOptions()
{
    if (!store_)
        return;
    const bool busy = store_->isScanning() || store_->isCleaning();
    const bool contrast = SettingsLook::increasedContrast(this);
    for (size_t i = 0; i < retentionOptions_.size(); ++i) {
        SettingsChoiceButton* option = retentionOptions_[i];
        const bool chosen = AIAgentDataSpecs::retentionDayOptions.at(i) == store_->aiSessionRetentionDays();
        option->setChosen(chosen);
        option->setEnabled(!busy);
        SettingsChoiceButton::Look look;
        look.font = AppFont::font(AppFont::TextStyle::caption, QFont::DemiBold);
        look.text = chosen ? ThemeSurface::accentText() : ThemeSurface::secondaryText();
        look.fill = chosen ? ThemeSurface::accentSoft() : ThemeSurface::cardFill();
        look.border = chosen ? ThemeSurface::withOpacity(ThemeSurface::accent(), 0.45)
                             : (contrast ? ThemeSurface::borderStrong() : ThemeSurface::border());
        option->setLook(look);
    }
}

void SettingsDeveloperCard::retitle()
{
    const AppLanguage language = SettingsLook::language(this);
    title_->setFullText(SettingsTexts::developerCardTitle.in(language));
    description_->setFullText(SettingsTexts::developerCardDescription.in(language));
    showAllRow_->setTexts(SettingsTexts::showAllModules.in(language), SettingsTexts::showAllModulesDescription.in(language));
    retentionTitle_->setFullText(SettingsTexts::retentionTitle.in(language));
    retentionDescription_->setFullText(SettingsTexts::retentionDescription.in(language));
    restyleOptions();
    grid_->refit();
}

bool SettingsDeveloperCard::event(QEvent* event)
{
    if (SettingsLook::environmentMayHaveChanged(event))
        retitle();
    return CardSurface::event(event);
}
