/*
 * Builds what the sheet says before a removal starts: what goes, how large it is, where it goes
 * and what stays. The constructor runs refresh(), which empties one column and hands it to the
 * builder that fits the mode's kind; changes in the store or the language run it again, so the
 * text is rebuilt whole and not patched. The builders read the selected leftovers, the removal
 * plans and the Trash-or-permanent switch from the store, and take much of their wording from
 * AppRemovalText. The box members point at parts of the latest build and are reset before the next
 * one. Nothing here removes a file or changes the store's selection.
 */
#include "NimbraApp/Views/Cleanup/CleanupUninstallConfirmSummary.h"

#include "NimbraApp/ViewModels/AppLocalization.h"
#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Cleanup/CLIToolUninstallSummary.h"
#include "NimbraApp/Views/Cleanup/CappedScrollArea.h"
#include "NimbraApp/Views/Cleanup/OutlinedBox.h"
#include "NimbraApp/Views/Cleanup/SheetLabel.h"
#include "NimbraApp/Views/Cleanup/TitledCallout.h"
#include "NimbraApp/Views/Design/CalloutBox.h"
#include "NimbraApp/Views/Design/ElidedTextLine.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Uninstaller/AppLeftoverRowView.h"
#include "NimbraApp/Views/Uninstaller/AppRemovalText.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <vector>

using AppFont::TextStyle;

namespace {

// Picks the English form for a count: 1 gives `one`, and every other count, 0 included, gives
// `many`, so "1 leftover" but "0 leftovers". It serves verbs too ("needs", "need"). The Vietnamese
// texts have no plural and leave this argument out, so their place numbers run one behind the
// English ones after that point.
QString summaryPlural(qsizetype count, const char* one, const char* many)
{
    return QString::fromLatin1(count == 1 ? one : many);
}

// Works for leftovers and for applications alike, since it asks nothing of an element but an
// allocatedBytes member. An empty list gives 0. The sum is 64-bit from the start, so a total
// beyond 4 GB isn't cut to an int.
template <class Items>
std::int64_t bytesOf(const Items& items)
{
    std::int64_t sum = 0;
    for (const auto& item : items)
        sum += item.allocatedBytes;
    return sum;
}

// The size at the right end of a row. Word wrap is off so that the figure and its unit stay on one
// line; where a row's name has the stretch, the name takes up the change in width and the figure
// keeps its place.
QLabel* bytesLabel(std::int64_t bytes, AppLanguage language)
{
    auto* label = SheetLabel::make(TextStyle::caption, ThemeSurface::secondaryText());
    label->setText(byteText(bytes, language));
    label->setWordWrap(false);
    label->setFont(AppFont::font(TextStyle::caption));
    return label;
}

// The white list box of the batch and orphaned summaries; its rows scroll beyond the cap.
OutlinedBox* listBox(int maximumHeight, QWidget* rows)
{
    auto* scroll = new CappedScrollArea(maximumHeight);
    scroll->setContent(rows);
    auto* box = new OutlinedBox(12, 12);
    box->setContent(scroll);
    return box;
}

// Installs the column on `widget`, which then owns it, so `widget` must not have a layout yet. The
// margins are set to 0 because a style's default margins would add up with each nested column; a
// caller that wants an indent sets contents margins on the widget itself.
QVBoxLayout* columnOf(QWidget* widget, int spacing)
{
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// Names items by full path alone, without a size for each: the callout around it gives the count
// and the total in its title. The rows scroll once they are taller than `maximumHeight`, so a long
// list can't push the rest of the sheet away.
QWidget* monospacedLines(const std::vector<AppLeftoverItem>& items, int maximumHeight)
{
    auto* rows = new QWidget;
    auto* column = columnOf(rows, 2);
    for (const auto& item : items) {
        auto* line = SheetLabel::line(TextStyle::caption2, ThemeSurface::primaryText());
        line->setFont(SheetLabel::monospacedFont(TextStyle::caption2));
        line->setText(QStringLiteral("• ") + item.url.path());
        column->addWidget(line);
    }
    auto* scroll = new CappedScrollArea(maximumHeight);
    scroll->setContent(rows);
    return scroll;
}

} // namespace

// Takes the mode by value and keeps references to the store and the localization, so both must
// outlive this widget. For a cleanup it hides and returns before the first refresh() and before
// the connections, and so stays empty whatever changes later.
CleanupUninstallConfirmSummary::CleanupUninstallConfirmSummary(CleanupSheetMode mode, CleanerStore& store,
                                                               AppLocalization& l10n, QWidget* parent)
    : QWidget(parent), mode_(std::move(mode)), store_(store), l10n_(l10n)
{
    // Maximum makes the size hint the upper limit of the height, so spare room in the sheet isn't
    // spread between the boxes.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout_ = columnOf(this, 12);
    if (mode_.asCleanup() != nullptr) {
        hide();
        return;
    }
    // Has to run before the test below: it is refresh() that sets cliSummary_ when the mode is a
    // command-line tool.
    refresh();
    // The package summary follows the switch and the language by itself.
    if (cliSummary_ != nullptr)
        return;
    // The three signals lead to the same full rebuild. The lists held by the mode (the batch's
    // applications, the orphaned items) stay as they were at construction, while selections,
    // plans, leftovers of a batch and the switch are read anew from the store each time. With
    // `this` as context, the connections end with the widget.
    connect(&store_, &CleanerStore::uninstallerChanged, this, [this] { refresh(); });
    connect(&store_, &CleanerStore::permanentDeleteChanged, this, [this] { refresh(); });
    connect(&l10n_, &AppLocalization::languageChanged, this, [this] { refresh(); });
}

// The end of a sentence, not a sentence: English puts it after "will be", Vietnamese after "sẽ",
// which is why the Vietnamese words carry their own "bị" or "được". A new sentence that uses it
// has to leave room for it in that way.
QString CleanupUninstallConfirmSummary::destinationText(bool permanent, AppLanguage language)
{
    return permanent ? language.text(QStringLiteral("deleted permanently"), QStringLiteral("bị xóa vĩnh viễn"))
                     : language.text(QStringLiteral("moved to the Trash"), QStringLiteral("được đưa vào Thùng rác"));
}

// Joins the leftovers of the batch's applications in the order of `apps`. An application the store
// holds no list for adds nothing, so while a search goes on the result covers what is known so far
// and grows with a later refresh().
std::vector<AppLeftoverItem> CleanupUninstallConfirmSummary::batchTaken(const CleanerStore& store,
                                                                       const std::vector<InstalledAppRecord>& apps)
{
    std::vector<AppLeftoverItem> taken;
    for (const InstalledAppRecord& app : apps) {
        if (const auto items = store.batchLeftovers(app))
            taken.insert(taken.end(), items->begin(), items->end());
    }
    return taken;
}

// Four cases, from whether `subject` is empty and whether the batch takes leftovers. Neither gives
// an empty string; a subject alone gives "The application (1.2 MB) will be moved to the Trash.";
// leftovers alone give "2 leftovers (300 KB), named under each app, will be …"; both are joined by
// "and". The caller leaves `subject` empty when no application of the batch follows the switch.
QString CleanupUninstallConfirmSummary::batchGoesSentence(const CleanerStore& store, const std::vector<InstalledAppRecord>& apps,
                                                          const QString& subject, AppLanguage language)
{
    const QString dest = destinationText(store.permanentDelete(), language);
    const std::vector<AppLeftoverItem> taken = batchTaken(store, apps);
    if (taken.empty()) {
        if (subject.isEmpty())
            return {};
        // The texts go into one arg() call, which fills the places in a single pass. Chained calls
        // would search the inserted subject again, and a percent sign followed by a digit in it
        // would be taken for a place.
        return language.text(QStringLiteral("%1 will be %2.").arg(subject, dest), QStringLiteral("%1 sẽ %2.").arg(subject, dest));
    }
    const QString n = QString::number(taken.size());
    const QString size = byteText(bytesOf(taken), language);
    if (subject.isEmpty())
        return language.text(QStringLiteral("%1 %2 (%3), named under each app, will be %4.")
                                 .arg(n, summaryPlural(taken.size(), "leftover", "leftovers"), size, dest),
                             QStringLiteral("%1 mục còn sót (%2, liệt kê dưới mỗi ứng dụng) sẽ %3.").arg(n, size, dest));
    return language.text(QStringLiteral("%1 and %2 %3 (%4), named under each app, will be %5.")
                             .arg(subject, n, summaryPlural(taken.size(), "leftover", "leftovers"), size, dest),
                         QStringLiteral("%1 và %2 mục còn sót (%3, liệt kê dưới mỗi ứng dụng) sẽ %4.").arg(subject, n, size, dest));
}

QStringList CleanupUninstallConfirmSummary::shownTexts() const
{
    return SheetLabel::textsIn(this);
}

void CleanupUninstallConfirmSummary::refresh()
{
    // The old widgets go before the new ones are added, and the pointers below are cleared with
    // them. A build sets just the boxes it needs, so a pointer left as it was would name a part
    // that is no longer in the column.
    SheetLabel::clearLayout(layout_);
    adminBox_ = nullptr;
    leftoversBox_ = nullptr;
    packagesWithItBox_ = nullptr;
    packagesBox_ = nullptr;
    otherAppsBox_ = nullptr;
    userDataBox_ = nullptr;
    cliSummary_ = nullptr;
    const AppLanguage language = l10n_.language();
    // The mode holds one kind at a time, so at most one builder runs; a mode that fits none of
    // these leaves the column empty. A new kind of removal needs its branch here, or its sheet
    // shows no summary.
    if (const auto* uninstall = mode_.as<CleanupSheetMode::Uninstall>())
        buildUninstall(uninstall->app, language);
    else if (const auto* batch = mode_.as<CleanupSheetMode::BatchUninstall>())
        buildBatch(batch->apps, language);
    else if (const auto* orphaned = mode_.as<CleanupSheetMode::OrphanedLeftovers>())
        buildOrphaned(orphaned->items, language);
    else if (const auto* tool = mode_.as<CleanupSheetMode::CLIToolUninstall>()) {
        // Keeping the pointer matters beyond display: the constructor sees it and makes no
        // connections, so this child isn't thrown away and built again on each store signal.
        cliSummary_ = new CLIToolUninstallSummary(tool->tool, tool->leftovers, store_, l10n_);
        layout_->addWidget(cliSummary_);
    }
}

// Title and subtitle for a batch and for orphaned items. The uninstall of one application builds
// its own heading instead, since its path, sentences and notes share the column with the title.
void CleanupUninstallConfirmSummary::addHeader(const QString& title, const QString& subtitle)
{
    auto* heading = new QWidget;
    auto* column = columnOf(heading, 2);
    auto* titleLabel = SheetLabel::make(TextStyle::title2, QFont::DemiBold, ThemeSurface::primaryText());
    titleLabel->setText(title);
    auto* subtitleLabel = SheetLabel::make(TextStyle::subheadline, ThemeSurface::secondaryText());
    subtitleLabel->setText(subtitle);
    column->addWidget(titleLabel);
    column->addWidget(subtitleLabel);
    layout_->addWidget(heading);
}

// The summary for one application. The heading's column gets the title, the path, the main
// sentence and then the notes on what stays or goes along; the boxes follow below it. The ticked
// leftovers are first split by who removes them, because each group has its own destination: the
// switch, the package manager or the administrator.
void CleanupUninstallConfirmSummary::buildUninstall(const InstalledAppRecord& app, AppLanguage language)
{
    const QString dest = destinationText(store_.permanentDelete(), language);
    std::vector<AppLeftoverItem> user = store_.selectedLeftovers();
    std::vector<AppLeftoverItem> packages;
    // The packages are copied out before the erase below drops them from `user`. With a cache
    // folder, a package only this application uses and an administrator item ticked, `packages`
    // ends with the package and `user` with the cache folder, so `n` is "1" and the sentence about
    // the switch speaks of that folder alone. An item that is both a package and needs the
    // administrator counts as a package.
    std::copy_if(user.begin(), user.end(), std::back_inserter(packages), [](const AppLeftoverItem& item) { return item.isExclusivePackage(); });
    std::erase_if(user, [](const AppLeftoverItem& item) { return item.requiresAdmin || item.isExclusivePackage(); });
    const auto admin = store_.selectedAdminLeftovers();
    // Every leftover found, ticked or not. The notes about what stays are drawn from this list,
    // since the selection can't tell what was left out of it.
    const auto& loaded = store_.uninstaller().leftovers;
    // A package only the application needs that stays as an application of its own is named below.
    const auto shared = std::count_if(loaded.begin(), loaded.end(),
                                      [](const auto& item) { return item.isSharedLocked && !item.isExclusivePackage(); });
    const QString n = QString::number(user.size());

    auto* heading = new QWidget;
    auto* column = columnOf(heading, 4);
    auto* title = SheetLabel::make(TextStyle::title2, QFont::DemiBold, ThemeSurface::primaryText());
    title->setText(language.text(QStringLiteral("Uninstall "), QStringLiteral("Gỡ bỏ ")) + app.displayName + u'?');
    column->addWidget(title);
    auto* path = SheetLabel::line(TextStyle::caption, ThemeSurface::secondaryText());
    path->setText(app.bundleURL.path());
    column->addWidget(path);
    // An application installed by hand takes its own files wherever its user kept them (an
    // AppImage in Downloads) and its other launchers: each is named before it goes. Those its
    // removal plan keeps for another launcher are named below, as staying, and not counted.
    const std::optional<AppRemovalPlan>& plan = store_.uninstallPlan();
    // Files named by a package manager's record are left to it; otherwise the application's own
    // parts are listed here. Without a plan nothing is known to be kept, so the owner's files are
    // listed in full. With files A and B, a plan that keeps B and one other launcher C, the lines
    // are A and C.
    if (!app.owner.removedByPackageManager()) {
        std::vector<FileURL> parts;
        std::copy_if(app.owner.files.begin(), app.owner.files.end(), std::back_inserter(parts),
                     [&](const FileURL& file) { return !plan || !plan->keeps(file); });
        for (const AppLauncher& launcher : app.otherLaunchers)
            parts.push_back(launcher.url);
        for (const FileURL& file : parts) {
            auto* own = SheetLabel::line(TextStyle::caption, ThemeSurface::secondaryText());
            own->setText(file.path());
            // Gives the whole path on hover, however little of it the width of the line leaves
            // room for.
            own->setToolTip(file.path());
            column->addWidget(own);
        }
        // A Windows program's folder lies in a prefix the user's other Windows programs share.
        if (app.winePrefix && !app.owner.files.empty()) {
            // Needs both a prefix and files of the program's own: without files there is no folder
            // lying in the prefix to speak of. The prefix is optional, so the test above also
            // guards the dereference.
            auto* wine = SheetLabel::make(TextStyle::caption, ThemeSurface::cautionText());
            wine->setText(AppRemovalText::wineFolderLine(*app.winePrefix, language));
            column->addWidget(wine);
        }
    }
    auto* description = SheetLabel::make(TextStyle::subheadline, ThemeSurface::primaryText());
    // The first case that fits words the sentence, and the order counts. A package comes first, as
    // its removal isn't the switch's business; then an application that needs the administrator,
    // even if its program is unknown, because its removal is permanent; then a launcher whose
    // program is unknown; then a plain application. Moving a later case up would promise the Trash
    // for something that doesn't go there.
    if (app.owner.removedByPackageManager()) {
        // Only the leftovers go where the switch says; the package manager takes the package.
        const QString leftovers = user.empty()
            ? language.text(QStringLiteral("No user components are ticked; your files stay in place."),
                            QStringLiteral("Chưa chọn thành phần người dùng nào; tệp của bạn được giữ nguyên."))
            : language.text(QStringLiteral("%1 user %2 (%3) will be %4.")
                                .arg(n, summaryPlural(user.size(), "component", "components"), byteText(bytesOf(user), language), dest),
                            QStringLiteral("%1 thành phần người dùng (%2) sẽ %3.").arg(n, byteText(bytesOf(user), language), dest));
        description->setText(AppRemovalText::packageSentence(app, plan, language) + u' ' + leftovers);
    } else if (AppRemovalText::needsAdministratorRemoval(app)) {
        // Its parts outside the home go with the administrator's approval and for good; only the
        // leftovers follow the switch.
        const QString leftovers = user.empty()
            ? QString()
            : u' ' + language.text(QStringLiteral("%1 user %2 (%3) will be %4.")
                                       .arg(n, summaryPlural(user.size(), "component", "components"), byteText(bytesOf(user), language), dest),
                                   QStringLiteral("%1 thành phần người dùng (%2) sẽ %3.").arg(n, byteText(bytesOf(user), language), dest));
        // The plan's figure is preferred to the application's own size because a plan can keep
        // some parts: with 100 MB allocated and 80 MB in removedBytes, the sentence says 80 MB.
        // Until there is a plan, allocatedBytes stands in. The two cases below choose in the same
        // way.
        description->setText(AppRemovalText::administratorSentence(plan ? plan->removedBytes : app.allocatedBytes, language) + leftovers);
    } else if (app.programUntold) {
        // The launcher's size is no application's: the figure is the launcher's own.
        const QString launcherBytes = byteText(plan ? plan->removedBytes : app.allocatedBytes, language);
        description->setText(language.text(
            QStringLiteral("The launcher (%1) and %2 user %3 (%4) will be %5.")
                .arg(launcherBytes, n, summaryPlural(user.size(), "component", "components"), byteText(bytesOf(user), language), dest),
            QStringLiteral("Trình khởi chạy (%1) và %2 thành phần người dùng (%3) sẽ %4.")
                .arg(launcherBytes, n, byteText(bytesOf(user), language), dest)));
    } else {
        // With no leftovers ticked this still reads "and 0 user components"; the two cases for
        // packages and administrator removals word an empty list differently.
        const QString appBytes = byteText(plan ? plan->removedBytes : app.allocatedBytes, language);
        description->setText(language.text(
            QStringLiteral("The app (%1) and %2 user %3 (%4) will be %5.")
                .arg(appBytes, n, summaryPlural(user.size(), "component", "components"), byteText(bytesOf(user), language), dest),
            QStringLiteral("Ứng dụng (%1) và %2 thành phần người dùng (%3) sẽ %4.")
                .arg(appBytes, n, byteText(bytesOf(user), language), dest)));
    }
    column->addWidget(description);
    // An empty string from AppRemovalText means there is nothing to say. The label is then not
    // made at all, since an empty one would still take its place and the spacing in the column.
    // The notes that follow keep to the same rule.
    if (const QString untold = AppRemovalText::untoldProgramSentence(app, language); !untold.isEmpty()) {
        auto* note = SheetLabel::make(TextStyle::caption, ThemeSurface::cautionText());
        note->setText(untold);
        column->addWidget(note);
    }
    for (const QString& sentence : {AppRemovalText::usersOwnProgramSentence(app, language), AppRemovalText::othersTakenSentence(app, language)}) {
        if (sentence.isEmpty())
            continue;
        auto* note = SheetLabel::make(TextStyle::caption, ThemeSurface::cautionText());
        note->setText(sentence);
        column->addWidget(note);
    }
    // What stays is the plan's to tell, and the lines inside dereference it, so without a plan the
    // whole group is left out and not guessed at.
    if (plan) {
        for (const AppOwnedItem& own : store_.uninstaller().bundleInspection.ownFiles) {
            // Both are needed: `stays` keeps parts that go out of these lines, and an entry
            // without a url has no path to print.
            if (!own.stays || !own.url)
                continue;
            auto* stays = SheetLabel::make(TextStyle::caption, ThemeSurface::secondaryText());
            stays->setText(AppRemovalText::staysLine(*own.url, own.allocatedBytes, language));
            column->addWidget(stays);
        }
        if (app.packagedFolder) {
            auto* stays = SheetLabel::make(TextStyle::caption, ThemeSurface::secondaryText());
            stays->setText(AppRemovalText::packagedFolderLine(*app.packagedFolder, language));
            column->addWidget(stays);
        }
        if (const QString line = app.sharedFolder ? AppRemovalText::sharedFolderLine(*app.sharedFolder, language) : QString();
            !line.isEmpty()) {
            auto* stays = SheetLabel::make(TextStyle::caption, ThemeSurface::secondaryText());
            stays->setText(line);
            column->addWidget(stays);
        }
        // Another application that goes with it, and a program that stays installed, are said
        // before the click, with why.
        for (const QString& line : AppRemovalText::goingApplicationsLines(app, *plan, language) + AppRemovalText::programStaysLines(*plan, language)
                 + AppRemovalText::systemStaysLines(app, *plan, language)) {
            // These use the caution colour, unlike the kept files above: they tell of other
            // applications that go along or of a program that remains, which the title alone
            // wouldn't lead the user to expect.
            auto* stays = SheetLabel::make(TextStyle::caption, ThemeSurface::cautionText());
            stays->setText(line);
            column->addWidget(stays);
        }
    }
    // Outside the plan's block because these lines come from the application's record alone, and
    // so show while a plan is still missing.
    for (const QString& line : AppRemovalText::removedWithItLines(app, language)) {
        auto* goes = SheetLabel::make(TextStyle::caption, ThemeSurface::secondaryText());
        goes->setText(line);
        column->addWidget(goes);
    }
    // A package only it uses whose commands start its program, left unticked, leaves them behind.
    std::vector<AppLeftoverItem> unchosen;
    // The other half of the split at the top: packages only this application uses that are not
    // ticked. With P and Q found and P ticked, P goes to the packages box and Q is looked at here.
    // The whole set is passed on, and the text is empty when there is nothing to say about it.
    std::copy_if(loaded.begin(), loaded.end(), std::back_inserter(unchosen), [&](const AppLeftoverItem& item) {
        return item.isExclusivePackage() && !store_.uninstaller().selectedLeftoverIDs.contains(item.id);
    });
    if (const QString left = AppRemovalText::commandsLeftLine(unchosen, language); !left.isEmpty()) {
        auto* note = SheetLabel::make(TextStyle::caption, ThemeSurface::cautionText());
        note->setText(left);
        column->addWidget(note);
    }
    for (const QString& line : AppRemovalText::packagesStayingLines(loaded, language)) {
        auto* stays = SheetLabel::make(TextStyle::caption, ThemeSurface::cautionText());
        stays->setText(line);
        column->addWidget(stays);
    }
    // Shared items are locked, so they are told as a bare count with no list: 1 gives "1 shared
    // item will be kept.", 0 gives no line.
    if (shared > 0) {
        auto* note = SheetLabel::make(TextStyle::caption, ThemeSurface::secondaryText());
        note->setText(language.text(
            QStringLiteral("%1 shared %2 will be kept.").arg(shared).arg(summaryPlural(shared, "item", "items")),
            QStringLiteral("%1 mục dùng chung sẽ được giữ lại.").arg(shared)));
        column->addWidget(note);
    }
    // The column shows its parts in the order they are added: heading, leftovers, settings and
    // data, packages removed along, packages ticked, administrator items. The order of the calls
    // below is the order on the sheet.
    layout_->addWidget(heading);
    addLeftoversBox(user, language);
    addUserDataBox(user, language);
    // The list of packages removed along comes from apt's simulation, so it is asked for a Debian
    // package and no other kind of owner. The test of `plan` has to come first, since the call
    // dereferences it.
    if (plan && app.owner.kind == AppInstallOwner::Kind::debianPackage)
        addPackagesWithItBox(app, *plan, language);
    if (!packages.empty())
        addPackagesBox(packages, language);
    // The administrator's box is the last part, which is why the method can end here. A box added
    // after it would be missing whenever no administrator item is ticked.
    if (admin.empty())
        return;

    // Callouts are put together in a fixed order: make(), then rows into callout.column, then
    // finish(), whose widget goes into the layout. In the title the language is chosen first and
    // the figures filled in afterwards, so both texts must use %1 for the count and %2 for the
    // size.
    const TitledCallout callout = TitledCallout::make(
        ThemeSurface::adminTint(), QStringLiteral("lock.shield.fill"), ThemeSurface::adminTint(), ThemeSurface::adminTint(),
        language.text(QStringLiteral("Requires administrator approval (%1 · %2)"), QStringLiteral("Cần quyền quản trị viên (%1 · %2)"))
            .arg(admin.size())
            .arg(byteText(bytesOf(admin), language)),
        language.text(QStringLiteral("The system will ask once for administrator approval to stop services, remove the matched "
                                     "packages and permanently delete these system components:"),
                      QStringLiteral("Hệ thống sẽ hỏi quyền quản trị viên một lần để dừng dịch vụ, gỡ các gói liên quan và xóa "
                                     "vĩnh viễn các thành phần hệ thống sau:")));
    callout.column->addWidget(monospacedLines(admin, 84));
    adminBox_ = callout.finish();
    layout_->addWidget(adminBox_);
}

// What apt removes with the application's package, as its simulation named it: the list the run
// asks for and the administrator helper holds it to.
void CleanupUninstallConfirmSummary::addPackagesWithItBox(const InstalledAppRecord& app, const AppRemovalPlan& plan,
                                                          AppLanguage language)
{
    // Three outcomes. No packages and no problem: nothing goes along, so no box. Packages named:
    // the box lists them. No packages but a problem: the box stays, without a list, and says why,
    // so that an unanswered question isn't read as "nothing else goes". If a plan has both, the
    // packages are shown.
    if (plan.packages.empty() && plan.packagesProblem.isEmpty())
        return;
    const bool told = !plan.packages.empty();
    const TitledCallout callout = TitledCallout::make(
        ThemeSurface::caution(), QStringLiteral("shippingbox"), ThemeSurface::cautionText(), ThemeSurface::primaryText(),
        told ? AppRemovalText::packagesWithItTitle(plan, language)
             : language.text(QStringLiteral("Removed with it"), QStringLiteral("Bị gỡ cùng")),
        told ? AppRemovalText::packagesWithItNote(app, plan, language) : AppRemovalText::packagesProblemLine(plan, language));
    if (told) {
        auto* rows = new QWidget;
        auto* lines = columnOf(rows, 2);
        // A line wraps rather than cut the launcher's name it ends with.
        for (const QString& text : AppRemovalText::packageWithItLines(plan, language)) {
            auto* line = SheetLabel::make(TextStyle::caption2, ThemeSurface::primaryText());
            line->setFont(SheetLabel::monospacedFont(TextStyle::caption2));
            line->setText(QStringLiteral("• ") + text);
            lines->addWidget(line);
        }
        auto* scroll = new CappedScrollArea(96);
        scroll->setContent(rows);
        callout.column->addWidget(scroll);
    }
    packagesWithItBox_ = callout.finish();
    layout_->addWidget(packagesWithItBox_);
}

// Parts the ticked packages by whether another application depends on their staying: an empty
// otherApplications puts a package in `own`, otherwise in `others`. Of three packages, one of
// which names another application, two are listed in the first box and one in the second, and each
// title totals its own group. Either box is left out when its group is empty.
void CleanupUninstallConfirmSummary::addPackagesBox(const std::vector<AppLeftoverItem>& packages, AppLanguage language)
{
    std::vector<AppLeftoverItem> own;
    std::vector<AppLeftoverItem> others;
    // The conditional yields the vector itself and not a copy, so push_back fills the chosen list.
    // Both keep the order of `packages`.
    for (const AppLeftoverItem& package : packages)
        (package.otherApplications.empty() ? own : others).push_back(package);
    if (!own.empty()) {
        const TitledCallout callout = TitledCallout::make(
            ThemeSurface::caution(), QStringLiteral("shippingbox"), ThemeSurface::cautionText(), ThemeSurface::primaryText(),
            language.text(QStringLiteral("Packages only it uses (%1 · %2)"), QStringLiteral("Gói chỉ ứng dụng này dùng (%1 · %2)"))
                .arg(own.size())
                .arg(byteText(bytesOf(own), language)),
            language.text(QStringLiteral("The package manager removes them in the same run as the app, after checking that nothing "
                                         "else needs them. They can't be put back from the Trash."),
                          QStringLiteral("Trình quản lý gói gỡ chúng trong cùng lượt với ứng dụng, sau khi kiểm tra rằng không gì "
                                         "khác cần đến chúng. Không thể khôi phục chúng từ Thùng rác.")));
        callout.column->addWidget(packageLines(own, language));
        packagesBox_ = callout.finish();
        layout_->addWidget(packagesBox_);
    }
    if (!others.empty())
        addOtherAppsBox(others, language);
}

// Another application's package goes only with that application: the box says which go.
void CleanupUninstallConfirmSummary::addOtherAppsBox(const std::vector<AppLeftoverItem>& others, AppLanguage language)
{
    const TitledCallout callout = TitledCallout::make(
        ThemeSurface::caution(), QStringLiteral("square.grid.2x2"), ThemeSurface::cautionText(), ThemeSurface::primaryText(),
        AppRemovalText::alsoRemovesLine(others, language),
        language.text(QStringLiteral("These packages are those apps, or only they need them (%1 · %2). The package manager "
                                     "removes the apps with this one; they can't be put back from the Trash."),
                      QStringLiteral("Các gói này là những ứng dụng đó, hoặc chỉ chúng cần đến (%1 · %2). Trình quản lý gói gỡ "
                                     "các ứng dụng đó cùng ứng dụng này; không thể khôi phục chúng từ Thùng rác."))
            .arg(others.size())
            .arg(byteText(bytesOf(others), language)));
    callout.column->addWidget(packageLines(others, language));
    otherAppsBox_ = callout.finish();
    layout_->addWidget(otherAppsBox_);
}

// One row for each package, with its name and size; both package boxes use it. There is no line
// for a place, as a package isn't a single path. The name has the stretch, so the sizes line up at
// the right edge.
QWidget* CleanupUninstallConfirmSummary::packageLines(const std::vector<AppLeftoverItem>& packages, AppLanguage language)
{
    auto* rows = new QWidget;
    auto* lines = columnOf(rows, 2);
    for (const AppLeftoverItem& package : packages) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* name = SheetLabel::line(TextStyle::caption2, ThemeSurface::primaryText());
        name->setFont(SheetLabel::monospacedFont(TextStyle::caption2));
        name->setText(QStringLiteral("• ") + package.displayName);
        row->addWidget(name, 1);
        row->addWidget(bytesLabel(package.allocatedBytes, language));
        lines->addLayout(row);
    }
    auto* scroll = new CappedScrollArea(96);
    scroll->setContent(rows);
    return scroll;
}

// Settings, profiles and data among the ticked items are named one by one, apart from what a
// program makes again: a whole profile can be ticked with one button.
void CleanupUninstallConfirmSummary::addUserDataBox(const std::vector<AppLeftoverItem>& items, AppLanguage language)
{
    // Filters by the same test that addLeftoversBox() negates. For one application an item is thus
    // named in one of the two boxes and not both; a batch and orphaned items list everything first
    // and repeat these here.
    std::vector<AppLeftoverItem> kept;
    std::copy_if(items.begin(), items.end(), std::back_inserter(kept), [](const AppLeftoverItem& item) { return item.holdsUserData(); });
    if (kept.empty())
        return;
    const TitledCallout callout = TitledCallout::make(
        ThemeSurface::caution(), QStringLiteral("exclamationmark.triangle.fill"), ThemeSurface::cautionText(),
        ThemeSurface::primaryText(),
        language.text(QStringLiteral("These hold your settings, profiles or data:"),
                      QStringLiteral("Các mục này chứa cài đặt, hồ sơ hoặc dữ liệu của bạn:")),
        language.text(QStringLiteral("Go back and untick any you want to keep."),
                      QStringLiteral("Hãy quay lại và bỏ chọn những mục bạn muốn giữ.")));
    // Put in without a scroll area of its own, unlike the other lists, so no item with the user's
    // data is hidden below the edge of a small list.
    callout.column->addWidget(leftoverLines(kept, language));
    userDataBox_ = callout.finish();
    layout_->addWidget(userDataBox_);
}

void CleanupUninstallConfirmSummary::addLeftoversBox(const std::vector<AppLeftoverItem>& items, AppLanguage language)
{
    // The title counts what is listed here, not everything ticked. With 5 items ticked, 2 of them
    // holding user data, the sentence in the heading says 5, this box says 3 and the user data box
    // shows the other 2. If all of them hold user data there is no box here, and leftoversBox_
    // stays null.
    std::vector<AppLeftoverItem> listed;
    std::copy_if(items.begin(), items.end(), std::back_inserter(listed), [](const AppLeftoverItem& item) { return !item.holdsUserData(); });
    if (listed.empty())
        return;
    leftoversBox_ = new QWidget;
    auto* column = columnOf(leftoversBox_, 6);
    auto* title = SheetLabel::make(TextStyle::subheadline, ThemeSurface::primaryText());
    title->setText(language.text(QStringLiteral("Leftovers that go with it (%1 · %2):"), QStringLiteral("Các mục còn sót đi cùng (%1 · %2):"))
                       .arg(listed.size())
                       .arg(byteText(bytesOf(listed), language)));
    column->addWidget(title);
    column->addWidget(listBox(110, leftoverLines(listed, language)));
    layout_->addWidget(leftoversBox_);
}

// Two lines for an item, since names alone can repeat between places. The caller decides whether
// the rows scroll and how far they are indented, as the returned widget has no margins.
QWidget* CleanupUninstallConfirmSummary::leftoverLines(const std::vector<AppLeftoverItem>& items, AppLanguage language)
{
    auto* rows = new QWidget;
    auto* lines = columnOf(rows, 4);
    for (const AppLeftoverItem& item : items) {
        // The name with its size, and below it where it lies.
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* name = SheetLabel::line(TextStyle::caption, ThemeSurface::primaryText());
        name->setText(QStringLiteral("• ") + item.displayName);
        row->addWidget(name, 1);
        row->addWidget(bytesLabel(item.allocatedBytes, language));
        lines->addLayout(row);
        auto* place = SheetLabel::line(TextStyle::caption2, ThemeSurface::secondaryText());
        place->setFont(SheetLabel::monospacedFont(TextStyle::caption2));
        // A package is placed by its folder text and not by a url. For one application the
        // packages were taken out of the list earlier, so this case can arise just for lists of a
        // batch or of orphaned items.
        place->setText(item.isExclusivePackage() ? item.folder : AppLeftoverRowView::displayPath(item.url));
        place->setContentsMargins(10, 0, 0, 0);
        lines->addWidget(place);
    }
    return rows;
}

// Tells the batch's applications apart by who removes them, one sentence for each group that isn't
// empty, then one for what follows the switch. The sentences end in a space so that the next can
// be appended whether or not those between are there.
QString CleanupUninstallConfirmSummary::batchSubtitle(const CleanerStore& store, const std::vector<InstalledAppRecord>& apps,
                                                     AppLanguage language)
{
    const std::vector<InstalledAppRecord> managed = AppRemovalText::packageManaged(apps);
    const std::vector<InstalledAppRecord> admin = AppRemovalText::administratorRemovals(apps);
    // What remains after the two other groups, which holds as long as no application is in both of
    // them. With applications of 100, 50 and 30 MB, the second a package and the third for the
    // administrator, it is 180 - 50 - 30 = 100 MB.
    const std::int64_t byHand = bytesOf(apps) - bytesOf(managed) - bytesOf(admin);
    QString text;
    if (!managed.empty()) {
        const QString count = QString::number(managed.size());
        const QString packaged = byteText(bytesOf(managed), language);
        text += language.text(QStringLiteral("%1 %2 (%3) will be removed by the package manager and can't be put back "
                                             "from the Trash. ")
                                  .arg(count, summaryPlural(managed.size(), "package", "packages"), packaged),
                              QStringLiteral("%1 gói (%2) sẽ được trình quản lý gói gỡ bỏ và không thể khôi phục từ "
                                             "Thùng rác. ")
                                  .arg(count, packaged));
        text += batchPackagesWithThemSentence(store, managed, language);
    }
    if (!admin.empty()) {
        const QString count = QString::number(admin.size());
        const QString outside = byteText(bytesOf(admin), language);
        // The count decides the noun and the verb together: "1 app outside your home folder (…)
        // needs", "2 apps outside your home folder (…) need".
        text += language.text(QStringLiteral("%1 %2 outside your home folder (%3) %4 administrator approval and will be "
                                             "deleted permanently. ")
                                  .arg(count, summaryPlural(admin.size(), "app", "apps"), outside,
                                       summaryPlural(admin.size(), "needs", "need")),
                              QStringLiteral("%1 ứng dụng nằm ngoài thư mục nhà (%2) cần quyền quản trị viên và sẽ bị xóa "
                                             "vĩnh viễn. ")
                                  .arg(count, outside));
    }
    // What follows the Trash-or-permanent switch: the applications installed by hand and the
    // leftovers the batch takes.
    QString subject;
    // If the batch is installed by hand throughout, the subject is "The application" or "The
    // applications" with the full size. If it is mixed, the subject names the part installed by
    // hand with its own size. If nothing is left for the switch, the subject stays empty and
    // batchGoesSentence() speaks of leftovers, or not at all.
    if (managed.empty() && admin.empty())
        subject = (apps.size() == 1 ? language.text(QStringLiteral("The application (%1)"), QStringLiteral("Ứng dụng (%1)"))
                                    : language.text(QStringLiteral("The applications (%1)"), QStringLiteral("Các ứng dụng (%1)")))
                      .arg(byteText(bytesOf(apps), language));
    else if (managed.size() + admin.size() < apps.size())
        subject = language.text(QStringLiteral("Apps installed by hand (%1)"), QStringLiteral("Ứng dụng tự cài (%1)")).arg(byteText(byHand, language));
    text += batchGoesSentence(store, apps, subject, language);
    // Trimming drops the space an earlier sentence ended with, for the closing sentence brings its
    // own; without it, a batch of packages with no leftovers would show two spaces.
    return text.trimmed() + language.text(QStringLiteral(" Items another application uses are kept."),
                                          QStringLiteral(" Các mục ứng dụng khác đang dùng vẫn được giữ lại."));
}

// The packages apt removes along with the batch's packages, as their plans name them: a count and
// what they take, each listed under its application's row. A package two plans name, or that is
// counted in a ticked application's own figure, counts once: the run removes it once
// (CleanerStore::batchPackagesWithThem).
QString CleanupUninstallConfirmSummary::batchPackagesWithThemSentence(const CleanerStore& store,
                                                                      const std::vector<InstalledAppRecord>& managed,
                                                                      AppLanguage language)
{
    const CleanerStore::BatchPackages packages = store.batchPackagesWithThem(managed);
    const qsizetype count = packages.count;
    const std::int64_t bytes = packages.bytes;
    // An empty text adds nothing to the subtitle, so the caller appends the result without testing
    // it.
    if (count == 0)
        return {};
    const QString n = QString::number(count);
    return language.text(QStringLiteral("With them the package manager removes %1 more %2 (%3), named under each app. ")
                             .arg(n, summaryPlural(count, "package", "packages"), byteText(bytes, language)),
                         QStringLiteral("Cùng với chúng, trình quản lý gói gỡ thêm %1 gói (%2), liệt kê dưới mỗi ứng dụng. ")
                             .arg(n, byteText(bytes, language)));
}

// What goes with one application of the batch beyond itself: the packages apt removes with it (or
// that apt is still being asked, or could not tell), or that the administrator deletes it for good.
QString CleanupUninstallConfirmSummary::batchRowNote(const CleanerStore& store, const InstalledAppRecord& app,
                                                    AppLanguage language)
{
    // The first case that fits makes the note, so the order is a ranking. An unknown program comes
    // first and can be joined by the administrator's note; the remaining early returns stand
    // alone, and a row with one of them says nothing of a plan.
    if (app.programUntold) {
        const QString untold = AppRemovalText::untoldProgramSentence(app, language);
        return AppRemovalText::needsAdministratorRemoval(app) ? untold + u' ' + AppRemovalText::administratorNote(language) : untold;
    }
    if (AppRemovalText::needsAdministratorRemoval(app))
        return AppRemovalText::administratorNote(language);
    if (const QString others = AppRemovalText::othersTakenSentence(app, language); !others.isEmpty())
        return others;
    if (app.winePrefix)
        return AppRemovalText::wineFolderCaption(*app.winePrefix, language);
    // Asked before the plan is read: while apt is still answering, the row says so. Without a plan
    // and without a question under way the note is empty, and the row gets no caption.
    if (store.isPlanningBatchRemoval(app))
        return AppRemovalText::askingPackageManagerLine(language);
    const auto plan = store.batchRemovalPlan(app);
    if (!plan)
        return {};
    // The same ranking as in addPackagesWithItBox(): a problem is told when no package is named,
    // otherwise the packages are summed up. The summary may be empty, which is why the space below
    // is added just when something stands before it: "A" with lines B and C gives "A B C", an
    // empty note gives "B C".
    QString note = plan->packages.empty() && !plan->packagesProblem.isEmpty() ? AppRemovalText::packagesProblemLine(*plan, language)
                                                                              : AppRemovalText::packagesWithItSummary(*plan, language);
    // Another application that goes with it, and a program that stays installed, are said for the
    // batch as for one application.
    const QStringList stays = AppRemovalText::goingApplicationsLines(app, *plan, language) + AppRemovalText::programStaysLines(*plan, language)
        + AppRemovalText::systemStaysLines(app, *plan, language);
    if (!stays.isEmpty())
        note += (note.isEmpty() ? QString() : QStringLiteral(" ")) + stays.join(u' ');
    return note;
}

// Rows come in the order of the mode's list: name, mark and size first, then the note and the
// leftovers, set in by 10 so they read as belonging to the name above. The notes and leftovers are
// read from the store as they stand, so a row fills in when a later signal rebuilds it.
void CleanupUninstallConfirmSummary::buildBatch(const std::vector<InstalledAppRecord>& apps, AppLanguage language)
{
    const QString n = QString::number(apps.size());
    addHeader(language.text(QStringLiteral("Uninstall %1 %2?").arg(n, summaryPlural(apps.size(), "app", "apps")),
                            QStringLiteral("Gỡ %1 ứng dụng?").arg(n)),
              batchSubtitle(store_, apps, language));
    auto* rows = new QWidget;
    auto* column = columnOf(rows, 4);
    for (const auto& app : apps) {
        auto* row = new QHBoxLayout;
        auto* name = SheetLabel::make(TextStyle::body, ThemeSurface::primaryText());
        name->setText(app.displayName);
        row->addWidget(name);
        // Asked anew on each rebuild. The mark changes nothing else here: the application keeps
        // its row and its place in the title's count.
        if (store_.isAppRunning(app)) {
            auto* mark = SheetLabel::make(TextStyle::caption, ThemeSurface::cautionText());
            mark->setText(language.text(QStringLiteral("Running · will skip"), QStringLiteral("Đang chạy · sẽ bỏ qua")));
            mark->setWordWrap(false);
            row->addWidget(mark);
        }
        row->addStretch(1);
        row->addWidget(bytesLabel(app.allocatedBytes, language));
        column->addLayout(row);
        if (const QString note = batchRowNote(store_, app, language); !note.isEmpty()) {
            auto* caption = SheetLabel::make(TextStyle::caption, ThemeSurface::secondaryText());
            caption->setText(note);
            caption->setContentsMargins(10, 0, 0, 0);
            column->addWidget(caption);
        }
        // What goes of its leftovers, each named and sized, as for one application.
        if (const auto leftovers = store_.batchLeftovers(app); leftovers && !leftovers->empty()) {
            // Three states: leftovers found are listed; none found yet but a search under way
            // shows the caption in the branch below; otherwise the row ends here, so an
            // application without leftovers gets no empty list. The pointer-like result is tested
            // before it is dereferenced.
            auto* items = leftoverLines(*leftovers, language);
            items->setContentsMargins(10, 0, 0, 0);
            column->addWidget(items);
        } else if (store_.isFindingBatchLeftovers(app)) {
            auto* caption = SheetLabel::make(TextStyle::caption, ThemeSurface::secondaryText());
            caption->setText(language.text(QStringLiteral("Looking for its leftovers…"), QStringLiteral("Đang tìm các mục còn sót…")));
            caption->setContentsMargins(10, 0, 0, 0);
            column->addWidget(caption);
        }
    }
    layout_->addWidget(listBox(200, rows));
    // The settings, profiles and data among them are named once more as such.
    addUserDataBox(batchTaken(store_, apps), language);
}

// Everything here follows the switch, so there is no split by who removes what. The items come
// from the mode and not from the store's selection: a rebuild changes the destination and the
// language, while the list, count and total stay the same.
void CleanupUninstallConfirmSummary::buildOrphaned(const std::vector<AppLeftoverItem>& items, AppLanguage language)
{
    const QString dest = destinationText(store_.permanentDelete(), language);
    const QString n = QString::number(items.size());
    const QString total = byteText(bytesOf(items), language);
    addHeader(language.text(QStringLiteral("Clean %1 orphaned %2?").arg(n, summaryPlural(items.size(), "item", "items")),
                            QStringLiteral("Dọn %1 mục sót lại?").arg(n)),
              language.text(QStringLiteral("Selected leftover items (%1) will be %2.").arg(total, dest),
                            QStringLiteral("Các mục sót lại đã chọn (%1) sẽ %2.").arg(total, dest)));
    auto* rows = new QWidget;
    auto* column = columnOf(rows, 4);
    for (const auto& item : items) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* name = SheetLabel::line(TextStyle::body, ThemeSurface::primaryText());
        name->setText(item.displayName);
        row->addWidget(name, 1);
        auto* folder = SheetLabel::make(TextStyle::caption, ThemeSurface::secondaryText());
        // The folder's name stays on one line beside the item's; the item's name has the stretch
        // and gives way when the row is narrow.
        folder->setWordWrap(false);
        folder->setText(item.folder);
        row->addWidget(folder);
        row->addWidget(bytesLabel(item.allocatedBytes, language));
        column->addLayout(row);
    }
    layout_->addWidget(listBox(110, rows));
    addUserDataBox(items, language);

    // Shown for orphaned items without a condition, because a match by name can't prove that
    // nothing uses a file. It is put together by hand around titleRow(), and no member points at
    // it, so there is nothing to reset in refresh().
    auto* box = new CalloutBox(ThemeSurface::caution(), 0.08);
    auto* content = new QWidget;
    auto* warning = columnOf(content, 4);
    auto* title = SheetLabel::make(TextStyle::headline, ThemeSurface::primaryText());
    title->setText(language.text(QStringLiteral("Matched by name only"), QStringLiteral("Chỉ khớp theo tên")));
    warning->addLayout(TitledCallout::titleRow(QStringLiteral("exclamationmark.triangle.fill"), ThemeSurface::cautionText(), 15, title));
    auto* text = SheetLabel::make(TextStyle::caption, ThemeSurface::primaryText());
    text->setText(language.text(
        QStringLiteral("No installed or running application answers to these names. Make sure no helper program or "
                       "separately installed edition still needs these files."),
        QStringLiteral("Không ứng dụng nào đang cài hoặc đang chạy mang những tên này. Hãy đảm bảo không có chương trình "
                       "phụ trợ hay bản cài riêng nào còn cần các tệp này.")));
    warning->addWidget(text);
    box->setContent(content);
    layout_->addWidget(box);
}
