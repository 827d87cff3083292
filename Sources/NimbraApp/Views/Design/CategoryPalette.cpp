#include "NimbraApp/Views/Design/CategoryPalette.h"

#include <array>

namespace CategoryPalette {
namespace {

constexpr std::array<Entry, 14> englishEntries = {{
    {"Project Artifacts", "Artifacts", "folder.badge.gearshape", 0x007AFF},
    {"Xcode & Simulators", "Xcode", "hammer", 0xF59E0B},
    {"Package Managers", "Packages", "shippingbox", 0x10B981},
    {"AI Models", "AI Models", "sparkles", 0xDB2777},
    {"AI Agents & Workspaces", "AI Agents", "terminal", 0x9333EA},
    {"App Caches", "App Caches", "archivebox", 0xF43F5E},
    {"App Logs", "Logs", "doc.text", 0x14B8A6},
    {"Temporary Files", "Temp Files", "folder.badge.minus", 0x0891B2},
    {"Old Installers", "Installers", "opticaldiscdrive", 0xEA580C},
    {"Large & Old Files", "Large Files", "doc.badge.clock", 0xD97706},
    {"Duplicate Files", "Duplicates", "doc.on.doc", 0x8B5CF6},
    {"Trash", "Trash", "trash", 0x64748B},
    {"Docker & Containers", "Containers", "cube.box", 0x0EA5E9},
    {"Applications", "Apps", "square.grid.2x2", 0x6366F1},
}};

constexpr std::array<const char*, 14> vietnameseTitles = {
    "Tệp dựng dự án", "Xcode & Giả lập", "Trình quản lý gói", "Mô hình AI", "Dữ liệu tác nhân AI",
    "Bộ đệm ứng dụng", "Nhật ký ứng dụng", "Tệp tạm hệ thống", "Bộ cài cũ", "Tệp lớn & cũ",
    "Tệp trùng lặp", "Thùng rác", "Docker & vùng chứa", "Ứng dụng",
};

constexpr std::array<const char*, 14> vietnameseShortTitles = {
    "Tệp dựng", "Xcode", "Gói cài", "Mô hình AI", "Tác nhân AI", "Bộ đệm", "Nhật ký",
    "Tệp tạm", "Bộ cài", "Tệp lớn", "Tệp trùng", "Thùng rác", "Vùng chứa", "Ứng dụng",
};

std::size_t paletteRow(CleanupCategoryKind kind) { return static_cast<std::size_t>(sortIndex(kind)); }

} // namespace

const Entry& entry(CleanupCategoryKind kind) { return englishEntries.at(paletteRow(kind)); }

QString title(CleanupCategoryKind kind, AppLanguage language)
{
    if (language == AppLanguage::vietnamese)
        return QString::fromUtf8(vietnameseTitles.at(paletteRow(kind)));
    return QString::fromUtf8(entry(kind).title);
}

QString shortTitle(CleanupCategoryKind kind, AppLanguage language)
{
    if (language == AppLanguage::vietnamese)
        return QString::fromUtf8(vietnameseShortTitles.at(paletteRow(kind)));
    return QString::fromUtf8(entry(kind).shortTitle);
}

QColor color(CleanupCategoryKind kind)
{
    const std::uint32_t hex = entry(kind).hex;
    return QColor::fromRgbF(((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0, 1.0);
}

} // namespace CategoryPalette
