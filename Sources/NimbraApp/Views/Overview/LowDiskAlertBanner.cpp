/*
 * Builds the low-disk callout and keeps its contents and its visibility on two separate paths. For
 * the contents, store signals lead to refresh(), which lets current() turn the store's state into
 * a DashboardBannerModel::LowDisk, then writes the texts, shows the buttons the model lists and
 * refits the body. For the visibility, setConditionHolds(), dismiss() and a volume change set
 * conditionHolds_ or dismissed_ and call applyVisibility(), which shows the banner only while the
 * condition holds and it is not dismissed.
 */
#include "NimbraApp/Views/Overview/LowDiskAlertBanner.h"

#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/PlainButton.h"
#include "NimbraApp/Views/Design/PrimaryGlassButton.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Overview/FittingArrangement.h"
#include "NimbraApp/Views/Overview/OverviewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Collects the ids afresh from the store on each call; current() hands them to presetApplied()
// together with the selected ids.
QSet<QUuid> safeIDs(const CleanerStore& store)
{
    QSet<QUuid> ids;
    for (const CleanupCandidate& candidate : store.allCandidates())
        if (candidate.safety == SafetyLevel::safe)
            ids.insert(candidate.id);
    return ids;
}

// A null model means that the banner does not offer this action now: the button is hidden and
// keeps its old title and enabled state until a model for it returns.
void apply(QAbstractButton* button, const DashboardBannerModel::ActionButton* model)
{
    button->setVisible(model != nullptr);
    if (model == nullptr)
        return;
    button->setText(model->title);
    button->setEnabled(model->enabled);
    button->updateGeometry();
}

} // namespace

LowDiskAlertBanner::LowDiskAlertBanner(CleanerStore* store, std::function<void()> onReview, QWidget* parent)
    : CalloutBox(ThemeSurface::caution(), 0.08, parent), store_(store), onReview_(std::move(onReview))
{
    auto* content = new QWidget;
    auto* line = OverviewStyle::row(content, 12);
    line->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), ThemeSurface::caution(),
                                   AppFont::pixelSize(AppFont::TextStyle::title3) + 2, content),
                    0, Qt::AlignTop);
    // Message and buttons must exist before makeBody(), which moves both into the body; until then
    // they have no parent.
    makeMessage();
    makeButtons();
    line->addWidget(makeBody(content), 1);
    line->addWidget(makeDismiss(content), 0, Qt::AlignTop);
    setContent(content);

    // The braced list deduces a single type, so a signal with a different signature needs a
    // connect call of its own.
    for (auto signal : {&CleanerStore::hasScannedChanged, &CleanerStore::isScanningChanged, &CleanerStore::isCleaningChanged,
                        &CleanerStore::selectedCandidateIDsChanged, &CleanerStore::categoriesChanged,
                        &CleanerStore::lowDiskThresholdGBChanged})
        connect(store_, signal, this, &LowDiskAlertBanner::refresh);
    // A new volume reading ends the dismissal, so the banner comes back if the condition still
    // holds. refresh() leaves visibility alone, hence the separate call to applyVisibility().
    connect(store_, &CleanerStore::volumeChanged, this, [this] {
        dismissed_ = false;
        refresh();
        applyVisibility();
    });
    refresh();
    applyVisibility();
}

void LowDiskAlertBanner::makeMessage()
{
    message_ = new QWidget;
    auto* texts = OverviewStyle::column(message_, 2);
    title_ = OverviewStyle::label(message_, OverviewStyle::font(AppFont::TextStyle::headline), ThemeSurface::primaryText());
    subtitle_ = OverviewStyle::label(message_, OverviewStyle::font(AppFont::TextStyle::subheadline), ThemeSurface::secondaryText(), true);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
}

void LowDiskAlertBanner::makeButtons()
{
    buttons_ = new QWidget;
    auto* buttonRow = OverviewStyle::row(buttons_, 8);
    scanNow_ = new PrimaryGlassButton(QString(), false, buttons_);
    preset_ = new PrimaryGlassButton(QString(), false, buttons_);
    review_ = new GlassPillButton(QString(), buttons_);
    buttonRow->addWidget(scanNow_);
    buttonRow->addWidget(preset_);
    buttonRow->addWidget(review_);
    connect(scanNow_, &QAbstractButton::clicked, this, [this] { store_->startScan(); });
    connect(preset_, &QAbstractButton::clicked, this, [this] { store_->selectSafeCleanupPreset(); });
    connect(review_, &QAbstractButton::clicked, this, [this] {
        if (onReview_)
            onReview_();
    });
}

// The message and the buttons on one line when they fit at their ideal widths, else stacked.
FittingArrangement* LowDiskAlertBanner::makeBody(QWidget* parent)
{
    body_ = new FittingArrangement(
        [this](QWidget* host) {
            // Unwrapped here, so that the subtitle keeps the single line whose width the test
            // below measures; the narrow arrangement turns wrapping on again.
            subtitle_->setWordWrap(false);
            auto* wide = OverviewStyle::row(host, 12);
            wide->addWidget(message_);
            OverviewStyle::addFlexibleSpace(wide, 8);
            wide->addWidget(buttons_);
        },
        [this](QWidget* host) {
            subtitle_->setWordWrap(true);
            auto* narrow = OverviewStyle::column(host, 8);
            narrow->addWidget(message_);
            narrow->addWidget(buttons_, 0, Qt::AlignLeft);
        },
        [this](int width) {
            // The subtitle is measured from its text because the size hint of a wrapping label
            // need not be its one-line width. The 12, 8 and 12 repeat the numbers given to row()
            // and addFlexibleSpace() above and must change with them. With a title of 300, a
            // subtitle of 420 and buttons of 200, one line needs 420 + 12 + 8 + 12 + 200 = 652.
            const int messageWidth =
                std::max(title_->sizeHint().width(), QFontMetrics(subtitle_->font()).horizontalAdvance(subtitle_->text()));
            return messageWidth + 12 + 8 + 12 + buttons_->sizeHint().width() <= width;
        },
        parent);
    // FittingArrangement compares the hints of its direct children only, so both must be parented
    // to it before the first refit() for later size changes to be noticed.
    message_->setParent(body_);
    buttons_->setParent(body_);
    return body_;
}

PlainButton* LowDiskAlertBanner::makeDismiss(QWidget* parent)
{
    dismiss_ = new PlainButton(parent);
    dismiss_->setContent(new SymbolView(QStringLiteral("xmark"), ThemeSurface::secondaryText(), 12));
    dismiss_->layout()->setAlignment(Qt::AlignCenter);
    dismiss_->setFixedSize(24, 24);
    connect(dismiss_, &QAbstractButton::clicked, this, &LowDiskAlertBanner::dismiss);
    return dismiss_;
}

DashboardBannerModel::LowDisk LowDiskAlertBanner::current() const
{
    DashboardBannerModel::LowDiskInputs in;
    // Without a volume snapshot the model is given 0 free bytes. This affects the contents only;
    // whether the banner shows is decided by setConditionHolds().
    in.freeBytes = store_->volume() ? store_->volume()->freeBytes : 0;
    in.thresholdGB = store_->lowDiskThresholdGB();
    in.hasScanned = store_->hasScanned();
    in.isScanning = store_->isScanning();
    in.isCleaning = store_->isCleaning();
    in.safeBytes = store_->safeReclaimableBytes();
    in.selectedBytes = store_->selectedBytes();
    in.presetApplied = DashboardBannerModel::presetApplied(store_->hasScanned(), store_->selectedCandidateIDs(), safeIDs(*store_));
    in.canExecuteCleanup = store_->canExecuteCleanup(std::nullopt);
    return DashboardBannerModel::lowDisk(in, OverviewStyle::language(this));
}

void LowDiskAlertBanner::refresh()
{
    const DashboardBannerModel::LowDisk banner = current();
    title_->setText(banner.title);
    subtitle_->setText(banner.subtitle);
    message_->setAccessibleName(banner.title + QLatin1Char(' ') + banner.subtitle);
    // The result points into banner.buttons and is valid only while banner lives; an action that
    // is not listed gives null, which hides its button.
    auto find = [&](DashboardBannerModel::LowDiskAction action) -> const DashboardBannerModel::ActionButton* {
        for (const auto& button : banner.buttons)
            if (button.action == action)
                return &button;
        return nullptr;
    };
    apply(scanNow_, find(DashboardBannerModel::LowDiskAction::scanNow));
    apply(preset_, find(DashboardBannerModel::LowDiskAction::selectSafeCleanup));
    apply(review_, find(DashboardBannerModel::LowDiskAction::review));
    const QString label = DashboardBannerModel::dismissLabel(OverviewStyle::language(this));
    dismiss_->setAccessibleName(label);
    dismiss_->setToolTip(label);
    // Comes last because the width test measures the texts and the buttons as they are now; an
    // earlier call would choose the arrangement for the old ones.
    body_->refit();
}

// Repeated calls with true keep a dismissal. A false in between clears it, so the next true shows
// the banner again.
void LowDiskAlertBanner::setConditionHolds(bool holds)
{
    if (!holds)
        dismissed_ = false;
    conditionHolds_ = holds;
    applyVisibility();
}

void LowDiskAlertBanner::dismiss()
{
    dismissed_ = true;
    applyVisibility();
}

void LowDiskAlertBanner::applyVisibility() { setVisible(conditionHolds_ && !dismissed_); }

QString LowDiskAlertBanner::titleText() const { return title_->text(); }

QString LowDiskAlertBanner::subtitleText() const { return subtitle_->text(); }

bool LowDiskAlertBanner::bodyOnOneLine() const { return body_->isWide(); }

bool LowDiskAlertBanner::event(QEvent* event)
{
    // New texts can have other widths, so refresh() also lets the body choose its arrangement
    // again.
    if (OverviewStyle::environmentMayHaveChanged(event))
        refresh();
    return CalloutBox::event(event);
}
