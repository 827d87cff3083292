#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"

#include "NimbraCore/Models/ScanPathFormatter.h"

#include <QHash>

namespace {

struct Translation {
    const char* english;
    const char* vietnamese;
};

constexpr Translation noteTable[] = {
    {"Tools re-download this on next use.",
     "Công cụ sẽ tự tải lại khi bạn dùng lần tới."},
    {"Personal file — review before removing. Moves to Trash by default.",
     "Tệp cá nhân — hãy kiểm tra kỹ trước khi xóa. Mặc định đưa vào Thùng rác."},
    {"Identical content (SHA-256 verified). Original copy is kept.",
     "Nội dung giống hệt (đã kiểm chứng SHA-256). Bản gốc luôn được giữ lại."},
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
     "Xóa toàn bộ app và dữ liệu trên trình giả lập này qua simctl erase. Thiết bị giả lập vẫn được giữ lại."},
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
     "Xóa các bản Cellar cũ và cache tải về qua brew cleanup --prune=all. Không thể hoàn tác."},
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
     "Dữ liệu tạm hoặc cache Codex. Hãy kiểm tra trước khi xóa."},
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
    {"Downloaded within the last 7 days.",
     "Tải về trong vòng 7 ngày gần đây."},
    {"Cached Hugging Face weights. Tools re-download on next use.",
     "Bộ weights Hugging Face lưu đệm. Công cụ sẽ tải lại khi cần."},
    {"Prunes unused images, containers and build cache, then trims the disk image. Volumes are kept.",
     "Dọn image không dùng, container đã dừng và build cache rồi thu gọn ảnh đĩa. Dữ liệu volume được giữ nguyên."},
    {"Prunes unused images, stopped containers and build cache in OrbStack. Volumes are kept. OrbStack must be running.",
     "Dọn image không dùng, container đã dừng và build cache trong OrbStack. Volume được giữ nguyên. Cần mở sẵn OrbStack."},
    {"Matched by app name only. Review before removing.",
     "Khớp theo tên ứng dụng. Hãy kiểm tra kỹ trước khi xóa."},
    {"The name extends the app's bundle ID. It may belong to a different product. Review before removing.",
     "Tên này mở rộng từ bundle ID của ứng dụng, có thể thuộc một sản phẩm khác. Hãy kiểm tra trước khi xóa."},
    {"The startup disk root is too broad to scan.",
     "Thư mục gốc ổ khởi động quá rộng để quét."},
    {"Your home folder is too broad to scan. Pick a folder inside it.",
     "Thư mục cá nhân quá rộng để quét. Hãy chọn một thư mục con bên trong."},
    {"This folder contains your home folder.",
     "Thư mục này chứa thư mục cá nhân của bạn."},
    {"Folders inside an app bundle cannot be a scan root.",
     "Không thể chọn thư mục bên trong gói ứng dụng làm thư mục quét."},
    {"This folder does not exist.",
     "Thư mục này không tồn tại."},
    {"Pick a folder, not a file.",
     "Hãy chọn một thư mục, không phải tệp."},
    {"No Trash can be used for this item. Nothing was moved; choose permanent deletion to remove it.",
     "Không có Thùng rác nào dùng được cho mục này. Chưa có gì bị di chuyển; hãy chọn xóa vĩnh viễn để xóa mục này."},
    {"Cancelled before it started; nothing was removed.",
     "Đã hủy trước khi bắt đầu; chưa có gì bị xóa."},
};

// The engines name the Linux temporary folder and the freedesktop Trash in their phases.
constexpr Translation phaseTable[] = {
    {"Starting…", "Đang bắt đầu…"},
    {"Done", "Hoàn tất"},
    {"Scanning folders", "Đang quét thư mục"},
    {"Measuring artifacts", "Đang đo artifact"},
    {"Checking package caches", "Đang kiểm tra cache gói"},
    {"Scanning DerivedData", "Đang quét DerivedData"},
    {"Scanning iOS DeviceSupport", "Đang quét iOS DeviceSupport"},
    {"Scanning Xcode Archives", "Đang quét Xcode Archives"},
    {"Scanning CoreDevice caches", "Đang quét cache CoreDevice"},
    {"Checking unavailable simulators", "Đang kiểm tra trình giả lập cũ"},
    {"Checking simulator device data", "Đang kiểm tra dữ liệu trình giả lập"},
    {"Checking simulator runtimes", "Đang kiểm tra simulator runtime"},
    {"Scanning /private/tmp", "Đang quét /private/tmp"},
    {"Scanning Orca workspaces", "Đang quét workspace Orca"},
    {"Scanning Orca build artifacts", "Đang quét build artifact trong Orca"},
    {"Scanning Antigravity history", "Đang quét lịch sử Antigravity"},
    {"Scanning Codex data", "Đang quét dữ liệu Codex"},
    {"Scanning Claude Code history", "Đang quét lịch sử Claude Code"},
    {"Scanning ~/Library/Caches", "Đang quét ~/Library/Caches"},
    {"Scanning ~/.Trash", "Đang quét ~/.Trash"},
    {"Scanning ~/Library/Logs", "Đang quét ~/Library/Logs"},
    {"Scanning ~/Library/Logs/DiagnosticReports", "Đang quét DiagnosticReports"},
    {"Scanning ~/Downloads", "Đang quét ~/Downloads"},
    {"Measuring installers", "Đang đo bộ cài"},
    {"Scanning personal files", "Đang quét tệp cá nhân"},
    {"Comparing duplicate candidates", "Đang so sánh tệp trùng lặp"},
    {"Scanning Ollama models", "Đang quét mô hình Ollama"},
    {"Scanning LM Studio models", "Đang quét mô hình LM Studio"},
    {"Scanning Hugging Face cache", "Đang quét cache Hugging Face"},
    {"Locating container disk images", "Đang tìm ảnh đĩa container"},
    {"Measured container disk images", "Đã đo ảnh đĩa container"},
    {"Scanning /tmp", "Đang quét /tmp"},
    {"Scanning ~/.local/share/Trash", "Đang quét ~/.local/share/Trash"},
};

QString composed(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

template <size_t N>
QHash<QString, QString> buildTable(const Translation (&rows)[N])
{
    QHash<QString, QString> table;
    table.reserve(qsizetype(N));
    for (const auto& row : rows)
        table.insert(composed(QString::fromUtf8(row.english)), QString::fromUtf8(row.vietnamese));
    return table;
}

const QHash<QString, QString>& exactNotes()
{
    static const QHash<QString, QString> table = buildTable(noteTable);
    return table;
}

const QHash<QString, QString>& exactPhases()
{
    static const QHash<QString, QString> table = buildTable(phaseTable);
    return table;
}

std::optional<QString> lookup(const QHash<QString, QString>& table, const QString& text)
{
    const auto found = table.constFind(composed(text));
    if (found == table.constEnd())
        return std::nullopt;
    return *found;
}

QString removingAll(QString text, const QString& sentence)
{
    return text.remove(sentence);
}

std::optional<QString> containerPruneNote(const QString& text)
{
    static const QString opening = QStringLiteral("Prunes unused images, stopped containers and build cache in ");
    static const QString volumesKept = QStringLiteral(". Volumes are kept.");
    if (!text.startsWith(opening))
        return std::nullopt;
    const qsizetype end = text.indexOf(volumesKept, opening.size());
    if (end < 0)
        return std::nullopt;
    return QStringLiteral("Dọn image không dùng, container đã dừng và build cache trong ") +
           text.mid(opening.size(), end - opening.size()) + QStringLiteral(". Volume được giữ nguyên.");
}

// A sentence ending that follows a name the text begins with ("<tool> is running; ...").
std::optional<QString> replacedEnding(const QString& text, const QString& ending, const QString& vietnamese)
{
    if (!text.endsWith(ending))
        return std::nullopt;
    return removingAll(text, ending) + vietnamese;
}

std::optional<QString> retentionNote(const QString& text)
{
    if (!text.startsWith(QLatin1String("Prunes ")) || !text.contains(QLatin1String(" days while keeping ")))
        return std::nullopt;
    QString result = text;
    result.replace(QStringLiteral("Prunes "), QStringLiteral("Xóa dữ liệu cũ quá "));
    result.replace(QStringLiteral(" days while keeping "), QStringLiteral(" ngày và vẫn giữ "));
    result.replace(QStringLiteral(" intact."), QStringLiteral("."));
    return result;
}

std::optional<QString> oldLogsNote(const QString& text)
{
    static const QString ending = QStringLiteral(" logs and temporary cache.");
    if (!text.startsWith(QLatin1String("Old ")) || !text.endsWith(ending))
        return std::nullopt;
    return QStringLiteral("Nhật ký cũ và bộ nhớ đệm tạm của ") + removingAll(text.mid(4), ending) + QLatin1Char('.');
}

// "<opening><value><ending>" with the value kept as it is between the Vietnamese opening and ending.
std::optional<QString> framedValue(const QString& text, const QString& opening, const QString& ending,
                                   const QString& viOpening, const QString& viEnding)
{
    if (!text.startsWith(opening) || !text.endsWith(ending) || text.size() <= opening.size() + ending.size())
        return std::nullopt;
    return viOpening + text.mid(opening.size(), text.size() - opening.size() - ending.size()) + viEnding;
}

// Outcome texts of a stopped tool and of a volume without a usable Trash.
std::optional<QString> cancelOrTrashNote(const QString& text)
{
    if (auto note = framedValue(text, QStringLiteral("Cancelled: "), QStringLiteral(" was stopped before it finished."),
                                QStringLiteral("Đã hủy: "), QStringLiteral(" đã bị dừng trước khi chạy xong.")))
        return note;
    return framedValue(text, QStringLiteral("The volume at "),
                       QStringLiteral(" has no Trash you can use. Nothing was moved; choose permanent deletion to remove it."),
                       QStringLiteral("Ổ đĩa tại "),
                       QStringLiteral(" không có Thùng rác nào dùng được. Chưa có gì bị di chuyển; hãy chọn xóa vĩnh viễn "
                                      "để xóa mục này."));
}

std::optional<QString> vietnameseNote(const QString& text)
{
    if (auto exact = lookup(exactNotes(), text))
        return exact;
    if (auto note = containerPruneNote(text))
        return note;
    if (auto note = replacedEnding(text, QStringLiteral(" holds system or app data and cannot be a scan root."),
                                   QStringLiteral(" chứa dữ liệu hệ thống hoặc ứng dụng nên không thể chọn làm thư mục quét.")))
        return note;
    if (text.startsWith(QLatin1String("Required by ")))
        return QStringLiteral("Đang được dùng bởi ") + text.mid(12);
    if (auto note = replacedEnding(text, QStringLiteral(" is running; quit it before pruning session data."),
                                   QStringLiteral(" đang chạy; hãy thoát trước khi dọn dữ liệu phiên.")))
        return note;
    if (auto note = replacedEnding(text, QStringLiteral(" is running; quit it before removing session data."),
                                   QStringLiteral(" đang chạy; hãy thoát trước khi xóa dữ liệu phiên.")))
        return note;
    if (auto note = retentionNote(text))
        return note;
    if (auto note = cancelOrTrashNote(text))
        return note;
    return oldLogsNote(text);
}

std::optional<QString> retentionSubtitle(const QString& text, AppLanguage language, const std::optional<FileURL>& home)
{
    static const QString separator = QStringLiteral(" · ");
    const qsizetype split = text.indexOf(separator);
    if (!text.startsWith(QLatin1String("Keeps ")) || split < 0)
        return std::nullopt;
    QString head = text.left(split);
    QString tail = text.mid(split + separator.size());
    if (home && tail.startsWith(QLatin1Char('/')))
        tail = ScanPathFormatter::compact(FileURL::fromPath(tail), *home);
    if (language == AppLanguage::vietnamese) {
        head.replace(QStringLiteral("Keeps "), QStringLiteral("Giữ "));
        head.replace(QStringLiteral(" recent across "), QStringLiteral(" phiên gần đây trên "));
        head.replace(QStringLiteral(" projects"), QStringLiteral(" dự án"));
        head.replace(QStringLiteral(" recent"), QStringLiteral(" phiên gần đây"));
    }
    return head + separator + tail;
}

QString vietnameseSubtitle(const QString& text)
{
    static const QHash<QString, QString> exact = {
        {QStringLiteral("Physical size of Docker.raw. The reclaimable part depends on unused images and build cache."),
         QStringLiteral("Dung lượng vật lý của Docker.raw. Phần thu hồi phụ thuộc vào image và build cache không dùng.")},
        {QStringLiteral("Physical size of OrbStack data.img. Prunes unused images and build cache via the orbstack "
                        "context."),
         QStringLiteral("Dung lượng vật lý của OrbStack data.img. Dọn image và build cache không dùng qua context "
                        "orbstack.")},
        {QStringLiteral("Old Cellar versions, download cache & temp files (brew cleanup --prune=all)"),
         QStringLiteral("Các bản Cellar cũ, cache tải về & tệp tạm (brew cleanup --prune=all)")},
    };
    if (const auto found = exact.constFind(text); found != exact.constEnd())
        return *found;
    if (!text.startsWith(QLatin1String("Physical size of Colima disk image (")))
        return text;
    QString result = text;
    result.replace(QStringLiteral("Physical size of Colima disk image"), QStringLiteral("Dung lượng vật lý ảnh đĩa Colima"));
    result.replace(QStringLiteral(" context). Prunes unused images and build cache."),
                   QStringLiteral("). Dọn image và build cache không dùng."));
    return result;
}

} // namespace

namespace CoreMessageLocalizer {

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
    if (auto exact = lookup(exactPhases(), phase))
        return *exact;
    if (phase.startsWith(QLatin1String("Measuring ")))
        return QStringLiteral("Đang đo ") + phase.mid(10);
    // The Trash phase names wherever the user's data folder puts the Trash.
    if (phase.startsWith(QLatin1String("Scanning ~/")) || phase.startsWith(QLatin1String("Scanning /")))
        return QStringLiteral("Đang quét ") + phase.mid(9);
    return phase;
}

QString subtitle(const QString& text, AppLanguage language, const std::optional<FileURL>& home)
{
    if (auto retention = retentionSubtitle(text, language, home))
        return *retention;
    if (language != AppLanguage::vietnamese)
        return text;
    return vietnameseSubtitle(text);
}

} // namespace CoreMessageLocalizer
