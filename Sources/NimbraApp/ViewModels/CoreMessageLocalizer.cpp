/*
 * Turns the English texts of scans, cleaners and uninstallers into Vietnamese for display, and
 * hands back the original when no rule knows the text. Whole sentences are found in hash tables
 * built on first use from constant arrays; sentences with a path, name or number in them are
 * recognised by their fixed parts, and the variable part is carried across. The note rules answer
 * with an empty optional when they do not apply, and vietnameseNote tries them in a fixed order,
 * so narrow rules must stay ahead of broad ones. Some rules call back into it for a reason quoted
 * inside a sentence.
 */
#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"

#include "NimbraCore/Models/Text/ScanPathFormatter.h"
#include "NimbraCore/Uninstaller/Leftovers/PkgReceiptInspector.h"
#include "NimbraCore/Uninstaller/PrivilegedPlan/PrivilegedUninstallManifest.h"

#include <QHash>
#include <QRegularExpression>

#include <utility>
#include <vector>

namespace {

// Holds two plain pointers to string literals, so the arrays below can be constexpr and cost
// nothing until a QString is made from a row. The same type serves whole sentences, openings,
// endings and templates with slots; which of these a row is depends on the array it sits in and on
// the code that walks that array.
struct Translation {
    // The text to recognise. It has to agree letter for letter, spaces and punctuation included,
    // with what the engines write: a wording changed on one side alone raises no error, the
    // sentence just stays in English. Some rows hold characters outside ASCII, such as the dash in
    // the personal-file note and the ellipsis of "Starting…", so those tables are decoded as
    // UTF-8.
    const char* english;
    // UTF-8 text, to be decoded with QString::fromUtf8; reading it as Latin-1 would split each
    // accented letter into several wrong characters.
    const char* vietnamese;
};

// Rows matched against the whole text, so their order has no effect. Several of them cover
// sentences that a pattern further down would also accept, with a poorer result. "Xcode or
// Simulator is running; quit it first." is an example: the rule for named endings would keep
// "Xcode or Simulator" with its English "or", while the row here yields "Xcode hoặc Simulator".
// Removing such a row therefore changes the translation instead of merely leaving the sentence in
// English.
constexpr Translation noteTable[] = {
    {"Tools re-download this on next use.",
     "Công cụ sẽ tự tải lại khi bạn dùng lần tới."},
    {"Holds autosaved or recovery copies of unsaved work. Save what you need before removing.",
     "Chứa các bản tự động lưu hoặc bản khôi phục của công việc chưa lưu. Hãy lưu những gì bạn cần trước khi xóa."},
    {"Holds drafts you have written. Review before removing.",
     "Chứa các bản nháp bạn đã viết. Hãy kiểm tra trước khi xóa."},
    {"Holds documents or drawings, not only cached data. Review before removing.",
     "Chứa tài liệu hoặc bản vẽ, không chỉ dữ liệu bộ nhớ đệm. Hãy kiểm tra trước khi xóa."},
    {"Holds a local history of your edits, which cannot be rebuilt. Review before removing.",
     "Chứa lịch sử chỉnh sửa cục bộ của bạn, không thể tạo lại. Hãy kiểm tra trước khi xóa."},
    {"Holds your saved sessions. Review before removing.",
     "Chứa các phiên làm việc đã lưu của bạn. Hãy kiểm tra trước khi xóa."},
    {"Holds the history of commands you have typed. Review before removing.",
     "Chứa lịch sử các lệnh bạn đã gõ. Hãy kiểm tra trước khi xóa."},
    {"Holds what a terminal showed: the commands you typed and their output. Review before removing.",
     "Chứa những gì cửa sổ dòng lệnh đã hiển thị: các lệnh bạn đã gõ và kết quả của chúng. Hãy kiểm tra trước khi xóa."},
    {"Holds text Korvane cannot tell who wrote, so it may be yours. Review before removing.",
     "Chứa văn bản mà Korvane không xác định được ai đã viết, nên có thể là của bạn. Hãy kiểm tra trước khi xóa."},
    {"Holds data Korvane cannot tell who wrote, so it may be yours. Review before removing.",
     "Chứa dữ liệu mà Korvane không xác định được ai đã ghi, nên có thể là của bạn. Hãy kiểm tra trước khi xóa."},
    {"Holds the words a program has learnt from you, which cannot be rebuilt. Review before removing.",
     "Chứa các từ mà chương trình đã học từ bạn, không thể tạo lại. Hãy kiểm tra trước khi xóa."},
    {"Holds your conversations: chat or mail. Review before removing.",
     "Chứa các cuộc trò chuyện của bạn: tin nhắn hoặc thư. Hãy kiểm tra trước khi xóa."},
    {"Holds a record a program keeps of what you did, which cannot be rebuilt. Review before removing.",
     "Chứa bản ghi mà một chương trình lưu về những gì bạn đã làm, không thể tạo lại. Hãy kiểm tra trước khi xóa."},
    {"Holds an index its program rebuilds from your own files: it is made again after removing.",
     "Chứa một chỉ mục mà chương trình của nó tạo lại từ chính các tệp của bạn: chỉ mục sẽ được tạo lại sau khi xóa."},
    {"Holds a cache its program fetches or computes again when needed: it is made again after removing.",
     "Chứa bộ nhớ đệm mà chương trình của nó tải hoặc tính lại khi cần: bộ nhớ đệm sẽ được tạo lại sau khi xóa."},
    {"Holds backup copies of your files. Review before removing.",
     "Chứa các bản sao lưu tệp của bạn. Hãy kiểm tra trước khi xóa."},
    {"Holds files received over Bluetooth. Move the ones you want to keep before removing.",
     "Chứa các tệp nhận qua Bluetooth. Hãy chuyển những tệp cần giữ ra nơi khác trước khi xóa."},
    {"Holds a database Korvane cannot tell the purpose of. Review before removing.",
     "Chứa một cơ sở dữ liệu mà Korvane không xác định được mục đích. Hãy kiểm tra trước khi xóa."},
    {"Part of this could not be read, so Korvane cannot tell what it holds. Review before removing.",
     "Không đọc được một phần của mục này nên Korvane không biết nó chứa gì. Hãy kiểm tra trước khi xóa."},
    {"Korvane could not read all of your settings, so it cannot tell whether they name a history kept here. "
     "Review before removing.",
     "Korvane không đọc được hết thiết lập của bạn nên không biết chúng có chỉ định một tệp lịch sử được lưu ở đây "
     "hay không. Hãy kiểm tra trước khi xóa."},
    {"Could not gather what your settings and installed programs say of what was found, so all of it is offered with "
     "caution.",
     "Không thu thập được những gì thiết lập và các chương trình đã cài của bạn cho biết về các mục tìm thấy, nên mọi "
     "mục đều được đề xuất ở mức thận trọng."},
    {"Korvane cannot tell which program wrote this log. Some programs keep conversations in folders like this. "
     "Review before removing.",
     "Korvane không xác định được chương trình nào đã ghi nhật ký này. Một số chương trình lưu các cuộc trò chuyện "
     "trong những thư mục như thế này. Hãy kiểm tra trước khi xóa."},
    {"This folder holds too many files to check each one. Review before removing.",
     "Thư mục này chứa quá nhiều tệp để kiểm tra từng tệp. Hãy kiểm tra trước khi xóa."},
    {"A compressed log here is too large to check to its end. Review before removing.",
     "Một tệp nhật ký nén ở đây quá lớn để kiểm tra đến hết. Hãy kiểm tra trước khi xóa."},
    {"Personal file — review before removing. Moves to Trash by default.",
     "Tệp cá nhân — hãy kiểm tra kỹ trước khi xóa. Mặc định đưa vào Thùng rác."},
    {"Identical content (SHA-256 verified). Original copy is kept.",
     "Nội dung giống hệt (đã kiểm chứng SHA-256). Bản gốc luôn được giữ lại."},
    {"Emptying the Trash deletes this permanently.",
     "Đổ Thùng rác sẽ xóa vĩnh viễn mục này."},
    {"Reinstall dependencies after removing.",
     "Cần cài lại thư viện phụ thuộc sau khi xóa."},
    {"Build output folder: building the project makes it again. Review before removing.",
     "Thư mục đầu ra của bản build: build lại dự án sẽ tạo lại nó. Hãy kiểm tra trước khi xóa."},
    {"This copy lies on another volume than your home folder.",
     "Bản sao này nằm trên một ổ đĩa khác với thư mục nhà của bạn."},
    {"This file has other hard links, which keep its data: removing it frees no space.",
     "Tệp này còn các liên kết cứng khác giữ dữ liệu của nó: xóa tệp này không giải phóng dung lượng nào."},
    {"This file shares all its blocks with another file (a copy or a snapshot): removing it frees no space.",
     "Tệp này dùng chung toàn bộ khối dữ liệu với một tệp khác (một bản sao hoặc một snapshot): xóa tệp này không "
     "giải phóng dung lượng nào."},
    {"This file shares part of its blocks with another file (a copy or a snapshot): only the space it alone holds is "
     "counted.",
     "Tệp này dùng chung một phần khối dữ liệu với một tệp khác (một bản sao hoặc một snapshot): chỉ phần dung lượng "
     "riêng của nó được tính."},
    {"Some of its data is also kept under other names (hard links) or shared with other files: removing it does not "
     "free that space, which is not counted.",
     "Một phần dữ liệu của mục này còn được giữ dưới tên khác (liên kết cứng) hoặc dùng chung với tệp khác: xóa mục "
     "này không giải phóng phần dung lượng đó, nên phần đó không được tính."},
    {"The space shared with other files is estimated from a sample of its files.",
     "Phần dung lượng dùng chung với các tệp khác được ước tính từ một mẫu các tệp của mục này."},
    {"Symbols are re-copied from a device on next connect.",
     "Ký hiệu debug sẽ được chép lại khi kết nối thiết bị lần tới."},
    {"Xcode is running; quit it before cleaning.",
     "Xcode đang chạy; hãy thoát Xcode trước khi dọn."},
    {"Xcode or Simulator is running; quit it before removing runtimes.",
     "Xcode hoặc Simulator đang chạy; hãy thoát trước khi xóa runtime."},
    {"Xcode or Simulator is running; quit it before erasing simulators.",
     "Xcode hoặc Simulator đang chạy; hãy thoát trước khi xóa dữ liệu giả lập."},
    {"Deletes the simulator runtime image. Re-download from Xcode if needed.",
     "Xóa ảnh đĩa Simulator runtime. Có thể tải lại từ Xcode khi cần."},
    {"Erases all apps and data on this simulator via simctl erase. The simulator device stays available.",
     "Xóa toàn bộ ứng dụng và dữ liệu trên trình giả lập này qua simctl erase. Thiết bị giả lập vẫn được giữ lại."},
    {"Signed app archive used for App Store distribution and crash symbolication. Review before removing.",
     "Bản lưu trữ ứng dụng đã ký dùng cho App Store và debug crash. Hãy kiểm tra trước khi xóa."},
    {"Cached Xcode device installation deltas and filesystem cache. Rebuilt on next device run.",
     "Bộ nhớ đệm cài đặt thiết bị và tệp tạm CoreDevice của Xcode. Tự tạo lại khi kết nối thiết bị lần tới."},
    {"Cached Xcode device installation deltas. Rebuilt on next device run.",
     "Bộ nhớ đệm cài đặt thiết bị CoreDevice của Xcode. Tự tạo lại khi kết nối thiết bị lần tới."},
    {"Unused nvm Node.js runtime. Reinstall with 'nvm install' if needed.",
     "Phiên bản Node.js trong nvm không còn là mặc định. Có thể cài lại bằng 'nvm install' khi cần."},
    {"Unused nvm Node.js runtime and its global npm packages. Reinstall with 'nvm install' if needed.",
     "Phiên bản Node.js trong nvm kèm gói npm toàn cục không còn là mặc định. Có thể cài lại bằng 'nvm install' khi cần."},
    {"Removes old Cellar versions and download cache via brew cleanup --prune=all. Cannot be undone.",
     "Xóa các bản Cellar cũ và bộ nhớ đệm tải về qua brew cleanup --prune=all. Không thể hoàn tác."},
    {"Exported build output folder. Review before removing.",
     "Thư mục build export đầu ra. Hãy kiểm tra trước khi xóa."},
    {"Temporary item created by tools or builds. Make sure no active build is using it.",
     "Tệp/thư mục tạm do công cụ hoặc build tạo ra. Hãy đảm bảo không có tiến trình nào đang dùng."},
    {"Clean git worktree (no uncommitted changes). Run 'git worktree prune' in the main repo after removing.",
     "Git worktree sạch (không có thay đổi chưa commit). Có thể chạy 'git worktree prune' ở repo chính sau khi xóa."},
    {"Regenerable build output inside a worktree with uncommitted changes. Source files are untouched.",
     "Thư mục build có thể tạo lại bên trong worktree đang có thay đổi chưa commit. Tệp mã nguồn được giữ nguyên."},
    {"Orca local evidence artifacts. Review before removing.",
     "Dữ liệu local-evidence của Orca. Hãy kiểm tra trước khi xóa."},
    {"Antigravity CLI is running; quit it before removing logs.",
     "Antigravity CLI đang chạy; hãy thoát trước khi xóa nhật ký."},
    {"Antigravity CLI session logs. Safe to remove if you don't need old logs.",
     "Nhật ký phiên Antigravity CLI. Có thể xóa nếu không cần tra cứu lại."},
    {"Codex is running; quit it before removing session data.",
     "Codex đang chạy; hãy thoát trước khi xóa dữ liệu phiên."},
    {"Codex cache or temporary data. Review before removing.",
     "Dữ liệu tạm hoặc bộ nhớ đệm Codex. Hãy kiểm tra trước khi xóa."},
    {"Superseded Codex runtime release. The active 'current' release is kept.",
     "Phiên bản runtime Codex cũ đã có bản thay thế. Bản đang dùng tại 'current' luôn được giữ lại."},
    {"Claude Code is running; quit it before removing session data.",
     "Claude Code đang chạy; hãy thoát trước khi xóa dữ liệu phiên."},
    {"Claude Code history cache. Review before removing.",
     "Bộ nhớ đệm lịch sử Claude Code. Hãy kiểm tra trước khi xóa."},
    {"Disk image is currently mounted; eject it before removing.",
     "Ảnh đĩa đang được mount; hãy eject trước khi xóa."},
    {"Could not verify whether disk image is mounted; eject before removing.",
     "Không kiểm tra được trạng thái mount của ảnh đĩa; hãy eject trước khi xóa."},
    {"This AppImage is running; quit it before removing.", "AppImage này đang chạy; hãy thoát nó trước khi xóa."},
    {"An AppImage is the application itself, not an installer: this may be the only copy of the app.",
     "AppImage chính là ứng dụng, không phải bộ cài: đây có thể là bản duy nhất của ứng dụng."},
    {"A launcher runs this AppImage: it is an installed application, not an installer.",
     "Một trình khởi chạy đang dùng AppImage này: đây là ứng dụng đã cài, không phải bộ cài."},
    {"Downloaded within the last 7 days.",
     "Tải về trong vòng 7 ngày gần đây."},
    {"Cached Hugging Face weights. Tools re-download on next use.",
     "Bộ weights Hugging Face lưu đệm. Công cụ sẽ tải lại khi cần."},
    {"Prunes unused images, containers and build cache, then trims the disk image. Volumes are kept.",
     "Dọn image không dùng, vùng chứa đã dừng và bộ nhớ đệm bản dựng rồi thu gọn ảnh đĩa. Dữ liệu volume được giữ nguyên."},
    {"DOCKER_HOST is set. Container cleanup is disabled.",
     "Biến DOCKER_HOST đang bật. Tính năng dọn vùng chứa tạm khóa."},
    {"Skipped Docker Engine: permission denied on its socket; add your user to the docker group.",
     "Đã bỏ qua Docker Engine: không có quyền truy cập socket; hãy thêm tài khoản của bạn vào nhóm docker."},
    {"Skipped Docker Engine: its disk usage could not be read.",
     "Đã bỏ qua Docker Engine: không đọc được dung lượng Docker Engine đang dùng."},
    {"Skipped Docker Engine: The docker CLI was not found.",
     "Đã bỏ qua Docker Engine: không tìm thấy lệnh docker."},
    {"Docker Engine refused access to its socket. Add your user to the docker group to prune.",
     "Docker Engine từ chối truy cập socket. Hãy thêm tài khoản của bạn vào nhóm docker để dọn."},
    {"Docker Engine is not running. Start it with 'sudo systemctl start docker' to prune.",
     "Docker Engine chưa chạy. Hãy khởi động bằng 'sudo systemctl start docker' để dọn."},
    {"Docker Engine was not found.",
     "Không tìm thấy Docker Engine."},
    {"Matched by app name only. Review before removing.",
     "Khớp theo tên ứng dụng. Hãy kiểm tra kỹ trước khi xóa."},
    {"Named after the app's program. It holds the app's settings or data. Review before removing.",
     "Mang tên chương trình của ứng dụng, chứa cài đặt hoặc dữ liệu của ứng dụng. Hãy kiểm tra trước khi xóa."},
    {"The app's settings, sign-in and local data. Review before removing.",
     "Cài đặt, thông tin đăng nhập và dữ liệu cục bộ của ứng dụng. Hãy kiểm tra trước khi xóa."},
    {"The name extends the app's desktop ID (its launcher's file name). It may belong to another app. Review before "
     "removing.",
     "Tên này mở rộng từ mã định danh của ứng dụng (tên tệp trình khởi chạy), có thể thuộc một ứng dụng khác. Hãy "
     "kiểm tra trước khi xóa."},
    {"System component outside user home. Requires admin privileges to remove permanently.",
     "Thành phần hệ thống nằm ngoài thư mục cá nhân. Cần quyền quản trị để xóa vĩnh viễn."},
    {"Another installed copy of this app uses it.",
     "Một bản cài khác của ứng dụng này đang dùng mục này."},
    {"Only this app needs it. The package manager removes it with the app; it can't be put back from the Trash.",
     "Chỉ ứng dụng này cần gói này. Trình quản lý gói gỡ nó cùng ứng dụng; không thể khôi phục từ Thùng rác."},
    {"Another app goes with it. The package manager removes it with the app; it can't be put back from the Trash.",
     "Một ứng dụng khác bị gỡ theo gói này. Trình quản lý gói gỡ nó cùng ứng dụng; không thể khôi phục từ Thùng rác."},
    {"It installs the launcher of another app, so it stays: uninstall that app on its own.",
     "Gói này cài trình khởi chạy của một ứng dụng khác nên được giữ lại: hãy gỡ riêng ứng dụng đó."},
    {"Its package scripts may install the launcher of another app, so it stays.",
     "Các tập lệnh của gói có thể cài trình khởi chạy của một ứng dụng khác nên gói được giữ lại."},
    {"Korvane can't tell whether it installs the launcher of another app, so it stays.",
     "Korvane không xác định được gói này có cài trình khởi chạy của ứng dụng khác hay không nên gói được giữ lại."},
    {"Debian package", "Gói Debian"},
    {"Flatpak runtime", "Runtime Flatpak"},
    {"Snap", "Snap"},
    {"Another edition of this app is installed and may own this folder. Review before removing.",
     "Một phiên bản khác của ứng dụng này đang được cài và có thể sở hữu thư mục này. Hãy kiểm tra trước khi xóa."},
    {"Another JetBrains edition may use this folder.",
     "Một phiên bản JetBrains khác có thể đang dùng thư mục này."},
    {"Matched ~/.config folder by app name. Review before removing.",
     "Khớp thư mục ~/.config theo tên ứng dụng. Hãy kiểm tra trước khi xóa."},
    {"VS Code extensions and user settings (~/.vscode). Review before removing.",
     "Tiện ích mở rộng và cài đặt người dùng của VS Code (~/.vscode). Hãy kiểm tra trước khi xóa."},
    {"VS Code Insiders extensions (~/.vscode-insiders). Review before removing.",
     "Tiện ích mở rộng của VS Code Insiders (~/.vscode-insiders). Hãy kiểm tra trước khi xóa."},
    {"Cursor extensions and AI config (~/.cursor). Review before removing.",
     "Tiện ích mở rộng và cấu hình AI của Cursor (~/.cursor). Hãy kiểm tra trước khi xóa."},
    {"Windsurf extensions and settings (~/.windsurf). Review before removing.",
     "Tiện ích mở rộng và cài đặt của Windsurf (~/.windsurf). Hãy kiểm tra trước khi xóa."},
    {"Zed editor configuration (~/.config/zed). Review before removing.",
     "Cấu hình trình soạn thảo Zed (~/.config/zed). Hãy kiểm tra trước khi xóa."},
    {"Pidgin and Finch accounts, contacts and chat logs (~/.purple). Review before removing.",
     "Tài khoản, danh bạ và nhật ký trò chuyện của Pidgin và Finch (~/.purple). Hãy kiểm tra trước khi xóa."},
    {"Firefox profiles, bookmarks and history. Review before removing.",
     "Hồ sơ, dấu trang và lịch sử của Firefox. Hãy kiểm tra trước khi xóa."},
    {"Thunderbird profiles and mail. Review before removing.",
     "Hồ sơ và thư của Thunderbird. Hãy kiểm tra trước khi xóa."},
    {"Chrome profiles, bookmarks and history. Review before removing.",
     "Hồ sơ, dấu trang và lịch sử của Chrome. Hãy kiểm tra trước khi xóa."},
    {"Chromium profiles, bookmarks and history. Review before removing.",
     "Hồ sơ, dấu trang và lịch sử của Chromium. Hãy kiểm tra trước khi xóa."},
    {"Microsoft Edge profiles and bookmarks. Review before removing.",
     "Hồ sơ và dấu trang của Microsoft Edge. Hãy kiểm tra trước khi xóa."},
    {"The startup disk root is too broad to scan.",
     "Thư mục gốc ổ khởi động quá rộng để quét."},
    {"Your home folder is too broad to scan. Pick a folder inside it.",
     "Thư mục cá nhân quá rộng để quét. Hãy chọn một thư mục con bên trong."},
    {"This folder contains your home folder.",
     "Thư mục này chứa thư mục cá nhân của bạn."},
    {"This folder does not exist.",
     "Thư mục này không tồn tại."},
    {"Pick a folder, not a file.",
     "Hãy chọn một thư mục, không phải tệp."},
    {"Large local model weights. Re-downloading may take time.",
     "Weights mô hình cục bộ dung lượng lớn. Tải lại có thể mất thời gian."},
    {"Removes all downloaded Ollama models. Re-pull with 'ollama pull' if needed.",
     "Xóa mọi mô hình Ollama đã tải. Có thể tải lại bằng 'ollama pull' khi cần."},
    // Scan warnings and item outcomes written by the store and the cleaners.
    {"The cleaner stopped with an unknown error.",
     "Trình dọn đã dừng vì một lỗi không xác định."},
    {"The removal stopped with an unknown error.",
     "Việc gỡ bỏ đã dừng vì một lỗi không xác định."},
    {"Already removed.",
     "Mục này đã được xóa trước đó."},
    {"Protected or in use by a running app.",
     "Được bảo vệ hoặc đang được một ứng dụng đang chạy sử dụng."},
    {"Original copy changed or missing; skipped to prevent data loss.",
     "Bản gốc đã thay đổi hoặc không còn; bỏ qua để tránh mất dữ liệu."},
    {"Contains an active socket, protected entry, or unreadable file.",
     "Chứa socket đang hoạt động, mục được bảo vệ hoặc tệp không đọc được."},
    {"Temporary folder is unavailable.",
     "Không truy cập được thư mục tạm."},
    {"Build artifact cleanup was cancelled.",
     "Đã hủy dọn tệp dựng."},
    {"Apps are removed from the Uninstaller screen.",
     "Ứng dụng được gỡ tại màn hình Ứng dụng."},
    {"Homebrew is not installed; cache left untouched.",
     "Chưa cài Homebrew; bộ nhớ đệm được giữ nguyên."},
    {"Homebrew is running or has unfinished downloads; wait for it to finish.",
     "Homebrew đang chạy hoặc còn tải dở; hãy chờ hoàn tất."},
    {"pnpm is not installed; store left untouched.",
     "Chưa cài pnpm; kho gói được giữ nguyên."},
    {"pnpm store found but pnpm is not installed; the store is left untouched.",
     "Có kho gói pnpm nhưng chưa cài pnpm; kho gói được giữ nguyên."},
    {"Homebrew cache found but Homebrew is not installed; the cache is left untouched.",
     "Có bộ nhớ đệm Homebrew nhưng chưa cài Homebrew; bộ nhớ đệm được giữ nguyên."},
    {"Not a known AI model cache location.",
     "Không phải vị trí bộ nhớ đệm mô hình AI đã biết."},
    {"Not a known package manager cache location.",
     "Không phải vị trí bộ nhớ đệm trình quản lý gói đã biết."},
    {"Not the Homebrew cache location.",
     "Không phải vị trí bộ nhớ đệm của Homebrew."},
    {"Not the pnpm store location.",
     "Không phải vị trí kho gói của pnpm."},
    {"Active or default nvm Node version cannot be removed.",
     "Không thể xóa phiên bản Node đang dùng hoặc mặc định của nvm."},
    {"Cargo manifest and target do not match, or the manifest is a symlink.",
     "Manifest Cargo và thư mục target không khớp, hoặc manifest là liên kết tượng trưng."},
    {"Release is active or cannot be verified against current symlink.",
     "Bản phát hành đang được dùng hoặc không đối chiếu được với liên kết current."},
    {"Target is not a recognized build artifact inside the Orca worktree.",
     "Mục tiêu không phải tệp dựng được nhận diện trong worktree Orca."},
    // Why starting at login could not be switched.
    {"Available when the system tray helper is installed beside Korvane.",
     "Khả dụng khi trình trợ giúp khay hệ thống được cài cạnh Korvane."},
    {"The helper's path cannot be written into an autostart entry.",
     "Không ghi được đường dẫn của trình trợ giúp vào mục tự khởi động."},
    {"Worktree has uncommitted changes or git status could not be verified.",
     "Worktree có thay đổi chưa commit hoặc không kiểm tra được trạng thái git."},
    {"No Trash can be used for this item. Nothing was moved; choose permanent deletion to remove it.",
     "Không có Thùng rác nào dùng được cho mục này. Chưa có gì bị di chuyển; hãy chọn xóa vĩnh viễn để xóa mục này."},
    {"Cancelled before it started; nothing was removed.",
     "Đã hủy trước khi bắt đầu; chưa có gì bị xóa."},
    {"Stopped before it finished; part of it was removed.",
     "Đã dừng trước khi xóa xong; một phần của mục này đã bị xóa."},
    {"Changed since the scan; scan again to review it.",
     "Đã thay đổi sau lần quét; hãy quét lại để xem lại mục này."},
    // --- Xcode and simulator cleaner: outcomes and scan warnings ---
    {"Use simctl for CoreSimulator cleanup.",
     "Hãy dùng simctl để dọn CoreSimulator."},
    {"Xcode or Simulator is running; quit it first.",
     "Xcode hoặc Simulator đang chạy; hãy thoát trước."},
    {"The simulator tool's listing could not be read.",
     "Không đọc được danh sách do công cụ simctl trả về."},
    {"This simulator is no longer available.",
     "Trình giả lập này không còn khả dụng."},
    {"This simulator is not shut down; shut it down first.",
     "Trình giả lập này chưa tắt; hãy tắt nó trước."},
    {"Invalid simulator UDID.",
     "UDID của trình giả lập không hợp lệ."},
    {"Invalid simulator runtime identifier.",
     "Mã định danh simulator runtime không hợp lệ."},
    {"Invalid unavailable simulator selection.",
     "Lựa chọn trình giả lập không khả dụng không hợp lệ."},
    {"Selected simulators are no longer unavailable.",
     "Các trình giả lập đã chọn không còn ở trạng thái không khả dụng."},
    // --- Container cleaner: outcomes and warnings ---
    {"Cancelled",
     "Đã hủy"},
    {"DOCKER_HOST is set, so the target daemon is not a local runtime. Refusing to prune.",
     "Biến DOCKER_HOST đang được đặt nên daemon đích không phải runtime trên máy này. Từ chối dọn."},
    {"The docker CLI was not found.",
     "Không tìm thấy lệnh docker."},
    {"Docker.raw was not found.",
     "Không tìm thấy Docker.raw."},
    {"Docker Desktop did not become ready in time.",
     "Docker Desktop chưa sẵn sàng trong thời gian chờ."},
    {"Docker processes were still running after 30s.",
     "Các tiến trình Docker vẫn còn chạy sau 30 giây."},
    {"alpine could not be pulled (offline?). Pruned, but Docker.raw was not trimmed.",
     "Không tải được image alpine (đang ngoại tuyến?). Đã dọn nhưng chưa thu gọn Docker.raw."},
    {"The trim image does not match its pinned digest. Pruned, but Docker.raw was not trimmed.",
     "Image dùng để thu gọn không khớp với digest đã ghim. Đã dọn nhưng chưa thu gọn Docker.raw."},
    {"The trim image is not pinned by digest. Pruned, but Docker.raw was not trimmed.",
     "Image dùng để thu gọn chưa được ghim bằng digest. Đã dọn nhưng chưa thu gọn Docker.raw."},
    {"fstrim was interrupted.",
     "fstrim đã bị ngắt giữa chừng."},
    {"A Docker volume is missing after cleanup.",
     "Có Docker volume bị thiếu sau khi dọn."},
    {"Pruned unused images and build cache inside Colima. The sparse VM disk file may not shrink immediately.",
     "Đã dọn image không dùng và bộ nhớ đệm bản dựng trong Colima. Tệp đĩa máy ảo dạng sparse có thể chưa nhỏ lại ngay."},
};

// Sentence endings that follow a name the text begins with ("<tool> is running; ...").
constexpr Translation namedEndings[] = {
    {" is running; quit it first.", " đang chạy; hãy thoát trước."},
    {" is running; quit it before removing models.", " đang chạy; hãy thoát trước khi xóa mô hình."},
    {" is running; quit it before pruning session data.", " đang chạy; hãy thoát trước khi dọn dữ liệu phiên."},
    {" is running; quit it before removing session data.", " đang chạy; hãy thoát trước khi xóa dữ liệu phiên."},
    {" holds system or app data and cannot be a scan root.",
     " chứa dữ liệu hệ thống hoặc ứng dụng nên không thể chọn làm thư mục quét."},
    // --- Container cleaner ---
    {" is not running.", " chưa chạy."},
};

// The safety policy's refusals, each followed by the path (and some by a rule or a program first),
// and the other openings an item's path follows.
constexpr Translation refusalPrefixes[] = {
    {"Refusing symlink in path: ", "Từ chối liên kết tượng trưng trong đường dẫn: "},
    {"Path is outside the allowed roots: ", "Đường dẫn nằm ngoài các thư mục được phép: "},
    {"Protected system path: ", "Đường dẫn hệ thống được bảo vệ: "},
    {"Kept by the safety rules: ", "Được các quy tắc an toàn giữ lại: "},
    {"Cannot be checked, as its path cannot be read: ", "Không kiểm tra được vì không đọc được đường dẫn: "},
    // How earlier versions said the first, kept in the outcomes of past runs.
    {"Blocked by rule '", "Bị chặn bởi quy tắc '"},
    {"In use by a running process (", "Đang được tiến trình sử dụng ("},
    {"Kept, as the list of running programs cannot be read to tell whether one uses it: ",
     "Được giữ lại vì không đọc được danh sách chương trình đang chạy để biết có chương trình nào dùng nó không: "},
    {"Kept, as a process whose open files cannot be seen holds a lock on a file in it (",
     "Được giữ lại vì một tiến trình không xem được các tệp đang mở đang khóa một tệp bên trong ("},
    {"Kept, as a process whose open files cannot be seen holds a lock on this disk, and a folder in it cannot be "
     "read to tell where: ",
     "Được giữ lại vì một tiến trình không xem được các tệp đang mở đang khóa một tệp trên ổ đĩa này, và không đọc "
     "được một thư mục bên trong để biết tệp đó nằm ở đâu: "},
    {"In the Trash of the volume at ", "Nằm trong Thùng rác của ổ đĩa tại "},
    {": another volume or folder is mounted there, and Korvane never removes a mount point.",
     ": một ổ đĩa hoặc thư mục khác được gắn vào đó, và Korvane không bao giờ xóa một điểm gắn kết."},
    {"Path cannot be verified (dot component or missing parent): ",
     "Không xác minh được đường dẫn (có thành phần dấu chấm hoặc thiếu thư mục cha): "},
};

// The system's descriptions of the errors a walk or a removal meets, as the engines quote them after
// a path (they are always in English: the engines ask for the description, not the locale's message).
constexpr Translation systemErrors[] = {
    {"Permission denied", "Không có quyền truy cập"},
    {"Operation not permitted", "Thao tác không được phép"},
    {"No such file or directory", "Không có tệp hoặc thư mục này"},
    {"Not a directory", "Không phải thư mục"},
    {"Is a directory", "Là một thư mục"},
    {"Directory not empty", "Thư mục không trống"},
    {"Too many levels of symbolic links", "Quá nhiều cấp liên kết tượng trưng"},
    {"File name too long", "Tên tệp quá dài"},
    {"Input/output error", "Lỗi vào/ra"},
    {"Device or resource busy", "Thiết bị hoặc tài nguyên đang bận"},
    {"Read-only file system", "Hệ thống tệp chỉ đọc"},
    {"No space left on device", "Thiết bị đã hết dung lượng"},
    {"Stale file handle", "Tham chiếu tệp đã hết hiệu lực"},
    {"Transport endpoint is not connected", "Điểm kết nối chưa được kết nối"},
    {"Invalid cross-device link", "Liên kết giữa các thiết bị không hợp lệ"},
    {"Too many open files", "Mở quá nhiều tệp"},
    {"Cannot allocate memory", "Không cấp phát được bộ nhớ"},
    {"Invalid argument", "Tham số không hợp lệ"},
    {"Resource temporarily unavailable", "Tài nguyên tạm thời không khả dụng"},
    {"Interrupted system call", "Lời gọi hệ thống bị ngắt"},
    {"No such device", "Không có thiết bị này"},
    {"No such device or address", "Không có thiết bị hoặc địa chỉ này"},
    {"File exists", "Tệp đã tồn tại"},
    {"Disk quota exceeded", "Đã vượt hạn mức dung lượng đĩa"},
    {"Too many open files in system", "Hệ thống mở quá nhiều tệp"},
    {"Text file busy", "Tệp chương trình đang được dùng"},
    {"Bad address", "Địa chỉ không hợp lệ"},
    {"Value too large for defined data type", "Giá trị quá lớn so với kiểu dữ liệu"},
    {"Too many links", "Quá nhiều liên kết"},
    {"Operation canceled", "Thao tác đã bị hủy"},
    {"Bad file descriptor", "Bộ mô tả tệp không hợp lệ"},
    {"Operation not supported", "Thao tác không được hỗ trợ"},
    {"File too large", "Tệp quá lớn"},
    {"Structure needs cleaning", "Hệ thống tệp cần được sửa lỗi"},
    {"Connection timed out", "Hết thời gian chờ kết nối"},
};

// A system error description on its own, as the administrator helper reports an item it could not
// remove.
std::optional<QString> bareSystemError(const QString& text)
{
    // The comparison is for equality, not for a beginning, which keeps "No such device" and "No
    // such device or address" apart whatever the order of their rows.
    for (const Translation& error : systemErrors) {
        // QLatin1String lets the comparison run without building a QString for every row. It reads
        // one byte as one character, so the English column of this table has to stay within ASCII,
        // unlike that of the tables decoded as UTF-8.
        if (text == QLatin1String(error.english))
            return QString::fromUtf8(error.vietnamese);
    }
    // An empty result lets the caller choose what follows: outcomeNote keeps the words as they
    // are, since they may be a path or a name, and vietnameseNote goes on to its next rule.
    return std::nullopt;
}

// Outcomes of uninstalls, orphaned-leftover removals and administrator-approved batches.
constexpr Translation outcomeTable[] = {
    {"Moved to Trash", "Đã chuyển vào Thùng rác"},
    {"Deleted", "Đã xóa"},
    {"Moved to Trash; its program stays, as another launcher runs it.",
     "Đã chuyển vào Thùng rác; chương trình của nó được giữ lại vì một trình khởi chạy khác vẫn chạy nó."},
    {"Deleted; its program stays, as another launcher runs it.",
     "Đã xóa; chương trình của nó được giữ lại vì một trình khởi chạy khác vẫn chạy nó."},
    {"Already gone.", "Đã không còn."},
    {"Removed with an app uninstalled before it.", "Đã gỡ cùng một ứng dụng được gỡ trước nó."},
    {"Not attempted: the application could not be removed.", "Chưa thực hiện: không gỡ được ứng dụng."},
    {"Shared with another app.", "Được dùng chung với ứng dụng khác."},
    {"Docker Desktop data needs its own cleanup flow.", "Dữ liệu Docker Desktop cần quy trình dọn riêng."},
    {"Orphaned cleanup only removes items inside the application folders of your home.",
     "Dọn phần sót lại chỉ xóa các mục nằm trong thư mục ứng dụng thuộc thư mục cá nhân của bạn."},
    {"In use by a running app. Quit it first.", "Một ứng dụng đang chạy đang dùng mục này. Hãy thoát ứng dụng đó trước."},
    {"Removing it needs administrator rights.", "Cần quyền quản trị để gỡ ứng dụng này."},
    {"Uninstalled by its package manager.", "Đã gỡ cài đặt qua trình quản lý gói."},
    {"Removed only by purging its package, which takes all of the package's configuration files: select all of them.",
     "Chỉ xóa được bằng cách gỡ sạch gói của nó, việc này xóa mọi tệp cấu hình của gói: hãy chọn tất cả các tệp đó."},
    {"Not a valid Flatpak application id.", "Mã ứng dụng Flatpak không hợp lệ."},
    {"Orphaned leftovers could not be searched for.", "Không tìm được phần sót lại của các ứng dụng đã gỡ."},
    {"Command-line packages could not be listed.", "Không liệt kê được các gói dòng lệnh."},
    {"Installed apps list is empty; skipped orphaned leftover scan.",
     "Danh sách ứng dụng đã cài đang trống; đã bỏ qua việc quét phần sót lại."},
    {"No matching installed app found. Review before removing.",
     "Không tìm thấy ứng dụng đã cài tương ứng. Hãy kiểm tra trước khi xóa."},
    {"Nothing records that this app was removed: a copy installed another way (an AppImage, an archive or a "
     "build of your own) may still use it. Review before removing.",
     "Không có ghi nhận nào cho thấy ứng dụng này đã bị gỡ: một bản cài theo cách khác (AppImage, tệp nén hoặc "
     "bản bạn tự biên dịch) có thể vẫn đang dùng mục này. Hãy kiểm tra trước khi xóa."},
    {"Named after an app Korvane uninstalled, and nothing installed now goes by that name. Review before removing.",
     "Mang tên một ứng dụng Korvane đã gỡ và hiện không có ứng dụng đã cài nào mang tên đó. Hãy kiểm tra trước khi xóa."},
    {"Its package was removed but kept these configuration files. Removing them purges the package.",
     "Gói của mục này đã được gỡ nhưng vẫn giữ lại các tệp cấu hình này. Xóa chúng sẽ gỡ sạch gói."},
    {"Removed (Admin)", "Đã xóa (quản trị)"},
    {"Korvane cannot see the mount points on this system, so it removes no folders here.",
     "Korvane không nhìn thấy các điểm gắn kết trên hệ thống này nên không xóa thư mục nào ở đây."},
    {"Refused unsafe path in privileged manifest.", "Đã từ chối đường dẫn không an toàn trong danh sách xóa bằng quyền quản trị."},
    {"Administrator authorization was cancelled.", "Đã hủy cấp quyền quản trị viên."},
    {"Administrator approval could not be asked for. Start your desktop's authentication agent, then try again.",
     "Không thể hỏi quyền quản trị. Hãy khởi động trình xác thực của môi trường máy tính rồi thử lại."},
    {"Administrator approval could not be asked for. Start your desktop's authentication agent and try again, "
     "or remove the package with the system's package tool.",
     "Không thể hỏi quyền quản trị. Hãy khởi động trình xác thực của môi trường máy tính rồi thử lại, hoặc gỡ gói "
     "bằng công cụ quản lý gói của hệ thống."},
    {"Administrator removal did not complete.", "Việc xóa bằng quyền quản trị chưa hoàn tất."},
    {"Cannot be moved to the Trash: it needs administrator rights, which delete permanently.",
     "Không thể chuyển vào Thùng rác: mục này cần quyền quản trị, vốn chỉ xóa vĩnh viễn."},
    {"Not in a place that administrator removal may change.",
     "Không nằm ở nơi mà việc xóa bằng quyền quản trị được phép thay đổi."},
    {"A folder on its path is a symbolic link.", "Một thư mục trên đường dẫn là liên kết tượng trưng."},
    {"A folder on its path can be changed by other users.", "Một thư mục trên đường dẫn có thể bị người dùng khác thay đổi."},
    {"Could not be examined when it was chosen.", "Không kiểm tra được mục này lúc nó được chọn."},
    {"Not an item that administrator removal may change.", "Không phải mục mà việc xóa bằng quyền quản trị được phép thay đổi."},
    {"Kept by the package manager.", "Trình quản lý gói vẫn giữ lại mục này."},
    {"apt-get's answer could not be read.", "Không đọc được câu trả lời của apt-get."},
    {"Removed only together with its application.", "Chỉ được gỡ cùng với ứng dụng của nó."},
    {"Its package was purged; what is left here was not installed by it.",
     "Gói của mục này đã được gỡ sạch; phần còn lại không do gói đó cài đặt."},
    {"Not this snap's launcher.", "Không phải trình khởi chạy của snap này."},
    {"Not an application launcher.", "Không phải trình khởi chạy ứng dụng."},
    {"Its package went, but another package still installs its launcher: the app stays installed.",
     "Gói của ứng dụng đã được gỡ, nhưng một gói khác vẫn cài trình khởi chạy của nó: ứng dụng vẫn còn được cài."},
    {"The package manager could not be asked what goes with it.",
     "Không hỏi được trình quản lý gói những gì bị gỡ cùng ứng dụng."},
    {"The application's launcher is missing.", "Không tìm thấy trình khởi chạy của ứng dụng."},
    {"The package does not own this application's launcher.", "Gói này không sở hữu trình khởi chạy của ứng dụng."},
    {"The package does not hold the program of this application's launcher.",
     "Gói này không chứa chương trình mà trình khởi chạy của ứng dụng chạy."},
    {"None of the application's launchers starts this program.", "Không trình khởi chạy nào của ứng dụng chạy chương trình này."},
    {"The program is another application's: its package installs launchers of its own.",
     "Chương trình này thuộc về một ứng dụng khác: gói của nó cài trình khởi chạy riêng."},
    {"Cannot tell whether the package installs launchers of its own.",
     "Không xác định được gói này có cài trình khởi chạy riêng hay không."},
    {"Its launcher belongs to another application, not to the one being uninstalled.",
     "Trình khởi chạy của gói này thuộc về một ứng dụng khác, không phải ứng dụng đang được gỡ."},
    {"Cannot tell which application its launcher belongs to.",
     "Không xác định được trình khởi chạy của gói này thuộc về ứng dụng nào."},
    {"It installs the launcher of an application, so it goes only on a line that names that launcher.",
     "Gói này cài trình khởi chạy của một ứng dụng, nên chỉ được gỡ trên dòng có nêu trình khởi chạy đó."},
    {"It installs the launcher of an application that the plan does not name as going too.",
     "Gói này cài trình khởi chạy của một ứng dụng mà kế hoạch gỡ không nêu là cũng bị gỡ theo."},
    {"It belongs to the base system (essential, required, important or protected), which is never removed.",
     "Gói này thuộc hệ thống nền (thiết yếu, bắt buộc, quan trọng hoặc được bảo vệ), vốn không bao giờ bị gỡ."},
    {"Cannot tell whether it belongs to the base system: dpkg's status could not be read.",
     "Không xác định được gói này có thuộc hệ thống nền hay không: không đọc được trạng thái của dpkg."},
    {"Cannot tell which package it is: dpkg's status could not be read.",
     "Không xác định được đây là gói nào: không đọc được trạng thái của dpkg."},
    {"No installed package has this name.", "Không có gói đã cài nào mang tên này."},
    {"dpkg has no record of a package of this name.", "dpkg không có bản ghi nào về gói mang tên này."},
    {"The name fits more than one installed package.", "Tên này khớp với nhiều gói đã cài."},
    {"Its maintainer scripts may write the launcher of an application that the plan does not name.",
     "Các tập lệnh bảo trì của gói có thể ghi trình khởi chạy của một ứng dụng mà kế hoạch gỡ không nêu."},
    {"The plan names packages to go with more than one application.",
     "Kế hoạch gỡ nêu các gói bị gỡ cùng nhiều hơn một ứng dụng."},
    {"The manifest is not private to the user who asked for approval.",
     "Danh sách xóa không phải của riêng người dùng đã yêu cầu cấp quyền."},
    {"The manifest is too large.", "Danh sách xóa quá lớn."},
    {"The manifest is not valid.", "Danh sách xóa không hợp lệ."},
    {"The user id differs from the user who asked for approval.", "Mã người dùng khác với người dùng đã yêu cầu cấp quyền."},
    {"There is no user with this id.", "Không có người dùng nào mang mã này."},
    {"The manifest is not in a run folder of its own.", "Danh sách xóa không nằm trong thư mục riêng của lần chạy."},
    {"The manifest changed after it was written.", "Danh sách xóa đã bị thay đổi sau khi được ghi."},
    {"Cancelled before the package manager started; nothing was removed.",
     "Đã hủy trước khi trình quản lý gói bắt đầu; chưa gỡ gì cả."},
    {"Nothing was removed: another package manager is still busy. Try again once it has finished.",
     "Không gỡ gì cả: một trình quản lý gói khác vẫn đang bận. Hãy thử lại khi nó làm xong."},
};

// Outcome texts that begin with a fixed part and end with a name, a path or a reason.
constexpr Translation outcomePrefixTable[] = {
    {"Cannot tell whether a package owns it: ", "Không xác định được gói nào sở hữu mục này: "},
    {"Leftovers could not be searched for ", "Không tìm được phần sót lại của "},
    {"Removing it would also remove: ", "Xóa mục này sẽ xóa luôn: "},
    {"Removing it would also install: ", "Xóa mục này sẽ cài thêm: "},
    {"Removing it would also remove packages of the base system, which are never removed: ",
     "Xóa mục này sẽ gỡ luôn các gói của hệ thống nền, vốn không bao giờ bị gỡ: "},
    {"Removing it would also remove packages that may be applications of their own, which go only with their launcher named: ",
     "Xóa mục này sẽ gỡ luôn các gói có thể là ứng dụng riêng, vốn chỉ được gỡ khi nêu trình khởi chạy của chúng: "},
    {"Nothing was removed: no longer needed only by this app: ",
     "Không gỡ gì cả: không còn chỉ riêng ứng dụng này cần: "},
    {"Nothing was removed: the package manager would now also remove packages that were not approved: ",
     "Không gỡ gì cả: giờ trình quản lý gói sẽ gỡ thêm các gói chưa được chấp thuận: "},
    {"Nothing was removed: removing the app no longer takes: ", "Không gỡ gì cả: gỡ ứng dụng không còn kéo theo: "},
    {"Nothing was removed: not a valid package name: ", "Không gỡ gì cả: tên gói không hợp lệ: "},
    {"Cannot read the manifest: ", "Không đọc được danh sách xóa: "},
    {"A mounted file or folder was left alone: ", "Đã để nguyên tệp hoặc thư mục đang được mount: "},
    {"The administrator helper is missing: ", "Thiếu chương trình trợ giúp quản trị: "},
    {"The administrator helper can be changed without administrator rights, so it is not run: ",
     "Chương trình trợ giúp quản trị có thể bị thay đổi mà không cần quyền quản trị nên không được chạy: "},
};

// Outcome texts that begin with an application's name.
constexpr Translation outcomeSuffixTable[] = {
    {" is a protected system app.", " là ứng dụng hệ thống được bảo vệ."},
    {" is running. Quit it first.", " đang chạy. Hãy thoát ứng dụng trước."},
};

// The engines name the Linux temporary folder and the freedesktop Trash in their phases.
constexpr Translation phaseTable[] = {
    {"Starting…", "Đang bắt đầu…"},
    {"Done", "Hoàn tất"},
    {"Scanning folders", "Đang quét thư mục"},
    {"Measuring artifacts", "Đang đo tệp dựng"},
    {"Checking package caches", "Đang kiểm tra bộ nhớ đệm gói"},
    {"Scanning DerivedData", "Đang quét DerivedData"},
    {"Scanning iOS DeviceSupport", "Đang quét iOS DeviceSupport"},
    {"Scanning Xcode Archives", "Đang quét Xcode Archives"},
    {"Scanning CoreDevice caches", "Đang quét bộ nhớ đệm CoreDevice"},
    {"Checking unavailable simulators", "Đang kiểm tra trình giả lập cũ"},
    {"Checking simulator device data", "Đang kiểm tra dữ liệu trình giả lập"},
    {"Checking simulator runtimes", "Đang kiểm tra simulator runtime"},
    {"Scanning /private/tmp", "Đang quét /private/tmp"},
    {"Scanning Orca workspaces", "Đang quét không gian làm việc Orca"},
    {"Scanning Orca build artifacts", "Đang quét tệp dựng trong Orca"},
    {"Scanning Antigravity history", "Đang quét lịch sử Antigravity"},
    {"Scanning Codex data", "Đang quét dữ liệu Codex"},
    {"Scanning Claude Code history", "Đang quét lịch sử Claude Code"},
    {"Scanning application logs", "Đang quét nhật ký ứng dụng"},
    {"Measuring logs", "Đang đo nhật ký"},
    {"Scanning ~/Downloads", "Đang quét ~/Downloads"},
    {"Measuring installers", "Đang đo bộ cài"},
    {"Scanning personal files", "Đang quét tệp cá nhân"},
    {"Comparing duplicate candidates", "Đang so sánh tệp trùng lặp"},
    {"Scanning Ollama models", "Đang quét mô hình Ollama"},
    {"Scanning LM Studio models", "Đang quét mô hình LM Studio"},
    {"Scanning Hugging Face cache", "Đang quét bộ nhớ đệm Hugging Face"},
    {"Locating container disk images", "Đang tìm ảnh đĩa vùng chứa"},
    {"Measured container disk images", "Đã đo ảnh đĩa vùng chứa"},
    {"Scanning /tmp", "Đang quét /tmp"},
    {"Scanning ~/.local/share/Trash", "Đang quét ~/.local/share/Trash"},
};

// The scan modules' titles, named as the sidebar names their categories.
constexpr Translation moduleTitleTable[] = {
    {"Project artifacts", "Tệp dựng dự án"},
    {"Xcode & Simulators", "Xcode & Giả lập"},
    {"Package managers", "Trình quản lý gói"},
    {"AI Models", "Mô hình AI"},
    {"AI Agents & Workspaces", "Dữ liệu tác nhân AI"},
    {"App caches & Trash", "Bộ đệm ứng dụng & Thùng rác"},
    {"App logs", "Nhật ký ứng dụng"},
    {"Temporary files", "Tệp tạm"},
    {"Old installers", "Bộ cài cũ"},
    {"Large & Old Files", "Tệp lớn & cũ"},
    {"Duplicate files", "Tệp trùng lặp"},
    {"Docker & Containers", "Docker & vùng chứa"},
};

// Brings a text to Unicode form C, in which a letter and its accent are one character where such a
// character exists. "e" followed by U+0301 becomes U+00E9, for example, so two spellings that look
// alike also compare and hash alike. buildTable applies it to the keys and lookup to the question
// asked; dropping it on one side would make texts with decomposed letters miss their row.
QString composed(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

// Takes the array by reference so that N is deduced from it. A row can then be added to a table
// with no count to update, and passing a bare pointer does not compile, which rules out a wrong
// length.
template <size_t N>
QHash<QString, QString> buildTable(const Translation (&rows)[N])
{
    // Keys go in normalised and values as written, because only keys are compared.
    QHash<QString, QString> table;
    // Room for N entries is set aside at once, which spares the table from growing and rehashing
    // while it is filled. The cast is needed because N is unsigned and Qt sizes are signed.
    table.reserve(qsizetype(N));
    // insert() replaces the value of a key that is already there, so if an English sentence stands
    // twice in one array, its last row decides the translation.
    for (const auto& row : rows)
        table.insert(composed(QString::fromUtf8(row.english)), QString::fromUtf8(row.vietnamese));
    return table;
}

// The table is a function-local static: it is built when the first note is looked up, C++
// guarantees that this happens once even if several threads arrive together, and afterwards it is
// only read. The returned reference stays valid until the program's static objects are destroyed.
// The other table accessors work the same way.
const QHash<QString, QString>& exactNotes()
{
    static const QHash<QString, QString> table = buildTable(noteTable);
    return table;
}

// Kept apart from the notes although both hold whole sentences, because packageReasonNote asks
// whether a reason is one of the outcomes. Merging the two tables would let it accept many more
// texts of the form "<name>: <reason>".
const QHash<QString, QString>& exactOutcomes()
{
    static const QHash<QString, QString> table = buildTable(outcomeTable);
    return table;
}

// Consulted by scanPhase alone. Short words such as "Done" are therefore translated as phases but
// not when they turn up as a note.
const QHash<QString, QString>& exactPhases()
{
    static const QHash<QString, QString> table = buildTable(phaseTable);
    return table;
}

// The engines' module titles in English as the sidebar capitalises its categories; the titles
// missing here already read so.
const QHash<QString, QString>& moduleEnglishTitles()
{
    // Maps English to English, unlike the tables made by buildTable. The keys are written in
    // directly without normalising them; that works because they are ASCII, which form C leaves
    // unchanged, so the normalised question put by lookup still finds them.
    static const QHash<QString, QString> table = {
        {QStringLiteral("Project artifacts"), QStringLiteral("Project Artifacts")},
        {QStringLiteral("Package managers"), QStringLiteral("Package Managers")},
        {QStringLiteral("App caches & Trash"), QStringLiteral("App Caches & Trash")},
        {QStringLiteral("App logs"), QStringLiteral("App Logs")},
        {QStringLiteral("Temporary files"), QStringLiteral("Temporary Files")},
        {QStringLiteral("Old installers"), QStringLiteral("Old Installers")},
        {QStringLiteral("Duplicate files"), QStringLiteral("Duplicate Files")},
    };
    return table;
}

// The keys use the engines' own spelling, "Project artifacts", not the capitalised "Project
// Artifacts" that the English table produces. The title to translate must therefore be the raw
// one: a title that has already been through the English table can miss its row here.
const QHash<QString, QString>& moduleTitles()
{
    static const QHash<QString, QString> table = buildTable(moduleTitleTable);
    return table;
}

// Finds a whole text, case included, in a table whose keys were normalised when it was built. A
// miss is reported as an empty optional and not as an empty string, so callers can put the
// original text in its place with value_or or move on to another rule.
std::optional<QString> lookup(const QHash<QString, QString>& table, const QString& text)
{
    // constFind searches without inserting, which operator[] on a modifiable hash would do, and it
    // tells a miss from a stored value in one search.
    const auto found = table.constFind(composed(text));
    if (found == table.constEnd())
        return std::nullopt;
    return *found;
}

// The parameter is taken by value because QString::remove edits in place: the work is done on this
// copy and the caller's string stays as it was. It takes out every occurrence of the sentence.
QString removingAll(QString text, const QString& sentence)
{
    return text.remove(sentence);
}

// "Prunes ... in <runtime>. Volumes are kept.", optionally followed by "<name> must be running."
std::optional<QString> containerPruneNote(const QString& text)
{
    // The three fixed parts around the runtime's name. They are static so that the strings are
    // made once and not for each note that passes through here. The note about trimming the disk
    // image also begins with "Prunes unused images", but continues differently and is found
    // earlier as a whole sentence.
    static const QString opening = QStringLiteral("Prunes unused images, stopped containers and build cache in ");
    static const QString volumesKept = QStringLiteral(". Volumes are kept.");
    static const QString mustRun = QStringLiteral(" must be running.");
    if (!text.startsWith(opening))
        return std::nullopt;
    // The search starts behind the opening, so the first ". Volumes are kept." found there closes
    // the runtime's name, and end is at least opening.size(). That keeps the length passed to
    // mid() below from being negative.
    const qsizetype end = text.indexOf(volumesKept, opening.size());
    if (end < 0)
        return std::nullopt;
    // With R as the runtime, "Prunes unused images, stopped containers and build cache in R.
    // Volumes are kept. R must be running." gives "... trong R. Volume được giữ nguyên." at this
    // step, and the part about R having to run is added further down.
    QString note = QStringLiteral("Dọn image không dùng, vùng chứa đã dừng và bộ nhớ đệm bản dựng trong ") +
                   text.mid(opening.size(), end - opening.size()) + QStringLiteral(". Volume được giữ nguyên.");
    // trimmed() takes off the space between the two sentences; without it the name put into the
    // Vietnamese ending would start with a second space.
    const QString rest = text.mid(end + volumesKept.size()).trimmed();
    // The ending begins with a space, so at least one word has to stand before "must be running."
    // for this to match. chopped() then leaves just that name, which goes behind the Vietnamese
    // verb and gets its full stop back. When nothing follows the volume sentence, the note stays
    // as built above.
    if (rest.endsWith(mustRun) && rest.size() > mustRun.size())
        note += QStringLiteral(" Cần khởi động sẵn ") + rest.chopped(mustRun.size()) + QLatin1Char('.');
    return note;
}

// A sentence ending that follows a name the text begins with ("<tool> is running; ...").
std::optional<QString> replacedEnding(const QString& text, const QString& ending, const QString& vietnamese)
{
    // The name stands before the ending in both languages, so only the ending is exchanged: "X is
    // not running." becomes "X chưa chạy." The replacement strings begin with their own space for
    // this reason. A text that does not end this way is left for the next row or rule.
    if (!text.endsWith(ending))
        return std::nullopt;
    return removingAll(text, ending) + vietnamese;
}

// "Owned by the package <names>: only its package manager removes it." and the texts of the
// prefix and suffix tables.
std::optional<QString> outcomeNote(const QString& text)
{
    // Whole sentences go first, then fixed openings, then fixed endings, and last the two forms
    // with a value in the middle. The later steps keep part of the text in English, so a sentence
    // with a complete translation must be found before they see it.
    if (auto exact = lookup(exactOutcomes(), text))
        return exact;
    // No opening in this table is the beginning of another, so the row order does not matter.
    // "Removing it would also remove: " and "Removing it would also remove packages ..." part at
    // the character after "remove". A new row that is the start of an existing one would have to
    // be placed after it.
    for (const Translation& row : outcomePrefixTable) {
        const QString prefix = QString::fromUtf8(row.english);
        if (text.startsWith(prefix)) {
            // What follows the opening may be a path, a list of names or the system's description
            // of an error. Only an exact description is translated: "Cannot read the manifest:
            // Permission denied" becomes "Không đọc được danh sách xóa: Không có quyền truy cập",
            // while a path in the same place is returned unchanged.
            const QString rest = text.mid(prefix.size());
            return QString::fromUtf8(row.vietnamese) + bareSystemError(rest).value_or(rest);
        }
    }
    // These endings differ from the similar ones in namedEndings by punctuation alone: here it is
    // " is running. Quit it first.", there " is running; quit it first." Both spellings are
    // expected, so neither table can stand in for the other.
    for (const Translation& row : outcomeSuffixTable) {
        if (auto note = replacedEnding(text, QString::fromUtf8(row.english), QString::fromUtf8(row.vietnamese)))
            return note;
    }
    // The package manager that held dpkg's lock, by its program and process id.
    static const QRegularExpression busy(
        QStringLiteral("^Nothing was removed: (.+) \\(process (\\d+)\\) is still busy\\. Try again once it has finished\\.$"));
    // As an example, "Nothing was removed: apt-get (process 812) is still busy. Try again once it
    // has finished." captures "apt-get" and "812". Both go in through one arg() call, which
    // replaces the two markers in a single pass; with two chained calls, a program name containing
    // "%2" would be taken for the second marker.
    if (const auto match = busy.match(text); match.hasMatch())
        return QStringLiteral("Không gỡ gì cả: %1 (tiến trình %2) vẫn đang bận. Hãy thử lại khi nó làm xong.")
            .arg(match.captured(1), match.captured(2));
    static const QString owned = QStringLiteral("Owned by the package ");
    static const QString ownedEnd = QStringLiteral(": only its package manager removes it.");
    // The opening holds no colon and the ending starts with one, so the two cannot share
    // characters even in a short text. The length computed for the names is therefore never
    // negative, and an empty list of names would give zero.
    if (text.startsWith(owned) && text.endsWith(ownedEnd))
        return QStringLiteral("Thuộc gói ") + text.mid(owned.size(), text.size() - owned.size() - ownedEnd.size())
            + QStringLiteral(": chỉ trình quản lý gói của nó mới xóa được.");
    return std::nullopt;
}

std::optional<QString> retentionNote(const QString& text)
{
    // Both marks are required because "Prunes " alone also begins the container notes. With A and
    // B as the variable parts, "Prunes A days while keeping B intact." becomes "Xóa dữ liệu cũ quá
    // A ngày và vẫn giữ B."
    if (!text.startsWith(QLatin1String("Prunes ")) || !text.contains(QLatin1String(" days while keeping ")))
        return std::nullopt;
    QString result = text;
    result.replace(QStringLiteral("Prunes "), QStringLiteral("Xóa dữ liệu cũ quá "));
    result.replace(QStringLiteral(" days while keeping "), QStringLiteral(" ngày và vẫn giữ "));
    // " intact." is not part of the check above. If the sentence ends in another way, this step
    // changes nothing and the end stays as it was written.
    result.replace(QStringLiteral(" intact."), QStringLiteral("."));
    return result;
}

std::optional<QString> oldLogsNote(const QString& text)
{
    // The ending is used twice, once to recognise the sentence and once to cut it off, so it is
    // kept in one string that serves both.
    static const QString ending = QStringLiteral(" logs and temporary cache.");
    if (!text.startsWith(QLatin1String("Old ")) || !text.endsWith(ending))
        return std::nullopt;
    // Four is the length of "Old ". For a program X, "Old X logs and temporary cache." leaves "X",
    // which moves to the end of the Vietnamese sentence, and the full stop that went with the
    // English ending is put back.
    return QStringLiteral("Nhật ký cũ và bộ nhớ đệm tạm của ") + removingAll(text.mid(4), ending) + QLatin1Char('.');
}

// The note of a package's configuration item, with the package's name in it.
std::optional<QString> receiptNote(const QString& text)
{
    // The English wording is taken from the class that writes it instead of being repeated here,
    // so recognition follows a change there. The Vietnamese sentence below does not, and has to be
    // adapted by hand. The strings after this one are derived from it in order, once, on the first
    // call.
    static const QString english = QString::fromLatin1(PkgReceiptInspector::settingsNote);
    // The wording has to contain "%1", the place of the package name. Everything before it becomes
    // the opening, and everything from two characters further on, the length of the marker,
    // becomes the ending.
    static const qsizetype slot = english.indexOf(QLatin1String("%1"));
    static const QString opening = english.left(slot);
    static const QString ending = english.mid(slot + 2);
    // The text must be longer than opening and ending together. This guarantees a name of at least
    // one character, and it also rejects a short text in which the two parts would overlap and the
    // length given to mid() below would be negative.
    if (text.size() <= opening.size() + ending.size() || !text.startsWith(opening) || !text.endsWith(ending))
        return std::nullopt;
    const QString package = text.mid(opening.size(), text.size() - opening.size() - ending.size());
    return QStringLiteral("Tệp cài đặt do gói %1 đưa vào. Gỡ sạch gói sẽ xóa chúng, cần quyền quản trị viên.")
        .arg(package);
}

// A text that ends with ": " and the system's description of an error, the description in Vietnamese.
QString withSystemErrorTranslated(const QString& text)
{
    // The colon and space belong to what is searched for, so the description has to be the
    // complete last part of the text and not just the end of a longer phrase. No description
    // contains ": " itself, so at most one row can match and their order is free.
    for (const Translation& error : systemErrors) {
        const QString ending = QStringLiteral(": ") + QString::fromUtf8(error.english);
        if (text.endsWith(ending))
            return text.chopped(ending.size()) + QStringLiteral(": ") + QString::fromUtf8(error.vietnamese);
    }
    // Covers an error given by its number alone, without a description. capturedStart() without an
    // argument is the start of the whole match, thus the position of the colon, so "X: Error 7" is
    // cut to "X" before ": Lỗi 7" is added.
    static const QRegularExpression numbered(QStringLiteral(": Error (\\d+)$"));
    if (const auto match = numbered.match(text); match.hasMatch())
        return text.left(match.capturedStart()) + QStringLiteral(": Lỗi ") + match.captured(1);
    // Unlike the rules around it, this returns the text itself when nothing matched. pathSentence
    // runs it as one of several steps on the same string and checks only at the end whether
    // anything changed.
    return text;
}

// The openings of "<opening><name or path>: <reason>".
constexpr Translation reasonedOpenings[] = {
    {"Cannot remove ", "Không xóa được "},
    {"Cannot create ", "Không tạo được "},
    {"Cannot write ", "Không ghi được "},
};

// "<opening><name or path>: <reason>" of the table above, with its opening in Vietnamese.
std::optional<QString> reasonedOpening(const QString& text)
{
    // Only the opening is exchanged here; the reason behind the name stays in English for the
    // moment. pathSentence, the one caller, passes the result through the refusals and the system
    // errors, which translate it where they know it.
    for (const Translation& row : reasonedOpenings) {
        const QString opening = QString::fromUtf8(row.english);
        // The ": " has to be found behind at least one character of name. The comparison also
        // rejects a text without a reason, since indexOf gives -1 there. "Cannot remove a: b"
        // passes, with the colon one place past the opening; "Cannot remove : b" does not.
        if (text.startsWith(opening) && text.indexOf(QStringLiteral(": "), opening.size()) > opening.size())
            return QString::fromUtf8(row.vietnamese) + text.mid(opening.size());
    }
    // A text without a name and a reason is not translated halfway. It keeps its English opening
    // and is left to the other branches of pathSentence.
    return std::nullopt;
}

// A base folder the safety rules refuse: "Skipped <place>: it leads to <folder><why>" (reached
// through a link), "Skipped <place>: <VARIABLE> names this folder<why>" (named by its variable) or
// "Skipped <place><why>"; the paths and the variable stay as they are.
std::optional<QString> linkedPlaceSentence(const QString& text)
{
    // The endings are tried one by one because the translation of what stands before them is the
    // same for all. None is the end of another, so at most one can apply to a text.
    static constexpr Translation endings[] = {
        {", which is not a folder.", ", không phải là thư mục."},
        {", which belongs to another user.", ", thuộc về người dùng khác."},
        {", which the safety rules protect.", ", nơi được các quy tắc an toàn bảo vệ."},
        {", which overlaps another place Korvane looks in.", ", trùng với một nơi khác mà Korvane quét."},
    };
    static const QString opening = QStringLiteral("Skipped ");
    static const QString leads = QStringLiteral(": it leads to ");
    // Recognises the place given by a variable of the XDG base directory scheme, such as
    // XDG_CACHE_HOME. It is applied to the body after the opening and ending have been cut off,
    // which is why it is anchored to the body's two ends.
    static const QRegularExpression named(QStringLiteral("^(.+): (XDG_[A-Z]+_HOME) names this folder$"));
    if (!text.startsWith(opening))
        return std::nullopt;
    for (const Translation& ending : endings) {
        const QString english = QString::fromUtf8(ending.english);
        // The second condition demands a body between "Skipped " and the ending. Without it, a
        // short text in which the two overlapped would give a negative length below.
        if (!text.endsWith(english) || text.size() <= opening.size() + english.size())
            continue;
        const QString body = text.mid(opening.size(), text.size() - opening.size() - english.size());
        const QString vietnamese = QString::fromUtf8(ending.vietnamese);
        // Reached through a link: a place must stand before the phrase and a folder after it. For
        // "Skipped A: it leads to B, which is not a folder." the body is "A: it leads to B", and
        // the result names A, then "liên kết này dẫn tới", then B.
        if (const qsizetype middle = body.indexOf(leads); middle > 0 && middle + leads.size() < body.size())
            return QStringLiteral("Đã bỏ qua ") + body.left(middle) + QStringLiteral(": liên kết này dẫn tới ")
                + body.mid(middle + leads.size()) + vietnamese;
        // Tried after the link form and before the bare one. The bare form refuses a body with ":
        // " in it, and a sentence that names its variable has one.
        if (const auto match = named.match(body); match.hasMatch())
            return QStringLiteral("Đã bỏ qua ") + match.captured(1) + QStringLiteral(": biến ") + match.captured(2)
                + QStringLiteral(" chỉ tới thư mục này") + vietnamese;
        // A bare place is accepted only if no ": " is left in the body. With one, the sentence
        // carries some other reason that this rule does not know, and translating just its two
        // ends would hide that; it falls through to the rules after this one, down to
        // pathSentence.
        if (!body.contains(QStringLiteral(": ")))
            return QStringLiteral("Đã bỏ qua ") + body + vietnamese;
    }
    return std::nullopt;
}

// A cache or log a scan left out while the user's program that keeps it runs; the path and the
// program stay as they are.
std::optional<QString> runningProgramSentence(const QString& text)
{
    // The program's name may not contain a colon, so the split falls at the last ": " and the path
    // may contain others. "Skipped /a: b: Foo is running. Quit it and scan again to include it."
    // gives the path "/a: b" and the program "Foo".
    static const QRegularExpression skipped(
        QStringLiteral("^Skipped (.+): ([^:]+) is running\\. Quit it and scan again to include it\\.$"));
    const QRegularExpressionMatch match = skipped.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return QStringLiteral("Đã bỏ qua ") + match.captured(1) + QStringLiteral(": ") + match.captured(2)
        + QStringLiteral(" đang chạy. Hãy thoát chương trình rồi quét lại để đưa mục này vào.");
}

// "Skipped <path>: <reason>", "Cannot read <path>[: <reason>]", "Cannot remove <name>: <reason>" and
// the policy's refusals, whose reasons may themselves be refusals; paths and names stay as they are,
// the system's error descriptions are translated.
std::optional<QString> pathSentence(const QString& text)
{
    // The steps below rewrite this copy, first the opening, then refusals anywhere inside, then a
    // system error at the end. The original has to stay untouched because the last check compares
    // the two.
    QString result = text;
    static const QString toTheTrash = QStringLiteral(" to the Trash: ");
    // The openings exclude one another, so they form one chain. The sentences that need a reason
    // go first, and the assignment replaces the whole string because reasonedOpening has already
    // put the Vietnamese opening in front of the rest.
    if (auto opened = reasonedOpening(result)) {
        result = *opened;
    } else if (result.startsWith(QLatin1String("Skipped "))) {
        // Eight is the length of "Skipped ". In the branches below, 12 is the length of "Cannot
        // read " and equally of "Cannot move ". A changed opening needs its number changed with
        // it, or letters of the path are cut off or English ones left behind.
        result.replace(0, 8, QStringLiteral("Đã bỏ qua "));
    } else if (result.startsWith(QLatin1String("Cannot read "))) {
        result.replace(0, 12, QStringLiteral("Không đọc được "));
    } else if (result.startsWith(QLatin1String("Cannot move ")) && result.indexOf(toTheTrash, 12) > 12) {
        // "Cannot move X to the Trash: R" has a second fixed part behind the name, and the branch
        // is entered only if that part follows at least one character of name. Both parts are
        // exchanged around X, giving "Không chuyển được X vào Thùng rác: R", and R is handled by
        // the steps below.
        result.replace(result.indexOf(toTheTrash, 12), toTheTrash.size(), QStringLiteral(" vào Thùng rác: "));
        result.replace(0, 12, QStringLiteral("Không chuyển được "));
    }
    // The phrases are replaced wherever they stand, not just at the start, because a refusal can
    // be the whole text or the reason behind "Skipped <path>: ". One of the rows even follows the
    // path instead of preceding it.
    for (const auto& refusal : refusalPrefixes)
        result.replace(QString::fromUtf8(refusal.english), QString::fromUtf8(refusal.vietnamese));
    result = withSystemErrorTranslated(result);
    // An unchanged text means that no step knew it. This has to be reported as an empty optional
    // so that the caller can tell it from a translation; the comparison saves each step from
    // keeping a flag of its own.
    if (result == text)
        return std::nullopt;
    return result;
}

// Recognises sentences built around a number. The digits are carried over as text and not
// converted, so no range or overflow has to be considered.
std::optional<QString> countedSentence(const QString& text)
{
    static const QRegularExpression noSessions(QStringLiteral("^No sessions older than (\\d+) days remain\\.$"));
    // Accepts singular and plural nouns as well as "was" and "were", so one pattern covers both "1
    // item was" and "3 items were". The noun is captured because the translation differs by kind;
    // the verb is grouped without capturing it, as Vietnamese needs no counterpart.
    static const QRegularExpression cancelled(
        QStringLiteral("^Cancelled\\. (\\d+) (items?|apps?|orphaned items?) (?:was|were) not processed\\.$"));
    if (const auto match = noSessions.match(text); match.hasMatch())
        return QStringLiteral("Không còn phiên nào cũ hơn ") + match.captured(1) + QStringLiteral(" ngày.");
    if (const auto match = cancelled.match(text); match.hasMatch()) {
        // Testing the beginning of the noun treats "app" and "apps" alike, and Vietnamese has no
        // separate plural. "Cancelled. 3 orphaned items were not processed." becomes "Đã hủy. 3
        // mục sót lại chưa được xử lý." The last branch can only be "item" or "items", since the
        // pattern allows nothing else.
        const QString noun = match.captured(2).startsWith(QLatin1String("app"))       ? QStringLiteral(" ứng dụng")
                           : match.captured(2).startsWith(QLatin1String("orphaned")) ? QStringLiteral(" mục sót lại")
                                                                                     : QStringLiteral(" mục");
        return QStringLiteral("Đã hủy. ") + match.captured(1) + noun + QStringLiteral(" chưa được xử lý.");
    }
    return std::nullopt;
}

// "Kept <repository>/<worktree>: <what it holds>." of the agent worktrees a scan keeps.
std::optional<QString> keptWorktreeNote(const QString& text)
{
    // The number directly before the noun tells this form from the one whose git status could not
    // be verified. The name is matched greedily, so a ": " inside it does not end it early.
    static const QRegularExpression counted(
        QStringLiteral("^Kept (.+): (\\d+) (uncommitted changes?|unpushed commits?)\\.$"));
    static const QRegularExpression unverified(QStringLiteral("^Kept (.+): could not verify git status\\.$"));
    if (const auto match = counted.match(text); match.hasMatch()) {
        // The pattern lets through just two kinds of noun, so everything that is not "unpushed" is
        // a count of uncommitted changes. "Kept r/w: 2 unpushed commits." becomes "Đã giữ r/w: 2
        // commit chưa đẩy lên remote."
        const QString held = match.captured(3).startsWith(QLatin1String("unpushed"))
            ? QStringLiteral(" commit chưa đẩy lên remote.")
            : QStringLiteral(" thay đổi chưa commit.");
        return QStringLiteral("Đã giữ ") + match.captured(1) + QStringLiteral(": ") + match.captured(2) + held;
    }
    // Carries no count, so only the name is taken over.
    if (const auto match = unverified.match(text); match.hasMatch())
        return QStringLiteral("Đã giữ ") + match.captured(1) + QStringLiteral(": không kiểm tra được trạng thái git.");
    return std::nullopt;
}

// "<opening><value><ending>" with the value kept as it is between the Vietnamese opening and ending.
std::optional<QString> framedValue(const QString& text, const QString& opening, const QString& ending,
                                   const QString& viOpening, const QString& viEnding)
{
    // Requiring more characters than both fixed parts have together ensures a value of at least
    // one character and parts that do not overlap. The value is then cut out by position, so a
    // path that happens to contain words of the opening or ending comes through whole.
    if (!text.startsWith(opening) || !text.endsWith(ending) || text.size() <= opening.size() + ending.size())
        return std::nullopt;
    return viOpening + text.mid(opening.size(), text.size() - opening.size() - ending.size()) + viEnding;
}

// Outcome texts of a stopped tool and of a volume without a usable Trash, the warning of settings
// read past their caps and the notes of a copy on another volume and of a kept copy another
// category offers; the path or the category stays as it is.
std::optional<QString> cancelOrTrashNote(const QString& text)
{
    // Each call describes one sentence by its English frame and its Vietnamese frame. The frames
    // differ in their opening or, for the two sentences about a volume, in their ending, so a text
    // fits at most one of them and the order is a matter of reading.
    if (auto note = framedValue(text, QStringLiteral("Could not read all of your settings: "),
                                QStringLiteral(" reads in more than Korvane reads. What was found is offered with caution, as "
                                               "your settings may name a history kept in it."),
                                QStringLiteral("Không đọc được hết thiết lập của bạn: "),
                                QStringLiteral(" nạp nhiều tệp hơn mức Korvane đọc. Các mục tìm thấy được đề xuất ở mức thận "
                                               "trọng, vì thiết lập của bạn có thể chỉ định một tệp lịch sử nằm trong đó.")))
        return note;
    // The value stands in the middle: what sets the editor's place is named after the colon and
    // followed by "sets the place". The fixed text before it ends in a colon in both languages, so
    // the value can be put in without further wording.
    if (auto note = framedValue(text, QStringLiteral("Could not tell where your editor keeps its undo, swap or backup files or its "
                                                     "history: "),
                                QStringLiteral(" sets the place in a way Korvane cannot follow. What was found is offered with "
                                               "caution, as it may be kept there."),
                                QStringLiteral("Không xác định được nơi trình soạn thảo của bạn giữ tệp hoàn tác, tệp hoán đổi, "
                                               "bản sao lưu hoặc lịch sử: "),
                                QStringLiteral(" đặt nơi này theo cách Korvane không lần theo được. Các mục tìm thấy được đề "
                                               "xuất ở mức thận trọng, vì chúng có thể được giữ ở đó.")))
        return note;
    // The ending is just the final full stop, and only that last one is taken off: from "...
    // mounted at /mnt/a.b." the value is "/mnt/a.b". The same sentence without a mount point has
    // no value and is found earlier, in the table of whole notes.
    if (auto note = framedValue(text, QStringLiteral("This copy lies on another volume than your home folder, mounted at "),
                                QStringLiteral("."),
                                QStringLiteral("Bản sao này nằm trên một ổ đĩa khác với thư mục nhà của bạn, được gắn tại "),
                                QStringLiteral(".")))
        return note;
    // The value is a category's name, and it stays in the form in which the sentence has it.
    if (auto note = framedValue(text, QStringLiteral("Every copy lies where another category offers it: the kept copy is in "),
                                QStringLiteral(", not selected there. Removing it there as well leaves no copy."),
                                QStringLiteral("Mọi bản sao đều nằm ở nơi một danh mục khác đề xuất: bản được giữ lại nằm trong "),
                                QStringLiteral(", và không được chọn ở đó. Xóa cả bản đó nữa thì không còn bản sao nào.")))
        return note;
    if (auto note = framedValue(text, QStringLiteral("Cancelled: "), QStringLiteral(" was stopped before it finished."),
                                QStringLiteral("Đã hủy: "), QStringLiteral(" đã bị dừng trước khi chạy xong.")))
        return note;
    // Shares its opening with the last frame below. The ending decides which of the two a text is,
    // so one has to fail completely before the other is tried.
    if (auto note = framedValue(text, QStringLiteral("The volume at "),
                                QStringLiteral(" changed while it was scanned: its Trash is listed at the next scan."),
                                QStringLiteral("Ổ đĩa tại "),
                                QStringLiteral(" đã thay đổi trong lúc quét: Thùng rác của nó sẽ được liệt kê ở lần quét sau.")))
        return note;
    // As the last frame, its answer is returned directly: an empty result here is also the answer
    // of the whole function.
    return framedValue(text, QStringLiteral("The volume at "),
                       QStringLiteral(" has no Trash you can use. Nothing was moved; choose permanent deletion to remove it."),
                       QStringLiteral("Ổ đĩa tại "),
                       QStringLiteral(" không có Thùng rác nào dùng được. Chưa có gì bị di chuyển; hãy chọn xóa vĩnh viễn "
                                      "để xóa mục này."));
}

// --- Xcode, simulator and container cleaners: texts that carry a value ---

std::optional<QString> vietnameseNote(const QString& text);

// Translates a text found inside another one, or keeps it if no rule knows it. The function above
// is declared ahead of its body because the two call each other. The recursion ends because the
// rules that use this pass on a strictly shorter text, such as one line of several or the reason
// behind an opening.
QString noteOrSame(const QString& text)
{
    return vietnameseNote(text).value_or(text);
}

// "<opening><what was refused>: <why>" in Vietnamese, what was refused as it stands and the reason
// translated as it reads alone; none for a text that does not begin so.
std::optional<QString> refusalNamingNote(const QString& text, const char* opening, const QString& vietnameseOpening)
{
    // The opening comes as a plain C string because the callers take it from constants of
    // PrivilegedUninstallManifest. What this rule recognises therefore follows the wording of that
    // class.
    const QString english = QString::fromLatin1(opening);
    if (!text.startsWith(english))
        return std::nullopt;
    // The first ": " behind the opening separates what was refused from the reason. The check
    // after it covers two cases at once: no separator, where indexOf gives -1, and nothing between
    // the opening and the separator.
    const qsizetype colon = text.indexOf(QStringLiteral(": "), english.size());
    if (colon <= english.size())
        return std::nullopt;
    // The reason runs through the complete chain of rules, so it can be a whole sentence or one
    // with a value of its own. If it is unknown, it stays in English behind a Vietnamese opening,
    // and what was refused still reads correctly.
    return vietnameseOpening + text.mid(english.size(), colon - english.size()) + QStringLiteral(": ") + noteOrSame(text.mid(colon + 2));
}

// "<package>: <why>", the package of an application's run that no longer goes as approved, with
// the reason translated as it reads alone; none unless the reason is one of the outcomes'.
std::optional<QString> packageReasonNote(const QString& text)
{
    // "<name>: <reason>" is a very general form that many other notes share, so two conditions
    // narrow it: the part before the colon must be accepted as a Debian package name, and the
    // reason must be a known outcome. Without them, this rule would take sentences meant for the
    // rules after it.
    const qsizetype colon = text.indexOf(QStringLiteral(": "));
    if (colon <= 0 || !PrivilegedUninstallManifest::isDebianPackageName(text.left(colon).toStdString()))
        return std::nullopt;
    // The outcome table is asked directly instead of the whole chain, to keep the rule narrow. If
    // libfoo is accepted as a package name, "libfoo: No installed package has this name." becomes
    // "libfoo: Không có gói đã cài nào mang tên này."
    const auto reason = lookup(exactOutcomes(), text.mid(colon + 2));
    // left(colon + 2) keeps the name together with its colon and space, so only the reason has to
    // be added.
    return reason ? std::optional(text.left(colon + 2) + *reason) : std::nullopt;
}

// "Nothing of the app was removed: the administrator helper refused <path>: <why>", "Nothing was
// removed: the administrator helper refused the package <name>: <why>" and "<name>: <why>".
std::optional<QString> helperRefusalNote(const QString& text)
{
    // The two forms with a long fixed opening are tried before the bare "<name>: <reason>", which
    // has nothing but the name and the reason to be recognised by.
    if (auto note = refusalNamingNote(text, PrivilegedUninstallManifest::partsRefusedPrefix,
                                      QStringLiteral("Không gỡ phần nào của ứng dụng: chương trình trợ giúp quản trị đã từ chối ")))
        return note;
    if (auto note = refusalNamingNote(text, PrivilegedUninstallManifest::packageRefusedPrefix,
                                      QStringLiteral("Không gỡ gì cả: chương trình trợ giúp quản trị đã từ chối gói ")))
        return note;
    return packageReasonNote(text);
}

// --- Command-line packages: lock reasons and the uninstaller's outcomes ---

std::optional<QString> cliToolNote(const QString& text)
{
    // Reasons and outcomes that are looked up as they stand, without the normalising that lookup
    // does. That is enough here because the keys are ASCII; a key with accented letters would need
    // both sides normalised.
    static const QHash<QString, QString> exact = {
        {QStringLiteral("Unsupported package name"), QStringLiteral("Tên gói không được hỗ trợ")},
        {QStringLiteral("Core runtime"), QStringLiteral("Môi trường chạy cốt lõi")},
        {QStringLiteral("Your login shell"), QStringLiteral("Shell đăng nhập của bạn")},
        {QStringLiteral("Pinned in Homebrew"), QStringLiteral("Đã ghim trong Homebrew")},
        {QStringLiteral("Installed in a folder your account cannot change"),
         QStringLiteral("Được cài trong thư mục mà tài khoản của bạn không có quyền thay đổi")},
        {QStringLiteral("No longer installed"), QStringLiteral("Không còn được cài đặt")},
        {QStringLiteral("Changed since scan, refresh"), QStringLiteral("Đã thay đổi từ lần quét trước, hãy làm mới")},
        {QStringLiteral("Shared with another package"), QStringLiteral("Được dùng chung với gói khác")},
        {QStringLiteral("Uninstall finished but removal could not be confirmed. Refresh the list."),
         QStringLiteral("Lệnh gỡ đã chạy xong nhưng chưa xác nhận được gói đã được gỡ. Hãy làm mới danh sách.")},
    };
    // Whole texts are answered before the patterns further down, several of which begin with a
    // free part and accept a wide range of texts.
    if (const auto found = exact.constFind(text); found != exact.constEnd())
        return *found;
    static const QString notAttempted = QStringLiteral("Not attempted: ");
    // The reason must not be empty. It is translated through the whole chain, which comes back to
    // this function for the lock reasons: "Not attempted: Core runtime" yields "Chưa thực hiện:
    // Môi trường chạy cốt lõi". The sentence about an application that could not be removed is a
    // whole outcome and is caught before this rule.
    if (text.startsWith(notAttempted) && text.size() > notAttempted.size()) {
        const QString reason = text.mid(notAttempted.size());
        return QStringLiteral("Chưa thực hiện: ") + noteOrSame(reason);
    }
    // A separate type is needed because a regular expression is an object built at run time and
    // cannot sit in the constexpr Translation rows.
    struct Pattern {
        // Anchored at both ends and with one to three groups, none of them optional. The number of
        // groups decides which arg() call is used below, so a pattern outside that range needs a
        // case of its own there.
        QRegularExpression english;
        // UTF-8 text whose %1, %2 and %3 stand for the groups by number, not by their order in the
        // sentence. This lets the translation rearrange them, as the row about a second version
        // does.
        const char* vietnamese;
    };
    static const Pattern patterns[] = {
        {QRegularExpression(QStringLiteral("^Removed with (.+)$")), "Đã gỡ bằng %1"},
        {QRegularExpression(QStringLiteral("^Could not re-read the (.+) package list$")),
         "Không đọc lại được danh sách gói %1"},
        {QRegularExpression(QStringLiteral("^(.+) executable is not trusted$")), "Tệp thực thi %1 không đáng tin cậy"},
        {QRegularExpression(QStringLiteral("^(.+) is still installed after the uninstall command$")),
         "%1 vẫn còn được cài sau lệnh gỡ cài đặt"},
        {QRegularExpression(QStringLiteral("^(.+) could not remove the package: permission denied\\.$")),
         "%1 không gỡ được gói: không có quyền."},
        {QRegularExpression(QStringLiteral("^(.+) could not remove the package \\(exit code (-?\\d+)\\)\\.$")),
         "%1 không gỡ được gói (mã thoát %2)."},
        {QRegularExpression(QStringLiteral("^Version (.+) was removed, but another version \\((.+)\\) of (.+) remains installed$")),
         "Đã gỡ phiên bản %1, nhưng %3 vẫn còn một phiên bản khác (%2)"},
    };
    // The first pattern that fits decides. "Removed with (.+)" would also accept the outcome
    // "Removed with an app uninstalled before it." and leave half of it in English; it does not
    // get to see it, because vietnameseNote asks for outcomes before it calls this function.
    for (const auto& pattern : patterns) {
        const QRegularExpressionMatch match = pattern.english.match(text);
        if (!match.hasMatch())
            continue;
        // Entry 0 of capturedTexts() is the whole match, so mid(1) leaves the groups alone, and
        // values[0] belongs to %1.
        QStringList values = match.capturedTexts().mid(1);
        QString result = QString::fromUtf8(pattern.vietnamese);
        // One substitution pass, so a captured value that looks like a marker stays as it is.
        switch (values.size()) {
        case 1: return result.arg(values[0]);
        case 2: return result.arg(values[0], values[1]);
        // Reached with three values, from the row about two versions. "Version 1.2 was removed,
        // but another version (1.1) of foo remains installed" captures 1.2, 1.1 and foo, and the
        // template places them as "Đã gỡ phiên bản 1.2, nhưng foo vẫn còn một phiên bản khác
        // (1.1)".
        default: return result.arg(values[0], values[1], values[2]);
        }
    }
    return std::nullopt;
}

// A container cleanup that ends with several warnings reports them one a line; an item's note may
// hold a second line too.
// "<failure>. <n> more entries could not be removed." of a removal that left several entries.
std::optional<QString> moreLeftSentence(const QString& text)
{
    // The full stop before the count is matched outside the group, so the failure is captured
    // without it, and the Vietnamese addition supplies it again. Both "entry" and "entries" are
    // accepted, which covers a count of one.
    static const QRegularExpression more(QStringLiteral("^(.+)\\. (\\d+) more (?:entry|entries) could not be removed\\.$"));
    const auto match = more.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // For "Cannot remove /x/y: Permission denied. 3 more entries could not be removed." the first
    // part is translated by itself to "Không xóa được /x/y: Không có quyền truy cập", and ". Còn 3
    // mục khác cũng không xóa được." follows. Translating it alone matters because a system error
    // is recognised only at the very end of a text.
    return noteOrSame(match.captured(1)) + QStringLiteral(". Còn %1 mục khác cũng không xóa được.").arg(match.captured(2));
}

// Splits a text of several lines and treats each line as a note in its own right. The pieces
// contain no line break, so calling the chain for them cannot lead back into the splitting below.
std::optional<QString> eachLine(const QString& text)
{
    if (!text.contains(QLatin1Char('\n')))
        return std::nullopt;
    QStringList lines = text.split(QLatin1Char('\n'));
    // The loop variable is a reference, so the list is rewritten in place. Lines that no rule
    // knows are put back as they were, and the number and order of the lines do not change.
    for (QString& line : lines)
        line = noteOrSame(line);
    const QString joined = lines.join(QLatin1Char('\n'));
    // If no line was recognised, the result is empty and the rules that read the text as one
    // sentence still get their turn. That is needed for a path that itself contains a line break,
    // which judgeFindingSentence is able to match.
    if (joined == text)
        return std::nullopt;
    return joined;
}

// "<opening><reason>" whose reason is itself an engine text, or a tool's own words kept as they are.
std::optional<QString> explainedFailure(const QString& text)
{
    // The openings are followed by a reason or, for the last two, by whatever could not be started
    // or observed. No row is the beginning of another, so their order is free.
    static constexpr Translation openings[] = {
        {"Could not list available simulators: ", "Không lấy được danh sách trình giả lập khả dụng: "},
        {"Could not list simulator runtimes: ", "Không lấy được danh sách simulator runtime: "},
        {"Could not list simulators: ", "Không lấy được danh sách trình giả lập: "},
        {"The volume check did not run: ", "Chưa kiểm tra được volume: "},
        {"Skipped Docker Engine: ", "Đã bỏ qua Docker Engine: "},
        {"builder prune failed: ", "builder prune thất bại: "},
        {"fstrim failed: ", "fstrim thất bại: "},
        {"Cannot start ", "Không khởi động được "},
        {"Cannot observe the end of ", "Không theo dõi được lúc kết thúc của "},
    };
    for (const auto& opening : openings) {
        const QString english = QString::fromUtf8(opening.english);
        // The rest is translated through the whole chain: "fstrim failed: fstrim was interrupted."
        // gives "fstrim thất bại: fstrim đã bị ngắt giữa chừng." The check on the size keeps an
        // opening with nothing behind it from counting as a match.
        if (text.startsWith(english) && text.size() > english.size())
            return QString::fromUtf8(opening.vietnamese) + noteOrSame(text.mid(english.size()));
    }
    return std::nullopt;
}

// The captured values go in through one arg() call, so a value that looks like a marker stays as it is.
std::optional<QString> matchedContainerOrSimulatorText(const QString& text)
{
    // Has the same layout as the type in cliToolNote but belongs to this function alone. The
    // patterns here have one or two groups, and the selection of the arg() call below knows just
    // these two cases.
    struct Pattern {
        QRegularExpression english;
        const char* vietnamese;
    };
    // The first fitting row decides, and that matters for a failed docker command whose reason is
    // a timeout. "docker pull failed: X timed out after 5s" fits both the docker row and the
    // timeout row; the docker row stands first, so the command is named in Vietnamese and the
    // reason stays in the tool's own words.
    static const Pattern patterns[] = {
        {QRegularExpression(QStringLiteral("^Deleted (\\d+) unavailable simulators\\.$")),
         "Đã xóa %1 trình giả lập không khả dụng."},
        {QRegularExpression(QStringLiteral("^Refusing invalid Docker context '(.*)'\\.$")),
         "Từ chối Docker context không hợp lệ '%1'."},
        {QRegularExpression(QStringLiteral("^docker ([a-z ]+) failed: (.*)$")), "docker %1 thất bại: %2"},
        {QRegularExpression(QStringLiteral("^(.+) is not running\\. Start it with '(.+)' to prune\\.$")),
         "%1 chưa chạy. Hãy khởi động bằng '%2' để dọn."},
        {QRegularExpression(QStringLiteral("^(.+) disk image was not found\\.$")), "Không tìm thấy ảnh đĩa %1."},
        {QRegularExpression(QStringLiteral("^(.+) timed out after ([0-9.]+)s$")), "%1 quá thời gian chờ sau %2 giây"},
    };
    for (const auto& pattern : patterns) {
        const QRegularExpressionMatch match = pattern.english.match(text);
        if (!match.hasMatch())
            continue;
        const QString vietnamese = QString::fromUtf8(pattern.vietnamese);
        // None of the groups is optional, so the highest captured index equals the number of
        // groups in the pattern. It separates the templates with one marker from those with two.
        if (match.lastCapturedIndex() == 1)
            return vietnamese.arg(match.captured(1));
        return vietnamese.arg(match.captured(1), match.captured(2));
    }
    return std::nullopt;
}

std::optional<QString> containerOrSimulatorNote(const QString& text)
{
    // The fixed openings must come first, since the timeout pattern begins with a free part. For
    // "Skipped Docker Engine: X timed out after 30s" it would match the whole text and keep the
    // opening in English as part of its first value, whereas explainedFailure translates the
    // opening and then the reason on its own.
    if (auto note = explainedFailure(text))
        return note;
    return matchedContainerOrSimulatorText(text);
}

// The line that names the file that decided a note and what was found in it ("Found in %1: ...");
// the path and what was found stay as they are.
std::optional<QString> judgeFindingSentence(const QString& text)
{
    // Each row serves twice: its English side is turned into a regular expression below, and its
    // Vietnamese side is the template to fill. In the Vietnamese column %1 has to stay ahead of
    // %2, because the filling below depends on that order.
    static constexpr Translation forms[] = {
        {"Found in %1: its name says so.", "Tìm thấy ở %1: tên của nó cho biết như vậy."},
        {"Found in %1: lines such as \"%2\".", "Tìm thấy ở %1: có các dòng như \"%2\"."},
        {"Found in %1: its first bytes show a document of type %2.",
         "Tìm thấy ở %1: các byte đầu cho thấy một tài liệu kiểu %2."},
        {"Found in %1: its first bytes show a document or drawing.",
         "Tìm thấy ở %1: các byte đầu cho thấy một tài liệu hoặc bản vẽ."},
        {"Found in %1: its first bytes show an SQLite database.",
         "Tìm thấy ở %1: các byte đầu cho thấy một cơ sở dữ liệu SQLite."},
        {"Found in %1: your settings name it as a history file.",
         "Tìm thấy ở %1: thiết lập của bạn chỉ định đây là tệp lịch sử."},
        {"Found in %1: kept by %2.", "Tìm thấy ở %1: do %2 lưu giữ."},
        {"Found in %1: rebuilt by %2.", "Tìm thấy ở %1: do %2 tạo lại."},
        {"Found in %1: it could not be read.", "Tìm thấy ở %1: không đọc được tệp này."},
        {"Found in %1: your settings name its folder as where your editor keeps undo, swap or backup files.",
         "Tìm thấy ở %1: thiết lập của bạn chỉ định thư mục của nó là nơi trình soạn thảo lưu tệp hoàn tác, tệp hoán đổi "
         "hoặc bản sao lưu."},
        {"Found in %1: its format shows %2.", "Tìm thấy ở %1: định dạng của nó cho thấy %2."},
        {"Found in %1: no installed program is known to write it.",
         "Tìm thấy ở %1: không có chương trình đã cài nào được biết là ghi tệp này."},
    };
    static const QString opening = QStringLiteral("Found in ");
    // Leaving here also puts off the work: the patterns below are compiled when the first text
    // with this opening arrives, not at the first note of another kind.
    if (!text.startsWith(opening))
        return std::nullopt;
    // The lambda is called on the spot to fill the static vector, so the patterns are compiled
    // once and then reused. The vector holds ready-made strings for the templates, which saves
    // decoding the Vietnamese side at each match.
    static const std::vector<std::pair<QRegularExpression, QString>> patterns = [] {
        std::vector<std::pair<QRegularExpression, QString>> made;
        for (const Translation& form : forms) {
            // The slots become words escaping leaves alone, then the groups that capture them.
            QString english = QString::fromUtf8(form.english);
            english.replace(QStringLiteral("%1"), QStringLiteral("SLOTONE")).replace(QStringLiteral("%2"), QStringLiteral("SLOTTWO"));
            QString pattern = QRegularExpression::escape(english);
            // The path needs at least one character, while the second value may be empty.
            pattern.replace(QStringLiteral("SLOTONE"), QStringLiteral("(.+)")).replace(QStringLiteral("SLOTTWO"), QStringLiteral("(.*)"));
            // File names and quoted lines may contain line breaks, which a dot does not match by
            // default; the option lets the groups run across them.
            made.emplace_back(QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$'),
                                                 QRegularExpression::DotMatchesEverythingOption),
                              QString::fromUtf8(form.vietnamese));
        }
        return made;
    }();
    for (const auto& [english, vietnamese] : patterns) {
        const QRegularExpressionMatch match = english.match(text);
        if (!match.hasMatch())
            continue;
        // Put in by position, so that a path or a line that looks like a marker stays as it is.
        QString result = vietnamese;
        // The position is taken while the template is still untouched. It is -1 for the rows
        // without a second value, and those skip the replacement below.
        const qsizetype second = result.indexOf(QStringLiteral("%2"));
        // A program that keeps or rebuilds a place is said in Vietnamese, its own name kept.
        const bool namesWriter = english.pattern().contains(QLatin1String("by\\ (.*)"));
        // A record known by its format is named in Vietnamese too.
        const bool namesRecord = english.pattern().contains(QLatin1String("shows\\ (.*)"));
        const QString found = namesWriter   ? CoreMessageLocalizer::writerProgram(match.captured(2), AppLanguage::vietnamese)
                            : namesRecord ? CoreMessageLocalizer::recordKind(match.captured(2), AppLanguage::vietnamese)
                                          : match.captured(2);
        // The second value goes in first. Since %1 stands before it in each template, the position
        // found above is still right, and the search for %1 below meets the template's own marker
        // before anything that was inserted.
        if (second >= 0)
            result.replace(second, 2, found);
        result.replace(result.indexOf(QStringLiteral("%1")), 2, match.captured(1));
        return result;
    }
    return std::nullopt;
}

// The note of an item whose size misses folders that could not be read; the paths stay as they are.
std::optional<QString> sizeUnknownSentence(const QString& text)
{
    // What follows the opening is kept whole and not split, so it does not matter whether it names
    // one folder or several, or which characters the paths contain.
    static const QString opening = QStringLiteral("Size unknown: could not read ");
    if (!text.startsWith(opening) || text.size() == opening.size())
        return std::nullopt;
    return QStringLiteral("Chưa rõ dung lượng: không đọc được ") + text.mid(opening.size());
}

// Tries the rules in turn and returns the first answer. Rules for complete sentences and for
// narrow forms come first, those that keep much of the text in English come later, and
// pathSentence, which accepts bare openings such as "Skipped ", is last. A new rule belongs ahead
// of the broader ones that would also accept its text. An empty result means that none applied.
std::optional<QString> vietnameseNote(const QString& text)
{
    // A note of several lines (a cleaner's note, then the size-unknown note) is translated line
    // by line, before any rule reads it as one sentence.
    if (auto note = eachLine(text))
        return note;
    // Has to see the text before the rules about paths. They would translate the opening of the
    // failure but leave its system error in English, because the sentence about the remaining
    // entries stands behind it.
    if (auto note = moreLeftSentence(text))
        return note;
    if (auto exact = lookup(exactNotes(), text))
        return exact;
    if (auto note = sizeUnknownSentence(text))
        return note;
    if (auto note = judgeFindingSentence(text))
        return note;
    // Equality is required here, so a description inside a longer sentence is not affected;
    // pathSentence handles the one at the end of such a sentence.
    if (auto error = bareSystemError(text))
        return error;
    if (auto note = countedSentence(text))
        return note;
    if (auto note = keptWorktreeNote(text))
        return note;
    if (auto note = helperRefusalNote(text))
        return note;
    // Stands ahead of cliToolNote and pathSentence for the sake of sentences they would half
    // translate. "Cannot read the manifest: R" also begins with the "Cannot read " of
    // pathSentence, which would leave "the manifest" in English.
    if (auto note = outcomeNote(text))
        return note;
    // No ending in this table is the end of another, so at most one row applies and their order is
    // free. The whole-sentence tables were asked before, so names with an English "or" in them
    // that have a row of their own do not reach this loop.
    for (const auto& ending : namedEndings) {
        if (auto note = replacedEnding(text, QString::fromUtf8(ending.english), QString::fromUtf8(ending.vietnamese)))
            return note;
    }
    if (auto note = containerPruneNote(text))
        return note;
    // Twelve is the length of "Required by ". Whatever follows, one name or several, is kept as it
    // stands.
    if (text.startsWith(QLatin1String("Required by ")))
        return QStringLiteral("Đang được dùng bởi ") + text.mid(12);
    if (auto note = cliToolNote(text))
        return note;
    if (auto note = retentionNote(text))
        return note;
    if (auto note = receiptNote(text))
        return note;
    if (auto note = cancelOrTrashNote(text))
        return note;
    if (auto note = oldLogsNote(text))
        return note;
    // Must precede the three rules after it: "Skipped Docker Engine: ..." also begins with
    // "Skipped ", and pathSentence would translate that word without passing the reason through
    // the chain.
    if (auto note = containerOrSimulatorNote(text))
        return note;
    // This rule and the next translate complete sentences that begin with "Skipped ". If
    // pathSentence came first, it would exchange that one word, count it as a success and leave
    // the rest in English.
    if (auto note = linkedPlaceSentence(text))
        return note;
    if (auto note = runningProgramSentence(text))
        return note;
    return pathSentence(text);
}

// Handles "Keeps <what> · <place>" for every language, because the place is shortened even when
// the words stay in English. With another language than Vietnamese and no home given, the parts
// are put together again exactly as they were.
std::optional<QString> retentionSubtitle(const QString& text, AppLanguage language, const std::optional<FileURL>& home)
{
    static const QString separator = QStringLiteral(" · ");
    // The first separator divides the text, so one inside the path stays with the path.
    const qsizetype split = text.indexOf(separator);
    if (!text.startsWith(QLatin1String("Keeps ")) || split < 0)
        return std::nullopt;
    QString head = text.left(split);
    QString tail = text.mid(split + separator.size());
    // Only an absolute path is shortened, and only if the caller supplied the home folder to
    // shorten it against. A tail of another kind, or one without a known home, is shown as it
    // came.
    if (home && tail.startsWith(QLatin1Char('/')))
        tail = ScanPathFormatter::compact(FileURL::fromPath(tail), *home);
    // Longer phrases have to be replaced before the shorter ones they contain. "Keeps 5 recent
    // across 3 projects" becomes "Giữ 5 phiên gần đây trên 3 dự án"; with " recent" first,
    // "across" would stay in English, and with " project" first, the plural would end as "dự áns".
    if (language == AppLanguage::vietnamese) {
        head.replace(QStringLiteral("Keeps "), QStringLiteral("Giữ "));
        head.replace(QStringLiteral(" recent across "), QStringLiteral(" phiên gần đây trên "));
        head.replace(QStringLiteral(" projects"), QStringLiteral(" dự án"));
        head.replace(QStringLiteral(" project"), QStringLiteral(" dự án"));
        head.replace(QStringLiteral(" recent"), QStringLiteral(" phiên gần đây"));
    }
    return head + separator + tail;
}

// Gives back the text itself when it knows no translation, so its caller needs no fallback of its
// own. Whole subtitles are compared first and the forms with a value after that.
QString vietnameseSubtitle(const QString& text)
{
    static const QHash<QString, QString> exact = {
        {QStringLiteral("Physical size of Docker.raw. The reclaimable part depends on unused images and build cache."),
         QStringLiteral("Dung lượng vật lý của Docker.raw. Phần thu hồi phụ thuộc vào image và bộ nhớ đệm bản dựng không dùng.")},
        {QStringLiteral("Unused images, stopped containers and build cache of the Docker Engine on this computer "
                        "(default context)."),
         QStringLiteral("Image không dùng, vùng chứa đã dừng và bộ nhớ đệm bản dựng của Docker Engine trên máy này (context "
                        "default).")},
        {QStringLiteral("Old Cellar versions, download cache & temp files (brew cleanup --prune=all)"),
         QStringLiteral("Các bản Cellar cũ, bộ nhớ đệm tải về & tệp tạm (brew cleanup --prune=all)")},
    };
    if (const auto found = exact.constFind(text); found != exact.constEnd())
        return *found;
    // The duplicate finder names the copy it keeps.
    static const QString duplicateOf = QStringLiteral("Duplicate of ");
    // The name of the kept copy follows the opening and is carried over unchanged.
    if (text.startsWith(duplicateOf))
        return QStringLiteral("Bản trùng của ") + text.mid(duplicateOf.size());
    if (!text.startsWith(QLatin1String("Physical size of Colima disk image (")))
        return text;
    QString result = text;
    // The two fixed parts around the context's name are exchanged one after the other. "Physical
    // size of Colima disk image (default context). Prunes unused images and build cache." becomes
    // "Dung lượng vật lý ảnh đĩa Colima (default). Dọn image và bộ nhớ đệm bản dựng không dùng."
    // The second replacement drops the word "context" along with the English sentence.
    result.replace(QStringLiteral("Physical size of Colima disk image"), QStringLiteral("Dung lượng vật lý ảnh đĩa Colima"));
    result.replace(QStringLiteral(" context). Prunes unused images and build cache."),
                   QStringLiteral("). Dọn image và bộ nhớ đệm bản dựng không dùng."));
    return result;
}

} // namespace

namespace CoreMessageLocalizer {

// Entry point for notes, warnings and outcomes. The engines write English, so for other languages
// the text is returned as it is without a look at the tables. An unknown sentence also comes back
// unchanged, so the reader gets the English original instead of nothing.
QString translateNote(const QString& text, AppLanguage language)
{
    if (language != AppLanguage::vietnamese)
        return text;
    return vietnameseNote(text).value_or(text);
}

QString scanPhase(const QString& phase, AppLanguage language)
{
    if (language != AppLanguage::vietnamese)
        return phase;
    // Whole phases must be tried before the openings below. "Measuring artifacts" has a row of its
    // own, and the general rule for "Measuring " would turn it into "Đang đo artifacts".
    if (auto exact = lookup(exactPhases(), phase))
        return *exact;
    // Ten is the length of "Measuring ". What is being measured is taken over as it stands, since
    // it can be a name the table cannot foresee.
    if (phase.startsWith(QLatin1String("Measuring ")))
        return QStringLiteral("Đang đo ") + phase.mid(10);
    // The Trash phase names wherever the user's data folder puts the Trash.
    if (phase.startsWith(QLatin1String("Scanning ~/")) || phase.startsWith(QLatin1String("Scanning /")))
        return QStringLiteral("Đang quét ") + phase.mid(9);
    // "Scanning " followed by something other than a path ends up here if it has no row in the
    // table. It stays in English as a whole, because exchanging the verb alone would leave a
    // sentence in two languages.
    return phase;
}

QString scanModuleTitle(const QString& title, AppLanguage language)
{
    // The one lookup here that is also made for English, where it adjusts capitals instead of
    // translating. A title without a row in the chosen table, such as "AI Models" in the English
    // one, is shown as it came.
    return lookup(language == AppLanguage::vietnamese ? moduleTitles() : moduleEnglishTitles(), title).value_or(title);
}

// Entry point for the line under an item's title. The home folder is optional and is used for
// nothing but shortening the path in a retention subtitle.
QString subtitle(const QString& text, AppLanguage language, const std::optional<FileURL>& home)
{
    // Comes before the language check on purpose: this form needs its path shortened in English
    // too. Moving it below would show English readers the full path.
    if (auto retention = retentionSubtitle(text, language, home))
        return *retention;
    if (language != AppLanguage::vietnamese)
        return text;
    return vietnameseSubtitle(text);
}

} // namespace CoreMessageLocalizer
