/*
 * Lists the installed apps with a search, filters and a sort menu, and offers a dock for
 * uninstalling the ticked ones together. Typing and clicks go to the store, and their outcome
 * appears at the next refresh(), which updates the controls, the content and the dock in turn. The
 * content step takes a snapshot of the filtered apps into rows_, from which the list's rows are
 * bound by index. Selection, ticks and quitting state are matched by the app's pathKey. The panel
 * removes nothing: the dock hands the ticked apps to onBatchUninstall_.
 */
#include "NimbraApp/Views/Uninstaller/InstalledAppsPanel.h"

#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Design/FocusRing.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/PlainButton.h"
#include "NimbraApp/Views/Design/PrimaryGlassButton.h"
#include "NimbraApp/Views/Design/SurfaceShape.h"
#include "NimbraApp/Views/Design/SymbolCatalog.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Design/DividerLine.h"
#include "NimbraApp/Views/Design/EmptyContentView.h"
#include "NimbraApp/Views/Uninstaller/AppRemovalText.h"
#include "NimbraApp/Views/Uninstaller/AppRowView.h"
#include "NimbraApp/Views/Uninstaller/LazyRowList.h"
#include "NimbraApp/Views/Uninstaller/UninstallerChip.h"
#include "NimbraApp/Views/Uninstaller/UninstallerIconButton.h"
#include "NimbraApp/Views/Uninstaller/UninstallerListControls.h"
#include "NimbraApp/Views/Uninstaller/UninstallerLoadingView.h"
#include "NimbraApp/Views/Uninstaller/UninstallerFooterSurface.h"
#include "NimbraApp/Views/Uninstaller/UninstallerLook.h"
#include "NimbraApp/Views/Uninstaller/UninstallerParts.h"
#include "NimbraApp/Views/Uninstaller/UninstallerSearchField.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>

namespace {

using AppFont::TextStyle;

// The sort menu's face: the sort symbol and the current order's title on a rowHover capsule.
class SortFace : public QAbstractButton {
public:
    explicit SortFace(QWidget* parent) : QAbstractButton(parent)
    {
        setFont(AppFont::font(TextStyle::caption, QFont::Medium));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        FocusRing::clickOnReturn(this);
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // Adds up a square as wide as the font is high, a gap of 3, the label and 8 px of padding
        // on both sides: a 16 px high font and a 60 px label give 95 by 24.
        return {qCeil(metrics.height() + 3 + metrics.horizontalAdvance(text())) + 16, qCeil(metrics.height()) + 8};
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(SurfaceShape::capsule().path(rect()), ThemeSurface::rowHover());
        const QFontMetricsF metrics(font());
        // 2 px smaller than the square in sizeHint(), so the label starts a little further left
        // than reserved and has that much more room on its right.
        const qreal side = metrics.height() - 2;
        SymbolCatalog::paint(painter, QRectF(8, (height() - side) / 2, side, side), QStringLiteral("arrow.up.arrow.down"),
                             ThemeSurface::secondaryText());
        painter.setFont(font());
        painter.setPen(ThemeSurface::secondaryText());
        // The text is left-aligned, so only the rectangle's start matters; its width runs past the
        // widget's edge.
        painter.drawText(QRectF(8 + side + 3, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        // Drawn last, so the ring lies over the capsule's fill.
        if (hasFocus()) {
            painter.setPen(QPen(ThemeSurface::accent(), 1.5));
            painter.drawPath(SurfaceShape::capsule().insideStrokePath(rect(), 1.5));
        }
    }
};

} // namespace

InstalledAppsPanel::InstalledAppsPanel(CleanerStore* store,
                                       std::function<void(const std::vector<InstalledAppRecord>&)> onBatchUninstall,
                                       QWidget* parent)
    : QWidget(parent), store_(store), onBatchUninstall_(std::move(onBatchUninstall))
{
    // build() fills in the pointers that refresh() writes through, so the order is fixed.
    build();
    refresh();
}

AppLanguage InstalledAppsPanel::language() const { return DesignEnvironment::of(this).language; }

void InstalledAppsPanel::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildControls());
    column->addWidget(new DividerLine(false, this));
    auto* content = new QWidget(this);
    stack_ = new QStackedLayout(content);
    loading_ = new UninstallerLoadingView(content);
    // The list asks for blank rows through the first function and has them filled through the
    // second, which looks the app up in rows_.
    list_ = new LazyRowList([](QWidget* parent) { return new AppRowView(parent); },
                            [this](QWidget* row, int index) { bindRow(row, index); }, 4, 8, content);
    empty_ = new EmptyContentView(QStringLiteral("square.grid.2x2"), content);
    stack_->addWidget(loading_);
    stack_->addWidget(list_);
    stack_->addWidget(empty_);
    column->addWidget(content, 1);
    // The dock stands below the stretching content, so the list takes over its height while
    // refreshDock() keeps it hidden.
    column->addWidget(buildDock());
}

QWidget* InstalledAppsPanel::buildControls()
{
    auto* controls = new UninstallerListControls(this);
    search_ = controls->searchField();
    refresh_ = controls->refreshButton();
    connect(search_, &CategorySearchField::textEdited, this, [this](const QString& text) { store_->setAppSearchText(text); });
    connect(refresh_, &QAbstractButton::clicked, this, [this] { store_->loadInstalledApps(true); });
    // A chip's index is its filter's index in allCases; refreshControls() relies on the same
    // pairing for titles and the current mark.
    for (size_t index = 0; index < AppListFilters::allCases.size(); ++index) {
        const AppListFilter filter = AppListFilters::allCases[index];
        chips_[index] = controls->addChip();
        connect(chips_[index], &QAbstractButton::clicked, this, [this, filter] { store_->setAppFilter(filter); });
    }
    sort_ = new SortFace(controls);
    controls->addToChipRow(sort_);
    connect(sort_, &QAbstractButton::clicked, this, &InstalledAppsPanel::openSortMenu);
    controls_ = controls;
    return controls;
}

void InstalledAppsPanel::openSortMenu()
{
    // The menu lives on the stack because exec() returns only once it has closed. Building it at
    // each opening keeps the titles in the current language and the tick on the current order.
    QMenu menu(this);
    for (const AppSortOrder order : AppSortOrders::allCases) {
        QAction* action = menu.addAction(title(order, language()));
        action->setCheckable(true);
        action->setChecked(order == store_->uninstaller().appSort);
        connect(action, &QAction::triggered, this, [this, order] { store_->setAppSort(order); });
    }
    // The button's bottom left corner, turned into the global coordinates that exec() expects.
    menu.exec(sort_->mapToGlobal(QPoint(0, sort_->height())));
}

QWidget* InstalledAppsPanel::buildDock()
{
    dock_ = new UninstallerFooterSurface(this);
    auto* outer = new QVBoxLayout(dock_);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new DividerLine(false, dock_));
    auto* body = new QWidget(dock_);
    auto* texts = new QWidget(body);
    auto* textColumn = new QVBoxLayout(texts);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(1);
    count_ = new StyledLabel(TextStyle::caption, QFont::DemiBold, ThemeSurface::primaryText(), texts);
    bytes_ = new StyledLabel(TextStyle::caption2, QFont::Normal, ThemeSurface::secondaryText(), texts);
    // Wraps because batchBytesLine() can add a second part about the packages that stay.
    bytes_->setWrapping(true);
    textColumn->addWidget(count_);
    textColumn->addWidget(bytes_);
    auto* buttons = new QWidget(body);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(8);
    clear_ = new GlassPillButton(QString(), buttons);
    uninstall_ = new PrimaryGlassButton(QString(), true, buttons);
    buttonRow->addWidget(clear_);
    buttonRow->addWidget(uninstall_);
    buttons->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    UninstallerParts::arrangeInFittingRow(body, texts, buttons, QMargins(12, 10, 12, 10), 8);
    outer->addWidget(body);
    connect(clear_, &QAbstractButton::clicked, this, [this] { store_->clearBatchAppSelection(); });
    connect(uninstall_, &QAbstractButton::clicked, this, [this] {
        // The batch is read at click time, so the callback gets the ticks as they are now and not
        // as they were at the last refresh. An empty callback makes the button do nothing.
        if (onBatchUninstall_)
            onBatchUninstall_(store_->batchSelectedApps());
    });
    return dock_;
}

void InstalledAppsPanel::refresh()
{
    refreshControls();
    refreshContent();
    refreshDock();
}

void InstalledAppsPanel::refreshControls()
{
    const AppLanguage language = this->language();
    const auto& state = store_->uninstaller();
    controls_->setTexts(language.text(QStringLiteral("Search apps"), QStringLiteral("Tìm ứng dụng")),
                        language.text(QStringLiteral("Refresh installed apps"), QStringLiteral("Làm mới danh sách ứng dụng")), language);
    search_->setText(state.searchText);
    // Loading the orphaned items blocks a reload as well, beside a scan or a clean.
    refresh_->setEnabled(!store_->isScanning() && !store_->isCleaning() && !state.isLoadingOrphaned);
    for (size_t index = 0; index < chips_.size(); ++index) {
        const AppListFilter filter = AppListFilters::allCases[index];
        chips_[index]->setText(title(filter, language));
        chips_[index]->setCurrent(filter == state.appFilter);
        chips_[index]->updateGeometry();
    }
    sort_->setText(title(state.appSort, language));
    sort_->setAccessibleName(title(state.appSort, language));
    // The face has a fixed size policy, so the layout has to ask for its hint again; otherwise a
    // longer title would be cut at the old width.
    sort_->updateGeometry();
}

void InstalledAppsPanel::refreshContent()
{
    const auto& state = store_->uninstaller();
    const AppLanguage language = this->language();
    // Taken first, since the choice of page, the list's count and bindRow() all depend on it.
    rows_ = store_->filteredInstalledApps();
    // The large ones are known only once the sizes are.
    const bool largeCounting = state.appFilter == AppListFilter::large && state.appSizes == AppSizesState::counting
        && !state.installedApps.empty();
    // Set even when another page ends up on top, so the label is right whenever the spinner shows.
    loading_->setText(largeCounting ? language.text(QStringLiteral("Counting the apps' sizes…"), QStringLiteral("Đang tính dung lượng ứng dụng…"))
                                    : language.text(QStringLiteral("Loading apps…"), QStringLiteral("Đang tải ứng dụng…")));
    // The order of the cases matters. Waiting for sizes wins even if rows_ already holds some
    // apps, so no partial list of large ones appears. Loading alone shows the spinner only while
    // there are no apps yet; a reload keeps the present list in view.
    if ((state.isLoadingApps && state.installedApps.empty()) || largeCounting) {
        stack_->setCurrentWidget(loading_);
    } else if (!rows_.empty()) {
        stack_->setCurrentWidget(list_);
    } else if (state.appFilter == AppListFilter::large && state.appSizes == AppSizesState::failed) {
        // With the sizes failed, an empty list under this filter says nothing about the search, so
        // the page shows the size texts instead of advice to clear it.
        stack_->setCurrentWidget(empty_);
        empty_->setTexts(UninstallerLook::appSizeText(0, state.appSizes, language),
                         UninstallerLook::sizesPendingNote(state.appSizes, language));
    } else {
        stack_->setCurrentWidget(empty_);
        empty_->setTexts(emptyTitle(state.searchText, language),
                         language.text(QStringLiteral("Try clearing your search or switching the filter."),
                                       QStringLiteral("Hãy xóa từ khóa tìm kiếm hoặc đổi bộ lọc.")));
    }
    // Runs for whichever page was chosen, so an empty result also takes the list down to 0 rows
    // and the count agrees with rows_.
    list_->setCount(int(rows_.size()));
}

void InstalledAppsPanel::focusSelectedRow()
{
    const auto& selected = store_->uninstaller().selectedApp;
    // Searches the filtered snapshot, so a selected app that the search or filter hides counts as
    // not shown. Having no selection ends the same way, and focus then goes to the search field.
    const auto shown = selected ? std::find_if(rows_.begin(), rows_.end(),
                                               [&](const InstalledAppRecord& app) { return app.pathKey == selected->pathKey; })
                                : rows_.end();
    if (shown == rows_.end()) {
        search_->editor()->setFocus(Qt::OtherFocusReason);
        return;
    }
    const int index = int(shown - rows_.begin());
    // Scrolled into view before its widget is asked for. If there is still none, the focus stays
    // where it was.
    list_->ensureVisible(index);
    if (auto* row = static_cast<AppRowView*>(list_->rowWidget(index)))
        row->selectButton()->setFocus(Qt::OtherFocusReason);
}

QString InstalledAppsPanel::emptyTitle(const QString& searchText, AppLanguage language)
{
    if (searchText.isEmpty())
        return language.text(QStringLiteral("No matching apps"), QStringLiteral("Không có ứng dụng phù hợp"));
    // Joined piece by piece, not through arg(), so a percent sign in the search stays as typed.
    // Typing abc gives: No results for "abc".
    const QString quoted = QLatin1Char('"') + searchText + QLatin1Char('"');
    return language.text(QStringLiteral("No results for ") + quoted, QStringLiteral("Không có kết quả cho ") + quoted);
}

void InstalledAppsPanel::bindRow(QWidget* widget, int index)
{
    // An index outside the snapshot leaves the row untouched.
    if (index < 0 || size_t(index) >= rows_.size())
        return;
    auto* row = static_cast<AppRowView*>(widget);
    const InstalledAppRecord& app = rows_[size_t(index)];
    const auto& state = store_->uninstaller();
    // No plan is looked up for a protected app, so its row gets false and an empty note from here.
    // The pointer is used only during this call and is not kept in the callbacks.
    const AppRemovalPlan* refusing = app.isProtected ? nullptr : store_->refusingPlan(app);
    // The values are given by position, so they must follow the order of the members of
    // AppRowView::Values. Several neighbours are plain bools, and swapping two of them would still
    // compile. The uninstall size is empty until the store has planned it, which keeps unknown
    // apart from zero.
    AppRowView::Values values{app,
                              state.selectedApp && state.selectedApp->pathKey == app.pathKey,
                              state.batchSelectedAppKeys.contains(app.pathKey),
                              store_->isAppRunning(app),
                              state.quittingAppKeys.contains(app.pathKey),
                              store_->isCleaning(),
                              store_->launcherFoundBySearch(app),
                              state.appSizes,
                              store_->isAppUninstallBytesPlanned(app) ? std::optional(store_->appUninstallBytes(app)) : std::nullopt,
                              refusing != nullptr,
                              refusing ? AppRemovalText::cannotGoNote(*refusing, language()) : QString()};
    AppRowView::Actions actions;
    // The actions hold their own copies of app, since rows_ may be replaced while the row still
    // has its callbacks.
    actions.onToggleBatch = [this, app](bool on) { store_->setBatchAppSelected(app, on); };
    actions.onSelect = [this, app] {
        // Read when the row is pressed, not when it was bound. Picking the app already selected is
        // ignored, so it is not reset, and the selection stays put during a clean.
        const auto& selected = store_->uninstaller().selectedApp;
        if ((selected && selected->pathKey == app.pathKey) || store_->isCleaning())
            return;
        store_->resetSelectedApp(app);
    };
    actions.onReveal = [this, app] {
        // The host's function may be unset, in which case the button does nothing.
        if (store_->host().revealInFinder)
            store_->host().revealInFinder(app.bundleURL);
    };
    actions.onQuit = [this, app] { store_->quitRunningApp(app); };
    row->setValues(std::move(values), std::move(actions), language());
}

void InstalledAppsPanel::refreshDock()
{
    const std::vector<InstalledAppRecord> batch = store_->batchSelectedApps();
    dock_->setVisible(!batch.empty());
    // The hidden dock keeps its old texts, so batchCountText() still gives the last count while
    // nothing is ticked. They are replaced in the same call that shows the dock again.
    if (batch.empty())
        return;
    const AppLanguage language = this->language();
    const QString count = QString::number(batch.size());
    count_->setFullText(language.text(count + QStringLiteral(" selected"), QStringLiteral("Đã chọn ") + count));
    const AppSizesState sizes = store_->uninstaller().appSizes;
    // The packages only they use stay in a batch, but for those apt removes with them anyway.
    std::int64_t packageBytes = 0;
    for (const InstalledAppRecord& app : batch) {
        const auto plan = store_->batchRemovalPlan(app);
        // With a plan, only the packages that onlyItsOwn() leaves are looked at; without one, all
        // the app's exclusive packages are.
        for (const ExclusivePackage& package : plan ? plan->onlyItsOwn(app.exclusivePackages) : app.exclusivePackages) {
            // A package that lists applications is left out of the sum: of one with 5 MB and an
            // empty list and one with 3 MB and an entry, only the 5 MB count.
            if (package.applications.empty())
                packageBytes += package.bytes;
        }
    }
    // apt removes some packages along with them, which the total counts, each once.
    const std::int64_t total = store_->batchSelectedBundleBytes() + store_->batchPackagesWithThem(batch).bytes;
    // The two sums stay apart: total is what the batch frees, packageBytes what it leaves behind.
    bytes_->setFullText(batchBytesLine(total, packageBytes, sizes, language));
    // Shown under the same condition as the second part of batchBytesLine(), so the two have to
    // change together. In other cases the empty string clears an earlier tooltip.
    bytes_->setToolTip(sizes == AppSizesState::measured && packageBytes > 0
                           ? language.text(QStringLiteral("A batch removes the apps and the leftovers ticked by default; the "
                                                          "packages only they use stay. Open an app to remove them with it."),
                                           QStringLiteral("Gỡ hàng loạt sẽ xóa các ứng dụng và tệp còn sót được chọn sẵn; các "
                                                          "gói chỉ chúng dùng được giữ lại. Hãy mở từng ứng dụng để gỡ cùng."))
                           : QString());
    clear_->setText(language.text(QStringLiteral("Clear"), QStringLiteral("Bỏ chọn")));
    clear_->setEnabled(!store_->isCleaning());
    uninstall_->setText(language.text(QStringLiteral("Uninstall ") + count + QStringLiteral("…"),
                                      QStringLiteral("Gỡ ") + count + QStringLiteral("…")));
    // The store decides whether the batch may start; the panel adds only the note about the sizes
    // as a tooltip.
    uninstall_->setEnabled(store_->isReadyForBatchUninstall());
    uninstall_->setToolTip(UninstallerLook::sizesPendingNote(sizes, language));
    // The count is part of the uninstall label, so going from 9 to 10 apps widens the button, and
    // a new language can change both.
    clear_->updateGeometry();
    uninstall_->updateGeometry();
}

QString InstalledAppsPanel::batchBytesLine(std::int64_t appBytes, std::int64_t packageBytes, AppSizesState sizes,
                                           AppLanguage language)
{
    const QString apps = UninstallerLook::appSizeText(appBytes, sizes, language);
    // The packages are mentioned only once the sizes are measured and there is something to
    // mention. Until then appSizeText(), which is given the state of the sizes, words the line
    // alone.
    if (sizes != AppSizesState::measured || packageBytes <= 0)
        return apps;
    const QString packages = UninstallerLook::sizeText(packageBytes, language);
    // arg() with both values fills the markers in one pass, so text put in for the first is not
    // searched for the second. Sizes reading 300 MB and 40 MB give "300 MB · without the packages
    // only they use (40 MB)".
    return language.text(QStringLiteral("%1 · without the packages only they use (%2)"),
                         QStringLiteral("%1 · chưa gồm các gói chỉ chúng dùng (%2)"))
        .arg(apps, packages);
}

// Tells which page the last refresh put on top. Content::empty covers both a search without
// results and a large filter whose sizes failed.
InstalledAppsPanel::Content InstalledAppsPanel::content() const
{
    if (stack_->currentWidget() == loading_)
        return Content::loading;
    return stack_->currentWidget() == list_ ? Content::list : Content::empty;
}

// This and the next give the texts as refreshDock() last set them, whether or not the dock is
// visible.
QString InstalledAppsPanel::batchCountText() const { return count_->fullText(); }
QString InstalledAppsPanel::batchBytesText() const { return bytes_->fullText(); }

bool InstalledAppsPanel::event(QEvent* event)
{
    // Titles, labels and notes depend on the environment's language, so a change renews all three
    // parts; the event then goes on to QWidget.
    if (event->type() == DesignEnvironment::changeEventType())
        refresh();
    return QWidget::event(event);
}
