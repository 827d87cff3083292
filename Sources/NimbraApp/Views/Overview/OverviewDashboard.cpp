/*
 * Switches between the welcome page and the scrolling results, and keeps both in step with the
 * store. Store signals reach chooseScreen(), which picks the page through OverviewDashboardModel,
 * and refreshResults(), which updates the scan card, the container note and the warnings; both
 * also run once at the end of construction. Size takes another path: a resize runs
 * applyGeometry(), which stores the new geometry_ and calls arrangeRowTwo() only when its wide or
 * quickSummary value changed. That method lays the second row out again and, if needed, replaces
 * the health card.
 */
#include "NimbraApp/Views/Overview/OverviewDashboard.h"

#include "NimbraApp/Platform/VolumeIdentityProbe.h"
#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Design/DockerNoteCard.h"
#include "NimbraApp/Views/Design/PageScrollArea.h"
#include "NimbraApp/Views/Design/StaggeredAppearModifier.h"
#include "NimbraApp/Views/Design/WarningsDisclosure.h"
#include "NimbraApp/Views/Overview/OverviewStyle.h"
#include "NimbraApp/Views/Overview/OverviewWelcomeView.h"
#include "NimbraApp/Views/Overview/ProportionalTreemapView.h"
#include "NimbraApp/Views/Overview/ScanProgressCard.h"
#include "NimbraApp/Views/Overview/StorageOverviewView.h"

#include <QBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>

namespace {

DockerNoteCard::Info noteInfo(const DockerSizeInfo& size)
{
    // The values are passed by position, so their order must follow that of Info.
    return {size.allocatedBytes, size.logicalBytes, size.hostOverrideActive, size.runtimeNames};
}

OverviewDashboardModel::StoreState storeStateOf(const CleanerStore& store)
{
    return {store.isScanning(), store.hasScanned(), store.treemapRoot().has_value(), store.scanProgress().completedSteps,
            store.scanProgress().totalSteps};
}

} // namespace

OverviewDashboard::OverviewDashboard(CleanerStore* store, OverviewActions actions, OverviewSources sources, QWidget* parent)
    : QWidget(parent), store_(store), actions_(std::move(actions)), sources_(std::move(sources))
{
    // Must be settled before the pages are built, because makeResults() dereferences
    // volumeIdentity. An identity supplied by the caller is kept; otherwise the home folder is
    // probed, or the probe's default when that path is empty.
    if (!sources_.volumeIdentity) {
        const QString home = store_->services().home.path();
        sources_.volumeIdentity = home.isEmpty() ? VolumeIdentityProbe::probe() : VolumeIdentityProbe::probe(home);
    }
    screens_ = new QStackedLayout(this);
    welcome_ = new OverviewWelcomeView(store_, sources_, [this] { openApps(); }, [this] {
        if (actions_.onOpenSettings)
            actions_.onOpenSettings();
    });
    scroll_ = pageScrollArea(makeResults()); // the window's backdrop shows through
    screens_->addWidget(welcome_);
    screens_->addWidget(scroll_);

    for (auto signal : {&CleanerStore::isScanningChanged, &CleanerStore::hasScannedChanged, &CleanerStore::treemapRootChanged,
                        &CleanerStore::scanProgressChanged})
        connect(store_, signal, this, &OverviewDashboard::chooseScreen);
    // A signal in both lists runs chooseScreen() first, since Qt calls slots in the order they
    // were connected.
    for (auto signal : {&CleanerStore::isScanningChanged, &CleanerStore::scanProgressChanged, &CleanerStore::dockerSizeChanged,
                        &CleanerStore::categoriesChanged})
        connect(store_, signal, this, &OverviewDashboard::refreshResults);
    chooseScreen();
    refreshResults();
}

QWidget* OverviewDashboard::makeResults()
{
    results_ = new QWidget;
    // The scroll area makes the stack at least as tall as the visible area (so a short dashboard
    // fills it exactly, its content at the top) and lets a long one scroll.
    auto* stack = OverviewStyle::column(results_, 16);
    stack->setContentsMargins(22, 16, 22, 16);
    scanCard_ = new ScanProgressCard(store_->scanProgress(), results_);
    dockerNote_ = new DockerNoteCard({}, results_);
    const auto openKind = [this](CleanupCategoryKind kind) {
        if (actions_.onOpen)
            actions_.onOpen(kind, std::nullopt);
    };
    storage_ = new StorageOverviewView(store_, *sources_.volumeIdentity, true, openKind, [this] {
        if (actions_.onReview)
            actions_.onReview();
    }, results_);
    rowTwo_ = new QWidget(results_);
    // Unlike openKind, this passes on the candidate that the treemap reports, if there is one.
    treemap_ = new ProportionalTreemapView(store_, true, [this](CleanupCategoryKind kind, std::optional<QUuid> candidate) {
        if (actions_.onOpen)
            actions_.onOpen(kind, candidate);
    }, rowTwo_);
    warningsCard_ = new CardSurface(false, results_);
    warnings_ = new WarningsDisclosure(QStringList());
    warningsCard_->setContent(warnings_);
    // The fade goes on the cards themselves: a fading container around them would hide the
    // buttons they hold, which carry effects of their own.
    for (QWidget* card : storage_->cards())
        StaggeredAppearModifier::apply(card, 0);
    StaggeredAppearModifier::apply(treemap_, 1);
    stack->addWidget(scanCard_);
    stack->addWidget(dockerNote_);
    stack->addWidget(storage_);
    stack->addWidget(rowTwo_);
    stack->addWidget(warningsCard_);
    stack->addStretch(1);
    // Needs rowTwo_ and treemap_ from above. geometry_ still holds its defaults here;
    // applyGeometry() lays the row out again once a resize gives different values.
    arrangeRowTwo();
    return results_;
}

void OverviewDashboard::openApps() const
{
    if (actions_.onOpen)
        actions_.onOpen(CleanupCategoryKind::appUninstaller, std::nullopt);
}

void OverviewDashboard::chooseScreen()
{
    choice_ = OverviewDashboardModel::choose(storeStateOf(*store_));
    welcome_->setFlags(choice_.flags);
    // The cast gives both branches of the conditional a common type, as the two pages are of
    // unrelated widget classes.
    screens_->setCurrentWidget(choice_.screen == OverviewDashboardModel::Screen::welcome ? static_cast<QWidget*>(welcome_) : scroll_);
}

void OverviewDashboard::refreshResults()
{
    scanCard_->setVisible(store_->isScanning());
    scanCard_->setProgress(store_->scanProgress());
    const auto& docker = store_->dockerSize();
    // Without a size reading the override counts as false, and the empty optional is not
    // dereferenced.
    const bool note = OverviewDashboardModel::showsDockerNote(docker.has_value(), docker && docker->hostOverrideActive);
    if (note)
        dockerNote_->setInfo(noteInfo(*docker));
    dockerNote_->setVisible(note);
    const QStringList warnings = store_->scanWarnings();
    warnings_->setWarnings(warnings);
    warningsCard_->setVisible(!warnings.isEmpty());
}

void OverviewDashboard::arrangeRowTwo()
{
    const OverviewDashboardModel::HealthCardOptions options = OverviewDashboardModel::rowTwoHealthCard(geometry_);
    // The options reach the card only through the factory, so different options need a new card.
    // If the factory returns null, healthCard_ stays null, the treemap has the row to itself and
    // the next call tries again.
    if (sources_.makeHardwareHealthCard && (healthCard_ == nullptr || healthOptions_ != options)) {
        delete healthCard_;
        healthCard_ = sources_.makeHardwareHealthCard(options, [this] { openApps(); });
        healthOptions_ = options;
        if (healthCard_ != nullptr) {
            healthCard_->setParent(rowTwo_);
            StaggeredAppearModifier::apply(healthCard_, 1);
        }
    }
    // Only the layout goes; the treemap and the health card remain children of rowTwo_. It must be
    // gone before row() or column() can install the next one.
    delete rowTwo_->layout();
    treemap_->setFillsAvailableHeight(geometry_.wide);
    if (geometry_.wide) {
        // Both cards share the row's width and end level with each other, unless the health card
        // has no reading to show and keeps to its own height at the top of the row.
        auto* row = OverviewStyle::row(rowTwo_, 16);
        row->addWidget(treemap_, 1);
        if (healthCard_ != nullptr)
            row->addWidget(healthCard_, 1, Qt::AlignTop);
        // The fixed vertical policy keeps the row at its ideal height, so spare height goes to the
        // stretch at the end of the results.
        rowTwo_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    } else {
        auto* column = OverviewStyle::column(rowTwo_, 16);
        column->addWidget(treemap_);
        if (healthCard_ != nullptr)
            column->addWidget(healthCard_);
        rowTwo_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // setParent() hides a widget, so a newly made card would stay invisible without this call.
    if (healthCard_ != nullptr)
        healthCard_->show();
}

void OverviewDashboard::applyGeometry()
{
    const OverviewDashboardModel::Geometry geometry = OverviewDashboardModel::geometry(QSizeF(size()));
    // Compared before geometry_ is overwritten, while arrangeRowTwo() needs the new value already
    // stored. As long as both fields stay the same, dragging the window's edge rebuilds no layout
    // here.
    const bool rearrange = geometry.wide != geometry_.wide || geometry.quickSummary != geometry_.quickSummary;
    geometry_ = geometry;
    storage_->setWide(geometry.wide);
    if (rearrange)
        arrangeRowTwo();
}

void OverviewDashboard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyGeometry();
}

void OverviewDashboard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    OverviewStyle::refreshFromEnvironment(this);
    // The pointer turns null if the store is destroyed first; then no reading is requested.
    if (store_)
        store_->refreshHardwareHealth(false);
}

std::vector<QWidget*> OverviewDashboard::visibleResultChildren() const
{
    std::vector<QWidget*> children;
    // The cast relies on makeResults() having installed a box layout.
    auto* stack = static_cast<QBoxLayout*>(results_->layout());
    // The closing stretch has no widget and is skipped. isHidden() tests a card's own state, so
    // cards still count while the welcome page covers the results, when isVisible() would be false
    // for them.
    for (int i = 0; i < stack->count(); ++i)
        if (QWidget* widget = stack->itemAt(i)->widget(); widget != nullptr && !widget->isHidden())
            children.push_back(widget);
    return children;
}
