/*
 * Asks the file manager over D-Bus to show an item, and opens the item's folder if that call
 * fails. The answer is awaited by a watcher object, so reveal returns without blocking on it.
 */
#include "NimbraApp/Platform/FileManagerReveal.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>

namespace {

// Long enough for a file manager that the bus starts on demand.
constexpr int showItemsTimeoutMs = 10000;

} // namespace

QString FileManagerReveal::fileURI(const FileURL& item)
{
    const QByteArray bytes(item.native().data(), qsizetype(item.native().size()));
    return QString::fromLatin1("file://" + bytes.toPercentEncoding("/"));
}

bool FileManagerReveal::openWithDesktop(const QUrl& folder)
{
    return QDesktopServices::openUrl(folder);
}

void FileManagerReveal::reveal(const FileURL& item, FolderOpener openFolder, Unavailable onUnavailable, QDBusConnection bus,
                               const QString& service)
{
    const QUrl folder = QUrl::fromLocalFile(item.deletingLastComponent().path());
    // Holds copies, because it may run after reveal has returned and its reference arguments are
    // gone.
    const auto openFolderInstead = [item, folder, openFolder = std::move(openFolder), onUnavailable = std::move(onUnavailable)] {
        if (!openFolder(folder) && onUnavailable)
            onUnavailable(item);
    };
    if (!bus.isConnected()) {
        openFolderInstead();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, interfaceName, QStringLiteral("ShowItems"));
    call << QStringList{fileURI(item)} << QString();
    // A timeout counts as an error too, so a silent file manager leads to the folder being opened.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, showItemsTimeoutMs), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, openFolderInstead] {
        if (watcher->isError())
            openFolderInstead();
        watcher->deleteLater();
    });
}
