#pragma once

#include "NimbraCore/Models/FileURL.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Which archive offers which package version, from apt's downloaded lists (plain or lz4-compressed
// Packages files and their Release files). An immutable value once read; any thread.
class AptArchiveIndex {
public:
    // Every Packages list of the folder, in name order. A list or Release file that cannot be
    // read or decompressed is left out and adds a warning; a missing folder gives an empty index.
    [[nodiscard]] static AptArchiveIndex read(const FileURL& listsFolder, QStringList* warnings = nullptr);

    // "<Origin> <Codename>/<component>" (Suite when there is no Codename; no component for a flat
    // archive) of the first list holding exactly this version; none when no list does, as for a
    // package installed from a file.
    [[nodiscard]] std::optional<QString> origin(const QString& package, const QString& version) const;
    [[nodiscard]] bool isEmpty() const { return entries_.isEmpty(); }

    // The first line of the Description of each of the packages (names as dpkg writes them) that
    // a Packages list of the folder describes, from the first list in name order that does;
    // packages no list describes are missing. A list that cannot be read is passed over.
    [[nodiscard]] static QHash<QString, QString> synopses(const FileURL& listsFolder, const QSet<QString>& packages);
    // Adds to found the synopses of the wanted packages a Packages text describes and found lacks.
    static void addSynopses(const QByteArray& packages, const QSet<QString>& wanted, QHash<QString, QString>& found);

    // The label of a list file from its Release file's fields; none without an Origin.
    [[nodiscard]] static std::optional<QString> archiveLabel(const QByteArray& release, const QString& component);
    // Adds the name and version of every stanza of a Packages text, labelled with the origin.
    void addPackages(const QByteArray& packages, const QString& origin);

private:
    void addList(const FileURL& folder, const std::string& name, QStringList* warnings);

    QStringList origins_;
    QHash<QByteArray, int> entries_; // "<name>\n<version>" to an index of origins_
};
