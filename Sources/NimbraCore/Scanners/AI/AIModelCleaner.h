#pragma once

#include "NimbraCore/Infrastructure/Removal/RemovalWatch.h"
#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"
#include "NimbraCore/Models/Cleanup/CleanupCandidate.h"
#include "NimbraCore/Models/Cleanup/CleanupCategorySummary.h"
#include "NimbraCore/Models/Cleanup/CleanupItemOutcome.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Metrics/RunningAppsSnapshot.h"
#include "NimbraCore/Models/Scanning/ScanFunctionTypes.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

// The engine of the AI-model category: the Ollama models folder (offered whole), the publisher and
// model folders of the two LM Studio roots, and the entries of the Hugging Face hub cache. Every
// candidate is caution, goes to the Trash and is never preselected. While Ollama or LM Studio runs
// its models are still offered, with a note, but a clean refuses them.
//
// Public operations run one at a time (a private mutex) and block: call them from worker threads.
// The progress handler is called from the scanning thread and from measuring threads. The scan
// never throws and never deletes; the clean never throws and gives one outcome per item it reached.
class AIModelCleaner {
public:
    // mergesLiveProcesses: every scan and every cleaned item adds the executables of all running
    // processes (read through `processes`) to those of the snapshot it is given.
    AIModelCleaner(FileURL homeDirectory, TrashFunction trash, bool mergesLiveProcesses = true,
                   RunningProcessInspector::Enumerator processes = RunningProcessInspector::live());

    // One summary of kind aiModels titled "AI Models", candidates largest first (equal sizes in
    // discovery order: Ollama, LM Studio, hub). Stopping ends only the hub listing, which then adds
    // no candidate; the Ollama and LM Studio stores are always read to their end.
    [[nodiscard]] CleanupCategorySummary scan(const RunningAppsSnapshot& activeProcesses,
                                              const ScanProgressHandler& onProgress = {}, std::stop_token stop = {});

    // To the Trash function, or permanently; the provider is asked for running applications before
    // each item. Once stop is requested no further item is started.
    [[nodiscard]] std::vector<CleanupItemOutcome> clean(const std::vector<CleanupCandidate>& items, bool permanentlyDelete,
                                                        const RunningAppsProvider& processProvider,
                                                        std::stop_token stop = {}, const RemovalWatch& watch = {});

    // The Ollama subtitle for these names (the first three shown): "2 models: a, b"; empty for none.
    [[nodiscard]] static QString ollamaSummary(const QStringList& names);

private:
    struct StoreFindings {
        std::vector<CleanupCandidate> candidates;
        QStringList warnings;
    };
    // One LM Studio entry to measure, with the name it is offered under.
    struct NamedEntry {
        FileURL url;
        QString displayName;
    };

    [[nodiscard]] std::optional<CleanupCandidate> scanOllama(bool live, QStringList& warnings) const;
    [[nodiscard]] StoreFindings scanLMStudio(bool live) const;
    void collectLMStudioRoot(const FileURL& root, std::vector<NamedEntry>& entries, QStringList& warnings) const;
    // Every hub folder of this system (AIModelSpecs::huggingFaceHubs), in order.
    [[nodiscard]] StoreFindings scanHuggingFace(std::int64_t baseBytes, const ScanProgressHandler& onProgress,
                                                std::stop_token stop) const;
    [[nodiscard]] StoreFindings scanHub(const FileURL& hub, std::int64_t baseBytes, const ScanProgressHandler& onProgress,
                                        std::stop_token stop) const;
    [[nodiscard]] CleanupItemOutcome cleanOne(const CleanupCandidate& item, const RunningAppsSnapshot& fresh,
                                              bool permanentlyDelete, const RemovalWatch& watch) const;
    // The last modification of the entry itself (a link is not followed); none when unreadable.
    [[nodiscard]] static std::optional<QDateTime> modifiedDate(const FileURL& url);

    FileURL home_;
    TrashFunction trash_;
    bool mergesLiveProcesses_;
    RunningProcessInspector::Enumerator processes_;
    std::mutex mutex_;
};
