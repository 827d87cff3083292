#pragma once

#include "NimbraApp/Views/Settings/ScanFolderChooser.h"
#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Files/FileURL.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class CalloutBox;
class CleanerStore;
class GlassPillButton;
class QVBoxLayout;
class SettingsPlainButton;
class SettingsScanRootRow;
class StyledLabel;

// The project scan folders of the developer card: the store's scan roots in order with a remove
// button each, a folder chooser to add more (each chosen folder goes through the store's
// validation) and a reset to the default folders. A refused folder is reported in a message inside
// the section until the next pick, remove or reset. Every control is locked while a scan or a
// cleanup runs. Texts follow the design environment. GUI thread only; the store outlives it.
class SettingsScanFoldersSection : public QWidget {
    Q_OBJECT
public:
    SettingsScanFoldersSection(CleanerStore& store, ScanFolderChooser::Choose choose, QWidget* parent = nullptr);

    // "3 active locations", "1 active location"; "3 vị trí đang quét".
    [[nodiscard]] static QString countText(size_t count, AppLanguage language);
    // The chosen folder's name, ": " and the store's reason in the language.
    [[nodiscard]] static QString rejectionMessage(const FileURL& chosen, const QString& reason, AppLanguage language);

    // The add button's action: asks the chooser, then adds every chosen folder in order.
    void pickFolders();
    void removeRoot(const FileURL& root);
    void resetToDefaults();

    // The message about the first folder refused by the last pick, in English as the store gave it
    // (with the folder name); shown translated.
    [[nodiscard]] const std::optional<std::pair<FileURL, QString>>& rejection() const { return rejection_; }
    [[nodiscard]] QString rejectionText() const;
    [[nodiscard]] StyledLabel* countLabel() const { return count_; }
    [[nodiscard]] StyledLabel* emptyLabel() const { return empty_; }
    [[nodiscard]] CalloutBox* rejectionBox() const { return rejectionBox_; }
    [[nodiscard]] GlassPillButton* addButton() const { return addButton_; }
    [[nodiscard]] SettingsPlainButton* resetButton() const { return resetButton_; }
    [[nodiscard]] std::vector<SettingsScanRootRow*> rows() const;

protected:
    bool event(QEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeRejectionBox();
    QWidget* makeButtons();
    void rebuildRows();
    void setRejection(std::optional<std::pair<FileURL, QString>> rejection);
    void retitle();
    void followBusy();

    QPointer<CleanerStore> store_;
    ScanFolderChooser::Choose choose_;
    std::optional<std::pair<FileURL, QString>> rejection_;
    StyledLabel* title_ = nullptr;
    StyledLabel* count_ = nullptr;
    StyledLabel* explanation_ = nullptr;
    StyledLabel* empty_ = nullptr;
    QWidget* rowsHost_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    CalloutBox* rejectionBox_ = nullptr;
    StyledLabel* rejectionLabel_ = nullptr;
    QWidget* buttons_ = nullptr;
    GlassPillButton* addButton_ = nullptr;
    SettingsPlainButton* resetButton_ = nullptr;
};
