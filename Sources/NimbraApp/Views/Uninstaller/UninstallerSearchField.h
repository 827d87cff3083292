#pragma once

#include "NimbraApp/Views/Design/CategorySearchField.h"

#include "NimbraCore/Models/Text/AppLanguage.h"

// The search box of the uninstaller's lists: the category search field on a white rounded
// rectangle (corner radius 10) with the uninstaller's border, taking the width it is given
// (between `minimumWidth` and `maximumWidth`). The clear button is named "Clear search" in the
// interface language. Edits are reported as typed. GUI thread only.
class UninstallerSearchField : public CategorySearchField {
    Q_OBJECT
public:
    explicit UninstallerSearchField(int minimumWidth = 120, int maximumWidth = QWIDGETSIZE_MAX, QWidget* parent = nullptr);

    // The placeholder (already in the interface language) and the clear button's name.
    void setPrompt(const QString& prompt, AppLanguage language);

    [[nodiscard]] static QString clearName(AppLanguage language);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int minimumWidth_;
    int maximumWidth_;
};
