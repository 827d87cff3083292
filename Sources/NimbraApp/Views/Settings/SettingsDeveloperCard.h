#pragma once

#include "NimbraApp/Views/Design/CardSurface.h"
#include "NimbraApp/Views/Settings/ScanFolderChooser.h"
#include "NimbraCore/Models/Cleanup/CleanupCategoryKind.h"

#include <QPointer>

#include <vector>

class CleanerStore;
class DeveloperModuleChip;
class DeveloperModuleGrid;
class SettingsChoiceButton;
class SettingsInsetBox;
class SettingsScanFoldersSection;
class SettingsSwitchRow;
class StyledLabel;

// The "Developer tools" card: the switch that runs and shows every developer module, one chip per
// module with its detection state, the AI CLI history cutoff (while the AI agent module is
// visible) and the project scan folders (while the project artifacts module is visible). Both
// settings are written through the store and locked while a scan or cleanup runs. It keeps no
// value of its own and follows the store's signals; texts follow the design environment. GUI
// thread only; the store outlives it.
class SettingsDeveloperCard : public CardSurface {
    Q_OBJECT
public:
    SettingsDeveloperCard(CleanerStore& store, ScanFolderChooser::Choose chooseFolders, bool fillsHeight,
                          QWidget* parent = nullptr);

    [[nodiscard]] StyledLabel* titleLabel() const { return title_; }
    [[nodiscard]] SettingsSwitchRow* showAllRow() const { return showAllRow_; }
    [[nodiscard]] DeveloperModuleGrid* moduleGrid() const { return grid_; }
    [[nodiscard]] DeveloperModuleChip* chip(CleanupCategoryKind module) const;
    [[nodiscard]] SettingsInsetBox* retentionRow() const { return retentionRow_; }
    [[nodiscard]] const std::vector<SettingsChoiceButton*>& retentionOptions() const { return retentionOptions_; }
    [[nodiscard]] QWidget* scanFoldersDivider() const { return divider_; }
    [[nodiscard]] SettingsScanFoldersSection* scanFolders() const { return scanFolders_; }

protected:
    bool event(QEvent* event) override;

private:
    QWidget* makeRetentionRow();
    void retitle();
    void showStore();
    void restyleOptions();

    QPointer<CleanerStore> store_;
    StyledLabel* title_ = nullptr;
    StyledLabel* description_ = nullptr;
    SettingsSwitchRow* showAllRow_ = nullptr;
    DeveloperModuleGrid* grid_ = nullptr;
    SettingsInsetBox* retentionRow_ = nullptr;
    StyledLabel* retentionTitle_ = nullptr;
    StyledLabel* retentionDescription_ = nullptr;
    std::vector<SettingsChoiceButton*> retentionOptions_;
    QWidget* divider_ = nullptr;
    SettingsScanFoldersSection* scanFolders_ = nullptr;
};
