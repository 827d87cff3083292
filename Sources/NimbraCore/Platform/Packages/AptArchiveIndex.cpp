#include "NimbraCore/Platform/Packages/AptArchiveIndex.h"

#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"
#include "NimbraCore/Platform/Packages/PackageListReader.h"
#include "NimbraCore/Platform/Files/Errors/UnreadableText.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

constexpr qint64 releaseSizeLimit = qint64(16) << 20;
constexpr qsizetype keyBlockBytes = qsizetype(64) << 10;

QByteArray fieldValue(const QByteArray& text, const QByteArray& name)
{
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed();
    }
    return {};
}

struct ListName {
    std::string releasePrefix; // the list's name up to the Release file's own name
    QString component;
};

// "host_debian_dists_bookworm_main_binary-amd64_Packages": the Release file is
// "host_debian_dists_bookworm_InRelease" and the component "main". A suite may itself hold "_"
// (it stands for "/"), so every split after "_dists_" is tried by the caller.
std::vector<ListName> candidateNames(const std::string& name)
{
    std::vector<ListName> candidates;
    const size_t suffix = name.rfind("_Packages");
    const size_t dists = name.find("_dists_");
    if (dists == std::string::npos) {
        candidates.push_back({name.substr(0, suffix + 1), {}});
        return candidates;
    }
    const size_t binary = name.rfind("_binary-", suffix);
    for (size_t cut = name.find('_', dists + 7); cut != std::string::npos && cut < binary; cut = name.find('_', cut + 1)) {
        QString component = QString::fromStdString(name.substr(cut + 1, binary - cut - 1));
        component.replace(QLatin1Char('_'), QLatin1Char('/'));
        candidates.push_back({name.substr(0, cut + 1), component});
    }
    return candidates;
}

// The Packages lists of apt's lists folder, in name order, plain or lz4-compressed.
std::vector<std::string> packageListNames(const FileURL& listsFolder)
{
    std::vector<std::string> names;
    if (FolderNames::listSorted(listsFolder, names) != 0)
        return {};
    std::erase_if(names, [](const std::string& name) { return !name.ends_with("_Packages") && !name.ends_with("_Packages.lz4"); });
    return names;
}

bool isBlankListLine(QByteArrayView line)
{
    // Most lines start with a field's name: only the others need a closer look.
    return line.isEmpty() || (static_cast<unsigned char>(line.front()) <= ' ' && line.trimmed().isEmpty());
}

// A field's value when the line is that field ("Package: vim"), trimmed.
std::optional<QByteArrayView> fieldOfLine(QByteArrayView line, QByteArrayView field)
{
    if (line.size() <= field.size() || line.front() != field.front() || line[field.size()] != ':' || !line.startsWith(field))
        return std::nullopt;
    return line.sliced(field.size() + 1).trimmed();
}

// Whether every line of the list was read; lines are visited as they come.
template <class Visit>
bool readListLines(const FileURL& file, int* error, Visit&& visit)
{
    PackageListReader reader(file);
    for (QByteArrayView run = reader.next(); !run.isEmpty(); run = reader.next())
        PackageListReader::forEachLine(run, visit);
    if (error)
        *error = reader.error();
    return reader.error() == 0;
}

// The synopses of the wanted packages that are neither known nor found yet, first stanza first.
class SynopsisLines {
public:
    SynopsisLines(const QSet<QString>& wanted, const QHash<QString, QString>& known, QHash<QString, QString>& found)
        : wanted_(wanted), known_(known), found_(found)
    {
    }

    void operator()(QByteArrayView line)
    {
        if (const auto name = fieldOfLine(line, "Package")) {
            package_ = QString::fromUtf8(*name);
            if (!wanted_.contains(package_) || known_.contains(package_) || found_.contains(package_))
                package_.clear();
        } else if (!package_.isEmpty() && line.startsWith("Description:")) {
            if (const QString synopsis = QString::fromUtf8(line.sliced(12)).simplified(); !synopsis.isEmpty())
                found_.insert(package_, synopsis);
            package_.clear();
        } else if (isBlankListLine(line)) {
            package_.clear();
        }
    }

private:
    const QSet<QString>& wanted_;
    const QHash<QString, QString>& known_;
    QHash<QString, QString>& found_;
    QString package_; // of the stanza, while it is a wanted one not yet described
};

} // namespace

// Adds one list's stanzas to the index as they are read, and takes them back when the list turns
// out unreadable at its end, so that a list counts whole or not at all.
class AptArchiveIndex::Adding {
public:
    Adding(AptArchiveIndex& index, const QString& origin, const Names* packages = nullptr)
        : index_(index), packages_(packages), list_(index.listOrigins_.size()), firstEntry_(index.entries_.size())
    {
        int found = int(index.origins_.indexOf(origin));
        if (found < 0) {
            found = int(index.origins_.size());
            index.origins_.append(origin);
            newOrigin_ = true;
        }
        index.listOrigins_.push_back(found);
    }

    void operator()(QByteArrayView line)
    {
        if (isBlankListLine(line))
            commit();
        else if (const auto name = fieldOfLine(line, "Package"))
            package_.assign(name->data(), size_t(name->size()));
        else if (const auto version = fieldOfLine(line, "Version"))
            version_.assign(version->data(), size_t(version->size()));
    }

    void commit()
    {
        if (!package_.empty() && !version_.empty() && (!packages_ || packages_->contains(package_))) {
            const qsizetype size = qsizetype(package_.size() + 1 + version_.size());
            char* key = index_.keyRoom(size);
            std::memcpy(key, package_.data(), package_.size());
            key[package_.size()] = '\n';
            std::memcpy(key + package_.size() + 1, version_.data(), version_.size());
            index_.keyBlockUsed_ += size;
            index_.entries_.push_back({qHash(QByteArrayView(key, size)), key, quint32(size), quint32(list_)});
        }
        package_.clear();
        version_.clear();
    }

    void undo()
    {
        index_.entries_.resize(firstEntry_);
        index_.listOrigins_.pop_back();
        if (newOrigin_)
            index_.origins_.removeLast();
    }

private:
    AptArchiveIndex& index_;
    const Names* packages_; // the only ones kept, when given
    size_t list_;
    size_t firstEntry_;
    bool newOrigin_ = false;
    std::string package_; // of the stanza being read; reused from stanza to stanza
    std::string version_;
};

AptArchiveIndex AptArchiveIndex::read(const FileURL& listsFolder, QStringList* warnings, const QSet<QString>* packages)
{
    std::optional<Names> wanted;
    if (packages) {
        wanted.emplace();
        for (const QString& package : *packages)
            wanted->insert(package.toStdString());
    }
    AptArchiveIndex index;
    for (const std::string& name : packageListNames(listsFolder))
        index.addList(listsFolder, name, warnings, wanted ? &*wanted : nullptr);
    index.settle();
    return index;
}

void AptArchiveIndex::addList(const FileURL& folder, const std::string& name, QStringList* warnings, const Names* packages)
{
    std::optional<QString> label;
    for (const ListName& candidate : candidateNames(name)) {
        for (const char* release : {"InRelease", "Release"}) {
            if (const auto text = BoundedFileReader::read(folder.appendingNative(candidate.releasePrefix + release), releaseSizeLimit)) {
                label = archiveLabel(*text, candidate.component);
                break;
            }
        }
        if (label)
            break;
    }
    if (!label)
        return;
    const FileURL list = folder.appendingNative(name);
    if (!packages)
        reserveFor(list);
    Adding adding(*this, *label, packages);
    int error = 0;
    if (!readListLines(list, &error, adding)) {
        adding.undo();
        if (warnings)
            warnings->append(UnreadableText::cannotRead(list, error));
        return;
    }
    adding.commit();
}

std::optional<QString> AptArchiveIndex::archiveLabel(const QByteArray& release, const QString& component)
{
    const QByteArray origin = fieldValue(release, "Origin");
    QByteArray suite = fieldValue(release, "Codename");
    if (suite.isEmpty())
        suite = fieldValue(release, "Suite");
    if (origin.isEmpty())
        return std::nullopt;
    QString label = QString::fromUtf8(origin);
    if (!suite.isEmpty())
        label += QLatin1Char(' ') + QString::fromUtf8(suite);
    if (!component.isEmpty())
        label += QLatin1Char('/') + component;
    return label;
}

void AptArchiveIndex::addPackages(const QByteArray& packages, const QString& origin)
{
    Adding adding(*this, origin);
    PackageListReader::forEachLine(packages, adding);
    adding.commit();
    settle();
}

QHash<QString, QString> AptArchiveIndex::synopses(const FileURL& listsFolder, const QSet<QString>& packages)
{
    QHash<QString, QString> found;
    for (const std::string& name : packageListNames(listsFolder)) {
        if (found.size() == packages.size())
            break;
        QHash<QString, QString> listed;
        if (readListLines(listsFolder.appendingNative(name), nullptr, SynopsisLines(packages, found, listed)))
            found.insert(listed);
    }
    return found;
}

void AptArchiveIndex::addSynopses(const QByteArray& packages, const QSet<QString>& wanted, QHash<QString, QString>& found)
{
    PackageListReader::forEachLine(packages, SynopsisLines(wanted, found, found));
}

void AptArchiveIndex::settle()
{
    // At most half full, so that a search ends after a probe or two.
    slots_.assign(std::bit_ceil(std::max<size_t>(16, entries_.size() * 2)), noEntry);
    for (quint32 index = 0; index < quint32(entries_.size()); ++index) {
        const Entry& entry = entries_[index];
        const quint32 slot = slotOf(entry.hash, QByteArrayView(entry.key, entry.size));
        // The first list holding a version names its archive.
        if (slots_[slot] == noEntry)
            slots_[slot] = index;
    }
}

// The slot of the key's entry, or the free slot where it would go.
quint32 AptArchiveIndex::slotOf(size_t hash, QByteArrayView key) const
{
    const size_t mask = slots_.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const quint32 index = slots_[slot];
        if (index == noEntry)
            return quint32(slot);
        const Entry& entry = entries_[index];
        if (entry.hash == hash && QByteArrayView(entry.key, entry.size) == key)
            return quint32(slot);
    }
}

std::optional<QString> AptArchiveIndex::origin(const QString& package, const QString& version) const
{
    if (slots_.empty())
        return std::nullopt;
    const QByteArray wanted = package.toUtf8() + '\n' + version.toUtf8();
    const quint32 index = slots_[slotOf(qHash(QByteArrayView(wanted)), wanted)];
    if (index == noEntry)
        return std::nullopt;
    return origins_.at(listOrigins_.at(entries_[index].list));
}

// Room for the versions a list of that size may hold, reserved beforehand: the array then never
// moves while the list is read, and the room no version takes is never touched.
void AptArchiveIndex::reserveFor(const FileURL& list)
{
    struct stat st {};
    if (::stat(list.c_str(), &st) != 0 || st.st_size <= 0)
        return;
    // A stanza takes some 800 bytes of text, some 300 once compressed; half that leaves a margin.
    const qint64 perStanza = list.path().endsWith(QLatin1String(".lz4")) ? 150 : 400;
    const qint64 stanzas = std::min<qint64>(st.st_size, PackageListReader::listSizeLimit) / perStanza;
    entries_.reserve(entries_.size() + size_t(stanzas));
}

char* AptArchiveIndex::keyRoom(qsizetype size)
{
    if (keyBlocks_.empty() || keyBlockSize_ - keyBlockUsed_ < size) {
        keyBlockSize_ = std::max(keyBlockBytes, size);
        keyBlocks_.push_back(std::make_unique_for_overwrite<char[]>(size_t(keyBlockSize_)));
        keyBlockUsed_ = 0;
    }
    return keyBlocks_.back().get() + keyBlockUsed_;
}
