#pragma once

#include "NimbraApp/Views/Settings/SettingsInsetBox.h"
#include "NimbraCore/Models/Files/FileURL.h"

class ElidedTextLine;
class SettingsPlainButton;
class StyledLabel;

// One project scan folder: a folder symbol, the folder's name over its full path (shortened at the
// start so the end stays readable) and a remove button, whose label and tooltip name the folder in
// the interface language. GUI thread only.
class SettingsScanRootRow : public SettingsInsetBox {
    Q_OBJECT
public:
    explicit SettingsScanRootRow(const FileURL& root, QWidget* parent = nullptr);

    [[nodiscard]] const FileURL& root() const { return root_; }
    [[nodiscard]] QString name() const;
    [[nodiscard]] StyledLabel* nameLabel() const { return name_; }
    [[nodiscard]] ElidedTextLine* pathLine() const { return path_; }
    [[nodiscard]] SettingsPlainButton* removeButton() const { return remove_; }

Q_SIGNALS:
    void removeRequested(const FileURL& root);

protected:
    bool event(QEvent* event) override;

private:
    void retitle();

    FileURL root_;
    StyledLabel* name_;
    ElidedTextLine* path_;
    SettingsPlainButton* remove_;
};
