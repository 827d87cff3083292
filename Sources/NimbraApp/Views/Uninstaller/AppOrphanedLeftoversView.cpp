/*
 * Shows the leftovers that belong to no installed application: a toolbar with filter and scan
 * button, one of five content pages, and a dock with the selection and the clean button. The
 * groups, search text and selection live in the store; the view itself keeps only which groups are
 * folded. Its controls pass requests to the store, or the selected items to the clean callback,
 * and refresh() copies the store's state back into the widgets. Group cards are costly to remake,
 * so they are kept until the listed groups or the language change.
 */
#include "NimbraApp/Views/Uninstaller/AppOrphanedLeftoversView.h"

#include "NimbraApp/Views/Design/PageScrollArea.h"
#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/PrimaryGlassButton.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Design/WarningsDisclosure.h"
#include "NimbraApp/Views/Design/DividerLine.h"
#include "NimbraApp/Views/Design/EmptyContentView.h"
#include "NimbraApp/Views/Uninstaller/OrphanedGroupCard.h"
#include "NimbraApp/Views/Uninstaller/UninstallerLoadingView.h"
#include "NimbraApp/Views/Uninstaller/UninstallerLook.h"
#include "NimbraApp/Views/Uninstaller/UninstallerParts.h"
#include "NimbraApp/Views/Uninstaller/UninstallerSearchField.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

using AppFont::TextStyle;


} // namespace

// The widgets must exist before refresh() fills them. The store is read at once and again by later
// clicks, so it must not be null and has to outlive the view; the view does not delete it.
AppOrphanedLeftoversView::AppOrphanedLeftoversView(CleanerStore* store,
                                                   std::function<void(const std::vector<AppLeftoverItem>&)> onCleanOrphaned,
                                                   QWidget* parent)
    : QWidget(parent), store_(store), onCleanOrphaned_(std::move(onCleanOrphaned))
{
    build();
    refresh();
}

AppLanguage AppOrphanedLeftoversView::language() const { return DesignEnvironment::of(this).language; }

// The content gets all the spare height through its stretch of 1, while toolbar and dock keep
// theirs. The lower divider is kept as a member because it is hidden together with the dock.
void AppOrphanedLeftoversView::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildToolbar());
    column->addWidget(new DividerLine(false, this));
    column->addWidget(buildContent(), 1);
    dockDivider_ = new DividerLine(false, this);
    column->addWidget(dockDivider_);
    column->addWidget(buildDock());
}

// Makes the widgets without their texts, which refreshToolbar() sets in the current language.
QWidget* AppOrphanedLeftoversView::buildToolbar()
{
    auto* toolbar = new QWidget(this);
    auto* titles = new QWidget(toolbar);
    auto* titleColumn = new QVBoxLayout(titles);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(2);
    title_ = new StyledLabel(TextStyle::headline, QFont::DemiBold, ThemeSurface::primaryText(), titles);
    explanation_ = new StyledLabel(TextStyle::caption, QFont::Normal, ThemeSurface::secondaryText(), titles);
    explanation_->setWrapping(true);
    titleColumn->addWidget(title_);
    titleColumn->addWidget(explanation_);
    titles->setSizePolicy(UninstallerParts::wrappingPolicy());
    titles->setMinimumWidth(200);

    auto* controls = new QWidget(toolbar);
    auto* controlRow = new QHBoxLayout(controls);
    controlRow->setContentsMargins(0, 0, 0, 0);
    controlRow->setSpacing(8);
    filter_ = new UninstallerSearchField(160, 240, controls);
    scan_ = new GlassPillButton(QString(), controls);
    scan_->setSymbol(QStringLiteral("arrow.clockwise"));
    controlRow->addWidget(filter_);
    controlRow->addWidget(scan_);
    controls->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Only the store is told about the new text. The list follows when refresh() next runs.
    connect(filter_, &CategorySearchField::textEdited, this, [this](const QString& text) { store_->setOrphanedSearchText(text); });
    // The flag is read at the time of the click: false for the first scan, true for a rescan. The
    // button on the invitation page passes a plain false, as that page is shown only before a
    // first scan has finished.
    connect(scan_, &QAbstractButton::clicked, this,
            [this] { store_->scanOrphanedLeftovers(store_->uninstaller().hasScannedOrphaned); });

    UninstallerParts::arrangeInFittingRow(toolbar, titles, controls, QMargins(16, 16, 16, 16), 12, true);
    return toolbar;
}

QWidget* AppOrphanedLeftoversView::buildContent()
{
    auto* content = new QWidget(this);
    // Shows one page at a time, chosen in refreshContent().
    stack_ = new QStackedLayout(content);
    scanningPage_ = new QWidget(content);
    auto* scanningColumn = new QVBoxLayout(scanningPage_);
    scanningColumn->setContentsMargins(0, 0, 0, 0);
    scanningColumn->setSpacing(4);
    // Equal stretches above and below keep the progress text and the Stop button in the middle of
    // the page.
    scanningColumn->addStretch(1);
    scanning_ = new UninstallerLoadingView(scanningPage_);
    scanningColumn->addWidget(scanning_);
    stop_ = new GlassPillButton(QString(), scanningPage_);
    scanningColumn->addWidget(stop_, 0, Qt::AlignHCenter);
    scanningColumn->addStretch(1);
    stack_->addWidget(scanningPage_);
    connect(stop_, &QAbstractButton::clicked, this, [this] { store_->stopOrphanedLeftoverScan(); });

    invitation_ = new QWidget(content);
    auto* invitation = new QVBoxLayout(invitation_);
    invitation->setContentsMargins(16, 16, 16, 16);
    invitation->setSpacing(12);
    invitation->addStretch(1);
    invitationText_ = new EmptyContentView(QStringLiteral("shippingbox"), invitation_);
    invitation->addWidget(invitationText_);
    callToAction_ = new PrimaryGlassButton(QString(), false, invitation_);
    invitation->addWidget(callToAction_, 0, Qt::AlignHCenter);
    invitation->addStretch(1);
    stack_->addWidget(invitation_);
    connect(callToAction_, &QAbstractButton::clicked, this, [this] { store_->scanOrphanedLeftovers(false); });

    auto* cards = new QWidget;
    auto* cardsColumn = new QVBoxLayout(cards);
    cardsColumn->setContentsMargins(16, 16, 16, 16);
    cardsColumn->setSpacing(12);
    // A layout of its own for the group cards. refreshCards() empties it completely, so the
    // warnings and the stretch have to stay outside, in the surrounding column.
    cardsLayout_ = new QVBoxLayout;
    cardsLayout_->setSpacing(12);
    cardsColumn->addLayout(cardsLayout_);
    listWarnings_ = new WarningsDisclosure({}, cards);
    cardsColumn->addWidget(listWarnings_);
    cardsColumn->addStretch(1);
    list_ = pageScrollArea(cards, content); // the card shows through
    stack_->addWidget(list_);

    noMatch_ = new EmptyContentView(QStringLiteral("magnifyingglass"), content);
    stack_->addWidget(noMatch_);

    nothing_ = new QWidget(content);
    auto* nothing = new QVBoxLayout(nothing_);
    nothing->setContentsMargins(16, 16, 16, 16);
    nothing->setSpacing(8);
    nothing->addStretch(1);
    empty_ = new EmptyContentView(QStringLiteral("checkmark.seal"), nothing_);
    nothing->addWidget(empty_);
    // A second disclosure for the same warnings, since a widget can sit on only one page. A scan
    // that found nothing can still have warnings to show.
    emptyWarnings_ = new WarningsDisclosure({}, nothing_);
    nothing->addWidget(emptyWarnings_);
    nothing->addStretch(1);
    stack_->addWidget(nothing_);
    return content;
}

// Builds the bar at the bottom. The summary can be shortened at its right end, which leaves the
// buttons their room in a narrow window.
QWidget* AppOrphanedLeftoversView::buildDock()
{
    summary_ = new StyledLabel(TextStyle::subheadline, QFont::Normal, ThemeSurface::secondaryText());
    summary_->setElideMode(Qt::ElideRight);
    summary_->setMinimumWidth(120);
    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    clear_ = new GlassPillButton(QString(), buttons);
    clean_ = new PrimaryGlassButton(QString(), true, buttons);
    row->addWidget(clear_);
    row->addWidget(clean_);
    dock_ = UninstallerParts::footerBar(summary_, buttons, this, 12);
    connect(clear_, &QAbstractButton::clicked, this, [this] { store_->clearOrphanedSelection(); });
    // The items are fetched at the click, so the callback gets the selection of that moment.
    // Without a callback the click does nothing.
    connect(clean_, &QAbstractButton::clicked, this, [this] {
        if (onCleanOrphaned_)
            onCleanOrphaned_(store_->selectedOrphanedItems());
    });
    return dock_;
}

// Brings the whole view up to date from the store. It can be called after any change, because each
// part sets its state anew rather than building on what it showed before.
void AppOrphanedLeftoversView::refresh()
{
    refreshToolbar();
    refreshContent();
    refreshDock();
}

void AppOrphanedLeftoversView::refreshToolbar()
{
    const AppLanguage language = this->language();
    const auto& state = store_->uninstaller();
    title_->setFullText(language.text(QStringLiteral("Orphaned Leftovers"), QStringLiteral("Tệp mồ côi còn sót")));
    explanation_->setFullText(language.text(
        QStringLiteral("Files and folders whose name matches no installed or running application. Review before cleaning."),
        QStringLiteral("Các tệp và thư mục có tên không khớp với ứng dụng nào đang cài hoặc đang chạy. Hãy kiểm tra trước khi xóa.")));
    filter_->setPrompt(language.text(QStringLiteral("Filter by name"), QStringLiteral("Lọc theo tên")),
                       language);
    filter_->setText(state.orphanedSearchText);
    // Tests the unfiltered groups. With the filtered ones, a search without a match would hide the
    // very field needed to change it.
    filter_->setVisible(state.hasScannedOrphaned && !state.orphanedGroups.empty());
    scan_->setText(state.hasScannedOrphaned ? language.text(QStringLiteral("Rescan"), QStringLiteral("Quét lại"))
                                            : language.text(QStringLiteral("Scan Leftovers"), QStringLiteral("Quét tệp còn sót")));
    // A new scan has to wait while the store is scanning or cleaning or while orphans are being
    // loaded.
    scan_->setEnabled(!store_->isScanning() && !store_->isCleaning() && !state.isLoadingOrphaned);
    // The label changes between the two wordings and between languages, so the layout is told to
    // ask for the width again.
    scan_->updateGeometry();
}

void AppOrphanedLeftoversView::refreshContent()
{
    const AppLanguage language = this->language();
    const auto& state = store_->uninstaller();
    scanning_->setText(language.text(QStringLiteral("Looking for what removed applications left behind…"),
                                     QStringLiteral("Đang tìm những gì ứng dụng đã gỡ để lại…")));
    stop_->setText(language.text(QStringLiteral("Stop"), QStringLiteral("Dừng")));
    stop_->updateGeometry();
    invitationText_->setTexts(
        language.text(QStringLiteral("Sweep Uninstalled App Data"), QStringLiteral("Dọn dữ liệu ứng dụng đã gỡ")),
        language.text(QStringLiteral("Find the settings, caches, data and Flatpak or snap sandbox folders that applications you "
                                     "removed earlier left behind."),
                      QStringLiteral("Tìm cài đặt, bộ nhớ đệm, dữ liệu và thư mục riêng của Flatpak hoặc snap mà các ứng dụng bạn "
                                     "đã gỡ trước đây để lại.")));
    callToAction_->setText(language.text(QStringLiteral("Scan Leftovers"), QStringLiteral("Quét tệp còn sót")));
    callToAction_->setEnabled(!store_->isScanning() && !store_->isCleaning());
    // Quotes what was typed, for the page that reports no match. The texts of hidden pages are set
    // as well, so that a page is ready when it is switched to.
    const QString quoted = QLatin1Char('"') + state.orphanedSearchText + QLatin1Char('"');
    noMatch_->setTexts(language.text(QStringLiteral("No Results for ") + quoted, QStringLiteral("Không có kết quả cho ") + quoted),
                       language.text(QStringLiteral("Check the spelling or try a new search."),
                                     QStringLiteral("Hãy kiểm tra chính tả hoặc thử tìm từ khác.")));
    empty_->setTexts(language.text(QStringLiteral("No orphaned leftovers found"), QStringLiteral("Không tìm thấy tệp còn sót nào")),
                     language.text(QStringLiteral("Everything named after an application belongs to an installed one or to the system."),
                                   QStringLiteral("Mọi mục mang tên một ứng dụng đều thuộc về ứng dụng đã cài hoặc thuộc về hệ thống.")));
    listWarnings_->setWarnings(state.orphanedWarnings);
    emptyWarnings_->setWarnings(state.orphanedWarnings);

    // Whether anything is left after the search, unlike the filter's visibility, which depends on
    // the unfiltered groups.
    const bool hasGroups = !store_->filteredOrphanedGroups().empty();
    // The order decides. A running scan hides earlier results, and "nothing found" is reached only
    // after a scan, with no groups listed and no search text. With groups found and a search that
    // fits none, the list is empty but the text is not, so the no-match page is shown.
    if (state.isLoadingOrphaned)
        content_ = Content::scanning;
    else if (!state.hasScannedOrphaned)
        content_ = Content::neverScanned;
    else if (hasGroups)
        content_ = Content::list;
    else if (!state.orphanedSearchText.isEmpty())
        content_ = Content::noMatch;
    else
        content_ = Content::nothingFound;
    // Indexed by the number of content_, so the order here must agree with the order of the values
    // in Content. A page added to one has to be added to the other at the same place.
    QWidget* pages[] = {scanningPage_, invitation_, list_, noMatch_, nothing_};
    stack_->setCurrentWidget(pages[int(content_)]);
    // Runs for the other pages too, so that cards of groups no longer listed are removed even
    // while the list is hidden.
    refreshCards();
}

void AppOrphanedLeftoversView::refreshCards()
{
    const auto groups = store_->filteredOrphanedGroups();
    // Cards are made again only when the listed groups or the language change.
    QString key = language().rawValue();
    // The key joins the language with the ids of the groups and their items: a group g with items
    // a and b adds "|gab". Selection, folding and cleaning are left out, because setState() below
    // brings those to cards that already exist.
    for (const OrphanedAppGroup& group : groups) {
        key += QLatin1Char('|') + group.id;
        for (const AppLeftoverItem& item : group.items)
            key += item.id.toString();
    }
    if (key != cardsKey_) {
        cardsKey_ = key;
        // Taking an item out of the layout passes it to the caller and does not delete its widget,
        // so the card is deleted first and then its layout item.
        while (QLayoutItem* old = cardsLayout_->takeAt(0)) {
            delete old->widget();
            delete old;
        }
        // The callbacks outlive this function, so they capture the group or its id by value. A
        // reference into the local list would dangle once it returns.
        for (const OrphanedAppGroup& group : groups) {
            OrphanedGroupCard::Actions actions;
            actions.onToggleExpand = [this, id = group.id] { toggleExpand(id); };
            actions.onToggleGroup = [this, group](bool on) { store_->setOrphanedGroupSelected(group, on); };
            actions.onToggleItem = [this](const AppLeftoverItem& item, bool on) { store_->setOrphanedItemSelected(item, on); };
            // The host may not offer this function, so it is tested at the time of the click.
            actions.onReveal = [this](const AppLeftoverItem& item) {
                if (store_->host().revealInFinder)
                    store_->host().revealInFinder(item.url);
            };
            cardsLayout_->addWidget(new OrphanedGroupCard(group, std::move(actions), list_->widget()));
        }
    }
    // Runs for kept and new cards alike, as a new card does not yet know its selection or whether
    // it is folded.
    for (OrphanedGroupCard* card : cards())
        card->setState(store_->uninstaller().selectedOrphanedIDs, store_->isCleaning(), !collapsed_.contains(card->group().id));
}

// Only folded groups are remembered, so a group seen for the first time starts open. The ids stay
// in the set when cards are remade, and a group that was filtered away comes back folded. Folding
// does not change the key in refreshCards(), so it is no reason to replace the card whose callback
// is running.
void AppOrphanedLeftoversView::toggleExpand(const QString& groupID)
{
    if (collapsed_.contains(groupID))
        collapsed_.remove(groupID);
    else
        collapsed_.insert(groupID);
    refreshCards();
}

// Reads the cards from the layout rather than from a second list that would have to be kept in
// step. They come in display order.
std::vector<OrphanedGroupCard*> AppOrphanedLeftoversView::cards() const
{
    std::vector<OrphanedGroupCard*> found;
    for (int index = 0; index < cardsLayout_->count(); ++index) {
        if (auto* card = qobject_cast<OrphanedGroupCard*>(cardsLayout_->itemAt(index)->widget()))
            found.push_back(card);
    }
    return found;
}

// The selection takes precedence: with 3 items selected, the text is "3 selected · " and their
// size, and the group count is not used. With none selected and 5 groups, it says "5 groups found"
// and invites a selection.
QString AppOrphanedLeftoversView::dockSummary(int selectedCount, std::int64_t selectedBytes, int groupCount, AppLanguage language)
{
    if (selectedCount > 0) {
        const QString count = QString::number(selectedCount);
        const QString size = UninstallerLook::sizeText(selectedBytes, language);
        return language.text(count + QStringLiteral(" selected · ") + size,
                             QStringLiteral("Đã chọn ") + count + QStringLiteral(" mục · ") + size);
    }
    const QString groups = QString::number(groupCount);
    return language.text(groups + QStringLiteral(" groups found · Select items to review before removing."),
                         QStringLiteral("Tìm thấy ") + groups + QStringLiteral(" nhóm · Chọn các mục cần kiểm tra trước khi xóa."));
}

void AppOrphanedLeftoversView::refreshDock()
{
    const AppLanguage language = this->language();
    const auto& state = store_->uninstaller();
    // Before a finished scan there is nothing to select, so the dock and its divider are both
    // hidden.
    dock_->setVisible(state.hasScannedOrphaned);
    dockDivider_->setVisible(state.hasScannedOrphaned);
    const auto selected = store_->selectedOrphanedItems();
    // Counts all groups found, not just those that fit the search, so typing in the filter does
    // not change the number.
    summary_->setFullText(dockSummary(int(selected.size()), store_->selectedOrphanedBytes(), int(state.orphanedGroups.size()), language));
    // The label may be shortened, and the tooltip then still gives the whole text.
    summary_->setToolTip(summary_->fullText());
    summary_->setColour(selected.empty() ? ThemeSurface::secondaryText() : ThemeSurface::primaryText());
    clear_->setText(language.text(QStringLiteral("Clear"), QStringLiteral("Bỏ chọn")));
    clear_->setVisible(!selected.empty());
    // The selection stays fixed while cleaning runs.
    clear_->setEnabled(!store_->isCleaning());
    clean_->setText(language.text(QStringLiteral("Clean Leftovers…"), QStringLiteral("Dọn tệp còn sót…")));
    // The store decides whether cleaning may start; the view adds no condition of its own.
    clean_->setEnabled(store_->isReadyToCleanOrphaned());
    clear_->updateGeometry();
    clean_->updateGeometry();
}

// The text as it was set, even where the label shows a shortened form.
QString AppOrphanedLeftoversView::dockSummaryText() const { return summary_->fullText(); }

bool AppOrphanedLeftoversView::event(QEvent* event)
{
    // A change of language also changes the key of the cards, so refresh() remakes them with new
    // texts. The event still goes on to QWidget for its normal handling.
    if (event->type() == DesignEnvironment::changeEventType())
        refresh();
    return QWidget::event(event);
}
