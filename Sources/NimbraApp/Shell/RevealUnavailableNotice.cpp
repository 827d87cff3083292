/*
 * Words a notice that names the folder holding an item, and shows it in a box that does not block
 * the caller.
 */
#include "NimbraApp/Shell/RevealUnavailableNotice.h"

#include <QApplication>
#include <QMessageBox>

RevealUnavailableNotice RevealUnavailableNotice::texts(const FileURL& item, AppLanguage language)
{
    // For /home/a/b.txt this is /home/a.
    const QString folder = item.deletingLastComponent().path();
    return {
        language.text(QStringLiteral("No file manager could show this item."),
                      QStringLiteral("Không có trình quản lý tệp nào hiển thị được mục này.")),
        language.text(QStringLiteral("Open its folder yourself: ") + folder,
                      QStringLiteral("Hãy tự mở thư mục chứa mục này: ") + folder),
    };
}

void RevealUnavailableNotice::show(const RevealUnavailableNotice& notice)
{
    // Allocated on the heap because open() returns at once, while the box is still showing;
    // WA_DeleteOnClose then frees it.
    auto* box = new QMessageBox(QApplication::activeWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_QuitOnClose, false);
    box->setIcon(QMessageBox::Information);
    box->setWindowTitle(QStringLiteral("Korvane"));
    box->setText(notice.message);
    box->setInformativeText(notice.informativeText);
    box->setStandardButtons(QMessageBox::Ok);
    box->open();
}
