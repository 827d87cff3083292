#include "NimbraApp/Views/Category/SafetyBadgeCopy.h"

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
    return {};
}

QString cautionTooltip(const std::optional<QString>& detail, bool isPermanent, AppLanguage language)
{
    const QString trimmed = detail.value_or(QString()).trimmed();
    QString text = trimmed.isEmpty() ? QString() : trimmed + QLatin1Char(' ');
    text += language.text(QStringLiteral("Review before removing."), QStringLiteral("Kiểm tra trước khi xóa."));
    text += QLatin1Char(' ');
    if (isPermanent)
        return text + language.text(QStringLiteral("Permanent deletion: bypasses Trash and cannot be undone."),
                                    QStringLiteral("Xóa vĩnh viễn: bỏ qua Thùng rác và không thể hoàn tác."));
    return text + language.text(QStringLiteral("Unchecked by default because deleting it may affect personal files, "
                                               "settings, or large re-downloads. Moves to Trash by default."),
                                QStringLiteral("Được bỏ chọn sẵn vì có thể ảnh hưởng tệp cá nhân, thiết lập hoặc phải "
                                               "tải lại nhiều dữ liệu. Mặc định đưa vào Thùng rác."));
}

} // namespace SafetyBadgeCopy
