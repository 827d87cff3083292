#pragma once

#include "NimbraCore/Platform/Processes/ProcessRunner.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Packages/DpkgHistory.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <stop_token>
#include <vector>

// The package archives apt keeps in its cache below a system root (var/cache/apt/archives,
// "<name>_<version>_<architecture>.deb", the version's ":" written "%3a"), the files such an
// archive installs (its md5sums member lists them all), its short description, and the contents
// of a few small files of it, all read by dpkg-deb. Nothing of an archive is written to disk or
// run. dpkg forgets the file list of a package removed without configuration files; its archive
// may still be in the cache and tell what it installed and what the application was called.
//
// The folder is listed once, when the reader is made; afterwards the reader is immutable and only
// runs the tool, so any thread may use it (the readers block: call them from a worker thread).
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
    // The streamer reads files out of an archive (dataFiles); none reads none.
    AptCachedArchiveReader(const FileURL& systemRoot, ProcessRunFunction runner, ProcessStreamFunction streamer = {});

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

    // The first line of the archive's Description; none when it has none, or when dpkg-deb is
    // missing (silently), stopped, or fails on the archive (with the same warning as filePaths).
    [[nodiscard]] std::optional<QString> synopsis(const FileURL& archive, std::stop_token stop, QStringList& warnings) const;
    // The contents of the chosen files of the archive ("usr/share/applications/x.desktop", as
    // filePaths gives them), each of at most maxFileBytes, by path: dpkg-deb unpacks the archive's
    // files into a pipe, never to disk, and is stopped as soon as all of them were read. A chosen
    // path the archive holds as a link, or not at all, is missing. None when dpkg-deb is missing
    // (silently), stopped, or fails on the archive (with the same warning as filePaths).
    [[nodiscard]] std::optional<QHash<QString, QByteArray>> dataFiles(const FileURL& archive, const QStringList& paths,
                                                                      std::stop_token stop, QStringList& warnings) const;

    [[nodiscard]] const std::vector<Archive>& archives() const { return archives_; }

    // An archive's file name read as its package, version and architecture; none for any other name.
    [[nodiscard]] static std::optional<Archive> parseArchiveName(QStringView fileName);
    // dpkg-deb by its fixed path printing the archive's md5sums member, answering in English.
    [[nodiscard]] static ProcessRunOptions md5sumsCommand(const FileURL& archive);
    // The paths of an md5sums text: "<32 hex digits>  <path>" a line; other lines are left out.
    [[nodiscard]] static QStringList parseMd5sums(QStringView text);
    // dpkg-deb printing the archive's Description field, answering in English.
    [[nodiscard]] static ProcessRunOptions synopsisCommand(const FileURL& archive);
    // dpkg-deb writing the archive's files as one tar stream to its output, answering in English.
    [[nodiscard]] static ProcessRunOptions fileTreeCommand(const FileURL& archive);

    static constexpr std::int64_t dataFileLimit = 64 * 1024;

private:
    // Runs dpkg-deb through the runner; none (with a warning where something went wrong) when it
    // could not, or when it failed other than by lacking the member.
    [[nodiscard]] std::optional<ProcessOutput> runTool(const ProcessRunOptions& options, const FileURL& archive,
                                                       std::stop_token stop, QStringList& warnings) const;

    ProcessRunFunction runner_;
    ProcessStreamFunction streamer_;
    std::vector<Archive> archives_; // in name order
};
