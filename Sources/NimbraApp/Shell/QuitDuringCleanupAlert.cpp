/*
 * Supplies the wording of the quit warning in one language, and shows a given wording in a
 * blocking box that turns the clicked button into an answer.
 */
#include "NimbraApp/Shell/QuitDuringCleanupAlert.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

QuitDuringCleanupAlert QuitDuringCleanupAlert::texts(AppLanguage language)
{
    // The strings fill the struct by position, so they must keep the order of its fields; a
    // swapped pair would still compile.
    return {
        language.text(QStringLiteral("Cleanup is still running"), QStringLiteral("Quá trình dọn dẹp đang chạy")),
        language.text(QStringLiteral("Quitting now can leave a cleanup half finished. Keep Korvane open until it completes."),
                      QStringLiteral("Thoát lúc này có thể khiến quá trình dọn dẹp bị dở dang. Hãy giữ Korvane mở cho đến "
                                     "khi hoàn tất.")),
        language.text(QStringLiteral("Keep Running"), QStringLiteral("Tiếp tục chạy")),
        language.text(QStringLiteral("Quit Anyway"), QStringLiteral("Vẫn thoát")),
    };
}

QuitDuringCleanupAlert::Answer QuitDuringCleanupAlert::runModal(const QuitDuringCleanupAlert& alert)
{
    QMessageBox box(QApplication::activeWindow());
    // Keeps the closing of this box from counting as the last window closing, which would set off
    // the quit path again.
    box.setAttribute(Qt::WA_QuitOnClose, false);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QStringLiteral("Korvane"));
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
    QPushButton* keep = box.addButton(alert.keepRunningButton, QMessageBox::RejectRole);
    QPushButton* quit = box.addButton(alert.quitAnywayButton, QMessageBox::DestructiveRole);
    box.setDefaultButton(keep);
    // Escape and the title bar's close button now count as a click on the keep button.
    box.setEscapeButton(keep);
    box.exec();
    // Only an explicit click on the quit button quits; every other outcome keeps the program
    // running.
    return box.clickedButton() == quit ? Answer::quitAnyway : Answer::keepRunning;
}
