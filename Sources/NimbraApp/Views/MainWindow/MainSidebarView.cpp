/*
 * Builds the sidebar's rows from the store's state and keeps one shared highlight behind the
 * selected row. Store and language signals lead to refresh, which makes a list of entries and then
 * either updates the existing rows or rebuilds the column, when the developer kinds or the
 * language changed. Clicks go out as a signal and change nothing here; the highlight moves when
 * setSelection is called. The highlight is a child of the sidebar outside any layout, so
 * scrolling, resizing and row moves must each lead back to placePill.
 */
#include "NimbraApp/Views/MainWindow/MainSidebarView.h"

#include "NimbraApp/ViewModels/AppLocalization.h"
#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/AppMotion.h"
#include "NimbraApp/Views/Design/CategoryPalette.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/SlimScrollBar.h"
#include "NimbraApp/Views/Design/SurfaceEffect.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Uninstaller/UninstallerLook.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"

#include <QAbstractAnimation>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString middleDot = QStringLiteral(" \u00B7 ");

// A 1-point rule in the divider colour with 6 points of space above and below.
class SidebarDivider : public QWidget {
public:
    explicit SidebarDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(13); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 6, width(), 1), ThemeSurface::divider());
    }
};

// Used for the scroll area, its viewport and the column. The selection pill is stacked behind
// them, so a background filled by one of these would cover it. Both palette roles are cleared
// because a widget's fill can come from Window or, in item and scroll views, from Base.
void makeWidgetTransparent(QWidget* widget)
{
    widget->setAutoFillBackground(false);
    widget->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::transparent);
    palette.setColor(QPalette::Base, Qt::transparent);
    widget->setPalette(palette);
}

} // namespace

// The white pill of the selected row, shared by all rows so that it can glide between them.
class MainSidebarView::SelectionPill : public QWidget {
public:
    explicit SelectionPill(QWidget* parent) : QWidget(parent)
    {
        // The pill is decoration; clicks must never end on it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* effect = new SurfaceEffect(SurfaceShape::roundedRect(SidebarItemRow::cornerRadius), this);
        effect->setShadow(SurfacePainter::shadowColor(0.06), 5, {0, 2});
        setGraphicsEffect(effect);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SidebarItemRow::paintSelectedPill(painter, rect(), DesignEnvironment::of(this).accessibility.increaseContrast);
    }
};

const std::vector<CleanupCategoryKind>& MainSidebarView::cleanupKinds()
{
    // The order here is the display order, and rebuildColumn relies on the count to know how many
    // entries belong under the first heading.
    static const std::vector<CleanupCategoryKind> kinds = {
        CleanupCategoryKind::appCaches,     CleanupCategoryKind::appLogs,   CleanupCategoryKind::temporaryFiles,
        CleanupCategoryKind::oldInstallers, CleanupCategoryKind::largeFiles, CleanupCategoryKind::duplicateFiles,
        CleanupCategoryKind::trash,
    };
    return kinds;
}

MainSidebarView::MainSidebarView(CleanerStore& store, AppLocalization& localization, QWidget* parent)
    : QWidget(parent), store_(store), localization_(localization)
{
    setFixedWidth(sidebarWidth);
    setObjectName(QStringLiteral("sidebar"));

    // No layout holds the pill; placePill sets its geometry by hand in the sidebar's own
    // coordinates.
    pill_ = new SelectionPill(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 1, 0); // the trailing line
    layout->setSpacing(0);

    scrollArea_ = new QScrollArea(this);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A short window cannot hold every row: the slim bar then shows that the list goes on.
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    makeSlim(scrollArea_->verticalScrollBar());
    scrollArea_->setWidgetResizable(true);
    // Its rows take the keyboard; the area itself would be a stop that shows nothing and does nothing.
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    makeWidgetTransparent(scrollArea_);
    makeWidgetTransparent(scrollArea_->viewport());
    layout->addWidget(scrollArea_, 1);

    // This part lies outside the scroll area, so the divider and the Settings row stay in view
    // however far the list is scrolled. The stretch of 1 above gives the list the remaining
    // height.
    auto* bottom = new QWidget(this);
    bottomLayout_ = new QVBoxLayout(bottom);
    bottomLayout_->setContentsMargins(10, 0, 10, 14);
    bottomLayout_->setSpacing(4);
    layout->addWidget(bottom);

    // Scrolling moves the rows but not the pill, which is no child of the column, so it has to be
    // placed again at each step.
    connect(scrollArea_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placePill(false); });
    connect(scrollArea_->verticalScrollBar(), &QScrollBar::rangeChanged, this, &MainSidebarView::fitColumnMargin);
    for (auto signal : {&CleanerStore::categoriesChanged, &CleanerStore::selectedCandidateIDsChanged,
                        &CleanerStore::developerEnvironmentChanged, &CleanerStore::showAllDeveloperModulesChanged,
                        &CleanerStore::uninstallerChanged})
        connect(&store_, signal, this, &MainSidebarView::refresh);
    connect(&localization_, &AppLocalization::languageChanged, this, &MainSidebarView::refresh);
    // builtLanguage_ is still empty here, so this first call counts as a change of structure and
    // creates the rows.
    refresh();
}

// A kind without a summary and a kind whose total is zero both give none, so callers need no
// separate test for zero.
std::optional<std::int64_t> MainSidebarView::bytes(CleanupCategoryKind kind) const
{
    const auto& categories = store_.categories();
    const auto found = std::find_if(categories.begin(), categories.end(), [kind](const auto& s) { return s.kind == kind; });
    if (found == categories.end() || found->totalBytes() <= 0)
        return std::nullopt;
    return found->totalBytes();
}

// A selection takes precedence over the reclaimable size, and with neither the title stands alone.
// For "Trash" with 3 selected and a selectedSize of "1 GB", the tooltip is "Trash · 3 selected (1
// GB)" and the accessibility label "Trash, 3 selected, 1 GB". The label uses commas in place of
// the dot and brackets.
MainSidebarView::RowTexts MainSidebarView::rowTexts(const QString& title, int selectedCount, std::int64_t selectedBytes,
                                                    std::optional<std::int64_t> bytes, AppLanguage language,
                                                    const QString& selectedSize)
{
    const bool vi = language == AppLanguage::vietnamese;
    if (selectedCount >= 1) {
        const QString count = QString::number(selectedCount);
        const QString size = selectedSize.isEmpty() ? byteText(selectedBytes, language) : selectedSize;
        if (vi)
            return {title + middleDot + QStringLiteral("đã chọn ") + count + QStringLiteral(" (") + size + QStringLiteral(")"),
                    title + QStringLiteral(", đã chọn ") + count + QStringLiteral(", ") + size};
        return {title + middleDot + count + QStringLiteral(" selected (") + size + QStringLiteral(")"),
                title + QStringLiteral(", ") + count + QStringLiteral(" selected, ") + size};
    }
    if (bytes) {
        const QString size = byteText(*bytes, language);
        return {title + middleDot + size,
                vi ? title + QStringLiteral(", có thể thu hồi ") + size : title + QStringLiteral(", ") + size + QStringLiteral(" reclaimable")};
    }
    return {title, title};
}

bool MainSidebarView::isSelected(const SidebarItem& item) const
{
    return SidebarItem::resolved(selection_) == item;
}

// Fills in the parts shared by all rows, with the title serving as both tooltip and accessibility
// label. categoryEntry and applicationsEntry start from this and then replace those two texts with
// ones that carry figures.
MainSidebarView::Entry MainSidebarView::plainEntry(const SidebarItem& item, const QString& title, const QString& symbol,
                                                   bool showActiveDot, const QString& accessibilityID, AppLanguage language) const
{
    SidebarItemRow::Content content;
    content.title = title;
    content.symbol = symbol;
    content.isSelected = isSelected(item);
    content.showActiveDot = showActiveDot;
    content.helpText = title;
    content.accessibilityText = title;
    content.accessibilityID = accessibilityID;
    content.language = language;
    return {item, content};
}

MainSidebarView::Entry MainSidebarView::categoryEntry(CleanupCategoryKind kind, AppLanguage language) const
{
    Entry entry = plainEntry(SidebarItem::category(kind), CategoryPalette::title(kind, language),
                             QString::fromLatin1(CategoryPalette::entry(kind).symbol), false,
                             QStringLiteral("sidebar-category-") + rawValue(kind), language);
    auto& content = entry.content;
    // Two separate sources: the selected count and bytes come from the store's selection summary,
    // the reclaimable size from the category's scan total.
    const auto selected = store_.selectedSummary(kind);
    content.bytes = bytes(kind);
    content.selectedCount = selected.count;
    content.selectedBytes = selected.bytes;
    const RowTexts texts = rowTexts(content.title, selected.count, selected.bytes, content.bytes, language);
    content.helpText = texts.helpText;
    content.accessibilityText = texts.accessibilityText;
    return entry;
}

// The uninstaller's row: the size of what is ticked for removal (applications and orphaned
// leftovers together). It has no reclaimable size of its own, so it shows nothing while nothing is
// ticked; a count of installed applications would give the column a second meaning.
MainSidebarView::Entry MainSidebarView::applicationsEntry(AppLanguage language) const
{
    Entry entry = plainEntry(SidebarItem::category(CleanupCategoryKind::appUninstaller),
                             language.text(QStringLiteral("Applications"), QStringLiteral("Ứng dụng")),
                             QStringLiteral("square.grid.2x2"), false, QStringLiteral("sidebar-category-appUninstaller"), language);
    auto& content = entry.content;
    const std::size_t ticked = store_.batchSelectedApps().size();
    content.selectedBytes = store_.batchSelectedBundleBytes() + store_.selectedOrphanedBytes();
    // Applications and leftovers are added up: 2 ticked applications and 3 selected leftovers show
    // as 5. The size wording below depends on ticked alone, because leftovers do not wait for
    // application sizes.
    content.selectedCount = static_cast<int>(ticked + store_.selectedOrphanedItems().size());
    // Ticked applications add their sizes only once those are in.
    if (const AppSizesState sizes = store_.uninstaller().appSizes; ticked > 0 && sizes != AppSizesState::measured)
        content.selectedSizeText = UninstallerLook::appSizeText(content.selectedBytes, sizes, language);
    // No reclaimable size is passed, so with a count of zero the texts fall back to the bare
    // title.
    const RowTexts texts = rowTexts(content.title, content.selectedCount, content.selectedBytes, std::nullopt, language,
                                    content.selectedSizeText);
    content.helpText = texts.helpText;
    content.accessibilityText = texts.accessibilityText;
    return entry;
}

// The order is a contract with rebuildColumn, which walks the list by position: Overview, the
// cleanup kinds, the developer kinds, applications, Settings. With 2 developer kinds that is 1 + 7
// + 2 + 1 + 1 = 12 entries. The developer kinds are read from shownDeveloperKinds_, not from the
// store, so that member must be current before the call.
std::vector<MainSidebarView::Entry> MainSidebarView::makeEntries(AppLanguage language) const
{
    std::vector<Entry> entries;
    entries.push_back(plainEntry(SidebarItem::overview(), language.text(QStringLiteral("Overview"), QStringLiteral("Tổng quan")),
                                 QStringLiteral("chart.pie"), true, QStringLiteral("sidebar-overview"), language));
    for (const auto kind : cleanupKinds())
        entries.push_back(categoryEntry(kind, language));
    for (const auto kind : shownDeveloperKinds_)
        entries.push_back(categoryEntry(kind, language));
    entries.push_back(applicationsEntry(language));
    entries.push_back(plainEntry(SidebarItem::settings(), language.text(QStringLiteral("Settings"), QStringLiteral("Cài đặt")),
                                 QStringLiteral("gearshape"), false, QStringLiteral("sidebar-settings"), language));
    return entries;
}

// Rows are kept whenever possible and only get new content; they are replaced when the set or
// order of developer kinds differs or the headings need another language.
void MainSidebarView::refresh()
{
    const auto developerKinds = store_.visibleDeveloperCategories();
    const bool structureChanged = developerKinds != shownDeveloperKinds_ || builtLanguage_ != localization_.language();
    // Must come before makeEntries and fitWidth, which both read this member. The comparison above
    // needs its old value.
    shownDeveloperKinds_ = developerKinds;
    const auto entries = makeEntries(localization_.language());
    if (structureChanged) {
        builtLanguage_ = localization_.language();
        fitWidth();
        rebuildColumn(entries);
    } else {
        // With the structure unchanged, the last rebuild has already made a row for each of these
        // entries, so the lookup finds one.
        for (const auto& entry : entries)
            rows_.value(entry.item)->setContent(entry.content);
    }
    placePill(false);
}

// The label is created without a parent; the layout it is added to gives it to the column, which
// then deletes it.
QWidget* MainSidebarView::sectionLabel(const QString& text)
{
    auto* label = new QLabel(text);
    QFont font = AppFont::fontOfSize(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ThemeSurface::tertiaryText());
    label->setPalette(palette);
    label->setContentsMargins(10, 12, 10, 4);
    return label;
}

// Adds the row to the layout and registers it in rows_ for lookup and in order_ for items(). Since
// order_ grows with each call, rows must be added from top to bottom.
SidebarItemRow* MainSidebarView::addRow(QVBoxLayout* layout, const Entry& entry)
{
    auto* row = new SidebarItemRow(entry.content);
    // The shared pill draws the highlight; a row painting its own as well would show two while the
    // pill glides.
    row->setDrawsOwnSelection(false);
    // A copy for the lambda, because the entry belongs to a list that is gone by the time of a
    // click.
    const SidebarItem item = entry.item;
    connect(row, &QAbstractButton::clicked, this, [this, item] { Q_EMIT rowActivated(item); });
    layout->addWidget(row);
    rows_.insert(item, row);
    order_.push_back(item);
    return row;
}

void MainSidebarView::rebuildColumn(const std::vector<Entry>& entries)
{
    const AppLanguage language = localization_.language();
    // The old rows are deleted further down. Forgetting them first means that a lookup during the
    // rebuild cannot return a row that is about to go.
    rows_.clear();
    order_.clear();
    pillRow_ = nullptr;

    column_ = new QWidget;
    makeWidgetTransparent(column_);
    // Reports moves, resizes and layout requests of the column, after which the selected row may
    // lie elsewhere.
    column_->installEventFilter(this);
    auto* layout = new QVBoxLayout(column_);
    layout->setContentsMargins(10, 8, columnMargin, 0);
    layout->setSpacing(2);

    // One iterator runs through the whole list, so the steps below must take entries in exactly
    // the order makeEntries put them.
    auto next = entries.begin();
    addRow(layout, *next++);
    layout->addWidget(sectionLabel(language.text(QStringLiteral("CLEANUP"), QStringLiteral("DỌN DẸP"))));
    for (size_t i = 0; i < cleanupKinds().size(); ++i)
        addRow(layout, *next++);
    // Without developer kinds the heading is left out too, and the next entry is already the
    // applications row.
    if (!shownDeveloperKinds_.empty()) {
        layout->addWidget(sectionLabel(language.text(QStringLiteral("DEVELOPER"), QStringLiteral("LẬP TRÌNH"))));
        for (size_t i = 0; i < shownDeveloperKinds_.size(); ++i)
            addRow(layout, *next++);
    }
    layout->addWidget(sectionLabel(language.text(QStringLiteral("SYSTEM"), QStringLiteral("HỆ THỐNG"))));
    addRow(layout, *next++);
    layout->addStretch(1);
    scrollArea_->setWidget(column_); // deletes the previous column
    // The new column starts with the full trailing margin. If the scroll range happens to stay the
    // same, rangeChanged is not emitted, so the margin has to be fitted here.
    fitColumnMargin();

    // takeAt hands over the layout item but deleting that does not delete its widget, so both are
    // deleted. On the first build the layout is empty and the loop does nothing.
    while (QLayoutItem* item = bottomLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    bottomLayout_->addWidget(new SidebarDivider(bottomLayout_->parentWidget()));
    addRow(bottomLayout_, *next++);
}

// Wide enough that no title is cut, even beside a three-digit figure and with the scroll bar shown
// on a short window. The titles of every language count, so that choosing another language does not
// move the page beside the column (and the control just clicked) sideways.
void MainSidebarView::fitWidth()
{
    // 1 + 10 + 10 = 21 points around a row. A title that needs a row of 230 points gives 251,
    // which exceeds the minimum of 236 and widens the sidebar.
    constexpr int chrome = 1 + 10 + columnMargin; // the trailing line, the column's margins or the scroll bar
    // Starting from the minimum each time lets the sidebar become narrower again when the row with
    // the longest title has gone.
    neededWidth_ = sidebarWidth;
    for (const AppLanguage::Value language : AppLanguage::allCases())
        for (const Entry& entry : makeEntries(language))
            neededWidth_ = std::max(neededWidth_, chrome + SidebarItemRow::widthShowingWhole(entry.content.title, entry.content.language));
    applyWidth();
}

// The scroll bar of a short window takes the place of the column's trailing margin, so the rows
// keep their width.
void MainSidebarView::fitColumnMargin()
{
    // The range signal is connected before the first column exists.
    if (!column_)
        return;
    // A range above zero means that the rows are taller than the viewport, which is when the
    // as-needed bar appears.
    const bool barShown = scrollArea_->verticalScrollBar()->maximum() > 0;
    QMargins margins = column_->layout()->contentsMargins();
    // A bar 6 points wide leaves a margin of 4; one wider than the margin leaves 0, never a
    // negative value.
    margins.setRight(barShown ? std::max(0, columnMargin - scrollArea_->verticalScrollBar()->sizeHint().width()) : columnMargin);
    if (margins != column_->layout()->contentsMargins())
        column_->layout()->setContentsMargins(margins);
}

// The needed width is kept apart from the limit, so raising the limit later widens the sidebar
// again without measuring the titles anew.
void MainSidebarView::setWidthLimit(int limit)
{
    widthLimit_ = limit;
    applyWidth();
}

void MainSidebarView::applyWidth()
{
    // The minimum wins over a smaller limit, which also keeps the upper bound from falling below
    // the lower one, as std::clamp requires. With 260 needed, a limit of 250 gives 250 and a limit
    // of 200 gives 236.
    const int width = std::clamp(neededWidth_, int(sidebarWidth), std::max(int(sidebarWidth), widthLimit_));
    // The current width may match by chance while the fixed bounds still hold another value, so
    // the minimum is compared as well.
    if (width != this->width() || minimumWidth() != width)
        setFixedWidth(width);
}

SidebarItemRow* MainSidebarView::row(const SidebarItem& item) const { return rows_.value(item, nullptr); }

std::vector<SidebarItem> MainSidebarView::items() const { return order_; }

QWidget* MainSidebarView::selectionPill() const { return pill_; }

// The selection is stored first because makeEntries derives each row's selected state from it.
// Scrolling comes before placing the pill, since the pill's target is taken from where the row
// lies after the scroll.
void MainSidebarView::setSelection(const std::optional<SidebarItem>& selection, bool animated)
{
    selection_ = selection;
    for (const auto& entry : makeEntries(localization_.language()))
        if (SidebarItemRow* r = rows_.value(entry.item))
            r->setContent(entry.content);
    revealSelectedRow();
    placePill(animated);
}

// A row chosen from elsewhere (a category opened from the Overview) is brought into view when the
// list is scrolled away from it.
void MainSidebarView::revealSelectedRow()
{
    SidebarItemRow* selected = rows_.value(SidebarItem::resolved(selection_), nullptr);
    // The Settings row has a different parent and needs no scrolling. While the scroll area is not
    // visible, there is no view to bring a row into.
    if (!selected || selected->parentWidget() != column_ || !scrollArea_->isVisible())
        return;
    // The visible part in the column's coordinates, the same ones the row's geometry uses.
    // Scrolled down by 120, the column lies at y = -120, so the visible part starts at 120.
    const QRect shown(-column_->pos(), scrollArea_->viewport()->size());
    // A row that is only partly in view fails this test and is scrolled in as well.
    if (!shown.contains(selected->geometry()))
        scrollArea_->ensureWidgetVisible(selected, 0, 0);
}

// Puts the pill over the selected row, gliding only when asked to, when the pill was already
// showing and when reduced motion is off. In the other cases it jumps.
void MainSidebarView::placePill(bool animated)
{
    SidebarItemRow* selected = rows_.value(SidebarItem::resolved(selection_), nullptr);
    // The event filter moves along with the selection, so that the sidebar follows the selected
    // row's own moves. pillRow_ is a QPointer and turns null if its row is deleted, hence the
    // check before removing the filter.
    if (pillRow_ != selected) {
        if (pillRow_)
            pillRow_->removeEventFilter(this);
        pillRow_ = selected;
        if (selected)
            selected->installEventFilter(this);
    }
    // Happens before the window is shown, or when the selected developer category has lost its
    // row. In the first case the row's Show event reaches eventFilter and places the pill then.
    if (!selected || !selected->isVisible()) {
        pill_->hide();
        return;
    }
    QRect target(selected->mapTo(this, QPoint(0, 0)), selected->size());
    // Cuts the pill to the viewport so that it does not run into the Settings part below. A row 32
    // high at y = 380 in a viewport 400 high leaves a pill 20 high; a row scrolled out entirely
    // leaves an empty rectangle.
    if (selected->parentWidget() == column_)
        target = target.intersected(QRect(scrollArea_->viewport()->mapTo(this, QPoint(0, 0)), scrollArea_->viewport()->size()));
    // Read before show() changes it. A hidden pill still has the geometry of an earlier place, and
    // gliding from there would look wrong.
    const bool wasHidden = pill_->isHidden();
    pill_->show();
    // Keeps the pill behind the rows, whose text and symbols would otherwise be covered.
    pill_->lower();
    const bool reduceMotion = DesignEnvironment::of(this).accessibility.reduceMotion;
    if (animated && !wasHidden && !reduceMotion) {
        AppMotion::animate(pill_, "geometry", target, AppMotion::snappy, false);
        return;
    }
    // A glide still running would overwrite the geometry set below at its next step.
    if (QAbstractAnimation* running = AppMotion::running(pill_, "geometry"))
        running->stop();
    pill_->setGeometry(target);
}

// Watches the column and the selected row. During a glide it leaves the pill alone, because
// placePill(false) would stop the animation and make the pill jump. The event itself is passed on.
bool MainSidebarView::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::LayoutRequest)
        if (!AppMotion::running(pill_, "geometry"))
            placePill(false);
    return QWidget::eventFilter(watched, event);
}

void MainSidebarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Unlike eventFilter, this also ends a running glide, whose target was worked out for the old
    // size.
    placePill(false);
}

// Colours and settings are read anew at each paint, so a repaint is enough to take up a change.
bool MainSidebarView::event(QEvent* event)
{
    if (event->type() == DesignEnvironment::changeEventType())
        update();
    return QWidget::event(event);
}

// Normally a white at 62 per cent lets the window's backdrop through; with reduced transparency
// the card fill takes its place.
void MainSidebarView::paintEvent(QPaintEvent*)
{
    const AccessibilitySettings& settings = DesignEnvironment::of(this).accessibility;
    QPainter painter(this);
    if (settings.reduceTransparency)
        painter.fillRect(rect(), ThemeSurface::cardFill());
    else
        painter.fillRect(rect(), ThemeSurface::withOpacity(Qt::white, 0.62));
    // The trailing line, at x = 235 when the sidebar is 236 wide. The layout's right margin of 1
    // keeps the rows off it.
    painter.fillRect(QRect(width() - 1, 0, 1, height()),
                     settings.increaseContrast ? ThemeSurface::borderStrong() : ThemeSurface::border());
}
