#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Metrics/RunningAppsSnapshot.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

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
    // The same folders placed for this system, followed by the hub in the caches folder when that
    // folder is not ~/.cache (the hub follows $XDG_CACHE_HOME here).
    [[nodiscard]] static std::vector<FileURL> detectionFolders(const PlatformLocations& places);
    // ~/.cache/huggingface/hub, then the hub in the caches folder when that is another folder.
    [[nodiscard]] static std::vector<FileURL> huggingFaceHubs(const PlatformLocations& places);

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

    // Location tests on the part of the path below the home folder, compared composed and
    // case-folded. A path with a "." or ".." component, outside the home folder or the home
    // folder itself never matches.
    //
    // Exactly the Ollama models folder.
    [[nodiscard]] static bool isOllamaTarget(const FileURL& url, const FileURL& homeDirectory);
    // An LM Studio models root or anything below it.
    [[nodiscard]] static bool isLMStudioTarget(const FileURL& url, const FileURL& homeDirectory);
    // A location the model cleaner may remove: the Ollama models folder (never anything inside it),
    // a publisher entry or publisher/model folder of an LM Studio root, or one entry of the hub;
    // hidden names never. Being an admission, it must also hold for the exact spelling below the
    // home folder's own spelling: on a case-sensitive file system ~/.Ollama/Models is another folder.
    // An entry of the hub in a caches folder outside ~/.cache (this process's environment) counts too.
    [[nodiscard]] static bool isKnownTarget(const FileURL& url, const FileURL& homeDirectory);

private:
    // The parts below the home folder as spelled on disk; none when the path does not begin with
    // the home folder's exact components or has a dot component.
    [[nodiscard]] static std::optional<QStringList> exactRelativeParts(const FileURL& url, const FileURL& homeDirectory);
};
