#pragma once

#include "NimbraCore/CommandLineTools/CLIToolRecord.h"
#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <vector>

class CleanerStore;
class EmptyContentView;
class LazyRowList;
class QStackedLayout;
class StyledLabel;
class UninstallerChip;
class UninstallerIconButton;
class UninstallerListControls;
class UninstallerLoadingView;
class UninstallerSearchField;
class WarningsDisclosure;
class QLabel;
class QAbstractButton;

// The package list of the command-line tab: the search field, the refresh button, one chip per
// package manager, the problems the managers reported while listing (collapsed at first), and the
// packages (or the first load's spinner, or a placeholder). Picking a package selects it in the
// store; the detail beside the list then shows it. The panel owns nothing and starts no load of
// its own. GUI thread only; the store outlives the panel.
class CLIToolListPanelView : public QWidget {
    Q_OBJECT
public:
    enum class Content { loading, list, placeholder };

    explicit CLIToolListPanelView(CleanerStore* store, QWidget* parent = nullptr);

    void refresh();

    // Nothing loaded yet; no search and no filter over an empty listing; or a filter or search
    // that hides everything (the search text tested as typed).
    [[nodiscard]] static QString emptyTitle(bool hasLoaded, const QString& searchText, bool filterIsAll, AppLanguage language);
    [[nodiscard]] static QString problemsLabel(qsizetype count, AppLanguage language);

    [[nodiscard]] Content content() const;
    [[nodiscard]] UninstallerSearchField* searchField() const { return search_; }
    [[nodiscard]] UninstallerIconButton* refreshButton() const { return refresh_; }
    [[nodiscard]] UninstallerChip* filterChip(int index) const { return chips_[size_t(index)]; }
    [[nodiscard]] LazyRowList* list() const { return list_; }
    [[nodiscard]] EmptyContentView* placeholder() const { return placeholder_; }
    [[nodiscard]] QWidget* problems() const { return problems_; }
    [[nodiscard]] QAbstractButton* problemsToggle() const { return problemsToggle_; }
    [[nodiscard]] bool problemsExpanded() const;

protected:
    bool event(QEvent* event) override;

private:
    void build();
    [[nodiscard]] QWidget* buildControls();
    [[nodiscard]] QWidget* buildProblems();
    void bindRow(QWidget* row, int index);
    void refreshControls();
    void refreshProblems();
    void refreshContent();
    [[nodiscard]] AppLanguage language() const;

    CleanerStore* store_;
    std::vector<CLIToolRecord> rows_;
    QStringList shownWarnings_;

    UninstallerListControls* controls_ = nullptr;
    UninstallerSearchField* search_ = nullptr;
    UninstallerIconButton* refresh_ = nullptr;
    std::array<UninstallerChip*, 5> chips_{};
    QWidget* problems_ = nullptr;
    QAbstractButton* problemsToggle_ = nullptr;
    QWidget* problemRows_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    UninstallerLoadingView* loading_ = nullptr;
    LazyRowList* list_ = nullptr;
    EmptyContentView* placeholder_ = nullptr;
};
