#include "NimbraApp/Views/Uninstaller/AppUninstallerView.h"

#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/GlassPanel.h"
#include "NimbraApp/Views/Uninstaller/AppOrphanedLeftoversView.h"
#include "NimbraApp/Views/Uninstaller/AppUninstallDetailView.h"
#include "NimbraApp/Views/Uninstaller/CLIToolDetailView.h"
#include "NimbraApp/Views/Uninstaller/CLIToolListPanelView.h"
#include "NimbraApp/Views/Uninstaller/InstalledAppsPanel.h"
#include "NimbraApp/Views/Uninstaller/LazyRowList.h"
#include "NimbraApp/Views/Uninstaller/UninstallerTabBarView.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A pane's card: the flat glass panel, its content inset by the border so the card's outline and
// corners stay visible.
GlassPanel* card(QWidget* content, QWidget* parent)
{
    auto* panel = new GlassPanel(false, parent);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(1, 1, 1, 0);
    layout->setSpacing(0);
    content->setParent(panel);
    layout->addWidget(content);
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return panel;
}

} // namespace

AppUninstallerView::AppUninstallerView(CleanerStore* store, Actions actions, QWidget* parent)
    : QWidget(parent), store_(store), actions_(std::move(actions))
{
    build();
    poll_ = new QTimer(this);
    poll_->setInterval(pollIntervalMilliseconds);
    // A coarse timer lets the system gather the wake-ups (within 5 % of the interval).
    poll_->setTimerType(Qt::CoarseTimer);
    connect(poll_, &QTimer::timeout, this, &AppUninstallerView::pollOnce);
    connect(store_, &CleanerStore::uninstallerChanged, this, &AppUninstallerView::storeChanged);
    connect(store_, &CleanerStore::cliToolsChanged, this, &AppUninstallerView::storeChanged);
    connect(store_, &CleanerStore::isCleaningChanged, this, &AppUninstallerView::storeChanged);
    connect(store_, &CleanerStore::isScanningChanged, this, &AppUninstallerView::storeChanged);
    connect(tabBar_, &UninstallerTabBarView::tabPressed, this,
            [this](UninstallerTab tab) { store_->setUninstallerTab(tab); });
    lastCLIToolsNeedLoad_ = store_->cliToolsNeedLoad();
    storeChanged();
}

void AppUninstallerView::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 16, 22, 16);
    column->setSpacing(12);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(8);
    tabBar_ = new UninstallerTabBarView(this);
    bar->addWidget(tabBar_);
    bar->addStretch(1);
    column->addLayout(bar);

    area_ = new QWidget(this);
    pages_ = new QStackedLayout(area_);
    installed_ = new InstalledAppsPanel(store_, actions_.onBatchUninstall);
    detail_ = new AppUninstallDetailView(store_, actions_.onUninstall);
    installedPage_ = pair(installedCard_, installed_, detail_);
    orphaned_ = new AppOrphanedLeftoversView(store_, actions_.onCleanOrphaned);
    orphanedPage_ = card(orphaned_, area_);
    cliList_ = new CLIToolListPanelView(store_);
    cliDetail_ = new CLIToolDetailView(store_, actions_.onUninstallCLITool);
    cliPage_ = pair(cliCard_, cliList_, cliDetail_);
    pages_->addWidget(installedPage_);
    pages_->addWidget(orphanedPage_);
    pages_->addWidget(cliPage_);
    column->addWidget(area_, 1);
}

QWidget* AppUninstallerView::pair(GlassPanel*& left, QWidget* list, QWidget* detail)
{
    auto* page = new QWidget(area_);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    left = card(list, page);
    row->addWidget(left);
    row->addWidget(card(detail, page), 1);
    return page;
}

int AppUninstallerView::listColumnWidth(int contentWidth)
{
    return std::min(380, std::max(268, int(contentWidth * 0.34)));
}

void AppUninstallerView::applyColumnWidths()
{
    // The content area is the screen less its side margins.
    const int width = listColumnWidth(this->width() - 44);
    installedCard_->setFixedWidth(width);
    cliCard_->setFixedWidth(width);
}

QWidget* AppUninstallerView::currentPage() const { return pages_->currentWidget(); }

GlassPanel* AppUninstallerView::listCard(UninstallerTab tab) const
{
    switch (tab) {
    case UninstallerTab::installed: return installedCard_;
    case UninstallerTab::commandLine: return cliCard_;
    case UninstallerTab::orphaned: break;
    }
    return nullptr;
}

void AppUninstallerView::storeChanged()
{
    // Where the keyboard is before the panes follow: hiding a row or a button that has it moves it
    // on along the window's focus chain.
    const bool keyboardOnChangedPart = keyboardOnListOrDetail();
    refreshTabBar();
    refreshPanes();
    noticeRemovedApps(keyboardOnChangedPart);
    const bool needsLoad = store_->cliToolsNeedLoad();
    if (needsLoad != lastCLIToolsNeedLoad_) {
        lastCLIToolsNeedLoad_ = needsLoad;
        loadCLIToolsIfNeeded();
    }
}

// The keyboard is on what a removal changes: a row of the list, the detail, something hidden
// (such as the detail's button while a sheet was up), or nowhere.
bool AppUninstallerView::keyboardOnListOrDetail() const
{
    QWidget* focus = window()->focusWidget();
    return !focus || !focus->isVisible() || installed_->list()->isAncestorOf(focus) || detail_->isAncestorOf(focus);
}

void AppUninstallerView::noticeRemovedApps(bool keyboardOnChangedPart)
{
    QSet<QString> listed;
    for (const InstalledAppRecord& app : store_->uninstaller().installedApps)
        listed.insert(app.pathKey);
    const bool someLeft = std::any_of(listedAppKeys_.cbegin(), listedAppKeys_.cend(),
                                      [&](const QString& key) { return !listed.contains(key); });
    listedAppKeys_ = std::move(listed);
    // Once the store has also moved the selection and the panes have followed; the keyboard
    // anywhere else stays where the user put it.
    if (someLeft && keyboardOnChangedPart)
        QTimer::singleShot(0, this, [this] { placeKeyboardAfterRemoval(); });
}

void AppUninstallerView::placeKeyboardAfterRemoval()
{
    if (!isVisible() || pages_->currentWidget() != installedPage_ || installed_->content() != InstalledAppsPanel::Content::list)
        return;
    installed_->focusSelectedRow();
}

void AppUninstallerView::refreshTabBar()
{
    const auto& state = store_->uninstaller();
    const auto& tools = store_->cliTools();
    UninstallerTabBarView::State bar;
    bar.activeTab = state.activeTab;
    bar.installedApps = int(state.installedApps.size());
    bar.hasScannedOrphaned = state.hasScannedOrphaned;
    bar.orphanedGroups = int(state.orphanedGroups.size());
    bar.cliToolsLoaded = tools.hasLoaded;
    bar.cliToolRecords = int(tools.records.size());
    tabBar_->setState(bar, DesignEnvironment::of(this).language);
}

void AppUninstallerView::refreshPanes()
{
    switch (store_->uninstaller().activeTab) {
    case UninstallerTab::installed:
        pages_->setCurrentWidget(installedPage_);
        installed_->refresh();
        detail_->refresh();
        break;
    case UninstallerTab::orphaned:
        pages_->setCurrentWidget(orphanedPage_);
        orphaned_->refresh();
        break;
    case UninstallerTab::commandLine:
        pages_->setCurrentWidget(cliPage_);
        cliList_->refresh();
        cliDetail_->refresh();
        break;
    }
}

void AppUninstallerView::loadCLIToolsIfNeeded()
{
    if (isVisible() && store_->cliToolsNeedLoad())
        store_->loadCLITools(false);
}

void AppUninstallerView::setAppearsActive(bool active)
{
    activeOverride_ = true;
    appearsActive_ = active;
    startActivation();
}

void AppUninstallerView::startActivation()
{
    poll_->stop();
    if (!appearsActive_ || !isVisible())
        return;
    if (store_->uninstaller().installedApps.empty())
        store_->loadInstalledApps(false);
    else
        store_->refreshRunningApps();
    poll_->start();
}

bool AppUninstallerView::isPolling() const { return poll_->isActive(); }

void AppUninstallerView::pollOnce()
{
    if (!store_->isCleaning())
        store_->refreshRunningApps();
}

void AppUninstallerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Another screen's cleanup may have taken leftovers listed here.
    store_->dropGoneItems();
    // Made before it joined the window, the screen drew its texts in the default language; a list
    // already loaded brings no change of the store that would draw them again.
    refreshTabBar();
    refreshPanes();
    applyColumnWidths();
    if (!activeOverride_)
        appearsActive_ = window()->isActiveWindow();
    startActivation();
    loadCLIToolsIfNeeded();
}

void AppUninstallerView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    poll_->stop();
    // Leaving the screen ends its orphan scan; a minimized window keeps it going.
    if (!event->spontaneous())
        store_->stopOrphanedLeftoverScan();
}

void AppUninstallerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyColumnWidths();
}

bool AppUninstallerView::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
        const bool active = event->type() == QEvent::WindowActivate;
        if (!activeOverride_ && active != appearsActive_) {
            appearsActive_ = active;
            startActivation();
        }
    } else if (event->type() == DesignEnvironment::changeEventType()) {
        refreshTabBar();
    }
    return QWidget::event(event);
}
