// Session history by age: the rules that find the old entries of an agent's history folder, and
// the pruning that removes them again found from the disk at cleanup time.
#include "NimbraCore/Scanners/AI/AIAgentDataCleaner.h"

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Infrastructure/Removal/FdTreeRemover.h"
#include "NimbraCore/Infrastructure/Removal/GuardedRemoval.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>

namespace {

// Levels searched below an entry, which itself is depth 0. A folder at depth 4 gives only its own
// date, so a change to a file at depth 5 goes unnoticed.
constexpr int newestDateDepth = 4;

// The entry's own modification time; only folders and regular files have one here.
std::optional<QDateTime> ownModificationTime(const FileURL& url)
{
    // With lstat a symbolic link is neither folder nor regular file, so it has no date and the age
    // rules never offer it.
    struct stat st {};
    if (::lstat(url.c_str(), &st) != 0 || !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)))
        return std::nullopt;
    return CleanerSupport::modificationTime(st, Qt::UTC);
}

// The names of a folder in code-point order; none when it cannot be listed.
std::vector<std::string> listedEntryNames(const FileURL& folder)
{
    std::vector<std::string> names;
    // A failed listing drops any names already read, so no decision rests on half a folder.
    if (FolderNames::listSorted(folder, names) != 0)
        return {};
    return names;
}

std::vector<std::string> visibleEntryNames(const FileURL& folder)
{
    std::vector<std::string> names = listedEntryNames(folder);
    std::erase_if(names, [](const std::string& name) { return FolderNames::isHidden(name); });
    return names;
}

// Works on whole code points, so a character stored as a surrogate pair is judged once. "2025"
// passes and "2025-01" fails on the hyphen. The empty name needs its own test because all_of is
// true for an empty range.
bool isNumericName(const FileURL& url)
{
    const QString name = url.lastComponent();
    if (name.isEmpty())
        return false;
    const QList<uint> codePoints = name.toUcs4();
    return std::all_of(codePoints.begin(), codePoints.end(), [](uint c) { return QChar::isNumber(char32_t(c)); });
}

std::vector<FileURL> numericDirectories(const FileURL& folder)
{
    std::vector<FileURL> found = AIAgentDataCleaner::visibleDirectories(folder);
    std::erase_if(found, [](const FileURL& url) { return !isNumericName(url); });
    return found;
}

// Offers a day folder as one entry when all of it is old, and otherwise only its old entries.
// Removing the folder takes everything in it, so the conditions for that are stricter than for
// single entries.
void partitionDay(const FileURL& day, const QDateTime& cutoff, AIAgentDataCleaner::AgedPartition& result)
{
    const std::vector<std::string> names = listedEntryNames(day);
    bool plain = true;
    std::vector<std::pair<FileURL, QDateTime>> dated;
    for (const std::string& name : names) {
        const FileURL entry = day.appendingNative(name);
        // A hidden entry, or one that is neither file nor folder, bars removal of the whole day,
        // since it would vanish without its age having been judged. Such entries are not offered
        // singly either.
        if (FolderNames::isHidden(name) || !ownModificationTime(entry))
            plain = false;
        if (FolderNames::isHidden(name))
            continue;
        if (auto date = AIAgentDataCleaner::newestModifiedDate(entry, 0, newestDateDepth))
            dated.emplace_back(entry, *date);
    }
    // The emptiness test is needed because all_of is true for an empty list; a day without dated
    // entries is therefore not offered.
    const bool allOld = !dated.empty()
        && std::all_of(dated.begin(), dated.end(), [&](const auto& pair) { return pair.second < cutoff; });
    // The folder's own date must be old too, as it changes when entries are added or removed. A
    // day touched recently keeps its folder even if each session in it is old.
    const auto own = ownModificationTime(day);
    if (own && *own < cutoff && plain && allOld) {
        result.agedEntries.push_back(day);
        return;
    }
    // For example, with a cutoff of 10 May, entries last changed on 3 May and 12 May give one aged
    // entry and one kept, and the day folder stays.
    for (const auto& [entry, date] : dated) {
        if (date < cutoff)
            result.agedEntries.push_back(entry);
        else
            ++result.keptCount;
    }
}

// A transcript "<session>.jsonl" and a companion entry "<session>" share the stem "<session>".
std::string stemOf(const std::string& name)
{
    static constexpr std::string_view suffix = ".jsonl";
    return name.ends_with(suffix) ? name.substr(0, name.size() - suffix.size()) : name;
}

// The name is lowercased before the lookup, so letter case on disk does not matter, but the
// protected list must hold lowercase names to match.
bool isProtectedProjectEntry(const std::string& name)
{
    const QString lowered = QString::fromUtf8(name.data(), qsizetype(name.size())).toLower();
    return AIAgentDataSpecs::claudeProtectedProjectEntries().contains(lowered);
}

// The old entries of one Claude Code project folder; returns whether any was added.
bool partitionProject(const FileURL& project, const QDateTime& cutoff, AIAgentDataCleaner::AgedPartition& result)
{
    struct Record {
        FileURL url;
        std::string stem;
        bool isOld;
    };
    std::vector<Record> records;
    // Filled completely before any decision is made, because a transcript and its companion may
    // come in either order of age. Deciding in the first loop could offer an old "abc" before the
    // recent "abc.jsonl" had been seen.
    std::set<std::string> recentStems;
    for (const std::string& name : visibleEntryNames(project)) {
        if (isProtectedProjectEntry(name))
            continue;
        const FileURL entry = project.appendingNative(name);
        const auto date = AIAgentDataCleaner::newestModifiedDate(entry, 0, newestDateDepth);
        if (!date)
            continue;
        Record record{entry, stemOf(name), *date < cutoff};
        if (!record.isOld)
            recentStems.insert(record.stem);
        records.push_back(std::move(record));
    }
    bool added = false;
    for (const Record& record : records) {
        // One recent member keeps its whole session: if "abc" is old and "abc.jsonl" is recent,
        // both stay and keptCount grows by two. If both are old, both are offered.
        if (record.isOld && !recentStems.contains(record.stem)) {
            result.agedEntries.push_back(record.url);
            added = true;
        } else {
            ++result.keptCount;
        }
    }
    return added;
}

QString failureText(const FileURL& target, const QString& description)
{
    return target.lastComponent() + QStringLiteral(": ") + description;
}

} // namespace

// Takes the latest date found in the entry and, for a folder, in its content, hidden names
// included. This is needed because editing a file does not change the date of the folders above
// it. A child without a date is ignored; an entry without one gives none.
std::optional<QDateTime> AIAgentDataCleaner::newestModifiedDate(const FileURL& url, int depth, int maxDepth)
{
    auto newest = ownModificationTime(url);
    if (!newest)
        return std::nullopt;
    struct stat st {};
    if (depth >= maxDepth || ::lstat(url.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return newest;
    for (const std::string& name : listedEntryNames(url)) {
        const auto child = newestModifiedDate(url.appendingNative(name), depth + 1, maxDepth);
        if (child && *child > *newest)
            newest = child;
    }
    return newest;
}

std::vector<FileURL> AIAgentDataCleaner::visibleDirectories(const FileURL& folder)
{
    std::vector<FileURL> found;
    for (const std::string& name : visibleEntryNames(folder)) {
        const FileURL child = folder.appendingNative(name);
        if (CleanerSupport::isRealFolder(child))
            found.push_back(child);
    }
    return found;
}

// An entry dated exactly at the cutoff is kept, since only strictly earlier dates count as aged.
// Entries without a date are neither offered nor counted.
AIAgentDataCleaner::AgedPartition AIAgentDataCleaner::agedDirectChildren(const FileURL& folder, const QDateTime& cutoff)
{
    AgedPartition result;
    for (const std::string& name : visibleEntryNames(folder)) {
        const FileURL child = folder.appendingNative(name);
        const auto date = newestModifiedDate(child, 0, newestDateDepth);
        if (!date)
            continue;
        if (*date < cutoff)
            result.agedEntries.push_back(child);
        else
            ++result.keptCount;
    }
    return result;
}

// Sessions are expected three levels down, as in 2025/05/03. Folders with other names, and files
// lying directly in a year or month folder, are not looked at.
AIAgentDataCleaner::AgedPartition AIAgentDataCleaner::agedCodexSessionDays(const FileURL& sessions,
                                                                           const QDateTime& cutoff)
{
    AgedPartition result;
    for (const FileURL& year : numericDirectories(sessions)) {
        for (const FileURL& month : numericDirectories(year)) {
            for (const FileURL& day : numericDirectories(month))
                partitionDay(day, cutoff, result);
        }
    }
    return result;
}

// Project folders themselves are never offered, only entries inside them, so a project whose
// sessions are all old keeps its folder.
AIAgentDataCleaner::AgedPartition AIAgentDataCleaner::agedClaudeProjectEntries(const FileURL& projects,
                                                                               const QDateTime& cutoff)
{
    AgedPartition result;
    for (const FileURL& project : visibleDirectories(projects)) {
        if (partitionProject(project, cutoff, result))
            ++result.agedProjectCount;
    }
    return result;
}

// Chooses the age rule from the folder's place under home, the same rules that serve the three
// history layouts. An unrecognised folder gives an empty list, so a candidate with an unexpected
// path prunes nothing.
std::vector<FileURL> AIAgentDataCleaner::collectAgedTargets(const FileURL& folder, const QDateTime& cutoff) const
{
    const QString key = SafetyBlocklistRules::canonicalPathKey(folder);
    const QString homeKey = SafetyBlocklistRules::canonicalPathKey(home_);
    // A home of "/" already ends in a slash; adding another would give "//", which no path key
    // would match.
    const QString prefix = homeKey == QLatin1String("/") ? homeKey : homeKey + QLatin1Char('/');
    if (!key.startsWith(prefix))
        return {};
    // With home /home/u, the folder /home/u/.codex/sessions gives the parts ".codex" and
    // "sessions". The whole list is compared, so a folder deeper inside matches none of the
    // layouts.
    const QStringList parts = key.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() == 3 && parts[0] == QLatin1String(".gemini") && AIAgentDataSpecs::antigravityFlavors().contains(parts[1])
        && AIAgentDataSpecs::antigravityAgedFolders().contains(parts[2]))
        return agedDirectChildren(folder, cutoff).agedEntries;
    if (parts == QStringList{QStringLiteral(".codex"), QStringLiteral("sessions")})
        return agedCodexSessionDays(folder, cutoff).agedEntries;
    if (parts == QStringList{QStringLiteral(".claude"), QStringLiteral("projects")})
        return agedClaudeProjectEntries(folder, cutoff).agedEntries;
    return {};
}

// Finds the aged entries again and removes them one by one, each with its own size, safety check
// and error handling. One entry that fails does not hold back the rest.
CleanupItemOutcome AIAgentDataCleaner::pruneAgedEntries(const CleanupCandidate& item, int olderThanDays,
                                                        const QDateTime& cutoff,
                                                        const RunningAppsProvider& processProvider,
                                                        bool permanentlyDelete, std::stop_token stop,
                                                        const RemovalWatch& watch) const
{
    // Never prune more than the scan showed, nor more than the setting allows now.
    const int days = std::max({olderThanDays, retentionDays_(), 1});
    const QDateTime limit = now_().addSecs(-qint64(days) * secondsPerDay);
    // The earlier date prunes less, so it wins. If the scan used 30 days and the setting is now
    // 60, the limit moves back to 60 days. If it is now 7, days stays 30 and the scan's cutoff
    // holds, although the clock has moved on since.
    const QDateTime effectiveCutoff = std::min(limit, cutoff);
    const auto outcome = [&](OutcomeStatus status, std::int64_t bytes, QString message) {
        // Bytes of entries already removed count even when a later entry failed.
        return CleanupItemOutcome{QUuid::createUuid(), item.id, item.displayName, item.url, bytes, status,
                                  std::move(message)};
    };

    // Read from disk and not from the scan, so a session used in the meantime has a newer date and
    // drops out.
    const std::vector<FileURL> targets = collectAgedTargets(item.url, effectiveCutoff);
    if (targets.empty())
        return outcome(OutcomeStatus::skipped, 0,
                       QStringLiteral("No sessions older than %1 days remain.").arg(days));

    int removed = 0;
    std::int64_t reclaimed = 0;
    QStringList failures;
    for (const FileURL& target : targets) {
        if (stop.stop_requested())
            break;
        // Taken anew for each entry, because the agent may be started while a long prune is under
        // way.
        const RunningAppsSnapshot snapshot = freshSnapshot(processProvider);
        if (auto refusal = AIAgentDataSpecs::activeSkipMessage(item.url, home_, snapshot)) {
            // If nothing has been removed yet, this is a plain skip. Later the refusal counts as a
            // failure, so the outcome still reports the bytes already reclaimed.
            if (removed == 0)
                return outcome(OutcomeStatus::skipped, 0, *refusal);
            failures.append(*refusal);
            break;
        }
        // Measured before the removal, since the entry is gone afterwards. The size is added only
        // when the result is removed; an entry that throws contributes nothing.
        const std::int64_t bytes = ApfsSizeCalculator::measureAllocatedBytes(target);
        try {
            const auto result =
                GuardedRemoval::perform(target, DeletionOperationContext::of(DeletionOperationContext::Case::aiAgentData),
                                        home_, FileURL::fromPath(QStringLiteral("/")), snapshot.executablePaths,
                                        permanentlyDelete, trash_, false, {}, std::nullopt, watch);
            if (result == GuardedRemoval::RemovalResult::removed) {
                ++removed;
                reclaimed += bytes;
            }
        } catch (const SafetyViolationError& refusal) {
            failures.append(failureText(target, refusal.errorDescription()));
        } catch (const FdTreeRemover::Failure& failure) {
            failures.append(failureText(target, failure.errorDescription()));
        } catch (const std::exception& error) {
            failures.append(failureText(target, QString::fromUtf8(error.what())));
        }
    }

    // A single failure makes the whole outcome failed even if other entries were removed. At most
    // three messages are joined, which keeps the text short when many entries fail.
    if (!failures.isEmpty())
        return outcome(OutcomeStatus::failed, reclaimed, failures.mid(0, 3).join(QStringLiteral("; ")));
    // The number counts removed entries, so a day folder taken whole adds one.
    const QString message = QStringLiteral("Removed ") + QString::number(removed) +
        (removed == 1 ? QStringLiteral(" session") : QStringLiteral(" sessions")) + QStringLiteral(" older than ") +
        QString::number(days) + QStringLiteral(" days.");
    // Nothing removed and no failure, for example when stop came before the first entry, is
    // reported as skipped.
    CleanupItemOutcome pruned = outcome(removed > 0 ? OutcomeStatus::succeeded : OutcomeStatus::skipped, reclaimed, message);
    pruned.movedToTrash = removed > 0 && !permanentlyDelete;
    return pruned;
}
