#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QObject>
#include <QString>

class AppDelegate;
class QAction;
class QMainWindow;
class QMenu;

// The main window's menu bar as Linux desktops lay it out: File (Close Window, Quit) and Help
// ("Check for Updates…", About). There is no New command. Texts follow the interface language; the
// update command is enabled only while the updater can check. Owned by the window; the delegate
// outlives it.
class MainMenu : public QObject {
    Q_OBJECT
public:
    MainMenu(QMainWindow& window, AppDelegate& delegate);

    [[nodiscard]] QAction* checkForUpdatesAction() const { return checkForUpdates_; }
    [[nodiscard]] QAction* aboutAction() const { return about_; }
    [[nodiscard]] QMenu* fileMenu() const { return fileMenu_; }
    [[nodiscard]] QMenu* helpMenu() const { return helpMenu_; }

    // The About box's text: the program's whole name, what it does, its version and its build
    // (each line left out when the build does not say it).
    [[nodiscard]] static QString aboutText(const QString& shortVersion, const QString& buildNumber, AppLanguage language);

private:
    void retitle();
    void refreshUpdateState();
    void showAbout();

    QMainWindow& window_;
    AppDelegate& delegate_;
    QMenu* fileMenu_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QAction* about_ = nullptr;
    QAction* checkForUpdates_ = nullptr;
    QAction* quit_ = nullptr;
    QAction* closeWindow_ = nullptr;
};
