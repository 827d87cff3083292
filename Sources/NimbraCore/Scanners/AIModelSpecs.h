#pragma once

#include "NimbraCore/Models/FileURL.h"
#include "NimbraCore/Models/RunningAppsSnapshot.h"

#include <QString>
#include <QStringList>

#include <array>

// Where local AI model tools keep their models under the home folder, and how to recognise those
// tools while they run. Static tables, built at compile time or once on first use; any thread.
class AIModelSpecs {
public:
    struct HubPrefix {
        const char* prefix;
        const char* kindLabel; // empty for models
    };
    struct ToolSignature {
        // Lower-cased bundle identifiers that match exactly, or as a prefix when `prefixMatch`.
        QStringList bundleIdentifiers;
        bool prefixMatch;
        // The lower-cased application name.
        QString applicationName;
        // Compared exactly with the last component of running executable paths.
        QStringList executableNames;
    };

    // Home-relative paths whose presence signals local model caches, in this order.
    [[nodiscard]] static const QStringList& detectionPaths();

    // Home-relative path parts, compared case-folded.
    [[nodiscard]] static const QStringList& ollamaModelsParts();
    [[nodiscard]] static const std::array<QStringList, 2>& lmStudioModelsRoots();
    [[nodiscard]] static const QStringList& huggingFaceHubParts();
    static constexpr std::array<HubPrefix, 3> huggingFacePrefixes = {
        HubPrefix{"models--", ""}, HubPrefix{"datasets--", "dataset"}, HubPrefix{"spaces--", "space"}};
    static constexpr const char* ollamaDefaultRegistry = "registry.ollama.ai";
    static constexpr const char* ollamaDefaultNamespace = "library";

    [[nodiscard]] static const ToolSignature& ollamaSignature();
    [[nodiscard]] static const ToolSignature& lmStudioSignature();

    // Whether the tool runs: an application of the snapshot matches by bundle identifier or name
    // (tested first), else a running executable has one of the tool's names.
    [[nodiscard]] static bool isOllamaActive(const RunningAppsSnapshot& snapshot);
    [[nodiscard]] static bool isLMStudioActive(const RunningAppsSnapshot& snapshot);

    // Installed model names below an Ollama models folder (manifests/registry/namespace/model/tag),
    // "model:tag" for the default registry and namespace, else "namespace/model:tag"; sorted, at
    // most `limit`. Hidden entries and links are skipped; unreadable parts give fewer names.
    [[nodiscard]] static QStringList ollamaModelNames(const FileURL& modelsFolder, int limit);

    // The display form of one hub entry name: models--a--b -> a/b, datasets--squad -> dataset: squad,
    // spaces--user--demo--app -> space: user/demo--app; other names unchanged.
    [[nodiscard]] static QString formatHuggingFaceName(const QString& name);
};
