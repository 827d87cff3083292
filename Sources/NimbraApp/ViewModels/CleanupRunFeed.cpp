#include "NimbraApp/ViewModels/CleanupRunFeed.h"

#include <iterator>
#include <utility>

void CleanupRunFeed::itemStarted(std::size_t index)
{
    std::unique_lock lock(mutex_);
    pending_.current = index;
    pending_.removal.reset();
    working_ = index;
    if (noted()) {
        lock.unlock();
        wake_();
    }
}

void CleanupRunFeed::removalProgressed(std::size_t index, const RemovalProgress& progress)
{
    std::unique_lock lock(mutex_);
    // A report that comes after its item finished belongs to no item on screen.
    if (working_ != index)
        return;
    pending_.removal = progress;
    if (noted()) {
        lock.unlock();
        wake_();
    }
}

void CleanupRunFeed::itemFinished(std::vector<CleanupItemOutcome> outcomes)
{
    std::unique_lock lock(mutex_);
    pending_.outcomes.insert(pending_.outcomes.end(), std::make_move_iterator(outcomes.begin()),
                             std::make_move_iterator(outcomes.end()));
    pending_.finishedItems += 1;
    // The item is no longer in progress: a later start names the next one.
    pending_.current.reset();
    pending_.removal.reset();
    working_.reset();
    if (noted()) {
        lock.unlock();
        wake_();
    }
}

void CleanupRunFeed::ended(bool stoppedBeforeAnItem)
{
    std::unique_lock lock(mutex_);
    pending_.ended = true;
    pending_.stoppedBeforeAnItem = stoppedBeforeAnItem;
    working_.reset();
    // The end wakes the store even while it is to look again: the report need not wait.
    const bool wake = watch_ != Watch::woken;
    watch_ = Watch::woken;
    if (wake) {
        lock.unlock();
        wake_();
    }
}

void CleanupRunFeed::close()
{
    const std::lock_guard lock(mutex_);
    closed_ = true;
}

bool CleanupRunFeed::isClosed() const
{
    const std::lock_guard lock(mutex_);
    return closed_;
}

CleanupRunFeed::Taken CleanupRunFeed::take(bool& lookAgain)
{
    const std::lock_guard lock(mutex_);
    Taken taken = std::exchange(pending_, Taken{});
    const bool news = taken.finishedItems > 0 || taken.current || taken.removal;
    lookAgain = news && !taken.ended;
    watch_ = lookAgain ? Watch::looking : Watch::idle;
    if (taken.ended)
        pending_.ended = true; // later takes say so too
    return taken;
}

bool CleanupRunFeed::noted()
{
    if (watch_ != Watch::idle)
        return false;
    watch_ = Watch::woken;
    return true;
}
