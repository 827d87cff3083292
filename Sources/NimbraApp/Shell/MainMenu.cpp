/*
 * Builds both menus once with empty titles, then fills in the wording and the enabled state
 * through two refresh functions that signals run again later. A language change leads to retitle,
 * a change in the updater's readiness to refreshUpdateState, and the constructor calls both once
 * so that the bar is right before any signal arrives. Language and updater are read from the
 * delegate each time and not kept here.
 */
#include "NimbraApp/Shell/MainMenu.h"

#include "NimbraApp/Shell/AppBrandIcon.h"
#include "NimbraApp/Shell/AppDelegate.h"
#include "NimbraApp/BuildInfo.h"

#include <QAbstractButton>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>

// The window is the QObject parent, so the menu object is deleted with it, and the connections
// that have this object as receiver or context end at that point.
MainMenu::MainMenu(QMainWindow& window, AppDelegate& delegate) : QObject(&window), window_(window), delegate_(delegate)
{
    QMenuBar* bar = window.menuBar();
    fileMenu_ = bar->addMenu(QString());
    closeWindow_ = fileMenu_->addAction(QString(), &window_, &QWidget::close);
    closeWindow_->setShortcut(QKeySequence::Close);
    fileMenu_->addSeparator();
    // Quitting goes through the delegate and not straight to QApplication::quit, so terminate can
    // still decide what happens.
    quit_ = fileMenu_->addAction(QString(), &delegate_, &AppDelegate::terminate);
    quit_->setShortcut(QKeySequence::Quit);
    quit_->setMenuRole(QAction::QuitRole);

    helpMenu_ = bar->addMenu(QString());
    checkForUpdates_ = helpMenu_->addAction(QString());
    checkForUpdates_->setObjectName(QStringLiteral("check-for-updates"));
    // The updater is looked up at each click because the delegate may have none; the click then
    // does nothing.
    connect(checkForUpdates_, &QAction::triggered, this, [this] {
        if (AppUpdater* updater = delegate_.updater())
            updater->checkForUpdates();
    });
    helpMenu_->addSeparator();
    about_ = helpMenu_->addAction(QString(), this, &MainMenu::showAbout);
    about_->setMenuRole(QAction::AboutRole);

    connect(&delegate_.localization(), &AppLocalization::languageChanged, this, &MainMenu::retitle);
    // Without an updater there is no signal to follow, and refreshUpdateState below leaves the
    // command disabled.
    if (AppUpdater* updater = delegate_.updater())
        connect(updater, &AppUpdater::canCheckForUpdatesChanged, this, &MainMenu::refreshUpdateState);
    retitle();
    refreshUpdateState();
}

void MainMenu::retitle()
{
    const AppLanguage language = delegate_.localization().language();
    fileMenu_->setTitle(language.text(QStringLiteral("&File"), QStringLiteral("&Tệp")));
    closeWindow_->setText(language.text(QStringLiteral("Close Window"), QStringLiteral("Đóng cửa sổ")));
    quit_->setText(language.text(QStringLiteral("Quit Korvane"), QStringLiteral("Thoát Korvane")));
    helpMenu_->setTitle(language.text(QStringLiteral("&Help"), QStringLiteral("Trợ &giúp")));
    checkForUpdates_->setText(language.text(QStringLiteral("Check for Updates…"), QStringLiteral("Kiểm tra cập nhật…")));
    about_->setText(language.text(QStringLiteral("About Korvane"), QStringLiteral("Giới thiệu Korvane")));
}

void MainMenu::refreshUpdateState()
{
    const AppUpdater* updater = delegate_.updater();
    checkForUpdates_->setEnabled(updater != nullptr && updater->canCheckForUpdates());
}

QString MainMenu::aboutText(const QString& shortVersion, const QString& buildNumber, AppLanguage language)
{
    QStringList lines;
    lines << QStringLiteral("<p><b>Korvane</b></p>");
    lines << QStringLiteral("<p>")
                 + language.text(QStringLiteral("Finds disk space you can reclaim and removes only what you choose."),
                                 QStringLiteral("Tìm dung lượng ổ đĩa có thể thu hồi và chỉ xóa những gì bạn chọn."))
                 + QStringLiteral("</p>");
    // Facts are gathered apart so that the line break stands only between two of them. With
    // version "1.2" and a blank build the paragraph holds just "Version 1.2"; with both blank
    // there is no paragraph at all.
    QStringList facts;
    // The value is escaped because the result is shown as rich text, where a "<" or "&" in it
    // would be read as markup.
    if (!shortVersion.trimmed().isEmpty())
        facts << language.text(QStringLiteral("Version "), QStringLiteral("Phiên bản ")) + shortVersion.trimmed().toHtmlEscaped();
    if (!buildNumber.trimmed().isEmpty())
        facts << language.text(QStringLiteral("Build "), QStringLiteral("Bản dựng ")) + buildNumber.trimmed().toHtmlEscaped();
    if (!facts.isEmpty())
        lines << QStringLiteral("<p>") + facts.join(QStringLiteral("<br>")) + QStringLiteral("</p>");
    return lines.join(QString());
}

void MainMenu::showAbout()
{
    const AppLanguage language = delegate_.localization().language();
    // The box lives on the stack, which works because exec() returns only after it is dismissed.
    // The language is read once above, so an open box keeps the wording it started with.
    QMessageBox box(&window_);
    box.setWindowTitle(language.text(QStringLiteral("About Korvane"), QStringLiteral("Giới thiệu Korvane")));
    box.setTextFormat(Qt::RichText);
    box.setText(aboutText(QString::fromUtf8(BuildInfo::shortVersion), QString::fromUtf8(BuildInfo::buildNumber), language));
    if (const auto& icon = AppBrandIcon::icon())
        box.setIconPixmap(icon->pixmap(64, 64));
    box.setStandardButtons(QMessageBox::Close);
    // button() finds the Close button only after setStandardButtons has created it, so this order
    // matters; the text set here replaces Qt's own label.
    box.button(QMessageBox::Close)->setText(language.text(QStringLiteral("Close"), QStringLiteral("Đóng")));
    box.exec();
}
