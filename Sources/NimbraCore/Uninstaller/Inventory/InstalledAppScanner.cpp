#include "NimbraCore/Uninstaller/Inventory/InstalledAppScanner.h"

#include "NimbraCore/Platform/Desktop/DesktopLaunchers.h"

#include <QCollator>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>

using Draft = AppRecordBuilder::Draft;

namespace {

constexpr size_t concurrentRecords = 8;

bool isBareUserInstall(const Draft& draft)
{
    return draft.owner.kind == AppInstallOwner::Kind::userInstall && draft.owner.files.empty();
}

// A desktop entry of an id that an owned application also has only restyles that application.
std::vector<Draft> withoutRestyledCopies(std::vector<Draft> drafts)
{
    std::vector<Draft> kept;
    for (const Draft& draft : drafts) {
        const bool restyles = isBareUserInstall(draft) && std::any_of(drafts.begin(), drafts.end(), [&](const Draft& other) {
            return other.entry.id == draft.entry.id && !isBareUserInstall(other);
        });
        const bool repeats = isBareUserInstall(draft) && std::any_of(kept.begin(), kept.end(), [&](const Draft& other) {
            return other.entry.id == draft.entry.id;
        });
        if (!restyles && !repeats)
            kept.push_back(draft);
    }
    return kept;
}

std::vector<InstalledAppRecord> completeAll(const AppRecordBuilder& builder, const std::vector<Draft>& drafts,
                                            QStringList& warnings)
{
    std::vector<InstalledAppRecord> records;
    std::mutex mutex;
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < drafts.size(); i = next++) {
            QStringList problems;
            InstalledAppRecord record = builder.complete(drafts[i], problems);
            const std::lock_guard lock(mutex);
            records.push_back(std::move(record));
            warnings.append(problems);
        }
    };
    std::vector<std::jthread> workers;
    for (size_t i = 1; i < std::min(concurrentRecords, drafts.size()); ++i)
        workers.emplace_back(work);
    work();
    workers.clear();
    return records;
}

void sortByDisplayName(std::vector<InstalledAppRecord>& records)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(records.begin(), records.end(), [&](const InstalledAppRecord& a, const InstalledAppRecord& b) {
        return collator.compare(a.displayName, b.displayName) < 0;
    });
}

} // namespace

InstalledAppScanner::InstalledAppScanner(PlatformLocations locations, FileURL systemRoot,
                                         AppOriginInspector::Inspect inspect, QString locale,
                                         std::shared_ptr<ExclusivePackageFinder> exclusivePackages,
                                         std::function<void()> prepareOrigins)
    : locations_(std::move(locations)), systemRoot_(std::move(systemRoot)), inspect_(std::move(inspect)),
      locale_(std::move(locale)), exclusivePackages_(std::move(exclusivePackages)), prepareOrigins_(std::move(prepareOrigins))
{
}

InstalledAppScanner InstalledAppScanner::live(const FileURL& home)
{
    const PlatformLocations locations = PlatformLocations::live(home);
    const FileURL root = FileURL::fromNative("/");
    const auto origins = std::make_shared<AppOriginInspector>(locations, root);
    return InstalledAppScanner(
        locations, root, [origins](const InstalledAppRecord& app) { return origins->origin(app); }, liveLocale(),
        ExclusivePackageFinder::live(locations), [origins] { origins->prepare(); });
}

std::vector<InstalledAppRecord> InstalledAppScanner::scanInstalledApps() const
{
    return scan().records;
}

InstalledAppScan InstalledAppScanner::scan() const
{
    // The archives' lists and apt's configuration, which the records ask last, are read beside the
    // launchers and dpkg's records.
    std::jthread origins;
    if (prepareOrigins_)
        origins = std::jthread(prepareOrigins_);
    std::jthread aptSettings;
    if (exclusivePackages_)
        aptSettings = std::jthread([finder = exclusivePackages_] { finder->prepare(); });
    InstalledAppScan result;
    // The launchers are read once, while dpkg's status is, and so is each list of dpkg's: the
    // table keeps the lists the records measure.
    std::vector<DesktopLaunchers::Launcher> launchers;
    std::jthread launcherReading([&] { launchers = DesktopLaunchers(locations_, systemRoot_).read(result.warnings); });
    const auto readLaunchers = [&]() -> const std::vector<DesktopLaunchers::Launcher>& {
        if (launcherReading.joinable())
            launcherReading.join();
        return launchers;
    };
    QStringList ownerWarnings;
    auto fileLists = std::make_shared<InstalledOwnerTable::FileLists>();
    result.owners = std::make_shared<const InstalledOwnerTable>(
        InstalledOwnerTable::read(locations_, systemRoot_, ownerWarnings, readLaunchers, fileLists.get()));
    (void)readLaunchers();
    result.warnings.append(ownerWarnings);
    AppRecordBuilder::Context context = builderContext(result.owners);
    context.fileLists = std::move(fileLists);
    const AppRecordBuilder builder(std::move(context));
    // A launcher that the user's own Hidden=true copy deletes is, for this user, not installed as an
    // application: the menu shows none of its id. Shadowed launchers of other ids still tell their
    // owners apart (a restyled copy, two Flatpak installations).
    const QSet<QString> hidden = DesktopLaunchers::hiddenIDs(launchers);
    std::vector<Draft> drafts;
    for (const DesktopLaunchers::Launcher& launcher : launchers) {
        if (hidden.contains(launcher.location.id))
            continue;
        if (auto draft = builder.describe(launcher, result.warnings))
            drafts.push_back(std::move(*draft));
    }
    result.records = completeAll(builder, AppRecordBuilder::groupedByOwner(withoutRestyledCopies(std::move(drafts))),
                                 result.warnings);
    if (exclusivePackages_)
        exclusivePackages_->fill(result.records, *result.owners);
    sortByDisplayName(result.records);
    return result;
}

AppRecordBuilder::Context InstalledAppScanner::builderContext(std::shared_ptr<const InstalledOwnerTable> owners) const
{
    return {locations_, systemRoot_, locale_, inspect_, std::move(owners), nullptr};
}

std::vector<FoundDesktopEntry> InstalledAppScanner::collectEntries(QStringList& warnings) const
{
    return DesktopLaunchers(locations_, systemRoot_).locate(warnings);
}

std::optional<QDateTime> InstalledAppScanner::installDate(const FileURL& url)
{
    struct statx st {};
    if (::statx(AT_FDCWD, url.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &st) != 0)
        return std::nullopt;
    // Some file systems report a creation time of zero rather than none.
    const bool hasBirth = (st.stx_mask & STATX_BTIME) && st.stx_btime.tv_sec > 0;
    if (!hasBirth && !(st.stx_mask & STATX_MTIME))
        return std::nullopt;
    const statx_timestamp& when = hasBirth ? st.stx_btime : st.stx_mtime;
    return QDateTime::fromMSecsSinceEpoch(when.tv_sec * 1000 + when.tv_nsec / 1000000, Qt::UTC);
}

QString InstalledAppScanner::sanitizeDisplayName(const QString& name)
{
    QList<uint> kept;
    for (const uint scalar : name.toUcs4()) {
        const QChar::Category category = QChar::category(char32_t(scalar));
        if (category != QChar::Other_Format && category != QChar::Other_Control)
            kept.append(scalar);
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size()).trimmed();
}

QString InstalledAppScanner::liveLocale()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("C");
}
