#pragma once

#include "NimbraCore/Scanners/Personal/PersonalFileWalker.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// Lets the steps of one scan that walk the same personal folders at the same time (large files,
// duplicates) share a single walk. A call whose roots, home and depth match a walk in flight joins
// it; otherwise it leads a new one. The share is made for callers that each ask at least one of its
// minimums of a file; the shared walk keeps the files some minimum admits and each caller keeps what
// its own options would have listed, so every caller gets exactly the result of
// PersonalFileWalker::scan: the same files in the same order and the same warnings. A caller that
// asks less than every minimum walks on its own.
//
// A walk that ended is forgotten at once, so a later call never gets an earlier listing. When the
// leader is stopped before the end, its joiners walk again rather than take its partial listing. A
// joiner's own stop ends its wait at once (no files, the warnings met so far). Each caller gets
// its progress on its own thread, its found bytes counted by its own options.
class PersonalWalkShare {
public:
    // What a file must be for a caller: at least this long and occupying at least this much on
    // disk (a file the walk lists always occupies at least 1 byte).
    struct Minimum {
        std::int64_t logicalBytes = 1;
        std::int64_t allocatedBytes = 1;
    };

    // Keeps every file the walk lists, for any caller.
    PersonalWalkShare();
    explicit PersonalWalkShare(std::vector<Minimum> minimums);
    ~PersonalWalkShare();
    PersonalWalkShare(const PersonalWalkShare&) = delete;
    PersonalWalkShare& operator=(const PersonalWalkShare&) = delete;

    // Blocks like PersonalFileWalker::scan and answers what it would answer.
    [[nodiscard]] PersonalFileWalker::Result scan(const std::vector<FileURL>& roots,
                                                  const PersonalFileWalker::Options& options, const FileURL& home,
                                                  const ScanProgressHandler& onProgress = {}, std::stop_token stop = {});

    // The same walk as a table, which the callers of one walk share: it holds the files of every
    // caller, each keeping its own (PersonalFileWalker::Listing::keeps).
    [[nodiscard]] PersonalFileWalker::Listing list(const std::vector<FileURL>& roots,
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
    [[nodiscard]] static PersonalFileWalker::Listing listThrough(PersonalWalkShare* share,
                                                                 const std::vector<FileURL>& roots,
                                                                 const PersonalFileWalker::Options& options,
                                                                 const FileURL& home,
                                                                 const ScanProgressHandler& onProgress,
                                                                 std::stop_token stop);

    class Flight;

private:
    // Whether the files the caller keeps are among those some minimum admits.
    [[nodiscard]] bool covers(const PersonalFileWalker::Options& options) const;
    // The walk in flight for these roots, joined, or a new one that the caller must lead.
    std::shared_ptr<Flight> joinOrOpen(const std::vector<FileURL>& roots, const FileURL& home, int maxDepth, bool& leads);
    void close(const std::shared_ptr<Flight>& flight);

    PersonalFileWalker::Listing lead(const std::shared_ptr<Flight>& flight, const PersonalFileWalker::Options& options,
                                    const FileURL& home, const ScanProgressHandler& onProgress, std::stop_token stop);
    PersonalFileWalker::Listing join(Flight& flight, const std::vector<FileURL>& roots,
                                    const PersonalFileWalker::Options& options, const FileURL& home,
                                    const ScanProgressHandler& onProgress, std::stop_token stop);

    const std::vector<Minimum> minimums_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Flight>> flights_; // the walks in flight
    int walksStarted_ = 0;
};
