/*
 * Builds the main window through NimbraApplication::makeMainWindow and checks what a user would
 * see in it: size, title, menus, language and selected screen. A DelegateFixture supplies the
 * delegate whose visibility, localization and showOverview drive the window. The menu and the view
 * are found as children of the window, so the tests also depend on that parentage. The About text
 * is checked apart, since aboutText needs no window.
 */
#include "AppDelegateTestSupport.h"
#include "NimbraApp/Shell/MainMenu.h"
#include "NimbraApp/Shell/NimbraApplication.h"
#include "NimbraApp/Views/MainWindow/MainWindowView.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace {

// Gives the texts in menu order and leaves separators out, so a comparison covers the order of
// commands but not their grouping.
QStringList commandsOf(const QMenu* menu)
{
    QStringList commands;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            commands << action->text();
    return commands;
}

} // namespace

TEST(MainWindowScene, WindowOpensAtTheDefaultSizeWithLinuxMenus)
{
    DelegateFixture fixture;
    auto delegate = fixture.make();
    delegate->mainWindowVisibility().setIsVisible(true);
    std::unique_ptr<QMainWindow> window(NimbraApplication::makeMainWindow(*delegate, nullptr));
    EXPECT_EQ(window->size(), QSize(1180, 760));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Korvane"));

    const auto* menu = window->findChild<MainMenu*>();
    ASSERT_TRUE(menu);
    QAction* update = menu->checkForUpdatesAction();
    EXPECT_EQ(update->text(), QStringLiteral("Check for Updates…"));
    EXPECT_FALSE(update->isEnabled()) << "updates are not configured in this build";
    // File holds Quit and Help holds the update check and About, as Linux desktops lay them out;
    // there is no New command and no menu named after the program.
    EXPECT_EQ(commandsOf(menu->fileMenu()), (QStringList{QStringLiteral("Close Window"), QStringLiteral("Quit Korvane")}));
    EXPECT_EQ(commandsOf(menu->helpMenu()), (QStringList{QStringLiteral("Check for Updates…"), QStringLiteral("About Korvane")}));
    QStringList titles;
    for (const QAction* action : window->menuBar()->actions())
        titles << action->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("&File"), QStringLiteral("&Help")}));

    // The language changes while the window is open. The same action pointer is read again, so the
    // existing actions must be given new texts rather than be replaced.
    delegate->localization().setLanguage(AppLanguage::vietnamese);
    EXPECT_EQ(update->text(), QStringLiteral("Kiểm tra cập nhật…"));
    EXPECT_EQ(commandsOf(menu->fileMenu()), (QStringList{QStringLiteral("Đóng cửa sổ"), QStringLiteral("Thoát Korvane")}));
    EXPECT_EQ(menu->aboutAction()->text(), QStringLiteral("Giới thiệu Korvane"));
    // Only the language part of the locale name is compared, so "vi_VN" passes as "vi".
    EXPECT_EQ(window->centralWidget()->locale().name().left(2), QStringLiteral("vi"));
}

TEST(MainWindowScene, ShowOverviewRaisesTheWindowOnItsOverview)
{
    DelegateFixture fixture;
    auto delegate = fixture.make();
    delegate->mainWindowVisibility().setIsVisible(true);
    QMainWindow* window = NimbraApplication::makeMainWindow(*delegate, nullptr);
    // The delegate reaches open windows through the fixture's desktop. Once the window is listed
    // there, showOverview can reuse it, and the opened count stays 0.
    fixture.desktop.windows.emplace_back(window);
    window->show();
    auto* view = window->findChild<MainWindowView*>();
    ASSERT_TRUE(view);
    // Settings and the minimized state both differ from the expected result, so neither check
    // below can pass unless showOverview acts.
    view->setSelection(SidebarItem::settings());
    window->showMinimized();

    delegate->showOverview();
    EXPECT_EQ(view->selection(), SidebarItem::overview()) << "not the screen shown last";
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(fixture.desktop.opened, 0) << "the open window is reused";
}

TEST(MainWindowScene, AboutBoxShowsTheWholeNameTheVersionAndTheBuild)
{
    const QString english = MainMenu::aboutText(QStringLiteral("0.1.0"), QStringLiteral("57"), AppLanguage::english);
    // The name is matched with its bold tags and the version with its line break, because the text
    // is rich text and both figures belong on lines of their own.
    EXPECT_TRUE(english.contains(QStringLiteral("<b>Korvane</b>")));
    EXPECT_TRUE(english.contains(QStringLiteral("Version 0.1.0<br>Build 57")));
    const QString vietnamese = MainMenu::aboutText(QStringLiteral("0.1.0"), QStringLiteral("57"), AppLanguage::vietnamese);
    EXPECT_TRUE(vietnamese.contains(QStringLiteral("Phiên bản 0.1.0<br>Bản dựng 57")));
    EXPECT_FALSE(vietnamese.contains(QStringLiteral("Version")));
    // A build that sets neither says nothing of them rather than printing empty figures.
    EXPECT_FALSE(MainMenu::aboutText(QString(), QString(), AppLanguage::english).contains(QStringLiteral("Version")));
}
