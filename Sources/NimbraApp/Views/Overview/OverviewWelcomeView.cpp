/*
 * Builds the welcome page and keeps it in step with the store, the view's size and the
 * environment. refresh() rewrites texts, tint and button states from the store, while arrange()
 * rebuilds the page layout and shows either the scan section or the two columns of cards.
 * setFlags() runs both, and a resize runs arrange() only when the width class changes, otherwise
 * just applyGeometry(). The footer and the health card can be deleted and made again while the
 * page lives.
 */
#include "NimbraApp/Views/Overview/OverviewWelcomeView.h"

#include "NimbraApp/Platform/VolumeIdentityProbe.h"
#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Design/GlassPanel.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/PageScrollArea.h"
#include "NimbraApp/Views/Design/PrimaryGlassButton.h"
#include "NimbraApp/Views/Design/StaggeredAppearModifier.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Design/WarningsDisclosure.h"
#include "NimbraApp/Views/Design/CapsuleLabel.h"
#include "NimbraApp/Views/Overview/EditorialDriveEmblem.h"
#include "NimbraApp/Views/Overview/OverviewStyle.h"
#include "NimbraApp/Views/Overview/QuickAccessSafetyCard.h"
#include "NimbraApp/Views/Overview/ScanProgressCard.h"
#include "NimbraApp/Views/Overview/WelcomeCapacityFooter.h"

#include <QBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>

namespace {

constexpr int editorialPadding = 26;

// The look holds colours that are already resolved, so refresh() builds a new one each time.
// Contrast changes only the border.
CapsuleLabel::Look welcomeBadgeLook(const QColor& dot, bool contrast)
{
    CapsuleLabel::Look look;
    look.font = OverviewStyle::font(AppFont::TextStyle::caption2, QFont::DemiBold);
    look.text = ThemeSurface::secondaryText();
    look.fill = ThemeSurface::cardSubtleFill();
    look.border = contrast ? ThemeSurface::borderStrong() : ThemeSurface::border();
    look.horizontalPadding = 12;
    look.verticalPadding = 5;
    look.letterSpacing = 0.5;
    look.dot = dot;
    look.dotDiameter = 6;
    look.dotSpacing = 6;
    return look;
}

} // namespace

OverviewWelcomeView::OverviewWelcomeView(CleanerStore* store, OverviewSources sources, std::function<void()> onOpenApps,
                                         std::function<void()> onOpenSettings, QWidget* parent)
    : QWidget(parent), store_(store), sources_(std::move(sources)), onOpenApps_(std::move(onOpenApps)),
      onOpenSettings_(std::move(onOpenSettings))
{
    // After this block volumeIdentity is set, which the unchecked dereferences in the constructor,
    // refresh() and refreshFooter() rely on.
    if (!sources_.volumeIdentity) {
        const QString home = store_->services().home.path();
        sources_.volumeIdentity = home.isEmpty() ? VolumeIdentityProbe::probe() : VolumeIdentityProbe::probe(home);
    }
    page_ = new QWidget;
    scroll_ = pageScrollArea(page_, this); // the window's backdrop shows through
    auto* outer = OverviewStyle::column(this, 0);
    outer->addWidget(scroll_);

    scanSection_ = makeScanSection();
    editorial_ = makeEditorialCard();
    rightColumn_ = new QWidget(page_);
    auto* right = OverviewStyle::column(rightColumn_, 16);
    quickAccess_ = new QuickAccessSafetyCard(store_, *sources_.volumeIdentity, onOpenApps_, onOpenSettings_,
                                             rightColumn_);
    right->addWidget(quickAccess_);
    // The stretch keeps the cards at the top of the column; refreshHealthCard() later inserts its
    // card above the quick access card.
    right->addStretch(1);
    // The fade goes on the cards themselves: a fading container around them would hide the
    // buttons they hold, which carry effects of their own.
    StaggeredAppearModifier::apply(editorial_, 0);
    StaggeredAppearModifier::apply(quickAccess_, 1);

    // Progress goes straight to the scan card, without the full refresh() that the signals below
    // cause.
    connect(store_, &CleanerStore::scanProgressChanged, this, [this] { scanCard_->setProgress(store_->scanProgress()); });
    // The pointers in this list must share one type, so a signal with other parameters would need
    // its own connect. refresh() reads the whole state again and need not know which signal came.
    for (auto signal : {&CleanerStore::volumeChanged, &CleanerStore::lowDiskThresholdGBChanged, &CleanerStore::categoriesChanged,
                        &CleanerStore::developerEnvironmentChanged, &CleanerStore::showAllDeveloperModulesChanged,
                        &CleanerStore::isScanningChanged, &CleanerStore::isCleaningChanged})
        connect(store_, signal, this, &OverviewWelcomeView::refresh);
    // Both calls use the widgets made above, so they come last. arrange() also makes the first
    // health card, which needs rightColumn_ and its layout.
    refresh();
    arrange();
}

QWidget* OverviewWelcomeView::makeScanSection()
{
    auto* section = new QWidget(page_);
    auto* column = OverviewStyle::column(section, 12);
    scanCard_ = new ScanProgressCard(store_->scanProgress(), section);
    scanCard_->setMaximumWidth(static_cast<int>(OverviewWelcomeModel::scanCardMaxWidth));
    stop_ = new GlassPillButton(QString(), section);
    stop_->setSymbol(OverviewWelcomeModel::stopSymbol());
    stop_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period));
    connect(stop_, &QAbstractButton::clicked, this, [this] {
        // Without a scan task the click does nothing. Otherwise it only asks the task to cancel
        // and changes nothing on the page itself.
        if (store_ && store_->scanTask())
            store_->scanTask()->cancel();
    });
    // The card takes the width up to its maximum, centred.
    auto* centred = OverviewStyle::row(0);
    centred->addStretch(1);
    // Against side stretches of 1, a factor of 1000 gives the card nearly the whole row until it
    // reaches its maximum of 700. In a row 900 wide, about 100 then remains on each side.
    centred->addWidget(scanCard_, 1000);
    centred->addStretch(1);
    column->addLayout(centred);
    column->addWidget(stop_, 0, Qt::AlignHCenter);
    return section;
}

GlassPanel* OverviewWelcomeView::makeEditorialCard()
{
    auto* card = new GlassPanel(true, page_);
    auto* column = OverviewStyle::column(card, 16);
    column->setContentsMargins(editorialPadding, editorialPadding, editorialPadding, editorialPadding);
    emblem_ = new EditorialDriveEmblem(card);
    // This look is only a start: refresh() replaces it with the hero's tint and the current
    // contrast setting.
    badge_ = new CapsuleLabel(welcomeBadgeLook(ThemeSurface::accent(), false), card);
    auto* titles = OverviewStyle::column(8);
    title_ = OverviewStyle::label(card, AppFont::fontOfSize(30, QFont::Bold), ThemeSurface::primaryText(), true);
    subtitle_ = OverviewStyle::label(card, OverviewStyle::font(AppFont::TextStyle::subheadline), ThemeSurface::secondaryText(), true);
    subtitle_->setMaximumWidth(460);
    titles->addWidget(title_);
    // A row measures the subtitle's wrapped height at its capped width; a column would measure it
    // at the full width and squeeze the title above when the subtitle needs more lines.
    auto* subtitleRow = OverviewStyle::row(0);
    subtitleRow->addWidget(subtitle_, 1);
    // Takes the width left over once the subtitle reaches its cap, so the text stays at the
    // leading edge.
    subtitleRow->addStretch(0);
    titles->addLayout(subtitleRow);
    auto* buttons = OverviewStyle::row(12);
    // Both buttons start without a title, because refresh() sets it from the hero, the categories
    // and the language.
    primary_ = new PrimaryGlassButton(QString(), false, card);
    secondary_ = new GlassPillButton(QString(), card);
    connect(primary_, &QAbstractButton::clicked, this, [this] { store_->startScan(); });
    connect(secondary_, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a view made without this callback ignores the
        // click.
        if (onOpenSettings_)
            onOpenSettings_();
    });
    buttons->addWidget(primary_);
    buttons->addWidget(secondary_);
    buttons->addStretch(1);
    warnings_ = new WarningsDisclosure(QStringList(), card);
    column->addWidget(emblem_, 0, Qt::AlignLeft);
    column->addWidget(badge_, 0, Qt::AlignLeft);
    column->addLayout(titles);
    column->addLayout(buttons);
    column->addWidget(warnings_);
    // refreshFooter() appends the footer after this space, so spare height falls between the
    // warnings and the footer, and the footer sits at the bottom of the card.
    OverviewStyle::addFlexibleSpace(column, 16);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return card;
}

void OverviewWelcomeView::setFlags(const OverviewDashboardModel::WelcomeFlags& flags)
{
    // Unchanged flags stop here, since arrange() would throw away the page layout and build the
    // same one again.
    if (flags == flags_)
        return;
    flags_ = flags;
    refresh();
    arrange();
}

void OverviewWelcomeView::refresh()
{
    const AppLanguage language = OverviewStyle::language(this);
    // The list serves twice: whether it is empty decides the subtitle, and its contents decide the
    // secondary button's title.
    const std::vector<CleanupCategoryKind> developer = store_->visibleDeveloperCategories();
    const OverviewWelcomeModel::Hero hero = OverviewWelcomeModel::hero(flags_.isEmptyDone, flags_.isCancelledEmpty);
    const OverviewWelcomeModel::HeroTexts texts =
        OverviewWelcomeModel::heroTexts(hero, !developer.empty(), store_->volume(), *sources_.volumeIdentity, language);
    const QColor tint = OverviewStyle::color(texts.tint);
    emblem_->setEmblem(texts.emblemSymbol, tint);
    badge_->setLook(welcomeBadgeLook(tint, OverviewStyle::increasedContrast(this)));
    badge_->setText(texts.badge);
    title_->setFont(AppFont::fontOfSize(texts.titleIsLarge ? 30 : 28, QFont::Bold));
    title_->setText(texts.title);
    subtitle_->setText(texts.subtitle);
    primary_->setText(texts.primaryTitle);
    primary_->setSymbol(texts.primarySymbol);
    // A cleanup blocks a new scan as well. The connections to isScanningChanged and
    // isCleaningChanged bring the state back here when either one ends.
    primary_->setEnabled(!store_->isScanning() && !store_->isCleaning());
    // The new title can need another width, so the layout is told to ask for the size hint again.
    primary_->updateGeometry();
    secondary_->setText(OverviewWelcomeModel::secondaryTitle(developer, language));
    secondary_->updateGeometry();
    // The welcome hero hides any warnings the store holds; they show only with the complete and
    // stopped heroes.
    const QStringList warnings = hero == OverviewWelcomeModel::Hero::welcome ? QStringList() : store_->scanWarnings();
    warnings_->setWarnings(warnings);
    stop_->setText(OverviewWelcomeModel::stopTitle(language));
    stop_->updateGeometry();
    scanCard_->setProgress(store_->scanProgress());
    refreshFooter();
}

void OverviewWelcomeView::refreshFooter()
{
    // The footer lives only while the store has a volume snapshot. Deleting the widget also takes
    // it out of the card's layout, and the pointer must be cleared so that the next snapshot makes
    // a new footer instead of calling a deleted one.
    if (!store_->volume()) {
        delete footer_;
        footer_ = nullptr;
        return;
    }
    if (footer_ == nullptr) {
        footer_ = new WelcomeCapacityFooter(*store_->volume(), store_->isLowOnDisk(), *sources_.volumeIdentity, editorial_);
        editorial_->layout()->addWidget(footer_);
        return;
    }
    // An existing footer is updated in place, with the low-disk state passed again because it can
    // change along with the volume or the threshold.
    footer_->setVolume(*store_->volume(), store_->isLowOnDisk());
}

void OverviewWelcomeView::refreshHealthCard()
{
    if (!sources_.makeHardwareHealthCard)
        return;
    // The wide column shows the quick summary; the single column does not. Neither lists the apps.
    const OverviewDashboardModel::HealthCardOptions options{wide_, false, false};
    // The card survives an arrange() that leaves the options alone, such as one caused by new
    // flags. Changing between wide and single column alters the first option and makes a new card.
    if (healthCard_ != nullptr && healthOptions_ == options)
        return;
    delete healthCard_;
    healthCard_ = sources_.makeHardwareHealthCard(options, {});
    // The options are stored even when the factory returns null; the null check above then lets
    // the next call try again.
    healthOptions_ = options;
    if (healthCard_ != nullptr) {
        StaggeredAppearModifier::apply(healthCard_, 1);
        // Index 0 puts the card above quick access, and the insertion makes rightColumn_ its
        // parent. The cast relies on the constructor having given that widget a box layout.
        static_cast<QBoxLayout*>(rightColumn_->layout())->insertWidget(0, healthCard_);
    }
}

void OverviewWelcomeView::arrange()
{
    const bool initialScan = OverviewWelcomeModel::showsInitialScan(flags_.isInitialScan);
    // wide_ must be set before refreshHealthCard() and applyGeometry(), which both read it.
    wide_ = OverviewWelcomeModel::geometry(QSizeF(size())).wide;
    initialScanShown_ = initialScan;
    // A widget can hold only one layout, so the old one has to go before column() installs
    // another. Deleting a layout leaves its widgets alive as children of the page, ready to be
    // placed again.
    delete page_->layout();
    // The scroll area keeps the page at least as tall as the viewport.
    auto* page = OverviewStyle::column(page_, 16);
    page->setContentsMargins(22, 16, 22, 16);
    // The sections left out of the new layout are still children of the page, so they must be
    // hidden or they would stay drawn at their old place.
    scanSection_->setVisible(initialScan);
    editorial_->setVisible(!initialScan);
    rightColumn_->setVisible(!initialScan);
    if (initialScan) {
        // The scan card floats in the vertical middle of the viewport.
        OverviewStyle::addFlexibleSpace(page, 8);
        page->addWidget(scanSection_);
        OverviewStyle::addFlexibleSpace(page, 8);
    } else if (wide_) {
        refreshHealthCard();
        auto* columns = OverviewStyle::row(16);
        // Top alignment lets each column keep its own height instead of being stretched to the
        // taller one.
        columns->addWidget(editorial_, 1, Qt::AlignTop);
        columns->addWidget(rightColumn_, 0, Qt::AlignTop);
        page->addLayout(columns);
        page->addStretch(1);
    } else {
        refreshHealthCard();
        page->addWidget(editorial_);
        page->addWidget(rightColumn_);
        // Takes the spare height when the page is taller than its cards, so that they stay
        // together at the top.
        page->addStretch(1);
    }
    applyGeometry();
}

void OverviewWelcomeView::applyGeometry()
{
    const OverviewWelcomeModel::Geometry geometry = OverviewWelcomeModel::geometry(QSizeF(size()));
    if (wide_) {
        editorial_->setMinimumSize(360, static_cast<int>(geometry.leftCardMinHeight));
        // The fraction is cut off: a view 850 wide gives 348.5 and so a column of 348.
        // setFixedWidth() sets both the minimum and the maximum, which is why the other branch
        // resets both.
        rightColumn_->setFixedWidth(static_cast<int>(geometry.rightColumnWidth));
    } else {
        editorial_->setMinimumSize(0, 0);
        rightColumn_->setMinimumWidth(0);
        // QWIDGETSIZE_MAX is Qt's value for no maximum; without it the column would keep its fixed
        // width after the change to a single column.
        rightColumn_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void OverviewWelcomeView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Going from 830 to 810 crosses the limit of 820 and rebuilds the layout; going from 900 to
    // 830 only updates the sizes.
    if (OverviewWelcomeModel::geometry(QSizeF(size())).wide != wide_)
        arrange();
    else
        applyGeometry();
}

// This and the next two getters read the widgets, so they return what the last refresh() put on
// the page.
QString OverviewWelcomeView::badgeText() const { return badge_->text(); }

QString OverviewWelcomeView::titleText() const { return title_->text(); }

QString OverviewWelcomeView::subtitleText() const { return subtitle_->text(); }

bool OverviewWelcomeView::event(QEvent* event)
{
    // A change of language or contrast reaches the page through here, as the store sends no signal
    // for it. The event still goes on to QWidget afterwards.
    if (OverviewStyle::environmentMayHaveChanged(event))
        refresh();
    return QWidget::event(event);
}
