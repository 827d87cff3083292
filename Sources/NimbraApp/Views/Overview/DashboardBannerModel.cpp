#include "NimbraApp/Views/Overview/DashboardBannerModel.h"

#include "NimbraCore/Models/Text/ByteCountFormatter.h"

#include <cmath>

bool DashboardBannerModel::partialScan(bool hasScanned, bool isScanning, int completedSteps, int totalSteps)
{
    return hasScanned && !isScanning && completedSteps < totalSteps;
}

DashboardBannerModel::Visibility DashboardBannerModel::visibility(bool isLowOnDisk, bool partialScan, bool settingsNotSaved)
{
    return {isLowOnDisk, partialScan, settingsNotSaved};
}

QString DashboardBannerModel::limitText(double thresholdGB)
{
    const double whole = std::trunc(thresholdGB);
    return QString::number(static_cast<long long>(whole)) + QStringLiteral(" GB");
}

bool DashboardBannerModel::presetApplied(bool hasScanned, const QSet<QUuid>& selected, const QSet<QUuid>& safeIDs)
{
    return hasScanned && !selected.isEmpty() && selected == safeIDs;
}

DashboardBannerModel::LowDisk DashboardBannerModel::lowDisk(const LowDiskInputs& in, AppLanguage language)
{
    LowDisk banner;
    const QString free = byteText(in.freeBytes, language);
    banner.title = language == AppLanguage::vietnamese ? QStringLiteral("Ổ đĩa sắp đầy: còn trống ") + free
                                                       : QStringLiteral("Low disk space: ") + free + QStringLiteral(" free");
    const QString limit = limitText(in.thresholdGB);
    const bool busy = in.isScanning || in.isCleaning;
    if (!in.hasScanned) {
        banner.subtitle = language.text(QStringLiteral("Below your ") + limit + QStringLiteral(" limit. Scan to see what you can free."),
                                        QStringLiteral("Dưới ngưỡng ") + limit + QStringLiteral(". Hãy quét để xem phần có thể dọn."));
        banner.buttons.push_back({LowDiskAction::scanNow, language.text(QStringLiteral("Scan Now"), QStringLiteral("Quét ngay")),
                                  !busy, true});
        return banner;
    }
    if (in.presetApplied) {
        const QString selected = byteText(in.selectedBytes, language);
        banner.subtitle = language.text(QStringLiteral("Safe items selected: ") + selected + QLatin1Char('.'),
                                        QStringLiteral("Đã chọn các mục an toàn: ") + selected + QLatin1Char('.'));
    } else {
        const QString safe = byteText(in.safeBytes, language);
        banner.subtitle = language.text(
            QStringLiteral("Below your ") + limit + QStringLiteral(" limit. Safe items can free up to ") + safe + QLatin1Char('.'),
            QStringLiteral("Dưới ngưỡng ") + limit + QStringLiteral(". Nhóm an toàn có thể giải phóng tới ") + safe + QLatin1Char('.'));
    }
    banner.buttons.push_back({LowDiskAction::selectSafeCleanup,
                              language.text(QStringLiteral("Select Safe Cleanup"), QStringLiteral("Chọn dọn an toàn")),
                              !busy && in.safeBytes != 0, true});
    if (in.presetApplied)
        banner.buttons.push_back({LowDiskAction::review, language.text(QStringLiteral("Review…"), QStringLiteral("Xem lại…")),
                                  in.canExecuteCleanup, false});
    return banner;
}

QString DashboardBannerModel::dismissLabel(AppLanguage language)
{
    return language.text(QStringLiteral("Dismiss low disk space warning"), QStringLiteral("Đóng cảnh báo dung lượng thấp"));
}

DashboardBannerModel::Note DashboardBannerModel::partialScanNote(bool isScanning, bool isCleaning, AppLanguage language)
{
    return {language.text(QStringLiteral("Scan stopped. Showing partial results."),
                          QStringLiteral("Đã dừng quét. Đang hiển thị kết quả tạm thời.")),
            language.text(QStringLiteral("Scan Again"), QStringLiteral("Quét lại")), !isScanning && !isCleaning};
}

QString DashboardBannerModel::settingsNotSavedNote(const QStringList& files, AppLanguage language)
{
    const QString list = files.join(QStringLiteral(", "));
    return language.text(QStringLiteral("Settings could not be saved to %1: it is not a regular file. Changes last until Korvane quits.")
                             .arg(list),
                         QStringLiteral("Không thể lưu cài đặt vào %1: đây không phải là tệp thông thường. Các thay đổi chỉ được giữ đến khi "
                                        "Korvane thoát.")
                             .arg(list));
}
