#pragma once

#include <QSet>
#include <QString>

// The name tables of the project build-artifact rules. Each table is built once, on first use
// (thread-safe), and never changes; all may be read from any thread.
class ProjectArtifactRules {
public:
    // Deepest folder level below a scan root that the project walk lists.
    static constexpr int maxDepth = 8;

    // Lower-case folder names that walks never enter; test the lower-cased name.
    [[nodiscard]] static const QSet<QString>& prunedNames();
    // Lower-case folder names not entered inside a project; test the lower-cased name.
    [[nodiscard]] static const QSet<QString>& projectInteriorSkips();
    // File names that mark a Python project; exact, case-sensitive names.
    [[nodiscard]] static const QSet<QString>& pythonMarkers();
    // File names that mark a software project folder (the Python markers included); exact names.
    [[nodiscard]] static const QSet<QString>& projectMarkers();
};
