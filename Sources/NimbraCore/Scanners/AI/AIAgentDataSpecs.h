#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Metrics/RunningAppsSnapshot.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The tables and tests behind the AI-agent data category: which agent folders exist, which of
// their folders may be offered, which agent owns a path and whether it runs, and display labels.
// Agents: Orca (~/orca), Antigravity (~/.gemini), Codex (~/.codex) and Claude Code (~/.claude).
// Everything is pure and callable from any thread, except isSupersededCodexRelease, which reads
// the file system without following links.
class AIAgentDataSpecs {
public:
    AIAgentDataSpecs() = delete;

    // codexRelease: a Codex runtime release folder, judged by the release test, not the running test.
    enum class OwnerTool { orca, antigravityCLI, antigravityApp, codex, claude, codexRelease };

    // The answer of the git check of one worktree.
    class WorktreeGitState {
    public:
        enum class Case { dirty, clean, unknown };
        // Changed or untracked entries (or another reason to keep the worktree, counted as one).
        static WorktreeGitState dirty(int changedFiles) { return WorktreeGitState(Case::dirty, changedFiles, false); }
        // Commits on HEAD that no remote-tracking branch holds.
        static WorktreeGitState unpushed(int commits) { return WorktreeGitState(Case::dirty, commits, true); }
        static WorktreeGitState clean() { return WorktreeGitState(Case::clean, 0, false); }
        static WorktreeGitState unknown() { return WorktreeGitState(Case::unknown, 0, false); }
        [[nodiscard]] Case kind() const noexcept { return case_; }
        // Meaningful for dirty only: the entries, or the commits when unpushedCommits().
        [[nodiscard]] int changedFiles() const noexcept { return changedFiles_; }
        [[nodiscard]] bool unpushedCommits() const noexcept { return unpushed_; }
        friend bool operator==(const WorktreeGitState&, const WorktreeGitState&) = default;

    private:
        WorktreeGitState(Case c, int changed, bool unpushed) : case_(c), changedFiles_(changed), unpushed_(unpushed) {}
        Case case_;
        int changedFiles_;
        bool unpushed_;
    };

    // Home-relative paths whose presence signals agent data, in detection order.
    [[nodiscard]] static const QStringList& detectionPaths();
    [[nodiscard]] static const QSet<QString>& antigravityFlavors();
    [[nodiscard]] static const QSet<QString>& antigravityAgedFolders();
    [[nodiscard]] static const QStringList& antigravitySimpleFolders(); // in offering order
    [[nodiscard]] static const QSet<QString>& antigravitySimpleSet();
    [[nodiscard]] static const QSet<QString>& codexSimpleFolders();
    [[nodiscard]] static const QSet<QString>& claudeProtectedProjectEntries(); // compared lower-cased
    [[nodiscard]] static const QSet<QString>& claudeCleanableFolders();
    static constexpr int defaultSessionRetentionDays = 7;
    static constexpr std::array<int, 3> retentionDayOptions = {7, 14, 30};

    // The agent owning a path below the home folder; none for the home folder, paths outside it and
    // paths with a "." or ".." component.
    [[nodiscard]] static std::optional<OwnerTool> ownerTool(const FileURL& url, const FileURL& homeDirectory);
    // "<Agent> is running; quit it first." when the owning agent runs; none otherwise.
    [[nodiscard]] static std::optional<QString> activeSkipMessage(const FileURL& url, const FileURL& homeDirectory,
                                                                  const RunningAppsSnapshot& snapshot);
    [[nodiscard]] static bool isAntigravityCLIActive(const RunningAppsSnapshot& snapshot);
    [[nodiscard]] static bool isAntigravityAppActive(const RunningAppsSnapshot& snapshot);
    [[nodiscard]] static bool isCodexActive(const RunningAppsSnapshot& snapshot);
    [[nodiscard]] static bool isClaudeActive(const RunningAppsSnapshot& snapshot);
    // Whether a folder ~/.codex/packages/<package>/releases/<release> is not the release the
    // package's "current" link points at (and that link points at another existing release).
    [[nodiscard]] static bool isSupersededCodexRelease(const FileURL& url, const FileURL& homeDirectory);

    [[nodiscard]] static QString antigravityFlavorTitle(const QString& name);
    [[nodiscard]] static QString folderDisplayLabel(const QString& name);
    // A Claude Code project folder name ("-Users-me-app") as a readable path, at most 48 characters.
    [[nodiscard]] static QString formatClaudeProjectName(const QString& name);
};
