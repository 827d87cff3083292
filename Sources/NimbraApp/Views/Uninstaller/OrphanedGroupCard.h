#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Uninstaller/Leftovers/OrphanedAppGroup.h"

#include <QSet>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <vector>

class AppLeftoverRowView;
class CategoryCheckBox;
class PlainButton;
class StyledLabel;
class SymbolView;

// One group of orphaned leftovers (all items of one application that is gone) as a white card:
// a header with a checkbox for the whole group and a button that expands or collapses the card,
// and, while expanded, the items as leftover rows. The card holds no state: the tab hands it the
// selection, the disabled and expanded states and what each action does, and updates it in place
// when they change. GUI thread only.
class OrphanedGroupCard : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onToggleExpand;
        std::function<void(bool)> onToggleGroup;
        std::function<void(const AppLeftoverItem&, bool)> onToggleItem;
        std::function<void(const AppLeftoverItem&)> onReveal;
    };

    OrphanedGroupCard(OrphanedAppGroup group, Actions actions, QWidget* parent = nullptr);

    void setState(const QSet<QUuid>& selectedIDs, bool isDisabled, bool isExpanded);
    [[nodiscard]] const OrphanedAppGroup& group() const { return group_; }
    [[nodiscard]] bool isExpanded() const { return expanded_; }

    // On when the group has items and every one of them is selected; never mixed.
    [[nodiscard]] static bool allSelected(const OrphanedAppGroup& group, const QSet<QUuid>& selectedIDs);
    // The count, the item word and the size: "1 item · 2 MB", "3 items · …", "3 mục · …".
    [[nodiscard]] static QString summary(const OrphanedAppGroup& group, AppLanguage language);

    [[nodiscard]] CategoryCheckBox* checkBox() const { return check_; }
    [[nodiscard]] PlainButton* expandButton() const { return expand_; }
    [[nodiscard]] QString summaryText() const;
    [[nodiscard]] QString chevronSymbol() const;
    [[nodiscard]] std::vector<AppLeftoverRowView*> rows() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void build();
    void refreshTexts();
    [[nodiscard]] AppLanguage language() const;

    OrphanedAppGroup group_;
    Actions actions_;
    QSet<QUuid> selected_;
    bool disabled_ = false;
    bool expanded_ = true;
    CategoryCheckBox* check_ = nullptr;
    PlainButton* expand_ = nullptr;
    StyledLabel* name_ = nullptr;
    StyledLabel* id_ = nullptr;
    StyledLabel* summary_ = nullptr;
    SymbolView* chevron_ = nullptr;
    QWidget* items_ = nullptr;
};
