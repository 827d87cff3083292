#include "NimbraCore/Infrastructure/Processes/ProcessesInUse.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Models/Cleanup/SafetyViolationError.h"
#include "NimbraCore/Platform/Processes/OpenFileTable.h"

#include <unordered_map>

namespace {

QString usedPathKey(const std::string& path)
{
    return SafetyBlocklistRules::canonicalPathKey(FileURL::fromNative(path));
}

// The item with the links of the folders above it resolved, its own name as it stands.
std::string withFoldersResolved(const FileURL& item)
{
    const std::string folder = OpenFileTable::resolvedPath(item.deletingLastComponent());
    return OpenFileTable::resolvedChild(folder, item.lastComponentNative());
}

} // namespace

ProcessesInUse::Reader ProcessesInUse::live()
{
    return [] { return ProcessUsageTable().read(); };
}

ProcessesInUse::ProcessesInUse(const ProcessUsageReading& reading) : tableRead_(reading.tableRead)
{
    // Processes share most of what they use (the same libraries, the same folders): each path's key
    // is made once.
    std::unordered_map<std::string_view, std::size_t> seen;
    for (const ProcessUsage& process : reading.processes) {
        const std::size_t index = users_.size();
        users_.push_back({process.pid, QString::fromUtf8(process.name.data(), qsizetype(process.name.size()))});
        for (const std::string& path : process.paths) {
            if (seen.emplace(path, index).second)
                keys_.emplace_back(usedPathKey(path), index);
        }
    }
}

std::optional<ProcessesInUse::User> ProcessesInUse::userOf(const FileURL& item) const
{
    if (keys_.empty() || !item.isAbsolute())
        return std::nullopt;
    const QString named = SafetyBlocklistRules::canonicalPathKey(item);
    const QString real = usedPathKey(withFoldersResolved(item));
    std::optional<std::size_t> first;
    for (const auto& [key, index] : keys_) {
        if ((!first || index < *first)
            && (SafetyBlocklistRules::isAtOrBelow(key, named) || SafetyBlocklistRules::isAtOrBelow(key, real)))
            first = index;
    }
    return first ? std::optional(users_[*first]) : std::nullopt;
}

std::optional<CleanupItemOutcome> ProcessesInUse::keptOutcome(const CleanupCandidate& candidate) const
{
    const auto kept = [&](const QString& message) {
        return CleanupItemOutcome::make(candidate.id, candidate.displayName, candidate.url, 0, OutcomeStatus::skipped,
                                        message);
    };
    if (!tableRead_)
        return kept(QString::fromLatin1(unreadableTableText) + candidate.url.path());
    const std::optional<User> user = userOf(candidate.url);
    if (!user)
        return std::nullopt;
    const QString process = user->name + QStringLiteral(", PID ") + QString::number(user->pid);
    return kept(SafetyViolationError::activeProcessLock(candidate.url, process).errorDescription());
}

ProcessesInUse::Recent::Recent(Reader read, std::chrono::milliseconds maxAge, Clock now)
    : read_(std::move(read)), maxAge_(maxAge), now_(std::move(now))
{
}

std::shared_ptr<const ProcessesInUse> ProcessesInUse::Recent::current()
{
    const std::lock_guard lock(mutex_);
    const auto now = now_();
    // The age is taken from when the reading began: what started while it was made may be missing.
    if (!last_ || now - readAt_ > maxAge_) {
        last_ = std::make_shared<const ProcessesInUse>(read_());
        readAt_ = now;
    }
    return last_;
}
