#pragma once

#include "NimbraApp/Views/Category/CategoryToolbarModel.h"

#include <QWidget>

class CategoryCheckBox;
class CategorySearchField;
class FilterPillGroup;
class FittingLayout;
class SortMenuButton;

// The control strip of a category screen: safety filter pills with counts, the search field, the
// sort menu and the select-all checkbox, in one row when it fits and in two rows otherwise. It
// holds no data: setModel shows the screen's state and the signals ask the screen to change it.
// GUI thread only.
class CategoryToolbarView : public QWidget {
    Q_OBJECT
public:
    explicit CategoryToolbarView(QWidget* parent = nullptr);

    void setModel(const CategoryToolbarModel& model);
    [[nodiscard]] const CategoryToolbarModel& model() const { return model_; }
    [[nodiscard]] FilterPillGroup* pills() const { return pills_; }
    [[nodiscard]] CategorySearchField* searchField() const { return search_; }
    [[nodiscard]] SortMenuButton* sortButton() const { return sort_; }
    [[nodiscard]] CategoryCheckBox* selectAll() const { return selectAll_; }
    [[nodiscard]] bool isOneRow() const;

Q_SIGNALS:
    void filterActivated(CategoryFilter filter);
    void searchTextEdited(const QString& text);
    void sortChosen(CandidateSort order);
    // Select (true) or deselect (false) every row shown; one per activation of select-all.
    void toggleAllRequested(bool select);

private:
    CategoryToolbarModel model_;
    FilterPillGroup* pills_;
    CategorySearchField* search_;
    SortMenuButton* sort_;
    CategoryCheckBox* selectAll_;
    FittingLayout* layout_;
};
