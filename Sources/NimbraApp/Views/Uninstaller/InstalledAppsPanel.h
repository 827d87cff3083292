#pragma once

#include "NimbraApp/ViewModels/AppSizesState.h"
#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"

#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class CleanerStore;
class EmptyContentView;
class GlassPillButton;
class LazyRowList;
class PrimaryGlassButton;
class QStackedLayout;
class StyledLabel;
class UninstallerChip;
class UninstallerIconButton;
class UninstallerListControls;
class UninstallerLoadingView;
class UninstallerSearchField;
class QAbstractButton;

// The left card of the installed-applications tab: the search field, the refresh button, the
// filter chips and the sort menu; the list of applications (or its loading or empty state); and,
// while applications are ticked, the batch dock with the count, their size, "Clear" and
// "Uninstall N…". Everything it shows is the store's; it changes the store only through its
// operations and the filter and sort fields, and hands a batch uninstall to the main window
// through onBatchUninstall. GUI thread only; the store outlives the panel.
class InstalledAppsPanel : public QWidget {
    Q_OBJECT
public:
    InstalledAppsPanel(CleanerStore* store, std::function<void(const std::vector<InstalledAppRecord>&)> onBatchUninstall,
                       QWidget* parent = nullptr);

    void refresh();
    // Gives the keyboard to the row of the selected application, scrolled into view, or to the
    // search field when no row is selected.
    void focusSelectedRow();

    // "No results for "…"" with the search text as typed, or "No matching apps" without one.
    [[nodiscard]] static QString emptyTitle(const QString& searchText, AppLanguage language);
    // The batch dock's figure: what a batch takes of the ticked applications. Their rows count the
    // packages only each uses too, which a batch leaves (it takes no package nobody ticked): then
    // the line says so, with their bytes, so that it adds up with the rows.
    [[nodiscard]] static QString batchBytesLine(std::int64_t appBytes, std::int64_t packageBytes, AppSizesState sizes,
                                                AppLanguage language);

    enum class Content { loading, list, empty };
    [[nodiscard]] Content content() const;
    [[nodiscard]] UninstallerSearchField* searchField() const { return search_; }
    [[nodiscard]] UninstallerIconButton* refreshButton() const { return refresh_; }
    [[nodiscard]] UninstallerChip* filterChip(int index) const { return chips_[size_t(index)]; }
    [[nodiscard]] QAbstractButton* sortButton() const { return sort_; }
    [[nodiscard]] LazyRowList* list() const { return list_; }
    [[nodiscard]] EmptyContentView* emptyState() const { return empty_; }
    [[nodiscard]] QWidget* batchDock() const { return dock_; }
    [[nodiscard]] QString batchCountText() const;
    [[nodiscard]] QString batchBytesText() const;
    [[nodiscard]] GlassPillButton* batchClearButton() const { return clear_; }
    [[nodiscard]] PrimaryGlassButton* batchUninstallButton() const { return uninstall_; }

protected:
    bool event(QEvent* event) override;

private:
    void build();
    [[nodiscard]] QWidget* buildControls();
    [[nodiscard]] QWidget* buildDock();
    void openSortMenu();
    void bindRow(QWidget* row, int index);
    void refreshControls();
    void refreshContent();
    void refreshDock();
    [[nodiscard]] AppLanguage language() const;

    CleanerStore* store_;
    std::function<void(const std::vector<InstalledAppRecord>&)> onBatchUninstall_;
    std::vector<InstalledAppRecord> rows_;

    UninstallerListControls* controls_ = nullptr;
    UninstallerSearchField* search_ = nullptr;
    UninstallerIconButton* refresh_ = nullptr;
    std::array<UninstallerChip*, 4> chips_{};
    QAbstractButton* sort_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    UninstallerLoadingView* loading_ = nullptr;
    LazyRowList* list_ = nullptr;
    EmptyContentView* empty_ = nullptr;
    QWidget* dock_ = nullptr;
    StyledLabel* count_ = nullptr;
    StyledLabel* bytes_ = nullptr;
    GlassPillButton* clear_ = nullptr;
    PrimaryGlassButton* uninstall_ = nullptr;
};
