/*
 * Supplies the shared borders, size texts and capsule looks as plain functions that keep no state.
 * Callers pass in what varies, such as the contrast flag, the language or whether a tab is active,
 * and get a finished value back. Nothing notifies them later, so a view has to ask again when one
 * of those inputs changes.
 */
#include "NimbraApp/Views/Uninstaller/UninstallerLook.h"

#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"

namespace UninstallerLook {

// Reads the environment anew on each call, so painting code that calls it follows a contrast
// change at its next repaint.
bool increasedContrast(const QWidget* widget) { return DesignEnvironment::of(widget).accessibility.increaseContrast; }

QColor borderColor(bool increased) { return increased ? ThemeSurface::borderStrong() : ThemeSurface::border(); }

qreal borderWidth(bool increased) { return increased ? 1.5 : 1.0; }

QString sizeText(std::int64_t bytes, AppLanguage language) { return byteText(bytes, language); }

QString appSizeText(std::int64_t bytes, AppSizesState sizes, AppLanguage language)
{
    // Only the measured state reaches the formatter below. In the other two states the byte count
    // is ignored, so a zero or partial count is not shown as a real size.
    switch (sizes) {
    case AppSizesState::measured: break;
    case AppSizesState::counting: return language.text(QStringLiteral("Counting…"), QStringLiteral("Đang tính…"));
    case AppSizesState::failed: return language.text(QStringLiteral("Not counted"), QStringLiteral("Chưa tính được"));
    }
    return sizeText(bytes, language);
}

// Takes the same state as appSizeText, so the note and the size column agree. The empty result for
// measured means there is nothing to wait for.
QString sizesPendingNote(AppSizesState sizes, AppLanguage language)
{
    switch (sizes) {
    case AppSizesState::measured: break;
    case AppSizesState::counting:
        return language.text(QStringLiteral("Counting the apps' sizes. Uninstalling can start once they are in."),
                             QStringLiteral("Đang tính dung lượng ứng dụng. Có thể gỡ khi đã tính xong."));
    case AppSizesState::failed:
        return language.text(QStringLiteral("The apps' sizes could not be counted. Refresh the list to count them again."),
                             QStringLiteral("Không tính được dung lượng ứng dụng. Hãy làm mới danh sách để tính lại."));
    }
    return {};
}

CapsuleLabel::Look runningBadge(bool large)
{
    // The border width is not set here, so it keeps the default of CapsuleLabel::Look.
    CapsuleLabel::Look look;
    look.font = large ? AppFont::font(AppFont::TextStyle::caption2, QFont::DemiBold) : AppFont::fontOfSize(9, QFont::DemiBold);
    look.text = ThemeSurface::safeText();
    look.fill = ThemeSurface::safeSoft();
    look.border = ThemeSurface::safeBorder();
    look.horizontalPadding = large ? 7 : 5;
    look.verticalPadding = large ? 2 : 1;
    return look;
}

CapsuleLabel::Look tag()
{
    CapsuleLabel::Look look;
    look.font = AppFont::fontOfSize(9, QFont::DemiBold);
    look.text = ThemeSurface::secondaryText();
    look.fill = ThemeSurface::rowHover();
    look.border = Qt::transparent;
    look.horizontalPadding = 5;
    look.verticalPadding = 1;
    return look;
}

// Only the colours depend on `active`; font and padding are the same in both looks.
// UninstallerTabButton relies on this when it measures the badge with the inactive look and paints
// it with the current one, so a difference in font or padding would break its layout.
CapsuleLabel::Look countBadge(bool active)
{
    CapsuleLabel::Look look;
    look.font = AppFont::font(AppFont::TextStyle::caption2, QFont::DemiBold);
    look.text = active ? ThemeSurface::accentText() : ThemeSurface::secondaryText();
    look.fill = active ? ThemeSurface::accentSoft() : ThemeSurface::rowHover();
    look.border = Qt::transparent;
    look.horizontalPadding = 6;
    look.verticalPadding = 1;
    return look;
}

CapsuleLabel::Look metadataChip(const QString& symbol, bool increased)
{
    CapsuleLabel::Look look;
    look.font = AppFont::font(AppFont::TextStyle::caption2, QFont::Medium);
    look.text = ThemeSurface::primaryText();
    look.fill = ThemeSurface::cardSubtleFill();
    // Contrast changes the colour alone: the width stays 1 here, where borderWidth would give 1.5.
    look.border = borderColor(increased);
    look.borderWidth = 1;
    look.horizontalPadding = 8;
    look.verticalPadding = 4;
    look.symbol = symbol;
    return look;
}

} // namespace UninstallerLook
