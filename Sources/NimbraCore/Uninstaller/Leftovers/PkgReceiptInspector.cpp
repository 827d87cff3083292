/*
 * Works out which items below /etc come from a Debian package, using dpkg's status, file lists and
 * conffiles. A question first fetches the owner table, then under mutex_ compares the status
 * file's stamp with the one the caches belong to and drops them when it differs. discoverPaths and
 * packageConfigItems share one path: packageNamed finds the record, configEntries goes through its
 * conffiles, and resolveOwnedEntry turns a conffile into the item it belongs to. The caches either
 * point into the owner table's data or hold what DpkgDatabase read here.
 */
#include "NimbraCore/Uninstaller/Leftovers/PkgReceiptInspector.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Platform/Places/SystemLocations.h"
#include "NimbraCore/Models/Applications/AppLeftoverItem.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <sys/stat.h>

namespace {

// 4 × 2^20 = 4,194,304 bytes, the bound for reading one .conffiles file. The cast makes the shift
// a 64-bit one.
constexpr qint64 conffilesSizeLimit = qint64(4) << 20;

} // namespace

// database_ is built from the member systemRoot_, since the parameter has been moved from by then.
// This relies on systemRoot_ being declared before database_ in the class.
PkgReceiptInspector::PkgReceiptInspector(FileURL systemRoot, OwnerTableSource owners)
    : systemRoot_(std::move(systemRoot)), database_(systemRoot_), owners_(std::move(owners))
{
}

void PkgReceiptInspector::clearCache()
{
    const std::lock_guard lock(mutex_);
    // statusStamp_ stays as it is: the empty cachedPackages_ is enough to make loadAllPackages
    // fill the caches again, even when the stamp still matches.
    cachedPackages_.reset();
    packagesByListName_.clear();
    cachedListers_.reset();
}

std::shared_ptr<const InstalledOwnerTable> PkgReceiptInspector::ownerTable() const
{
    // An empty std::function would throw when called, hence the test. Callers fetch the table
    // before they lock mutex_, so the source's code does not run under this lock.
    return owners_ ? owners_() : nullptr;
}

void PkgReceiptInspector::forgetIfStatusChanged()
{
    // The stamp is taken before the status is read. If dpkg rewrites the file in between, the next
    // call sees a different stamp and reads again; a stamp taken afterwards would tie the old
    // records to the new file.
    const FileStamp now = FileStamp::of(PlatformLocations::dpkgDatabase(systemRoot_).appendingNative("status"));
    if (now == statusStamp_)
        return;
    // The caches go together: packagesByListName_ holds indexes into cachedPackages_, and old
    // indexes would point at other records or past the end of a new list.
    cachedPackages_.reset();
    packagesByListName_.clear();
    cachedListers_.reset();
    statusStamp_ = now;
}

std::shared_ptr<const InstalledOwnerTable> PkgReceiptInspector::currentTable(std::shared_ptr<const InstalledOwnerTable> table) const
{
    // The comparison is with statusStamp_, so forgetIfStatusChanged must have run first for a
    // match to mean that the table describes the present status.
    if (!table || table->systemRoot() != systemRoot_ || table->dpkgStatusStamp() != statusStamp_)
        return nullptr;
    return table;
}

const std::vector<DpkgPackage>& PkgReceiptInspector::loadAllPackages(const std::shared_ptr<const InstalledOwnerTable>& table)
{
    // The returned reference points into cachedPackages_, which another thread may replace once
    // the lock is released. Callers therefore finish with it, or copy what they need, while they
    // hold mutex_.
    forgetIfStatusChanged();
    if (!cachedPackages_) {
        if (const auto current = currentTable(table)) {
            // The table's own reading of the status, kept alive with it.
            cachedPackages_ = std::shared_ptr<const std::vector<DpkgPackage>>(current, &current->dpkgStatus());
        } else {
            QStringList ignored; // a broken record is reported by the inventory, which reads the same file
            // A status that cannot be read is cached as an empty list, so no package counts as
            // recorded until the stamp changes or clearCache() is called.
            cachedPackages_ = std::make_shared<const std::vector<DpkgPackage>>(
                database_.readStatus(ignored).value_or(std::vector<DpkgPackage>()));
        }
        // Runs just after cachedPackages_ is filled, when the index is empty because both are
        // cleared together. Records sharing a listName keep their order in the file, which
        // packageNamed relies on.
        for (size_t i = 0; i < cachedPackages_->size(); ++i)
            packagesByListName_[(*cachedPackages_)[i].listName()].push_back(i);
    }
    return *cachedPackages_;
}

QStringList PkgReceiptInspector::matchingReceipts(const InstalledAppRecord& app, const std::vector<InstalledAppRecord>&)
{
    if (app.isProtected || app.owner.kind != AppInstallOwner::Kind::debianPackage || app.owner.name.isEmpty())
        return {};
    const auto table = ownerTable();
    const std::lock_guard lock(mutex_);
    const auto& packages = loadAllPackages(table);
    const std::vector<size_t> indexes = packagesByListName_.value(app.owner.name);
    // An unknown name gives an empty index list and so no receipt. A package that was removed but
    // kept its configuration is recorded, yet gives none either, because one of its records must
    // be installed.
    const bool recorded = std::any_of(indexes.begin(), indexes.end(), [&](size_t i) { return packages[i].isInstalled(); });
    return recorded ? QStringList{app.owner.name} : QStringList{};
}

std::vector<std::string> PkgReceiptInspector::conffilesOf(const DpkgPackage& package) const
{
    std::vector<std::string> paths = package.conffiles;
    const FileURL listed = database_.listFile(package.listName());
    // The conffiles file lies beside the list file: info/foo.list leads to info/foo.conffiles. Its
    // paths are added to those the status record names.
    const FileURL conffiles = listed.deletingLastComponent().appending(package.listName() + QStringLiteral(".conffiles"));
    for (const QByteArray& line : BoundedFileReader::read(conffiles, conffilesSizeLimit).value_or(QByteArray()).split('\n')) {
        const std::string path = line.trimmed().toStdString();
        // Skips blank lines, the single empty line that a failed read leaves, and lines that begin
        // with a flag instead of a path. A path the status already named is not added twice.
        if (path.starts_with('/') && std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(path);
    }
    return paths;
}

PkgReceiptInspector::Discovery PkgReceiptInspector::discoverPaths(const InstalledAppRecord& app,
                                                                  const std::vector<InstalledAppRecord>& allApps)
{
    Discovery discovery;
    // matchingReceipts, packageNamed and configEntries lock mutex_ themselves, and std::mutex is
    // not recursive, so this method must not hold the lock while it calls them.
    discovery.receiptIDs = matchingReceipts(app, allApps);
    const auto table = ownerTable();
    QSet<QString> seen;
    for (const QString& receipt : discovery.receiptIDs) {
        const std::optional<DpkgPackage> package = packageNamed(receipt, table);
        if (!package)
            continue;
        // The owner table's pass read every list of dpkg's: whether it read this one to its end
        // tells whether it can be read, while the status is the one the table read.
        const auto current = [&] {
            const std::lock_guard lock(mutex_);
            return currentTable(table);
        }();
        const bool readable = current && current->listsRead() ? current->hasReadList(package->listName())
                                                              : database_.fileList(*package).has_value();
        if (!readable)
            continue;
        for (DiscoveredEntry& entry : configEntries(*package, table)) {
            // The key is compared across receipts, so an item that two packages lead to is
            // reported once, under the receipt that came first.
            const QString key = SafetyBlocklistRules::canonicalPathKey(entry.url);
            if (seen.contains(key))
                continue;
            seen.insert(key);
            discovery.entries.push_back(std::move(entry));
        }
    }
    return discovery;
}

std::shared_ptr<const PkgReceiptInspector::Listers> PkgReceiptInspector::etcListers(const std::shared_ptr<const InstalledOwnerTable>& table)
{
    const std::lock_guard lock(mutex_);
    forgetIfStatusChanged();
    if (!cachedListers_) {
        const auto current = currentTable(table);
        if (current && current->listsRead()) {
            cachedListers_ = std::shared_ptr<const Listers>(current, &current->etcListers());
        } else {
            QStringList ignored; // an unreadable list only makes a folder look like the package's own
            // dpkg lists paths as the installed system names them, so the prefix is built from "/"
            // and not from systemRoot_.
            const std::string etc = PlatformLocations::systemConfigFolder(FileURL::fromNative("/")).native();
            cachedListers_ = std::make_shared<const Listers>(database_.listersBelow(etc + "/", ignored));
        }
    }
    // Handing out a shared pointer lets the caller search the map after the lock is released, even
    // if another thread resets the cache meanwhile.
    return cachedListers_;
}

std::vector<PkgReceiptInspector::DiscoveredEntry> PkgReceiptInspector::configEntries(const DpkgPackage& package,
                                                                                      const std::shared_ptr<const InstalledOwnerTable>& table)
{
    const std::shared_ptr<const Listers> listers = etcListers(table);
    const QString self = package.listName();
    const SharedTest isShared = [&](const std::string& path) {
        // A path without listers counts as not shared. Full list names are compared, so the same
        // package for another architecture counts as another package.
        const auto found = listers->find(path);
        return found != listers->end()
            && std::any_of(found->second.begin(), found->second.end(), [&](const QString& other) { return other != self; });
    };
    std::vector<DiscoveredEntry> entries;
    QSet<QString> seen;
    for (const std::string& path : conffilesOf(package)) {
        auto entry = resolveOwnedEntry(path, self, systemRoot_, isShared);
        struct stat st {};
        // The item is tested for existence, not the conffile: /etc/foo is still reported when the
        // file inside it was deleted by hand. Two conffiles that both resolve to /etc/foo give one
        // entry.
        if (!entry || ::lstat(entry->url.c_str(), &st) != 0 || seen.contains(entry->url.path()))
            continue;
        seen.insert(entry->url.path());
        entries.push_back(std::move(*entry));
    }
    return entries;
}

std::optional<DpkgPackage> PkgReceiptInspector::packageNamed(const QString& pkgID, const std::shared_ptr<const InstalledOwnerTable>& table)
{
    const std::lock_guard lock(mutex_);
    const auto& packages = loadAllPackages(table);
    const auto found = packagesByListName_.constFind(pkgID);
    if (found == packagesByListName_.constEnd() || found->empty())
        return std::nullopt;
    // With several records of one listName the last in the status file is used. It is returned as
    // a copy, so it stays valid after the lock is released.
    return packages[found->back()];
}

std::vector<FileURL> PkgReceiptInspector::packageConfigItems(const QString& pkgID)
{
    const auto table = ownerTable();
    const std::optional<DpkgPackage> package = packageNamed(pkgID, table);
    if (!package)
        return {};
    std::vector<FileURL> items;
    for (const DiscoveredEntry& entry : configEntries(*package, table))
        items.push_back(entry.url);
    return items;
}

std::vector<DpkgPackage> PkgReceiptInspector::removedWithConfig()
{
    const auto table = ownerTable();
    const std::lock_guard lock(mutex_);
    std::vector<DpkgPackage> removed;
    for (const DpkgPackage& package : loadAllPackages(table)) {
        if (package.state == QLatin1String("config-files"))
            removed.push_back(package);
    }
    return removed;
}

bool PkgReceiptInspector::isInstalledPackage(const QString& name)
{
    const auto table = ownerTable();
    const std::lock_guard lock(mutex_);
    const auto& packages = loadAllPackages(table);
    // Compares the bare name, while packagesByListName_ is keyed by listName, so the records are
    // walked instead of looked up.
    return std::any_of(packages.begin(), packages.end(),
                       [&](const DpkgPackage& package) { return package.isInstalled() && package.name == name; });
}

std::optional<PkgReceiptInspector::DiscoveredEntry> PkgReceiptInspector::resolveOwnedEntry(const std::string& path,
                                                                                           const QString& pkgID,
                                                                                           const FileURL& systemRoot,
                                                                                           const SharedTest& isShared)
{
    const std::string etc = PlatformLocations::systemConfigFolder(FileURL::fromNative("/")).native();
    // The added slash keeps out a sibling such as /etcetera/foo.
    if (!path.starts_with(etc + "/"))
        return std::nullopt;
    const std::vector<std::string> pieces = SafetyBlocklistRules::pathPieces(FileURL::fromNative(path.substr(etc.size())));
    QStringList lower;
    // The lower-case copy serves the comparisons; the item's path is later built from pieces,
    // which keep their case. A "." or ".." part is refused because the names are compared as text,
    // and such a part would make them stand for another place.
    for (const std::string& piece : pieces) {
        if (piece == "." || piece == "..")
            return std::nullopt;
        lower.append(QString::fromUtf8(piece.data(), qsizetype(piece.size())).toLower());
    }
    auto length = lower.isEmpty() ? std::nullopt : SystemLocations::etcItemLength(lower);
    if (!length)
        return std::nullopt;
    // A folder another package lists too stays when this package is purged: the item lies inside it.
    const auto listedPath = [&](qsizetype count) {
        std::string listed = etc;
        for (qsizetype i = 0; i < count; ++i)
            listed += "/" + pieces[size_t(i)];
        return listed;
    };
    // For /etc/X11/app-defaults/XTerm and a length of 2, the folder is listed by another package,
    // so the length grows to 3 and the file itself becomes the item. If that path is shared as
    // well, no name is left to descend to and there is no item. The size test comes first because
    // at() needs a valid index.
    while (isShared && isShared(listedPath(*length))) {
        if (*length == lower.size() || lower.at(*length).startsWith(u'.'))
            return std::nullopt;
        ++*length;
    }
    // Inside a folder many packages share, a folder not named after the package belongs to the
    // layout other programs expect (apparmor.d/abstractions), even when no other installed package
    // lists it now: the package's own entries in it are its items.
    const QString ownName = pkgID.section(u':', 0, 0).toLower();
    // For package foo and apparmor.d/abstractions/bar with length 2, "abstractions" is not "foo",
    // so the length becomes 3 and the entry itself is the item. xdg/foo/a.conf stops at 2, with
    // the folder foo as the item. An entry directly in /etc has length 1 and is kept whole
    // whatever its name.
    while (*length >= 2 && *length < lower.size() && lower.at(*length - 1) != ownName) {
        if (lower.at(*length).startsWith(u'.'))
            return std::nullopt;
        ++*length;
    }
    FileURL url = PlatformLocations::systemConfigFolder(systemRoot);
    // url lies below the given system root, while parent is spelled as on the installed system and
    // leaves out the item's own name: xdg/autostart/foo.desktop gives /etc/xdg/autostart, from
    // which the category is inferred.
    std::string parent = etc;
    for (qsizetype i = 0; i < *length; ++i) {
        url = url.appendingNative(pieces[size_t(i)]);
        if (i + 1 < *length)
            parent += "/" + pieces[size_t(i)];
    }
    return DiscoveredEntry{url, pkgID, true, AppLeftoverItem::inferredCategory(QString::fromUtf8(parent), true)};
}
