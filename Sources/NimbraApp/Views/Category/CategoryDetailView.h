#pragma once

#include "NimbraApp/Shell/HostActions.h"
#include "NimbraApp/Views/Category/CategoryContentState.h"
#include "NimbraApp/Views/Category/CategoryRowList.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppLocalization;
class CalloutBox;
class CandidateListModel;
class CandidateTablePanel;
class CategoryBottomDock;
class CategoryHeroHeader;
class CategoryMessageView;
class CategoryToolbarView;
class CautionNoticeBanner;
class CleanerStore;
class DockerNoteCard;
class MainThreadInbox;
class ScanningPlaceholder;
class StyledLabel;
class QStackedLayout;
struct DesignContext;

// The screen of one cleanup category: its header, the Trash warning or the container note where
// they apply, the toolbar and caution callout, the content area (the candidate table or one of
// its messages) and the action dock. It shows the store's scan results for the category and
// changes them only through the store's operations; its own state (search text, sort order, the
// cached rows and the expanded rows) lives and dies with it, so the main window creates a new
// screen for every category it shows.
//
// The focused candidate belongs to the main window: it sets it with setFocusCandidateID (the
// table highlights that row, clears the search and scrolls the row to the middle), and the screen
// reports through focusCandidateIDChanged when it clears it (a selection change, select-all,
// Select Safe). GUI thread only; the store, the localization object and the screen share it.
class CategoryDetailView : public QWidget {
    Q_OBJECT
public:
    // `onReview` opens the cleanup sheet for this category (the main window's review action).
    // The store and the localization object must outlive the screen.
    CategoryDetailView(CleanerStore* store, CleanupCategoryKind kind, AppLocalization* localization, HostActions host,
                       std::function<void()> onReview, QWidget* parent = nullptr);
    ~CategoryDetailView() override;

    [[nodiscard]] CleanupCategoryKind kind() const { return kind_; }
    [[nodiscard]] const std::optional<QUuid>& focusCandidateID() const { return focus_; }
    void setFocusCandidateID(const std::optional<QUuid>& id);

    // Fills a design context with the text services this screen's explanations rely on: engine
    // notes translated, the caution tooltip, and the caution popover of StatusBadge.
    static void provideDesignServices(DesignContext& context);

    // Parts, for the main window's tests and for checks of what is shown.
    [[nodiscard]] const CategoryRowList& rowList() const { return rows_; }
    [[nodiscard]] CategoryContentState::Case contentCase() const { return contentCase_; }
    [[nodiscard]] CategoryHeroHeader* header() const { return header_; }
    [[nodiscard]] CalloutBox* trashWarning() const { return trashWarning_; }
    [[nodiscard]] DockerNoteCard* dockerNote() const { return dockerNote_; }
    [[nodiscard]] CategoryToolbarView* toolbar() const { return toolbar_; }
    [[nodiscard]] CautionNoticeBanner* cautionBanner() const { return cautionBanner_; }
    [[nodiscard]] ScanningPlaceholder* scanningPlaceholder() const { return placeholder_; }
    [[nodiscard]] CategoryMessageView* messageView() const { return message_; }
    [[nodiscard]] CandidateTablePanel* tablePanel() const { return table_; }
    [[nodiscard]] CandidateListModel* listModel() const { return model_; }
    [[nodiscard]] CategoryBottomDock* dock() const { return dock_; }

    // The screen's own actions, as its controls perform them.
    void setSearchText(const QString& text);
    void setSortOrder(CandidateSort order);
    void toggleExpanded(const QUuid& id);
    void toggleAll(bool select);

Q_SIGNALS:
    void focusCandidateIDChanged(const std::optional<QUuid>& id);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void connectStore();
    void connectControls();
    [[nodiscard]] AppLanguage language() const;
    [[nodiscard]] const CleanupCategorySummary* summary() const;
    [[nodiscard]] bool isDockerLocked() const;
    // Rebuilds the rows when their key changed, then everything derived.
    void refreshRows();
    // The selection changed: only the rows whose selection differs, and the counts.
    void refreshSelection();
    // Brings the selection's answers in line with the store: by the ids changed since they were
    // taken where the store still knows them, else by asking about every candidate.
    void takeSelection();
    // Has a worker index the candidates (every order, the search texts) once per copy of them.
    void prepareIndex();
    void refreshDerived();
    void refreshContent();
    void refreshTexts();
    void clearFocus();
    void reactToFocus();
    [[nodiscard]] QWidget* makeDetailPanel(int row);

    CleanerStore* store_;
    CleanupCategoryKind kind_;
    AppLocalization* localization_;
    HostActions host_;
    std::function<void()> onReview_;
    CategoryRowList rows_;
    CategoryRowList::Selection selection_;         // of the store's selection, as of its last change,
    CandidateIndex::Candidates selectionOf_;       // over these candidates
    std::uint64_t selectionRevision_ = 0;          // at this revision of the store's selection
    std::shared_ptr<MainThreadInbox> inbox_;       // the worker's way back; closed with the screen
    CandidateIndex::Candidates preparing_;         // the candidates a worker indexes, if any
    std::optional<QUuid> focus_;
    CategoryContentState::Case contentCase_ = CategoryContentState::Case::notScanned;
    bool shown_ = false;

    CategoryHeroHeader* header_ = nullptr;
    CalloutBox* trashWarning_ = nullptr;
    StyledLabel* trashWarningText_ = nullptr;
    DockerNoteCard* dockerNote_ = nullptr;
    CategoryToolbarView* toolbar_ = nullptr;
    CautionNoticeBanner* cautionBanner_ = nullptr;
    QWidget* content_ = nullptr;
    QStackedLayout* contentStack_ = nullptr;
    ScanningPlaceholder* placeholder_ = nullptr;
    CategoryMessageView* message_ = nullptr;
    CandidateTablePanel* table_ = nullptr;
    CandidateListModel* model_ = nullptr;
    CategoryBottomDock* dock_ = nullptr;
};
