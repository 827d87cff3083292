#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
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
    // One removal a log records: the version that was removed (empty when the log gives none that
    // is a version), the architecture the log names (empty when none) and the day of the latest
    // removal of that version and architecture, as the log writes it in local time (null when it
    // gives none). dpkg's log names "all" for an architecture-independent package, apt's names the
    // native architecture.
    struct Removal {
        QString version;
        QString architecture;
        QDate day;

        friend bool operator==(const Removal&, const Removal&) = default;
    };
    // Package names (without architecture, lower case) to their removals, each version and
    // architecture once.
    using Removals = QHash<QString, QList<Removal>>;

    explicit DpkgHistory(FileURL systemRoot);

    // The packages the logs record as removed or purged, with the versions removed, whatever
    // happened to them afterwards: the caller compares with what is installed now. A log that
    // cannot be read or decompressed adds "Cannot read <path>: <reason>"; missing logs are no
    // warning.
    [[nodiscard]] Removals removals(QStringList& warnings) const;
    // The names of removals().
    [[nodiscard]] QSet<QString> removedPackages(QStringList& warnings) const;

    // The removals of dpkg's "remove" and "purge" actions in a log text, dated by their lines.
    static void addDpkgLogRemovals(const QByteArray& text, Removals& removed);
    // The removals of the "Remove:" and "Purge:" lines of apt's history text, dated by the
    // Start-Date of their entry.
    static void addAptHistoryRemovals(const QByteArray& text, Removals& removed);
    // Adds one removal, or makes the day of the one recorded for the same version and
    // architecture the later of the two.
    static void addRemoval(const Removal& removal, QList<Removal>& removals);
    // The day of the package's latest removal; null when no log gives one.
    [[nodiscard]] static QDate lastRemovalDay(const QList<Removal>& removals);
    // The contents of a gzip stream, at most maxBytes; none when it is not one, is damaged or is larger.
    [[nodiscard]] static std::optional<QByteArray> gunzip(const QByteArray& compressed, qint64 maxBytes);

private:
    FileURL systemRoot_;
};
