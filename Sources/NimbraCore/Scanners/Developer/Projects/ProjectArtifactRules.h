#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Scanners/Developer/Projects/DiscoveredArtifact.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

// The rules that recognise regenerable build output of Rust, Flutter, Godot, Node and Python
// projects, and the name tables and tests the project walk applies. Stateless: every function may
// be called from any thread; each table is built once, on first use. Nothing here deletes, follows
// a symbolic link or fails: an entry that cannot be examined is neither a folder nor a file, and a
// listing that fails counts as empty.
//
// "children" is always the set of names listed in the folder (hidden names included), decoded as
// text; the caller lists the folder, the rules never do except for the android, ios and macos
// folders of a project.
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

    // By lstat: a link is neither.
    [[nodiscard]] static bool isDirectory(const FileURL& url);
    [[nodiscard]] static bool isRegularFile(const FileURL& url);

    [[nodiscard]] static bool isProjectRoot(const QSet<QString>& children);
    [[nodiscard]] static bool isPythonProject(const QSet<QString>& children);
    // A checkout of the Flutter SDK itself ("bin/flutter" and "packages/flutter/pubspec.yaml" are
    // regular files), which holds a pubspec.yaml but is not a project to clean.
    [[nodiscard]] static bool isFlutterSDKRoot(const FileURL& folder);
    // A folder holding a regular file "pyvenv.cfg".
    [[nodiscard]] static bool isPythonVenv(const FileURL& folder);
    // ".venv" or "venv", or a name beginning with ".venv-", "venv-", ".venv_" or "venv_", in any case.
    [[nodiscard]] static bool isPythonVenvName(const QString& name);

    // Whether the walk enters a child folder of this name: never hidden names, ".app" bundles or
    // pruned names; not the interior skips inside a project; not "builds" or "exports" inside a
    // Godot project. Case-insensitive.
    [[nodiscard]] static bool shouldDescend(const QString& name, bool insideProject, bool insideGodot);

    // The "__pycache__" of a folder strictly below a Python project root, labelled with its path
    // from that root; none for the root itself, a folder outside it or a folder without one.
    [[nodiscard]] static std::optional<DiscoveredArtifact> nestedPythonArtifact(const FileURL& folder,
                                                                                const QSet<QString>& children,
                                                                                const FileURL& projectRoot);

    // Every artifact folder that the markers among the children imply for this folder, in rule
    // order; each folder reported once (its first rule wins).
    [[nodiscard]] static std::vector<DiscoveredArtifact> artifacts(const FileURL& root, const QSet<QString>& children);
};
