#include "NimbraCore/Uninstaller/Inventory/InstalledAppScanner.h"

#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopLaunchers.h"

#include <QCollator>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <utility>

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

// Runs work(i) for every i below count on up to concurrentRecords threads, this one among them.
void forEachConcurrently(size_t count, const std::function<void(size_t)>& work)
{
    std::atomic<size_t> next{0};
    const auto drain = [&] {
        for (size_t i = next++; i < count; i = next++)
            work(i);
    };
    std::vector<std::jthread> workers;
    for (size_t i = 1; i < std::min(concurrentRecords, count); ++i)
        workers.emplace_back(drain);
    drain();
}

std::vector<InstalledAppRecord> completeAll(const AppRecordBuilder& builder, const std::vector<Draft>& drafts,
                                            QStringList& warnings)
{
    // In the drafts' order, so that applications of one name keep the order of their launchers.
    std::vector<InstalledAppRecord> records(drafts.size());
    std::vector<QStringList> problems(drafts.size());
    forEachConcurrently(drafts.size(), [&](size_t i) { records[i] = builder.complete(drafts[i], problems[i]); });
    for (const QStringList& found : problems)
        warnings.append(found);
    return records;
}

// The figures of the rows: the builder's measuring of each (its files, its origin) while the
// origins' lists and apt's configuration are read beside it, then the packages only each needs.
InstalledAppFigures measureAll(const AppRecordBuilder& builder, std::vector<InstalledAppRecord> records,
                               const std::shared_ptr<const InstalledOwnerTable>& owners,
                               const std::shared_ptr<ExclusivePackageFinder>& exclusivePackages,
                               const std::function<void()>& prepareOrigins)
{
    {
        std::jthread aptSettings;
        if (exclusivePackages)
            aptSettings = std::jthread([&] { exclusivePackages->prepare(); });
        // The origins' lists are read before the first record asks for its origin, while the
        // records' files are measured.
        std::jthread originLists;
        if (prepareOrigins)
            originLists = std::jthread(prepareOrigins);
        forEachConcurrently(records.size(), [&](size_t i) { builder.measure(records[i]); });
    }
    if (exclusivePackages)
        exclusivePackages->fill(records, *owners);
    return InstalledAppFigures::of(records);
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
    return live(BasePlaceRule::livePlaces(home), FileURL::fromNative("/"), liveLocale());
}

InstalledAppScanner InstalledAppScanner::live(const PlatformLocations& locations, const FileURL& systemRoot,
                                              const QString& locale)
{
    const auto origins = std::make_shared<AppOriginInspector>(locations, systemRoot);
    return InstalledAppScanner(
        locations, systemRoot, [origins](const InstalledAppRecord& app) { return origins->origin(app); }, locale,
        ExclusivePackageFinder::live(locations, systemRoot), [origins] { origins->prepare(); });
}

std::vector<InstalledAppRecord> InstalledAppScanner::scanInstalledApps() const
{
    return scan().records;
}

InstalledAppScan InstalledAppScanner::scan() const
{
    InstalledAppRows rows = listRows();
    rows.measure().applyTo(rows.scan.records);
    return std::move(rows.scan);
}

InstalledAppRows InstalledAppScanner::listRows() const
{
    InstalledAppScan result;
    // The launchers are read once, while dpkg's status is, and so is each list of dpkg's: the
    // table keeps the lists the records measure.
    auto read = std::make_shared<std::vector<DesktopLaunchers::Launcher>>();
    std::vector<DesktopLaunchers::Launcher>& launchers = *read;
    // Of the translations, only the locale's, the one the rows' names are read in.
    std::jthread launcherReading([&] {
        launchers = DesktopLaunchers(locations_, systemRoot_).read(result.warnings, DesktopEntry::Keys::unlocalized, locale_);
    });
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
    // What each program opens as a document is read from these launchers too, once, when a
    // launcher first hands a program a file.
    context.documentOpeners =
        std::make_shared<const DocumentOpeners>(launchers, locations_.home(), locations_.programFolders(systemRoot_));
    context.launchers = read;
    const auto builder = std::make_shared<const AppRecordBuilder>(std::move(context));
    // A launcher that the user's own Hidden=true copy deletes is, for this user, not installed as an
    // application: the menu shows none of its id. Shadowed launchers of other ids still tell their
    // owners apart (a restyled copy, two Flatpak installations).
    const QSet<QString> hidden = DesktopLaunchers::hiddenIDs(launchers);
    std::vector<Draft> drafts;
    for (const DesktopLaunchers::Launcher& launcher : launchers) {
        if (hidden.contains(launcher.location.id))
            continue;
        if (auto draft = builder->describe(launcher, result.warnings))
            drafts.push_back(std::move(*draft));
    }
    result.records = completeAll(*builder, AppRecordBuilder::groupedByOwner(withoutRestyledCopies(std::move(drafts))),
                                 result.warnings);
    sortByDisplayName(result.records);
    auto measure = [builder, records = result.records, owners = result.owners, finder = exclusivePackages_,
                    prepareOrigins = prepareOrigins_]() mutable {
        return measureAll(*builder, std::move(records), owners, finder, prepareOrigins); // asked once
    };
    return {std::move(result), std::move(measure)};
}

AppRecordBuilder::Context InstalledAppScanner::builderContext(std::shared_ptr<const InstalledOwnerTable> owners) const
{
    return {locations_, systemRoot_, locale_, inspect_, std::move(owners), nullptr, std::make_shared<const DocumentOpeners>(), nullptr};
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
