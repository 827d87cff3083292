#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QDBusConnection>
#include <QString>
#include <QUrl>

#include <functional>

// Shows one item selected in the desktop's file manager through the freedesktop file-manager bus
// interface; when no file manager answers (or there is no session bus) the item's folder is handed
// to the desktop's handler for folders instead, and when that fails too `onUnavailable` is told, so
// the user hears of it. Call on the GUI thread; it returns at once and the fallbacks run later on
// that thread.
class FileManagerReveal {
public:
    static inline const QString defaultService = QStringLiteral("org.freedesktop.FileManager1");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/FileManager1");
    static inline const QString interfaceName = QStringLiteral("org.freedesktop.FileManager1");

    // True when a handler took the folder.
    using FolderOpener = std::function<bool(const QUrl& folder)>;
    using Unavailable = std::function<void(const FileURL& item)>;

    static void reveal(const FileURL& item, FolderOpener openFolder = openWithDesktop, Unavailable onUnavailable = {},
                       QDBusConnection bus = QDBusConnection::sessionBus(), const QString& service = defaultService);

    // The file URI of the exact path bytes; names that are not UTF-8 stay percent-encoded (a QUrl
    // would turn them into replacement characters).
    static QString fileURI(const FileURL& item);
    static bool openWithDesktop(const QUrl& folder);
};
