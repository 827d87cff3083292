// How the category screen brings its parts in line with the store, the language and its state.
#include "NimbraApp/Views/Category/CategoryDetailView.h"

#include "NimbraApp/ViewModels/AppLocalization.h"
#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/ViewModels/MainThreadInbox.h"
#include "NimbraApp/Views/Category/CandidateListModel.h"
#include "NimbraApp/Views/Category/CandidateListView.h"
#include "NimbraApp/Views/Category/CandidateTablePanel.h"
#include "NimbraApp/Views/Category/CategoryBottomDock.h"
#include "NimbraApp/Views/Category/CategoryHeroHeader.h"
#include "NimbraApp/Views/Category/CategoryMessageView.h"
#include "NimbraApp/Views/Category/CategoryToolbarView.h"
#include "NimbraApp/Views/Category/CautionNoticeBanner.h"
#include "NimbraApp/Views/Category/ScanningPlaceholder.h"
#include "NimbraApp/Views/Design/CalloutBox.h"
#include "NimbraApp/Views/Design/CategoryPalette.h"
#include "NimbraApp/Views/Design/DockerNoteCard.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/WarningsDisclosure.h"

#include <QScrollBar>
#include <QStackedLayout>
#include <QThreadPool>

namespace {

const QString dockerLockReason(AppLanguage language)
{
    return language.text(QStringLiteral("DOCKER_HOST is set. Docker cleanup is disabled."),
                         QStringLiteral("DOCKER_HOST đang bật. Đã tắt dọn Docker."));
}

} // namespace

// Works in a fixed order: rows, then the selection over those rows, then the model, then the
// derived parts, each step reading what the one before left. With nothing rebuilt, the model's
// rows are left alone but the derived parts are still refreshed.
void CategoryDetailView::refreshRows()
{
    // Must be read before refresh() replaces the cached key. On the first call there is no key, so
    // this is false.
    const bool languageChanged = rows_.cachedKey() && rows_.cachedKey()->language != language();
    const bool rebuilt = rows_.refresh({summary(), store_->filter(), language(), store_->categoriesRevision()});
    // The selection is taken anew when the candidates or the store's revision differ from those it
    // was taken at. Otherwise a rebuild, as after a search, changes only how many selected rows
    // are displayed: with 5 selected and 2 of them matching, the displayed count becomes 2 and the
    // total stays 5.
    if (selectionOf_ != rows_.sharedCandidates() || selectionRevision_ != store_->selectionJournal().revision()) {
        takeSelection();
    } else if (rebuilt) {
        selection_.figures.selectedDisplayedCount = rows_.selectedDisplayedCount(selection_.byCandidate);
    }
    if (rebuilt) {
        CandidateListView* list = table_->list();
        // Open panels got their language when they were created, so they must be made again.
        if (languageChanged)
            list->discardDetailPanels();
        const QStringList& warnings = rows_.warnings();
        auto* disclosure = qobject_cast<WarningsDisclosure*>(list->footerWidget());
        // The footer is replaced only when its warnings differ, so an unchanged one keeps its
        // widget through a sort or search.
        if (warnings.isEmpty()) {
            list->setFooterWidget(nullptr);
        } else if (disclosure == nullptr || disclosure->warnings() != warnings) {
            auto* fresh = new WarningsDisclosure(warnings, list);
            list->setFooterWidget(fresh);
        }
        model_->setLanguage(language());
        // The model gets a pointer to rows_, not a copy. Expansion follows once the rows are set,
        // and the row widgets are synced last, against the final state.
        model_->setRows(&rows_, !warnings.isEmpty(), selection_.byCandidate);
        model_->setExpanded(rows_.expandedCandidateIDs());
        list->syncRowWidgets();
    }
    prepareIndex();
    refreshDerived();
}

// The rows stay as they are, so the model receives just the new selection flags.
void CategoryDetailView::refreshSelection()
{
    takeSelection();
    model_->setSelection(selection_.byCandidate);
    refreshDerived();
}

// Tries the cheap way first: held at revision 12 with the journal at 14, it applies only the ids
// changed since 12. New candidates, a journal without an answer or a failed update lead to the
// full pass over the store's selected ids.
void CategoryDetailView::takeSelection()
{
    const SelectionJournal& journal = store_->selectionJournal();
    const auto changes = selectionOf_ == rows_.sharedCandidates() ? journal.since(selectionRevision_) : std::nullopt;
    if (!changes || !rows_.update(selection_, *changes))
        selection_ = rows_.selection(store_->selectedCandidateIDs());
    // Both marks are set together after either way; refreshRows compares them to decide whether
    // the selection is stale.
    selectionOf_ = rows_.sharedCandidates();
    selectionRevision_ = journal.revision();
}

// A sort or search of a large category then only picks rows; until the worker is done, the rows
// index what they need themselves. The index is dropped when it arrives for outdated candidates.
void CategoryDetailView::prepareIndex()
{
    const CandidateIndex::Candidates& candidates = rows_.sharedCandidates();
    if (preparing_ != candidates)
        preparing_.reset(); // what a worker still indexes is outdated: its index will be dropped
    // Nothing to do for an empty list, while a worker is busy with these same candidates, or once
    // the index is complete. For new candidates the marker was just cleared, so a second worker
    // may start while the first still runs.
    if (candidates->empty() || preparing_ || rows_.isIndexComplete())
        return;
    preparing_ = candidates;
    // The worker holds its own references to the candidates and the inbox, so both outlive a
    // closed screen. It must not touch `this` itself; only the closure it posts may, because the
    // screen's state belongs to the GUI thread.
    QThreadPool::globalInstance()->start([inbox = inbox_, candidates, language = language(), this] {
        auto prepared = std::make_shared<CandidateIndex::Prepared>(CandidateIndex::prepare(candidates, language));
        inbox->post([this, prepared] {
            // A late result for older candidates must not clear the marker of a newer run, or the
            // same candidates would be indexed twice.
            if (preparing_ == prepared->candidates)
                preparing_.reset();
            rows_.adoptPrepared(std::move(*prepared));
        });
    });
}

// Covers only the texts that refreshDerived doesn't set; the other parts receive the language
// there on each call.
void CategoryDetailView::refreshTexts()
{
    const AppLanguage lang = language();
    trashWarningText_->setFullText(lang.text(QStringLiteral("Emptying the Trash is permanent. Deleted items can't be restored."),
                                             QStringLiteral("Đổ Thùng rác sẽ xóa vĩnh viễn và không thể khôi phục.")));
    table_->setLanguage(lang);
}

// Reads the cached figures of rows_ and selection_ and recomputes neither, so a caller must bring
// those up to date first.
void CategoryDetailView::refreshDerived()
{
    const AppLanguage lang = language();
    const QString title = CategoryPalette::title(kind_, lang);
    const auto& figures = rows_.figures();
    const auto& selection = selection_.figures;
    const bool locked = isDockerLocked();
    const bool hasCandidates = figures.count > 0;

    header_->setInputs({kind_, title, figures.totalBytes, figures.safeBytes, selection.selectedCount, figures.count,
                        selection.selectedBytes},
                       lang);

    const auto& docker = store_->dockerSize();
    dockerNote_->setVisible(kind_ == CleanupCategoryKind::docker && docker.has_value());
    if (docker)
        dockerNote_->setInfo({docker->allocatedBytes, docker->logicalBytes, docker->hostOverrideActive, docker->runtimeNames});

    // Visibility follows the number of candidates, not of rows. If a search matches none of 120
    // candidates, the toolbar stays, so the search can still be edited, while the last flag turns
    // true because the row count is 0.
    toolbar_->setVisible(hasCandidates);
    toolbar_->setModel(CategoryToolbarModel::make(
        {store_->filter(), rows_.searchText(), rows_.sortOrder(), {figures.count, figures.safeCount, figures.cautionCount},
         selection.selectedDisplayedCount, rows_.rowCount(), store_->isCleaning() || rows_.rowCount() == 0 || locked},
        lang));
    cautionBanner_->setVisible(hasCandidates && rows_.showsCautionNotice());
    cautionBanner_->setInputs(figures.hasCautionCliPrune, lang);

    // Taken before setDisabled overwrites it. Only the Docker lock gives a reason, so a running
    // cleanup disables the rows without changing their layout.
    const bool hadReason = model_->disabledReason().has_value();
    model_->setDisabled(store_->isCleaning() || locked, locked ? std::optional(dockerLockReason(lang)) : std::nullopt);
    if (hadReason != locked)
        table_->list()->relayoutRows(); // the reason shows as a note line

    dock_->setVisible(hasCandidates);
    // Selections in other categories, which the dock is told about next to this one's.
    std::vector<std::pair<CleanupCategoryKind, int>> others;
    for (const auto& other : store_->otherSelectedKinds(kind_))
        others.emplace_back(other.kind, other.count);
    dock_->setModel(CategoryBottomDockModel::make({kind_, title, selection.selectedCount, selection.selectedBytes,
                                                   figures.safeCount, locked, std::move(others),
                                                   store_->canExecuteCleanup(kind_), store_->isCleaning()},
                                                  lang));
    refreshContent();
}

// The scanning and table faces have their own widgets and return early; the remaining cases fill
// one shared message view below.
void CategoryDetailView::refreshContent()
{
    using Case = CategoryContentState::Case;
    const AppLanguage lang = language();
    const QString title = CategoryPalette::title(kind_, lang);
    const Case previous = contentCase_;
    contentCase_ = CategoryContentState::choose({kind_, rows_.hasSummary(), rows_.figures().count, rows_.hasSafetyMatches(),
                                                 rows_.rowCount(), store_->isScanning(), store_->isRefreshingTrash()});
    CategoryMessageView::Content message;
    switch (contentCase_) {
    case Case::scanning:
        placeholder_->setLine(CategoryContentState::scanningLine(title, lang));
        contentStack_->setCurrentWidget(placeholder_);
        return;
    case Case::table:
        // Scrolls to the top only when the table replaces another face, so a refresh of a visible
        // table keeps the reader's place.
        if (previous != Case::table)
            table_->list()->verticalScrollBar()->setValue(0);
        contentStack_->setCurrentWidget(table_);
        return;
    case Case::notScanned:
        // The eighth value is true for the other messages but here turns false during a scan or a
        // cleanup, because this button starts a scan.
        message = {QString::fromLatin1(CategoryPalette::entry(kind_).symbol), CategoryPalette::color(kind_),
                   CategoryContentState::notScannedTitle(lang), CategoryContentState::notScannedLine(title, lang),
                   CategoryContentState::scanButtonTitle(lang), QStringLiteral("play.fill"), true,
                   !store_->isScanning() && !store_->isCleaning(), {}};
        break;
    case Case::emptyCategory:
        // The warnings go along because the table, whose footer would list them, is hidden on this
        // face.
        message = {QStringLiteral("checkmark.circle"), std::nullopt, CategoryContentState::emptyTitle(lang),
                   CategoryContentState::emptyDescription(title, lang), {}, {}, false, true, rows_.warnings()};
        break;
    case Case::noFilterMatches:
        // The count is of all candidates in the category, not of the rows left by the filter,
        // which are none here.
        message = {QStringLiteral("line.3.horizontal.decrease.circle"), std::nullopt,
                   CategoryContentState::noFilterMatchesTitle(store_->filter(), lang),
                   CategoryContentState::noFilterMatchesDescription(rows_.figures().count, lang),
                   CategoryContentState::showAllTitle(lang), {}, false, true, {}};
        break;
    case Case::noSearchMatches:
        message = {QStringLiteral("magnifyingglass"), std::nullopt, CategoryContentState::noSearchMatchesTitle(rows_.searchText(), lang),
                   CategoryContentState::noSearchMatchesDescription(lang), CategoryContentState::clearSearchTitle(lang), {},
                   false, true, {}};
        break;
    }
    message_->setContent(message);
    contentStack_->setCurrentWidget(message_);
}
