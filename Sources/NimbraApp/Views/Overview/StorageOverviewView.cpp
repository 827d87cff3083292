/*
 * Builds the breakdown card and the chart card once, then keeps their contents in step with the
 * store. The constructor creates the fixed widgets before it connects the signals and calls
 * refresh(), which writes to all of them. refresh() stores the shares in entries_ and elsewhere_,
 * feeds the ring and the bars, then runs the legend, pill and button steps. A change of selection,
 * scanning or cleaning runs the button step alone, and a hover change the legend step alone. Two
 * FittingArrangement widgets switch between a one-line and a stacked layout by the width at hand.
 */
#include "NimbraApp/Views/Overview/StorageOverviewView.h"

#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Design/CardSurface.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/PrimaryGlassButton.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Design/CapsuleLabel.h"
#include "NimbraApp/Views/Design/DividerLine.h"
#include "NimbraApp/Views/Overview/DonutRingView.h"
#include "NimbraApp/Views/Overview/FittingArrangement.h"
#include "NimbraApp/Views/Overview/HoveredCategoryState.h"
#include "NimbraApp/Views/Overview/OverviewStyle.h"
#include "NimbraApp/Views/Overview/SafeCautionChartCard.h"
#include "NimbraApp/Views/Overview/StorageLegendRow.h"
#include "NimbraApp/Views/Overview/StorageOverviewModel.h"

#include <QBoxLayout>
#include <QLabel>

namespace {

CapsuleLabel::Look countBadgeLook()
{
    CapsuleLabel::Look look;
    look.font = OverviewStyle::font(AppFont::TextStyle::caption, QFont::Medium);
    look.text = ThemeSurface::tertiaryText();
    look.fill = ThemeSurface::cardSubtleFill();
    look.border = ThemeSurface::border();
    look.horizontalPadding = 8;
    look.verticalPadding = 3;
    return look;
}

// The model gives colours as ColorChoice values, and OverviewStyle::color() turns them into
// paintable ones each time a pill is built. refreshPills() builds the pills anew, so a changed
// appearance reaches them with the next refresh.
CapsuleLabel::Look storagePillLook(const StorageOverviewModel::SafetyPill& pill)
{
    CapsuleLabel::Look look;
    look.font = OverviewStyle::font(AppFont::TextStyle::caption2, QFont::DemiBold);
    look.text = OverviewStyle::color(pill.foreground);
    look.fill = OverviewStyle::color(pill.fill);
    look.border = OverviewStyle::color(pill.outline);
    look.horizontalPadding = 8;
    look.verticalPadding = 4;
    look.dot = OverviewStyle::color(pill.dot);
    look.dotDiameter = 6;
    look.dotSpacing = 5;
    return look;
}

// takeAt(0) hands over the first item and moves the others up, so the loop ends once the layout is
// empty. Deleting a layout item leaves its widget alive, hence the two deletes, and the widget
// goes first because it is reached through the item. An item without a widget gives null, and
// deleting null does nothing.
void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

// hovered_ is created in the initializer list because the donut, made inside
// makeBreakdownContent(), and the chart both take the pointer. Sharing one object is what lets a
// hover in one of them show in the others.
StorageOverviewView::StorageOverviewView(CleanerStore* store, VolumeIdentity identity, bool isWide, OpenCategory onOpen,
                                         std::function<void()> onReview, QWidget* parent)
    : QWidget(parent), store_(store), onOpen_(std::move(onOpen)), onReview_(std::move(onReview)), wide_(isWide),
      hovered_(new HoveredCategoryState(this))
{
    layout_ = new QBoxLayout(isWide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(16);
    breakdown_ = new CardSurface(isWide, this);
    breakdown_->setContentStretches(true);
    breakdown_->setContent(makeBreakdownContent());
    // Calling an empty std::function throws, so the chart gets a wrapper that does nothing when no
    // callback was given.
    const OpenCategory open = [this](CleanupCategoryKind kind) {
        if (onOpen_)
            onOpen_(kind);
    };
    chart_ = new SafeCautionChartCard(store, std::move(identity), hovered_, open, isWide, this);
    layout_->addWidget(breakdown_, 1);
    layout_->addWidget(chart_, 1);
    // Fixed holds the view to the height of its size hint, so spare height in the parent's layout
    // does not stretch the cards, while the width may grow or shrink.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    connect(store_, &CleanerStore::categoriesChanged, this, &StorageOverviewView::refresh);
    connect(store_, &CleanerStore::selectedCandidateIDsChanged, this, &StorageOverviewView::refreshButtons);
    connect(store_, &CleanerStore::isScanningChanged, this, &StorageOverviewView::refreshButtons);
    connect(store_, &CleanerStore::isCleaningChanged, this, &StorageOverviewView::refreshButtons);
    connect(hovered_, &HoveredCategoryState::changed, this, &StorageOverviewView::refreshLegend);
    refresh();
}

// Besides returning the card's content, this sets the member pointers that the refresh steps write
// to, either here or through the two helpers below. It runs once, from the constructor; a second
// call would point the members at a second set of widgets.
QWidget* StorageOverviewView::makeBreakdownContent()
{
    auto* content = new QWidget;
    breakdownColumn_ = OverviewStyle::column(content, 12);
    auto* header = OverviewStyle::row(8);
    title_ = OverviewStyle::label(content, OverviewStyle::font(AppFont::TextStyle::headline), ThemeSurface::primaryText());
    countBadge_ = new CapsuleLabel(countBadgeLook(), content);
    header->addWidget(title_);
    OverviewStyle::addFlexibleSpace(header, 8);
    header->addWidget(countBadge_);
    breakdownColumn_->addLayout(header);
    breakdownColumn_->addWidget(makeDonutAndLegend(content));
    // Pushes the divider and the bottom bar to the foot of a stretched card.
    breakdownColumn_->addStretch(1);
    breakdownColumn_->addWidget(new DividerLine(false, content));
    breakdownColumn_->addWidget(makeBottomBar(content));
    return content;
}

// Both builders place the same donut and legend, so switching layouts moves the widgets and keeps
// their state. They capture this and read donut_ and legend_ only when run. The legend goes beside
// the donut from a width of 156 + 16 + 190 = 362; at 361 it goes below.
QWidget* StorageOverviewView::makeDonutAndLegend(QWidget* parent)
{
    donutAndLegend_ = new FittingArrangement(
        [this](QWidget* host) {
            auto* line = OverviewStyle::row(host, 16);
            line->addWidget(donut_, 0, Qt::AlignVCenter);
            line->addWidget(legend_, 1, Qt::AlignVCenter);
        },
        [this](QWidget* host) {
            auto* stack = OverviewStyle::column(host, 12);
            stack->addWidget(donut_, 0, Qt::AlignHCenter);
            stack->addWidget(legend_);
        },
        [](int width) { return StorageOverviewModel::legendFitsBesideDonut(width); }, parent);
    donut_ = new DonutRingView(hovered_, [this](CleanupCategoryKind kind) { onOpen_(kind); }, donutAndLegend_);
    donut_->setFixedSize(static_cast<int>(StorageOverviewModel::donutSide), static_cast<int>(StorageOverviewModel::donutSide));
    legend_ = new QWidget(donutAndLegend_);
    legend_->setMinimumWidth(static_cast<int>(StorageOverviewModel::legendMinimumWidth));
    legendLayout_ = OverviewStyle::column(legend_, 4);
    // Has to follow the creation of donut_ and legend_, since the builder it may run adds both to
    // a layout.
    donutAndLegend_->refit();
    return donutAndLegend_;
}

// The pills and buttons go on one line if their widths plus 24 fit: pills of 150 and buttons of
// 200 need 374. No refit happens here, as there are no pills or button titles to measure yet;
// refreshPills() and refreshButtons() each refit once they have set theirs.
QWidget* StorageOverviewView::makeBottomBar(QWidget* parent)
{
    pills_ = new QWidget;
    pillsLayout_ = OverviewStyle::row(pills_, 8);
    buttons_ = new QWidget;
    auto* buttonsLayout = OverviewStyle::row(buttons_, 8);
    selectSafe_ = new GlassPillButton(QString(), buttons_);
    review_ = new PrimaryGlassButton(QString(), false, buttons_);
    review_->setSymbol(QStringLiteral("sparkles"));
    review_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    buttonsLayout->addWidget(selectSafe_);
    buttonsLayout->addWidget(review_);
    connect(selectSafe_, &QAbstractButton::clicked, this, [this] { store_->selectSafeCleanupPreset(); });
    connect(review_, &QAbstractButton::clicked, this, [this] {
        if (onReview_)
            onReview_();
    });
    bottomBar_ = new FittingArrangement(
        [this](QWidget* host) {
            auto* line = OverviewStyle::row(host, 8);
            line->addWidget(pills_);
            OverviewStyle::addFlexibleSpace(line, 8);
            line->addWidget(buttons_);
        },
        [this](QWidget* host) {
            auto* stack = OverviewStyle::column(host, 8);
            stack->addWidget(pills_, 0, Qt::AlignLeft);
            auto* trailing = OverviewStyle::row(8);
            trailing->addStretch(1);
            trailing->addWidget(buttons_);
            stack->addLayout(trailing);
        },
        [this](int width) { return pills_->sizeHint().width() + 8 + 8 + 8 + buttons_->sizeHint().width() <= width; }, parent);
    // The two groups were made before the bar existed, so they get their parent here, and with it
    // an owner that deletes them.
    pills_->setParent(bottomBar_);
    buttons_->setParent(bottomBar_);
    return bottomBar_;
}

// Turns the existing layout round instead of building a new one, so the cards keep their entries,
// rows and hover. The cards fill the height only side by side, where they share one row.
void StorageOverviewView::setWide(bool wide)
{
    if (wide == wide_)
        return;
    wide_ = wide;
    layout_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    breakdown_->setFillsHeight(wide);
    chart_->setFillsHeight(wide);
}

void StorageOverviewView::refresh()
{
    // The ring, its legend and the bars count each file once, so that they add up to the figure in
    // the ring's hole: a file two categories offer counts in the first, and the legend says so.
    const std::vector<CategoryChartEntry> ownFigures = StorageOverviewModel::entries(store_->categories());
    // Say one category offers 100 bytes and a later one 30, all in files the first offers too. The
    // shares are then 100 and 0, the ring draws one entry around a total of 100, and the badge
    // still says 2, because it counts ownFigures.
    StorageOverviewModel::DistinctShares shares = StorageOverviewModel::distinctEntries(store_->categories(), store_->fileOverlaps());
    // Both members must be set before refreshLegend() runs. They also serve the later hover
    // changes, which rebuild the legend from them without asking the store again.
    entries_ = std::move(shares.entries);
    elsewhere_ = std::move(shares.elsewhere);
    const AppLanguage language = OverviewStyle::language(this);
    title_->setText(StorageOverviewModel::title(language));
    countBadge_->setText(StorageOverviewModel::categoryBadge(ownFigures.size(), language));
    const std::vector<CategoryChartEntry> drawn = StorageOverviewModel::ringEntries(entries_);
    // The total is taken over entries_, yet it equals the sum of the drawn ones, as the entries
    // left out hold 0 bytes.
    donut_->setEntries(drawn, StorageOverviewModel::total(entries_));
    chart_->setEntries(drawn, StorageOverviewModel::scaleMaxBytes(drawn));
    refreshLegend();
    refreshPills();
    refreshButtons();
}

// Returns the category's existing row or makes one, so a row lives as long as its category stays
// in the legend. This matters for hovering: a row's hoverChanged leads through hovered_ back to
// refreshLegend(), and making new rows there would delete the one that is still sending its
// signal.
StorageLegendRow* StorageOverviewView::legendRowFor(CleanupCategoryKind kind)
{
    if (const auto found = legendRows_.find(kind); found != legendRows_.end())
        return found->second;
    auto* row = new StorageLegendRow(legend_);
    connect(row, &QAbstractButton::clicked, this, [this, kind] { onOpen_(kind); });
    connect(row, &PlainButton::hoverChanged, this, [this, kind](bool entered) {
        if (entered)
            hovered_->set(kind);
        else
            hovered_->leave(kind);
    });
    legendRows_[kind] = row;
    return row;
}

void StorageOverviewView::refreshLegend()
{
    const auto rows = StorageOverviewModel::legendRows(entries_, hovered_->value(), OverviewStyle::increasedContrast(this),
                                                       OverviewStyle::language(this), OverviewStyle::categoryNames(), elsewhere_);
    std::map<CleanupCategoryKind, StorageLegendRow*> kept;
    // Each row is taken out and put back at its index, which sorts the layout in place. From A, B
    // to the new order B, A: B moves to 0, giving B, A, and A is then put back at 1. Rows no
    // longer wanted drift to the end.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        StorageLegendRow* row = legendRowFor(rows[i].kind);
        row->setRow(rows[i]);
        legendLayout_->removeWidget(row);
        legendLayout_->insertWidget(static_cast<int>(i), row);
        kept[rows[i].kind] = row;
    }
    // legendRows_ still holds the old rows along with the new ones, so whatever is not in kept has
    // lost its category. Deleting a row also takes it out of the layout, and the map is replaced
    // straight after, before anyone can read the dead pointers.
    for (const auto& [kind, row] : legendRows_)
        if (kept.count(kind) == 0)
            delete row;
    legendRows_ = std::move(kept);
}

// The number of pills varies with the bytes that need review, so they are made afresh instead of
// updated. Their width may differ afterwards, hence the refit.
void StorageOverviewView::refreshPills()
{
    clearLayout(pillsLayout_);
    for (const StorageOverviewModel::SafetyPill& pill :
         StorageOverviewModel::safetyPills(store_->safeReclaimableBytes(), store_->totalReclaimableBytes(), OverviewStyle::language(this))) {
        auto* label = new CapsuleLabel(storagePillLook(pill), pills_);
        label->setText(pill.text);
        pillsLayout_->addWidget(label);
    }
    bottomBar_->refit();
}

void StorageOverviewView::refreshButtons()
{
    const AppLanguage language = OverviewStyle::language(this);
    selectSafe_->setText(StorageOverviewModel::selectSafeTitle(language));
    selectSafe_->setEnabled(
        StorageOverviewModel::selectSafeEnabled(store_->isScanning(), store_->isCleaning(), store_->safeReclaimableBytes()));
    // One answer decides both the title and the enabled state, so the button shows a byte count
    // exactly when it can be pressed.
    const bool canClean = store_->canExecuteCleanup(std::nullopt);
    review_->setText(StorageOverviewModel::cleanTitle(canClean, store_->executableBytes(std::nullopt), language));
    review_->setEnabled(canClean);
    // Marks the cached size of the buttons' layout as outdated. refit() measures buttons_ by its
    // size hint, which could otherwise still be that of the old titles.
    selectSafe_->updateGeometry();
    review_->updateGeometry();
    bottomBar_->refit();
}

// Reads the layout rather than legendRows_, because the map is sorted by category and only the
// layout has the order on screen.
std::vector<StorageLegendRow*> StorageOverviewView::legendRows() const
{
    std::vector<StorageLegendRow*> ordered;
    for (int i = 0; i < legendLayout_->count(); ++i)
        if (auto* row = qobject_cast<StorageLegendRow*>(legendLayout_->itemAt(i)->widget()))
            ordered.push_back(row);
    return ordered;
}

std::vector<QWidget*> StorageOverviewView::cards() const { return {breakdown_, chart_}; }

QString StorageOverviewView::categoryBadgeText() const { return countBadge_->text(); }

QStringList StorageOverviewView::pillTexts() const
{
    QStringList texts;
    for (int i = 0; i < pillsLayout_->count(); ++i)
        if (auto* pill = qobject_cast<CapsuleLabel*>(pillsLayout_->itemAt(i)->widget()))
            texts.append(pill->text());
    return texts;
}

bool StorageOverviewView::donutBesideLegend() const { return donutAndLegend_->isWide(); }

bool StorageOverviewView::bottomBarOnOneLine() const { return bottomBar_->isWide(); }

// Language and contrast are read during a refresh and not stored, so running it again is enough to
// apply a change. The event still goes on to QWidget.
bool StorageOverviewView::event(QEvent* event)
{
    if (OverviewStyle::environmentMayHaveChanged(event))
        refresh();
    return QWidget::event(event);
}
