#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QWidget>

class UninstallerChip;
class UninstallerIconButton;
class UninstallerSearchField;
class WrappingRowLayout;

// The controls block at the top of an uninstaller list: the search field with the refresh button
// beside it, and below them a row of chips (and whatever the list adds to it) that wraps onto
// further lines rather than hide anything in a narrow column. Padded by 12. The owner connects the
// controls and sets their state. GUI thread only.
class UninstallerListControls : public QWidget {
    Q_OBJECT
public:
    explicit UninstallerListControls(QWidget* parent = nullptr);

    [[nodiscard]] UninstallerSearchField* searchField() const { return search_; }
    [[nodiscard]] UninstallerIconButton* refreshButton() const { return refresh_; }
    // A new chip at the end of the chip row.
    UninstallerChip* addChip();
    // Places `widget` at the end of the chip row (the control block takes ownership).
    void addToChipRow(QWidget* widget);
    // The search prompt, and the refresh button's tooltip and name.
    void setTexts(const QString& prompt, const QString& refreshText, AppLanguage language);

private:
    UninstallerSearchField* search_;
    UninstallerIconButton* refresh_;
    QWidget* chips_;
    WrappingRowLayout* chipRow_;
};
