#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The least a walk of a tree can do, written apart from Korvane's own walker so that the whole-scan
// benchmark measures the scan against the faster of the two: each folder opened, fstat'ed and read
// with getdents64, each entry that is not a folder by its type examined with fstatat (links not
// followed), its blocks summed (a file with several links once). Folders come from one shared stack
// and are listed by as many threads as the process may run on (2 to 12, as the program's walks).
// Only entries on the root's device count. Returns the allocated bytes.
class IndependentTreeWalk {
public:
    static std::int64_t allocatedBytes(const std::string& root)
    {
        struct stat st {};
        if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return 0;
        IndependentTreeWalk walk(root, st.st_dev);
        std::vector<std::thread> threads;
        for (int i = 1; i < threadCount(); ++i)
            threads.emplace_back([&walk] { walk.work(); });
        walk.work();
        for (std::thread& thread : threads)
            thread.join();
        return walk.total_;
    }

private:
    IndependentTreeWalk(const std::string& root, dev_t device) : device_(device) { pending_.push_back(root); }

    static int threadCount()
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        const int processors = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 2;
        return std::clamp(processors, 2, 12);
    }

    void work()
    {
        constexpr std::size_t bufferSize = 64 * 1024;
        const std::unique_ptr<char[]> buffer(new char[bufferSize]);
        std::vector<std::string> found;
        std::vector<std::pair<std::pair<dev_t, ino_t>, std::int64_t>> linked;
        std::int64_t bytes = 0;
        std::string folder;
        while (take(folder)) {
            found.clear();
            linked.clear();
            bytes += list(folder, buffer.get(), bufferSize, found, linked);
            give(found, linked, bytes);
        }
        std::lock_guard lock(mutex_);
        total_ += bytes;
    }

    std::int64_t list(const std::string& folder, char* buffer, std::size_t bufferSize, std::vector<std::string>& found,
                      std::vector<std::pair<std::pair<dev_t, ino_t>, std::int64_t>>& linked) const
    {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return 0;
        std::int64_t bytes = 0;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_dev == device_) {
            bytes += std::int64_t(st.st_blocks) * 512;
            for (;;) {
                const ssize_t filled = ::getdents64(fd, buffer, bufferSize);
                if (filled <= 0)
                    break;
                for (ssize_t offset = 0; offset < filled;) {
                    const auto* entry = reinterpret_cast<const dirent64*>(buffer + offset);
                    offset += entry->d_reclen;
                    const char* name = entry->d_name;
                    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                        continue;
                    if (entry->d_type == DT_DIR) {
                        found.push_back(folder + '/' + name);
                        continue;
                    }
                    if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_dev != device_)
                        continue;
                    if (S_ISDIR(st.st_mode))
                        found.push_back(folder + '/' + name);
                    else if (st.st_nlink > 1)
                        linked.push_back({{st.st_dev, st.st_ino}, std::int64_t(st.st_blocks) * 512});
                    else
                        bytes += std::int64_t(st.st_blocks) * 512;
                }
            }
        }
        ::close(fd);
        return bytes;
    }

    bool take(std::string& folder)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !pending_.empty() || busy_ == 0; });
        if (pending_.empty())
            return false;
        folder = std::move(pending_.back());
        pending_.pop_back();
        ++busy_;
        return true;
    }

    // The subfolders found go to the shared stack; each file with several links counts once.
    void give(std::vector<std::string>& found, const std::vector<std::pair<std::pair<dev_t, ino_t>, std::int64_t>>& linked,
              std::int64_t& bytes)
    {
        bool wake = false;
        {
            std::lock_guard lock(mutex_);
            for (std::string& folder : found)
                pending_.push_back(std::move(folder));
            for (const auto& [key, size] : linked)
                if (seen_.insert(key).second)
                    bytes += size;
            --busy_;
            wake = !found.empty() || busy_ == 0;
        }
        if (wake)
            changed_.notify_all();
    }

    const dev_t device_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> pending_;
    int busy_ = 0;
    std::set<std::pair<dev_t, ino_t>> seen_;
    std::int64_t total_ = 0;
};
