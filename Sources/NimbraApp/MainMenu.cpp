#include "NimbraApp/MainMenu.h"

#include "NimbraApp/AppDelegate.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>

MainMenu::MainMenu(QMainWindow& window, AppDelegate& delegate) : QObject(&window), window_(window), delegate_(delegate)
{
    QMenuBar* bar = window.menuBar();
    appMenu_ = bar->addMenu(QString());
    about_ = appMenu_->addAction(QString(), this, &MainMenu::showAbout);
    checkForUpdates_ = appMenu_->addAction(QString());
    checkForUpdates_->setObjectName(QStringLiteral("check-for-updates"));
    connect(checkForUpdates_, &QAction::triggered, this, [this] {
        if (AppUpdater* updater = delegate_.updater())
            updater->checkForUpdates();
    });
    appMenu_->addSeparator();
    quit_ = appMenu_->addAction(QString(), &delegate_, &AppDelegate::terminate);
    quit_->setShortcut(QKeySequence::Quit);
    quit_->setMenuRole(QAction::QuitRole);

    fileMenu_ = bar->addMenu(QString());
    closeWindow_ = fileMenu_->addAction(QString(), &window_, &QWidget::close);
    closeWindow_->setShortcut(QKeySequence::Close);

    connect(&delegate_.localization(), &AppLocalization::languageChanged, this, &MainMenu::retitle);
    if (AppUpdater* updater = delegate_.updater())
        connect(updater, &AppUpdater::canCheckForUpdatesChanged, this, &MainMenu::refreshUpdateState);
    retitle();
    refreshUpdateState();
}

void MainMenu::retitle()
{
    const AppLanguage language = delegate_.localization().language();
    appMenu_->setTitle(QStringLiteral("Korvane"));
    about_->setText(language.text(QStringLiteral("About Korvane"), QStringLiteral("Giới thiệu Korvane")));
    checkForUpdates_->setText(language.text(QStringLiteral("Check for Updates…"), QStringLiteral("Kiểm tra cập nhật…")));
    quit_->setText(language.text(QStringLiteral("Quit Korvane"), QStringLiteral("Thoát Korvane")));
    fileMenu_->setTitle(language.text(QStringLiteral("File"), QStringLiteral("Tệp")));
    closeWindow_->setText(language.text(QStringLiteral("Close Window"), QStringLiteral("Đóng cửa sổ")));
}

void MainMenu::refreshUpdateState()
{
    const AppUpdater* updater = delegate_.updater();
    checkForUpdates_->setEnabled(updater != nullptr && updater->canCheckForUpdates());
}

void MainMenu::showAbout()
{
    const AppUpdater* updater = delegate_.updater();
    const QString version = updater ? updater->currentVersion() : QString();
    QMessageBox::about(&window_, QStringLiteral("Korvane"),
                       QStringLiteral("Korvane") + (version.isEmpty() ? QString() : QStringLiteral(" ") + version));
}
