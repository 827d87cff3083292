/*
 * Turns a leftover item into the words its row shows and the phrases assistive technology hears.
 * The static helpers work from their arguments alone, so they need no row, while the accessible
 * texts read the row's own item, selection and language. Match kinds go through a fixed table,
 * which the dated wording falls back on when no day can be given. A locked item takes its own path
 * through the accessible texts, because it cannot be selected.
 */
#include "NimbraApp/Views/Uninstaller/AppLeftoverRowView.h"

#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"
#include "NimbraApp/Views/Design/CandidateDateText.h"

#include <QDir>

#include <array>

namespace {

// One row of the table: a match kind with its wording in both languages. The strings are UTF-8
// bytes and have to be decoded as such when they become a QString.
struct MatchWords {
    LeftoverMatchKind kind;
    const char* english;
    const char* vietnamese;
};

// Why a leftover is the application's, in the words of the place and the name that tie it to it.
constexpr std::array<MatchWords, 14> matchWords = {{
    {LeftoverMatchKind::bundleID, "Desktop ID or program match", "Khớp mã định danh/chương trình"},
    {LeftoverMatchKind::groupContainer, "Shared folder of the app", "Thư mục dùng chung của ứng dụng"},
    {LeftoverMatchKind::vendorSubdir, "Vendor folder", "Thư mục của nhà phát triển"},
    {LeftoverMatchKind::containerMetadata, "Flatpak or snap sandbox", "Thư mục riêng của Flatpak hoặc snap"},
    {LeftoverMatchKind::exactAppName, "Name match", "Khớp theo tên"},
    {LeftoverMatchKind::orphanedBundleID, "No installed copy found", "Không tìm thấy bản đã cài"},
    {LeftoverMatchKind::pkgReceipt, "Package settings", "Cài đặt của gói"},
    {LeftoverMatchKind::knownAppRule, "Known folder of the app", "Thư mục đã biết của ứng dụng"},
    {LeftoverMatchKind::homebrewCask, "Homebrew folder", "Thư mục Homebrew"},
    {LeftoverMatchKind::cliToolName, "Named after the package", "Mang tên của gói"},
    {LeftoverMatchKind::exclusivePackage, "Only this app needs it", "Chỉ ứng dụng này cần"},
    {LeftoverMatchKind::launcherIcon, "Launcher icon", "Biểu tượng trình khởi chạy"},
    {LeftoverMatchKind::removedPackage, "Left by a removed package", "Do gói đã gỡ để lại"},
    {LeftoverMatchKind::uninstalledApp, "Left by an app you uninstalled", "Do ứng dụng bạn đã gỡ để lại"},
}};

} // namespace

QString AppLeftoverRowView::displayPath(const FileURL& url) { return displayPath(url, QDir::homePath()); }

QString AppLeftoverRowView::displayPath(const FileURL& url, const QString& home)
{
    // Both sides are brought to the composed form first, since the same accented letter can be
    // stored as one code point or as two, and a plain comparison would then miss the home folder.
    const QString path = url.path().normalized(QString::NormalizationForm_C);
    const QString base = home.normalized(QString::NormalizationForm_C);
    // With an empty home, the prefix tested below would be just "/", and every absolute path would
    // gain a "~".
    if (base.isEmpty())
        return url.path();
    if (path == base)
        return QStringLiteral("~");
    // The added slash keeps sibling folders apart: with home /home/ana, /home/ana/.config becomes
    // ~/.config, while /home/anabel stays whole. A home of "/" is left out here, so only the root
    // itself is shortened.
    if (base != QStringLiteral("/") && path.startsWith(base + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(base.size());
    return url.path();
}

QString AppLeftoverRowView::matchLabel(LeftoverMatchKind kind, AppLanguage language)
{
    // A linear search that takes the first entry of the kind. A new LeftoverMatchKind needs an
    // entry in the table, or its label comes out empty.
    for (const MatchWords& words : matchWords) {
        if (words.kind == kind)
            return QString::fromUtf8(language == AppLanguage::vietnamese ? words.vietnamese : words.english);
    }
    return {};
}

QString AppLeftoverRowView::evidenceLabel(const AppLeftoverItem& item, AppLanguage language)
{
    // Only these two kinds have a dated wording. Without a removal day, or with an invalid one,
    // they use the undated label like the others.
    const bool dated = item.matchKind == LeftoverMatchKind::removedPackage || item.matchKind == LeftoverMatchKind::uninstalledApp;
    if (!dated || !item.removedOn || !item.removedOn->isValid())
        return matchLabel(item.matchKind, language);
    const QString day = CandidateDateText::abbreviatedDay(*item.removedOn, language);
    if (item.matchKind == LeftoverMatchKind::uninstalledApp)
        return language.text(QStringLiteral("Left by an app you uninstalled on ") + day,
                             QStringLiteral("Do ứng dụng bạn gỡ ngày ") + day + QStringLiteral(" để lại"));
    return language.text(QStringLiteral("Left by a package removed on ") + day,
                         QStringLiteral("Do gói đã gỡ ngày ") + day + QStringLiteral(" để lại"));
}

std::optional<QString> AppLeftoverRowView::translatedNote(const AppLeftoverItem& item, AppLanguage language)
{
    if (!item.note)
        return std::nullopt;
    return CoreMessageLocalizer::translateNote(*item.note, language);
}

QString AppLeftoverRowView::lockedNote(const AppLeftoverItem& item, AppLanguage language)
{
    // The item's own note wins over the general sentence, as it can be more specific.
    if (const auto note = translatedNote(item, language))
        return *note;
    return language.text(QStringLiteral("Used by another app. It will be kept."),
                         QStringLiteral("Đang được ứng dụng khác dùng, sẽ được giữ lại."));
}

QString AppLeftoverRowView::accessibleLabel() const
{
    const AppLanguage language = this->language();
    QStringList parts{item_.displayName, sizeText()};
    // A locked row reads as name, size, "locked" and the reason, and leaves before the safety word
    // and folder are added.
    if (item_.isSharedLocked) {
        parts << language.text(QStringLiteral("locked"), QStringLiteral("đã khóa")) << lockedNote(item_, language);
        return parts.join(QStringLiteral(", "));
    }
    // Any level other than safe is read as Caution.
    parts << (item_.safety == SafetyLevel::safe ? language.text(QStringLiteral("Safe"), QStringLiteral("An toàn"))
                                                : language.text(QStringLiteral("Caution"), QStringLiteral("Xem xét")))
          << item_.folder;
    return parts.join(QStringLiteral(", "));
}

QString AppLeftoverRowView::accessibleValue() const
{
    // A locked row has no selection to report, so its value is empty rather than "Not selected".
    if (item_.isSharedLocked)
        return {};
    const AppLanguage language = this->language();
    return selected_ ? language.text(QStringLiteral("Selected"), QStringLiteral("Đã chọn"))
                     : language.text(QStringLiteral("Not selected"), QStringLiteral("Chưa chọn"));
}

QString AppLeftoverRowView::accessibleHint() const
{
    // The label of a locked row already contains its note, and a hint would say it twice.
    if (item_.isSharedLocked)
        return {};
    return translatedNote(item_, language()).value_or(QString());
}
