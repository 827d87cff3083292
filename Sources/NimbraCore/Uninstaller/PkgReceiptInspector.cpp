#include "NimbraCore/Uninstaller/PkgReceiptInspector.h"

#include "NimbraCore/Infrastructure/SafetyBlocklistRules.h"
#include "NimbraCore/Platform/BoundedFileReader.h"
#include "NimbraCore/Platform/PlatformLocations.h"
#include "NimbraCore/Platform/SystemLocations.h"
#include "NimbraCore/Uninstaller/AppLeftoverItem.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <sys/stat.h>

namespace {

constexpr qint64 conffilesSizeLimit = qint64(4) << 20;

} // namespace

PkgReceiptInspector::PkgReceiptInspector(FileURL systemRoot)
    : systemRoot_(std::move(systemRoot)), database_(systemRoot_)
{
}

void PkgReceiptInspector::clearCache()
{
    const std::lock_guard lock(mutex_);
    cachedPackages_.reset();
}

const std::vector<DpkgPackage>& PkgReceiptInspector::loadAllPackages()
{
    if (!cachedPackages_) {
        QStringList ignored; // a broken record is reported by the inventory, which reads the same file
        cachedPackages_ = database_.readStatus(ignored).value_or(std::vector<DpkgPackage>());
    }
    return *cachedPackages_;
}

QStringList PkgReceiptInspector::matchingReceipts(const InstalledAppRecord& app, const std::vector<InstalledAppRecord>&)
{
    if (app.isProtected || app.owner.kind != AppInstallOwner::Kind::debianPackage || app.owner.name.isEmpty())
        return {};
    const std::lock_guard lock(mutex_);
    const auto& packages = loadAllPackages();
    const bool recorded = std::any_of(packages.begin(), packages.end(), [&](const DpkgPackage& package) {
        return package.listName() == app.owner.name && package.isInstalled();
    });
    return recorded ? QStringList{app.owner.name} : QStringList{};
}

std::vector<std::string> PkgReceiptInspector::conffilesOf(const DpkgPackage& package) const
{
    std::vector<std::string> paths = package.conffiles;
    const FileURL listed = database_.listFile(package.listName());
    const FileURL conffiles = listed.deletingLastComponent().appending(package.listName() + QStringLiteral(".conffiles"));
    for (const QByteArray& line : BoundedFileReader::read(conffiles, conffilesSizeLimit).value_or(QByteArray()).split('\n')) {
        const std::string path = line.trimmed().toStdString();
        if (path.starts_with('/') && std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(path);
    }
    return paths;
}

PkgReceiptInspector::Discovery PkgReceiptInspector::discoverPaths(const InstalledAppRecord& app,
                                                                  const std::vector<InstalledAppRecord>& allApps)
{
    Discovery discovery;
    discovery.receiptIDs = matchingReceipts(app, allApps);
    QHash<QString, bool> seen;
    for (const QString& receipt : discovery.receiptIDs) {
        const std::optional<DpkgPackage> package = packageNamed(receipt);
        if (!package || !database_.fileList(*package))
            continue;
        for (const std::string& path : conffilesOf(*package)) {
            auto entry = resolveOwnedEntry(path, receipt, systemRoot_);
            struct stat st {};
            if (!entry || ::lstat(entry->url.c_str(), &st) != 0)
                continue;
            const QString key = SafetyBlocklistRules::canonicalPathKey(entry->url);
            if (seen.contains(key))
                continue;
            seen.insert(key, true);
            discovery.entries.push_back(std::move(*entry));
        }
    }
    return discovery;
}

std::optional<DpkgPackage> PkgReceiptInspector::packageNamed(const QString& pkgID)
{
    const std::lock_guard lock(mutex_);
    std::optional<DpkgPackage> package;
    for (const DpkgPackage& candidate : loadAllPackages()) {
        if (candidate.listName() == pkgID)
            package = candidate;
    }
    return package;
}

std::vector<FileURL> PkgReceiptInspector::packageConfigItems(const QString& pkgID)
{
    const std::optional<DpkgPackage> package = packageNamed(pkgID);
    if (!package)
        return {};
    std::vector<FileURL> items;
    QSet<QString> seen;
    for (const std::string& path : conffilesOf(*package)) {
        const auto entry = resolveOwnedEntry(path, pkgID, systemRoot_);
        struct stat st {};
        if (entry && ::lstat(entry->url.c_str(), &st) == 0 && !seen.contains(entry->url.path())) {
            seen.insert(entry->url.path());
            items.push_back(entry->url);
        }
    }
    return items;
}

std::vector<DpkgPackage> PkgReceiptInspector::removedWithConfig()
{
    const std::lock_guard lock(mutex_);
    std::vector<DpkgPackage> removed;
    for (const DpkgPackage& package : loadAllPackages()) {
        if (package.state == QLatin1String("config-files"))
            removed.push_back(package);
    }
    return removed;
}

std::optional<PkgReceiptInspector::DiscoveredEntry> PkgReceiptInspector::resolveOwnedEntry(const std::string& path,
                                                                                           const QString& pkgID,
                                                                                           const FileURL& systemRoot)
{
    const std::string etc = PlatformLocations::systemConfigFolder(FileURL::fromNative("/")).native();
    if (!path.starts_with(etc + "/"))
        return std::nullopt;
    const std::vector<std::string> pieces = SafetyBlocklistRules::pathPieces(FileURL::fromNative(path.substr(etc.size())));
    QStringList lower;
    for (const std::string& piece : pieces) {
        if (piece == "." || piece == "..")
            return std::nullopt;
        lower.append(QString::fromUtf8(piece.data(), qsizetype(piece.size())).toLower());
    }
    const auto length = lower.isEmpty() ? std::nullopt : SystemLocations::etcItemLength(lower);
    if (!length)
        return std::nullopt;
    FileURL url = PlatformLocations::systemConfigFolder(systemRoot);
    std::string parent = etc;
    for (qsizetype i = 0; i < *length; ++i) {
        url = url.appendingNative(pieces[size_t(i)]);
        if (i + 1 < *length)
            parent += "/" + pieces[size_t(i)];
    }
    return DiscoveredEntry{url, pkgID, true, AppLeftoverItem::inferredCategory(QString::fromUtf8(parent), true)};
}
