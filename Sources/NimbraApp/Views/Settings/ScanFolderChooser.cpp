#include "NimbraApp/Views/Settings/ScanFolderChooser.h"

#include <QAbstractItemView>
#include <QFileDialog>

namespace ScanFolderChooser {

Choose live()
{
    return [](QWidget* parent, const Request& request) -> std::optional<std::vector<FileURL>> {
        QFileDialog dialog(parent, request.message);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        // Qt's own dialog, because the platform dialogs choose only one folder at a time.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setLabelText(QFileDialog::Accept, request.confirmTitle);
        dialog.setWindowModality(Qt::ApplicationModal);
        if (!request.startFolder.isEmpty())
            dialog.setDirectory(request.startFolder.path());
        // The dialog's two views of the folder's entries (not its sidebar of places).
        for (const char* name : {"listView", "treeView"})
            if (auto* view = dialog.findChild<QAbstractItemView*>(QLatin1String(name)))
                view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        std::vector<FileURL> folders;
        for (const QString& path : dialog.selectedFiles())
            folders.push_back(FileURL::fromPath(path));
        return folders;
    };
}

} // namespace ScanFolderChooser
