#include "NimbraCore/Scanners/ProjectArtifactRules.h"

const QSet<QString>& ProjectArtifactRules::prunedNames()
{
    static const QSet<QString> names{"node_modules", "pods", "library", "venv", "site-packages", "__pycache__", "deriveddata"};
    return names;
}

const QSet<QString>& ProjectArtifactRules::projectInteriorSkips()
{
    static const QSet<QString> names{"data", "assets", "scenes"};
    return names;
}

const QSet<QString>& ProjectArtifactRules::pythonMarkers()
{
    static const QSet<QString> names{"pyproject.toml", "requirements.txt", "setup.py", "setup.cfg",
                                     "Pipfile",        "poetry.lock",      "uv.lock"};
    return names;
}

const QSet<QString>& ProjectArtifactRules::projectMarkers()
{
    static const QSet<QString> names =
        QSet<QString>{"Cargo.toml", "pubspec.yaml", "project.godot", "package.json"}.unite(pythonMarkers());
    return names;
}
