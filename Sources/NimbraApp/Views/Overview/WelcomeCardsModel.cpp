/*
 * Turns volume figures, installed application records and category lists into finished English or
 * Vietnamese texts, numbers and colour choices for the welcome page. Nothing is kept between
 * calls; each result is built from the arguments. footer() stands alone apart from
 * reservedLabel(), while quickAccess() takes the summary that installedApps() produces and
 * combines it with modules() and scanFolderText(). Colours leave here as ColorChoice tokens, which
 * the widgets resolve when they use them.
 */
#include "NimbraApp/Views/Overview/WelcomeCardsModel.h"

#include "NimbraApp/Views/Uninstaller/UninstallerLook.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

QString WelcomeCardsModel::reservedLabel(VolumeSpaceSnapshot::Reserve reserve, AppLanguage language)
{
    if (reserve == VolumeSpaceSnapshot::Reserve::forMetadata)
        return language.text(QStringLiteral("Kept for metadata"), QStringLiteral("Dành cho siêu dữ liệu"));
    // Every reserve kind other than metadata gets this general wording.
    return language.text(QStringLiteral("Reserved for the system"), QStringLiteral("Dành riêng cho hệ thống"));
}

WelcomeCardsModel::Footer WelcomeCardsModel::footer(const VolumeSpaceSnapshot& volume, bool isLow, const VolumeIdentity& identity,
                                                    AppLanguage language, bool increasedContrast)
{
    using Dot = MetricColumn::Dot;
    Footer f;
    f.readiness = language.text(QStringLiteral("Scanning changes nothing · Removals go to the Trash, checked twice"),
                                QStringLiteral("Quét không thay đổi gì · Mục xóa vào Thùng rác, kiểm tra 2 lần"));
    // Left unset when space is not low; the footer widget hides its badge on that.
    if (isLow)
        f.lowSpaceBadge = language.text(QStringLiteral("Low space"), QStringLiteral("Sắp đầy"));
    // Formatted once and used both for the figures and for the bar's accessible text, so the two
    // cannot differ.
    const QString used = byteText(volume.usedBytes(), language);
    const QString free = byteText(volume.freeBytes, language);
    const QString total = byteText(volume.totalBytes, language);
    // The position matters: the footer widget places used as index 0 and free as index 1. The
    // additional braces are for the array inside std::array.
    f.columns = {{{Dot::used, used, language.text(QStringLiteral("Used"), QStringLiteral("Đã dùng")), false},
                  {Dot::free, free, language.text(QStringLiteral("Free"), QStringLiteral("Còn trống")), true}}};
    if (volume.showsReserved())
        f.reservedValue = byteText(volume.reservedBytes, language);
    // Filled even when there is no reserved value; the optional value alone tells whether the
    // figure is shown.
    f.reservedLabel = reservedLabel(volume.reserve, language);
    f.totalValue = total;
    f.totalLabel = language.text(QStringLiteral("Total"), QStringLiteral("Tổng"));
    // One choice colours both the used dot and the bar, so they change to caution together.
    f.usedColor = ColorChoice::of(isLow ? SurfaceToken::caution : SurfaceToken::accent);
    f.usedFraction = volume.usedFraction();
    f.barAccessibilityLabel = language.text(identity.name + QStringLiteral(" storage"), QStringLiteral("Dung lượng ") + identity.name);
    // For texts of 120 GB used, 70 GB free and 200 GB in total, the English form reads "120 GB
    // used, 70 GB free of 200 GB".
    f.barAccessibilityValue = language == AppLanguage::vietnamese
        ? QStringLiteral("Đã dùng ") + used + QStringLiteral(", trống ") + free + QStringLiteral(" / ") + total
        : used + QStringLiteral(" used, ") + free + QStringLiteral(" free of ") + total;
    // Explains the rest of the total when it is shown: 10 GB adds ", 10 GB reserved for the
    // system". The label is lowered because it continues a sentence here.
    if (f.reservedValue)
        f.barAccessibilityValue += QStringLiteral(", ") + *f.reservedValue + QLatin1Char(' ') + f.reservedLabel.toLower();
    f.border = ColorChoice::of(increasedContrast ? SurfaceToken::borderStrong : SurfaceToken::border);
    f.borderWidth = increasedContrast ? 1.5 : 1.0;
    return f;
}

namespace {

// A package as its package manager knows it: a Debian application's packages are Debian packages,
// a Flatpak's runtime a Flatpak ref, a snap's bases snaps.
QString installedPackageKey(AppInstallOwner::Kind kind, const QString& name) { return rawValue(kind) + u'/' + name; }

} // namespace

WelcomeCardsModel::InstalledApps WelcomeCardsModel::installedApps(const std::vector<InstalledAppRecord>& apps,
                                                                  AppSizesState sizes)
{
    // The sum is built whatever the state of the sizes; the state is only passed along for the
    // text that shows it.
    InstalledApps summary{apps.size(), 0, sizes};
    // Spans all applications, not one, so that a package met again in a later row is recognised.
    QSet<QString> counted;
    for (const InstalledAppRecord& app : apps) {
        summary.bytes += app.allocatedBytes;
        for (const ExclusivePackage& package : app.exclusivePackages) {
            // A package that goes with another listed application counts in that application's row.
            if (!package.applications.empty())
                continue;
            // The owner's kind is part of the key. Two rows of one kind naming the same 50-byte
            // package add 50, not 100, while an equal name under another kind is counted
            // separately.
            const QString key = installedPackageKey(app.owner.kind, package.name);
            if (!counted.contains(key)) {
                counted.insert(key);
                summary.bytes += package.bytes;
            }
        }
    }
    return summary;
}

std::vector<CleanupCategoryKind> WelcomeCardsModel::modules(const std::vector<CleanupCategoryKind>& visibleDeveloperCategories)
{
    std::vector<CleanupCategoryKind> list{CleanupCategoryKind::appCaches,      CleanupCategoryKind::appLogs,
                                          CleanupCategoryKind::temporaryFiles, CleanupCategoryKind::oldInstallers,
                                          CleanupCategoryKind::largeFiles,     CleanupCategoryKind::duplicateFiles,
                                          CleanupCategoryKind::trash};
    // Appended as given, without looking for duplicates: two developer categories after the seven
    // general ones make nine entries.
    list.insert(list.end(), visibleDeveloperCategories.begin(), visibleDeveloperCategories.end());
    return list;
}

QString WelcomeCardsModel::scanFolderText(const std::vector<CleanupCategoryKind>& visibleDeveloperCategories,
                                          std::size_t scanRootCount, AppLanguage language)
{
    const bool projects = std::find(visibleDeveloperCategories.begin(), visibleDeveloperCategories.end(),
                                    CleanupCategoryKind::projectArtifacts)
        != visibleDeveloperCategories.end();
    // The number of scan folders matters only to the project category; without it the button text
    // is the same for any count.
    if (!projects)
        return language.text(QStringLiteral("Customize"), QStringLiteral("Tùy chỉnh"));
    const QString count = QString::number(scanRootCount);
    if (language == AppLanguage::vietnamese)
        return count + QStringLiteral(" thư mục");
    // English needs the singular for exactly 1: "1 folder", but "0 folders" and "2 folders". The
    // Vietnamese text above has one form for all counts.
    return count + (scanRootCount == 1 ? QStringLiteral(" folder") : QStringLiteral(" folders"));
}

WelcomeCardsModel::QuickAccess WelcomeCardsModel::quickAccess(const InstalledApps& apps,
                                                              const std::vector<CleanupCategoryKind>& visibleDeveloperCategories,
                                                              std::size_t scanRootCount, const VolumeIdentity& identity,
                                                              AppLanguage language, const CategoryNames& names)
{
    QuickAccess q;
    q.title = language.text(QStringLiteral("Quick Access & Safety"), QStringLiteral("Truy cập nhanh & An toàn"));
    q.volumeTag = identity.localTag(language);
    q.appsTitle = language.text(QStringLiteral("Applications & Leftovers"), QStringLiteral("Ứng dụng & Tệp sót lại"));
    // With no applications listed, the subtitle describes the feature instead of showing a zero.
    // With 12 it starts "12 installed · " and continues with the size text, which receives the
    // measuring state as well as the bytes.
    q.appsSubtitle = apps.count > 0
        ? QString::number(apps.count) + language.text(QStringLiteral(" installed · "), QStringLiteral(" đã cài · "))
            + UninstallerLook::appSizeText(apps.bytes, apps.sizes, language)
        : language.text(QStringLiteral("Uninstall apps and the files they leave behind"),
                        QStringLiteral("Gỡ ứng dụng và các tệp chúng để lại"));
    q.manageTitle = language.text(QStringLiteral("Manage"), QStringLiteral("Quản lý"));
    // One list supplies both the number in the title and the names below it, so nine modules give
    // "9 Scan Modules Ready" and nine names.
    const std::vector<CleanupCategoryKind> list = modules(visibleDeveloperCategories);
    q.modulesTitle = QString::number(list.size())
        + language.text(QStringLiteral(" Scan Modules Ready"), QStringLiteral(" mô-đun quét sẵn sàng"));
    QStringList shortTitles;
    for (CleanupCategoryKind kind : list)
        shortTitles.append(names.shortTitle(kind, language));
    // Joined in list order, so the general modules are named before the developer categories.
    q.moduleNames = shortTitles.join(QStringLiteral(", "));
    q.scanFolderText = scanFolderText(visibleDeveloperCategories, scanRootCount, language);
    q.settingsTooltip = language.text(QStringLiteral("Configure cleanup modules and scan folders"),
                                      QStringLiteral("Thiết lập mô-đun dọn và thư mục quét"));
    q.safetyTitle = language.text(QStringLiteral("Safety Guarantee"), QStringLiteral("Cam kết an toàn"));
    q.safetySubtitle = language.text(QStringLiteral("Removals go to the Trash, each checked twice first"),
                                     QStringLiteral("Ưu tiên đưa vào Thùng rác, xác thực 2 lần trước khi xóa"));
    q.trashFirst = language.text(QStringLiteral("Into the Trash"), QStringLiteral("Vào Thùng rác"));
    return q;
}
