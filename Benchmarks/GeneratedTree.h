#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

// What the shaped homes of the whole-scan benchmark share (RealHomeFixture, TextCacheHomeFixture):
// their folders and files made and counted, a fixed run of pseudo-random numbers (the same tree
// every time), and a marker written last that records the entries of a finished tree, so that one is
// reused and a half-made one made again.
class GeneratedTree {
public:
    // The tree at `root` as `Fixture` makes it (constructed from the root, its generate() making
    // every entry), unless the marker `marker` below the root records a finished one; its entries.
    template <typename Fixture>
    static std::int64_t ensure(const std::string& root, const std::string& marker)
    {
        const std::string path = root + "/" + marker;
        if (std::ifstream in(path); in) {
            std::int64_t count = 0;
            if (in >> count && count > 0)
                return count;
        }
        std::filesystem::remove_all(root);
        Fixture fixture(root);
        fixture.generate();
        std::ofstream(path) << fixture.entries_ << "\n";
        return fixture.entries_;
    }

protected:
    explicit GeneratedTree(std::uint64_t seed) : state_(seed) {}

    // Makes the folder and those above it; returns its path.
    std::string folders(const std::string& path)
    {
        std::error_code error;
        if (std::filesystem::create_directories(path, error))
            ++entries_;
        if (error)
            throw std::runtime_error("cannot make " + path);
        return path;
    }

    void written(const std::string& path, const std::string& contents)
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool ok = fd >= 0 && ::write(fd, contents.data(), contents.size()) == ssize_t(contents.size());
        if (fd >= 0)
            ::close(fd);
        if (!ok)
            throw std::runtime_error("cannot write " + path);
        ++entries_;
    }

    // A file of that length, its blocks allocated and never written.
    void allocated(const std::string& path, std::int64_t length)
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool ok = fd >= 0 && ::posix_fallocate(fd, 0, length) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!ok)
            throw std::runtime_error("cannot allocate " + path);
        ++entries_;
    }

    std::uint64_t next()
    {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return state_ >> 17;
    }

    std::int64_t entries_ = 0;

private:
    std::uint64_t state_;
};
