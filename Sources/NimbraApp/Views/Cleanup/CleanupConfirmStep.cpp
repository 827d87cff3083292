/*
 * Shows what a cleanup or uninstall is about to do and holds the confirm button back until the
 * user may go on. The static functions turn a mode, its items and the permanent-delete choice into
 * decisions and texts, without touching a widget. evaluate() reads the store, feeds those
 * functions and writes the results to the widgets, and it also runs after store, language and
 * check box changes. The widgets must exist before it runs, so build() comes first. What it last
 * saw stays in irreversible_, lastPermanent_ and items_, which decide whether a given
 * acknowledgement still holds.
 */
#include "NimbraApp/Views/Cleanup/CleanupConfirmStep.h"

#include "NimbraApp/Views/Design/SlimScrollBar.h"
#include "NimbraApp/ViewModels/AppLocalization.h"
#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Cleanup/CappedScrollArea.h"
#include "NimbraApp/Views/Cleanup/CleanupConfirmSummary.h"
#include "NimbraApp/Views/Cleanup/CleanupModeActions.h"
#include "NimbraApp/Views/Cleanup/SheetCheckBox.h"
#include "NimbraApp/Views/Cleanup/SheetLabel.h"
#include "NimbraApp/Views/Design/CalloutBox.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/PrimaryGlassButton.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Uninstaller/AppRemovalText.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using AppFont::TextStyle;

namespace {

bool anyMethod(const std::vector<CleanupCandidate>& items, DeletionMethod method)
{
    return std::any_of(items.begin(), items.end(), [method](const auto& item) { return item.deletionMethod == method; });
}

// Copies the matching items in their order; an empty result means that no item uses the method,
// which callers test instead of calling anyMethod() too.
std::vector<CleanupCandidate> withMethod(const std::vector<CleanupCandidate>& items, DeletionMethod method)
{
    std::vector<CleanupCandidate> result;
    std::copy_if(items.begin(), items.end(), std::back_inserter(result),
                 [method](const auto& item) { return item.deletionMethod == method; });
    return result;
}

// Adds up allocatedBytes in 64 bits; an empty list gives 0.
std::int64_t stepTotalBytes(const std::vector<CleanupCandidate>& items)
{
    std::int64_t sum = 0;
    for (const auto& item : items)
        sum += item.allocatedBytes;
    return sum;
}

// Just a count of 1 takes the singular, so 0 gives "items". The words are read as Latin-1, which
// suits the English ones passed here but would garble Vietnamese.
QString stepPlural(qsizetype count, const char* one, const char* many)
{
    return QString::fromLatin1(count == 1 ? one : many);
}

QCheckBox* checkBox()
{
    auto* box = new SheetCheckBox;
    SheetLabel::setColor(box, ThemeSurface::primaryText());
    return box;
}

// Sorts a prune into one of two groups: Docker Desktop when otherRuntime is false, any other
// runtime when it is true. dockerSafePrune carries no runtime check and counts as Docker Desktop.
// An action of another kind, or a runtime prune without a runtime, belongs to neither group and
// gives false for both values.
bool isContainerPrune(const CleanupCandidate& item, bool otherRuntime)
{
    const auto& action = item.cliAction;
    if (action.kind() == CliCleanupAction::Case::dockerSafePrune)
        return !otherRuntime;
    if (action.kind() != CliCleanupAction::Case::containerRuntimePrune || !action.runtime())
        return false;
    // The runtime is present here, as the test above has returned for a missing one. A
    // dockerDesktop runtime gives true for otherRuntime false and false for true; other runtimes
    // give the reverse.
    const bool desktop = action.runtime()->kind() == ContainerRuntimeKind::Case::dockerDesktop;
    return otherRuntime ? !desktop : desktop;
}

// The applications of an uninstall or batch that their package manager removes.
std::vector<InstalledAppRecord> packageRemovals(const CleanupSheetMode& mode)
{
    if (const auto* uninstall = mode.as<CleanupSheetMode::Uninstall>())
        return AppRemovalText::packageManaged({uninstall->app});
    if (const auto* batch = mode.as<CleanupSheetMode::BatchUninstall>())
        return AppRemovalText::packageManaged(batch->apps);
    return {};
}

// The applications of an uninstall or batch installed by hand outside the home folder: the
// administrator deletes them for good.
std::vector<InstalledAppRecord> administratorApps(const CleanupSheetMode& mode)
{
    if (const auto* uninstall = mode.as<CleanupSheetMode::Uninstall>())
        return AppRemovalText::administratorRemovals({uninstall->app});
    if (const auto* batch = mode.as<CleanupSheetMode::BatchUninstall>())
        return AppRemovalText::administratorRemovals(batch->apps);
    return {};
}

} // namespace

// The order of the three calls matters: evaluate() writes to widgets that build() creates. The
// store and the localization are held by reference, so both must outlive this step. The mode
// parameter is moved from, which is why the code after it reads mode_.
CleanupConfirmStep::CleanupConfirmStep(CleanupSheetMode mode, CleanerStore& store, AppLocalization& l10n,
                                       std::function<void()> onCancel, std::function<void()> onConfirm, QWidget* parent)
    : QWidget(parent), mode_(std::move(mode)), store_(store), l10n_(l10n), onCancel_(std::move(onCancel)),
      onConfirm_(std::move(onConfirm))
{
    build();
    connectSources();
    evaluate();
}

// --- Decisions -------------------------------------------------------------------------------

bool CleanupConfirmStep::supportsTrashChoice(const CleanupSheetMode& mode, const std::vector<CleanupCandidate>& items)
{
    // A cleanup can hold items that are pruned or deleted whatever the user picks, so one item
    // bound for the Trash is needed before the choice means anything.
    if (mode.as<CleanupSheetMode::Cleanup>() != nullptr)
        return anyMethod(items, DeletionMethod::trash);
    // The tool itself is removed by its package manager, so the choice applies to leftovers and
    // falls away without them.
    if (const auto* tool = mode.as<CleanupSheetMode::CLIToolUninstall>())
        return !tool->leftovers.empty();
    return true;
}

// One reason is enough. The permanent choice counts just where supportsTrashChoice() agrees, so a
// switch left on does not turn a cleanup without Trash items irreversible by itself. Package
// removals and administrator deletions count whatever the switch says, since neither goes through
// the Trash. A reason added here also needs a text in irreversibleLines(), or the user would
// acknowledge something the warning does not name.
bool CleanupConfirmStep::isIrreversibleAction(const CleanupSheetMode& mode, const std::vector<CleanupCandidate>& items,
                                              bool permanentDelete, bool uninstallNeedsAdmin)
{
    return mode.as<CleanupSheetMode::CLIToolUninstall>() != nullptr || anyMethod(items, DeletionMethod::cliPrune) ||
           anyMethod(items, DeletionMethod::permanent) || (permanentDelete && supportsTrashChoice(mode, items)) ||
           uninstallNeedsAdmin || !packageRemovals(mode).empty() || !administratorApps(mode).empty();
}

// Picks the title by mode and, within a mode, from the most specific case down to the plainest, so
// the order of the tests is part of the result. The caller passes permanentDelete as the effective
// choice, already cleared where the choice is not offered.
QString CleanupConfirmStep::confirmButtonTitle(const CleanupSheetMode& mode, const std::vector<CleanupCandidate>& items,
                                               bool permanentDelete, bool uninstallNeedsAdmin, AppLanguage language)
{
    auto text = [language](const char* en, const char* vi) {
        return language.text(QString::fromUtf8(en), QString::fromUtf8(vi));
    };
    if (mode.as<CleanupSheetMode::Cleanup>() != nullptr) {
        // std::all_of gives true for an empty list, so without the first test a cleanup with
        // nothing selected would be titled "Empty Trash".
        const bool allTrash = !items.empty() && std::all_of(items.begin(), items.end(), [](const auto& item) {
            return item.category == CleanupCategoryKind::trash;
        });
        if (allTrash)
            return text("Empty Trash", "Đổ Thùng rác");
        // Tested before the mixed case: one Trash item and one prune with the permanent choice on
        // read "Delete Permanently", with it off "Clean Up".
        if (permanentDelete && supportsTrashChoice(mode, items))
            return text("Delete Permanently", "Xóa vĩnh viễn");
        // Part of the selection bypasses the Trash, so "Move to Trash" would be untrue for it; the
        // neutral wording covers both parts.
        if (anyMethod(items, DeletionMethod::permanent) || anyMethod(items, DeletionMethod::cliPrune))
            return text("Clean Up", "Dọn dẹp");
        return text("Move to Trash", "Đưa vào Thùng rác");
    }
    if (mode.as<CleanupSheetMode::Uninstall>() != nullptr) {
        // A package-managed app on its own keeps the plain "Uninstall"; the longer title stands
        // for files deleted for good, by choice or with administrator rights.
        return permanentDelete || uninstallNeedsAdmin || !administratorApps(mode).empty()
            ? text("Uninstall & Delete", "Gỡ & Xóa vĩnh viễn")
            : text("Uninstall", "Gỡ ứng dụng");
    }
    if (const auto* batch = mode.as<CleanupSheetMode::BatchUninstall>()) {
        // The count goes into the title: 3 apps give "Uninstall 3 Apps", 1 gives "Uninstall 1
        // App", and 3 with the permanent choice "Uninstall 3 Permanently".
        const QString n = QString::number(batch->apps.size());
        if (permanentDelete) {
            return language.text(QStringLiteral("Uninstall ") + n + QStringLiteral(" Permanently"),
                                 QStringLiteral("Gỡ & xóa vĩnh viễn ") + n + QStringLiteral(" ứng dụng"));
        }
        return language.text(QStringLiteral("Uninstall ") + n + QLatin1Char(' ') + stepPlural(batch->apps.size(), "App", "Apps"),
                             QStringLiteral("Gỡ ") + n + QStringLiteral(" ứng dụng"));
    }
    if (mode.as<CleanupSheetMode::OrphanedLeftovers>() != nullptr)
        return permanentDelete ? text("Delete Permanently", "Xóa vĩnh viễn") : text("Move to Trash", "Đưa vào Thùng rác");
    // The modes tested above have returned, which leaves the CLI tool uninstall. Without leftovers
    // the permanent choice has nothing to act on and the title stays plain.
    const auto* tool = mode.as<CleanupSheetMode::CLIToolUninstall>();
    if (permanentDelete && tool != nullptr && !tool->leftovers.empty())
        return text("Uninstall & Delete", "Gỡ & Xóa vĩnh viễn");
    return text("Uninstall", "Gỡ công cụ");
}

QString CleanupConfirmStep::permanentLine(AppLanguage language)
{
    return language.text(QStringLiteral("Items will be deleted immediately. They can't be restored from the Trash."),
                         QStringLiteral("Các mục sẽ bị xóa ngay lập tức và không thể khôi phục từ Thùng rác."));
}

QString CleanupConfirmStep::trashSpaceLine(AppLanguage language)
{
    return language.text(QStringLiteral("What goes to the Trash keeps taking space until you empty the Trash."),
                         QStringLiteral("Những gì vào Thùng rác vẫn chiếm dung lượng cho tới khi bạn đổ Thùng rác."));
}

// Describes where things end up under the present choice. The branches run from special to
// general: a CLI tool, apps that just the administrator removes, apps a package manager removes,
// then the plain case. A mode reaches a later branch when the earlier ones do not apply, so moving
// one changes which text wins.
QString CleanupConfirmStep::trashChoiceSubtitle(const CleanupSheetMode& mode, bool permanentDelete,
                                                bool hasCliPruneItems, AppLanguage language)
{
    if (mode.as<CleanupSheetMode::CLIToolUninstall>() != nullptr) {
        if (permanentDelete) {
            return language.text(QStringLiteral("Selected leftovers will be deleted immediately."),
                                 QStringLiteral("Các mục còn sót đã chọn sẽ bị xóa ngay lập tức."));
        }
        return language.text(QStringLiteral("Selected leftovers go to the Trash. The CLI tool is removed directly."),
                             QStringLiteral("Các mục còn sót đã chọn sẽ vào Thùng rác. Công cụ CLI sẽ bị gỡ trực tiếp."));
    }
    // Taken when no app is package-managed. A batch that has both kinds goes on to the package
    // branch, which has texts that name both.
    if (const auto admin = administratorApps(mode); !admin.empty() && packageRemovals(mode).empty()) {
        const auto* batch = mode.as<CleanupSheetMode::BatchUninstall>();
        // With the permanent choice on, apps and leftovers alike are deleted for good, so the
        // general line is enough.
        if (permanentDelete)
            return permanentLine(language);
        // No batch means a single uninstall, whose one app is the one the administrator deletes. A
        // batch may also hold apps from the home folder, so its text below tells the two apart.
        if (batch == nullptr)
            return language.text(QStringLiteral("Selected leftovers go to the Trash. The app itself is deleted permanently "
                                                "with administrator approval."),
                                 QStringLiteral("Các mục còn sót đã chọn sẽ vào Thùng rác. Bản thân ứng dụng sẽ bị xóa vĩnh "
                                                "viễn với quyền quản trị viên."));
        return language.text(QStringLiteral("Leftovers and apps in your home folder go to the Trash. Apps outside it are "
                                            "deleted permanently with administrator approval."),
                             QStringLiteral("Các mục còn sót và ứng dụng trong thư mục nhà sẽ vào Thùng rác. Ứng dụng nằm "
                                            "ngoài thư mục nhà sẽ bị xóa vĩnh viễn với quyền quản trị viên."));
    }
    if (const auto packages = packageRemovals(mode); !packages.empty()) {
        const auto* batch = mode.as<CleanupSheetMode::BatchUninstall>();
        // True when package managers remove all the apps: a single uninstall that gets here by its
        // one app, a batch when the counts match, such as 3 packages among 3 apps.
        const bool all = batch == nullptr || packages.size() == batch->apps.size();
        // No app is left for the switch to act on, so the text speaks of leftovers alone.
        if (permanentDelete && all)
            return language.text(QStringLiteral("Selected leftovers will be deleted immediately."),
                                 QStringLiteral("Các mục còn sót đã chọn sẽ bị xóa ngay lập tức."));
        // Some apps of the batch are not packages, and the switch applies to them as well as to
        // the leftovers.
        if (permanentDelete)
            return language.text(QStringLiteral("Apps installed by hand and leftovers will be deleted immediately."),
                                 QStringLiteral("Ứng dụng tự cài và các mục còn sót sẽ bị xóa ngay lập tức."));
        if (batch == nullptr)
            return language.text(QStringLiteral("Selected leftovers go to the Trash. The package manager removes the app itself."),
                                 QStringLiteral("Các mục còn sót đã chọn sẽ vào Thùng rác. Trình quản lý gói gỡ chính ứng dụng."));
        if (all)
            return language.text(QStringLiteral("Leftovers go to the Trash. The package manager removes the apps themselves."),
                                 QStringLiteral("Các mục còn sót sẽ vào Thùng rác. Trình quản lý gói gỡ chính các ứng dụng."));
        // What gets here is a batch that is partly packages, with the permanent choice off. Its
        // other apps may lie in the home folder, outside it, or both.
        if (const std::size_t outside = administratorApps(mode).size(); outside > 0) {
            // If packages and outside apps add up to the batch, no app is left to go to the Trash.
            // With 5 apps, 2 packages and 3 outside give 5 and the first text; 2 packages and 1
            // outside give 3, so 2 apps from the home folder remain and the second text names
            // them. The sum relies on no app being in both lists.
            if (packages.size() + outside == batch->apps.size())
                return language.text(QStringLiteral("Leftovers go to the Trash. The package manager removes the packages; "
                                                    "apps outside your home folder are deleted permanently."),
                                     QStringLiteral("Các mục còn sót sẽ vào Thùng rác. Trình quản lý gói gỡ các gói; ứng "
                                                    "dụng nằm ngoài thư mục nhà sẽ bị xóa vĩnh viễn."));
            return language.text(QStringLiteral("Apps in your home folder and leftovers go to the Trash. The package manager "
                                                "removes the packages; apps outside your home folder are deleted permanently."),
                                 QStringLiteral("Ứng dụng trong thư mục nhà và các mục còn sót sẽ vào Thùng rác. Trình quản "
                                                "lý gói gỡ các gói; ứng dụng nằm ngoài thư mục nhà sẽ bị xóa vĩnh viễn."));
        }
        // No app lies outside the home folder, so the ones that are not packages go to the Trash
        // with the leftovers.
        return language.text(QStringLiteral("Apps installed by hand and leftovers go to the Trash. The package manager "
                                            "removes the packages."),
                             QStringLiteral("Ứng dụng tự cài và các mục còn sót sẽ vào Thùng rác. Trình quản lý gói gỡ "
                                            "các gói."));
    }
    if (permanentDelete)
        return permanentLine(language);
    // The promise that items can be put back holds just while no prune is selected; the text below
    // limits it to files.
    if (!hasCliPruneItems) {
        return language.text(QStringLiteral("Items go to the Trash. You can put them back."),
                             QStringLiteral("Các mục được đưa vào Thùng rác, bạn vẫn có thể khôi phục lại."));
    }
    return language.text(
        QStringLiteral("Files go to Trash. Selected CLI actions run directly and cannot be restored."),
        QStringLiteral("Các tệp sẽ vào Thùng rác. Thao tác CLI chạy trực tiếp và không thể hoàn tác."));
}

// Returns a text for a CLI tool uninstall and nothing for the other modes, so irreversibleLines()
// can ask without testing the mode first.
std::optional<QString> CleanupConfirmStep::cliUninstallWarning(const CleanupSheetMode& mode, AppLanguage language)
{
    if (mode.as<CleanupSheetMode::CLIToolUninstall>() == nullptr)
        return std::nullopt;
    return language.text(
        QStringLiteral("The package manager will uninstall this CLI tool directly. You can't restore it from the Trash."),
        QStringLiteral("Trình quản lý gói sẽ gỡ công cụ CLI trực tiếp. Bạn không thể khôi phục công cụ từ Thùng rác."));
}

// Words the warning by how much of the uninstall the package manager handles: the single app, the
// whole batch, or a part of it. It gives nothing when no app is package-managed.
std::optional<QString> CleanupConfirmStep::packageRemovalWarning(const CleanupSheetMode& mode, AppLanguage language)
{
    const auto packages = packageRemovals(mode);
    if (packages.empty())
        return std::nullopt;
    if (mode.as<CleanupSheetMode::Uninstall>() != nullptr)
        return language.text(
            QStringLiteral("The package manager will uninstall this app directly. You can't restore it from the Trash."),
            QStringLiteral("Trình quản lý gói sẽ gỡ ứng dụng này trực tiếp. Bạn không thể khôi phục ứng dụng từ Thùng rác."));
    // The batch pointer cannot be null here: packageRemovals() returns apps for two modes, and the
    // single uninstall has returned above. Other modes left at the empty test.
    if (packages.size() == mode.as<CleanupSheetMode::BatchUninstall>()->apps.size())
        return language.text(
            QStringLiteral("The package manager will uninstall these apps directly. You can't restore them from the Trash."),
            QStringLiteral("Trình quản lý gói sẽ gỡ trực tiếp các ứng dụng này. Bạn không thể khôi phục chúng từ Thùng rác."));
    // A part of the batch, such as 2 of 5 apps, is given by number, since the user can't tell from
    // "these apps" which share is meant.
    const QString n = QString::number(packages.size());
    return language.text(QStringLiteral("The package manager will uninstall %1 of these apps directly. You can't restore "
                                        "them from the Trash.")
                             .arg(n),
                         QStringLiteral("Trình quản lý gói sẽ gỡ trực tiếp %1 ứng dụng trong số này. Bạn không thể khôi "
                                        "phục chúng từ Thùng rác.")
                             .arg(n));
}

// Tells what a container prune touches and what it keeps, or gives nothing when no selected item
// is in the docker category. The wording depends on which runtimes are selected, as the Docker
// Desktop text also announces that the application will be quit.
std::optional<QString> CleanupConfirmStep::containerConfirmNote(const std::vector<CleanupCandidate>& items,
                                                                AppLanguage language)
{
    const auto containers = [&items] {
        std::vector<CleanupCandidate> result;
        std::copy_if(items.begin(), items.end(), std::back_inserter(result),
                     [](const auto& item) { return item.category == CleanupCategoryKind::docker; });
        return result;
    }();
    if (containers.empty())
        return std::nullopt;
    // Asks the same question for either group; false stands for Docker Desktop, true for the other
    // runtimes.
    const auto any = [&containers](bool otherRuntime) {
        return std::any_of(containers.begin(), containers.end(),
                           [otherRuntime](const auto& item) { return isContainerPrune(item, otherRuntime); });
    };
    const bool desktop = any(false);
    const bool other = any(true);
    // Both flags can be set at once, for example by a dockerSafePrune next to a prune for another
    // runtime. This case must come before the test of `other` alone, which would hide it.
    if (other && desktop) {
        return language.text(
            QStringLiteral("Unused images, containers and build cache are pruned for each selected container runtime. "
                           "Volumes are kept."),
            QStringLiteral("Sẽ dọn image không dùng, vùng chứa và bộ nhớ đệm bản dựng cho từng môi trường chạy đã chọn. "
                           "Dữ liệu volume được giữ lại."));
    }
    if (other) {
        return language.text(
            QStringLiteral("Unused images, containers and build cache are pruned via the runtime's Docker context. "
                           "Volumes are kept."),
            QStringLiteral("Sẽ dọn image không dùng, vùng chứa và bộ nhớ đệm bản dựng qua Docker context tương ứng. "
                           "Volume được giữ lại."));
    }
    return language.text(
        QStringLiteral("Docker Desktop will be quit, then unused images, containers and build cache are pruned. "
                       "Volumes are kept."),
        QStringLiteral("Docker Desktop sẽ được đóng để dọn image, vùng chứa và bộ nhớ đệm bản dựng không dùng. "
                       "Volume được giữ lại."));
}

// Collects one sentence for each reason that applies, in a fixed order: items that are permanent
// by their own method, the permanent choice, prunes, package manager removals, then administrator
// deletions. Several can apply at once, and none gives an empty list. evaluate() compares these
// lines with the subtitle word for word, so a sentence shared by both has to come from the same
// function.
QStringList CleanupConfirmStep::irreversibleLines(const CleanupSheetMode& mode, const std::vector<CleanupCandidate>& items,
                                                  bool permanentDelete, int adminCount, AppLanguage language)
{
    QStringList lines;
    // Holds the items whose own method is permanent. Items that would go to the Trash but for the
    // user's choice are not in it; the next block speaks for them.
    const auto trashItems = withMethod(items, DeletionMethod::permanent);
    if (!trashItems.empty()) {
        const QString n = QString::number(trashItems.size());
        const QString size = byteText(stepTotalBytes(trashItems), language);
        lines.append(language.text(QStringLiteral("Emptying the Trash is permanent. ") + n + QLatin1Char(' ') +
                                       stepPlural(trashItems.size(), "item", "items") + QStringLiteral(" (") + size +
                                       QStringLiteral(") will be deleted immediately and can't be restored."),
                                   QStringLiteral("Đổ Thùng rác sẽ xóa vĩnh viễn. ") + n + QStringLiteral(" mục (") +
                                       size + QStringLiteral(") sẽ bị xóa ngay và không thể khôi phục.")));
    }
    // The full sentence about immediate deletion would repeat the line above when there are
    // permanent items already, so the shorter "Other selected items" follows that line instead.
    if (permanentDelete && supportsTrashChoice(mode, items)) {
        lines.append(trashItems.empty()
                         ? permanentLine(language)
                         : language.text(
                               QStringLiteral("Other selected items will also be deleted immediately instead of moving to Trash."),
                               QStringLiteral("Các mục đã chọn khác cũng sẽ bị xóa ngay lập tức thay vì đưa vào Thùng rác.")));
    }
    // Prunes are reported whatever the permanent choice is, as they run directly in either case.
    // The size is the sum of the items' allocatedBytes.
    const auto cliItems = withMethod(items, DeletionMethod::cliPrune);
    if (!cliItems.empty()) {
        const QString n = QString::number(cliItems.size());
        const QString size = byteText(stepTotalBytes(cliItems), language);
        lines.append(language.text(QStringLiteral("CLI cleanup runs directly without Trash. ") + n + QLatin1Char(' ') +
                                       stepPlural(cliItems.size(), "action", "actions") + QStringLiteral(" (") + size +
                                       QStringLiteral(") cannot be undone."),
                                   QStringLiteral("Lệnh dọn CLI không đưa vào Thùng rác. ") + n + QStringLiteral(" mục (") +
                                       size + QStringLiteral(") sẽ bị xóa trực tiếp và không thể hoàn tác.")));
    }
    // The two warnings belong to different modes, a CLI tool and applications, so at most one of
    // them adds a line.
    if (const auto warning = cliUninstallWarning(mode, language))
        lines.append(*warning);
    if (const auto warning = packageRemovalWarning(mode, language))
        lines.append(*warning);
    if (const auto admin = administratorApps(mode); !admin.empty()) {
        // A single uninstall needs no number. For a batch the English text agrees with the count:
        // 1 gives "lies" and "it is", 2 gives "lie" and "they are". The Vietnamese text has one
        // form for both.
        lines.append(mode.as<CleanupSheetMode::Uninstall>() != nullptr
                         ? language.text(QStringLiteral("The app lies outside your home folder: it is deleted permanently with "
                                                        "administrator approval and can't be restored from the Trash."),
                                         QStringLiteral("Ứng dụng nằm ngoài thư mục nhà: nó sẽ bị xóa vĩnh viễn với quyền quản "
                                                        "trị viên và không thể khôi phục từ Thùng rác."))
                         : language.text((admin.size() == 1 ? QStringLiteral("%1 of these apps lies outside your home folder: "
                                                                              "it is deleted permanently with administrator "
                                                                              "approval and can't be restored from the Trash.")
                                                                : QStringLiteral("%1 of these apps lie outside your home folder: "
                                                                                 "they are deleted permanently with administrator "
                                                                                 "approval and can't be restored from the Trash."))
                                             .arg(admin.size()),
                                         QStringLiteral("%1 ứng dụng trong số này nằm ngoài thư mục nhà: chúng sẽ bị xóa vĩnh "
                                                        "viễn với quyền quản trị viên và không thể khôi phục từ Thùng rác.")
                                             .arg(admin.size())));
    }
    // Concerns system components, counted apart from the apps above, so an app outside the home
    // folder that also has such components gets both lines. The line is kept to the single
    // uninstall.
    if (mode.as<CleanupSheetMode::Uninstall>() != nullptr && adminCount > 0) {
        const QString n = QString::number(adminCount);
        lines.append(language.text(QStringLiteral("Removing ") + n + QStringLiteral(" system ") +
                                       stepPlural(adminCount, "component", "components") +
                                       QStringLiteral(" permanently requires administrator approval and can't be undone."),
                                   QStringLiteral("Xóa vĩnh viễn ") + n +
                                       QStringLiteral(" thành phần hệ thống cần quyền quản trị và không thể hoàn tác.")));
    }
    // The order of the lines is the order in which the warning shows them.
    return lines;
}

// --- View ------------------------------------------------------------------------------------

void CleanupConfirmStep::build()
{
    // The step has two parts: a scrolling column with the summary, the warning and the choice, and
    // a button row below it. The texts are left empty here, since evaluate() fills them in and
    // does so again when the language changes.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* scroll = new QScrollArea;
    // The step: its controls take the keyboard, and it scrolls to the one that has it.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    makeSlim(scroll->verticalScrollBar());
    makeTransparent(scroll);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 2, 0);
    column->setSpacing(12);
    summary_ = new CleanupConfirmSummary(mode_, store_, l10n_);
    column->addWidget(summary_);
    column->addWidget(buildWarning());
    containerNote_ = SheetLabel::make(TextStyle::subheadline, ThemeSurface::secondaryText());
    column->addWidget(containerNote_);
    column->addWidget(buildTrashChoice());
    // Takes up spare height, so that a short column stays at the top instead of spreading out.
    column->addStretch(1);
    scroll->setWidget(content);
    // setWidget() turns the content's background fill on, which would cover the surface behind; it
    // must be off again after that call.
    content->setAutoFillBackground(false);
    // The scroll area takes the spare height and the buttons stay outside it, so they remain in
    // view however long the warning gets.
    layout->addWidget(scroll, 1);
    layout->addWidget(buildButtons());
}

// Creates the warning with no sentences in it: warningLines_ is a separate layout just for them,
// so showWarningLines() can count and replace its entries without meeting the symbol or the check
// box.
QWidget* CleanupConfirmStep::buildWarning()
{
    warning_ = new CalloutBox(ThemeSurface::destructive(), 0.08);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* label = new QHBoxLayout;
    label->setSpacing(6);
    label->addWidget(new SymbolView(QStringLiteral("exclamationmark.octagon.fill"), ThemeSurface::destructive(), 15), 0,
                     Qt::AlignTop);
    warningLines_ = new QVBoxLayout;
    warningLines_->setSpacing(4);
    label->addLayout(warningLines_, 1);
    column->addLayout(label);
    acknowledge_ = checkBox();
    column->addWidget(acknowledge_);
    warning_->setContent(content);
    // A tick changes none of the things evaluate() compares, so the tick survives this pass, which
    // then enables or disables the confirm button.
    connect(acknowledge_, &QCheckBox::toggled, this, [this] { evaluate(); });
    return warning_;
}

// Creates the check box for the permanent choice with its explanation below. They share one parent
// widget, so evaluate() hides or shows both with a single call when the choice is not offered.
QWidget* CleanupConfirmStep::buildTrashChoice()
{
    trashChoice_ = new QWidget;
    auto* column = new QVBoxLayout(trashChoice_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    permanent_ = checkBox();
    column->addWidget(permanent_);
    trashSubtitle_ = SheetLabel::make(TextStyle::caption, ThemeSurface::secondaryText());
    trashSubtitle_->setContentsMargins(20, 0, 0, 0);
    column->addWidget(trashSubtitle_);
    // The store's switch is the choice itself; the box only writes it.
    connect(permanent_, &QCheckBox::toggled, this, [this](bool on) {
        // Written before evaluate(), which reads the choice back from the store and not from the
        // box.
        store_.setPermanentDelete(on);
        evaluate();
    });
    return trashChoice_;
}

QWidget* CleanupConfirmStep::buildButtons()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addStretch(1);
    cancel_ = new GlassPillButton;
    cancel_->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(cancel_);
    // Two buttons share one place: evaluate() gives them the same title and state and shows the
    // one that fits irreversible_. Both therefore need the same click handler, connected below.
    confirm_ = new PrimaryGlassButton(QString(), false);
    destructiveConfirm_ = new PrimaryGlassButton(QString(), true);
    layout->addWidget(confirm_);
    layout->addWidget(destructiveConfirm_);
    connect(cancel_, &QAbstractButton::clicked, this, [this] { cancel(); });
    for (auto* button : {confirm_, destructiveConfirm_}) {
        connect(button, &QAbstractButton::clicked, this, [this] {
            // Asked again at the click instead of relying on the enabled state, because readiness
            // comes from the store at that moment. An empty callback is skipped.
            if (canConfirm() && onConfirm_)
                onConfirm_();
        });
    }
    return row;
}

// Sends the listed changes of the store and the language through one full evaluate(). A new value
// read there needs its signal here, or the step would show and confirm an outdated state. With
// `this` as the context, the connections end when the step is destroyed.
void CleanupConfirmStep::connectSources()
{
    const auto reevaluate = [this] { evaluate(); };
    connect(&store_, &CleanerStore::selectedCandidateIDsChanged, this, reevaluate);
    connect(&store_, &CleanerStore::categoriesChanged, this, reevaluate);
    connect(&store_, &CleanerStore::permanentDeleteChanged, this, reevaluate);
    connect(&store_, &CleanerStore::isScanningChanged, this, reevaluate);
    connect(&store_, &CleanerStore::isCleaningChanged, this, reevaluate);
    connect(&store_, &CleanerStore::uninstallerChanged, this, reevaluate);
    connect(&store_, &CleanerStore::cliToolsChanged, this, reevaluate);
    connect(&l10n_, &AppLocalization::languageChanged, this, reevaluate);
}

// Both must hold: the mode and its items have something the choice applies to, and the present
// selection in the store may go to the Trash.
bool CleanupConfirmStep::offersTrashChoice(const std::vector<CleanupCandidate>& items) const
{
    return supportsTrashChoice(mode_, items) && CleanupModeActions::mayMoveToTrash(store_, mode_);
}

// Brings the whole step in line with the store in one pass: it gathers the inputs, withdraws an
// outdated acknowledgement, stores the new state, then updates the widgets. The steps depend on
// that order, since canConfirm() near the end reads irreversible_ and the acknowledgement box. It
// may run any number of times; with unchanged inputs it leaves the tick alone.
void CleanupConfirmStep::evaluate()
{
    const AppLanguage language = l10n_.language();
    auto items = CleanupModeActions::items(store_, mode_);
    // A package uninstall with no file of the user's ticked has nothing the switch could send to
    // the Trash: it is not offered, and a switch left on means nothing here.
    const bool offered = offersTrashChoice(items);
    // The effective choice, used from here on in place of the store's switch: a switch that is on
    // counts as off while it is not offered.
    const bool permanent = store_.permanentDelete() && offered;
    const int adminCount = CleanupModeActions::adminLeftoverCount(store_, mode_);
    const bool irreversible = isIrreversibleAction(mode_, items, permanent, adminCount > 0);
    // A changed choice, risk or item set asks for a fresh acknowledgement: a tick given for one set
    // of items must not confirm another.
    if (evaluated_ && (irreversible != irreversible_ || permanent != lastPermanent_ || items != items_)) {
        // Unticking would otherwise emit toggled and enter evaluate() again while the fields below
        // still hold the previous state.
        const QSignalBlocker blocker(acknowledge_);
        acknowledge_->setChecked(false);
    }
    // False during the first pass, when the fields have no earlier state to be compared with.
    evaluated_ = true;
    irreversible_ = irreversible;
    lastPermanent_ = permanent;
    // Has to follow the comparison above, which needs the old items_. The local list is moved
    // from, so the code below reads items_.
    items_ = std::move(items);

    summary_->refresh(items_, permanent);
    // The warning and its check box appear together, so the acknowledgement is asked for just when
    // canConfirm() requires it.
    warning_->setVisible(irreversible_);
    const QStringList lines = irreversibleLines(mode_, items_, permanent, adminCount, language);
    showWarningLines(lines);
    acknowledge_->setText(language.text(QStringLiteral("I understand this can't be undone."),
                                        QStringLiteral("Tôi hiểu thao tác này không thể hoàn tác.")));
    const auto note = containerConfirmNote(items_, language);
    containerNote_->setVisible(note.has_value());
    containerNote_->setText(note.value_or(QString()));

    trashChoice_->setVisible(offered);
    {
        // Without the blocker the handler would take this for a click and write the value to the
        // store. If the switch is on but the choice is not offered, the box is unticked here, and
        // the store's switch would be turned off with it.
        const QSignalBlocker blocker(permanent_);
        permanent_->setChecked(permanent);
    }
    permanent_->setText(language.text(QStringLiteral("Delete permanently instead of moving to Trash"),
                                      QStringLiteral("Xóa vĩnh viễn thay vì đưa vào Thùng rác")));
    // The subtitle is built even while the choice is hidden. Whether a prune is selected decides
    // if it may promise that items can be put back.
    QString subtitle = trashChoiceSubtitle(mode_, permanent, !withMethod(items_, DeletionMethod::cliPrune).empty(), language);
    // A cleanup's summary says it with its figures already.
    if (!permanent && mode_.asCleanup() == nullptr)
        subtitle += u' ' + trashSpaceLine(language);
    trashSubtitle_->setText(subtitle);
    // The warning above already says it: "Items will be deleted immediately…" is read once, where
    // it is acknowledged.
    trashSubtitle_->setVisible(!(irreversible_ && lines.contains(subtitle)));

    cancel_->setText(language.text(QStringLiteral("Cancel"), QStringLiteral("Hủy")));
    const QString title = confirmButtonTitle(mode_, items_, permanent, adminCount > 0, language);
    // Read after irreversible_ is set and an outdated tick is cleared; earlier, it could enable
    // the button on the strength of the old acknowledgement.
    const bool enabled = canConfirm();
    for (auto* button : {confirm_, destructiveConfirm_}) {
        button->setText(title);
        button->setEnabled(enabled);
    }
    // The flag and its opposite keep exactly one of the two buttons shown.
    confirm_->setVisible(!irreversible_);
    destructiveConfirm_->setVisible(irreversible_);
}

// Matches the number of labels to the number of lines and then rewrites the texts, so labels that
// are still needed are kept. Going from 3 lines to 1 removes the last two labels; going from 1 to
// 2 adds one.
void CleanupConfirmStep::showWarningLines(const QStringList& lines)
{
    while (warningLines_->count() > lines.size()) {
        // takeAt() hands the item to the caller, and deleting a layout item does not delete its
        // widget, so both are deleted, the widget first because it is reached through the item.
        QLayoutItem* item = warningLines_->takeAt(warningLines_->count() - 1);
        delete item->widget();
        delete item;
    }
    while (warningLines_->count() < lines.size())
        warningLines_->addWidget(SheetLabel::make(TextStyle::subheadline, ThemeSurface::primaryText()));
    // The cast relies on the layout holding labels and nothing else; adding another kind of entry
    // to warningLines_ would break it here and in warningLines().
    for (int i = 0; i < lines.size(); ++i)
        static_cast<QLabel*>(warningLines_->itemAt(i)->widget())->setText(lines[i]);
}

// Two conditions: the store must be ready for this mode, and an irreversible action must also be
// acknowledged. Readiness is asked for at each call, while irreversible_ is the result of the last
// evaluate().
bool CleanupConfirmStep::canConfirm() const
{
    if (!CleanupModeActions::isReady(store_, mode_))
        return false;
    return !irreversible_ || acknowledged();
}

bool CleanupConfirmStep::acknowledged() const
{
    return acknowledge_->isChecked();
}

// Acts like a click on the box: a changed value emits toggled, which runs evaluate() and updates
// the buttons. Setting the value it already has does nothing.
void CleanupConfirmStep::setAcknowledged(bool acknowledged)
{
    acknowledge_->setChecked(acknowledged);
}

// Reports the cancel button when it has the keyboard focus; focus on any other control gives no
// value.
std::optional<CleanupConfirmStep::Field> CleanupConfirmStep::focus() const
{
    if (cancel_->hasFocus())
        return Field::cancel;
    return std::nullopt;
}

void CleanupConfirmStep::activateDefault()
{
    // An irreversible action has no default button: Return must never confirm it.
    if (irreversible_)
        return;
    // Goes through the button's click, so the handler's own canConfirm() test applies here as
    // well.
    if (confirm_->isEnabled())
        confirm_->click();
}

void CleanupConfirmStep::cancel()
{
    if (onCancel_)
        onCancel_();
}

// Follows the same flag as the visibility set in evaluate(), so this is the button on show.
PrimaryGlassButton* CleanupConfirmStep::confirmButton() const
{
    return irreversible_ ? destructiveConfirm_ : confirm_;
}

// Gives the text even while the label is hidden because the warning already says the same.
QString CleanupConfirmStep::trashChoiceSubtitleText() const
{
    return trashSubtitle_->text();
}

// Reads the sentences back from the labels, in the order shown, so the result is what the last
// evaluate() displayed and is not worked out anew.
QStringList CleanupConfirmStep::warningLines() const
{
    QStringList lines;
    for (int i = 0; i < warningLines_->count(); ++i)
        lines.append(static_cast<QLabel*>(warningLines_->itemAt(i)->widget())->text());
    return lines;
}

