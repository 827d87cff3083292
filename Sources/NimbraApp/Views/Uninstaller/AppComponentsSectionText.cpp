/*
 * Turns component categories, found leftovers, bundle inspections and footprint figures into the
 * words, symbols and groups a section view shows. Each function works from its arguments and a
 * fixed table, and touches neither the view's widgets nor its store. The view calls them while
 * refreshing and puts the results into its labels and rows.
 */
#include "NimbraApp/Views/Uninstaller/AppComponentsSectionView.h"

#include "NimbraApp/Views/Uninstaller/UninstallerLook.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

// The members point at string literals, so they stay valid for the whole run. The words are read
// as UTF-8, the symbol as Latin-1, so symbols must stay within Latin-1.
struct CategoryWords {
    AppComponentCategory category;
    const char* symbol;
    const char* english;
    const char* vietnamese;
};

// Rows are found by category, not by position, so their order does not decide the order of
// sections. Only the first row's place matters, as wordsFor falls back on it.
constexpr std::array<CategoryWords, 9> categoryWords = {{
    {AppComponentCategory::launchServices, "gearshape.2", "Launchers, Autostart & Services",
     "Trình khởi chạy, tự khởi động & dịch vụ"},
    {AppComponentCategory::systemFiles, "lock.shield", "System Files (Administrator)", "Tệp hệ thống (quản trị viên)"},
    {AppComponentCategory::exclusivePackages, "shippingbox", "Packages only it uses", "Gói chỉ ứng dụng này dùng"},
    {AppComponentCategory::otherApplications, "square.grid.2x2", "Other apps that would go with it",
     "Ứng dụng khác sẽ bị gỡ theo"},
    {AppComponentCategory::appSupport, "folder", "Data", "Dữ liệu"},
    {AppComponentCategory::caches, "archivebox", "Caches", "Bộ nhớ đệm"},
    {AppComponentCategory::preferences, "slider.horizontal.3", "Settings", "Cài đặt"},
    {AppComponentCategory::userConfig, "terminal", "Hidden Folders in Home", "Thư mục ẩn trong thư mục nhà"},
    {AppComponentCategory::logs, "doc.text", "Logs", "Nhật ký"},
}};

// Searches the table from the top. A category without a row gets the words and symbol of
// launchServices instead of failing, so a new category needs its own row here.
const CategoryWords& wordsFor(AppComponentCategory category)
{
    for (const CategoryWords& words : categoryWords) {
        if (words.category == category)
            return words;
    }
    return categoryWords[0];
}

// Puts the count in brackets after the chosen words: "Package Records" with 3 gives "Package
// Records (3)".
QString counted(const QString& english, const QString& vietnamese, qsizetype count, AppLanguage language)
{
    return language.text(english, vietnamese) + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}

} // namespace

QString AppComponentsSectionView::title(AppComponentCategory category, AppLanguage language)
{
    const CategoryWords& words = wordsFor(category);
    // English is the fallback for every value other than Vietnamese.
    return QString::fromUtf8(language == AppLanguage::vietnamese ? words.vietnamese : words.english);
}

QString AppComponentsSectionView::symbol(AppComponentCategory category) { return QString::fromLatin1(wordsFor(category).symbol); }

// Leaves out locked shared items and exclusive packages, and keeps the rest in order. The banner
// counts exclusive packages from the app's record or the plan, so keeping them here would count
// them twice.
std::vector<AppLeftoverItem> AppComponentsSectionView::otherComponents(const std::vector<AppLeftoverItem>& leftovers)
{
    std::vector<AppLeftoverItem> others;
    std::copy_if(leftovers.begin(), leftovers.end(), std::back_inserter(others),
                 [](const AppLeftoverItem& item) { return !item.isSharedLocked && !item.isExclusivePackage(); });
    return others;
}

// Sections follow the order of allCases, and items keep their order within each. With appSupport
// items of 10 and 20 bytes around a logs item of 5, the result is an appSupport section of 30
// bytes and a logs section of 5.
std::vector<AppComponentsSectionView::Section> AppComponentsSectionView::groupedSections(
    const std::vector<AppLeftoverItem>& leftovers)
{
    std::vector<Section> sections;
    for (const AppComponentCategory category : AppComponentCategories::allCases) {
        Section section{category, {}, 0};
        for (const AppLeftoverItem& item : leftovers) {
            if (item.componentCategory != category)
                continue;
            section.items.push_back(item);
            section.bytes += item.allocatedBytes;
        }
        // Categories without items are dropped, so each returned section has at least one row.
        if (!section.items.empty())
            sections.push_back(std::move(section));
    }
    return sections;
}

// An empty list gives no label, so the result holds none, one or two. The title carries only the
// count; the joined names go into the help text.
std::vector<AppComponentsSectionView::MetadataLabel> AppComponentsSectionView::metadataLabels(
    const AppBundleInspection& inspection, AppLanguage language)
{
    std::vector<MetadataLabel> labels;
    if (!inspection.loginItems.isEmpty())
        labels.push_back({counted(QStringLiteral("Autostart & Services"), QStringLiteral("Tự khởi động & dịch vụ"), inspection.loginItems.size(), language),
                          QStringLiteral("arrow.triangle.2.circlepath"), inspection.loginItems.join(QStringLiteral(", "))});
    if (!inspection.pkgReceiptIDs.isEmpty())
        labels.push_back({counted(QStringLiteral("Package Records"), QStringLiteral("Hồ sơ gói"), inspection.pkgReceiptIDs.size(),
                                  language),
                          QStringLiteral("doc.badge.gearshape"), inspection.pkgReceiptIDs.join(QStringLiteral(", "))});
    return labels;
}

// Builds the line in up to three parts, leaving out those with a zero count. In English, sizes A,
// B and C with 2 packages and 1 other give "A app + B in 2 packages only it uses · 1 more
// component below (C)".
QString AppComponentsSectionView::footprintSubtitle(const FootprintParts& parts, AppLanguage language)
{
    const QString app = UninstallerLook::sizeText(parts.appBytes, language);
    const bool english = language == AppLanguage::english;
    QString text = english ? app + QStringLiteral(" app") : QStringLiteral("ứng dụng ") + app;
    if (parts.packages > 0) {
        const QString bytes = UninstallerLook::sizeText(parts.packageBytes, language);
        const QString count = QString::number(parts.packages);
        // Passing the strings to a single arg call replaces all places in one pass, so a percent
        // sign inside a size text cannot be taken for a place marker.
        text += english ? QStringLiteral(" + %1 in %2 %3 only it uses")
                              .arg(bytes, count, parts.packages == 1 ? QStringLiteral("package") : QStringLiteral("packages"))
                        : QStringLiteral(" + %1 ở %2 gói chỉ ứng dụng này dùng").arg(bytes, count);
    }
    if (parts.others > 0) {
        const QString bytes = UninstallerLook::sizeText(parts.otherBytes, language);
        const QString count = QString::number(parts.others);
        // Here the count comes first and the size last, the reverse of the package part. Only
        // English needs a separate singular.
        text += english ? QStringLiteral(" · %1 more %2 below (%3)")
                              .arg(count, parts.others == 1 ? QStringLiteral("component") : QStringLiteral("components"), bytes)
                        : QStringLiteral(" · thêm %1 thành phần bên dưới (%2)").arg(count, bytes);
    }
    return text;
}
