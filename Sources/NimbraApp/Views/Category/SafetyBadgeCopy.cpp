/*
 * Supplies the help texts for the safety filters and for caution badges in the requested language.
 * Filter texts are written here as English and Vietnamese pairs, while the caution text is passed
 * through from StatusBadge so that both share one wording.
 */
#include "NimbraApp/Views/Category/SafetyBadgeCopy.h"

#include "NimbraApp/Views/Design/StatusBadge.h"

namespace SafetyBadgeCopy {

QString filterTooltip(CategoryFilter filter, AppLanguage language)
{
    switch (filter) {
    case CategoryFilter::all:
        return language.text(QStringLiteral("Show all scanned items in this category."),
                             QStringLiteral("Hiển thị tất cả mục đã quét trong danh mục này."));
    case CategoryFilter::safe:
        return language.text(QStringLiteral("Show items that the system or developer tools rebuild automatically."),
                             QStringLiteral("Hiển thị các mục hệ thống hoặc công cụ lập trình tự tạo lại."));
    case CategoryFilter::caution:
        return language.text(QStringLiteral("Caution items are not errors or unsafe to keep. They are unchecked by "
                                            "default so you can review before deleting."),
                             QStringLiteral("Mục Xem xét không phải lỗi hay mối nguy. Korvane bỏ chọn sẵn để bạn kiểm "
                                            "tra kỹ trước khi xóa."));
    }
    // Reached only by a value outside the three cases, which gets an empty tooltip. The switch has
    // no default, so a compiler can warn when a new filter lacks its text.
    return {};
}

QString cautionTooltip(const std::optional<QString>& detail, bool isPermanent, AppLanguage language)
{
    return StatusBadge::standardCautionTooltip(detail, isPermanent, language);
}

} // namespace SafetyBadgeCopy
