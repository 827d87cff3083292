/*
 * Builds the main window around a fixture delegate and checks what the user meets: its size, title
 * and menus, and the way back to the overview. Both tests make the delegate, mark the window
 * visible and let NimbraApplication build the window, whose menu or view is then found among its
 * children. Later changes go through the delegate, and the widgets must follow.
 */
#include "AppDelegateTestSupport.h"
#include "NimbraApp/MainMenu.h"
#include "NimbraApp/NimbraApplication.h"
#include "NimbraApp/Views/MainWindow/MainWindowView.h"

#include <QMainWindow>
#include <QMenu>

#include <gtest/gtest.h>

TEST(MainWindowScene, WindowOpensAtTheDefaultSizeWithAMenuThatHasNoNewCommand)
{
    DelegateFixture fixture;
    auto delegate = fixture.make();
    delegate->mainWindowVisibility().setIsVisible(true);
    // The pointer owns the window and, declared after the delegate the window was built from,
    // destroys it first.
    std::unique_ptr<QMainWindow> window(NimbraApplication::makeMainWindow(*delegate, nullptr));
    EXPECT_EQ(window->size(), QSize(1180, 760));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Korvane"));

    const auto* menu = window->findChild<MainMenu*>();
    ASSERT_TRUE(menu);
    QAction* update = menu->checkForUpdatesAction();
    EXPECT_EQ(update->text(), QStringLiteral("Check for Updates…"));
    EXPECT_FALSE(update->isEnabled()) << "updates are not configured in this build";
    QStringList fileCommands;
    for (const QAction* action : menu->fileMenu()->actions())
        fileCommands << action->text();
    EXPECT_EQ(fileCommands, QStringList{QStringLiteral("Close Window")});

    // The same action is read again after the switch, so the open window must change its texts
    // without being rebuilt.
    delegate->localization().setLanguage(AppLanguage::vietnamese);
    EXPECT_EQ(update->text(), QStringLiteral("Kiểm tra cập nhật…"));
    EXPECT_EQ(window->centralWidget()->locale().name().left(2), QStringLiteral("vi"));
}

TEST(MainWindowScene, ShowOverviewRaisesTheWindowOnItsOverview)
{
    DelegateFixture fixture;
    auto delegate = fixture.make();
    delegate->mainWindowVisibility().setIsVisible(true);
    QMainWindow* window = NimbraApplication::makeMainWindow(*delegate, nullptr);
    fixture.desktop.windows.emplace_back(window);
    window->show();
    auto* view = window->findChild<MainWindowView*>();
    ASSERT_TRUE(view);
    // Another screen and a minimised window make sure that the state checked below comes from
    // showOverview.
    view->setSelection(SidebarItem::settings());
    window->showMinimized();

    delegate->showOverview();
    EXPECT_EQ(view->selection(), SidebarItem::overview()) << "not the screen shown last";
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(fixture.desktop.opened, 0) << "the open window is reused";
}
