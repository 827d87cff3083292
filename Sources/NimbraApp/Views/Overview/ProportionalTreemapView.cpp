/*
 * Puts a header above two widgets that share one place: the treemap canvas and an empty-state
 * placeholder. Whether the store has a treemap root decides which is visible, checked at
 * construction and on each treemapRootChanged. Heights and texts come from
 * ProportionalTreemapModel and are refreshed separately, since the first depend on the fill
 * setting and the second on the language.
 */
#include "NimbraApp/Views/Overview/ProportionalTreemapView.h"

#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Design/EmptyContentView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Overview/OverviewStyle.h"

#include <QBoxLayout>
#include <QLabel>

namespace {

// Turns a model frame into Qt limits. Without a maximum the widget expands freely, QWIDGETSIZE_MAX
// being Qt's value for no limit; with one, minimum and maximum meet, for example at 280 for the
// map. The ideal height is not used here.
void applyFrame(QWidget* widget, const ProportionalTreemapModel::Frame& frame)
{
    widget->setMinimumHeight(static_cast<int>(frame.minHeight));
    widget->setMaximumHeight(frame.maxHeight ? static_cast<int>(*frame.maxHeight) : QWIDGETSIZE_MAX);
    widget->setSizePolicy(QSizePolicy::Expanding, frame.maxHeight ? QSizePolicy::Fixed : QSizePolicy::Expanding);
}

} // namespace

ProportionalTreemapView::ProportionalTreemapView(CleanerStore* store, bool fillsAvailableHeight, TreemapCanvas::Open onOpen,
                                                 QWidget* parent)
    : CardSurface(fillsAvailableHeight, parent), store_(store), fills_(fillsAvailableHeight)
{
    setContentStretches(true);
    auto* content = new QWidget;
    auto* column = OverviewStyle::column(content, 12);
    auto* header = OverviewStyle::row(8);
    title_ = OverviewStyle::label(content, OverviewStyle::font(AppFont::TextStyle::headline), ThemeSurface::primaryText());
    note_ = OverviewStyle::label(content, OverviewStyle::font(AppFont::TextStyle::caption, QFont::Medium), ThemeSurface::tertiaryText());
    header->addWidget(title_, 0, Qt::AlignBaseline);
    OverviewStyle::addFlexibleSpace(header, 8);
    header->addWidget(note_, 0, Qt::AlignBaseline);
    column->addLayout(header);
    canvas_ = new TreemapCanvas(store, std::move(onOpen), content);
    empty_ = new EmptyContentView(ProportionalTreemapModel::emptySymbol(), content);
    // Both get the same stretch, but a box layout skips hidden widgets, so the visible one takes
    // all the space left under the header.
    column->addWidget(canvas_, 1);
    column->addWidget(empty_, 1);
    setContent(content);
    connect(store_, &CleanerStore::treemapRootChanged, this, &ProportionalTreemapView::refreshContent);
    applyFrames();
    refreshTexts();
    refreshContent();
}

void ProportionalTreemapView::setFillsAvailableHeight(bool fills)
{
    if (fills == fills_)
        return;
    fills_ = fills;
    // The card and its two inner widgets each hold their own height rule, so both must change
    // together.
    setFillsHeight(fills);
    applyFrames();
}

void ProportionalTreemapView::applyFrames()
{
    applyFrame(canvas_, ProportionalTreemapModel::mapFrame(fills_));
    applyFrame(empty_, ProportionalTreemapModel::emptyFrame(fills_));
}

// Also false once the store is gone, because the QPointer then reads as null.
bool ProportionalTreemapView::showsMap() const { return store_ && store_->treemapRoot().has_value(); }

void ProportionalTreemapView::refreshContent()
{
    const bool map = showsMap();
    empty_->setVisible(!map);
    canvas_->setVisible(map);
}

void ProportionalTreemapView::refreshTexts()
{
    const AppLanguage language = OverviewStyle::language(this);
    title_->setText(ProportionalTreemapModel::title(language));
    note_->setText(ProportionalTreemapModel::note(language));
    empty_->setTexts(ProportionalTreemapModel::emptyTitle(language), ProportionalTreemapModel::emptyDescription(language));
}

bool ProportionalTreemapView::event(QEvent* event)
{
    // The language is looked up from this widget, so the texts are set again when it may have
    // changed. The event still goes on to the base class.
    if (OverviewStyle::environmentMayHaveChanged(event))
        refreshTexts();
    return CardSurface::event(event);
}
