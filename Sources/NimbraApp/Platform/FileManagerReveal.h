#pragma once

#include "NimbraCore/Models/FileURL.h"

#include <QDBusConnection>
#include <QString>
#include <QUrl>

#include <functional>

// Shows one item selected in the desktop's file manager through the freedesktop file-manager bus
// interface; when no file manager answers (or there is no session bus) the item's folder is opened
// instead. Call on the GUI thread; it returns at once and the fallback runs later on that thread.
class FileManagerReveal {
public:
    static inline const QString defaultService = QStringLiteral("org.freedesktop.FileManager1");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/FileManager1");
    static inline const QString interfaceName = QStringLiteral("org.freedesktop.FileManager1");

    using FolderOpener = std::function<void(const QUrl& folder)>;

    static void reveal(const FileURL& item, FolderOpener openFolder = openWithDesktop,
                       QDBusConnection bus = QDBusConnection::sessionBus(), const QString& service = defaultService);

    // The file URI of the exact path bytes; names that are not UTF-8 stay percent-encoded (a QUrl
    // would turn them into replacement characters).
    static QString fileURI(const FileURL& item);
    static void openWithDesktop(const QUrl& folder);
};
