#pragma once

#include "NimbraCore/Scanners/PersonalFileWalker.h"

#include <memory>
#include <mutex>
#include <vector>

// Lets the steps of one scan that walk the same personal folders at the same time (large files,
// duplicates) share a single walk. A call whose roots, home and depth match a walk in flight joins
// it; otherwise it leads a new one. The shared walk lists every file of at least one byte and each
// caller keeps what its own options would have listed, so every caller gets exactly the result of
// PersonalFileWalker::scan: the same files in the same order and the same warnings.
//
// A walk that ended is forgotten at once, so a later call never gets an earlier listing. When the
// leader is stopped before the end, its joiners walk again rather than take its partial listing. A
// joiner's own stop ends its wait at once (no files, the warnings met so far). Each caller gets
// its progress on its own thread, its found bytes counted by its own options.
class PersonalWalkShare {
public:
    PersonalWalkShare();
    ~PersonalWalkShare();
    PersonalWalkShare(const PersonalWalkShare&) = delete;
    PersonalWalkShare& operator=(const PersonalWalkShare&) = delete;

    // Blocks like PersonalFileWalker::scan and answers what it would answer.
    [[nodiscard]] PersonalFileWalker::Result scan(const std::vector<FileURL>& roots,
                                                  const PersonalFileWalker::Options& options, const FileURL& home,
                                                  const ScanProgressHandler& onProgress = {}, std::stop_token stop = {});

    // How many walks this share has started, joined ones not counted.
    [[nodiscard]] int walksStarted() const;

    // Through share when there is one, else a walk of the caller's own.
    [[nodiscard]] static PersonalFileWalker::Result scanThrough(PersonalWalkShare* share,
                                                                const std::vector<FileURL>& roots,
                                                                const PersonalFileWalker::Options& options,
                                                                const FileURL& home, const ScanProgressHandler& onProgress,
                                                                std::stop_token stop);

    class Flight;

private:
    // The walk in flight for these roots, joined, or a new one that the caller must lead.
    std::shared_ptr<Flight> joinOrOpen(const std::vector<FileURL>& roots, const FileURL& home, int maxDepth, bool& leads);
    void close(const std::shared_ptr<Flight>& flight);

    PersonalFileWalker::Result lead(const std::shared_ptr<Flight>& flight, const PersonalFileWalker::Options& options,
                                    const FileURL& home, const ScanProgressHandler& onProgress, std::stop_token stop);
    PersonalFileWalker::Result join(Flight& flight, const std::vector<FileURL>& roots,
                                    const PersonalFileWalker::Options& options, const FileURL& home,
                                    const ScanProgressHandler& onProgress, std::stop_token stop);

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Flight>> flights_; // the walks in flight
    int walksStarted_ = 0;
};
