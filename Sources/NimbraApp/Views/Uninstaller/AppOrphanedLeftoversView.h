#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Applications/AppLeftoverItem.h"

#include <QHash>
#include <QSet>
#include <QWidget>

#include <functional>
#include <vector>

class CleanerStore;
class EmptyContentView;
class GlassPillButton;
class OrphanedGroupCard;
class PrimaryGlassButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class StyledLabel;
class UninstallerLoadingView;
class UninstallerSearchField;
class WarningsDisclosure;

// The orphaned-leftovers tab: a toolbar (title, explanation, filter field, scan button), the
// content (the scan's spinner with "Stop", an invitation to scan, the group cards, a filter without
// matches, or nothing found) and, once a scan has finished, a dock with the selection's summary, "Clear"
// and "Clean Leftovers…". The tab keeps only which groups are collapsed; everything else is the
// store's, and the removal goes to the main window through onCleanOrphaned. Showing the tab starts
// no scan. GUI thread only; the store outlives the tab.
class AppOrphanedLeftoversView : public QWidget {
    Q_OBJECT
public:
    enum class Content { scanning, neverScanned, list, noMatch, nothingFound };

    AppOrphanedLeftoversView(CleanerStore* store, std::function<void(const std::vector<AppLeftoverItem>&)> onCleanOrphaned,
                             QWidget* parent = nullptr);

    void refresh();
    // Collapses an expanded group and expands a collapsed one.
    void toggleExpand(const QString& groupID);
    [[nodiscard]] const QSet<QString>& collapsedGroupIDs() const { return collapsed_; }

    // The dock's line: the selection's count and size, or the number of groups with the hint.
    [[nodiscard]] static QString dockSummary(int selectedCount, std::int64_t selectedBytes, int groupCount, AppLanguage language);

    [[nodiscard]] Content content() const { return content_; }
    [[nodiscard]] UninstallerSearchField* filterField() const { return filter_; }
    [[nodiscard]] GlassPillButton* scanButton() const { return scan_; }
    [[nodiscard]] PrimaryGlassButton* callToActionButton() const { return callToAction_; }
    [[nodiscard]] GlassPillButton* stopButton() const { return stop_; }
    [[nodiscard]] QWidget* dock() const { return dock_; }
    [[nodiscard]] QString dockSummaryText() const;
    [[nodiscard]] GlassPillButton* clearButton() const { return clear_; }
    [[nodiscard]] PrimaryGlassButton* cleanButton() const { return clean_; }
    [[nodiscard]] std::vector<OrphanedGroupCard*> cards() const;
    [[nodiscard]] EmptyContentView* emptyState() const { return empty_; }

protected:
    bool event(QEvent* event) override;

private:
    void build();
    [[nodiscard]] QWidget* buildToolbar();
    [[nodiscard]] QWidget* buildContent();
    [[nodiscard]] QWidget* buildDock();
    void refreshToolbar();
    void refreshContent();
    void refreshCards();
    void refreshDock();
    [[nodiscard]] AppLanguage language() const;

    CleanerStore* store_;
    std::function<void(const std::vector<AppLeftoverItem>&)> onCleanOrphaned_;
    QSet<QString> collapsed_;
    Content content_ = Content::neverScanned;
    QString cardsKey_;

    StyledLabel* title_ = nullptr;
    StyledLabel* explanation_ = nullptr;
    UninstallerSearchField* filter_ = nullptr;
    GlassPillButton* scan_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    QWidget* scanningPage_ = nullptr;
    UninstallerLoadingView* scanning_ = nullptr;
    GlassPillButton* stop_ = nullptr;
    QWidget* invitation_ = nullptr;
    EmptyContentView* invitationText_ = nullptr;
    PrimaryGlassButton* callToAction_ = nullptr;
    QScrollArea* list_ = nullptr;
    QVBoxLayout* cardsLayout_ = nullptr;
    WarningsDisclosure* listWarnings_ = nullptr;
    EmptyContentView* noMatch_ = nullptr;
    QWidget* nothing_ = nullptr;
    EmptyContentView* empty_ = nullptr;
    WarningsDisclosure* emptyWarnings_ = nullptr;
    QWidget* dockDivider_ = nullptr;
    QWidget* dock_ = nullptr;
    StyledLabel* summary_ = nullptr;
    GlassPillButton* clear_ = nullptr;
    PrimaryGlassButton* clean_ = nullptr;
};
