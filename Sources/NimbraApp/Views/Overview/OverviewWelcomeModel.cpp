/*
 * Works out the welcome page's measures and wording from plain arguments, without touching a
 * widget or the store. hero() picks one of three states from two flags, and heroTexts() fills the
 * set of texts for it, calling volumeBadge() and welcomeSubtitle() only for the welcome hero. The
 * wording comes in English and Vietnamese pairs, picked by the language argument.
 */
#include "NimbraApp/Views/Overview/OverviewWelcomeModel.h"

#include "NimbraCore/Models/Text/ByteCountFormatter.h"

#include <algorithm>

OverviewWelcomeModel::Geometry OverviewWelcomeModel::geometry(const QSizeF& viewport)
{
    Geometry g;
    g.availableHeight = std::max(viewport.height() - 32, 0.0);
    g.wide = viewport.width() >= wideFrom;
    // A viewport 700 high has 668 available and is held to 640; one 500 high has 468 and is raised
    // to 540, so the card can be taller than the viewport and the page has to scroll.
    g.leftCardMinHeight = std::clamp(g.availableHeight, 540.0, 640.0);
    // The cap takes over a little below 1049 points of width: 1000 gives 410, while 1200 would
    // give 492 and stays at 430.
    g.rightColumnWidth = std::min(0.41 * viewport.width(), 430.0);
    return g;
}

OverviewWelcomeModel::Hero OverviewWelcomeModel::hero(bool isEmptyDone, bool isCancelledEmpty)
{
    // isCancelledEmpty counts only together with isEmptyDone; without that, the welcome hero is
    // chosen whatever the second flag says.
    if (!isEmptyDone)
        return Hero::welcome;
    return isCancelledEmpty ? Hero::stopped : Hero::complete;
}

OverviewWelcomeModel::HeroTexts OverviewWelcomeModel::heroTexts(Hero hero, bool hasDeveloperCategories,
                                                                const std::optional<VolumeSpaceSnapshot>& volume,
                                                                const VolumeIdentity& identity, AppLanguage language)
{
    HeroTexts texts;
    switch (hero) {
    case Hero::welcome:
        texts.tint = ColorChoice::of(SurfaceToken::accent);
        texts.badge = volumeBadge(volume, identity, language);
        texts.title = language.text(QStringLiteral("Keep your computer\nfast and clean"), QStringLiteral("Giữ máy tính\nnhanh và gọn gàng"));
        texts.subtitle = welcomeSubtitle(hasDeveloperCategories, language);
        texts.titleIsLarge = true;
        texts.primaryTitle = language.text(QStringLiteral("Scan Computer"), QStringLiteral("Quét máy tính"));
        texts.primarySymbol = QStringLiteral("play.fill");
        // Returning here skips the Rescan texts after the switch, which would overwrite the button
        // title and symbol just set. emblemSymbol stays unset, which stands for the application
        // icon.
        return texts;
    case Hero::complete:
        texts.emblemSymbol = QStringLiteral("checkmark.circle.fill");
        texts.tint = ColorChoice::of(SurfaceToken::safe);
        texts.badge = language.text(QStringLiteral("SCAN COMPLETE"), QStringLiteral("QUÉT HOÀN TẤT"));
        texts.title = language.text(QStringLiteral("Your computer looks clean"), QStringLiteral("Máy tính của bạn rất gọn"));
        texts.subtitle = language.text(QStringLiteral("No rebuildable caches or leftovers were found."),
                                       QStringLiteral("Không tìm thấy bộ nhớ đệm hoặc tệp rác có thể dọn."));
        break;
    case Hero::stopped:
        texts.emblemSymbol = QStringLiteral("stop.circle.fill");
        texts.tint = ColorChoice::of(SurfaceToken::secondaryText);
        texts.badge = language.text(QStringLiteral("SCAN STOPPED"), QStringLiteral("ĐÃ DỪNG QUÉT"));
        texts.title = language.text(QStringLiteral("Scan stopped"), QStringLiteral("Đã dừng quét"));
        texts.subtitle = language.text(QStringLiteral("No items were found before the scan stopped."),
                                       QStringLiteral("Chưa tìm thấy mục nào trước khi dừng quét."));
        break;
    }
    // Reached through the breaks of the complete and stopped heroes: both follow an earlier scan,
    // so they share one button. titleIsLarge keeps its default of false for them.
    texts.primaryTitle = language.text(QStringLiteral("Rescan"), QStringLiteral("Quét lại"));
    texts.primarySymbol = QStringLiteral("arrow.clockwise");
    return texts;
}

// Said in the user's words: the file-system type and "allocated bytes" mean nothing to most users,
// what matters is that the figures are the space really taken on disk.
QString OverviewWelcomeModel::welcomeSubtitle(bool hasDeveloperCategories, AppLanguage language)
{
    // Developer tools are mentioned only when the caller reports developer categories; the other
    // wording names the Trash instead.
    if (!hasDeveloperCategories)
        return language.text(QStringLiteral("See how much disk space app caches, logs, old installers, large & duplicate files "
                                            "and the Trash really take, without touching personal files."),
                             QStringLiteral("Đo đúng dung lượng thực tế của bộ nhớ đệm ứng dụng, nhật ký, bộ cài cũ, tệp lớn/trùng và "
                                            "Thùng rác mà không đụng tệp cá nhân."));
    return language.text(QStringLiteral("See how much disk space caches, logs, old installers, large & duplicate files and "
                                        "detected developer tools really take, safely."),
                         QStringLiteral("Đo đúng dung lượng thực tế của bộ nhớ đệm, nhật ký, bộ cài cũ, tệp lớn/trùng và công cụ lập "
                                        "trình an toàn."));
}

QString OverviewWelcomeModel::secondaryTitle(const std::vector<CleanupCategoryKind>& visibleDeveloperCategories, AppLanguage language)
{
    // An empty list finds nothing and gives the preferences title. Only the wording depends on
    // this: the view's button runs the same settings callback under either title.
    const bool projects = std::find(visibleDeveloperCategories.begin(), visibleDeveloperCategories.end(),
                                    CleanupCategoryKind::projectArtifacts)
        != visibleDeveloperCategories.end();
    if (projects)
        return language.text(QStringLiteral("Scan Folders…"), QStringLiteral("Thư mục quét…"));
    return language.text(QStringLiteral("Preferences…"), QStringLiteral("Tùy chỉnh…"));
}

QString OverviewWelcomeModel::volumeBadge(const std::optional<VolumeSpaceSnapshot>& volume, const VolumeIdentity& identity,
                                          AppLanguage language)
{
    // The name stays as the volume gives it: a mount point is a path, and paths are case-sensitive here.
    const QString name = identity.name + QStringLiteral(" · ");
    if (!volume)
        return name + language.text(QStringLiteral("READY TO SCAN"), QStringLiteral("SẴN SÀNG QUÉT"));
    // Only the byte texts are put in capitals, as the name was joined on unchanged above. For a
    // volume "Data" with byte texts "120 GB" and "500 GB", English gives "Data · 120 GB FREE OF
    // 500 GB".
    const QString free = byteText(volume->freeBytes, language).toUpper();
    const QString total = byteText(volume->totalBytes, language).toUpper();
    // Vietnamese puts the word for free before the figure, so the parts are joined in another
    // order: "Data · TRỐNG 120 GB / 500 GB".
    if (language == AppLanguage::vietnamese)
        return name + QStringLiteral("TRỐNG ") + free + QStringLiteral(" / ") + total;
    return name + free + QStringLiteral(" FREE OF ") + total;
}

QString OverviewWelcomeModel::stopTitle(AppLanguage language)
{
    return language.text(QStringLiteral("Stop"), QStringLiteral("Dừng"));
}
