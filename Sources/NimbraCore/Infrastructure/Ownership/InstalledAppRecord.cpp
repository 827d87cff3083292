/*
 * Builds the record of one installed application and answers questions computed from its lists.
 * The constructor fills only the basic fields; the lists of packages and found parts start empty,
 * so the queries give zero, false or nothing until a caller fills them. The queries scan those
 * lists afresh on each call and change nothing, so there is no cached total to refresh.
 */
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"

#include <algorithm>

// Members initialize in the order the struct declares them, not as written here. pathKey is
// declared before bundleURL, so it reads the parameter before that is moved away; entryName copies
// the member because the displayName parameter is already moved from.
InstalledAppRecord::InstalledAppRecord(QString id, QString displayName, QString bundleName, FileURL bundleURL,
                                       QString version, std::int64_t allocatedBytes,
                                       std::optional<QDateTime> installedAt, std::optional<QString> teamID,
                                       QStringList applicationGroups, bool isProtected, AppInstallOwner owner,
                                       QString executableName, std::optional<QString> windowClass)
    : id(std::move(id)), pathKey(SafetyBlocklistRules::canonicalPathKey(bundleURL)),
      displayName(std::move(displayName)), entryName(this->displayName), bundleName(std::move(bundleName)),
      bundleURL(std::move(bundleURL)),
      version(std::move(version)), allocatedBytes(allocatedBytes), installedAt(std::move(installedAt)),
      teamID(std::move(teamID)), applicationGroups(std::move(applicationGroups)), isProtected(isProtected),
      owner(std::move(owner)), executableName(std::move(executableName)), windowClass(std::move(windowClass))
{
}

InstalledAppRecord::Installer InstalledAppRecord::installerOf(unsigned owner, unsigned current, const QString& account)
{
    // Tested before root, so files of root seen by root itself (0 and 0) count as "you", not as
    // the administrator's.
    if (owner == current)
        return {Installer::Kind::you, {}};
    if (owner == 0)
        return {Installer::Kind::administrator, {}};
    // An owner without a login name is shown by number: 1001 with an empty account gives "1001".
    return {Installer::Kind::otherAccount, account.isEmpty() ? QString::number(owner) : account};
}

std::optional<ItemIdentity> InstalledAppRecord::foundIdentity(const FileURL& part) const
{
    const auto found = std::find_if(foundParts.begin(), foundParts.end(), [&](const FoundPart& p) { return p.url == part; });
    return found == foundParts.end() ? std::nullopt : std::optional(found->identity);
}

std::int64_t InstalledAppRecord::exclusivePackageBytes() const
{
    std::int64_t total = 0;
    for (const ExclusivePackage& package : exclusivePackages) {
        // Each package falls in exactly one of the two sums: with 10 bytes naming no application
        // and 5 naming one, this gives 10 and otherApplicationsPackageBytes 5.
        if (package.applications.empty())
            total += package.bytes;
    }
    return total;
}

std::int64_t InstalledAppRecord::otherApplicationsPackageBytes() const
{
    std::int64_t total = 0;
    for (const ExclusivePackage& package : exclusivePackages) {
        if (!package.applications.empty())
            total += package.bytes;
    }
    return total;
}

std::vector<ExclusivePackage::Application> InstalledAppRecord::otherApplications() const
{
    std::vector<ExclusivePackage::Application> found;
    for (const ExclusivePackage& package : exclusivePackages) {
        for (const ExclusivePackage::Application& application : package.applications) {
            // Compared by pathKey, since two copies of one application can share an id. The first
            // mention sets the place and the name.
            const bool known = std::any_of(found.begin(), found.end(),
                                           [&](const auto& listed) { return listed.pathKey == application.pathKey; });
            if (!known)
                found.push_back({application.pathKey, application.displayName, true});
        }
    }
    return found;
}

bool InstalledAppRecord::holdsProgram(const ExclusivePackage& package) const
{
    // The whole file name is compared, so "foo:i386.list" matches the listName "foo:i386" but not
    // "foo".
    const QString list = package.place.lastComponent();
    return std::any_of(programPackages.begin(), programPackages.end(),
                       [&](const ProgramPackage& program) { return list == program.listName + QStringLiteral(".list"); });
}
