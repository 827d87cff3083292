/*
 * Turns one reading of the process table into sorted path keys and tells from them whether an item
 * must be kept. The constructor builds the keys once; after that only the cache of resolved
 * folders changes, under its own mutex. A candidate is refused at once if the table was not read,
 * then matched against the paths in use, and only when no process matches are the locks looked at.
 * Recent hands the same built value to several callers until it is too old.
 */
#include "NimbraCore/Infrastructure/Processes/ProcessesInUse.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Sizing/SizingWorkerPool.h"
#include "NimbraCore/Models/Cleanup/SafetyViolationError.h"
#include "NimbraCore/Platform/Processes/OpenFileTable.h"

#include <algorithm>
#include <sys/stat.h>
#include <unordered_map>
#include <variant>

namespace {

QString usedPathKey(const std::string& path)
{
    return SafetyBlocklistRules::canonicalPathKey(FileURL::fromNative(path));
}

} // namespace

ProcessesInUse::Reader ProcessesInUse::live(std::vector<std::string> ownPrograms, FileURL procRoot)
{
    return [ownPrograms = std::move(ownPrograms), procRoot = std::move(procRoot)] {
        // The process id is asked at each reading, not when the reader is made.
        return inParallel(ProcessUsageTable(procRoot, ::getpid(), ownPrograms));
    };
}

ProcessUsageReading ProcessesInUse::inParallel(const ProcessUsageTable& table)
{
    return table.read([](std::size_t count, const std::function<void(std::size_t)>& work) {
        SizingWorkerPool::shared().forEachIndex<std::monostate>(count, [&](std::size_t i, std::monostate&) { work(i); });
    });
}

ProcessesInUse::ProcessesInUse(const ProcessUsageReading& reading)
    : tableRead_(reading.tableRead), unseenLocks_(reading.unseenLocks), ownMounts_(reading.ownMounts)
{
    // Processes share most of what they use (the same libraries, the same folders): each path's key
    // is made once.
    std::unordered_map<std::string_view, std::size_t> seen;
    for (const ProcessUsage& process : reading.processes) {
        const std::size_t index = users_.size();
        users_.push_back({process.pid, QString::fromUtf8(process.name.data(), qsizetype(process.name.size()))});
        for (const std::string& path : process.paths) {
            // The views in the map point into the reading's strings, which outlive this
            // constructor. A path that processes 0 and 3 both use is kept with index 0 alone, as
            // only the earliest user is ever reported.
            if (seen.emplace(path, index).second)
                keys_.emplace_back(usedPathKey(path), index);
        }
        // The slash in front makes the relative path absolute for the key: "target/release/app"
        // gives the names target, release, app.
        for (const std::string& path : process.unanchored)
            unanchored_.emplace_back(SafetyBlocklistRules::segments(usedPathKey("/" + path)), index);
    }
    // The binary search in userOf needs this order.
    std::sort(keys_.begin(), keys_.end());
}

std::optional<ProcessesInUse::User> ProcessesInUse::userOf(const FileURL& item) const
{
    if ((keys_.empty() && unanchored_.empty()) || !item.isAbsolute())
        return std::nullopt;
    // The item as its path names it, with the links above it resolved, and each as the file
    // system's own path where a mount shows it elsewhere.
    std::vector<QString> itemKeys{SafetyBlocklistRules::canonicalPathKey(item)};
    const std::string real = withFoldersResolved(item);
    itemKeys.push_back(usedPathKey(real));
    // With both aliases there are up to four keys; equal ones do no harm, since only the lowest
    // process index counts.
    if (ownMounts_) {
        for (const std::string& path : {item.native(), real}) {
            if (auto alias = ownMounts_->alias(path))
                itemKeys.push_back(usedPathKey(*alias));
        }
    }
    // A match found here is only a starting point: the scan below replaces it when an earlier
    // process uses the item.
    std::optional<std::size_t> first = unanchoredUserOf(itemKeys);
    // The keys at or below one of the item's begin with it: in the sorted keys they follow one
    // another from the first not less than it.
    for (const QString& named : itemKeys) {
        const bool root = named == QLatin1String("/");
        auto key = root ? keys_.begin()
                        : std::lower_bound(keys_.begin(), keys_.end(), named,
                                           [](const auto& used, const QString& item) { return used.first < item; });
        // The shared prefix is not enough: for "/a/b" the keys run "/a/b", "/a/b-c", "/a/b/c", so
        // the scan must pass over the sibling in the middle without stopping. Nor can it stop at
        // the first match, as the keys are ordered by path and not by process.
        for (; key != keys_.end() && (root || key->first.startsWith(named)); ++key) {
            if ((!first || key->second < *first) && SafetyBlocklistRules::isAtOrBelow(key->first, named))
                first = key->second;
        }
    }
    return first ? std::optional(users_[*first]) : std::nullopt;
}

std::string ProcessesInUse::withFoldersResolved(const FileURL& item) const
{
    const FileURL parent = item.deletingLastComponent();
    std::unique_lock lock(resolvedMutex_);
    auto known = resolvedFolders_.find(parent.native());
    if (known == resolvedFolders_.end()) {
        // Other threads need not wait while a folder is resolved. Two may resolve the same one;
        // try_emplace keeps the first result and both use it.
        lock.unlock();
        std::string resolved = OpenFileTable::resolvedPath(parent);
        lock.lock();
        known = resolvedFolders_.try_emplace(parent.native(), std::move(resolved)).first;
    }
    // The lock is still held here, because another thread's insertion could rehash the map and
    // invalidate the iterator.
    return OpenFileTable::resolvedChild(known->second, item.lastComponentNative());
}

std::optional<std::size_t> ProcessesInUse::unanchoredUserOf(const std::vector<QString>& itemKeys) const
{
    std::optional<std::size_t> first;
    for (const QString& itemKey : itemKeys) {
        const QStringList names = SafetyBlocklistRules::segments(itemKey);
        for (const auto& [path, index] : unanchored_) {
            if (first && index >= *first)
                continue;
            // The item's last k names are the path's first k: the path may lie inside it.
            for (qsizetype k = std::min(names.size(), path.size()); k >= 1; --k) {
                // For the item "/home/u/target/release" and the path "target/release/app", k = 3
                // compares u, target, release and fails; k = 2 compares target, release and
                // matches.
                if (std::equal(names.end() - k, names.end(), path.begin())) {
                    first = index;
                    break;
                }
            }
        }
    }
    return first;
}

std::optional<QString> ProcessesInUse::lockedReason(const FileURL& item) const
{
    struct stat st {};
    // lstat judges a link itself, not what it points to. An item that cannot be examined gives no
    // reason to keep it.
    if (unseenLocks_.empty() || ::lstat(item.c_str(), &st) != 0)
        return std::nullopt;
    std::vector<ino_t> inodes;
    for (const FileLock& lock : unseenLocks_) {
        // Inode numbers are unique only within one device, so locks on other devices are dropped
        // before the search.
        if (lock.device == st.st_dev)
            inodes.push_back(lock.inode);
    }
    if (inodes.empty())
        return std::nullopt;
    ino_t locked = 0;
    switch (FileLocks::findIn(item, st.st_dev, inodes, &locked)) {
    case FileLocks::Found::none:
        return std::nullopt;
    case FileLocks::Found::unreadable:
        return QString::fromLatin1(lockedUnreadableText) + item.path();
    case FileLocks::Found::found:
        break;
    }
    QStringList holders;
    // Several processes may lock the same file, and each is named once: holders 12, 12 and 0 give
    // "PID 12, PID unknown".
    for (const FileLock& lock : unseenLocks_) {
        const QString holder = lock.holder > 0 ? QStringLiteral("PID ") + QString::number(lock.holder) : QStringLiteral("PID unknown");
        if (lock.device == st.st_dev && lock.inode == locked && !holders.contains(holder))
            holders.append(holder);
    }
    return QString::fromLatin1(lockedText) + holders.join(QStringLiteral(", "))
        + QStringLiteral("): ") + item.path();
}

std::optional<CleanupItemOutcome> ProcessesInUse::keptOutcome(const CleanupCandidate& candidate) const
{
    const auto kept = [&](const QString& message) {
        return CleanupItemOutcome::make(candidate.id, candidate.displayName, candidate.url, 0, OutcomeStatus::skipped,
                                        message);
    };
    // This must come before userOf, whose empty answer would otherwise read as leave to remove the
    // item.
    if (!tableRead_)
        return kept(QString::fromLatin1(unreadableTableText) + candidate.url.path());
    const std::optional<User> user = userOf(candidate.url);
    if (!user) {
        if (auto locked = lockedReason(candidate.url))
            return kept(*locked);
        return std::nullopt;
    }
    const QString process = user->name + QStringLiteral(", PID ") + QString::number(user->pid);
    return kept(SafetyViolationError::activeProcessLock(candidate.url, process).errorDescription());
}

ProcessesInUse::Recent::Recent(Reader read, std::chrono::milliseconds maxAge, Clock now)
    : read_(std::move(read)), maxAge_(maxAge), now_(std::move(now))
{
}

std::shared_ptr<const ProcessesInUse> ProcessesInUse::Recent::current()
{
    // Held through the reading as well, so threads that arrive meanwhile wait for it instead of
    // changing the shared state.
    const std::lock_guard lock(mutex_);
    const auto now = now_();
    // The age is taken from when the reading began: what started while it was made may be missing.
    const bool afresh = maxAge_ <= std::chrono::milliseconds::zero();
    // With the default age of 1000 ms, a reading that took 50 ms is kept 1000 ms (16 × 50 is only
    // 800), one that took 200 ms is kept 3200 ms. Without the separate test for afresh, the cost
    // would keep a reading alive even at an age of zero.
    if (!last_ || afresh || now - readAt_ > std::max<std::chrono::steady_clock::duration>(maxAge_, costShare * cost_)) {
        // Callers that still hold the former reading keep it alive through their own pointer.
        last_ = std::make_shared<const ProcessesInUse>(read_());
        readAt_ = now;
        cost_ = now_() - now;
    }
    return last_;
}
