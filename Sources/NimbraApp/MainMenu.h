#pragma once

#include <QObject>

class AppDelegate;
class QAction;
class QMainWindow;
class QMenu;

// The main window's menu bar: the program menu (About, "Check for Updates…", Quit) and the File
// menu, which has no New command. Texts follow the interface language; the update command is
// enabled only while the updater can check. Owned by the window; the delegate outlives it.
class MainMenu : public QObject {
    Q_OBJECT
public:
    MainMenu(QMainWindow& window, AppDelegate& delegate);

    [[nodiscard]] QAction* checkForUpdatesAction() const { return checkForUpdates_; }
    [[nodiscard]] QMenu* fileMenu() const { return fileMenu_; }

private:
    void retitle();
    void refreshUpdateState();
    void showAbout();

    QMainWindow& window_;
    AppDelegate& delegate_;
    QMenu* appMenu_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QAction* about_ = nullptr;
    QAction* checkForUpdates_ = nullptr;
    QAction* quit_ = nullptr;
    QAction* closeWindow_ = nullptr;
};
