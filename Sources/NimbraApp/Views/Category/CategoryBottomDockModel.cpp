/*
 * Turns counts, a byte total and flags into the finished texts and the two enabled states of the
 * action bar. make() formats the size once, for both the summary and the Clean title, and settles
 * cleanEnabled before it builds the Clean title and tooltip, which depend on it. Sentences are put
 * together in English and Vietnamese and the language picks one. The inputs are only read, and
 * nothing is kept between calls.
 */
#include "NimbraApp/Views/Category/CategoryBottomDockModel.h"

#include "NimbraApp/Views/Design/CategoryPalette.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"

#include <QStringList>

namespace {

const QString dotSeparator = QStringLiteral(" \u00B7 ");

// With 3 items selected in "Xcode" the English line is "3 selected in Xcode · " followed by the
// size; with none selected the size is left out. QString::number() writes no digit grouping, so
// 1200 stays "1200".
QString summaryText(const CategoryBottomDockModel::Inputs& in, AppLanguage language, const QString& bytes)
{
    const QString count = QString::number(in.selectedCount);
    if (in.selectedCount != 0)
        return language.text(count + QStringLiteral(" selected in ") + in.title + dotSeparator + bytes,
                             QStringLiteral("Đã chọn ") + count + QStringLiteral(" mục trong ") + in.title + dotSeparator + bytes);
    return language.text(QStringLiteral("No items selected in ") + in.title,
                         QStringLiteral("Chưa chọn mục nào trong ") + in.title);
}

// `enabled` is the model's final cleanEnabled. Only the English text needs a singular, "1 selected
// item" against "2 selected items".
QString cleanTooltipText(const CategoryBottomDockModel::Inputs& in, AppLanguage language, bool enabled)
{
    const QString count = QString::number(in.selectedCount);
    if (enabled)
        return language.text(QStringLiteral("Review and clean ") + count + QStringLiteral(" selected ")
                                 + (in.selectedCount == 1 ? QStringLiteral("item") : QStringLiteral("items"))
                                 + QStringLiteral(" in ") + in.title,
                             QStringLiteral("Xem lại và dọn ") + count + QStringLiteral(" mục trong ") + in.title);
    return language.text(QStringLiteral("Select items in ") + in.title + QStringLiteral(" to clean"),
                         QStringLiteral("Chọn mục trong ") + in.title + QStringLiteral(" để dọn"));
}

} // namespace

CategoryBottomDockModel CategoryBottomDockModel::make(const Inputs& in, AppLanguage language)
{
    CategoryBottomDockModel model;
    const QString bytes = byteText(in.selectedBytes, language);
    model.summaryLine = summaryText(in, language, bytes);

    int otherCount = 0;
    QStringList otherTitles;
    // The titles keep the order of the input. Counts of 2 and 3 in two categories give "Other
    // tabs: 5 selected in " and both titles, joined by a comma.
    for (const auto& [kind, count] : in.otherSelections) {
        otherCount += count;
        otherTitles << CategoryPalette::title(kind, language);
    }
    // The total decides, not the length of the list: entries that add up to zero leave the line
    // absent and its tooltip empty.
    if (otherCount >= 1) {
        const QString count = QString::number(otherCount);
        const QString titles = otherTitles.join(QStringLiteral(", "));
        model.otherSelectionsLine = language.text(QStringLiteral("Other tabs: ") + count + QStringLiteral(" selected in ") + titles,
                                                  QStringLiteral("Thẻ khác: đã chọn ") + count + QStringLiteral(" trong ") + titles);
        model.otherSelectionsTooltip =
            language.text(QStringLiteral("Not included when cleaning ") + in.title
                              + QStringLiteral(". Clean them from Overview or their own tabs."),
                          QStringLiteral("Không gộp khi dọn ") + in.title
                              + QStringLiteral(". Hãy dọn ở Tổng quan hoặc từng thẻ riêng."));
    }

    model.selectSafeTitle = language.text(QStringLiteral("Select Safe"), QStringLiteral("Chọn an toàn"));
    // Needs at least one safe item, and is off during a cleanup or while Docker is locked.
    model.selectSafeEnabled = !in.isCleaning && !in.isDockerLocked && in.safeCount != 0;
    // The store's verdict is taken as given; the Docker lock can turn it down but nothing here can
    // turn it up.
    model.cleanEnabled = in.canExecuteCleanup && !in.isDockerLocked;
    const QString clean = language.text(QStringLiteral("Clean"), QStringLiteral("Dọn"));
    // The size appears in the title only while the button can be pressed; otherwise it is the bare
    // verb.
    model.cleanTitle = model.cleanEnabled ? clean + dotSeparator + bytes : clean;
    model.cleanTooltip = cleanTooltipText(in, language, model.cleanEnabled);
    return model;
}
