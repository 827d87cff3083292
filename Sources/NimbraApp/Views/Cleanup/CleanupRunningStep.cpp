/*
 * Shows a cleanup or uninstall while it runs: progress bar, current item, counts, finished
 * outcomes and a stop button. The constructor builds the widgets once and then connects the
 * store's signals to two slots. refresh() recomputes the texts and the bar from the store's
 * progress, and refreshOutcomes() feeds the list. The wording comes from functions that take
 * progress, mode and language as arguments, so they depend on no widget. The step holds references
 * to the store and the localization, which must both outlive it.
 */
#include "NimbraApp/Views/Cleanup/CleanupRunningStep.h"

#include "NimbraApp/ViewModels/AppLocalization.h"
#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"
#include "NimbraApp/Views/Cleanup/CleanupProgressBar.h"
#include "NimbraApp/Views/Design/ElidedTextLine.h"
#include "NimbraApp/Views/Cleanup/OutcomeListModel.h"
#include "NimbraApp/Views/Cleanup/OutcomeListView.h"
#include "NimbraApp/Views/Cleanup/OutcomeRowView.h"
#include "NimbraApp/Views/Cleanup/OutlinedBox.h"
#include "NimbraApp/Views/Uninstaller/AppRemovalText.h"
#include "NimbraApp/Views/Cleanup/SheetLabel.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

using AppFont::TextStyle;

namespace {

// "3 of 4 items", "1 of 1 item".
QString itemsDone(const CleanupProgress& progress)
{
    return QString::number(progress.completedItems) + QStringLiteral(" of ") + QString::number(progress.totalItems)
        + (progress.totalItems == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

} // namespace

CleanupRunningStep::CleanupRunningStep(CleanupSheetMode mode, CleanerStore& store, AppLocalization& l10n, bool movedToTrash,
                                       QWidget* parent)
    : QWidget(parent), mode_(std::move(mode)), store_(store), l10n_(l10n), movedToTrash_(movedToTrash)
{
    // Must come first: both slots use the widgets and the model made here without null checks.
    build();
    connect(&store_, &CleanerStore::cleanupProgressChanged, this, &CleanupRunningStep::refresh);
    // Selection and category changes matter because refresh() looks through the selected
    // candidates to decide on the Docker note.
    connect(&store_, &CleanerStore::selectedCandidateIDsChanged, this, &CleanupRunningStep::refresh);
    connect(&store_, &CleanerStore::categoriesChanged, this, &CleanupRunningStep::refresh);
    connect(&store_, &CleanerStore::cleanupOutcomesChanged, this, &CleanupRunningStep::refreshOutcomes);
    connect(&l10n_, &AppLocalization::languageChanged, this, &CleanupRunningStep::refresh);
    refresh();
    // refresh() does not pass outcomes to the list, so those already recorded are loaded here;
    // otherwise they would be missing until the next outcome signal.
    model_->setOutcomes(store_.cleanupOutcomes());
}

double CleanupRunningStep::fraction(const CleanupProgress& progress)
{
    // The item under way counts by its own fraction: 2 of 4 done and the third half through gives
    // 2.5 / 4 = 0.625. A total of 0 gives 0 instead of a division by zero.
    const double done = double(progress.completedItems) + progress.currentItemFraction();
    return progress.totalItems != 0 ? done / double(progress.totalItems) : 0.0;
}

QString CleanupRunningStep::currentItemLine(const CleanupSheetMode& mode, const CleanupProgress& progress, AppLanguage language)
{
    // Before the first item is named, an ellipsis takes the place of its name.
    const QString name = CoreMessageLocalizer::itemName(progress.currentItemName.value_or(QStringLiteral("…")), language);
    // An uninstall names what it uninstalls; a single one goes on naming its application while it
    // takes the leftovers, with the one under way beside it.
    QString uninstalled;
    // For an application "Foo" taking the item "cache" the line reads "Uninstalling Foo · cache".
    // A batch uses the current item as the thing being uninstalled, so nothing is appended to it
    // below. Cleanup and orphaned leftovers leave the string empty and get the "Cleaning" wording,
    // as would an application with an empty name.
    if (const auto* single = mode.as<CleanupSheetMode::Uninstall>())
        uninstalled = single->app.displayName;
    else if (const auto* tool = mode.as<CleanupSheetMode::CLIToolUninstall>())
        uninstalled = tool->tool.name;
    else if (mode.as<CleanupSheetMode::BatchUninstall>() != nullptr)
        uninstalled = name;
    if (uninstalled.isEmpty())
        return language.text(QStringLiteral("Cleaning ") + name, QStringLiteral("Đang xử lý ") + name);
    // Tests the optional itself, so the placeholder ellipsis is not appended while no item is
    // named.
    if (progress.currentItemName && name != uninstalled)
        uninstalled += QStringLiteral(" · ") + name;
    return language.text(QStringLiteral("Uninstalling ") + uninstalled, QStringLiteral("Đang gỡ ") + uninstalled);
}

QString CleanupRunningStep::countLine(const CleanupProgress& progress, const CleanupRunSpace& space, bool movedToTrash,
                                      AppLanguage language)
{
    const QString done = QString::number(progress.completedItems);
    const QString total = QString::number(progress.totalItems);
    // 3 of 4 items with 1.2 MB trashed reads "3 of 4 items · 1.2 MB moved to the Trash". Only the
    // count is worded here; the space part comes from CleanupRunSpace.
    return language.text(itemsDone(progress) + QStringLiteral(" · "), done + QLatin1Char('/') + total + QStringLiteral(" mục · "))
        + space.figures(movedToTrash, language);
}

QString CleanupRunningStep::footerText(bool movedToTrash, AppLanguage language)
{
    if (movedToTrash)
        return language.text(QStringLiteral("Items already moved to the Trash stay there."),
                             QStringLiteral("Những mục đã đưa vào Thùng rác vẫn nằm ở đó."));
    return language.text(QStringLiteral("Items already removed stay removed."),
                         QStringLiteral("Những mục đã xóa xong sẽ không thể hoàn tác."));
}

QString CleanupRunningStep::progressValue(const CleanupProgress& progress, AppLanguage language)
{
    const QString done = QString::number(progress.completedItems);
    const QString total = QString::number(progress.totalItems);
    // Read out as the bar's accessible description. It counts finished items, so it can stay the
    // same while the bar moves within an item.
    return language.text(itemsDone(progress), done + QStringLiteral(" / ") + total + QStringLiteral(" mục"));
}

bool CleanupRunningStep::isDockerStep(const CleanupSheetMode& mode, const CleanupProgress& progress,
                                      const std::vector<CleanupCandidate>& selected)
{
    const auto* cleanup = mode.as<CleanupSheetMode::Cleanup>();
    // A cleanup without a set kind passes this test, and the candidates decide below.
    if (cleanup == nullptr || (cleanup->kind && *cleanup->kind != CleanupCategoryKind::docker))
        return false;
    if (!progress.currentItemName)
        return false;
    // Progress carries just a name, so the current item is matched by display name within the
    // Docker category. The raw name is compared, not the one currentItemLine() has put through the
    // localizer, because candidates are matched by their own display name.
    return std::any_of(selected.begin(), selected.end(), [&progress](const auto& candidate) {
        return candidate.category == CleanupCategoryKind::docker && candidate.displayName == *progress.currentItemName;
    });
}

QString CleanupRunningStep::packageManagerWaitLine(const CleanupProgress& progress, AppLanguage language)
{
    // The empty string tells refresh() that no package manager is being waited for.
    if (!progress.packageManagerHolder)
        return {};
    const QString holder = AppRemovalText::packageManagerHolderPart(*progress.packageManagerHolder, language);
    // No space stands before the placeholder, so any separator has to come with the holder part.
    return language.text(QStringLiteral("Waiting for another package manager to finish%1… Stop cancels the uninstall."),
                         QStringLiteral("Đang chờ một trình quản lý gói khác làm xong%1… Bấm Dừng để hủy việc gỡ cài đặt."))
        .arg(holder);
}

QString CleanupRunningStep::stopButtonText(const CleanupSheetMode& mode, AppLanguage language)
{
    // A batch gets the longer label, which says that the item under way is still finished.
    if (mode.as<CleanupSheetMode::BatchUninstall>() == nullptr)
        return language.text(QStringLiteral("Stop"), QStringLiteral("Dừng"));
    return language.text(QStringLiteral("Stop After This Item"), QStringLiteral("Dừng sau mục này"));
}

void CleanupRunningStep::stop()
{
    // There may be no task, in which case a click does nothing. Cancelling changes no widget here;
    // the display follows when the store signals.
    if (const auto& task = store_.cleanupTask())
        task->cancel();
}

void CleanupRunningStep::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    bar_ = new CleanupProgressBar;
    layout->addWidget(bar_);
    // Cutting in the middle keeps both ends of a long line: the verb at the start and the end of
    // the item's name.
    currentItem_ = new ElidedTextLine(Qt::ElideMiddle);
    currentItem_->setFont(AppFont::font(TextStyle::headline));
    currentItem_->setColor(ThemeSurface::primaryText());
    layout->addWidget(currentItem_);
    count_ = SheetLabel::make(TextStyle::subheadline, ThemeSurface::secondaryText());
    layout->addWidget(count_);
    containerNote_ = SheetLabel::make(TextStyle::caption, ThemeSurface::secondaryText());
    layout->addWidget(containerNote_);

    auto* box = new OutlinedBox(12, 1);
    list_ = new OutcomeListView;
    // A view does not take ownership of its model or delegate, so both get the list as parent and
    // are deleted with it.
    model_ = new OutcomeListModel(list_);
    list_->setModel(model_);
    list_->setItemDelegate(new OutcomeRowView(list_));
    box->setContent(list_);
    // The stretch gives the list the spare height, while the lines above and the footer keep
    // theirs.
    layout->addWidget(box, 1);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer_ = SheetLabel::make(TextStyle::caption, ThemeSurface::secondaryText());
    footer->addWidget(footer_, 1);
    stop_ = new GlassPillButton;
    connect(stop_, &QAbstractButton::clicked, this, &CleanupRunningStep::stop);
    footer->addWidget(stop_);
    layout->addLayout(footer);
}

void CleanupRunningStep::refresh()
{
    const AppLanguage language = l10n_.language();
    // Set on every refresh, as this slot also serves language changes and the rows hold text of
    // their own.
    model_->setLanguage(language);
    const CleanupProgress& progress = store_.cleanupProgress();
    bar_->setFraction(fraction(progress));
    bar_->setAccessibleName(language.text(QStringLiteral("Cleanup progress"), QStringLiteral("Tiến trình dọn dẹp")));
    bar_->setAccessibleDescription(progressValue(progress, language));
    currentItem_->setText(currentItemLine(mode_, progress, language));
    // Bytes the current item has freed so far are added in, so the figure can grow before that
    // item has an outcome.
    count_->setText(
        countLine(progress, CleanupRunSpace::of(store_.cleanupOutcomes(), progress.currentItemFreedBytes), movedToTrash_, language));

    const auto* cleanup = mode_.as<CleanupSheetMode::Cleanup>();
    // The null test must stay first: it guards the read of the kind in the same expression.
    const bool docker = cleanup != nullptr && isDockerStep(mode_, progress, store_.selectedCandidates(cleanup->kind));
    // A package removal that waits says so in the same place.
    const QString waiting = packageManagerWaitLine(progress, language);
    containerNote_->setVisible(docker || !waiting.isEmpty());
    // Waiting for a package manager takes precedence over the Docker text. When neither applies
    // the label still receives the Docker text, but it is hidden.
    containerNote_->setText(waiting.isEmpty() ? language.text(QStringLiteral("Docker cleanup can take a few minutes."),
                                                              QStringLiteral("Dọn Docker có thể mất vài phút."))
                                              : waiting);
    footer_->setText(footerText(movedToTrash_, language));
    stop_->setText(stopButtonText(mode_, language));
}

void CleanupRunningStep::refreshOutcomes()
{
    // Taken before the new outcomes go in, since the comparison needs the old count. An update
    // that leaves the number of rows unchanged does not scroll the list.
    const auto before = model_->rowCount();
    model_->setOutcomes(store_.cleanupOutcomes());
    // The newest outcome is kept in view; an emptied list has nothing to follow.
    if (model_->rowCount() != before && model_->rowCount() > 0)
        list_->scrollToEnd();
}
