#include "NimbraCore/Uninstaller/Leftovers/AppLeftoverMatcher.h"

#include "NimbraCore/Infrastructure/Ownership/LeftoverMatchingRules.h"
#include "NimbraCore/Infrastructure/Ownership/PackageApplicationCheck.h"
#include "NimbraCore/Infrastructure/Preselection/UserDataJudge.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"
#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherTargetTable.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Platform/Files/Identity/ItemIdentityReading.h"
#include "NimbraCore/Platform/Files/Errors/UnreadableText.h"
#include "NimbraCore/Uninstaller/Leftovers/KnownAppComponentRules.h"
#include "NimbraCore/Uninstaller/Leftovers/LauncherIconFinder.h"
#include "NimbraCore/Uninstaller/Leftovers/ProgramStartingCommands.h"
#include "NimbraCore/Uninstaller/Leftovers/SystemComponentScanner.h"

#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <sys/stat.h>

namespace {

using MatchKind = LeftoverMatchKind;

// The names of a folder, hidden ones included; none when it is missing (silently) or cannot be
// read (with a warning).
std::optional<std::vector<std::string>> listedCandidates(const FileURL& folder, QStringList& warnings)
{
    std::vector<std::string> names;
    if (const int error = FolderNames::listSorted(folder, names); error != 0) {
        if (error != ENOENT && error != ENOTDIR)
            warnings.append(UnreadableText::cannotRead(folder, error));
        return std::nullopt;
    }
    return names;
}

bool holdsVendorFolders(LeftoverFolder folder)
{
    return folder == LeftoverFolder::data || folder == LeftoverFolder::config || folder == LeftoverFolder::cache;
}

bool isLockedByAnotherCopy(LeftoverMatchKind kind)
{
    return kind == MatchKind::bundleID || kind == MatchKind::groupContainer || kind == MatchKind::containerMetadata
        || kind == MatchKind::pkgReceipt;
}

struct JudgedSize {
    std::int64_t bytes = 0;
    std::optional<QString> note; // what the judge found the item holds
};

// Measured, and where `judged` by the walk of the one judge of what an offered item holds.
JudgedSize measuredLeftover(const FileURL& url, bool judged, const ApfsSizeCalculator::CancelCheck& stopped,
                            const PreselectionEvidence& evidence)
{
    if (!judged)
        return {ApfsSizeCalculator::measureAllocatedBytes(url, stopped), std::nullopt};
    const UserDataJudge::Measured measured = UserDataJudge::measure(url, stopped, evidence);
    return {measured.measurement.bytes, UserDataJudge::offeredNote(measured)};
}

} // namespace

// The table of what the launchers run, for the listing whose owner table it was read with.
struct AppLeftoverMatcher::ListingShared {
    std::mutex mutex;
    std::weak_ptr<const InstalledOwnerTable> owners;
    std::shared_ptr<const LauncherTargetTable> launchers;
    std::shared_ptr<const SafetyBlocklistRules> rules; // of the matcher's places and root
};

const SafetyBlocklistRules& AppLeftoverMatcher::rules() const
{
    const std::lock_guard lock(listing_->mutex);
    if (!listing_->rules)
        listing_->rules = std::make_shared<const SafetyBlocklistRules>(locations_, systemRoot_);
    return *listing_->rules;
}

AppLeftoverMatcher::AppLeftoverMatcher(PlatformLocations locations, FileURL systemRoot,
                                       std::shared_ptr<PkgReceiptInspector> pkgInspector, OwnerTableSource owners,
                                       PreselectionEvidenceSource evidence)
    : locations_(std::move(locations)), systemRoot_(std::move(systemRoot)), pkgInspector_(std::move(pkgInspector)),
      owners_(std::move(owners)), evidence_(std::move(evidence)), listing_(std::make_shared<ListingShared>())
{
}

AppRemovalPlan::LaunchersRunning AppLeftoverMatcher::launchersRunning(const std::shared_ptr<const InstalledOwnerTable>& owners) const
{
    return [this, owners](const std::vector<FileURL>& leftOut) {
        std::shared_ptr<const LauncherTargetTable> table;
        {
            const std::lock_guard lock(listing_->mutex);
            // A table of no listing (none) is no listing's to keep for: its launchers are read anew.
            if (listing_->launchers && listing_->owners.lock() == owners && owners)
                table = listing_->launchers;
            else {
                table = std::make_shared<const LauncherTargetTable>(LauncherTargetTable::read(locations_, systemRoot_));
                listing_->owners = owners;
                listing_->launchers = table;
            }
        }
        return table->without(leftOut);
    };
}

std::shared_ptr<const InstalledOwnerTable> AppLeftoverMatcher::ownerTable() const
{
    auto table = owners_ ? owners_() : nullptr;
    return table ? table : std::shared_ptr<const InstalledOwnerTable>(std::shared_ptr<void>(), &InstalledOwnerTable::none());
}

AppLeftoverMatcher::Search AppLeftoverMatcher::findLeftovers(const InstalledAppRecord& app,
                                                             const std::vector<InstalledAppRecord>& allApps,
                                                             std::stop_token stop) const
{
    Search search;
    if (app.isProtected || stop.stop_requested())
        return search;
    const auto owners = ownerTable();
    const Hits hits = homeHits(LeftoverSearchNames(app, allApps, *owners), search.warnings);
    search.items = validateAndMeasure(hits, app, allApps, search.warnings, stop);
    return search;
}

namespace {

// A package only the application needs whose commands all start its program, which goes with it
// (vlc-plugin-qt's qvlc runs /usr/bin/vlc), is the application's interface: it goes by default.
// One that may be an application of its own would go with no launcher named for it, which the
// administrator helper refuses: it stays, shown locked with why.
// What of a package may be an application: its list and which maintainer scripts it has as the
// listing's pass over dpkg's lists read them, while dpkg's status is still the one the pass read
// beside them; else read anew.
PackageApplicationCheck::Evidence packageEvidence(const QString& listName, const FileURL& systemRoot, const InstalledOwnerTable& owners)
{
    if (owners.listsRead() && owners.systemRoot() == systemRoot && owners.describesCurrentStatus()) {
        if (const std::vector<std::string>* entries = owners.applicationsEntries(listName))
            return PackageApplicationCheck::read(systemRoot, listName, entries, owners.maintainerScripts());
    }
    return PackageApplicationCheck::read(systemRoot, listName);
}

AppLeftoverItem packageItem(const ExclusivePackage& package, AppInstallOwner::Kind manager, const ProgramStartingCommands& commands,
                            const FileURL& systemRoot, const InstalledOwnerTable& owners)
{
    AppLeftoverItem item = AppLeftoverItem::exclusivePackage(package, manager);
    const QString list = package.place.lastComponent();
    if (manager != AppInstallOwner::Kind::debianPackage || !list.endsWith(QLatin1String(".list")))
        return item;
    if (const auto refusal = PackageApplicationCheck::unnamedRefusal(packageEvidence(list.chopped(5), systemRoot, owners))) {
        item.isSharedLocked = true;
        item.note = PackageApplicationCheck::stayingNote(*refusal);
        return item;
    }
    if (!package.applications.empty())
        return item;
    const ProgramStartingCommands::Found found = commands.of(list.chopped(5));
    item.commandsStartingProgram = found.starting;
    if (found.onlyThose) {
        item.safety = SafetyLevel::safe;
        item.isSelectedByDefault = true;
    }
    return item;
}

} // namespace

AppInspectionResult AppLeftoverMatcher::inspectApp(const InstalledAppRecord& app,
                                                   const std::vector<InstalledAppRecord>& allApps,
                                                   std::stop_token stop) const
{
    AppInspectionResult result;
    if (app.isProtected || stop.stop_requested())
        return result;
    const auto owners = ownerTable();
    // What the rules work out of the application and the others for every name, once for all.
    const LeftoverSearchNames names(app, allApps, *owners);
    Hits hits = homeHits(names, result.warnings);
    if (stop.stop_requested())
        return result;
    recordRuleAndSystemHits(names, hits, result.warnings);
    const QStringList receipts = recordReceiptHits(app, allApps, hits);
    result.items = validateAndMeasure(hits, app, allApps, result.warnings, stop);
    const ProgramStartingCommands commands(app, *owners, locations_, systemRoot_);
    for (const ExclusivePackage& package : app.exclusivePackages)
        result.items.push_back(packageItem(package, app.owner.kind, commands, systemRoot_, *owners));
    result.bundle = SystemComponentScanner::inspectBundle(app, receipts, locations_, systemRoot_, stop, *owners,
                                                          launchersRunning(owners));
    return result;
}

AppLeftoverMatcher::Hits AppLeftoverMatcher::startHits(const InstalledAppRecord& app) const
{
    Hits hits;
    hits.ownKeys.append(app.pathKey);
    for (const FileURL& file : app.owner.files)
        hits.ownKeys.append(SafetyBlocklistRules::canonicalPathKey(file));
    // Its other launchers go with it (those of one image installed by hand lie among the leftovers' places).
    for (const AppLauncher& launcher : app.otherLaunchers)
        hits.ownKeys.append(SafetyBlocklistRules::canonicalPathKey(launcher.url));
    return hits;
}

AppLeftoverMatcher::Hits AppLeftoverMatcher::homeHits(const LeftoverSearchNames& search, QStringList& warnings) const
{
    Hits hits = startHits(search.app());
    walk(search, hits, warnings);
    recordHomeFolders(search, hits);
    recordLauncherIcons(search.app(), search.owners(), hits);
    return hits;
}

void AppLeftoverMatcher::recordHomeFolders(const LeftoverSearchNames& search, Hits& hits) const
{
    const InstalledAppRecord& app = search.app();
    const QStringList names = LeftoverMatchingRules::homeFolderNames(app);
    if (names.isEmpty())
        return;
    // ~/.<name>, or ~/.<name>-<version> of a program that keeps one folder per version it was made
    // for (~/.sylpheed-2.0).
    for (const std::string& entry : LeftoverMatchingRules::homeDotEntries(locations_.home(), names)) {
        const FileURL folder = locations_.home().appendingNative(entry);
        const QString bare = folder.lastComponent().mid(1);
        const QString name = names.contains(bare) ? bare : SafetyBlocklistRules::withoutVersionSuffix(bare);
        struct stat st {};
        if (!names.contains(name) || ::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)
            || !LeftoverMatchingRules::isIdentityMatch(name, search))
            continue;
        record(hits, {folder, QStringLiteral("Home"), MatchKind::bundleID, AppComponentCategory::userConfig, false, true,
                      false, false, std::nullopt, QString::fromLatin1(LeftoverMatchingRules::programFolderNote)});
    }
}

void AppLeftoverMatcher::record(Hits& hits, Hit hit)
{
    const QString key = SafetyBlocklistRules::canonicalPathKey(hit.url);
    if (hits.ownKeys.contains(key))
        return;
    const auto existing = hits.indexByKey.constFind(key);
    if (existing == hits.indexByKey.constEnd()) {
        hits.indexByKey.insert(key, hits.list.size());
        hits.list.push_back(std::move(hit));
        return;
    }
    // A path the package's records name is the package's, whatever else found it first; it reads
    // like every other package's item unless what found it first locked it.
    Hit& first = hits.list[*existing];
    if (hit.matchKind == MatchKind::pkgReceipt && first.matchKind != MatchKind::pkgReceipt) {
        first.matchKind = MatchKind::pkgReceipt;
        first.pkgReceiptID = hit.pkgReceiptID;
        if (!first.isSharedLocked)
            first.note = hit.note;
    }
}

void AppLeftoverMatcher::walk(const LeftoverSearchNames& search, Hits& hits, QStringList& warnings) const
{
    const InstalledAppRecord& app = search.app();
    for (LeftoverFolder folder : LeftoverFolders::allCases) {
        const FileURL url = leftoverFolderURL(folder, locations_);
        // A base folder the safety rules refuse is named, as the cleaners name it; nothing in it is
        // looked at.
        if (liesInRefusedBaseFolder(url, locations_)) {
            if (const auto refusal = locations_.refusal(url))
                warnings.append(*refusal);
            continue;
        }
        const auto names = listedCandidates(url, warnings);
        if (!names)
            continue;
        for (const std::string& name : *names) {
            const FileURL entry = url.appendingNative(name);
            const auto verdict = LeftoverMatchingRules::classify(entry.lastComponent(), folder, search);
            if (!verdict)
                continue;
            record(hits, {entry, rawValue(folder), verdict->kind, componentCategory(folder), verdict->isSharedLocked,
                          verdict->requiresReview, false, !verdict->isSharedLocked && !verdict->requiresReview,
                          std::nullopt, verdict->note});
        }
        if (holdsVendorFolders(folder))
            walkVendorFolders(folder, url, app, search.allApps(), hits, warnings);
    }
}

void AppLeftoverMatcher::walkVendorFolders(LeftoverFolder folder, const FileURL& url, const InstalledAppRecord& app,
                                           const std::vector<InstalledAppRecord>& allApps, Hits& hits,
                                           QStringList& warnings) const
{
    for (const auto& rule : LeftoverMatchingRules::vendorRules(app)) {
        const bool conflict = rule.isPrefixMatch && std::any_of(allApps.begin(), allApps.end(), [&](const InstalledAppRecord& other) {
            const auto rules = LeftoverMatchingRules::vendorRules(other);
            return other.pathKey != app.pathKey && std::any_of(rules.begin(), rules.end(), [&](const auto& otherRule) {
                return otherRule.bundleID == rule.bundleID;
            });
        });
        const FileURL vendor = url.appending(rule.vendorDir);
        const auto names = listedCandidates(vendor, warnings);
        const QString prefix = rule.namePrefix.toLower();
        for (const std::string& raw : names.value_or(std::vector<std::string>())) {
            const FileURL entry = vendor.appendingNative(raw);
            const QString name = entry.lastComponent().toLower();
            if (LeftoverMatchingRules::blockedVendorSubdirs().contains(name)
                || !(rule.isPrefixMatch ? name.startsWith(prefix) : name == prefix))
                continue;
            // Outside the cache folder a product folder holds its settings or data.
            const bool review = conflict || folder != LeftoverFolder::cache;
            std::optional<QString> note;
            if (conflict)
                note = anotherEditionNote;
            else if (review)
                note = QString::fromLatin1(LeftoverMatchingRules::settingsFolderNote);
            record(hits, {entry, rawValue(folder) + QLatin1Char('/') + rule.vendorDir, MatchKind::vendorSubdir,
                          componentCategory(folder), false, review, false, !review, std::nullopt, note});
        }
    }
}

void AppLeftoverMatcher::recordRuleAndSystemHits(const LeftoverSearchNames& search, Hits& hits, QStringList& warnings) const
{
    const InstalledAppRecord& app = search.app();
    const std::vector<InstalledAppRecord>& allApps = search.allApps();
    for (const auto& rule : KnownAppComponentRules::hits(search, locations_)) {
        if (liesInRefusedBaseFolder(rule.url, locations_))
            continue; // named by the walk
        const bool review = rule.safety == SafetyLevel::caution;
        record(hits, {rule.url, rule.folder, MatchKind::knownAppRule, rule.category, false, review, false,
                      rule.isSelectedByDefault, std::nullopt, rule.note});
    }
    for (const auto& system : SystemComponentScanner::scanSystemFolders(app, allApps, systemRoot_, warnings)) {
        record(hits, {system.url, system.folder, system.matchKind, system.category, false,
                      system.safety == SafetyLevel::caution, system.requiresAdmin, system.isSelectedByDefault,
                      std::nullopt, system.note});
    }
}

void AppLeftoverMatcher::recordLauncherIcons(const InstalledAppRecord& app, const InstalledOwnerTable& owners, Hits& hits) const
{
    const std::vector<FileURL> folders = locations_.userIconFolders();
    const QString dotIcons = SafetyBlocklistRules::canonicalPathKey(folders.back());
    for (const FileURL& file : LauncherIconFinder::iconFiles(app, locations_, systemRoot_, owners, rules())) {
        const bool inDotIcons = SafetyBlocklistRules::isStrictlyBelow(SafetyBlocklistRules::canonicalPathKey(file), dotIcons);
        record(hits, {file, inDotIcons ? QStringLiteral("~/.icons") : QStringLiteral("~/.local/share/icons"),
                      MatchKind::launcherIcon, AppComponentCategory::launchServices, false, false, false, true,
                      std::nullopt, std::nullopt});
    }
}

QStringList AppLeftoverMatcher::recordReceiptHits(const InstalledAppRecord& app,
                                                  const std::vector<InstalledAppRecord>& allApps, Hits& hits) const
{
    if (!pkgInspector_)
        return {};
    const PkgReceiptInspector::Discovery discovery = pkgInspector_->discoverPaths(app, allApps);
    for (const auto& entry : discovery.entries) {
        // Shown as the installed system names it, whatever root stands for "/".
        std::string parent = entry.url.deletingLastComponent().native();
        if (systemRoot_.native() != "/" && parent.starts_with(systemRoot_.native()))
            parent = parent.substr(systemRoot_.native().size());
        const QString label = QString::fromUtf8(parent.starts_with('/') ? parent : "/" + parent);
        const QString note = QString::fromLatin1(PkgReceiptInspector::settingsNote).arg(entry.pkgID);
        // Needing administrator rights makes it an item to review, so it never starts selected.
        record(hits, {entry.url, label, MatchKind::pkgReceipt, entry.category, false, entry.requiresAdmin, entry.requiresAdmin,
                      !entry.requiresAdmin && entry.category != AppComponentCategory::userConfig, entry.pkgID, note});
    }
    return discovery.receiptIDs;
}

std::vector<AppLeftoverItem> AppLeftoverMatcher::validateAndMeasure(const Hits& hits, const InstalledAppRecord& app,
                                                                    const std::vector<InstalledAppRecord>& allApps,
                                                                    QStringList& warnings, std::stop_token stop) const
{
    const auto stopped = [&stop] { return stop.stop_requested(); };
    const QString id = app.id.toLower();
    const bool anotherCopy = std::any_of(allApps.begin(), allApps.end(), [&](const InstalledAppRecord& other) {
        return other.id.toLower() == id && other.pathKey != app.pathKey;
    });
    std::vector<AppLeftoverItem> items;
    const PreselectionEvidence evidence = PreselectionEvidenceSources::gathered(evidence_, locations_);
    if (!hits.list.empty())
        warnings += evidence.unheard;
    // One guard for each context the hits need, made once: a guard holds no state between paths. It
    // judges them by the places the search walked (as the orphan search and the uninstall build
    // theirs), rather than finding the home's places again for each application.
    std::optional<SafetyPolicyGuard> guards[2];
    const auto guardFor = [&](bool admin) -> const SafetyPolicyGuard& {
        std::optional<SafetyPolicyGuard>& guard = guards[admin ? 1 : 0];
        if (!guard) {
            const auto context = admin ? DeletionOperationContext::privilegedAppUninstall(app.bundleURL)
                                       : DeletionOperationContext::appUninstall(app.bundleURL, app.launcherIcon,
                                                                                LeftoverMatchingRules::homeFolderNames(app));
            guard.emplace(context, rules(), QSet<QString>());
        }
        return *guard;
    };
    for (const Hit& hit : hits.list) {
        if (stopped())
            break;
        const SafetyPolicyGuard& guard = guardFor(hit.requiresAdmin);
        try {
            (void)guard.resolve(hit.url);
        } catch (const SafetyViolationError& refusal) {
            warnings.append(QStringLiteral("Skipped %1: %2").arg(hit.url.lastComponent(), refusal.errorDescription()));
            continue;
        } catch (const std::exception& error) {
            warnings.append(QStringLiteral("Skipped %1: %2").arg(hit.url.lastComponent(), QString::fromUtf8(error.what())));
            continue;
        }
        const bool lockedByCopy = anotherCopy && isLockedByAnotherCopy(hit.matchKind);
        const bool locked = hit.isSharedLocked || lockedByCopy;
        std::optional<QString> note = lockedByCopy && !hit.isSharedLocked ? std::optional(anotherCopyNote) : hit.note;
        const std::optional<ItemIdentity> identity = ItemIdentityReading::ofEntry(hit.url);
        // The folders and files of the user's own places are judged. What only starts a program (a
        // launcher, an autostart entry, a service, the launcher's icon), what lies outside the home
        // and what another copy keeps are not the user's data to judge.
        const bool userData = !locked && !hit.requiresAdmin && hit.matchKind != MatchKind::launcherIcon
            && hit.category != AppComponentCategory::launchServices;
        const JudgedSize judged = measuredLeftover(hit.url, userData, stopped, evidence);
        // What the item holds comes first, as App Caches says it; why it is the application's after.
        if (judged.note)
            note = note ? *judged.note + QLatin1Char('\n') + *note : *judged.note;
        // A cache is rebuilt by the program, and a launcher's icon is part of the launcher; nothing
        // else is chosen for the user, and nothing the judge found more in.
        const bool review = hit.requiresReview || judged.note.has_value();
        const bool preselected = hit.selectedByDefault && !locked && !review
            && (hit.category == AppComponentCategory::caches || hit.matchKind == MatchKind::launcherIcon);
        items.emplace_back(QUuid::createUuid(), hit.url, hit.url.lastComponent(), hit.folder, judged.bytes, hit.matchKind,
                           hit.category, review ? SafetyLevel::caution : SafetyLevel::safe, preselected, locked,
                           hit.requiresAdmin, hit.pkgReceiptID, note);
        items.back().identity = identity;
    }
    std::stable_sort(items.begin(), items.end(), [](const AppLeftoverItem& a, const AppLeftoverItem& b) {
        return a.allocatedBytes > b.allocatedBytes;
    });
    return items;
}
