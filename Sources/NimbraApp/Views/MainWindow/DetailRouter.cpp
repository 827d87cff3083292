/*
 * Turns a sidebar selection into the widget that shows it, and makes the banners and cleanup sheet
 * around it. The functions keep no state: what a screen needs comes from the environment, and what
 * it asks of the window goes back through the Navigation callbacks. Those callbacks may be empty,
 * so the ones called here are tested first. Lambdas copy the callbacks they need, since the
 * screens outlive the call that received the references.
 */
#include "NimbraApp/Views/MainWindow/DetailRouter.h"

#include "NimbraApp/ViewModels/AppLocalization.h"
#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Category/CategoryDetailView.h"
#include "NimbraApp/Views/Cleanup/CleanupExecutionSheet.h"
#include "NimbraApp/Views/Overview/BannerStack.h"
#include "NimbraApp/Views/Overview/OverviewDashboard.h"
#include "NimbraApp/Views/Health/HardwareHealthCard.h"
#include "NimbraApp/Views/Settings/SettingsRootsView.h"
#include "NimbraApp/Views/Uninstaller/AppUninstallerView.h"

#include <QPointer>

namespace {

// Every removal of the uninstaller leaves through the window's sheet, in the matching mode.
QWidget* makeUninstaller(const MainWindowEnvironment& environment, const DetailRouter::Navigation& navigation)
{
    // Copied out of navigation, which is only a reference, because the actions below run long
    // after this function has returned.
    const auto request = navigation.requestSheet;
    // With no callback set, a request is dropped quietly; calling an empty std::function would
    // throw. Each action below holds its own copy of this lambda.
    auto ask = [request](const CleanupSheetMode& mode) {
        if (request)
            request(mode);
    };
    AppUninstallerView::Actions actions;
    actions.onUninstall = [ask](const InstalledAppRecord& app) { ask(CleanupSheetMode::uninstall(app)); };
    actions.onBatchUninstall = [ask](const std::vector<InstalledAppRecord>& apps) { ask(CleanupSheetMode::batchUninstall(apps)); };
    actions.onCleanOrphaned = [ask](const std::vector<AppLeftoverItem>& items) { ask(CleanupSheetMode::orphanedLeftovers(items)); };
    actions.onUninstallCLITool = [ask](const CLIToolRecord& tool, const std::vector<AppLeftoverItem>& leftovers) {
        ask(CleanupSheetMode::cliToolUninstall(tool, leftovers));
    };
    // The list the screen shows first is asked for before the screen is made: its load runs while
    // the screen is built and laid out (the screen, once shown, finds the load under way).
    if (environment.store.uninstaller().installedApps.empty())
        environment.store.loadInstalledApps(false);
    return new AppUninstallerView(&environment.store, std::move(actions));
}

} // namespace

QWidget* DetailRouter::makeScreen(const std::optional<SidebarItem>& selection, const MainWindowEnvironment& environment,
                                  const Navigation& navigation)
{
    const SidebarItem item = SidebarItem::resolved(selection);
    // The cases are tried in turn and each one returns, so the uninstaller at the end is reached
    // by whatever the tests before it let through.
    if (item.itemCase() == SidebarItem::Case::overview) {
        OverviewActions actions{navigation.open, navigation.reviewAll, navigation.openSettings};
        OverviewSources sources;
        // The identity is fetched once, while the dashboard is being made; without the callback
        // the field keeps its default.
        if (environment.volumeIdentity)
            sources.volumeIdentity = environment.volumeIdentity();
        // Captures the store's address and not the environment reference, as the dashboard may
        // call this after makeScreen has returned.
        sources.makeHardwareHealthCard = [store = &environment.store](const OverviewDashboardModel::HealthCardOptions& options,
                                                                     std::function<void()> onOpenApps) {
            // QPointer becomes null when the store is destroyed, so a late call gets an empty
            // InstalledApps instead of reading a dead object. The list is read at each call, which
            // gives the card the current apps and not those present when it was made.
            const QPointer<CleanerStore> source(store);
            auto apps = [source] {
                return source ? WelcomeCardsModel::installedApps(source->uninstaller().installedApps) : WelcomeCardsModel::InstalledApps{};
            };
            return new HardwareHealthCard(store, options, std::move(onOpenApps), std::move(apps));
        };
        return new OverviewDashboard(&environment.store, std::move(actions), std::move(sources));
    }
    // The case is checked before kind() is dereferenced, because other selections may have no
    // kind. The uninstaller's category is excluded here and falls through to the last return.
    if (item.itemCase() == SidebarItem::Case::category && *item.kind() != CleanupCategoryKind::appUninstaller) {
        const CleanupCategoryKind kind = *item.kind();
        // The kind is bound into the review callback, so the screen can call it without arguments.
        auto* screen = new CategoryDetailView(&environment.store, kind, &environment.localization, environment.store.host(),
                                              [review = navigation.reviewCategory, kind] {
                                                  if (review)
                                                      review(kind);
                                              });
        // Set before the connection below, so handing over the starting focus is not reported back
        // to the window. The connection has the screen as both sender and context and ends with
        // it.
        if (navigation.focusCandidateID)
            screen->setFocusCandidateID(navigation.focusCandidateID());
        // The screen clears the focus on its own (a selection change, a new filter); the window's copy
        // must follow, or the next screen made for this category would bring the old row back.
        if (navigation.setFocusCandidateID)
            QObject::connect(screen, &CategoryDetailView::focusCandidateIDChanged, screen,
                             [set = navigation.setFocusCandidateID](const std::optional<QUuid>& id) { set(id); });
        return screen;
    }
    if (item.itemCase() == SidebarItem::Case::settings) {
        return new SettingsRootsView({
            .store = environment.store,
            .localization = environment.localization,
            .monitor = environment.monitor,
            .syncMenuBarHelper = environment.syncMenuBarHelper,
            .updater = environment.updater,
            .analytics = environment.analytics,
            .chooseFolders = {}, // the desktop's folder chooser
            .loginItem = {}, // the live login registration
        });
    }
    // What is left is the Applications category.
    return makeUninstaller(environment, navigation);
}

void DetailRouter::focusCandidate(QWidget* screen, std::optional<QUuid> candidateID)
{
    // qobject_cast gives null for a screen of another class and for a null pointer, so callers may
    // pass whatever screen is current. An absent ID is passed on unchanged.
    if (auto* category = qobject_cast<CategoryDetailView*>(screen))
        category->setFocusCandidateID(candidateID);
}

QWidget* DetailRouter::makeBannerStack(const MainWindowEnvironment& environment, const std::function<void()>& onReview)
{
    // This function takes no parent, unlike makeCleanupSheet, so the caller has to put the result
    // into a layout or delete it.
    return new BannerStack(&environment.store, onReview, nullptr, environment.settingsNotices);
}

QDialog* DetailRouter::makeCleanupSheet(const CleanupSheetMode& mode, const MainWindowEnvironment& environment,
                                        QWidget* parent)
{
    return new CleanupExecutionSheet(mode, environment.store, environment.localization, parent);
}
