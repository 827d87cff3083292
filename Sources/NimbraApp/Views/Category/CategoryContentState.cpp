/*
 * Decides which content a category screen shows and supplies the words for it. choose() tests from
 * the broadest reason to the narrowest and returns at the first that holds: no scan yet, no items,
 * none passing the filter, none matching the search, and at last the table. The text functions
 * take the title, filter, count or search text from the caller and keep no state, so they can be
 * called in any order.
 */
#include "NimbraApp/Views/Category/CategoryContentState.h"

#include <QStringList>

// The order matters. An empty category also has no rows, so testing rowCount earlier would blame
// the search for it. With a summary, 12 items, safety matches and 0 rows, the first four tests
// pass by and the result is noSearchMatches.
CategoryContentState::Case CategoryContentState::choose(const Inputs& in)
{
    // Covers a Trash refresh even when a summary exists; otherwise a Trash still being read would
    // be called empty. Once it has items, a refresh leaves them on screen.
    const bool trashRefreshing = in.kind == CleanupCategoryKind::trash && in.isRefreshingTrash && in.allItemsCount == 0;
    // A scan counts here only while there is no summary, so scanning again does not hide earlier
    // results.
    if ((!in.hasSummary && in.isScanning) || trashRefreshing)
        return Case::scanning;
    if (!in.hasSummary)
        return Case::notScanned;
    if (in.allItemsCount == 0)
        return Case::emptyCategory;
    if (!in.hasSafetyMatches)
        return Case::noFilterMatches;
    // Items exist and some pass the safety filter by this point, so zero rows are put down to the
    // search.
    if (in.rowCount == 0)
        return Case::noSearchMatches;
    return Case::table;
}

QString CategoryContentState::scanningLine(const QString& title, AppLanguage language)
{
    return language.text(QStringLiteral("Scanning ") + title + QStringLiteral("\u2026"),
                         QStringLiteral("Đang quét ") + title + QStringLiteral("\u2026"));
}

// Takes no language, so the text is the same in both.
QString CategoryContentState::placeholderRowText() { return QStringLiteral("Placeholder item name \u00B7 ~/.cache"); }

QString CategoryContentState::notScannedTitle(AppLanguage language)
{
    return language.text(QStringLiteral("Not scanned yet"), QStringLiteral("Chưa quét"));
}

namespace {

// Product names that keep their capital inside a sentence.
bool isProductName(const QString& word)
{
    // The match is exact, so a name with punctuation attached, such as "Docker,", does not count
    // and is lowered.
    return word == QLatin1String("Xcode") || word == QLatin1String("Docker");
}

// The title inside a sentence: each word in lower case (QString's locale-independent mapping),
// except a word written in capitals, an abbreviation such as "AI" that reads wrong lowered, and a
// product's name ("Xcode & simulators").
QString titleInSentence(const QString& title)
{
    // Splitting keeps empty parts, so repeated spaces survive the join.
    QStringList words = title.split(QLatin1Char(' '));
    for (QString& word : words) {
        // "AI" equals its upper case and differs from its lower case, so it stays, and "AI Models"
        // becomes "AI models". The length test keeps a single capital letter from counting as an
        // abbreviation, and the last test leaves out words without letters, such as "2024".
        const bool capitals = word.size() > 1 && word == word.toUpper() && word != word.toLower();
        if (!capitals && !isProductName(word))
            word = word.toLower();
    }
    return words.join(QLatin1Char(' '));
}

} // namespace

QString CategoryContentState::notScannedLine(const QString& title, AppLanguage language)
{
    // Only this sentence lowers the title; the scanning and empty texts use it as given.
    const QString lower = titleInSentence(title);
    return language.text(QStringLiteral("Scan your computer to inspect ") + lower + QStringLiteral(" safely."),
                         QStringLiteral("Quét máy tính để kiểm tra ") + lower + QStringLiteral(" an toàn."));
}

QString CategoryContentState::scanButtonTitle(AppLanguage language)
{
    return language.text(QStringLiteral("Scan Computer"), QStringLiteral("Quét máy tính"));
}

QString CategoryContentState::emptyTitle(AppLanguage language)
{
    return language.text(QStringLiteral("Nothing to clean here"), QStringLiteral("Không có gì cần dọn"));
}

QString CategoryContentState::emptyDescription(const QString& title, AppLanguage language)
{
    return language.text(QStringLiteral("No reclaimable items found in ") + title + QLatin1Char('.'),
                         QStringLiteral("Không tìm thấy mục nào có thể dọn trong ") + title + QLatin1Char('.'));
}

QString CategoryContentState::noFilterMatchesTitle(CategoryFilter filter, AppLanguage language)
{
    const QString name = title(filter, language);
    return language.text(QStringLiteral("No ") + name + QStringLiteral(" items"), QStringLiteral("Không có mục ") + name);
}

QString CategoryContentState::noFilterMatchesDescription(int allItemsCount, AppLanguage language)
{
    const QString count = QString::number(allItemsCount);
    // The noun brings its own space and full stop: 1 gives "see 1 item.", 5 gives "see 5 items.".
    // The Vietnamese noun has one form.
    const QString noun = allItemsCount == 1 ? QStringLiteral(" item.") : QStringLiteral(" items.");
    return language.text(QStringLiteral("Switch the filter to All to see ") + count + noun,
                         QStringLiteral("Chuyển bộ lọc sang Tất cả để xem ") + count + QStringLiteral(" mục."));
}

QString CategoryContentState::showAllTitle(AppLanguage language)
{
    return language.text(QStringLiteral("Show All"), QStringLiteral("Hiện tất cả"));
}

QString CategoryContentState::noSearchMatchesTitle(const QString& searchText, AppLanguage language)
{
    // The search text goes in as received, neither trimmed nor shortened.
    const QString quoted = QLatin1Char('"') + searchText + QLatin1Char('"');
    return language.text(QStringLiteral("No matches for ") + quoted, QStringLiteral("Không khớp ") + quoted);
}

QString CategoryContentState::noSearchMatchesDescription(AppLanguage language)
{
    return language.text(QStringLiteral("Clear the search box to show all items."),
                         QStringLiteral("Xóa từ khóa tìm kiếm để hiện lại tất cả mục."));
}

QString CategoryContentState::clearSearchTitle(AppLanguage language)
{
    return language.text(QStringLiteral("Clear Search"), QStringLiteral("Xóa tìm kiếm"));
}
