#include "NimbraCore/Infrastructure/Removal/FdTreeRemover.h"

#include "NimbraCore/Models/Cleanup/SafetyViolationError.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Platform/Files/Identity/ItemIdentityReading.h"
#include "NimbraCore/Platform/Files/Mounts/MountBoundary.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Errors/SystemErrorText.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace FdTreeRemover {

namespace {

// An entry that turns out to be something else when it is removed is examined again a few times;
// one that keeps changing is then moved to a name of the remover's own (a few times at most) and
// removed there. A folder that refills while it is emptied is emptied up to emptyingPasses times.
constexpr int examinations = 4;
constexpr int captures = 4;
constexpr int emptyingPasses = 8;

// What one attempt at an entry found: removed (or gone already), left in place (it is or holds a
// mounted folder or an entry that could not be removed), or the errno by which the entry showed
// that it changed under the attempt, so that it must be examined again.
constexpr int removed = 0;
constexpr int kept = -1;

// The entries a removal could not remove (mounted folders apart): the first one, by its path below
// the starting entry, and how many more. An entry met again under another name (its folder moved
// or renamed meanwhile) is one entry: each is counted once, by its device and inode.
struct LeftEntries {
    std::string first;
    int code = 0; // 0 while none
    bool unseenMounts = false;
    std::int64_t more = 0;
    std::set<std::pair<dev_t, ino_t>> counted;
};

// The test's observer of this thread's removals, while a StepScope lasts.
thread_local const StepObserver* stepObserver = nullptr;

struct Options {
    bool repairPermissions;
    std::optional<std::uint32_t> owner;
    bool regularOrDirectoryOnly;
    dev_t device; // the device of the starting folder, which the removal never leaves
    std::string* keptMount; // the first mounted folder left alone; empty while there is none
    LeftEntries* left;
    int startDepth;         // the depth of the starting entry
    const std::optional<ItemIdentity>& identity; // what the starting entry must be
    const RemovalWatch& watch;
    bool* removedAny; // set once anything was removed
    std::vector<std::string>* trail; // the folders being emptied, from the starting entry down

    // Without owner or type restrictions an entry needs no examination before its removal: the
    // listing's type says how to remove it, and a wrong guess shows as a change.
    [[nodiscard]] bool needsExamination() const { return owner.has_value() || regularOrDirectoryOnly; }
};

struct ListedEntry {
    std::string name;
    unsigned char type; // d_type; DT_UNKNOWN when the file system does not say
    ino_t inode;        // d_ino
};

// One folder on the trail while it is emptied, whichever way the emptying ends.
class TrailStep {
public:
    TrailStep(std::vector<std::string>& trail, const std::string& name) : trail_(trail) { trail_.push_back(name); }
    ~TrailStep() { trail_.pop_back(); }
    TrailStep(const TrailStep&) = delete;
    TrailStep& operator=(const TrailStep&) = delete;

private:
    std::vector<std::string>& trail_;
};

[[noreturn]] void fail(const std::string& name, int code)
{
    throw Failure(name, code);
}

// The path below the starting entry of the entry `name` of the folder being emptied: the user
// must tell which of several entries of that name stayed.
std::string pathBelowStart(const std::string& name, const Options& options)
{
    std::string path;
    for (std::size_t i = 1; i < options.trail->size(); ++i)
        path += (*options.trail)[i] + "/";
    return path + name;
}

void observe(Step step, const std::string& name, const Options& options)
{
    if (stepObserver)
        (*stepObserver)(step, pathBelowStart(name, options));
}

// The entry `name` of `dir` stays, and so do the folders holding it; the removal goes on with the
// next entry. One already counted under another name is not counted again.
int leaveFailed(const std::string& name, int dir, const Failure& failure, const Options& options)
{
    LeftEntries& left = *options.left;
    struct stat st {};
    const bool seen = ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
        && !left.counted.insert({st.st_dev, st.st_ino}).second;
    if (!seen && left.code != 0)
        ++left.more;
    if (!seen && left.code == 0) {
        left.first = pathBelowStart(name, options);
        left.code = failure.code();
        left.unseenMounts = failure.cannotSeeMounts();
    }
    observe(Step::leftEntry, name, options);
    return kept;
}

// The codes by which an entry shows that it is no longer what was examined or listed.
bool isChange(int code)
{
    return code == ENOENT || code == ENOTDIR || code == ELOOP || code == EISDIR || code == ESTALE;
}

bool sameEntry(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the starting entry (by its name in `dir`, or the descriptor `dir` itself for an empty
// name) is the item the caller named; always when it named none. The key alone would take a folder
// deleted and made again under its freed inode number for the item, so the birth is compared too.
bool isTheItem(int dir, const char* name, const Options& options)
{
    if (!options.identity)
        return true;
    const auto now = *name ? ItemIdentityReading::at(dir, name) : ItemIdentityReading::ofDescriptor(dir);
    return now && options.identity->isSameEntryAs(*now);
}

bool ownerDiffers(const struct stat& st, const Options& options)
{
    return options.owner && st.st_uid != *options.owner;
}

// What removing the examined entry frees: a file with other hard links frees nothing yet.
std::int64_t freedBytes(const struct stat& st)
{
    return S_ISDIR(st.st_mode) || st.st_nlink <= 1 ? std::int64_t(st.st_blocks) * 512 : 0;
}

void noteRemoved(const Options& options, std::optional<std::int64_t> bytes, bool folder = false)
{
    *options.removedAny = true;
    options.watch.entryRemoved(bytes, folder);
}

// Every entry of the folder but "." and "..", read from its start.
std::vector<ListedEntry> listEntries(int folder, const std::string& name)
{
    if (::lseek(folder, 0, SEEK_SET) != 0)
        fail(name, errno);
    std::vector<ListedEntry> entries;
    // Not on the stack: an optimizer that folds the listing into the recursive emptying would keep
    // it in every level's frame, and 512 levels of it overflow a thread's stack.
    static thread_local std::vector<char> buffer(32 * 1024);
    while (true) {
        const ssize_t filled = ::getdents64(folder, buffer.data(), buffer.size());
        if (filled < 0)
            fail(name, errno);
        if (filled == 0)
            return entries;
        for (ssize_t at = 0; at < filled;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + at);
            at += entry->d_reclen;
            const char* child = entry->d_name;
            if (std::strcmp(child, ".") != 0 && std::strcmp(child, "..") != 0)
                entries.push_back({child, entry->d_type, ino_t(entry->d_ino)});
        }
    }
}

// A mounted folder is never entered nor removed: it stays, and so do the folders holding it. The
// first one met is named in the failure, by its path when that can be told (not without /proc),
// else by its path from the starting folder.
int leaveMount(const std::string& name, int dir, const Options& options)
{
    if (options.keptMount->empty()) {
        const auto folder = MountBoundary::pathOf(dir);
        std::string walked;
        for (const std::string& step : *options.trail)
            walked += step + "/";
        *options.keptMount = folder ? (*folder == "/" ? std::string() : *folder) + "/" + name : walked + name;
    }
    return kept;
}

// Widens the owner's permissions of the folder examined as `examined`, through a path-only
// descriptor of that very folder: a link, another entry put in its place or a mounted folder is
// never changed.
void repairFolder(int dir, const std::string& name, const struct stat& examined)
{
    if ((examined.st_mode & S_IRWXU) == S_IRWXU)
        return;
    const OwnedDescriptor handle(MountBoundary::openWithinMount(dir, name.c_str(), O_PATH | O_DIRECTORY));
    struct stat current {};
    if (!handle || ::fstat(handle.get(), &current) != 0 || !sameEntry(current, examined))
        return;
    const std::string procPath = "/proc/self/fd/" + std::to_string(handle.get());
    (void)::chmod(procPath.c_str(), (current.st_mode & 07777) | S_IRWXU);
}

int removeEntry(const std::string& name, int dir, unsigned char listedType, bool regularFileOnly,
                const Options& options, int depth);

// Removes the emptied folder by its name, unless the name now stands for another entry.
// ENOTEMPTY: the folder refilled and is to be emptied again.
int removeEmptied(const std::string& name, int dir, const struct stat& opened, const Options& options)
{
    if (options.regularOrDirectoryOnly) {
        struct stat again {};
        if (::fstatat(dir, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                fail(name, errno);
            return removed;
        }
        if (!sameEntry(again, opened))
            return ESTALE;
        if (ownerDiffers(again, options))
            fail(name, EPERM);
    }
    if (::unlinkat(dir, name.c_str(), AT_REMOVEDIR) == 0) {
        noteRemoved(options, freedBytes(opened), true);
        return removed;
    }
    if (errno == ENOENT)
        return removed;
    const int error = errno;
    if (error == ENOTDIR)
        return ENOTDIR;
    if (error == EBUSY) // something was mounted on it meanwhile
        return leaveMount(name, dir, options);
    if (error != ENOTEMPTY && error != EEXIST)
        fail(name, error);
    struct stat now {};
    if (::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameEntry(now, opened))
        return ENOTEMPTY;
    return ESTALE;
}

// The entries of a folder that stayed in an earlier pass over it, by name, with the inode their
// listing gave: such an entry is not tried again, while another entry put under its name is.
using StayedEntries = std::unordered_map<std::string, ino_t>;

// Tries every entry of the opened folder but those that stayed in an earlier pass, and leaves in
// `stayed` the entries of this listing that stay; true when it tried any.
bool emptyFolder(const std::string& name, const OwnedDescriptor& folder, const Options& options, int depth,
                 StayedEntries& stayed)
{
    const TrailStep step(*options.trail, name);
    StayedEntries staying;
    bool triedAny = false;
    for (const ListedEntry& child : listEntries(folder.get(), name)) {
        const auto found = stayed.find(child.name);
        const bool tried = found == stayed.end() || found->second != child.inode;
        if (!tried || removeEntry(child.name, folder.get(), child.type, false, options, depth + 1) == kept)
            staying[child.name] = child.inode;
        triedAny = triedAny || tried;
    }
    stayed = std::move(staying);
    return triedAny;
}

// Empties the opened folder and removes it. The folder is listed again after every pass that tried
// an entry, so that what appears meanwhile (made in it or moved into it) goes too: a folder left
// with nothing but entries that stayed stays, holding nothing else. The passes are bounded: a folder
// that keeps refilling ends the removal of this folder.
int emptyAndRemove(const std::string& name, int dir, const OwnedDescriptor& folder, const struct stat& opened,
                   const Options& options, int depth)
{
    if (opened.st_dev != options.device)
        fail(name, EXDEV);
    StayedEntries stayed;
    for (int pass = 0; pass < emptyingPasses; ++pass) {
        const bool triedAny = emptyFolder(name, folder, options, depth, stayed);
        if (!stayed.empty()) {
            if (!triedAny)
                return kept;
            continue;
        }
        const int outcome = removeEmptied(name, dir, opened, options);
        if (outcome != ENOTEMPTY)
            return outcome;
    }
    fail(name, ENOTEMPTY);
}

// Opens the folder without following a link or entering a mounted folder; a change or a mount is
// answered, any other error thrown.
int openChildFolder(const std::string& name, int dir, OwnedDescriptor& folder, struct stat& opened,
                    const Options& options)
{
    const int fd = MountBoundary::openWithinMount(dir, name.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0 && errno == ENOTSUP)
        throw Failure::unseenMounts(name);
    if (fd < 0)
        return errno == EXDEV ? leaveMount(name, dir, options) : errno;
    folder.reset(fd);
    if (::fstat(folder.get(), &opened) != 0)
        fail(name, errno);
    return removed;
}

// A folder examined before it is opened: the opened folder must be the examined one.
int removeExaminedFolder(const std::string& name, int dir, const struct stat& examined, const Options& options,
                         int depth)
{
    if (options.repairPermissions && !options.regularOrDirectoryOnly)
        repairFolder(dir, name, examined);
    OwnedDescriptor folder;
    struct stat opened {};
    if (const int error = openChildFolder(name, dir, folder, opened, options); error != removed) {
        if (error != kept && !isChange(error))
            fail(name, error);
        return error;
    }
    if (!sameEntry(opened, examined) || (depth == options.startDepth && !isTheItem(folder.get(), "", options)))
        return ESTALE;
    if (ownerDiffers(opened, options))
        fail(name, EPERM);
    return emptyAndRemove(name, dir, folder, opened, options, depth);
}

// A folder by its listing alone. A closed folder that opens is repaired through its own
// descriptor; one that does not open goes to the examination, which repairs it by its name.
int removeListedFolder(const std::string& name, int dir, const Options& options, int depth)
{
    OwnedDescriptor folder;
    struct stat opened {};
    if (const int error = openChildFolder(name, dir, folder, opened, options); error != removed) {
        if (error == kept || isChange(error) || (error == EACCES && options.repairPermissions))
            return error;
        fail(name, error);
    }
    if (options.repairPermissions && (opened.st_mode & S_IRWXU) != S_IRWXU)
        (void)::fchmod(folder.get(), (opened.st_mode & 07777) | S_IRWXU);
    return emptyAndRemove(name, dir, folder, opened, options, depth);
}

// A file that something is mounted on cannot be unlinked (EBUSY): it stays as a mounted entry.
// `examined` is the entry's examination when there was one; the watch may want one for its size.
int unlinkNonFolder(const std::string& name, int dir, const struct stat* examined, const Options& options)
{
    struct stat st {};
    if (!examined && options.watch.wantsSize() && ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        examined = &st;
    if (::unlinkat(dir, name.c_str(), 0) == 0) {
        noteRemoved(options, examined ? std::optional(freedBytes(*examined)) : std::nullopt);
        return removed;
    }
    if (errno == ENOENT)
        return removed;
    if (errno == EISDIR)
        return EISDIR;
    if (errno == EBUSY)
        return leaveMount(name, dir, options);
    fail(name, errno);
}

int removeExamined(const std::string& name, int dir, bool regularFileOnly, const Options& options, int depth)
{
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            fail(name, errno);
        return removed;
    }
    if (depth == options.startDepth && !isTheItem(dir, name.c_str(), options))
        throw Failure::changed(name);
    if (ownerDiffers(st, options) || (regularFileOnly && !S_ISREG(st.st_mode))
        || (options.regularOrDirectoryOnly && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)))
        fail(name, EPERM);
    if (!S_ISDIR(st.st_mode))
        return unlinkNonFolder(name, dir, &st, options);
    return removeExaminedFolder(name, dir, st, options, depth);
}

// A name in the folder that no other entry has: ".removing-<pid>-<n>".
std::string heldName()
{
    static std::atomic<std::uint64_t> next{0};
    return ".removing-" + std::to_string(::getpid()) + "-" + std::to_string(next.fetch_add(1));
}

// Moves the entry, whatever it is at that instant, to a name of the remover's own in the same
// folder, where whoever keeps exchanging it under its listed name cannot reach it, and removes
// it there as what it is. An entry that changes even there is moved again, a few times at most.
int removeCaptured(const std::string& name, int dir, const Options& options, int depth, int lastChange)
{
    std::string current = name;
    for (int attempt = 0; attempt < captures; ++attempt) {
        const std::string held = heldName();
        if (::renameat2(dir, current.c_str(), dir, held.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno == ENOENT)
                return removed;
            if (errno == EEXIST)
                continue;
            if (errno == EINVAL) // the file system cannot rename without replacing
                return lastChange;
            if (errno == EBUSY) // a mount point cannot be renamed
                return leaveMount(current, dir, options);
            fail(name, errno);
        }
        try {
            lastChange = removeExamined(held, dir, false, options, depth);
        } catch (const Failure&) {
            (void)::renameat2(dir, held.c_str(), dir, name.c_str(), RENAME_NOREPLACE);
            throw;
        }
        if (lastChange == removed)
            return removed;
        if (lastChange == kept) {
            // What stays goes back under its own name, where its owner expects it.
            (void)::renameat2(dir, held.c_str(), dir, name.c_str(), RENAME_NOREPLACE);
            return kept;
        }
        current = held;
    }
    return lastChange;
}

// The first attempt trusts the listing when nothing needs examining; the next ones examine the
// entry first. Entries below the starting one that keep changing are captured; the starting
// entry never is, since its folder lies outside what is removed.
int removeEntryAttempts(const std::string& name, int dir, unsigned char listedType, bool regularFileOnly,
                        const Options& options, int depth)
{
    if (depth > maximumDepth)
        fail(name, ENAMETOOLONG);
    if (depth > options.startDepth && options.watch.stopRequested())
        throw Failure::stopped(name, *options.removedAny);
    const bool trustListing = listedType != DT_UNKNOWN && !regularFileOnly && !options.needsExamination();
    int change = removed;
    for (int attempt = 0; attempt < examinations; ++attempt) {
        if (attempt == 0 && trustListing)
            change = listedType == DT_DIR ? removeListedFolder(name, dir, options, depth)
                                          : unlinkNonFolder(name, dir, nullptr, options);
        else
            change = removeExamined(name, dir, regularFileOnly, options, depth);
        if (change == removed || change == kept)
            return change;
    }
    if (depth > 0)
        change = removeCaptured(name, dir, options, depth, change);
    if (change != removed && change != kept)
        fail(name, change);
    return change;
}

// An entry that cannot be removed is left, and the removal goes on; a stop, or a starting entry
// that is not the item, ends it.
int removeEntry(const std::string& name, int dir, unsigned char listedType, bool regularFileOnly,
                const Options& options, int depth)
{
    if (depth > options.startDepth)
        observe(Step::tryingEntry, name, options);
    try {
        return removeEntryAttempts(name, dir, listedType, regularFileOnly, options, depth);
    } catch (const Failure& failure) {
        if (failure.wasStopped() || failure.changedEntry() || failure.keptMountedFolder())
            throw;
        return leaveFailed(name, dir, failure, options);
    }
}

} // namespace

StepScope::StepScope(StepObserver observer) : observer_(std::move(observer)), outer_(stepObserver)
{
    stepObserver = &observer_;
}

StepScope::~StepScope()
{
    stepObserver = outer_;
}

Failure::Failure(std::string name, int code, std::int64_t moreLeft)
    : Failure(std::move(name), code, Kind::error, false, moreLeft)
{
}

Failure::Failure(std::string name, int code, Kind kind, bool removedSomething, std::int64_t moreLeft)
    : name_(std::move(name)), code_(code), kind_(kind), removedSomething_(removedSomething),
      moreLeft_(std::max<std::int64_t>(moreLeft, 0))
{
    what_ = errorDescription().toStdString();
}

Failure Failure::keptMount(std::string path, bool removedSomething)
{
    return Failure(std::move(path), EBUSY, Kind::keptMount, removedSomething);
}

Failure Failure::placedIn(const std::string& folder) const
{
    if (kind_ != Kind::keptMount || name_.empty() || name_.front() == '/')
        return *this;
    return keptMount((folder == "/" ? std::string() : folder) + "/" + name_, removedSomething_);
}

Failure Failure::changed(std::string name)
{
    return Failure(std::move(name), ESTALE, Kind::changed, false);
}

Failure Failure::stopped(std::string name, bool removedSomething)
{
    return Failure(std::move(name), ECANCELED, Kind::stopped, removedSomething);
}

Failure Failure::unseenMounts(std::string name, bool removedSomething)
{
    return Failure(std::move(name), ENOTSUP, Kind::unseenMounts, removedSomething);
}

QString Failure::errorDescription() const
{
    switch (kind_) {
    case Kind::keptMount: return QString::fromLatin1(keptMountText) + FolderNames::decoded(name_);
    case Kind::changed: return QString::fromLatin1(changedSinceScanText);
    case Kind::stopped: return QString::fromLatin1(removedSomething_ ? stoppedText : cancelledText);
    case Kind::unseenMounts: return QString::fromLatin1(unseenMountsText);
    case Kind::error: break;
    }
    QString text = QStringLiteral("Cannot remove ") + FolderNames::decoded(name_) + QStringLiteral(": ")
        + SystemErrorText::describe(code_);
    if (moreLeft_ > 0)
        text += QStringLiteral(". %1 more %2 could not be removed.")
                    .arg(moreLeft_)
                    .arg(moreLeft_ == 1 ? QStringLiteral("entry") : QStringLiteral("entries"));
    return text;
}

void remove(const std::string& name, int dir, bool repairPermissions, bool regularFileOnly,
            std::optional<std::uint32_t> expectedOwnerUID, bool regularOrDirectoryOnly, int depth,
            const std::optional<ItemIdentity>& identity, const RemovalWatch& watch)
{
    struct stat parent {};
    if (::fstat(dir, &parent) != 0)
        fail(name, errno);
    std::string keptMount;
    LeftEntries left;
    bool removedAny = false;
    std::vector<std::string> trail;
    const Options options{repairPermissions, expectedOwnerUID, regularOrDirectoryOnly, parent.st_dev, &keptMount,
                          &left,             depth,            identity,               watch,         &removedAny,
                          &trail};
    if (removeEntry(name, dir, DT_UNKNOWN, regularFileOnly, options, depth) != kept)
        return;
    if (left.unseenMounts)
        throw Failure::unseenMounts(left.first, removedAny);
    if (left.code != 0)
        throw Failure(left.first, left.code, left.more);
    throw Failure::keptMount(keptMount, removedAny);
}

} // namespace FdTreeRemover
