#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// Names of entries directly inside the system temporary folder that are never removed: sockets,
// locks and the working files of system services, the privileged uninstall runner and other users'
// sessions. The temporary-files cleaner also uses it so that blocked names are never offered.
namespace TemporaryFileRules {

// Compared with the composed, lower-cased name, in this order.
[[nodiscard]] const QStringList& blockedPrefixes();
[[nodiscard]] const QSet<QString>& blockedExactNames();
[[nodiscard]] const QSet<QString>& blockedExtensions();

// True for the empty name, any name beginning with ".", and names matching the tables above.
[[nodiscard]] bool isBlockedName(const QString& name);

} // namespace TemporaryFileRules
