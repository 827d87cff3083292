/*
 * Builds the screen of one cleanup category and routes events between its controls, the store and
 * its cached rows. The constructor creates the widgets, connects them, then fills in texts and
 * rows. Filter and selection actions go to the store, whose change signals lead back to the
 * refresh methods; search, sort and expansion change the screen's own row list. Row numbers sent
 * by the list are resolved through the model when the signal arrives. Focus set before the first
 * show is kept and acted on then.
 */
#include "NimbraApp/Views/Category/CategoryDetailView.h"

#include "NimbraApp/ViewModels/AppLocalization.h"
#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"
#include "NimbraApp/ViewModels/MainThreadInbox.h"
#include "NimbraApp/Views/Category/CandidateListModel.h"
#include "NimbraApp/Views/Category/CandidateListView.h"
#include "NimbraApp/Views/Category/CandidateRowExpandedDetailView.h"
#include "NimbraApp/Views/Category/CandidateTablePanel.h"
#include "NimbraApp/Views/Category/CategoryBottomDock.h"
#include "NimbraApp/Views/Category/CategoryHeroHeader.h"
#include "NimbraApp/Views/Category/CategoryMessageView.h"
#include "NimbraApp/Views/Category/CategoryToolbarView.h"
#include "NimbraApp/Views/Category/CautionBadgePopover.h"
#include "NimbraApp/Views/Category/CautionNoticeBanner.h"
#include "NimbraApp/Views/Category/SafetyBadgeCopy.h"
#include "NimbraApp/Views/Category/ScanningPlaceholder.h"
#include "NimbraApp/Views/Design/CalloutBox.h"
#include "NimbraApp/Views/Design/CategoryPalette.h"
#include "NimbraApp/Views/Design/CategorySearchField.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/DockerNoteCard.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Design/WarningsDisclosure.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Falls back to Qt's home path when the store's services carry an empty home. It runs in the
// constructor's initializer list, so the store must already be non-null there.
FileURL homeFolder(const CleanerStore& store)
{
    const FileURL& home = store.services().home;
    return home.isEmpty() ? FileURL::fromPath(QDir::homePath()) : home;
}

// Hands the label back through `text`, still empty, so that refreshTexts can fill it now and again
// after a language change.
CalloutBox* makeTrashWarning(StyledLabel*& text, QWidget* parent)
{
    auto* box = new CalloutBox(ThemeSurface::destructive(), 0.08, parent);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new SymbolView(QStringLiteral("exclamationmark.octagon.fill"), ThemeSurface::destructive(),
                                  AppFont::pixelSize(AppFont::TextStyle::subheadline) + 4, content),
                   0, Qt::AlignTop);
    text = new StyledLabel(AppFont::TextStyle::subheadline, QFont::Normal, ThemeSurface::primaryText(), content);
    text->setWrapping(true);
    row->addWidget(text, 1);
    box->setContent(content);
    // Wrapped text grows taller as the column narrows, so the policy declares that height depends
    // on width.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    box->setSizePolicy(policy);
    return box;
}

} // namespace

// The order matters: the connections and refreshes use the widgets made by build(), and
// refreshRows comes last because it may start a worker that reports back through the inbox.
CategoryDetailView::CategoryDetailView(CleanerStore* store, CleanupCategoryKind kind, AppLocalization* localization,
                                       HostActions host, std::function<void()> onReview, QWidget* parent)
    : QWidget(parent), store_(store), kind_(kind), localization_(localization), host_(std::move(host)),
      onReview_(std::move(onReview)), rows_(kind, homeFolder(*store)), inbox_(std::make_shared<MainThreadInbox>(this))
{
    build();
    connectStore();
    connectControls();
    refreshTexts();
    refreshRows();
}

// The focus leaves while the rows the list reads are still here: closing a window that is this
// screen would otherwise tell the list of it after they went.
CategoryDetailView::~CategoryDetailView()
{
    // A worker may still hold the inbox through its shared pointer and post a closure that uses
    // this screen, so the inbox is closed before anything else goes.
    inbox_->close();
    if (QWidget* focused = QApplication::focusWidget(); focused != nullptr && isAncestorOf(focused))
        focused->clearFocus();
}

// The callbacks capture nothing, so the context may outlive every screen.
void CategoryDetailView::provideDesignServices(DesignContext& context)
{
    context.translateNote = [](const QString& note, AppLanguage language) {
        return CoreMessageLocalizer::translateNote(note, language);
    };
    context.cautionTooltip = [](const std::optional<QString>& detail, bool isPermanent, AppLanguage language) {
        return SafetyBadgeCopy::cautionTooltip(detail, isPermanent, language);
    };
    context.makeCautionPopover = &CautionBadgePopover::forBadge;
}

// Creates each part once; later refreshes only show, hide or refill them. The Trash warning
// depends on the kind alone and is settled here, while the Docker note stays hidden until a size
// is known.
void CategoryDetailView::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 16, 22, 16);
    column->setSpacing(12);
    header_ = new CategoryHeroHeader(kind_, this);
    column->addWidget(header_);
    trashWarning_ = makeTrashWarning(trashWarningText_, this);
    trashWarning_->setVisible(kind_ == CleanupCategoryKind::trash);
    column->addWidget(trashWarning_);
    dockerNote_ = new DockerNoteCard({}, this);
    dockerNote_->hide();
    column->addWidget(dockerNote_);
    toolbar_ = new CategoryToolbarView(this);
    column->addWidget(toolbar_);
    cautionBanner_ = new CautionNoticeBanner(this);
    column->addWidget(cautionBanner_);

    // The three faces share one area and refreshContent picks the current one. The stretch of 1
    // gives this area the spare height, which keeps the dock at the bottom.
    content_ = new QWidget(this);
    contentStack_ = new QStackedLayout(content_);
    placeholder_ = new ScanningPlaceholder(content_);
    message_ = new CategoryMessageView(content_);
    table_ = new CandidateTablePanel(content_);
    contentStack_->addWidget(placeholder_);
    contentStack_->addWidget(message_);
    contentStack_->addWidget(table_);
    column->addWidget(content_, 1);

    dock_ = new CategoryBottomDock(this);
    column->addWidget(dock_);

    model_ = new CandidateListModel(this);
    model_->setCategoryAccent(CategoryPalette::color(kind_));
    table_->list()->setCandidateModel(model_);
    // Panels are made on demand for a row of the current model, in the language of that moment.
    table_->list()->setDetailFactory([this](int row) { return makeDetailPanel(row); });
}

// Each signal gets the cheapest refresh that covers it: categories and filter can change the rows,
// a selection change leaves them as they are, and the flags below touch only what is derived.
void CategoryDetailView::connectStore()
{
    connect(store_, &CleanerStore::categoriesChanged, this, &CategoryDetailView::refreshRows);
    connect(store_, &CleanerStore::filterChanged, this, &CategoryDetailView::refreshRows);
    connect(store_, &CleanerStore::selectedCandidateIDsChanged, this, &CategoryDetailView::refreshSelection);
    // The braced list deduces a single pointer type, so a signal added here must have the same
    // signature as the others.
    for (auto signal : {&CleanerStore::isScanningChanged, &CleanerStore::isCleaningChanged,
                        &CleanerStore::isRefreshingTrashChanged, &CleanerStore::dockerSizeChanged})
        connect(store_, signal, this, &CategoryDetailView::refreshDerived);
    // The language is part of the rows' key, so refreshRows also rebuilds the rows.
    connect(localization_, &AppLocalization::languageChanged, this, [this] {
        refreshTexts();
        refreshRows();
    });
}

void CategoryDetailView::connectControls()
{
    connect(toolbar_, &CategoryToolbarView::filterActivated, this, [this](CategoryFilter filter) {
        if (filter != store_->filter())
            store_->setFilter(filter);
    });
    connect(toolbar_, &CategoryToolbarView::searchTextEdited, this, &CategoryDetailView::setSearchText);
    connect(toolbar_, &CategoryToolbarView::sortChosen, this, &CategoryDetailView::setSortOrder);
    connect(toolbar_, &CategoryToolbarView::toggleAllRequested, this, &CategoryDetailView::toggleAll);

    CandidateListView* list = table_->list();
    // The focus goes first, so the main window hears of it before the selection changes.
    connect(list, &CandidateListView::toggleRequested, this, [this](int row, bool select) {
        clearFocus();
        store_->setSelected(model_->candidateAt(row), select);
    });
    connect(list, &CandidateListView::revealRequested, this, [this](int row) {
        if (host_.revealInFinder)
            host_.revealInFinder(model_->candidateAt(row).url);
    });
    connect(list, &CandidateListView::expandRequested, this, [this](int row) { toggleExpanded(model_->candidateAt(row).id); });
    connect(list, &CandidateListView::copyPathRequested, this, [this](int row) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(model_->rowModel(row).fullPath);
    });

    connect(dock_, &CategoryBottomDock::selectSafeRequested, this, [this] {
        clearFocus();
        store_->selectSafe(kind_);
    });
    connect(dock_, &CategoryBottomDock::cleanRequested, this, [this] {
        // Calling an empty std::function throws, so a screen made without a review action ignores
        // the click.
        if (onReview_)
            onReview_();
    });
    connect(message_, &CategoryMessageView::buttonClicked, this, [this] {
        // One button serves several faces; contentCase_, set by the last refreshContent, decides
        // what a click means.
        switch (contentCase_) {
        case CategoryContentState::Case::notScanned: store_->startScan(); break;
        case CategoryContentState::Case::noFilterMatches:
            if (store_->filter() != CategoryFilter::all)
                store_->setFilter(CategoryFilter::all);
            break;
        case CategoryContentState::Case::noSearchMatches: setSearchText(QString()); break;
        default: break;
        }
    });
}

AppLanguage CategoryDetailView::language() const { return localization_->language(); }

// Null when the store has no entry for this kind. The pointer leads into the store's list, so use
// it at once and don't keep it across a store change.
const CleanupCategorySummary* CategoryDetailView::summary() const
{
    for (const auto& category : store_->categories()) {
        if (category.kind == kind_)
            return &category;
    }
    return nullptr;
}

// The size is tested before it is read. While it is unknown, the category counts as unlocked.
bool CategoryDetailView::isDockerLocked() const
{
    return kind_ == CleanupCategoryKind::docker && store_->dockerSize() && store_->dockerSize()->hostOverrideActive;
}

// The URL is copied now because row numbers shift when the rows are rebuilt, while an open panel
// must keep revealing its own candidate.
QWidget* CategoryDetailView::makeDetailPanel(int row)
{
    const FileURL url = model_->candidateAt(row).url;
    return new CandidateRowExpandedDetailView(model_->rowModel(row), language(), [this, url] {
        if (host_.revealInFinder)
            host_.revealInFinder(url);
    });
}

// The field is written too because a clear can come from the message button or from reactToFocus,
// not just from typing.
void CategoryDetailView::setSearchText(const QString& text)
{
    rows_.setSearchText(text);
    toolbar_->searchField()->setText(text);
    refreshRows();
}

// The order is stored in rows_ before the refresh, since refreshRows doesn't pass it along.
void CategoryDetailView::setSortOrder(CandidateSort order)
{
    if (order == rows_.sortOrder())
        return;
    rows_.setSortOrder(order);
    refreshRows();
}

// Expansion leaves the row order alone, so no refreshRows is needed. The id is flipped first: for
// a collapsed row, contains() is then true and the chevron turns to the expanded state.
void CategoryDetailView::toggleExpanded(const QUuid& id)
{
    rows_.toggleExpanded(id);
    model_->setExpanded(rows_.expandedCandidateIDs());
    table_->list()->animateChevron(id, rows_.expandedCandidateIDs().contains(id));
    table_->list()->syncRowWidgets();
}

// Acts on the displayed rows only. With 40 candidates and a search that shows 3, just those 3 ids
// are passed and the other 37 keep their state.
void CategoryDetailView::toggleAll(bool select)
{
    clearFocus();
    store_->setSelected(rows_.displayedIDs(), select);
}

// Does nothing without a focus, so the signal reports real changes only. The focus is reset before
// the signal, so a handler that sets it to nullopt in turn returns at once.
void CategoryDetailView::clearFocus()
{
    if (!focus_)
        return;
    focus_.reset();
    model_->setHighlighted(std::nullopt);
    Q_EMIT focusCandidateIDChanged(focus_);
}

// Emits no signal, since the caller already knows the new value. Setting the same id again doesn't
// scroll again, and before the first show the scroll is left to showEvent.
void CategoryDetailView::setFocusCandidateID(const std::optional<QUuid>& id)
{
    if (id == focus_)
        return;
    focus_ = id;
    model_->setHighlighted(id);
    if (id && shown_)
        reactToFocus();
}

// The search is cleared first so the row exists; the scroll waits for the rebuilt rows' layout.
void CategoryDetailView::reactToFocus()
{
    if (!rows_.searchText().isEmpty())
        setSearchText(QString());
    // The id is captured and compared again when the timer fires: if the focus moves from A to B
    // in between, A's callback does nothing and only B's scrolls.
    QTimer::singleShot(0, this, [this, id = focus_] {
        if (id && focus_ == id)
            table_->list()->scrollToCentre(model_->rowOf(*id));
    });
}

// shown_ is never reset, so a later hide and show doesn't scroll back to the focused row.
void CategoryDetailView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!shown_) {
        shown_ = true;
        if (focus_)
            reactToFocus();
    }
    // Runs on every show, not just the first, and is queued so that the store's changes don't
    // arrive inside the show event.
    if (kind_ == CleanupCategoryKind::trash)
        QTimer::singleShot(0, this, [this] { store_->refreshTrash(false); });
}
