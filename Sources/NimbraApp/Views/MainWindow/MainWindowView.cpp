/*
 * Runs the main window around one selection and one optional sheet. Showing the window raises a
 * visibility signal that builds sidebar, header and detail screen under content_; hiding deletes
 * them, while selection, focus and sheet mode stay in members for the next build. A page change
 * goes through setSelection, then selectionChanged, which settles the focused candidate, then
 * showScreen, which swaps the detail widget. Sheets go through setSheetMode, which closes the old
 * dialog before presenting another. Store signals can arrive while no content exists, so
 * setSelection and the steps after it test the content pointers first.
 */
#include "NimbraApp/Views/MainWindow/MainWindowView.h"

#include "NimbraApp/Analytics/AnalyticsTracker.h"
#include "NimbraApp/Shell/MainWindowVisibility.h"
#include "NimbraApp/Platform/VolumeIdentityProbe.h"
#include "NimbraApp/ViewModels/AppLocalization.h"
#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Category/CategoryDetailView.h"
#include "NimbraApp/Views/Design/AccessibilitySettingsSource.h"
#include "NimbraApp/Views/Design/AppMotion.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/LiquidGlassBackdrop.h"
#include "NimbraApp/Views/MainWindow/MainHeaderBar.h"
#include "NimbraApp/Views/MainWindow/MainSidebarView.h"
#include "NimbraApp/Views/MainWindow/SheetScrim.h"

#include <QAbstractAnimation>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Asks about the full set of developer kinds, whether or not the store shows them at the moment.
bool isDeveloperKind(CleanupCategoryKind kind) { return DetectedDeveloperEnvironment::all().contains(kind); }

} // namespace

MainWindowView::MainWindowView(MainWindowEnvironment environment, QWidget* parent)
    : QWidget(parent), environment_(std::move(environment))
{
    setObjectName(QStringLiteral("main-window-view"));
    setWindowTitle(QStringLiteral("Korvane"));
    setMinimumSize(minimumWidth, minimumHeight);
    rootLayout_ = new QVBoxLayout(this);
    rootLayout_->setContentsMargins(0, 0, 0, 0);
    rootLayout_->setSpacing(0);

    // Caution badges everywhere explain themselves with the category screen's texts and popover.
    DesignContext services = DesignEnvironment::install(this)->context();
    // The context is copied, filled in and written back. syncDesignEnvironment has to come after
    // that, or this older copy would overwrite the language and accessibility it sets.
    CategoryDetailView::provideDesignServices(services);
    DesignEnvironment::install(this)->setContext(services);
    syncDesignEnvironment();
    attachAnalyticsObserver();
    CleanerStore& store = environment_.store;
    // The starting point for developerCategoriesChanged, which acts only when the list differs
    // from the one kept here.
    developerCategories_ = store.visibleDeveloperCategories();

    connect(&environment_.localization, &AppLocalization::languageChanged, this, &MainWindowView::syncDesignEnvironment);
    if (environment_.accessibility)
        connect(environment_.accessibility, &AccessibilitySettingsSource::changed, this,
                &MainWindowView::syncDesignEnvironment);
    connect(&environment_.windowVisibility, &MainWindowVisibility::isVisibleChanged, this,
            &MainWindowView::visibilityChanged);
    for (auto signal : {&CleanerStore::developerEnvironmentChanged, &CleanerStore::showAllDeveloperModulesChanged,
                        &CleanerStore::categoriesChanged})
        connect(&store, signal, this, &MainWindowView::developerCategoriesChanged);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            activationRefresh();
    });
    volumeTimer_.setInterval(volumeRefreshInterval);
    connect(&volumeTimer_, &QTimer::timeout, this, [this] { environment_.store.refreshVolume(); });

    // If visibility is already on there is no change signal to wait for, so the content is built
    // at once.
    if (environment_.windowVisibility.isVisible())
        buildContent();
}

MainWindowView::~MainWindowView()
{
    // Children left to the QWidget destructor are deleted after this class's members are gone.
    // Deleting the sheet here ends it while the environment and the other members still exist.
    if (sheet_)
        delete sheet_.data();
}

QString MainWindowView::volumeName() const
{
    // A volumeIdentity function in the environment, when set, takes the place of probing the
    // volume that holds the home folder.
    if (environment_.volumeIdentity)
        return environment_.volumeIdentity().name;
    return VolumeIdentityProbe::probe(environment_.store.services().home.path()).name;
}

void MainWindowView::attachAnalyticsObserver()
{
    AnalyticsTracker* analytics = environment_.analytics;
    // Without a tracker analyticsObserver_ stays empty and nothing is connected, so the slots
    // below, which dereference it unchecked, never run.
    if (!analytics)
        return;
    const CleanerStore* store = &environment_.store;
    const auto reportStart = [store]() -> std::optional<QDateTime> {
        if (const auto& report = store->cleanupReport())
            return report->startedAt;
        return std::nullopt;
    };
    // The observer gets functions instead of values, so each reading reflects the store at the
    // time of the call. The report reading returns a pointer into the store's own report, which
    // holds only while that report stays in place.
    AnalyticsLifecycleObserver::StoreReadings readings{
        [store] { return store->hasScanned(); },
        [store] { return int(store->categories().size()); },
        [store] { return store->totalReclaimableBytes(); },
        [store]() -> const CleanupExecutionReport* { return store->cleanupReport() ? &*store->cleanupReport() : nullptr; },
        [store] { return store->permanentDelete(); },
    };
    // Emplaced before the connections because their slots use it, and seeded with the scanning
    // state and report start of this moment.
    analyticsObserver_.emplace(
        std::move(readings), [analytics](const QString& event, const AnalyticsParams& params) { analytics->track(event, params); },
        store->isScanning(), reportStart());
    connect(store, &CleanerStore::isScanningChanged, this, [this, store] { analyticsObserver_->isScanningChanged(store->isScanning()); });
    connect(store, &CleanerStore::cleanupReportChanged, this,
            [this, reportStart] { analyticsObserver_->cleanupReportStartChanged(reportStart()); });
}

bool MainWindowView::reduceMotion() const { return DesignEnvironment::of(this).accessibility.reduceMotion; }

void MainWindowView::syncDesignEnvironment()
{
    DesignEnvironment* design = DesignEnvironment::install(this);
    const AppLanguage language = environment_.localization.language();
    design->setLanguage(language);
    if (environment_.accessibility)
        design->setAccessibility(environment_.accessibility->settings());
    setLocale(language.locale());
    // Qt passes a locale down to child widgets but not to separate windows, so the dialog needs
    // its own call.
    if (sheet_)
        sheet_->setLocale(language.locale());
}

// The sidebar widens for its longest title only as far as the screens keep the room they have at
// the window's smallest size.
void MainWindowView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // At the minimum width of 960 the limit equals sidebarWidth; at 1100 it is sidebarWidth + 140.
    if (sidebar_)
        sidebar_->setWidthLimit(width() - (minimumWidth - MainSidebarView::sidebarWidth));
}

void MainWindowView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the flag is set here; the content follows through isVisibleChanged and
    // visibilityChanged.
    environment_.windowVisibility.setIsVisible(true);
}

void MainWindowView::visibilityChanged(bool visible)
{
    if (visible) {
        // The disk went on changing while the window was hidden.
        environment_.store.refreshVolume();
        buildContent();
    } else {
        dropContent();
    }
}

void MainWindowView::buildContent()
{
    // Comes before the check below, so a call with the content already built still restarts the
    // timer's interval.
    volumeTimer_.start();
    if (content_)
        return;
    CleanerStore& store = environment_.store;
    AppLocalization& localization = environment_.localization;
    content_ = new LiquidGlassBackdrop(this);
    rootLayout_->addWidget(content_);
    auto* row = new QHBoxLayout(content_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    sidebar_ = new MainSidebarView(store, localization, content_);
    sidebar_->setSelection(selection_, false);
    connect(sidebar_, &MainSidebarView::rowActivated, this,
            [this](const SidebarItem& item) { setSelection(item, !reduceMotion()); });
    // resizeEvent skips a missing sidebar, so a freshly built one takes its limit from the current
    // width here.
    sidebar_->setWidthLimit(width() - (minimumWidth - MainSidebarView::sidebarWidth));
    row->addWidget(sidebar_);

    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    header_ = new MainHeaderBar(store, localization, content_);
    header_->setSelection(selection_);
    header_->setVolumeName(volumeName());
    column->addWidget(header_);
    // The banner stack may be null; the detail area then follows the header directly.
    if (QWidget* banners = DetailRouter::makeBannerStack(environment_, [this] { reviewAll(); }))
        column->addWidget(banners);
    detailHost_ = new QWidget(content_);
    auto* detailLayout = new QVBoxLayout(detailHost_);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(detailHost_, 1);
    row->addLayout(column, 1);

    // No screen exists yet, so showScreen makes one for the kept selection and the window returns
    // to the page it was hidden on. There is no old screen to fade from, hence no animation.
    screenItem_.reset();
    showScreen(false);
}

void MainWindowView::dropContent()
{
    volumeTimer_.stop();
    if (!content_)
        return;
    // Sidebar, header, detail host and screen are descendants of the backdrop and go with it, and
    // their QPointers turn null by themselves. screenItem_ is a plain value and has to be reset by
    // hand.
    delete content_.data();
    screenItem_.reset();
}

void MainWindowView::showScreen(bool animated)
{
    if (!detailHost_)
        return;
    const SidebarItem item = SidebarItem::resolved(selection_);
    // An absent selection resolves to the Overview, so moving between the two keeps the existing
    // screen and its state.
    if (screen_ && screenItem_ == item)
        return;
    QPixmap before;
    // The picture must be taken before the old screen is hidden below. It stays null when no fade
    // is wanted, which ends the method early.
    if (animated && screen_ && screen_->isVisible())
        before = screen_->grab();
    // A screen asks for another from inside its own event handlers (a map cell, a ring sector, a
    // button): it must outlive the event being delivered, or the handler and Qt's propagation of
    // an ignored click run on freed memory. Hidden and out of the layout, it only waits to go.
    if (QWidget* old = screen_.data()) {
        detailHost_->layout()->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    screen_ = DetailRouter::makeScreen(selection_, environment_, navigation());
    screenItem_ = item;
    detailHost_->layout()->addWidget(screen_);
    if (before.isNull())
        return;

    // The old screen fades out over the new one, so both show during the change.
    auto* fading = new QLabel(detailHost_);
    // The label covers the new screen during the fade, so clicks have to pass through it.
    fading->setAttribute(Qt::WA_TransparentForMouseEvents);
    fading->setPixmap(before);
    fading->setGeometry(detailHost_->rect());
    auto* effect = new QGraphicsOpacityEffect(fading);
    effect->setOpacity(1);
    fading->setGraphicsEffect(effect);
    fading->show();
    fading->raise();
    // Without an animation nothing would signal the end of the fade, so the label is deleted at
    // once instead of staying over the screen.
    QAbstractAnimation* fade = AppMotion::animate(effect, "opacity", 0.0, AppMotion::snappy, false);
    if (fade)
        connect(fade, &QAbstractAnimation::finished, fading, &QObject::deleteLater);
    else
        delete fading;
}

void MainWindowView::setSelection(const std::optional<SidebarItem>& selection, bool animated)
{
    // Compared before selection_ is overwritten. None and the Overview count as different here, so
    // the header hears of that change although showScreen keeps the same screen.
    const bool changed = selection != selection_;
    selection_ = selection;
    if (sidebar_)
        sidebar_->setSelection(selection_, animated && !reduceMotion());
    if (!changed)
        return;
    selectionChanged();
}

void MainWindowView::selectionChanged()
{
    const auto kind = selection_ ? selection_->kind() : std::nullopt;
    // Focus survives only a move to the category it was set for. After open() focuses a trash
    // candidate, selecting trash keeps it, while going on to Settings, which has no kind, clears
    // both fields.
    if (!kind || !focusCategory_ || *kind != *focusCategory_) {
        focusCategory_.reset();
        focusCandidateID_.reset();
    }
    if (header_)
        header_->setSelection(selection_);
    showScreen(!reduceMotion());
}

void MainWindowView::developerCategoriesChanged()
{
    auto visible = environment_.store.visibleDeveloperCategories();
    // Several store signals lead here, and many changes leave the visible list as it was.
    if (visible == developerCategories_)
        return;
    developerCategories_ = std::move(visible);
    const auto kind = selection_ ? selection_->kind() : std::nullopt;
    // Only a developer category that has dropped out of the list sends the user to the Overview;
    // other selections stay put.
    if (kind && isDeveloperKind(*kind)
        && std::find(developerCategories_.begin(), developerCategories_.end(), *kind) == developerCategories_.end())
        setSelection(SidebarItem::overview(), false);
}

void MainWindowView::open(CleanupCategoryKind kind, std::optional<QUuid> candidateID)
{
    CleanerStore& store = environment_.store;
    if (candidateID) {
        const auto visible = store.visibleCandidates(kind);
        const bool shown = std::any_of(visible.begin(), visible.end(), [&](const auto& c) { return c.id == *candidateID; });
        // The filter is widened only if it hides this candidate. One that is missing even under
        // the filter all changes nothing here.
        if (!shown && store.filter() != CategoryFilter::all)
            store.setFilter(CategoryFilter::all);
    }
    // Both fields are set before setSelection, because selectionChanged clears a focus whose
    // category does not match and a new screen can read the candidate through navigation().
    // Without a candidate both become empty, which ends an earlier focus.
    focusCategory_ = candidateID ? std::optional(kind) : std::nullopt;
    focusCandidateID_ = candidateID;
    const SidebarItem item = SidebarItem::category(kind);
    if (selection_ == item) // the screen stays, so it is told of the new focus
        DetailRouter::focusCandidate(screen_, focusCandidateID_);
    setSelection(item, !reduceMotion());
}

void MainWindowView::reviewAll()
{
    const CleanerStore& store = environment_.store;
    if (store.isScanning() || store.isCleaning())
        return;
    setSheetMode(CleanupSheetMode::cleanup(std::nullopt));
}

void MainWindowView::reviewCategory(CleanupCategoryKind kind) { setSheetMode(CleanupSheetMode::cleanup(kind)); }

void MainWindowView::setSheetMode(const std::optional<CleanupSheetMode>& mode)
{
    // A mode with the same id as the open sheet only replaces the stored mode and leaves the
    // dialog up. A closed sheet is presented again even for the same id.
    const bool sameSheet = mode && sheetMode_ && mode->id() == sheetMode_->id() && sheet_;
    sheetMode_ = mode;
    if (sameSheet)
        return;
    closeSheet();
    if (sheetMode_)
        presentSheet();
}

void MainWindowView::presentSheet()
{
    QDialog* dialog = DetailRouter::makeCleanupSheet(*sheetMode_, environment_, this);
    dialog->setLocale(environment_.localization.language().locale());
    // The handler acts only if the finished dialog is still the current sheet. A late signal from
    // a replaced one would otherwise clear the new sheet's mode and close it.
    QPointer<QDialog> guard(dialog);
    connect(dialog, &QDialog::finished, this, [this, guard] {
        if (guard && guard == sheet_) {
            sheetMode_.reset();
            closeSheet();
        }
    });
    sheet_ = dialog;
    if (!scrim_)
        scrim_ = new SheetScrim(this);
    scrim_->present();
    // Centred over the dimmed window, whatever the window system would choose.
    const QPoint offset((width() - dialog->width()) / 2, std::max(0, (height() - dialog->height()) / 2));
    // The offset is in window coordinates while a dialog is placed in screen ones. For a 960 by
    // 620 window and a 600 by 700 dialog it is (180, 0): the -40 is raised to 0, so the dialog's
    // top never starts above the window's.
    dialog->move(mapToGlobal(offset));
    dialog->show();
}

void MainWindowView::closeSheet()
{
    if (!sheet_)
        return;
    QDialog* dialog = sheet_;
    // Cleared before the dialog is hidden, so a finished signal from here on no longer matches the
    // current sheet. The deletion is deferred because this also runs inside the dialog's own
    // finished signal. sheetMode_ is left to the callers.
    sheet_ = nullptr;
    if (scrim_)
        scrim_->hide();
    dialog->hide();
    dialog->deleteLater();
}

void MainWindowView::activationRefresh()
{
    if (!environment_.windowVisibility.isVisible())
        return;
    CleanerStore& store = environment_.store;
    const CleanerServices& services = store.services();
    // Both detectors are optional functions; without one the store keeps the value it has.
    if (services.detectDeveloperEnvironment)
        store.setDeveloperEnvironment(services.detectDeveloperEnvironment(store.scanRoots()));
    if (services.fullDiskAccess)
        store.setFullDiskAccess(services.fullDiskAccess());
    store.refreshVolume();
    // The name is otherwise read only when the content is built, so a volume renamed meanwhile
    // shows its new name from here.
    if (header_)
        header_->setVolumeName(volumeName());
    store.refreshHardwareHealth(false);
    const bool trashSelected = selection_ == SidebarItem::category(CleanupCategoryKind::trash);
    const auto& categories = store.categories();
    const bool holdsTrash = std::any_of(categories.begin(), categories.end(),
                                        [](const auto& s) { return s.kind == CleanupCategoryKind::trash; });
    // The trash is read again only where its figures matter: after a scan, on its own page, or
    // when the store already lists it.
    if (store.hasScanned() || trashSelected || holdsTrash)
        store.refreshTrash(false);
}

DetailRouter::Navigation MainWindowView::navigation()
{
    // The callbacks capture this, so a screen must not call them after the window is gone. The
    // focused candidate is offered as a function, which gives a screen the current value and not
    // the one from its creation.
    DetailRouter::Navigation result;
    result.open = [this](CleanupCategoryKind kind, std::optional<QUuid> id) { open(kind, id); };
    result.reviewAll = [this] { reviewAll(); };
    result.reviewCategory = [this](CleanupCategoryKind kind) { reviewCategory(kind); };
    result.openSettings = [this] { setSelection(SidebarItem::settings(), !reduceMotion()); };
    result.requestSheet = [this](const CleanupSheetMode& mode) { setSheetMode(mode); };
    result.focusCandidateID = [this] { return focusCandidateID_; };
    result.setFocusCandidateID = [this](std::optional<QUuid> id) { focusCandidateID_ = id; };
    return result;
}
