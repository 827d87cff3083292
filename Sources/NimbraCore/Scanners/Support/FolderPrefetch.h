#pragma once

#include "NimbraCore/Infrastructure/Sizing/SizingWorkerPool.h"
#include "NimbraCore/Platform/Files/Folders/DirectorySizeLister.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <limits>
#include <optional>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

// Lists the folders of one walk on pool threads ahead of the walk, which still visits them one by
// one in its own order: the walk asks for each folder's listing when it comes to it and gets it
// ready, waits for the helper listing it, or lists it itself. A folder whose identity a helper has
// already listed (a second path to it) is left to the walk. Shared by the walk's thread and its
// helpers; lives for one walk.
//
// Lister says how one folder is listed: it names the types Folder (with a FileKey `identity`) and
// Listing (with `bool stopped` and the `std::vector<Folder> subfolders` the walk goes on to), and
// `Listing list(const Folder&, const std::atomic<bool>& stop) const`, which may run on any thread
// and ends early, stopped, once stop is set. A Lister whose listings hold much may name
// `static constexpr std::size_t listingsAhead`: the helpers then hold no more listings than that
// which the walk has not come to yet, so that a walk slower than its helpers does not gather the
// whole tree's listings while it catches up.
template <class Lister>
class FolderPrefetch {
public:
    using Folder = typename Lister::Folder;
    using Listing = typename Lister::Listing;
    struct Slot;
    using SlotRef = std::shared_ptr<Slot>;

    struct Taken {
        Listing listing;
        std::vector<SlotRef> subfolders; // the listing's subfolders, in the same order
    };

    struct Slot {
        enum class State { offered, listing, listed };
        Folder folder;
        State state = State::offered;
        // Where the walk comes to the folder: the places of its parents, then its own among its
        // siblings counted from the last one (walked first). A smaller place in text order is
        // walked sooner, a folder before everything below it.
        std::vector<std::uint32_t> place;
        Taken result;
        bool counted = false; // listed by a helper and not yet taken or passed
        bool passed = false;  // the walk went on without it
    };

    template <class... Args>
    explicit FolderPrefetch(Args&&... listerArguments) : lister_{std::forward<Args>(listerArguments)...}
    {
    }

    // Runs walk() on the calling thread while idle threads of the shared sizing pool list the
    // folders it offers; returns what walk returned once every helper has left.
    template <class Walk>
    auto runWithHelpers(Walk&& walk)
    {
        SizingWorkerPool& pool = SizingWorkerPool::shared();
        const std::thread::id walker = std::this_thread::get_id();
        decltype(walk()) outcome{};
        pool.run(pool.threadCount(), [&](SizingWorkerPool::Crew& crew) {
            if (std::this_thread::get_id() != walker)
                return help();
            crew_ = &crew;
            outcome = walk();
            finish();
        });
        return outcome;
    }

    // The walk proper, on the calling thread: folders depth first from the seeds, the last seed
    // first. visit(slot) takes in one folder (through take()) and gives the slots of the folders
    // to go on to, the last one walked first, or nothing when the walk was cancelled. cancelled()
    // is read before every folder, also before those only queued. False when cancelled.
    template <class Cancelled, class Visit>
    bool walkDepthFirst(const std::vector<Folder>& seeds, const Cancelled& cancelled, Visit&& visit)
    {
        std::vector<SlotRef> pending = offer(seeds, {});
        while (!pending.empty()) {
            const SlotRef slot = std::move(pending.back());
            pending.pop_back();
            if (cancelled())
                return false;
            std::optional<std::vector<SlotRef>> next = visit(slot);
            if (!next || std::any_of(next->begin(), next->end(), [&](const SlotRef&) { return cancelled(); }))
                return false;
            pending.insert(pending.end(), std::make_move_iterator(next->begin()), std::make_move_iterator(next->end()));
        }
        return true;
    }

    // The slots of folders the walk will visit, the last one first, all of them below the folder
    // at `parent` (none for the seeds), offered to the helpers.
    [[nodiscard]] std::vector<SlotRef> offer(const std::vector<Folder>& folders, const std::vector<std::uint32_t>& parent)
    {
        std::vector<SlotRef> slots;
        slots.reserve(folders.size());
        for (std::size_t i = 0; i < folders.size(); ++i) {
            std::vector<std::uint32_t> place;
            place.reserve(parent.size() + 1);
            place.assign(parent.begin(), parent.end());
            place.push_back(std::uint32_t(folders.size() - 1 - i));
            slots.push_back(std::make_shared<Slot>(Slot{folders[i], Slot::State::offered, std::move(place), {}}));
        }
        if (slots.empty())
            return slots;
        {
            std::lock_guard lock(mutex_);
            for (const SlotRef& slot : slots) {
                offered_.push_back(slot);
                std::push_heap(offered_.begin(), offered_.end(), walkedLater);
            }
        }
        // Only helpers wait for offers (the walk waits for listings, on listed_), and each takes
        // one folder at a time: no more are woken than there are folders for them.
        wakeHelpers(slots.size());
        if (crew_)
            crew_->recruit();
        return slots;
    }

    // The walk's thread only: the folder's listing, once, made here unless a helper has it or is
    // making it. After stop() it may come back stopped.
    [[nodiscard]] Taken take(const SlotRef& slot)
    {
        std::unique_lock lock(mutex_);
        if (slot->state == Slot::State::offered) {
            slot->state = Slot::State::listing;
            lock.unlock();
            Listing listing = lister_.list(slot->folder, stop_);
            std::vector<SlotRef> subfolders = offer(listing.subfolders, slot->place);
            return {std::move(listing), std::move(subfolders)};
        }
        awaited_ = slot.get();
        listed_.wait(lock, [&] { return slot->state == Slot::State::listed || stop_; });
        awaited_ = nullptr;
        if (slot->state != Slot::State::listed) {
            Taken stopped;
            stopped.listing.stopped = true;
            return stopped;
        }
        Taken taken = std::move(slot->result);
        if (slot->counted) {
            slot->counted = false;
            --listedAhead_;
            lock.unlock();
            offeredChanged_.notify_one();
        }
        return taken;
    }

    // The walk's thread only: the walk goes on without the folder's listing (a folder it has
    // been to by another path), so that a listing made or being made for it no longer counts as
    // ahead of the walk.
    void pass(const SlotRef& slot)
    {
        {
            std::lock_guard lock(mutex_);
            slot->passed = true;
            slot->result = {};
            if (!slot->counted)
                return;
            slot->counted = false;
            --listedAhead_;
        }
        offeredChanged_.notify_one();
    }

    // Any thread: listings under way end early (stopped) and the walk's wait ends.
    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        listed_.notify_all();
    }

private:
    static constexpr std::size_t listingsAhead()
    {
        if constexpr (requires { Lister::listingsAhead; })
            return Lister::listingsAhead;
        else
            return std::numeric_limits<std::size_t>::max();
    }

    // Helpers list the offered folder that the walk comes to first: taken in the order they were
    // offered, they would list the folders below one listed early, which the walk comes to long
    // after, reach the bound of listings ahead there and leave the walk to list alone every folder
    // it comes to before.
    static bool walkedLater(const SlotRef& a, const SlotRef& b) { return a->place > b->place; }

    // Helper threads: list offered folders until the walk ends.
    void help()
    {
        std::unique_lock lock(mutex_);
        while (const SlotRef slot = nextForHelper(lock)) {
            lock.unlock();
            publish(slot, lister_.list(slot->folder, stop_));
            lock.lock();
        }
    }

    [[nodiscard]] SlotRef nextForHelper(std::unique_lock<std::mutex>& lock)
    {
        for (;;) {
            ++idleHelpers_;
            offeredChanged_.wait(lock, [this] {
                return finished_ || (!offered_.empty() && listedAhead_ < listingsAhead());
            });
            --idleHelpers_;
            if (finished_)
                return nullptr;
            std::pop_heap(offered_.begin(), offered_.end(), walkedLater);
            SlotRef slot = std::move(offered_.back());
            offered_.pop_back();
            if (slot->state == Slot::State::offered && !slot->passed
                && claimed_.insert(slot->folder.identity).second) {
                slot->state = Slot::State::listing;
                return slot;
            }
        }
    }

    void publish(const SlotRef& slot, Listing listing)
    {
        std::vector<SlotRef> subfolders = offer(listing.subfolders, slot->place);
        bool awaited = false;
        {
            std::lock_guard lock(mutex_);
            slot->result = {std::move(listing), std::move(subfolders)};
            slot->state = Slot::State::listed;
            slot->counted = !slot->passed;
            listedAhead_ += slot->counted ? 1 : 0;
            awaited = awaited_ == slot.get();
        }
        // Only the walk waits for listings, and only for the one it has come to: the others would
        // wake it for nothing.
        if (awaited)
            listed_.notify_one();
    }

    void wakeHelpers(std::size_t folders)
    {
        std::size_t idle = 0;
        {
            std::lock_guard lock(mutex_);
            idle = idleHelpers_;
        }
        for (std::size_t i = 0; i < std::min(folders, idle); ++i)
            offeredChanged_.notify_one();
    }

    // The walk is over (done or stopped): helpers drop what is left and return.
    void finish()
    {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
            stop_ = true;
            offered_.clear();
        }
        offeredChanged_.notify_all();
        listed_.notify_all();
    }

    const Lister lister_;
    SizingWorkerPool::Crew* crew_ = nullptr;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable offeredChanged_; // helpers wait on it for offers or the end
    std::condition_variable listed_;         // the walk waits on it for a helper's listing or stop
    std::vector<SlotRef> offered_;        // a heap: the folder walked soonest first
    std::unordered_set<FileKey> claimed_; // identities listed or being listed by helpers
    const Slot* awaited_ = nullptr;       // the slot the walk waits for, if it waits
    std::size_t idleHelpers_ = 0;         // helpers waiting for offers
    std::size_t listedAhead_ = 0;         // listings of helpers that the walk has not come to
    bool finished_ = false;
};
