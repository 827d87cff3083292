/*
 * Builds the top block once in the constructor and refills it on each refresh call. A cleanup mode
 * gets title, subtitle, breakdown and caution widgets owned here, while any other mode gets a
 * single nested uninstall summary and refresh leaves it alone. For a cleanup, refresh asks the
 * store which duplicates the run keeps, passes that set through the static functions that compute
 * amounts, rows and texts, and puts the results into the widgets. The row and caution lists are
 * rebuilt only when their data or the language differs from what was last shown, so the shown...
 * members must change together with the widgets.
 */
#include "NimbraApp/Views/Cleanup/CleanupConfirmSummary.h"

#include "NimbraCore/Models/Text/OneLineText.h"
#include "NimbraApp/ViewModels/AppLocalization.h"
#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"
#include "NimbraApp/Views/Cleanup/CappedScrollArea.h"
#include "NimbraApp/Views/Cleanup/CleanupUninstallConfirmSummary.h"
#include "NimbraApp/Views/Cleanup/OutlinedBox.h"
#include "NimbraApp/Views/Cleanup/SheetLabel.h"
#include "NimbraApp/Views/Design/CalloutBox.h"
#include "NimbraApp/Views/Design/CategoryPalette.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

using AppFont::TextStyle;

namespace {

// Only a count of exactly 1 takes the singular, so zero reads "0 items". The Vietnamese texts use
// one noun for every count and don't need this.
QString itemNoun(qsizetype count)
{
    return count == 1 ? QStringLiteral("item") : QStringLiteral("items");
}

// The empty check matters because std::all_of is true for an empty range: without it, a cleanup of
// no items and no category would be titled as emptying the Trash.
bool allInTrash(const std::vector<CleanupCandidate>& items)
{
    return !items.empty() && std::all_of(items.begin(), items.end(), [](const auto& item) {
        return item.category == CleanupCategoryKind::trash;
    });
}

// Returns a widget without a parent; it gets one when rebuildBreakdown adds it to the rows layout.
// Each row is built for one language and never updated afterwards, which is why a language change
// has to replace the rows.
QWidget* breakdownRow(const CleanupConfirmSummary::BreakdownRow& row, AppLanguage language)
{
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // The fixed-width frame gives the symbols of all rows the same column, so the titles start at
    // the same place however wide each symbol is.
    auto* symbolFrame = new QWidget;
    symbolFrame->setFixedWidth(20);
    auto* symbolLayout = new QHBoxLayout(symbolFrame);
    symbolLayout->setContentsMargins(0, 0, 0, 0);
    symbolLayout->addWidget(new SymbolView(QString::fromLatin1(CategoryPalette::entry(row.kind).symbol),
                                           CategoryPalette::color(row.kind), 15),
                            0, Qt::AlignCenter);
    layout->addWidget(symbolFrame);
    const QString title = CategoryPalette::title(row.kind, language);
    auto* titleLabel = SheetLabel::make(TextStyle::body, ThemeSurface::primaryText());
    titleLabel->setText(title);
    titleLabel->setWordWrap(false);
    layout->addWidget(titleLabel);
    auto* countLabel = SheetLabel::make(TextStyle::body, ThemeSurface::secondaryText());
    countLabel->setText(QString::number(row.count));
    layout->addWidget(countLabel);
    layout->addStretch(1);
    auto* bytesLabel = SheetLabel::make(TextStyle::body, ThemeSurface::primaryText());
    bytesLabel->setText(byteText(row.bytes, language));
    bytesLabel->setWordWrap(false);
    layout->addWidget(bytesLabel);
    // The row is made of separate labels, so the container carries title, count and size as one
    // phrase for screen readers. It is put together from the texts already set above and has to
    // stay after them.
    line->setAccessibleName(title + QStringLiteral(", ") + countLabel->text() + QStringLiteral(", ") + bytesLabel->text());
    return line;
}

// One caution item: its name, and below it at most one note. The name is added before the note,
// and cautionEntryTexts reports the labels in that order.
QWidget* cautionEntry(const CleanupCandidate& item, bool keptCopy, AppLanguage language)
{
    auto* entry = new QWidget;
    auto* layout = new QVBoxLayout(entry);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    auto* name = SheetLabel::make(TextStyle::subheadline, ThemeSurface::primaryText());
    name->setText(oneLineText(CoreMessageLocalizer::itemName(item.displayName, language)));
    layout->addWidget(name);
    // The kept-copy note takes precedence over the item's own warning. When keptCopy is false,
    // this condition holds only if warningNote has a value, which is what allows the dereference
    // in the other branch.
    if (item.warningNote || keptCopy) {
        auto* note = SheetLabel::make(TextStyle::caption, ThemeSurface::secondaryText());
        note->setText(keptCopy ? CleanupConfirmSummary::keptCopyNote(language)
                               : CoreMessageLocalizer::translateNote(*item.warningNote, language));
        layout->addWidget(note);
    }
    return entry;
}

} // namespace

CleanupConfirmSummary::CleanupConfirmSummary(CleanupSheetMode mode, CleanerStore& store, AppLocalization& l10n,
                                             QWidget* parent)
    : QWidget(parent), mode_(std::move(mode)), store_(store), l10n_(l10n)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Reads the member, not the parameter, which has been moved from by now. In the other modes
    // the title, subtitle, breakdown and caution pointers stay null, so code that uses them has to
    // check the mode or the pointer first.
    if (mode_.as<CleanupSheetMode::Cleanup>() != nullptr) {
        buildCategorySummary();
        return;
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    uninstallSummary_ = new CleanupUninstallConfirmSummary(mode_, store_, l10n_);
    layout->addWidget(uninstallSummary_);
}

// Creates the fixed frame only: headings without text and empty lists. Runs once, from the
// constructor, because a widget can have only one top-level layout; everything that depends on the
// items is filled in by refresh.
void CleanupConfirmSummary::buildCategorySummary()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(2);
    title_ = SheetLabel::make(TextStyle::title2, QFont::DemiBold, ThemeSurface::primaryText());
    subtitle_ = SheetLabel::make(TextStyle::subheadline, ThemeSurface::secondaryText());
    heading->addWidget(title_);
    heading->addWidget(subtitle_);
    layout->addLayout(heading);

    breakdownBox_ = new OutlinedBox(12, 12);
    auto* rows = new QWidget;
    breakdownRows_ = new QVBoxLayout(rows);
    breakdownRows_->setContentsMargins(0, 0, 0, 0);
    breakdownRows_->setSpacing(8);
    breakdownBox_->setContent(rows);
    layout->addWidget(breakdownBox_);

    caution_ = new CalloutBox(ThemeSurface::caution(), 0.08);
    auto* cautionContent = new QWidget;
    auto* cautionLayout = new QVBoxLayout(cautionContent);
    cautionLayout->setContentsMargins(0, 0, 0, 0);
    cautionLayout->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), ThemeSurface::cautionText(), 15));
    cautionHeadline_ = SheetLabel::make(TextStyle::headline, ThemeSurface::primaryText());
    header->addWidget(cautionHeadline_, 1);
    cautionLayout->addLayout(header);
    auto* list = new CappedScrollArea(110);
    auto* entries = new QWidget;
    cautionEntries_ = new QVBoxLayout(entries);
    cautionEntries_->setContentsMargins(0, 0, 0, 0);
    cautionEntries_->setSpacing(4);
    list->setContent(entries);
    cautionLayout->addWidget(list);
    caution_->setContent(cautionContent);
    // Hidden until rebuildCaution finds caution items, so that no empty warning shows before the
    // first refresh.
    caution_->hide();
    layout->addWidget(caution_);
}

// Recomputes title and subtitle every time, and leaves it to the two rebuild methods to decide
// whether their lists need new widgets. Switching `permanent` alone changes only the subtitle, as
// neither the breakdown nor the caution list depends on it.
void CleanupConfirmSummary::refresh(const std::vector<CleanupCandidate>& items, bool permanent)
{
    const auto* cleanup = mode_.as<CleanupSheetMode::Cleanup>();
    if (cleanup == nullptr)
        return;
    const AppLanguage language = l10n_.language();
    // A duplicate whose original goes in the same run stays, so that one copy remains: it frees
    // nothing, and its note says so instead of promising that the original is kept.
    const QSet<QUuid> keptCopies = store_.duplicatesKeptForTheirOriginal(items);
    title_->setText(title(cleanup->kind, items, language));
    const auto [trashBytes, freedBytes] = trashAndFreedBytes(items, keptCopies, permanent);
    subtitle_->setText(subtitle(trashBytes, freedBytes, showsOthersNote(store_, cleanup->kind), language));
    rebuildBreakdown(breakdown(items, keptCopies), language);

    std::vector<CleanupCandidate> cautionItems;
    std::copy_if(items.begin(), items.end(), std::back_inserter(cautionItems),
                 [](const auto& item) { return item.safety == SafetyLevel::caution; });
    rebuildCaution(cautionItems, keptCopies, language);
    // Must come after both rebuilds, since each compares the new language with the one shown
    // before. Set earlier, a language change with unchanged items would leave the old texts in
    // both lists.
    shownLanguage_ = language;
}

// Keeps the existing row widgets when the rows are equal by value and the language is the same.
// The first call always gets past the check, because shownLanguage_ is still empty then.
void CleanupConfirmSummary::rebuildBreakdown(const std::vector<BreakdownRow>& rows, AppLanguage language)
{
    if (rows == shownBreakdown_ && shownLanguage_ == language)
        return;
    SheetLabel::clearLayout(breakdownRows_);
    for (const auto& row : rows)
        breakdownRows_->addWidget(breakdownRow(row, language));
    shownBreakdown_ = rows;
}

void CleanupConfirmSummary::rebuildCaution(const std::vector<CleanupCandidate>& cautionItems,
                                           const QSet<QUuid>& keptCopies, AppLanguage language)
{
    // Visibility and headline are set before the early return, so they follow the current items
    // even when the entries below are kept.
    caution_->setVisible(!cautionItems.empty());
    cautionHeadline_->setText(cautionHeadline(int(cautionItems.size()), language));
    // The kept copies are compared too: selecting an original can change the note of a duplicate
    // while the caution items themselves stay the same.
    if (cautionItems == shownCaution_ && keptCopies == shownKeptCopies_ && shownLanguage_ == language)
        return;
    SheetLabel::clearLayout(cautionEntries_);
    for (const auto& item : cautionItems)
        cautionEntries_->addWidget(cautionEntry(item, keptCopies.contains(item.id), language));
    shownCaution_ = cautionItems;
    shownKeptCopies_ = keptCopies;
}

// The Trash wording is tested first, so it applies both to the Trash category and to a cleanup
// without a category whose items all lie in the Trash. With no category, one such item gives
// "Empty 1 item from Trash?", and three items of mixed categories give "Clean up 3 items?".
QString CleanupConfirmSummary::title(std::optional<CleanupCategoryKind> category,
                                     const std::vector<CleanupCandidate>& items, AppLanguage language)
{
    const QString n = QString::number(items.size());
    if (category == CleanupCategoryKind::trash || allInTrash(items)) {
        return language.text(QStringLiteral("Empty ") + n + QLatin1Char(' ') + itemNoun(items.size()) +
                                 QStringLiteral(" from Trash?"),
                             QStringLiteral("Đổ ") + n + QStringLiteral(" mục khỏi Thùng rác?"));
    }
    if (!category) {
        return language.text(QStringLiteral("Clean up ") + n + QLatin1Char(' ') + itemNoun(items.size()) +
                                 QLatin1Char('?'),
                             QStringLiteral("Dọn dẹp ") + n + QStringLiteral(" mục đã chọn?"));
    }
    // The category has a value here, as the branch above returned otherwise. Its title is fetched
    // once per language because both sentences are built before language.text picks between them.
    return language.text(QStringLiteral("Clean ") + n + QLatin1Char(' ') + itemNoun(items.size()) +
                             QStringLiteral(" in ") + CategoryPalette::title(*category, AppLanguage::english) +
                             QLatin1Char('?'),
                         QStringLiteral("Dọn ") + n + QStringLiteral(" mục trong ") +
                             CategoryPalette::title(*category, AppLanguage::vietnamese) + QLatin1Char('?'));
}

QString CleanupConfirmSummary::subtitle(std::int64_t trashBytes, std::int64_t freedBytes, bool othersUntouched,
                                       AppLanguage language)
{
    const QString trash = byteText(trashBytes, language);
    const QString freed = byteText(freedBytes, language);
    QString text;
    // Testing the Trash amount first settles the case where both are zero: it reads as freeing
    // nothing rather than as moving nothing to the Trash.
    if (trashBytes == 0)
        text = language.text(QStringLiteral("This frees about ") + freed + QLatin1Char('.'),
                             QStringLiteral("Giải phóng khoảng ") + freed + QLatin1Char('.'));
    else if (freedBytes == 0)
        text = language.text(QStringLiteral("About ") + trash + QStringLiteral(" moves to the Trash. The space comes back when "
                                                                               "you empty the Trash."),
                             QStringLiteral("Khoảng ") + trash + QStringLiteral(" sẽ được đưa vào Thùng rác. Dung lượng chỉ được "
                                                                                "giải phóng khi bạn đổ Thùng rác."));
    else
        text = language.text(QStringLiteral("This frees about ") + freed + QStringLiteral(". About ") + trash
                                 + QStringLiteral(" moves to the Trash, and its space comes back when you empty the Trash."),
                             QStringLiteral("Giải phóng khoảng ") + freed + QStringLiteral(". Khoảng ") + trash
                                 + QStringLiteral(" sẽ được đưa vào Thùng rác và chỉ được giải phóng khi bạn đổ Thùng rác."));
    // Both sentences start with a space because they are appended directly to the full stop of the
    // text above.
    if (othersUntouched) {
        text += language.text(QStringLiteral(" Selections in other tabs stay untouched."),
                              QStringLiteral(" Các mục đã chọn ở thẻ khác vẫn được giữ nguyên."));
    }
    return text;
}

// Adds each item to exactly one of the two sums, except kept copies, which count in neither. With
// a Trash item of 100 bytes, an item of another deletion method of 50 and a kept copy of 30, the
// result is {100, 50}; with `permanent` set it is {0, 150}.
std::pair<std::int64_t, std::int64_t> CleanupConfirmSummary::trashAndFreedBytes(const std::vector<CleanupCandidate>& items,
                                                                                const QSet<QUuid>& keptCopies, bool permanent)
{
    std::int64_t trash = 0;
    std::int64_t freed = 0;
    for (const auto& item : items) {
        if (keptCopies.contains(item.id))
            continue;
        (item.deletionMethod == DeletionMethod::trash && !permanent ? trash : freed) += item.allocatedBytes;
    }
    return {trash, freed};
}

std::vector<CleanupConfirmSummary::BreakdownRow> CleanupConfirmSummary::breakdown(const std::vector<CleanupCandidate>& items,
                                                                                 const QSet<QUuid>& keptCopies)
{
    std::vector<BreakdownRow> rows;
    // The outer loop over allCases fixes the row order, whatever order the items come in. A
    // category gets a row only if it is listed there.
    for (const CleanupCategoryKind kind : CleanupCategoryKinds::allCases) {
        BreakdownRow row{kind, 0, 0};
        for (const auto& item : items) {
            if (item.category != kind)
                continue;
            // Counted before the kept-copy check, so the row counts add up to the number in the
            // title. Two items of one category with 40 and 60 bytes, the second a kept copy, give
            // a count of 2 and 40 bytes.
            ++row.count;
            if (!keptCopies.contains(item.id))
                row.bytes += item.allocatedBytes;
        }
        if (row.count > 0)
            rows.push_back(row);
    }
    return rows;
}

QString CleanupConfirmSummary::keptCopyNote(AppLanguage language)
{
    return language.text(QStringLiteral("Its original is selected too: this copy will be kept so that one copy remains."),
                         QStringLiteral("Bản gốc cũng được chọn: bản sao này sẽ được giữ lại để vẫn còn một bản."));
}

// Noun and verb change together in English: "1 item needs", "2 items need". The text for zero is
// set as well but not seen, since rebuildCaution hides the callout then.
QString CleanupConfirmSummary::cautionHeadline(int count, AppLanguage language)
{
    const QString c = QString::number(count);
    return language.text(c + (count == 1 ? QStringLiteral(" item needs") : QStringLiteral(" items need")) +
                             QStringLiteral(" extra care"),
                         c + QStringLiteral(" mục cần xem xét kỹ"));
}

// The category is tested first, so it is dereferenced only when it has a value. Without a category
// there are no "other tabs" to speak of, and the answer is false.
bool CleanupConfirmSummary::showsOthersNote(const CleanerStore& store, std::optional<CleanupCategoryKind> category)
{
    return category && !store.otherSelectedKinds(*category).empty();
}

// Empty in the uninstall modes, where no title label exists; the same holds for subtitleText.
QString CleanupConfirmSummary::titleText() const
{
    return title_ != nullptr ? title_->text() : QString();
}

QString CleanupConfirmSummary::subtitleText() const
{
    return subtitle_ != nullptr ? subtitle_->text() : QString();
}

// Null in the uninstall modes. In a cleanup without caution items the callout exists but is
// hidden.
QWidget* CleanupConfirmSummary::cautionCallout() const
{
    return caution_;
}

// Reads the texts back from the widgets, one string per entry, with name and note on separate
// lines. Relies on the layout holding nothing but the widgets that rebuildCaution adds; a spacer
// or nested layout would have no widget to search.
QStringList CleanupConfirmSummary::cautionEntryTexts() const
{
    QStringList texts;
    if (cautionEntries_ == nullptr)
        return texts;
    for (int i = 0; i < cautionEntries_->count(); ++i) {
        QStringList lines;
        for (auto* label : cautionEntries_->itemAt(i)->widget()->findChildren<QLabel*>())
            lines.append(label->text());
        texts.append(lines.join(QLatin1Char('\n')));
    }
    return texts;
}
