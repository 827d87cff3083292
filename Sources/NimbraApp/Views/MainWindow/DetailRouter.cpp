#include "NimbraApp/Views/MainWindow/DetailRouter.h"

#include "NimbraApp/ViewModels/AppLocalization.h"
#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/CategoryPalette.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/MainWindow/UnavailableScreen.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QString screenName(const SidebarItem& item, AppLanguage language)
{
    switch (item.itemCase()) {
    case SidebarItem::Case::overview:
        return language.text(QStringLiteral("Overview"), QStringLiteral("Tổng quan"));
    case SidebarItem::Case::settings:
        return language.text(QStringLiteral("Settings"), QStringLiteral("Cài đặt"));
    case SidebarItem::Case::category:
        break;
    }
    return CategoryPalette::title(*item.kind(), language);
}

// Stands in for the cleanup sheet while it is not part of this build: it says so and can only be
// closed, so nothing is removed from here.
QWidget* unavailableSheet(AppLanguage language, const std::function<void()>& dismiss)
{
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("unavailable-sheet"));
    sheet->setMinimumWidth(420);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(14);
    auto* text = new QLabel(language.text(QStringLiteral("The cleanup sheet is not available in this build."),
                                          QStringLiteral("Bảng dọn dẹp chưa có trong bản dựng này.")));
    text->setFont(AppFont::font(AppFont::TextStyle::body));
    text->setWordWrap(true);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, ThemeSurface::primaryText());
    text->setPalette(palette);
    layout->addWidget(text);
    auto* close = new GlassPillButton(language.text(QStringLiteral("Close"), QStringLiteral("Đóng")));
    close->setObjectName(QStringLiteral("unavailable-sheet-close"));
    QObject::connect(close, &QAbstractButton::clicked, sheet, [dismiss] { dismiss(); });
    layout->addWidget(close, 0, Qt::AlignRight);
    return sheet;
}

} // namespace

QWidget* DetailRouter::makeScreen(const std::optional<SidebarItem>& selection, const MainWindowEnvironment& environment,
                                  const Navigation&)
{
    const SidebarItem item = SidebarItem::resolved(selection);
    // The overview dashboard, the category screen, the uninstaller and the settings screen are made
    // here once they are part of the build.
    return new UnavailableScreen([item](AppLanguage language) { return screenName(item, language); },
                                 *environment.localization);
}

QWidget* DetailRouter::makeBannerStack(const MainWindowEnvironment&, const std::function<void()>&) { return nullptr; }

QWidget* DetailRouter::makeCleanupSheet(const CleanupSheetMode&, const MainWindowEnvironment& environment,
                                        const std::function<void()>& dismiss)
{
    return unavailableSheet(environment.localization->language(), dismiss);
}
