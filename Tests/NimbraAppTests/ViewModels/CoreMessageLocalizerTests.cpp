/*
 * Compares the Vietnamese and English results of translateNote, scanPhase, subtitle and itemName
 * with expected texts. Fixed sentences stand in two tables at the top; sentences that carry a
 * path, a count or a name are mostly rows inside the test that uses them, and some inputs come
 * straight from the classes that produce them. Two rules run through the tests: values inside a
 * sentence are kept, apart from shortened home paths and parts that have a translation of their
 * own, and a text the localizer does not know is returned as it came. The tests share only
 * constant data, so their order does not matter.
 */
#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"
#include "NimbraCore/Scanners/Logs/AppLogCleaner.h"
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Infrastructure/Preselection/UserDataJudge.h"
#include "NimbraCore/Scanners/Developer/PackageManagers/PackageManagerCacheSpecs.h"
#include "NimbraCore/Uninstaller/Removal/PrivilegedUninstallRunner.h"
#include "TestSupport/InterfaceLanguages.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// One expected translation. Both members point at string literals, so the tables need no
// conversion until u() turns an entry into a QString inside a test. The English text has two
// roles: it is the input of both calls and also the expected result of the call that asks for
// English.
struct Pair {
    const char* english;
    const char* vietnamese;
};

// Notes, reasons and warnings compared as complete texts. They are written out here and not read
// from the cleaners, so a sentence reworded in a cleaner has to be reworded here too. Neighbouring
// literals are joined with nothing between them: the space at the end of a split line belongs to
// the text, and without it the two words around the break would run together and the text would no
// longer match. Entries with a line break hold several notes in one, such as the identical-content
// note followed by those about another volume and hard links.
const Pair notes[] = {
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
    {"Holds the words a program has learnt from you, which cannot be rebuilt. Review before removing.",
     "Chứa các từ mà chương trình đã học từ bạn, không thể tạo lại. Hãy kiểm tra trước khi xóa."},
    {"Holds backup copies of your files. Review before removing.",
     "Chứa các bản sao lưu tệp của bạn. Hãy kiểm tra trước khi xóa."},
    {"Holds files received over Bluetooth. Move the ones you want to keep before removing.",
     "Chứa các tệp nhận qua Bluetooth. Hãy chuyển những tệp cần giữ ra nơi khác trước khi xóa."},
    {"Korvane cannot tell which program wrote this log. Some programs keep conversations in folders like this. "
     "Review before removing.",
     "Korvane không xác định được chương trình nào đã ghi nhật ký này. Một số chương trình lưu các cuộc trò chuyện "
     "trong những thư mục như thế này. Hãy kiểm tra trước khi xóa."},
    {"This folder holds too many files to check each one. Review before removing.",
     "Thư mục này chứa quá nhiều tệp để kiểm tra từng tệp. Hãy kiểm tra trước khi xóa."},
    {"Personal file — review before removing. Moves to Trash by default.",
     "Tệp cá nhân — hãy kiểm tra kỹ trước khi xóa. Mặc định đưa vào Thùng rác."},
    {"Identical content (SHA-256 verified). Original copy is kept.",
     "Nội dung giống hệt (đã kiểm chứng SHA-256). Bản gốc luôn được giữ lại."},
    {"Identical content (SHA-256 verified). Original copy is kept.\nThis copy lies on another volume than your home "
     "folder, mounted at ~/Documents/r.\nThis file has other hard links, which keep its data: removing it frees no space.",
     "Nội dung giống hệt (đã kiểm chứng SHA-256). Bản gốc luôn được giữ lại.\nBản sao này nằm trên một ổ đĩa khác với "
     "thư mục nhà của bạn, được gắn tại ~/Documents/r.\nTệp này còn các liên kết cứng khác giữ dữ liệu của nó: xóa tệp "
     "này không giải phóng dung lượng nào."},
    {"Identical content (SHA-256 verified). Original copy is kept.\nEvery copy lies where another category offers it: "
     "the kept copy is in Project Artifacts, not selected there. Removing it there as well leaves no copy.",
     "Nội dung giống hệt (đã kiểm chứng SHA-256). Bản gốc luôn được giữ lại.\nMọi bản sao đều nằm ở nơi một danh mục "
     "khác đề xuất: bản được giữ lại nằm trong Project Artifacts, và không được chọn ở đó. Xóa cả bản đó nữa thì không "
     "còn bản sao nào."},
    {"Some of its data is also kept under other names (hard links) or shared with other files: removing it does not "
     "free that space, which is not counted.\nThe space shared with other files is estimated from a sample of its files.",
     "Một phần dữ liệu của mục này còn được giữ dưới tên khác (liên kết cứng) hoặc dùng chung với tệp khác: xóa mục "
     "này không giải phóng phần dung lượng đó, nên phần đó không được tính.\nPhần dung lượng dùng chung với các tệp "
     "khác được ước tính từ một mẫu các tệp của mục này."},
    {"Build output folder: building the project makes it again. Review before removing.",
     "Thư mục đầu ra của bản build: build lại dự án sẽ tạo lại nó. Hãy kiểm tra trước khi xóa."},
    {"Emptying the Trash deletes this permanently.",
     "Đổ Thùng rác sẽ xóa vĩnh viễn mục này."},
    {"Reinstall dependencies after removing.",
     "Cần cài lại thư viện phụ thuộc sau khi xóa."},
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
    {"Matched by app name only. Review before removing.",
     "Khớp theo tên ứng dụng. Hãy kiểm tra kỹ trước khi xóa."},
    {"The name extends the app's desktop ID (its launcher's file name). It may belong to another app. Review before "
     "removing.",
     "Tên này mở rộng từ mã định danh của ứng dụng (tên tệp trình khởi chạy), có thể thuộc một ứng dụng khác. Hãy "
     "kiểm tra trước khi xóa."},
    {"System component outside user home. Requires admin privileges to remove permanently.",
     "Thành phần hệ thống nằm ngoài thư mục cá nhân. Cần quyền quản trị để xóa vĩnh viễn."},
    {"Another installed copy of this app uses it.",
     "Một bản cài khác của ứng dụng này đang dùng mục này."},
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
    // --- Xcode and simulator cleaner ---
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
    // --- Container cleaner ---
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
    {"fstrim was interrupted.",
     "fstrim đã bị ngắt giữa chừng."},
    {"A Docker volume is missing after cleanup.",
     "Có Docker volume bị thiếu sau khi dọn."},
    {"Pruned unused images and build cache inside Colima. The sparse VM disk file may not shrink immediately.",
     "Đã dọn image không dùng và bộ nhớ đệm bản dựng trong Colima. Tệp đĩa máy ảo dạng sparse có thể chưa nhỏ lại ngay."},
};

// Texts for scanPhase, kept apart from the notes because they go through a different method.
// Entries such as "Scanning folders" also have the shape of the pattern that keeps what follows
// the verb, so they show that the table comes first: the pattern alone would give "Đang quét
// folders", not "Đang quét thư mục". "Starting…" ends in the single ellipsis character; three dots
// would be another text.
const Pair phases[] = {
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
};

// Decodes as UTF-8, which the Vietnamese letters and signs like "…" and "·" need; a Latin-1
// conversion would turn each of them into two or more wrong characters. It reads up to the
// terminating zero.
QString u(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

// Covers the fixed texts in both languages, then two cases the tables do not hold: a phase that
// carries a path, and the notes that the judge and the log cleaner list themselves. EXPECT is used
// throughout, so one bad entry does not hide the others, and the text printed with a failure tells
// which entry it was.
TEST(CoreMessageLocalizer, EveryTableTextTranslatesAndStaysEnglishInEnglish)
{
    for (const auto& pair : notes) {
        EXPECT_EQ(CoreMessageLocalizer::translateNote(u(pair.english), vi), u(pair.vietnamese)) << pair.english;
        EXPECT_EQ(CoreMessageLocalizer::translateNote(u(pair.english), en), u(pair.english));
    }
    for (const auto& pair : phases) {
        EXPECT_EQ(CoreMessageLocalizer::scanPhase(u(pair.english), vi), u(pair.vietnamese)) << pair.english;
        EXPECT_EQ(CoreMessageLocalizer::scanPhase(u(pair.english), en), u(pair.english));
    }
    // This phase has no table entry, so the verb is translated and the path is carried over behind
    // it.
    EXPECT_EQ(CoreMessageLocalizer::scanPhase(u("Scanning /tmp"), vi), u("Đang quét /tmp"));
    // These lists come from the classes that own the notes, so a note added there without a
    // translation fails here, although nobody extended the table above. The loop variable hides
    // the file's notes table inside this block. Only a difference from the English is asked for;
    // the wording is not compared.
    for (const QStringList& notes : {UserDataJudge::notes(), AppLogCleaner::notes()}) {
        for (const QString& note : notes)
            EXPECT_NE(CoreMessageLocalizer::translateNote(note, vi), note) << note.toStdString();
    }
}

// The line of a judge's note that names the file that decided it: every form translates, keeping
// the path and what was found as they are, also where they hold a slot of the form.
TEST(CoreMessageLocalizer, TheJudgesFindingLineKeepsThePathAndWhatWasFound)
{
    // Both values hold text that could mislead the translation. The ": " inside the path looks
    // like the end of the path, and cutting there would leave "bash/hist". The "%1" looks like a
    // free slot: if a Vietnamese form were filled with .arg(path).arg(found), the second call
    // would find the "%1" that came in with the path, put "git status %2" there and leave the
    // form's own "%2" unfilled.
    const QString path = QStringLiteral("bash/hist: %1");
    const QString found = QStringLiteral("git status %2");
    // findingForms() supplies the English sentences with their slots still open, so a form added
    // there is tested at once, without a change here.
    for (const QString& form : UserDataJudge::findingForms()) {
        // The two-argument arg() fills both slots in one pass and does not look for slots in the
        // inserted text, so the "%1" in the path survives. A form without "%2" gets one value, as
        // a second one would have no slot to go to.
        const QString english = form.contains(QLatin1String("%2")) ? form.arg(path, found) : form.arg(path);
        const QString vietnamese = CoreMessageLocalizer::translateNote(english, vi);
        EXPECT_TRUE(vietnamese.startsWith(u("Tìm thấy ở ") + path + QLatin1Char(':'))) << vietnamese.toStdString();
        // Compares two truth values: what was found has to appear in the translation if the form
        // has a slot for it, and must be absent if it has none.
        EXPECT_EQ(vietnamese.contains(found), form.contains(QLatin1String("%2"))) << vietnamese.toStdString();
        EXPECT_FALSE(vietnamese.contains(QLatin1String("Found"))) << vietnamese.toStdString();
    }
    // Here the exact wording counts. The note has two lines, a general sentence and the finding,
    // and the result shows both translated and joined by the same line break. The quotation marks
    // and the command between them stay.
    EXPECT_EQ(CoreMessageLocalizer::translateNote(u("Holds the history of commands you have typed. Review before removing.\n"
                                                    "Found in bash/hist: lines such as \"git status\"."),
                                                  vi),
              u("Chứa lịch sử các lệnh bạn đã gõ. Hãy kiểm tra trước khi xóa.\n"
                "Tìm thấy ở bash/hist: có các dòng như \"git status\"."));
}

// A base folder the safety rules refuse, however it was reached: the paths and the variable stay,
// the rest is translated.
TEST(CoreMessageLocalizer, ARefusedBasePlaceKeepsItsPathsAndVariable)
{
    // These two texts are compared in full, those of the loop below by their opening. The first
    // names the target of a link as the cause, the second an environment variable. A target of
    // just "/" and a folder with a letter outside ASCII show that the paths need no special form.
    EXPECT_EQ(CoreMessageLocalizer::translateNote(
                  u("Skipped /home/an/.cache: it leads to /, which the safety rules protect."), vi),
              u("Đã bỏ qua /home/an/.cache: liên kết này dẫn tới /, nơi được các quy tắc an toàn bảo vệ."));
    EXPECT_EQ(CoreMessageLocalizer::translateNote(
                  u("Skipped /home/an/Vidéos: XDG_CACHE_HOME names this folder, which the safety rules protect."), vi),
              u("Đã bỏ qua /home/an/Vidéos: biến XDG_CACHE_HOME chỉ tới thư mục này, nơi được các quy tắc an toàn bảo vệ."));
    using Refusal = BasePlaceRule::Refusal;
    using Origin = PlatformLocations::BaseOrigin;
    // The parts of a refusal that choose its opening. In the rows below, a reached path gives the
    // wording about a link; without one, the origin decides between naming the variable and giving
    // no cause at all.
    struct Row {
        std::optional<FileURL> reached;
        Origin origin;
        const char* opening;
    };
    // The first row's target itself contains ": it leads to ". The split has to be made at the
    // first occurrence, giving the folder /home/an/.config and the target "/mnt/dots: it leads to
    // x"; a split at the last one would give the folder "/home/an/.config: it leads to /mnt/dots"
    // and the target "x". The third row has neither a target nor a variable, so its opening goes
    // from the path straight to the comma.
    const Row rows[] = {
        {FileURL::fromPath("/mnt/dots: it leads to x"), Origin::fallback,
         "Đã bỏ qua /home/an/.config: liên kết này dẫn tới /mnt/dots: it leads to x, "},
        {std::nullopt, Origin::variable, "Đã bỏ qua /home/an/.config: biến XDG_CONFIG_HOME chỉ tới thư mục này, "},
        {std::nullopt, Origin::fallback, "Đã bỏ qua /home/an/.config, "},
    };
    for (const Row& row : rows) {
        const PlatformLocations::BasePlace place{"XDG_CONFIG_HOME", FileURL::fromPath("/home/an/.config"), row.origin,
                                                 row.reached, 0};
        // Three rows with four reasons make twelve warnings. BasePlaceRule writes each of them, so
        // the test follows its wording instead of repeating it.
        for (const Refusal refusal : {Refusal::notFolder, Refusal::otherOwner, Refusal::protectedPlace, Refusal::otherPlace}) {
            const QString vietnamese = CoreMessageLocalizer::translateNote(BasePlaceRule::warning(place, refusal), vi);
            EXPECT_TRUE(vietnamese.startsWith(u(row.opening))) << vietnamese.toStdString();
            // In the two full texts above, "which" begins the English reason. Neither the paths
            // nor the variable contain the word, so finding it means that the reason was left in
            // English.
            EXPECT_FALSE(vietnamese.contains(QStringLiteral("which"))) << vietnamese.toStdString();
        }
    }
}

// The warnings of evidence that could not be gathered: the settings file named stays as it is.
TEST(CoreMessageLocalizer, TheWarningsOfEvidenceNotGatheredKeepTheFile)
{
    // The path ends in ": %1" for the same reason as in the finding test: neither the colon nor
    // the slot inside it may be taken for a part of the warning.
    const QString file = QStringLiteral("/home/an/.bashrc: %1");
    // arg() does not search the text it inserts, so the "%1" of the path is still there when the
    // finished warning reaches the localizer.
    const QString cutShort = CoreMessageLocalizer::translateNote(QString::fromLatin1(PreselectionEvidence::cutShortWarning).arg(file), vi);
    EXPECT_TRUE(cutShort.startsWith(u("Không đọc được hết thiết lập của bạn: ") + file + u(" nạp"))) << cutShort.toStdString();
    // The program's name may stay in a translation, as it does in the notes table, so the test
    // looks for the name together with the English verb.
    EXPECT_FALSE(cutShort.contains(QLatin1String("Korvane reads"))) << cutShort.toStdString();
    const QString unfollowed = CoreMessageLocalizer::translateNote(QString::fromLatin1(PreselectionEvidence::unfollowedWarning).arg(file), vi);
    EXPECT_TRUE(unfollowed.startsWith(u("Không xác định được nơi")) && unfollowed.contains(file + u(" đặt nơi này"))) << unfollowed.toStdString();
    // This warning is used without filling a slot. Its wording is not fixed here, but it has to
    // change in Vietnamese and stay the same in English.
    const QString failed = QString::fromLatin1(PreselectionEvidence::failedWarning);
    EXPECT_NE(CoreMessageLocalizer::translateNote(failed, vi), failed);
    EXPECT_EQ(CoreMessageLocalizer::translateNote(failed, en), failed);
}

TEST(CoreMessageLocalizer, KeysMatchWholeTextsUpToCanonicalEquivalence)
{
    const QString decomposed = u("Tools re-download this on next use.").normalized(QString::NormalizationForm_D);
    EXPECT_EQ(CoreMessageLocalizer::translateNote(decomposed, vi), u("Công cụ sẽ tự tải lại khi bạn dùng lần tới."));
    // Near misses come back unchanged, which shows that the lookup does not ignore case, add a
    // missing full stop or trim spaces. A cleaner's text has to match its key to the last sign, or
    // the user sees English.
    for (const char* near : {"tools re-download this on next use.", "Tools re-download this on next use",
                             " Tools re-download this on next use."})
        EXPECT_EQ(CoreMessageLocalizer::translateNote(u(near), vi), u(near));
}

// Texts whose fixed words surround a value: a path, a name, a number or another message. The
// sentence around the value is replaced and the value is put where the Vietnamese sentence needs
// it. "Kept app/wt: 12 unpushed commits." holds the place "app/wt" and the count 12, and both
// return in "Đã giữ app/wt: 12 commit chưa đẩy lên remote."
TEST(CoreMessageLocalizer, NotePatterns)
{
    // Plain character pointers are enough here, as the rows hold constant texts. Two rows take
    // their English from constants of PrivilegedUninstallRunner, so those inputs follow the
    // runner's wording while the Vietnamese stays fixed in this table.
    struct Row {
        const char* english;
        const char* vietnamese;
    };
    // Some rows fix where a value ends. "Kept app/fix: 2: 1 unpushed commit." has to give the
    // place "app/fix: 2" and the count 1, so the split lies at the last ": " and not at the first.
    // "Cannot remove a: b: Directory not empty" gives the item "a: b" in the same way. Rows with
    // the same text on both sides fix what must not match: "Cannot remove nothing" has no colon
    // and no reason, and the package name between two spaces is empty, so both stay in English.
    const Row rows[] = {
        {"Prunes unused images, stopped containers and build cache in Colima (work). Volumes are kept. Colima must be "
         "running.",
         "Dọn image không dùng, vùng chứa đã dừng và bộ nhớ đệm bản dựng trong Colima (work). Volume được giữ nguyên. Cần khởi "
         "động sẵn Colima."},
        {"Prunes unused images, stopped containers and build cache in Docker Engine. Volumes are kept.",
         "Dọn image không dùng, vùng chứa đã dừng và bộ nhớ đệm bản dựng trong Docker Engine. Volume được giữ nguyên."},
        {"Prunes unused images, stopped containers and build cache in Colima without the marker",
         "Prunes unused images, stopped containers and build cache in Colima without the marker"},
        {"~/.config holds system or app data and cannot be a scan root.",
         "~/.config chứa dữ liệu hệ thống hoặc ứng dụng nên không thể chọn làm thư mục quét."},
        {"Required by left-pad, Some Tool", "Đang được dùng bởi left-pad, Some Tool"},
        {"Kept app/wt: 3 uncommitted changes.", "Đã giữ app/wt: 3 thay đổi chưa commit."},
        {"Kept app/wt: 1 uncommitted change.", "Đã giữ app/wt: 1 thay đổi chưa commit."},
        {"Kept app/fix: 2: 1 unpushed commit.", "Đã giữ app/fix: 2: 1 commit chưa đẩy lên remote."},
        {"Kept app/wt: 12 unpushed commits.", "Đã giữ app/wt: 12 commit chưa đẩy lên remote."},
        {"Kept app/wt: could not verify git status.", "Đã giữ app/wt: không kiểm tra được trạng thái git."},
        {"Cursor is running; quit it before pruning session data.",
         "Cursor đang chạy; hãy thoát trước khi dọn dữ liệu phiên."},
        {"Gemini CLI is running; quit it before removing session data.",
         "Gemini CLI đang chạy; hãy thoát trước khi xóa dữ liệu phiên."},
        {"Codex is running; quit it before removing session data.",
         "Codex đang chạy; hãy thoát trước khi xóa dữ liệu phiên."},
        {"Prunes Codex sessions older than 14 days while keeping recent sessions intact.",
         "Xóa dữ liệu cũ quá Codex sessions older than 14 ngày và vẫn giữ recent sessions."},
        {"Prunes old things without a period", "Prunes old things without a period"},
        {"Old Slack logs and temporary cache.", "Nhật ký cũ và bộ nhớ đệm tạm của Slack."},
        {"Old Slack logs.", "Old Slack logs."},
        {"Settings the package firefox-esr installed. Purging the package removes them, with administrator approval.",
         "Tệp cài đặt do gói firefox-esr đưa vào. Gỡ sạch gói sẽ xóa chúng, cần quyền quản trị viên."},
        {"Settings the package libfoo:amd64 installed. Purging the package removes them, with administrator approval.",
         "Tệp cài đặt do gói libfoo:amd64 đưa vào. Gỡ sạch gói sẽ xóa chúng, cần quyền quản trị viên."},
        {"Settings the package  installed. Purging the package removes them, with administrator approval.",
         "Settings the package  installed. Purging the package removes them, with administrator approval."},
        {"Cancelled: pnpm store prune was stopped before it finished.", "Đã hủy: pnpm store prune đã bị dừng trước khi chạy xong."},
        {"Cancelled before it started; nothing was removed.", "Đã hủy trước khi bắt đầu; chưa có gì bị xóa."},
        {"Stopped before it finished; part of it was removed.",
         "Đã dừng trước khi xóa xong; một phần của mục này đã bị xóa."},
        {"Changed since the scan; scan again to review it.", "Đã thay đổi sau lần quét; hãy quét lại để xem lại mục này."},
        {"The volume at /media/an/stick changed while it was scanned: its Trash is listed at the next scan.",
         "Ổ đĩa tại /media/an/stick đã thay đổi trong lúc quét: Thùng rác của nó sẽ được liệt kê ở lần quét sau."},
        {"The volume at /mnt/usb stick has no Trash you can use. Nothing was moved; choose permanent deletion to remove it.",
         "Ổ đĩa tại /mnt/usb stick không có Thùng rác nào dùng được. Chưa có gì bị di chuyển; hãy chọn xóa vĩnh viễn để "
         "xóa mục này."},
        {"No Trash can be used for this item. Nothing was moved; choose permanent deletion to remove it.",
         "Không có Thùng rác nào dùng được cho mục này. Chưa có gì bị di chuyển; hãy chọn xóa vĩnh viễn để xóa mục này."},
        {"Cannot move /tmp/a to the Trash: Permission denied", "Không chuyển được /tmp/a vào Thùng rác: Không có quyền truy cập"},
        {"Cannot move /tmp/a to the Trash: Operation not supported",
         "Không chuyển được /tmp/a vào Thùng rác: Thao tác không được hỗ trợ"},
        {"Cannot remove locked: Operation not permitted", "Không xóa được locked: Thao tác không được phép"},
        {"Cannot remove a: b: Directory not empty", "Không xóa được a: b: Thư mục không trống"},
        {"Cannot remove nothing", "Cannot remove nothing"},
        {"Something the tables do not know.", "Something the tables do not know."},
        {"The cleaner stopped with an unknown error.", "Trình dọn đã dừng vì một lỗi không xác định."},
        {"The removal stopped with an unknown error.", "Việc gỡ bỏ đã dừng vì một lỗi không xác định."},
        {"Already removed.", "Mục này đã được xóa trước đó."},
        {"Ollama is running; quit it first.", "Ollama đang chạy; hãy thoát trước."},
        {"LM Studio is running; quit it before removing models.", "LM Studio đang chạy; hãy thoát trước khi xóa mô hình."},
        {"No sessions older than 7 days remain.", "Không còn phiên nào cũ hơn 7 ngày."},
        {"Cancelled. 4 items were not processed.", "Đã hủy. 4 mục chưa được xử lý."},
        {"Cancelled. 2 apps were not processed.", "Đã hủy. 2 ứng dụng chưa được xử lý."},
        {"Cancelled. 3 orphaned items were not processed.", "Đã hủy. 3 mục sót lại chưa được xử lý."},
        {"Cancelled. 1 item was not processed.", "Đã hủy. 1 mục chưa được xử lý."},
        {"Cancelled. 1 app was not processed.", "Đã hủy. 1 ứng dụng chưa được xử lý."},
        {"Cancelled. 1 orphaned item was not processed.", "Đã hủy. 1 mục sót lại chưa được xử lý."},
        {"Skipped /home/ana/x: Protected system path: /home/ana/x",
         "Đã bỏ qua /home/ana/x: Đường dẫn hệ thống được bảo vệ: /home/ana/x"},
        // The system's description of the error is translated too; the path stays as it is.
        {"Cannot read /home/ana/private: Permission denied", "Không đọc được /home/ana/private: Không có quyền truy cập"},
        {"Cannot read /home/ana/gone: No such file or directory",
         "Không đọc được /home/ana/gone: Không có tệp hoặc thư mục này"},
        {"Cannot read /home/ana/odd: Error 4242", "Không đọc được /home/ana/odd: Lỗi 4242"},
        // An item whose size misses folders it could not read; after a cleaner's note, line by line.
        {"Size unknown: could not read /home/ana/.cache/x/locked, /home/ana/.cache/x/other",
         "Chưa rõ dung lượng: không đọc được /home/ana/.cache/x/locked, /home/ana/.cache/x/other"},
        {"Tools re-download this on next use.\nSize unknown: could not read /home/ana/.cache/pip/locked",
         "Công cụ sẽ tự tải lại khi bạn dùng lần tới.\nChưa rõ dung lượng: không đọc được /home/ana/.cache/pip/locked"},
        {"Skipped /home/ana/x: Read-only file system", "Đã bỏ qua /home/ana/x: Hệ thống tệp chỉ đọc"},
        {"Skipped /home/ana/.cache/ram: another volume or folder is mounted there, and Korvane never removes a mount point.",
         "Đã bỏ qua /home/ana/.cache/ram: một ổ đĩa hoặc thư mục khác được gắn vào đó, và Korvane không bao giờ xóa một "
         "điểm gắn kết."},
        {"Skipped /home/ana/.cache/mozilla: firefox-esr is running. Quit it and scan again to include it.",
         "Đã bỏ qua /home/ana/.cache/mozilla: firefox-esr đang chạy. Hãy thoát chương trình rồi quét lại để đưa mục "
         "này vào."},
        {"Kept by the safety rules: /home/ana/.local/share/applications/wine/x.desktop",
         "Được các quy tắc an toàn giữ lại: /home/ana/.local/share/applications/wine/x.desktop"},
        {"Cannot be checked, as its path cannot be read: /home/ana/locked/x",
         "Không kiểm tra được vì không đọc được đường dẫn: /home/ana/locked/x"},
        {"Skipped /home/ana/.ssh: Kept by the safety rules: /home/ana/.ssh",
         "Đã bỏ qua /home/ana/.ssh: Được các quy tắc an toàn giữ lại: /home/ana/.ssh"},
        // An outcome of an earlier run, as it was stored.
        {"Blocked by rule 'ssh': /home/ana/.ssh", "Bị chặn bởi quy tắc 'ssh': /home/ana/.ssh"},
        {"In use by a running process (/usr/bin/code): /home/ana/.config/Code",
         "Đang được tiến trình sử dụng (/usr/bin/code): /home/ana/.config/Code"},
        {"In use by a running process (python, PID 4242): /home/ana/web/venv",
         "Đang được tiến trình sử dụng (python, PID 4242): /home/ana/web/venv"},
        {"Kept, as the list of running programs cannot be read to tell whether one uses it: /home/ana/web/venv",
         "Được giữ lại vì không đọc được danh sách chương trình đang chạy để biết có chương trình nào dùng nó không: "
         "/home/ana/web/venv"},
        {"Kept, as a process whose open files cannot be seen holds a lock on a file in it (PID 812): /home/ana/Downloads/vm",
         "Được giữ lại vì một tiến trình không xem được các tệp đang mở đang khóa một tệp bên trong (PID 812): "
         "/home/ana/Downloads/vm"},
        {"In the Trash of the volume at /media/ana/USB\nEmptying the Trash deletes this permanently.",
         "Nằm trong Thùng rác của ổ đĩa tại /media/ana/USB\nĐổ Thùng rác sẽ xóa vĩnh viễn mục này."},
        {"Not attempted: the application could not be removed.", "Chưa thực hiện: không gỡ được ứng dụng."},
        {"Administrator authorization was cancelled.", "Đã hủy cấp quyền quản trị viên."},
        {PrivilegedUninstallRunner::cannotAskMessage,
         "Không thể hỏi quyền quản trị. Hãy khởi động trình xác thực của môi trường máy tính rồi thử lại."},
        {PrivilegedUninstallRunner::cannotAskForPackageMessage,
         "Không thể hỏi quyền quản trị. Hãy khởi động trình xác thực của môi trường máy tính rồi thử lại, hoặc gỡ gói "
         "bằng công cụ quản lý gói của hệ thống."},
        {"Text Editor is running. Quit it first.", "Text Editor đang chạy. Hãy thoát ứng dụng trước."},
        {"Files is a protected system app.", "Files là ứng dụng hệ thống được bảo vệ."},
        {"Owned by the package foo, bar: only its package manager removes it.",
         "Thuộc gói foo, bar: chỉ trình quản lý gói của nó mới xóa được."},
        {"Removing it would also remove: foo, libfoo.", "Xóa mục này sẽ xóa luôn: foo, libfoo."},
        {"Nothing was removed: not a valid package name: \"App Core\".", "Không gỡ gì cả: tên gói không hợp lệ: \"App Core\"."},
        {"A mounted file or folder was left alone: /opt/app/share/v", "Đã để nguyên tệp hoặc thư mục đang được mount: /opt/app/share/v"},
        {"The application's launcher is missing.", "Không tìm thấy trình khởi chạy của ứng dụng."},
        {"The administrator helper is missing: /usr/bin/korvane-privileged-helper",
         "Thiếu chương trình trợ giúp quản trị: /usr/bin/korvane-privileged-helper"},
        // The command-line tab and a package removal: lock reasons, outcomes and a failed tool's one
        // line, whose manager name and exit code carry over.
        {"Core runtime", "Môi trường chạy cốt lõi"},
        {"Installed in a folder your account cannot change",
         "Được cài trong thư mục mà tài khoản của bạn không có quyền thay đổi"},
        {"Removed with npm", "Đã gỡ bằng npm"},
        {"npm could not remove the package: permission denied.", "npm không gỡ được gói: không có quyền."},
        {"Homebrew could not remove the package (exit code 1).", "Homebrew không gỡ được gói (mã thoát 1)."},
        {"Not attempted: npm could not remove the package (exit code 243).",
         "Chưa thực hiện: npm không gỡ được gói (mã thoát 243)."},
        {"Not attempted: Cancelled", "Chưa thực hiện: Đã hủy"},
        {"Not attempted: a reason nobody wrote down", "Chưa thực hiện: a reason nobody wrote down"},
        {"Could not re-read the pnpm package list", "Không đọc lại được danh sách gói pnpm"},
        {"Version 1.0.0 was removed, but another version (1.1.0) of %1 remains installed",
         "Đã gỡ phiên bản 1.0.0, nhưng %1 vẫn còn một phiên bản khác (1.1.0)"},
    };
    // Some values are messages themselves and have to be translated too. "Skipped /home/ana/.ssh:
    // Kept by the safety rules: /home/ana/.ssh" consists of a path and a reason, and the reason
    // matches a sentence of its own, so both parts come out in Vietnamese. A reason that matches
    // nothing stays in English behind a translated opening, as in "Chưa thực hiện: a reason nobody
    // wrote down". For system errors, "Error 4242" keeps its number and becomes "Lỗi 4242".
    for (const auto& row : rows) {
        // The last row has a package named "%1". Its sentence changes the order of the values:
        // English gives 1.0.0, 1.1.0 and the name, Vietnamese 1.0.0, the name and 1.1.0. Filling
        // the slots one after another could put 1.1.0 into the "%1" of the name, so the expected
        // text needs inserted values that are not searched for slots.
        EXPECT_EQ(CoreMessageLocalizer::translateNote(u(row.english), vi), u(row.vietnamese)) << row.english;
        // In English the singular and plural forms come back as they were. Vietnamese has one form
        // for both: "1 uncommitted change" and "3 uncommitted changes" end in the same "thay đổi
        // chưa commit".
        EXPECT_EQ(CoreMessageLocalizer::translateNote(u(row.english), en), u(row.english));
    }
}

// Phases follow a simple rule here: a known verb is translated and the rest of the text is kept,
// unless the whole phase is in the table.
TEST(CoreMessageLocalizer, PhasePatterns)
{
    EXPECT_EQ(CoreMessageLocalizer::scanPhase(u("Measuring node_modules"), vi), u("Đang đo node_modules"));
    EXPECT_EQ(CoreMessageLocalizer::scanPhase(u("Measuring node_modules"), en), u("Measuring node_modules"));
    // No translation is expected for "Hashing", so the text comes back whole rather than half
    // translated.
    EXPECT_EQ(CoreMessageLocalizer::scanPhase(u("Hashing files"), vi), u("Hashing files"));
    // A folder called Trash is part of a path here. The notes translate the Trash as "Thùng rác",
    // but inside these two paths the word has to stay, under "~" as well as under /srv.
    EXPECT_EQ(CoreMessageLocalizer::scanPhase(u("Scanning ~/data/Trash"), vi), u("Đang quét ~/data/Trash"));
    EXPECT_EQ(CoreMessageLocalizer::scanPhase(u("Scanning /srv/home/Trash"), vi), u("Đang quét /srv/home/Trash"));
    EXPECT_EQ(CoreMessageLocalizer::scanPhase(u("Scanning folders"), vi), u("Đang quét thư mục"));
}

// A subtitle can change in two ways that do not depend on each other: its path is shortened
// against the home folder, and its sentence is translated. The first also happens in English, so
// each row has an English result of its own instead of reusing the input.
TEST(CoreMessageLocalizer, Subtitles)
{
    const FileURL home = FileURL::fromPath("/home/ana");
    struct Row {
        const char* text;
        // Without a home the path cannot be shortened, which the row with std::nullopt shows:
        // /home/ana/x stays as it is in both languages.
        std::optional<FileURL> home;
        const char* english;
        const char* vietnamese;
    };
    // For "Keeps 5 recent · /home/ana" the path is the home folder itself and becomes "~", with no
    // slash behind it. In "Keeps 5 recent · ~/x · /home/ana/y" the path begins after the first " ·
    // ", so it reads "~/x · /home/ana/y"; that does not start with the home folder and nothing in
    // it is shortened. "Keeps 5 recent sessions" has no " · " at all and is not taken for this
    // pattern.
    const Row rows[] = {
        {"Keeps 5 recent across 3 projects · /home/ana/.codex/sessions", home,
         "Keeps 5 recent across 3 projects · ~/.codex/sessions",
         "Giữ 5 phiên gần đây trên 3 dự án · ~/.codex/sessions"},
        {"Keeps 1 recent across 1 project · /home/ana/.claude/projects", home,
         "Keeps 1 recent across 1 project · ~/.claude/projects", "Giữ 1 phiên gần đây trên 1 dự án · ~/.claude/projects"},
        {"Keeps 5 recent · /home/ana", home, "Keeps 5 recent · ~", "Giữ 5 phiên gần đây · ~"},
        {"Keeps 5 recent · /home/ana/x", std::nullopt, "Keeps 5 recent · /home/ana/x",
         "Giữ 5 phiên gần đây · /home/ana/x"},
        {"Keeps 5 recent · ~/x · /home/ana/y", home, "Keeps 5 recent · ~/x · /home/ana/y",
         "Giữ 5 phiên gần đây · ~/x · /home/ana/y"},
        {"Keeps 5 recent sessions", home, "Keeps 5 recent sessions", "Keeps 5 recent sessions"},
        {"Physical size of Docker.raw. The reclaimable part depends on unused images and build cache.", home,
         "Physical size of Docker.raw. The reclaimable part depends on unused images and build cache.",
         "Dung lượng vật lý của Docker.raw. Phần thu hồi phụ thuộc vào image và bộ nhớ đệm bản dựng không dùng."},
        {"Old Cellar versions, download cache & temp files (brew cleanup --prune=all)", home,
         "Old Cellar versions, download cache & temp files (brew cleanup --prune=all)",
         "Các bản Cellar cũ, bộ nhớ đệm tải về & tệp tạm (brew cleanup --prune=all)"},
        {"Physical size of Colima disk image (colima-work context). Prunes unused images and build cache.", home,
         "Physical size of Colima disk image (colima-work context). Prunes unused images and build cache.",
         "Dung lượng vật lý ảnh đĩa Colima (colima-work). Dọn image và bộ nhớ đệm bản dựng không dùng."},
        {"~/Projects/app", home, "~/Projects/app", "~/Projects/app"},
        {"Duplicate of ~/Documents/report.pdf", home, "Duplicate of ~/Documents/report.pdf",
         "Bản trùng của ~/Documents/report.pdf"},
    };
    // The counts shape the sentence: with "across 3 projects" the Vietnamese gets "trên 3 dự án",
    // and without it that part is missing. One project and several read alike, apart from the
    // number.
    for (const auto& row : rows) {
        EXPECT_EQ(CoreMessageLocalizer::subtitle(u(row.text), en, row.home), u(row.english)) << row.text;
        EXPECT_EQ(CoreMessageLocalizer::subtitle(u(row.text), vi, row.home), u(row.vietnamese)) << row.text;
    }
}

// Texts of the Xcode, simulator and container cleaners that carry a count, a name, a command or
// another engine text; the value stays as it is.
TEST(CoreMessageLocalizer, ContainerAndSimulatorPatterns)
{
    struct Row {
        const char* english;
        const char* vietnamese;
    };
    // Messages are nested up to three deep. "Could not list available simulators: Cannot start
    // xcrun simctl: No such file or directory" has an opening with a reason, the reason holds a
    // command and a system error, and the error has a translation of its own. What a tool printed
    // has none, so "Error response from daemon: a prune operation is already running" stays in
    // English behind "docker system prune thất bại:".
    const Row rows[] = {
        {"Deleted 3 unavailable simulators.", "Đã xóa 3 trình giả lập không khả dụng."},
        {"Deleted some unavailable simulators.", "Deleted some unavailable simulators."},
        {"Could not list simulators: The simulator tool's listing could not be read.",
         "Không lấy được danh sách trình giả lập: Không đọc được danh sách do công cụ simctl trả về."},
        {"Could not list available simulators: Cannot start xcrun simctl: No such file or directory",
         "Không lấy được danh sách trình giả lập khả dụng: Không khởi động được xcrun simctl: Không có tệp hoặc thư mục này"},
        {"Could not list simulator runtimes: xcrun simctl runtime list timed out after 60.0s",
         "Không lấy được danh sách simulator runtime: xcrun simctl runtime list quá thời gian chờ sau 60.0 giây"},
        {"Cannot observe the end of /usr/bin/docker: Interrupted system call",
         "Không theo dõi được lúc kết thúc của /usr/bin/docker: Lời gọi hệ thống bị ngắt"},
        {"Refusing invalid Docker context 'colima-%1 x'.", "Từ chối Docker context không hợp lệ 'colima-%1 x'."},
        {"docker system prune failed: Error response from daemon: a prune operation is already running",
         "docker system prune thất bại: Error response from daemon: a prune operation is already running"},
        {"Skipped Docker Engine: docker system df failed: unexpected EOF",
         "Đã bỏ qua Docker Engine: docker system df thất bại: unexpected EOF"},
        {"Skipped Docker Engine: Cancelled", "Đã bỏ qua Docker Engine: Đã hủy"},
        {"The volume check did not run: docker volume ls failed: boom",
         "Chưa kiểm tra được volume: docker volume ls thất bại: boom"},
        {"Colima (work) is not running. Start it with 'colima start --profile work' to prune.",
         "Colima (work) chưa chạy. Hãy khởi động bằng 'colima start --profile work' để dọn."},
        {"Colima (default) is not running. Start it with 'colima start' to prune.",
         "Colima (default) chưa chạy. Hãy khởi động bằng 'colima start' để dọn."},
        {"Docker Desktop is not running.", "Docker Desktop chưa chạy."},
        {"Colima (work) disk image was not found.", "Không tìm thấy ảnh đĩa Colima (work)."},
        {"Docker Desktop disk image was not found.", "Không tìm thấy ảnh đĩa Docker Desktop."},
        {"Prunes unused images, stopped containers and build cache in Docker Engine. Volumes are kept. Docker Engine "
         "must be running.",
         "Dọn image không dùng, vùng chứa đã dừng và bộ nhớ đệm bản dựng trong Docker Engine. Volume được giữ nguyên. Cần khởi "
         "động sẵn Docker Engine."},
        // A cleanup with several warnings lists them one a line; a tool's own line stays as it is.
        {"builder prune failed: no space left\nfstrim failed: not supported\nA Docker volume is missing after cleanup.",
         "builder prune thất bại: no space left\nfstrim thất bại: not supported\nCó Docker volume bị thiếu sau khi dọn."},
        {"fstrim was interrupted.\nsome output of the tool", "fstrim đã bị ngắt giữa chừng.\nsome output of the tool"},
        {"first tool line\nsecond tool line", "first tool line\nsecond tool line"},
        {"simctl erase 0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", "simctl erase 0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"},
    };
    // A text with several lines is translated line by line. In the row that begins with "fstrim
    // was interrupted." the first line has a translation and the second has none, so the result
    // mixes both languages, in the same order. If no line matches, the whole text stays as it was.
    for (const auto& row : rows) {
        // The commands inside a sentence are values as well: "--profile work" has to reach the
        // user as it is, since it is meant to be typed. The number in "timed out after 60.0s" is
        // kept too, but its unit becomes "giây". "Deleted some unavailable simulators." has a word
        // where the other row has a number, so it is not matched.
        EXPECT_EQ(CoreMessageLocalizer::translateNote(u(row.english), vi), u(row.vietnamese)) << row.english;
        EXPECT_EQ(CoreMessageLocalizer::translateNote(u(row.english), en), u(row.english));
    }
}

// Every name the package managers' rows give their items reads in Vietnamese: of its English words
// only the tool's own name (the title's first word) and a term of the tool's stay.
TEST(CoreMessageLocalizer, PackageManagerNamesReadInVietnamese)
{
    // The names come from the specs themselves, so a new title without a Vietnamese name fails
    // this test. Two sources are joined: titles given to named entries, and the titles of the rows
    // that are not a catch-all.
    QStringList titles = PackageManagerCacheSpecs::namedEntryTitles();
    for (const PackageManagerCacheSpec& row : PackageManagerCacheSpecs::all())
        if (!row.isDotCacheCatchAll())
            titles << row.title;
    // Finds runs of two or more ASCII letters with no other letter next to them. The look-arounds
    // use \p{L}, which counts accented letters, so pieces of Vietnamese words are not taken for
    // English: in "Bộ nhớ đệm Yarn" the "nh" is followed by "ớ" and drops out, and "B" and "m" are
    // single letters, which leaves "Yarn". Static, so that the expression is built once.
    static const QRegularExpression word(QStringLiteral("(?<!\\p{L})[A-Za-z]{2,}(?!\\p{L})"));
    // English words that may stay in a Vietnamese name because they are terms of the tools. A new
    // title that keeps another such term needs it added here.
    const QStringList toolTerms{QStringLiteral("HTTP"), QStringLiteral("wheel"), QStringLiteral("git"), QStringLiteral("crate")};
    for (const QString& title : titles) {
        const QString vietnamese = CoreMessageLocalizer::itemName(title, vi);
        // itemName gives back a name it does not know, so equality means that the title has no
        // translation.
        EXPECT_NE(vietnamese, title);
        // The first word counts as the tool's name: "Yarn" for "Yarn cache". If a title began with
        // another word, that word would be accepted in its place and the real name of the tool
        // rejected.
        const QString tool = title.section(QLatin1Char(' '), 0, 0);
        for (auto match = word.globalMatch(vietnamese); match.hasNext();) {
            const QString kept = match.next().captured(0);
            // Vietnamese words without accents also match the expression. They are told apart by
            // the title: a word that does not occur in it was not left over from the English. The
            // comparison ignores case, so a "Cache" moved to the start of the name is still found.
            if (title.contains(kept, Qt::CaseInsensitive)) {
                // If "Yarn cache" were translated as "Bộ nhớ cache Yarn", "Yarn" would pass as the
                // tool and "cache" would fail, as it is in the title but not among the terms. The
                // tool's name has to keep its case, while the terms may change theirs.
                EXPECT_TRUE(kept == tool || toolTerms.contains(kept, Qt::CaseInsensitive))
                    << title.toStdString() << " reads " << vietnamese.toStdString();
            }
        }
        EXPECT_EQ(CoreMessageLocalizer::itemName(title, en), title);
    }
    // The position depends on the order of the specs. The ASSERT on the title stops the test if
    // another row has moved to this place, before a wrong name is compared below.
    const PackageManagerCacheSpec& yarn = PackageManagerCacheSpecs::all().at(16);
    ASSERT_EQ(yarn.title, QStringLiteral("Yarn cache"));
    // The name of a single entry stands in parentheses behind the title. The title is translated,
    // with the tool now at its end, and "v6" is carried over as it is.
    EXPECT_EQ(CoreMessageLocalizer::itemName(PackageManagerCacheSpecs::entryTitle(yarn, QStringLiteral("v6")), vi),
              QStringLiteral("Bộ nhớ đệm Yarn (v6)"));
    // Names that merely look like these titles stay whole: "Chromium cache" ends like "Yarn cache"
    // and is still not translated, and "npm cache (v6" lacks the closing parenthesis, so it is not
    // split into a title and an entry.
    for (const char* name : {"fontconfig (.cache)", "nvm Node", "Chromium cache", "npm cache (v6"})
        EXPECT_EQ(CoreMessageLocalizer::itemName(u(name), vi), u(name)) << "a name of the tool's or the user's stays";
}
