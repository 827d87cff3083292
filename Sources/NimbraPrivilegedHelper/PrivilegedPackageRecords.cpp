/*
 * Answers questions about installed packages from dpkg's own files: which records exist, which
 * files a package lists and which packages own a path. The first question reads the status and its
 * journal into a Snapshot, and later ones use it; file lists, script checks and the index of
 * owners are added to it when first asked for. refresh() drops the snapshot once the files' stamps
 * differ, and forget() drops it at once. Pointers handed out point into the snapshot, so they end
 * with it.
 */
#include "NimbraPrivilegedHelper/PrivilegedPackageRecords.h"

#include "NimbraCore/Infrastructure/Ownership/PackageApplicationCheck.h"
#include "NimbraCore/Platform/Files/Errors/SystemErrorText.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"
#include "NimbraCore/Platform/Packages/AptAutoRemoval.h"
#include "NimbraCore/Platform/Packages/PackageListReader.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <QHash>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <unordered_map>

namespace {

constexpr qint64 largestStatus = qint64(256) << 20;
// 16 MiB for a single journal entry; the shift is done in 64 bits.
constexpr qint64 largestJournalEntry = qint64(16) << 20;
constexpr qint64 largestDiversions = qint64(64) << 20;

// The test for an empty name is needed because all_of is true for no characters. "0001" passes,
// "tmp.i" does not.
bool isJournalEntryName(const std::string& name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Copies nothing: the view is good only as long as the bytes it was made from.
std::string_view viewOf(QByteArrayView bytes)
{
    return {bytes.data(), size_t(bytes.size())};
}

} // namespace

// Maps a path to the packages that list or divert it. It is filled once, lists before diversions,
// and then only read; the indexes in listers refer to the snapshot's status, so the two must live
// and go together.
struct PrivilegedPackageRecords::OwnerIndex {
    // The lists' texts, which the paths below point into.
    std::vector<QByteArray> texts;
    // Each listed path with the index in the status of a package listing it.
    std::unordered_multimap<std::string_view, std::size_t> listers;
    // Each diverted path (both sides of a diversion) with the diverting package; empty for a
    // diversion the administrator made.
    std::unordered_multimap<std::string, std::string> diverters;
    // Once this is set the maps may be incomplete, so owners() returns the problem instead of
    // looking anything up.
    std::optional<QString> problem;

    // The file lists of every package dpkg has files of; false, with the problem, when one cannot
    // be read.
    bool addLists(const DpkgDatabase& database, const std::vector<DpkgPackage>& status)
    {
        for (std::size_t i = 0; i < status.size(); ++i) {
            if (status[i].state == QLatin1String("not-installed"))
                continue;
            int error = 0;
            auto text = BoundedFileReader::read(database.listFile(status[i].listName()), DpkgDatabase::listSizeLimit, &error);
            // A record without a list file is taken to list nothing; only other errors spoil the
            // index.
            if (!text && error == ENOENT)
                continue;
            if (!text) {
                problem = QStringLiteral("dpkg's file list of ") + status[i].listName() + QStringLiteral(" could not be read: ")
                    + SystemErrorText::describe(error);
                return false;
            }
            // Moving a QByteArray leaves its characters where they are, so views into earlier
            // texts survive when the vector grows. The lines must be taken from texts.back(), as
            // text is empty after the move.
            texts.push_back(std::move(*text));
            PackageListReader::forEachLine(QByteArrayView(texts.back()), [&](QByteArrayView line) {
                if (line.startsWith('/'))
                    listers.emplace(viewOf(line), i);
            });
        }
        return true;
    }

    // dpkg's diversions: three lines each, the path diverted, where it goes, and the package
    // diverting it (":" for one the administrator made). False, with the problem, when they cannot
    // be read.
    bool addDiversions(const FileURL& file)
    {
        int error = 0;
        const auto text = BoundedFileReader::read(file, largestDiversions, &error);
        // Without a diversions file there are simply no diversions, and the empty text below
        // yields no lines.
        if (!text && error != ENOENT) {
            problem = QStringLiteral("dpkg's diversions could not be read: ") + SystemErrorText::describe(error);
            return false;
        }
        std::vector<std::string> lines;
        PackageListReader::forEachLine(QByteArrayView(text.value_or(QByteArray())), [&](QByteArrayView line) {
            // Blank lines are dropped before the grouping, or one of them would shift every group
            // of three after it. The lines are copied because text ends with this method.
            if (!line.isEmpty())
                lines.emplace_back(viewOf(line));
        });
        // The condition asks for a full group: seven lines give groups at 0 and 3, and the seventh
        // line is left out.
        for (std::size_t i = 0; i + 2 < lines.size(); i += 3) {
            const std::string package = lines[i + 2] == ":" ? std::string() : lines[i + 2];
            // Both sides lead to the diverter: for "/usr/bin/foo", "/usr/bin/foo.distrib" and
            // "bar", either path is found with bar.
            diverters.emplace(lines[i], package);
            diverters.emplace(lines[i + 1], package);
        }
        return true;
    }
};

// Everything read from one state of dpkg's files, dropped as a whole so that its parts cannot come
// from different states. Adding to the maps does not move the values already in them, which lets
// files() hand out pointers while further lists are read.
struct PrivilegedPackageRecords::Snapshot {
    Stamp stamp;
    // Stays empty when the status or its journal could not be read.
    std::optional<std::vector<DpkgPackage>> status;
    QString native;
    // Positions in status, not pointers; several for a package present in more than one
    // architecture.
    QHash<QString, std::vector<std::size_t>> byName;
    // A missing key means not asked yet; a key with an empty optional means the list could not be
    // read, and that failure is remembered too.
    std::map<QString, std::optional<std::vector<std::string>>> files; // by listName
    std::map<QString, std::optional<bool>> scripts;                  // by listName
    std::unique_ptr<OwnerIndex> owners;
};

// database_ is derived from the member, as the parameter has already been moved from.
PrivilegedPackageRecords::PrivilegedPackageRecords(FileURL systemRoot)
    : systemRoot_(std::move(systemRoot)), database_(PlatformLocations::dpkgDatabase(systemRoot_))
{
}

// Defined here, where Snapshot and OwnerIndex are complete types, which deleting the snapshot
// requires.
PrivilegedPackageRecords::~PrivilegedPackageRecords() = default;

// Only these three are watched. File lists and script results are read afresh only after one of
// them has changed or forget() was called.
PrivilegedPackageRecords::Stamp PrivilegedPackageRecords::stampNow() const
{
    return {FileStamp::of(database_.appendingNative("status")), FileStamp::of(database_.appendingNative("updates")),
            FileStamp::of(database_.appendingNative("diversions"))};
}

// True means that records, lists and pointers obtained earlier are no longer valid and must be
// asked for again. Without a snapshot nothing can be out of date, so the answer is false and
// nothing is read.
bool PrivilegedPackageRecords::refresh()
{
    if (!snapshot_ || snapshot_->stamp == stampNow())
        return false;
    forget();
    return true;
}

void PrivilegedPackageRecords::forget()
{
    snapshot_.reset();
}

namespace {

// dpkg writes each change of a run to its journal first and folds the journal into the status
// when it ends: a record of the journal stands in for the status's record of the same package,
// in the journal's order, as dpkg's own tools read them.
bool applyJournal(const FileURL& journal, std::vector<DpkgPackage>& packages)
{
    std::vector<std::string> names;
    const int error = FolderNames::listSorted(journal, names);
    // No journal folder means that the status already holds everything.
    if (error == ENOENT)
        return true;
    if (error != 0)
        return false;
    std::erase_if(names, [](const std::string& name) { return !isJournalEntryName(name); });
    // Shorter names first, then by character, puts numbers without leading zeros in numeric order:
    // "9" comes before "10", which plain text order would reverse.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    QStringList warnings;
    for (const std::string& name : names) {
        int readError = 0;
        const auto text = BoundedFileReader::read(journal.appendingNative(name), largestJournalEntry, &readError);
        if (!text && readError == ENOENT)
            continue; // folded in meanwhile
        // A journal known only in part would give wrong states, so one unreadable entry fails the
        // whole reading. Records replaced up to then stay changed, and the caller discards them.
        if (!text)
            return false;
        for (DpkgPackage& changed : DpkgDatabase::parseStatus(*text, warnings)) {
            // Name and architecture together identify a record, so a change to foo for i386 leaves
            // foo for amd64 alone. A known record is replaced in its place, a new one goes to the
            // end, and a later entry overrides an earlier one.
            const auto same = std::find_if(packages.begin(), packages.end(), [&](const DpkgPackage& package) {
                return package.name == changed.name && package.architecture == changed.architecture;
            });
            if (same == packages.end())
                packages.push_back(std::move(changed));
            else
                *same = std::move(changed);
        }
    }
    return true;
}

} // namespace

// Reads on first use and returns the same object until refresh() or forget() drops it. A failed
// read is kept as well, with an empty status, so it is not tried again before then.
PrivilegedPackageRecords::Snapshot& PrivilegedPackageRecords::snapshot() const
{
    if (snapshot_)
        return *snapshot_;
    snapshot_ = std::make_unique<Snapshot>();
    // Stamped before the reads: a change while they run shows at the next refresh.
    snapshot_->stamp = stampNow();
    QStringList warnings;
    auto status = DpkgDatabase(systemRoot_).readStatus(warnings);
    // The journal is applied only to a status that was read, and a failure of either leaves the
    // snapshot's status empty.
    if (status && applyJournal(database_.appendingNative("updates"), *status)) {
        snapshot_->native = AptAutoRemoval::nativeArchitectureOf(*status);
        // The index is built before the vector is moved into the snapshot; the positions stay
        // right because the move keeps the order.
        for (std::size_t i = 0; i < status->size(); ++i)
            snapshot_->byName[(*status)[i].name].push_back(i);
        snapshot_->status = std::move(status);
    }
    return *snapshot_;
}

// Null means that dpkg's records could not be read, which callers must not take for a system
// without packages.
const std::vector<DpkgPackage>* PrivilegedPackageRecords::status() const
{
    const Snapshot& read = snapshot();
    return read.status ? &*read.status : nullptr;
}

// Empty when the status could not be read.
QString PrivilegedPackageRecords::nativeArchitecture() const
{
    return snapshot().native;
}

// Looks for one record by "name" or "name:architecture". On an amd64 system "foo" and "foo:amd64"
// accept records for amd64 or all, "foo:i386" only i386, and "foo:any" each architecture. Records
// that are not unpacked are passed over, except those in the state config-files when
// configFilesToo is set.
PrivilegedPackageRecords::Found PrivilegedPackageRecords::find(std::string_view name, bool configFilesToo) const
{
    const Snapshot& read = snapshot();
    const std::size_t colon = name.find(':');
    const QString qualifier = colon == std::string_view::npos ? QString() : QString::fromUtf8(name.substr(colon + 1));
    // The test for an empty native architecture keeps a name with nothing after its colon from
    // matching an architecture that is not known.
    const bool ownArchitecture = colon == std::string_view::npos || (!read.native.isEmpty() && qualifier == read.native);
    const auto fits = [&](const DpkgPackage& record) {
        if (!record.isUnpacked() && !(configFilesToo && record.state == QLatin1String("config-files")))
            return false;
        if (ownArchitecture)
            return record.architecture == read.native || record.architecture == QLatin1String("all");
        return qualifier == QLatin1String("any") || record.architecture == qualifier;
    };
    Found found;
    for (const DpkgPackage* record : named(QString::fromUtf8(name.substr(0, colon)))) {
        if (!fits(*record))
            continue;
        // A record found before makes this one the second. The record is cleared only after the
        // loop, so a third match still sees it and the result stays several.
        found.match = found.record ? Match::several : Match::one;
        found.record = record;
    }
    // With more than one match no record is handed out, so a caller cannot act on an arbitrary
    // one.
    if (found.match == Match::several)
        found.record = nullptr;
    return found;
}

// Returns the records of a name in status order, whatever their state. An empty result can also
// mean an unreadable status; status() tells the two apart.
std::vector<const DpkgPackage*> PrivilegedPackageRecords::named(const QString& name) const
{
    const Snapshot& read = snapshot();
    std::vector<const DpkgPackage*> records;
    if (!read.status)
        return records;
    for (const std::size_t index : read.byName.value(name))
        records.push_back(&(*read.status)[index]);
    return records;
}

// The architecture is added where the bare name would not be enough. With amd64 as native, an
// amd64 record marked "same" gives "foo:amd64", an i386 record gives "foo:i386", and an ordinary
// amd64 record gives "foo".
std::string PrivilegedPackageRecords::ownerName(const DpkgPackage& record) const
{
    const QString native = nativeArchitecture();
    const bool foreign = !record.architecture.isEmpty() && record.architecture != QLatin1String("all") && record.architecture != native;
    const bool qualified = (record.multiArch == QLatin1String("same") && !record.architecture.isEmpty()) || foreign;
    return (qualified ? record.name + u':' + record.architecture : record.name).toStdString();
}

// Null means that the list could not be read; an empty vector means that dpkg has no list for the
// package. The first answer for a list name is kept for the life of the snapshot.
const std::vector<std::string>* PrivilegedPackageRecords::files(const DpkgPackage& record) const
{
    Snapshot& read = snapshot();
    auto found = read.files.find(record.listName());
    if (found == read.files.end()) {
        int error = 0;
        auto listed = DpkgDatabase(systemRoot_).fileList(record, &error);
        // A missing list is turned into an empty one before it is stored, so it is not mistaken
        // for a failure.
        if (!listed && error == ENOENT)
            listed = std::vector<std::string>();
        found = read.files.emplace(record.listName(), std::move(listed)).first;
    }
    return found->second ? &*found->second : nullptr;
}

// The result has three values: yes, no, and empty for no answer. An empty one is remembered like
// the others and is not asked for again within the same snapshot.
std::optional<bool> PrivilegedPackageRecords::scriptsNameLauncherFolder(const DpkgPackage& record) const
{
    Snapshot& read = snapshot();
    if (const auto known = read.scripts.find(record.listName()); known != read.scripts.end())
        return known->second;
    return read.scripts.emplace(record.listName(), PackageApplicationCheck::scriptsNameLauncherFolder(database_, record.listName())).first->second;
}

// Built on the first question about an owner, since it reads the list of each package that has
// files. A failure in the lists skips the diversions, and addDiversions() leaves its own failure
// in problem, so its return value is not needed.
const PrivilegedPackageRecords::OwnerIndex& PrivilegedPackageRecords::ownerIndex() const
{
    Snapshot& read = snapshot();
    if (read.owners)
        return *read.owners;
    read.owners = std::make_unique<OwnerIndex>();
    OwnerIndex& index = *read.owners;
    if (!read.status)
        index.problem = QStringLiteral("dpkg's status could not be read.");
    else if (index.addLists(DpkgDatabase(systemRoot_), *read.status))
        (void)index.addDiversions(database_.appendingNative("diversions"));
    return index;
}

// Gives either the owning packages or the reason why they cannot be told; an empty list of names
// means that dpkg knows no owner. The lookup is literal, so the path must be spelled as dpkg
// writes it, without the system root.
PrivilegedPackageRecords::Owners PrivilegedPackageRecords::owners(const std::string& systemPath) const
{
    const OwnerIndex& index = ownerIndex();
    if (index.problem)
        return *index.problem;
    std::vector<std::size_t> listing;
    const auto [first, last] = index.listers.equal_range(std::string_view(systemPath));
    for (auto it = first; it != last; ++it)
        listing.push_back(it->second);
    // An unordered map returns equal keys in no set order; sorting the positions makes the names
    // follow the status, the same on each call.
    std::sort(listing.begin(), listing.end());
    std::vector<std::string> names;
    // A package may both list a path and divert it, so a name already present is not added twice.
    const auto add = [&](std::string name) {
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    };
    for (const std::size_t record : listing)
        add(ownerName((*snapshot().status)[record]));
    bool local = false;
    const auto [divertedFirst, divertedLast] = index.diverters.equal_range(systemPath);
    for (auto it = divertedFirst; it != divertedLast; ++it) {
        if (it->second.empty())
            local = true;
        else
            add(it->second);
    }
    // A diversion the administrator made names no package: what lies there cannot be told.
    if (names.empty() && local)
        return QStringLiteral("dpkg names no package for it, only a diversion the administrator made.");
    // An administrator's diversion does not matter once a package has been named: the names are
    // returned as found.
    return names;
}
