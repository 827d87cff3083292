#pragma once

#include "NimbraCore/Infrastructure/SizingWorkerPool.h"
#include "NimbraCore/Scanners/PersonalFolderLister.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

// Lists the folders of one personal-file walk on pool threads ahead of the walk, which still visits
// them one by one in its own order: the walk asks for each folder's listing when it comes to it and
// gets it ready, waits for the helper listing it, or lists it itself. A folder whose identity a
// helper has already listed (a second path to it) is left to the walk. Shared by the walk's thread
// and its helpers; lives for one walk.
class PersonalFolderPrefetch {
public:
    struct Slot;
    using SlotRef = std::shared_ptr<Slot>;

    struct Taken {
        PersonalFolderLister::Listing listing;
        std::vector<SlotRef> subfolders; // the listing's subfolders, in the same order
    };

    explicit PersonalFolderPrefetch(const PersonalFileWalker::Options& options);

    // The job whose idle pool threads are asked to help whenever folders are offered; set before
    // the first offer.
    void attach(SizingWorkerPool::Crew& crew) { crew_ = &crew; }

    // The slots of folders the walk will visit, offered to the helpers, the last one first.
    [[nodiscard]] std::vector<SlotRef> offer(const std::vector<PersonalFolderLister::Subfolder>& folders);
    [[nodiscard]] static const PersonalFolderLister::Subfolder& folderOf(const SlotRef& slot);
    // The walk's thread only: the folder's listing, once, made here unless a helper has it or is
    // making it. After stop() it may come back stopped.
    [[nodiscard]] Taken take(const SlotRef& slot);
    // Helper threads: list offered folders until the walk ends.
    void help();
    // Any thread: listings under way end early (stopped) and the walk's wait ends.
    void stop();
    // The walk is over (done or stopped): helpers drop what is left and return.
    void finish();

private:
    [[nodiscard]] Taken listHere(const SlotRef& slot);
    [[nodiscard]] SlotRef nextForHelper(std::unique_lock<std::mutex>& lock);
    void publish(const SlotRef& slot, PersonalFolderLister::Listing listing);

    const PersonalFileWalker::Options& options_;
    SizingWorkerPool::Crew* crew_ = nullptr;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<SlotRef> offered_;          // taken from the end
    std::unordered_set<FileKey> claimed_;   // identities listed or being listed by helpers
    bool finished_ = false;
};
