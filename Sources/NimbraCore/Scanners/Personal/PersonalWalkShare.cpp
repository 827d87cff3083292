/*
 * Shares one walk among callers that ask for the same folders at the same time. list() sends a
 * caller below the minimums off to its own walk; otherwise joinOrOpen() finds or adds a Flight
 * under mutex_, and the caller goes on to lead() or join(). The leader walks on its own thread,
 * and LeaderReceiver passes what it meets to the Flight, whose own mutex guards it. Joiners wait
 * there for progress, their own stop or the end. After a complete walk nothing writes to the
 * Flight, so its table is handed out without a lock.
 */
#include "NimbraCore/Scanners/Personal/PersonalWalkShare.h"

#include "NimbraCore/Infrastructure/Progress/ScanProgressThrottle.h"
#include "NimbraCore/Models/Scanning/ScanCancellationFlag.h"
#include "NimbraCore/Models/Text/ScanPathFormatter.h"
#include "NimbraCore/Scanners/Personal/PersonalFileTable.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>

using WalkOptions = PersonalFileWalker::Options;
using WalkResult = PersonalFileWalker::Result;
using WalkListing = PersonalFileWalker::Listing;

// One shared walk: the leader's thread fills it, every caller reads it under its lock.
class PersonalWalkShare::Flight final : public PersonalFileWalker::Receiver {
public:
    // finish() moves the state out of walking, once. A stopped walk and one that threw both end as
    // abandoned, and their files are not handed out.
    enum class State { walking, complete, abandoned };

    Flight(std::vector<FileURL> roots, FileURL home, int maxDepth, const std::vector<PersonalWalkShare::Minimum>& minimums)
        : roots(std::move(roots)), home(std::move(home)), maxDepth(maxDepth), minimums(minimums)
    {
    }

    // One minimum must be met in both sizes. With {1000, 1} and {1, 4096}, a file 500 long
    // occupying 512 fails both and is dropped. Reads constant data, so it takes no lock.
    bool admits(const PersonalFileWalker::ListedFile& file) const override
    {
        return std::any_of(minimums.begin(), minimums.end(), [&](const PersonalWalkShare::Minimum& minimum) {
            return file.logicalBytes >= minimum.logicalBytes && file.allocatedBytes >= minimum.allocatedBytes;
        });
    }

    // The order of the roots counts, since it decides the order of the files. Sizes and the
    // installers option are left out of the match because each caller applies its own to the
    // shared table.
    bool matches(const std::vector<FileURL>& otherRoots, const FileURL& otherHome, int otherDepth) const
    {
        return roots == otherRoots && home == otherHome && maxDepth == otherDepth;
    }

    // Folder and count change under one lock, so a joiner never reports one folder with the count
    // of another.
    void visited(const FileURL& at, int count) override
    {
        const std::lock_guard lock(mutex);
        folder = at;
        folderCount = count;
    }

    void listed(const FileURL& at, std::vector<PersonalFileWalker::ListedFile>& met, bool inDownloads) override
    {
        if (met.empty())
            return;
        const std::lock_guard lock(mutex);
        files->add(at, met, inDownloads);
    }

    void warned(const QString& warning) override
    {
        const std::lock_guard lock(mutex);
        warnings.append(warning);
    }

    // The last change to the flight. The state is set under the mutex, so a joiner between testing
    // it and falling asleep cannot miss the wake-up.
    void finish(bool complete)
    {
        {
            const std::lock_guard lock(mutex);
            state = complete ? State::complete : State::abandoned;
        }
        changed.notify_all();
    }

    const std::vector<FileURL> roots;
    const FileURL home;
    const int maxDepth;
    const std::vector<PersonalWalkShare::Minimum> minimums;

    // Guards the state, folder, count, table and warnings while the walk runs; the constant fields
    // above need no lock.
    std::mutex mutex;
    // The _any variant is needed for waiting with a stop token, which lets a joiner's own stop
    // wake it.
    std::condition_variable_any changed; // the state left walking
    State state = State::walking;
    FileURL folder; // the folder taken in last
    int folderCount = 0;
    // Everything listed so far, folder by folder in walk order. A table: a caller makes whole
    // paths only of the files it keeps, or none at all (PersonalWalkShare::list).
    std::shared_ptr<PersonalFileTable> files = std::make_shared<PersonalFileTable>();
    QStringList warnings;
};

namespace {

using Flight = PersonalWalkShare::Flight;

// One caller's view of a flight: its progress and its result, chosen by its own options.
class Follower {
public:
    // Keeps references, so the flight and the caller's arguments must outlive it.
    Follower(Flight& flight, const WalkOptions& options, const FileURL& home, const ScanProgressHandler& onProgress)
        : flight_(flight), options_(options), home_(home), onProgress_(onProgress)
    {
    }

    // Called on the caller's thread, as often as it likes: the throttle keeps the pace.
    void report()
    {
        if (!onProgress_)
            return;
        FileURL folder;
        int count = 0;
        {
            // The pair is copied out so that the throttle and the caller's handler run without the
            // lock: a slow handler then does not hold up the leader's walk.
            const std::lock_guard lock(flight_.mutex);
            folder = flight_.folder;
            count = flight_.folderCount;
        }
        // A count of 0 means that no folder has been entered yet, so there is nothing to name. The
        // second argument stays true until the first report has gone out.
        if (count == 0 || !throttle_.shouldEmit(count, !reported_))
            return;
        reported_ = true;
        onProgress_({QStringLiteral("Scanning personal files"), ScanPathFormatter::compact(folder, home_), count,
                     std::nullopt, 0, std::nullopt});
    }

    // Once the flight is complete: no more writers.
    WalkListing listing() const { return {flight_.files, options_, flight_.warnings}; }

private:
    Flight& flight_;
    const WalkOptions& options_;
    const FileURL& home_;
    const ScanProgressHandler& onProgress_;
    ScanProgressThrottle throttle_;
    bool reported_ = false;
};

// What the leader's walk meets goes into the flight, and the leader reports its own progress.
class LeaderReceiver final : public PersonalFileWalker::Receiver {
public:
    LeaderReceiver(Flight& flight, Follower& follower) : flight_(flight), follower_(follower) {}

    void visited(const FileURL& folder, int count) override
    {
        // Recorded before reporting, because report() reads the folder and count back from the
        // flight. Each call takes and releases the flight's mutex itself.
        flight_.visited(folder, count);
        follower_.report();
    }
    bool admits(const PersonalFileWalker::ListedFile& file) const override { return flight_.admits(file); }
    void listed(const FileURL& folder, std::vector<PersonalFileWalker::ListedFile>& files, bool inDownloads) override
    {
        flight_.listed(folder, files, inDownloads);
    }
    void warned(const QString& warning) override { flight_.warned(warning); }

private:
    Flight& flight_;
    Follower& follower_;
};

} // namespace

PersonalWalkShare::PersonalWalkShare() : PersonalWalkShare(std::vector<Minimum>{Minimum{}}) {}
PersonalWalkShare::PersonalWalkShare(std::vector<Minimum> minimums) : minimums_(std::move(minimums)) {}
PersonalWalkShare::~PersonalWalkShare() = default;

// Asks whether one minimum lies at or below the caller's in both sizes. With the single minimum
// {1000, 1}, a caller asking for 5000 and 0 is covered, as its 0 counts as 1; one asking for 500
// is not. With no minimums no caller is covered, so each walks on its own.
bool PersonalWalkShare::covers(const WalkOptions& options) const
{
    // A walk lists no file that occupies nothing, whatever the caller asks.
    const std::int64_t allocated = std::max<std::int64_t>(options.minimumAllocatedBytes, 1);
    return std::any_of(minimums_.begin(), minimums_.end(), [&](const Minimum& minimum) {
        return options.minimumLogicalBytes >= minimum.logicalBytes && allocated >= minimum.allocatedBytes;
    });
}

WalkResult PersonalWalkShare::scan(const std::vector<FileURL>& roots, const WalkOptions& options, const FileURL& home,
                                   const ScanProgressHandler& onProgress, std::stop_token stop)
{
    return list(roots, options, home, onProgress, std::move(stop)).result();
}

WalkListing PersonalWalkShare::list(const std::vector<FileURL>& roots, const WalkOptions& options, const FileURL& home,
                                    const ScanProgressHandler& onProgress, std::stop_token stop)
{
    if (!covers(options))
        return PersonalFileWalker::list(roots, options, home, onProgress, std::move(stop));
    bool leads = false;
    // This pointer keeps the flight alive for the whole call, even after close() has dropped it
    // from the list; lead() and join() only borrow it.
    const std::shared_ptr<Flight> flight = joinOrOpen(roots, home, options.maxDepth, leads);
    return leads ? lead(flight, options, home, onProgress, std::move(stop))
                 : join(*flight, roots, options, home, onProgress, std::move(stop));
}

WalkResult PersonalWalkShare::scanThrough(PersonalWalkShare* share, const std::vector<FileURL>& roots,
                                          const WalkOptions& options, const FileURL& home,
                                          const ScanProgressHandler& onProgress, std::stop_token stop)
{
    return listThrough(share, roots, options, home, onProgress, std::move(stop)).result();
}

WalkListing PersonalWalkShare::listThrough(PersonalWalkShare* share, const std::vector<FileURL>& roots,
                                           const WalkOptions& options, const FileURL& home,
                                           const ScanProgressHandler& onProgress, std::stop_token stop)
{
    if (share)
        return share->list(roots, options, home, onProgress, std::move(stop));
    return PersonalFileWalker::list(roots, options, home, onProgress, std::move(stop));
}

std::shared_ptr<PersonalWalkShare::Flight> PersonalWalkShare::joinOrOpen(const std::vector<FileURL>& roots,
                                                                         const FileURL& home, int maxDepth, bool& leads)
{
    // Search and insertion share one lock, so two callers arriving together cannot both open a
    // flight for the same walk.
    const std::lock_guard lock(mutex_);
    const auto found = std::find_if(flights_.begin(), flights_.end(),
                                    [&](const auto& flight) { return flight->matches(roots, home, maxDepth); });
    leads = found == flights_.end();
    if (!leads)
        return *found;
    ++walksStarted_;
    return flights_.emplace_back(std::make_shared<Flight>(roots, home, maxDepth, minimums_));
}

int PersonalWalkShare::walksStarted() const
{
    const std::lock_guard lock(mutex_);
    return walksStarted_;
}

void PersonalWalkShare::close(const std::shared_ptr<Flight>& flight)
{
    const std::lock_guard lock(mutex_);
    // Compares pointers, so a newer flight for the same roots would stay.
    std::erase(flights_, flight);
}

WalkListing PersonalWalkShare::lead(const std::shared_ptr<Flight>& flight, const WalkOptions& options, const FileURL& home,
                                   const ScanProgressHandler& onProgress, std::stop_token stop)
{
    // Ends the flight however the walk ends (a throw included), forgotten before its joiners wake
    // so that no later call can join it.
    struct Ending {
        PersonalWalkShare& share;
        const std::shared_ptr<Flight>& flight;
        bool complete = false;
        ~Ending()
        {
            // If the joiners woke first, one retrying after an abandoned walk could find this same
            // flight again and join a walk that is already over.
            share.close(flight);
            flight->finish(complete);
        }
    } ending{*this, flight};

    Follower follower(*flight, options, home, onProgress);
    LeaderReceiver receiver(*flight, follower);
    // The least any minimum asks: the flight itself keeps only what some minimum admits.
    WalkOptions everything = options;
    everything.minimumLogicalBytes = 1;
    everything.minimumAllocatedBytes = 1;
    if (!minimums_.empty()) {
        const auto byLength = [](const Minimum& a, const Minimum& b) { return a.logicalBytes < b.logicalBytes; };
        // A lower bound for the walk, not the final choice: minimums {1000, 1} and {1, 4096} give
        // a length of 1, and admits() then turns down what neither wants.
        everything.minimumLogicalBytes = std::min_element(minimums_.begin(), minimums_.end(), byLength)->logicalBytes;
    }
    everything.skipDownloadsInstallers = true; // only tells which folders are in Downloads: the callers choose
    const ScanCancellationFlag flag(stop);
    // Stays false if the walk throws, so the joiners see an abandoned flight and walk again.
    ending.complete = PersonalFileWalker::walkInto(flight->roots, everything, home, receiver,
                                                   [&flag] { return flag.isCancelled(); }, std::move(stop));
    // The result is built before ending runs, hence before any joiner wakes. The warnings need no
    // lock here, as this thread is the one that writes them.
    if (!ending.complete)
        return {std::make_shared<PersonalFileTable>(), options, flight->warnings};
    return follower.listing();
}

WalkListing PersonalWalkShare::join(Flight& flight, const std::vector<FileURL>& roots, const WalkOptions& options,
                                   const FileURL& home, const ScanProgressHandler& onProgress, std::stop_token stop)
{
    Follower follower(flight, options, home, onProgress);
    std::unique_lock lock(flight.mutex);
    for (;;) {
        // Returns when the state changes, on the caller's stop, or after one interval, which gives
        // the caller a turn to report progress.
        flight.changed.wait_for(lock, stop, ScanProgressThrottle::standardInterval,
                                [&] { return flight.state != Flight::State::walking; });
        // Tested before the state, so a stopped joiner gets no files even if the walk has just
        // completed. The lock is still held because the leader may be adding warnings.
        if (stop.stop_requested())
            return {std::make_shared<PersonalFileTable>(), options, flight.warnings};
        const Flight::State state = flight.state;
        // report() locks this same mutex, and a retry may wait for long, so neither may run with
        // it held.
        lock.unlock();
        if (state == Flight::State::complete)
            return follower.listing();
        // Goes through list() again: the first joiner back leads a new flight and the others can
        // join that one.
        if (state == Flight::State::abandoned)
            return list(roots, options, home, onProgress, std::move(stop));
        follower.report();
        lock.lock();
    }
}
