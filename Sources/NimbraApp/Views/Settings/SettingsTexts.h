#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QString>

// One text of the settings screen in both interface languages (UTF-8).
struct SettingsCopy {
    const char* en;
    const char* vi;

    [[nodiscard]] QString in(AppLanguage language) const
    {
        return QString::fromUtf8(language == AppLanguage::vietnamese ? vi : en);
    }
};

// Every fixed text of the settings screen. Texts built from values (counts, versions, folder
// names) are composed by the widget that shows them.
namespace SettingsTexts {

// Language row.
inline constexpr SettingsCopy languageTitle{"Language", "Ngôn ngữ"};
inline constexpr SettingsCopy languageNote{"Applies immediately across Korvane and its system tray items.",
                                           "Áp dụng ngay cho cửa sổ chính và các mục trong khay hệ thống."};

// Analytics row.
inline constexpr SettingsCopy analyticsTitle{"Share anonymous analytics", "Chia sẻ thống kê ẩn danh"};
inline constexpr SettingsCopy analyticsNote{
    "Sends anonymous app launch and cleanup totals via Google Analytics. Never uploads file paths or names.",
    "Gửi số liệu tổng hợp ẩn danh qua Google Analytics. Không bao giờ thu thập tên tệp hay đường dẫn."};

inline constexpr SettingsCopy analyticsUnavailable{
    "Analytics are not set up in this build, so nothing is ever sent.",
    "Bản dựng này chưa thiết lập thống kê nên không bao giờ gửi gì."};

// Language and updates card.
inline constexpr SettingsCopy updatesCardTitle{"Language & Updates", "Ngôn ngữ & Cập nhật"};
inline constexpr SettingsCopy updateBoxTitle{"Automatic updates", "Cập nhật tự động"};
inline constexpr SettingsCopy checkForUpdates{"Check for Updates", "Kiểm tra cập nhật"};
inline constexpr SettingsCopy automaticallyCheck{"Automatically check for updates", "Tự động kiểm tra cập nhật"};
inline constexpr SettingsCopy automaticallyDownload{"Download updates automatically", "Tự động tải xuống bản cập nhật"};
inline constexpr SettingsCopy updatesAvailable{
    "Korvane checks its signed update feed and tells you when a new version is out.",
    "Korvane kiểm tra nguồn cập nhật có chữ ký và báo cho bạn khi có phiên bản mới."};
inline constexpr SettingsCopy updatesUnbundled{"Available when Korvane is installed.", "Khả dụng khi Korvane được cài đặt."};
// What the user can know: a packager who wants checks sets the feed and its key at configure time
// (README), which is no concern of the person reading the settings.
inline constexpr SettingsCopy updatesUnconfigured{"Update checks are not set up in this build.",
                                                  "Bản dựng này chưa thiết lập kiểm tra cập nhật."};

// Storage and permissions card.
inline constexpr SettingsCopy storageCardTitle{"Storage & Permissions", "Lưu trữ & Quyền truy cập"};
inline constexpr SettingsCopy lowDiskTitle{"Low disk warning", "Cảnh báo đầy ổ đĩa"};
inline constexpr SettingsCopy lowDiskNote{
    "Warn when the free space you can use falls below this amount (space reserved for the system does not count).",
    "Cảnh báo khi dung lượng trống bạn dùng được xuống dưới ngưỡng này (không tính phần dành riêng cho hệ thống)."};
inline constexpr SettingsCopy stepperAccessibility{"Low disk space warning threshold",
                                                   "Ngưỡng cảnh báo dung lượng ổ đĩa thấp"};
// There is no access gate to open here: Korvane reads what the user's account can read.
inline constexpr SettingsCopy fileAccessTitle{"File access", "Quyền truy cập tệp"};
inline constexpr SettingsCopy fileAccessNote{
    "Korvane reads what your user account can read; no extra permission is needed. Folders it cannot open are "
    "listed after a scan.",
    "Korvane đọc những gì tài khoản của bạn được phép đọc, không cần cấp thêm quyền. Các thư mục không mở được sẽ "
    "được liệt kê sau khi quét."};
inline constexpr SettingsCopy accessGranted{"Same access as your account", "Quyền như tài khoản của bạn"};
inline constexpr SettingsCopy accessDenied{"Some folders cannot be read", "Không đọc được một số thư mục"};
inline constexpr SettingsCopy accessIndeterminate{"Status unavailable", "Không rõ trạng thái"};

// Project scan folders.
inline constexpr SettingsCopy scanFoldersTitle{"Project scan folders", "Thư mục dự án cần quét"};
inline constexpr SettingsCopy scanFoldersExplanation{
    "Project Artifacts scans only these folders. Your home folder, app data folders such as ~/.config and ~/.cache, "
    "and system folders can't be added.",
    "Mục Tệp dựng dự án chỉ quét trong các thư mục này. Không thể thêm thư mục cá nhân, thư mục dữ liệu ứng dụng như "
    "~/.config và ~/.cache, hoặc thư mục hệ thống."};
inline constexpr SettingsCopy noScanFolders{"No folders to scan. Add a folder or reset to defaults.",
                                            "Chưa có thư mục quét. Hãy thêm thư mục hoặc đặt lại mặc định."};
inline constexpr SettingsCopy addFolder{"Add Folder…", "Thêm thư mục…"};
inline constexpr SettingsCopy resetToDefaults{"Reset to Defaults", "Đặt lại mặc định"};
inline constexpr SettingsCopy chooserConfirm{"Add", "Thêm"};
inline constexpr SettingsCopy chooserMessage{"Choose folders that contain your projects.",
                                             "Chọn các thư mục chứa dự án của bạn."};
inline constexpr SettingsCopy removeFolderPrefix{"Remove folder ", "Gỡ thư mục "};

// Developer settings card.
inline constexpr SettingsCopy developerCardTitle{"Developer tools", "Công cụ lập trình"};
inline constexpr SettingsCopy developerCardDescription{
    "Auto-detects Docker and Colima, AI models, AI agents & workspaces, package caches, and project folders.",
    "Tự nhận diện Docker và Colima, mô hình AI, agent AI & workspace, cache gói và thư mục dự án."};
inline constexpr SettingsCopy showAllModules{"Show all developer modules", "Hiện tất cả mô-đun lập trình"};
inline constexpr SettingsCopy showAllModulesDescription{"Always show and scan all developer modules",
                                                        "Luôn hiển thị và quét toàn bộ các mục lập trình"};
inline constexpr SettingsCopy retentionTitle{"AI CLI history cutoff", "Giữ lịch sử AI CLI"};
inline constexpr SettingsCopy retentionDescription{"Only prune Antigravity, Codex, and Claude sessions older than",
                                                   "Chỉ xóa phiên Antigravity, Codex và Claude cũ hơn"};
inline constexpr SettingsCopy moduleDetected{"Detected", "Đã phát hiện"};
inline constexpr SettingsCopy moduleForced{"Forced", "Luôn bật"};
inline constexpr SettingsCopy moduleNotFound{"Not found", "Không thấy"};

// Launch-at-login row.
inline constexpr SettingsCopy launchAtLoginTitle{"Launch at login", "Mở cùng hệ thống"};
inline constexpr SettingsCopy launchAtLoginEnabled{
    "Korvane starts in the system tray when you log in, without opening its window.",
    "Korvane tự chạy trong khay hệ thống khi đăng nhập mà không mở cửa sổ chính."};
inline constexpr SettingsCopy launchAtLoginDisabled{"Start Korvane in the system tray when you log in.",
                                                    "Tự khởi động Korvane trong khay hệ thống khi đăng nhập."};
inline constexpr SettingsCopy launchAtLoginApproval{
    "Your desktop needs your approval: allow Korvane in its startup applications settings.",
    "Môi trường desktop cần xác nhận của bạn: hãy cho phép Korvane trong cài đặt ứng dụng khởi động."};
// The row is unavailable while no menu-bar helper lies beside the program.
inline constexpr SettingsCopy launchAtLoginUnavailable{
    "Available when the system tray helper (KorvaneMenuBar) is installed beside Korvane.",
    "Khả dụng khi trình trợ giúp khay hệ thống (KorvaneMenuBar) được cài cạnh Korvane."};
inline constexpr SettingsCopy openLoginItems{"Open Startup Settings", "Mở cài đặt khởi động"};

// System tray card. The helper shows its items as tray icons; each has its own menu with "Remove
// from System Tray", which is how an item is taken off the panel here.
inline constexpr SettingsCopy menuBarCardTitle{"System tray indicators", "Chỉ số trong khay hệ thống"};
inline constexpr SettingsCopy menuBarCardNote{
    "Each metric gets its own icon in the system tray. While any is shown, closing the window keeps Korvane running "
    "in the system tray.",
    "Mỗi thông số có một biểu tượng riêng trong khay hệ thống. Khi còn biểu tượng được ghim, đóng cửa sổ chính thì "
    "Korvane vẫn chạy trong khay hệ thống."};
inline constexpr SettingsCopy showInMenuBarTitle{"Show in system tray", "Hiện trong khay hệ thống"};
inline constexpr SettingsCopy showInMenuBarNote{"Keep live system indicators pinned in the system tray.",
                                                "Ghim các chỉ số hệ thống trực tiếp vào khay hệ thống."};
inline constexpr SettingsCopy menuBarItemsTitle{"System tray items", "Mục trong khay hệ thống"};
inline constexpr SettingsCopy menuBarItemsHint{"Click to toggle pinned items", "Nhấn để bật/tắt mục ghim"};
inline constexpr SettingsCopy menuBarItemsFootnote{
    "Choose “Remove from System Tray” in an item's menu to hide it; toggle it here to bring it back.",
    "Chọn “Gỡ khỏi khay hệ thống” trong menu của mục để ẩn; bật lại tại đây để hiện."};
inline constexpr SettingsCopy tilePinned{"Pinned", "Đang ghim"};
inline constexpr SettingsCopy tileHidden{"Hidden", "Đang ẩn"};
// After the metric's title and a blank.
inline constexpr SettingsCopy tileAccessibilitySuffix{"system tray item", "trong khay hệ thống"};
inline constexpr SettingsCopy panelDetailsTitle{"Panel details", "Chi tiết từng bảng"};
// %1 sections on of %2.
inline constexpr SettingsCopy panelDetailsCounter{"%1/%2 enabled", "Đang bật %1/%2"};

} // namespace SettingsTexts
