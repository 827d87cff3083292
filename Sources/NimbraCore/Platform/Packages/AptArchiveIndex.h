#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

// Which archive offers which package version, from apt's downloaded lists (plain or lz4-compressed
// Packages files and their Release files), read as they stream past (PackageListReader) since the lists
// run to tens of megabytes of text. An immutable value once read; any thread. Moved, not copied:
// its keys lie in blocks of its own.
class AptArchiveIndex {
public:
    // Every Packages list of the folder, in name order. A list or Release file that cannot be
    // read or decompressed to its end is left out whole and adds a warning; a missing folder gives
    // an empty index. With packages, only their versions are kept (names as the lists write them,
    // without architecture): the lists are read all the same, and the index is a small fraction.
    [[nodiscard]] static AptArchiveIndex read(const FileURL& listsFolder, QStringList* warnings = nullptr,
                                              const QSet<QString>* packages = nullptr);

    // "<Origin> <Codename>/<component>" (Suite when there is no Codename; no component for a flat
    // archive) of the first list holding exactly this version; none when no list does, as for a
    // package installed from a file.
    [[nodiscard]] std::optional<QString> origin(const QString& package, const QString& version) const;
    [[nodiscard]] bool isEmpty() const { return entries_.empty(); }

    // The first line of the Description of each of the packages (names as dpkg writes them) that
    // a Packages list of the folder describes, from the first list in name order that does;
    // packages no list describes are missing. A list that cannot be read to its end is passed over.
    [[nodiscard]] static QHash<QString, QString> synopses(const FileURL& listsFolder, const QSet<QString>& packages);
    // Adds to found the synopses of the wanted packages a Packages text describes and found lacks.
    static void addSynopses(const QByteArray& packages, const QSet<QString>& wanted, QHash<QString, QString>& found);

    // The label of a list file from its Release file's fields; none without an Origin.
    [[nodiscard]] static std::optional<QString> archiveLabel(const QByteArray& release, const QString& component);
    // Adds the name and version of every stanza of a Packages text, labelled with the origin.
    void addPackages(const QByteArray& packages, const QString& origin);

private:
    class Adding;
    struct Entry {
        size_t hash; // of the key, compared first
        const char* key; // "<name>\n<version>", in keyBlocks_
        quint32 size;
        quint32 list; // an index of listOrigins_
    };
    static constexpr quint32 noEntry = ~quint32(0);

    using Names = std::unordered_set<std::string>;

    void addList(const FileURL& folder, const std::string& name, QStringList* warnings, const Names* packages);
    void reserveFor(const FileURL& list);
    // Room for a key of that size, at the free end of the last block.
    char* keyRoom(qsizetype size);
    // Makes every entry found, the first one of each key.
    void settle();
    [[nodiscard]] quint32 slotOf(size_t hash, QByteArrayView key) const;

    QStringList origins_;
    std::vector<int> listOrigins_; // an index of origins_ per list added, in the order added
    // A list holds tens of thousands of versions: their keys are packed in blocks that never move
    // and found through one open table, as one allocation per version cost more than the reading.
    std::vector<std::unique_ptr<char[]>> keyBlocks_;
    qsizetype keyBlockUsed_ = 0;
    qsizetype keyBlockSize_ = 0;
    std::vector<Entry> entries_; // in the order read, a key again in a later list included
    std::vector<quint32> slots_; // indexes of entries_ by hash, noEntry where free
};
