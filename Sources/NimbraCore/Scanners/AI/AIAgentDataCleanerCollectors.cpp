// The discovery passes of the AI-agent data cleaner, one per family of coding agent. They look at
// the agent folders and propose findings; the scan measures and validates them.
#include "NimbraCore/Scanners/AI/AIAgentDataCleaner.h"

#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// The git checks wait on child processes, so they get threads of their own rather than the sizing
// pool; a bound keeps a folder of hundreds of worktrees from starting hundreds of threads.
constexpr size_t maximumParallelGitChecks = 16;

// Uses lstat, so a symbolic link is judged as the link itself and refused, even when it leads to a
// folder. Sockets, pipes and devices are refused too, and so is an entry that has vanished since
// it was listed.
bool isPlainEntry(const FileURL& url)
{
    struct stat st {};
    return ::lstat(url.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode));
}

// For display text only: bytes that are not valid UTF-8 become replacement characters, so the
// result may not lead back to the entry. Paths are built from the raw name with appendingNative
// instead.
QString decodedText(const std::string& name)
{
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

QString folderLabel(const char* folder)
{
    return AIAgentDataSpecs::folderDisplayLabel(QString::fromLatin1(folder));
}

// What a kept worktree holds that removing it would lose: "3 uncommitted changes.", "1 unpushed commit.".
QString heldWork(const AIAgentDataCleaner::WorktreeGitState& state)
{
    // The same count serves both kinds of held work; unpushedCommits() only picks the wording.
    const int count = state.changedFiles();
    const bool one = count == 1;
    if (state.unpushedCommits())
        return QString::number(count) + (one ? QStringLiteral(" unpushed commit.") : QStringLiteral(" unpushed commits."));
    return QString::number(count) + (one ? QStringLiteral(" uncommitted change.") : QStringLiteral(" uncommitted changes."));
}

// The count is that of the entries up for removal, not of those kept: the prefix "Codex / Session
// History" with 30 days and 12 aged entries gives "Codex / Session History >30d (12)".
QString agedDisplayName(const QString& prefix, int days, size_t agedCount)
{
    return prefix + QStringLiteral(" >") + QString::number(days) + QStringLiteral("d (") +
        QString::number(qulonglong(agedCount)) + QLatin1Char(')');
}

QString keepsSubtitle(int keptCount, const FileURL& folder)
{
    return QStringLiteral("Keeps ") + QString::number(keptCount) + QStringLiteral(" recent \u00B7 ") + folder.path();
}

} // namespace

// Returns raw names, not yet filtered by type, so callers test each entry themselves. An
// unreadable folder adds a warning and gives an empty list, which lets a caller's loop simply go
// on to the next folder.
std::vector<std::string> AIAgentDataCleaner::sortedVisibleChildren(const FileURL& folder, QStringList& warnings)
{
    std::vector<std::string> names;
    // On failure, names gathered so far are dropped rather than returned as if they were the whole
    // folder.
    if (const int error = FolderNames::listSorted(folder, names); error != 0) {
        warnings.append(CleanerSupport::cannotRead(folder, error));
        return {};
    }
    std::erase_if(names, [](const std::string& name) { return FolderNames::isHidden(name); });
    return names;
}

// The result has one state per worktree, in the same order, so callers pair the two lists by
// index. The checker is called from several threads at once and must allow that. The loop does not
// look at the stop token itself; it hands it to the checker, so a stopped scan ends early only as
// far as the checker returns early.
std::vector<AIAgentDataCleaner::WorktreeGitState>
AIAgentDataCleaner::checkWorktrees(const std::vector<OrcaWorktreeTarget>& worktrees, std::stop_token stop) const
{
    // Starting from unknown means that a slot nobody fills reads as "not verified", which keeps
    // the worktree.
    std::vector<WorktreeGitState> states(worktrees.size(), WorktreeGitState::unknown());
    // Hands each index to exactly one worker, so no two threads write the same element and the
    // vector needs no lock, as its size stays fixed. Each worker stops on its first index past the
    // end: with 3 worktrees and 3 workers the counter finishes at 6.
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < worktrees.size(); i = next++) {
            // An exception that left a thread's function would end the whole process, so it has to
            // be caught inside the loop; the worker then goes on with the next worktree.
            try {
                states[i] = worktreeStatusChecker_(worktrees[i].url, stop);
            } catch (...) {
                states[i] = WorktreeGitState::unknown(); // a checker that fails has verified nothing
            }
        }
    };
    {
        // The workers refer to states, next and work, which are declared outside this block and so
        // outlive them. The stop request a jthread makes on destruction has no effect here,
        // because work takes no token: the block waits until all indexes are handled.
        std::vector<std::jthread> workers;
        // 40 worktrees share 16 workers, 3 worktrees get 3, and none start no thread.
        const size_t count = std::min(worktrees.size(), maximumParallelGitChecks);
        for (size_t t = 0; t < count; ++t)
            workers.emplace_back(work);
    } // every worker has joined here
    return states;
}

// Works in three steps: list the worktrees, check them in parallel, then turn the states into
// findings on this thread alone. The warnings list is therefore never touched by a worker, and the
// findings come out in listing order however the checks finish.
AIAgentDataCleaner::OrcaFindings AIAgentDataCleaner::collectOrcaSpecs(QStringList& warnings, std::stop_token stop) const
{
    std::vector<OrcaWorktreeTarget> worktrees;
    const FileURL workspaces = home_.appending(QStringLiteral("orca/workspaces"));
    if (CleanerSupport::isRealFolder(workspaces)) {
        // Worktrees lie two levels down: orca/workspaces/app/fix-login has the repo "app" and the
        // name "fix-login", shown as "app/fix-login". A loose file at either level is no worktree
        // and is passed over without a warning.
        for (const std::string& repo : sortedVisibleChildren(workspaces, warnings)) {
            const FileURL repoURL = workspaces.appendingNative(repo);
            if (!CleanerSupport::isRealFolder(repoURL))
                continue;
            for (const std::string& name : sortedVisibleChildren(repoURL, warnings)) {
                const FileURL url = repoURL.appendingNative(name);
                if (CleanerSupport::isRealFolder(url))
                    worktrees.push_back({decodedText(repo), decodedText(name), url});
            }
        }
    }

    OrcaFindings found;
    const std::vector<WorktreeGitState> states = worktrees.empty() ? std::vector<WorktreeGitState>()
                                                                   : checkWorktrees(worktrees, stop);
    for (size_t i = 0; i < worktrees.size(); ++i) {
        const OrcaWorktreeTarget& w = worktrees[i];
        const QString where = w.repo + QLatin1Char('/') + w.name;
        switch (states[i].kind()) {
        // The only state that leads to a proposal. With worktreeStatus as the checker it also
        // means no submodules, no git operation under way, no unpushed commits and no protected
        // local file such as .env. Removing the folder leaves git's record of the worktree in the
        // main repository, hence the advice to prune.
        case WorktreeGitState::Case::clean:
            found.specs.push_back({w.url, QStringLiteral("Orca Worktree (clean) / ") + where,
                                   QStringLiteral("Clean git worktree (no uncommitted changes). Run 'git worktree "
                                                  "prune' in the main repo after removing.")});
            break;
        case WorktreeGitState::Case::dirty:
            warnings.append(QStringLiteral("Kept ") + where + QStringLiteral(": ") + heldWork(states[i]));
            found.dirtyWorktrees.push_back(w);
            break;
        // A failed check is treated like held work: the worktree is reported, joins dirtyWorktrees
        // and is not proposed.
        case WorktreeGitState::Case::unknown:
            warnings.append(QStringLiteral("Kept ") + where + QStringLiteral(": could not verify git status."));
            found.dirtyWorktrees.push_back(w);
            break;
        }
    }

    const FileURL evidence = home_.appending(QStringLiteral("orca/local-evidence"));
    if (CleanerSupport::isRealFolder(evidence)) {
        for (const std::string& name : sortedVisibleChildren(evidence, warnings)) {
            // Evidence may be single files as well as folders, so this asks isPlainEntry where the
            // worktrees ask isRealFolder. No git check applies here.
            const FileURL url = evidence.appendingNative(name);
            if (isPlainEntry(url))
                found.specs.push_back({url, QStringLiteral("Orca Evidence / ") + decodedText(name),
                                       QStringLiteral("Orca local evidence artifacts. Review before removing.")});
        }
    }
    return found;
}

// A running agent changes only the note of a finding; the finding is returned all the same. The
// days value serves the texts while cutoff does the sorting by age, and neither is derived from
// the other here, so the caller must pass a matching pair.
AIAgentDataCleaner::AgentFindings AIAgentDataCleaner::collectAntigravitySpecs(const RunningAppsSnapshot& snapshot,
                                                                              int days, const QDateTime& cutoff) const
{
    const FileURL gemini = home_.appending(QStringLiteral(".gemini"));
    const bool cliRuns = AIAgentDataSpecs::isAntigravityCLIActive(snapshot);
    const bool appRuns = AIAgentDataSpecs::isAntigravityAppActive(snapshot);
    AgentFindings found;

    // This folder lies beside the flavour folders, not inside one, and its note depends on the CLI
    // alone.
    const FileURL logs = gemini.appending(QStringLiteral("logs"));
    if (CleanerSupport::isRealFolder(logs))
        found.specs.push_back({logs, QStringLiteral("Antigravity CLI / Logs"),
                               cliRuns ? QStringLiteral("Antigravity CLI is running; quit it before removing logs.")
                                       : QStringLiteral("Antigravity CLI session logs. Safe to remove if you don't "
                                                        "need old logs.")});

    for (const char* flavour : {"antigravity-cli", "antigravity", "antigravity-ide"}) {
        const FileURL root = gemini.appending(QString::fromLatin1(flavour));
        if (!CleanerSupport::isRealFolder(root))
            continue;
        // Two flags cover three folders: "antigravity" and "antigravity-ide" both follow the app's
        // flag.
        const bool running = qstrcmp(flavour, "antigravity-cli") == 0 ? cliRuns : appRuns;
        const QString flavourTitle = AIAgentDataSpecs::antigravityFlavorTitle(QString::fromLatin1(flavour));
        const QString agedNote = running
            ? flavourTitle + QStringLiteral(" is running; quit it before pruning session data.")
            : QStringLiteral("Prunes sessions older than %1 days while keeping recent chats intact.").arg(days);
        const QString simpleNote = running
            ? flavourTitle + QStringLiteral(" is running; quit it before removing session data.")
            : QStringLiteral("Old %1 logs and temporary cache.").arg(flavourTitle);

        // Session folders are pruned entry by entry: the finding names the folder but carries only
        // its aged entries. With none aged there is no finding, however many entries are kept.
        for (const char* folder : {"brain", "conversations", "annotations", "implicit"}) {
            const FileURL url = root.appending(QString::fromLatin1(folder));
            if (!CleanerSupport::isRealFolder(url))
                continue;
            AgedPartition p = agedDirectChildren(url, cutoff);
            if (p.agedEntries.empty())
                continue;
            // Built before the finding because the entries are moved into it, after which their
            // count could no longer be relied on. Moving them leaves p.keptCount untouched.
            const QString name = agedDisplayName(flavourTitle + QStringLiteral(" / ") + folderLabel(folder), days,
                                                 p.agedEntries.size());
            found.aged.push_back({url, std::move(p.agedEntries), name, keepsSubtitle(p.keptCount, url), agedNote, days,
                                  cutoff});
        }
        // These folders are proposed whole, with no look at the age of what they hold.
        for (const QString& folder : AIAgentDataSpecs::antigravitySimpleFolders()) {
            const FileURL url = root.appending(folder);
            if (CleanerSupport::isRealFolder(url))
                found.specs.push_back({url, flavourTitle + QStringLiteral(" / ") +
                                                AIAgentDataSpecs::folderDisplayLabel(folder), simpleNote});
        }
    }
    return found;
}

// Needs the warnings list, unlike the Antigravity and Claude passes, because it lists the package
// and release folders through sortedVisibleChildren.
AIAgentDataCleaner::AgentFindings AIAgentDataCleaner::collectCodexSpecs(const RunningAppsSnapshot& snapshot, int days,
                                                                        const QDateTime& cutoff,
                                                                        QStringList& warnings) const
{
    const FileURL codex = home_.appending(QStringLiteral(".codex"));
    if (!CleanerSupport::isRealFolder(codex))
        return {};
    const bool running = AIAgentDataSpecs::isCodexActive(snapshot);
    AgentFindings found;

    const FileURL sessions = codex.appending(QStringLiteral("sessions"));
    if (CleanerSupport::isRealFolder(sessions)) {
        AgedPartition p = agedCodexSessionDays(sessions, cutoff);
        if (!p.agedEntries.empty()) {
            const QString name = agedDisplayName(QStringLiteral("Codex / Session History"), days, p.agedEntries.size());
            const QString note = running
                ? QStringLiteral("Codex is running; quit it before pruning session data.")
                : QStringLiteral("Prunes Codex sessions older than %1 days while keeping recent sessions intact.").arg(days);
            found.aged.push_back(
                {sessions, std::move(p.agedEntries), name, keepsSubtitle(p.keptCount, sessions), note, days, cutoff});
        }
    }

    const QString simpleNote = running ? QStringLiteral("Codex is running; quit it before removing session data.")
                                       : QStringLiteral("Codex cache or temporary data. Review before removing.");
    for (const char* folder : {"cache", "tmp", "backups", "shell_snapshots"}) {
        const FileURL url = codex.appending(QString::fromLatin1(folder));
        if (CleanerSupport::isRealFolder(url))
            found.specs.push_back({url, QStringLiteral("Codex / ") + folderLabel(folder), simpleNote});
    }

    const FileURL packages = codex.appending(QStringLiteral("packages"));
    // Returns what was found so far, since the session and cache findings above stand without any
    // packages.
    if (!CleanerSupport::isRealFolder(packages))
        return found;
    // Releases lie at packages/<package>/releases/<release>. A package without a releases folder
    // is skipped, and one whose releases cannot be listed adds a warning without stopping the
    // others.
    for (const std::string& package : sortedVisibleChildren(packages, warnings)) {
        const FileURL releases = packages.appendingNative(package).appending(QStringLiteral("releases"));
        if (!CleanerSupport::isRealFolder(releases))
            continue;
        for (const std::string& release : sortedVisibleChildren(releases, warnings)) {
            const FileURL url = releases.appendingNative(release);
            // The choice rests wholly on this call, as the entry gets no other test here. The
            // title fills both places with a single two-argument arg(), so a package name that
            // itself contains "%2" is not filled in by the release name.
            if (AIAgentDataSpecs::isSupersededCodexRelease(url, home_))
                found.specs.push_back({url, QStringLiteral("Codex Release / %1/%2").arg(decodedText(package), decodedText(release)),
                                       QStringLiteral("Superseded Codex runtime release. The active 'current' "
                                                      "release is kept.")});
        }
    }
    return found;
}

AIAgentDataCleaner::AgentFindings AIAgentDataCleaner::collectClaudeSpecs(const RunningAppsSnapshot& snapshot, int days,
                                                                         const QDateTime& cutoff) const
{
    const FileURL claude = home_.appending(QStringLiteral(".claude"));
    if (!CleanerSupport::isRealFolder(claude))
        return {};
    const bool running = AIAgentDataSpecs::isClaudeActive(snapshot);
    AgentFindings found;

    const FileURL projects = claude.appending(QStringLiteral("projects"));
    if (CleanerSupport::isRealFolder(projects)) {
        AgedPartition p = agedClaudeProjectEntries(projects, cutoff);
        if (!p.agedEntries.empty()) {
            const QString name = agedDisplayName(QStringLiteral("Claude Code / Old Sessions"), days, p.agedEntries.size());
            // Each chained arg() fills the lowest-numbered place left, so the path goes in last,
            // where a "%1" inside it can no longer be replaced. With 5 kept and 1 project it reads
            // "Keeps 5 recent across 1 project", followed by the path.
            const QString subtitle = QStringLiteral("Keeps %1 recent across %2 %3 \u00B7 %4")
                                         .arg(p.keptCount)
                                         .arg(p.agedProjectCount)
                                         .arg(p.agedProjectCount == 1 ? QStringLiteral("project") : QStringLiteral("projects"))
                                         .arg(projects.path());
            const QString note = running
                ? QStringLiteral("Claude Code is running; quit it before pruning session data.")
                : QStringLiteral("Prunes Claude Code transcripts older than %1 days while keeping recent sessions intact.")
                      .arg(days);
            found.aged.push_back({projects, std::move(p.agedEntries), name, subtitle, note, days, cutoff});
        }
    }

    const QString simpleNote = running ? QStringLiteral("Claude Code is running; quit it before removing session data.")
                                       : QStringLiteral("Claude Code history cache. Review before removing.");
    // Proposed whole like the simple folders of the other agents; only the projects folder above
    // is split by age.
    for (const char* folder :
         {"file-history", "cache", "paste-cache", "shell-snapshots", "downloads", "backups", "telemetry"}) {
        const FileURL url = claude.appending(QString::fromLatin1(folder));
        if (CleanerSupport::isRealFolder(url))
            found.specs.push_back({url, QStringLiteral("Claude Code / ") + folderLabel(folder), simpleNote});
    }
    return found;
}
