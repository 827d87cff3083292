/*
 * Converts a category's counts and byte sums into finished display texts, badge colours and bar
 * shares. Badges are built first, then the selection texts, and the accessible text is joined from
 * those same strings, so what is spoken cannot drift from what is shown. Each call starts from an
 * empty model and keeps nothing between calls.
 */
#include "NimbraApp/Views/Category/CategoryHeroHeaderModel.h"

#include "NimbraApp/Views/Category/SafetyBadgeCopy.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"

#include <QStringList>

// A safe sum above the total gives 0: a total of 100 with 120 safe would otherwise yield -20.
std::int64_t CategoryHeroHeaderModel::cautionBytes(std::int64_t totalBytes, std::int64_t safeBytes)
{
    return std::max<std::int64_t>(0, totalBytes - safeBytes);
}

CategoryHeroHeaderModel CategoryHeroHeaderModel::make(const Inputs& in, AppLanguage language)
{
    CategoryHeroHeaderModel model;
    QStringList spoken{in.title};
    // Badges and selection depend on the number of candidates, not on bytes, so a category whose
    // candidates are all empty still shows its total.
    if (in.totalCount >= 1) {
        const QString total = byteText(in.totalBytes, language);
        model.badges.push_back({std::nullopt,
                                language.text(total + QStringLiteral(" total"), QStringLiteral("Tổng ") + total), {}});
        if (in.safeBytes >= 1) {
            const QString safe = byteText(in.safeBytes, language);
            model.badges.push_back({ThemeSurface::safe(),
                                    safe + QLatin1Char(' ') + language.text(QStringLiteral("safe"), QStringLiteral("an toàn")),
                                    {}});
        }
        const std::int64_t caution = cautionBytes(in.totalBytes, in.safeBytes);
        if (caution >= 1) {
            const QString text = byteText(caution, language) + QLatin1Char(' ')
                                 + language.text(QStringLiteral("caution"), QStringLiteral("xem xét"));
            model.badges.push_back({ThemeSurface::caution(), text, SafetyBadgeCopy::filterTooltip(CategoryFilter::caution, language)});
        }
        model.showsSelection = true;
        model.selectedBytesText = byteText(in.selectedBytes, language);
        const QString selected = QString::number(in.selectedCount);
        const QString all = QString::number(in.totalCount);
        model.selectionCaption = language.text(selected + QStringLiteral(" of ") + all + QStringLiteral(" selected"),
                                               QStringLiteral("Đã chọn ") + selected + QLatin1Char('/') + all);
        // Runs after the last badge is added; a badge appended later would be drawn but not
        // spoken.
        for (const Badge& badge : model.badges)
            spoken << badge.text;
        spoken << model.selectedBytesText << model.selectionCaption;
    }
    // Keeps the division away from a zero total. A total of 200 with 150 safe gives the shares
    // 0.75 and 0.25.
    if (in.totalBytes >= 1) {
        const double total = double(in.totalBytes);
        model.barFractions = std::pair{double(in.safeBytes) / total, double(cautionBytes(in.totalBytes, in.safeBytes)) / total};
    }
    model.accessibleText = spoken.join(QStringLiteral(", "));
    return model;
}
