#pragma once

#include "NimbraCore/Infrastructure/ProcessRunner.h"
#include "NimbraCore/Models/FileURL.h"
#include "NimbraCore/Platform/DpkgHistory.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <stop_token>
#include <vector>

// The package archives apt keeps in its cache below a system root (var/cache/apt/archives,
// "<name>_<version>_<architecture>.deb", the version's ":" written "%3a"), and the files such an
// archive installs: its md5sums member, read by dpkg-deb, lists them all. Nothing of an archive is
// unpacked or run. dpkg forgets the file list of a package removed without configuration files;
// its archive may still be in the cache and tell what it installed.
//
// The folder is listed once, when the reader is made; afterwards the reader is immutable and only
// runs the tool, so any thread may use it (filePaths blocks: call it from a worker thread).
class AptCachedArchiveReader {
public:
    // One archive of the cache, as its file name tells (the version with its ":").
    struct Archive {
        QString package;
        QString version;
        QString architecture;
        FileURL url;
    };

    // Lists the cache folder below the system root; a missing or unreadable folder holds nothing.
    AptCachedArchiveReader(const FileURL& systemRoot, ProcessRunFunction runner);

    // The archive of the package in one of the removed versions, the newest of them first and, of
    // one version, one of an architecture a removal names first; none when the cache holds no
    // regular file of any of them.
    [[nodiscard]] std::optional<FileURL> archiveOf(const QString& package,
                                                   const QList<DpkgHistory::Removal>& removals) const;
    // The paths of the files the archive installs, as its md5sums member lists them ("usr/bin/x",
    // no leading "/"). Empty for an archive without that member; none when dpkg-deb is missing
    // (silently), stopped, or fails on the archive: that adds "Cannot read <path>: <reason>".
    [[nodiscard]] std::optional<QStringList> filePaths(const FileURL& archive, std::stop_token stop,
                                                       QStringList& warnings) const;

    [[nodiscard]] const std::vector<Archive>& archives() const { return archives_; }

    // An archive's file name read as its package, version and architecture; none for any other name.
    [[nodiscard]] static std::optional<Archive> parseArchiveName(QStringView fileName);
    // dpkg-deb by its fixed path printing the archive's md5sums member, answering in English.
    [[nodiscard]] static ProcessRunOptions md5sumsCommand(const FileURL& archive);
    // The paths of an md5sums text: "<32 hex digits>  <path>" a line; other lines are left out.
    [[nodiscard]] static QStringList parseMd5sums(QStringView text);

private:
    ProcessRunFunction runner_;
    std::vector<Archive> archives_; // in name order
};
