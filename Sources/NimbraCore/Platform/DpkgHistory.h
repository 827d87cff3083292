#pragma once

#include "NimbraCore/Models/FileURL.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The package history the system keeps below a root: dpkg's log (/var/log/dpkg.log and its rotated
// copies, plain or gzip-compressed) and apt's (/var/log/apt/history.log and its rotations). dpkg
// forgets a removed package that had no configuration files, so these logs are the only record
// that it was ever there. Only reads; stateless; any thread.
class DpkgHistory {
public:
    explicit DpkgHistory(FileURL systemRoot);

    // The packages (names without architecture, lower case) the logs record as removed or purged,
    // whatever happened to them afterwards: the caller compares with what is installed now. A log
    // that cannot be read or decompressed adds "Cannot read <path>: <reason>"; missing logs are
    // no warning.
    [[nodiscard]] QSet<QString> removedPackages(QStringList& warnings) const;

    // The packages of dpkg's "remove" and "purge" actions in a log text.
    static void addDpkgLogRemovals(const QByteArray& text, QSet<QString>& removed);
    // The packages of the "Remove:" and "Purge:" lines of apt's history text.
    static void addAptHistoryRemovals(const QByteArray& text, QSet<QString>& removed);
    // The contents of a gzip stream, at most maxBytes; none when it is not one, is damaged or is larger.
    [[nodiscard]] static std::optional<QByteArray> gunzip(const QByteArray& compressed, qint64 maxBytes);

private:
    FileURL systemRoot_;
};
