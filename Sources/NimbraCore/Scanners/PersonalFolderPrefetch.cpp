/*
 * Lists folders on helper threads ahead of a walk that takes them in its own order. offer() queues
 * slots; a helper or take() claims one by moving it from offered to listing under mutex_, so a
 * folder slot is listed by one thread. Disk reads run without the lock. Helpers publish() their
 * result for take() to collect, while a slot the walk claims is listed on the spot.
 */
#include "NimbraCore/Scanners/PersonalFolderPrefetch.h"

struct PersonalFolderPrefetch::Slot {
    enum class State { offered, listing, listed };

    PersonalFolderLister::Subfolder folder;
    State state = State::offered;
    Taken result;
};

PersonalFolderPrefetch::PersonalFolderPrefetch(const PersonalFileWalker::Options& options) : options_(options) {}

std::vector<PersonalFolderPrefetch::SlotRef> PersonalFolderPrefetch::offer(
    const std::vector<PersonalFolderLister::Subfolder>& folders)
{
    std::vector<SlotRef> slots;
    slots.reserve(folders.size());
    for (const auto& folder : folders)
        slots.push_back(std::make_shared<Slot>(Slot{folder, Slot::State::offered, {}}));
    if (slots.empty())
        return slots;
    {
        std::lock_guard lock(mutex_);
        offered_.insert(offered_.end(), slots.begin(), slots.end());
    }
    changed_.notify_all();
    if (crew_)
        crew_->recruit();
    return slots;
}

const PersonalFolderLister::Subfolder& PersonalFolderPrefetch::folderOf(const SlotRef& slot)
{
    return slot->folder;
}

// Take a slot once: the result is moved out, and a slot listed here never becomes listed, so a
// second take would wait until the stop.
PersonalFolderPrefetch::Taken PersonalFolderPrefetch::take(const SlotRef& slot)
{
    std::unique_lock lock(mutex_);
    if (slot->state == Slot::State::offered) {
        slot->state = Slot::State::listing;
        lock.unlock();
        return listHere(slot);
    }
    changed_.wait(lock, [&] { return slot->state == Slot::State::listed || stop_; });
    if (slot->state == Slot::State::listed)
        return std::move(slot->result);
    Taken stopped;
    stopped.listing.stopped = true;
    return stopped;
}

PersonalFolderPrefetch::Taken PersonalFolderPrefetch::listHere(const SlotRef& slot)
{
    PersonalFolderLister::Listing listing = PersonalFolderLister::list(slot->folder, options_, stop_);
    std::vector<SlotRef> subfolders = offer(listing.subfolders);
    return {std::move(listing), std::move(subfolders)};
}

void PersonalFolderPrefetch::help()
{
    std::unique_lock lock(mutex_);
    while (const SlotRef slot = nextForHelper(lock)) {
        // nextForHelper() needs the lock held, while publish() takes it itself.
        lock.unlock();
        publish(slot, PersonalFolderLister::list(slot->folder, options_, stop_));
        lock.lock();
    }
}

PersonalFolderPrefetch::SlotRef PersonalFolderPrefetch::nextForHelper(std::unique_lock<std::mutex>& lock)
{
    for (;;) {
        changed_.wait(lock, [this] { return finished_ || !offered_.empty(); });
        if (finished_)
            return nullptr;
        // Newest first: of a, b, c offered together, c goes first, as in the walk.
        SlotRef slot = std::move(offered_.back());
        offered_.pop_back();
        // Skips slots the walk has claimed and folders a helper has already had under another
        // slot; the walk lists such a duplicate itself if it takes it.
        if (slot->state == Slot::State::offered && claimed_.insert(slot->folder.identity).second) {
            slot->state = Slot::State::listing;
            return slot;
        }
    }
}

void PersonalFolderPrefetch::publish(const SlotRef& slot, PersonalFolderLister::Listing listing)
{
    // Offered before locking, since offer() takes the same mutex.
    std::vector<SlotRef> subfolders = offer(listing.subfolders);
    {
        std::lock_guard lock(mutex_);
        slot->result = {std::move(listing), std::move(subfolders)};
        slot->state = Slot::State::listed;
    }
    changed_.notify_all();
}

// Cuts listings short and wakes a waiting take(); helpers stay until finish().
void PersonalFolderPrefetch::stop()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
}

void PersonalFolderPrefetch::finish()
{
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
        stop_ = true;
        offered_.clear();
    }
    changed_.notify_all();
}
