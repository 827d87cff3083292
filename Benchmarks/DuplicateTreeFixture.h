#pragma once

#include "BenchmarkSize.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

// Generates, once, a home folder whose Documents hold the files of the duplicate benchmarks, in one
// of four shapes: two of about 100,000 files and 4 GB and one of 100,000 files and 1.4 GB, every file
// written in full (no holes), and a library of a million files.
//
// mixed:
//   - 65,000 files of random content and random length (1 to 24 KiB), so many lengths collide
//     and are told apart by their partial hash;
//   - 2,000 families of 10 files of one length (10 to 90 KiB) that differ only in the middle,
//     which only a full read tells apart;
//   - 5,000 sets of 3 identical files (4 to 96 KiB), spread over different folders;
//   - 10 pairs of identical large files (16 to 48 MiB) and 10 pairs of 24 MiB files that differ
//     only in the middle.
// smallFiles: families of 1 to 4 copies of one random content until 100,000 files are written; 80 %
//   of the families are shorter than 4 KiB, the others 4 to 370 KiB. Each further copy is either
//   identical to the first or differs from it only in its middle byte or only in its last byte.
// manyCandidates: families of one random content (1 byte to 24 KiB) until 100,000 files are
//   written: 4 in 11 a single file, 4 in 11 two copies, 3 in 11 three; each further copy is
//   identical to the first, or one in four differs from it in its middle or its last byte. So about
//   98 % of the files share their length with another, and about 27,700 sets of identical files hold
//   about 63,000 of them: nearly every file is held through the comparison, and about 35,700 are
//   offered.
// library: a photo or music library of 1,000,000 files in 1,000 folders, of random lengths from
//   256 KiB to 16 MiB, so that most lengths are a file's own; 5,000 pairs of identical files among
//   them (256 KiB to 1 MiB). Each file holds 4 KiB of random bytes at its start and a hole after
//   them: 4 KiB on disk, 4 GB in all, and what is read of a hole costs no disk.
//
// A marker file written last records the file count, so a finished tree is reused and a half-made
// one is made again.
class DuplicateTreeFixture {
public:
    enum class Shape { mixed, smallFiles, manyCandidates, library };

    // The files below home/Documents once the tree at home is complete.
    static std::int64_t ensure(const std::string& home, Shape shape = Shape::mixed)
    {
        const std::string marker = home + "/" + markerName(shape);
        if (const auto count = readMarker(marker); count > 0)
            return count;
        std::filesystem::remove_all(home);
        DuplicateTreeFixture fixture(home);
        if (shape == Shape::mixed)
            fixture.generateMixed();
        else if (shape == Shape::smallFiles)
            fixture.generateSmallFiles();
        else if (shape == Shape::manyCandidates)
            fixture.generateManyCandidates();
        else
            fixture.generateLibrary();
        std::ofstream(marker) << fixture.files_ << "\n";
        return fixture.files_;
    }

private:
    static constexpr int folderCount = 120;
    // The large files and the pool of random bytes shrink with the smallest workload too; a slice
    // takes at most 1 MiB at a time from the pool.
    static inline const std::size_t poolBytes = BenchmarkSize::either<std::size_t>(64u << 20, 4u << 20);
    static inline const std::size_t largeFileDivisor = BenchmarkSize::either<std::size_t>(1, 16);

    explicit DuplicateTreeFixture(std::string home) : documents_(home + "/Documents"), pool_(poolBytes)
    {
        for (auto& byte : pool_)
            byte = static_cast<char>(next());
    }

    static const char* markerName(Shape shape)
    {
        switch (shape) {
        case Shape::mixed:
            return ".duplicate-tree-v1";
        case Shape::smallFiles:
            return ".duplicate-small-tree-v1";
        case Shape::manyCandidates:
            return ".duplicate-many-tree-v1";
        case Shape::library:
            break;
        }
        return ".duplicate-library-v1";
    }

    static std::int64_t readMarker(const std::string& path)
    {
        std::ifstream marker(path);
        std::int64_t count = 0;
        return marker >> count ? count : 0;
    }

    void makeFolders()
    {
        for (int f = 0; f < folderCount; ++f) {
            makeFolder(folder(f));
            makeFolder(folder(f) + "/nested");
        }
    }

    void generateMixed()
    {
        makeFolders();
        for (int i = 0; i < BenchmarkSize::count(65000); ++i)
            write(place(), slice(between(1024, 24 << 10)));
        for (int family = 0; family < BenchmarkSize::count(2000); ++family)
            differingInTheMiddle(10, between(10 << 10, 90 << 10));
        for (int set = 0; set < BenchmarkSize::count(5000); ++set)
            identical(3, slice(between(4 << 10, 96 << 10)));
        for (int pair = 0; pair < BenchmarkSize::count(10); ++pair)
            identical(2, slice(between((16 << 20) / largeFileDivisor, (48 << 20) / largeFileDivisor)));
        for (int pair = 0; pair < BenchmarkSize::count(10); ++pair)
            differingInTheMiddle(2, (24 << 20) / largeFileDivisor);
    }

    void generateSmallFiles()
    {
        makeFolders();
        while (files_ < BenchmarkSize::count(100000)) {
            const bool small = next() % 5 != 0;
            const std::size_t size = small ? between(1, 4095) : between(4 << 10, 370 << 10);
            nearCopies(int(between(1, 4)), slice(size));
        }
    }

    void generateManyCandidates()
    {
        makeFolders();
        while (files_ < BenchmarkSize::count(100000)) {
            const std::string first = slice(between(1, 24 << 10));
            const auto draw = next() % 11;
            const int copies = draw < 4 ? 1 : draw < 8 ? 2 : 3;
            for (int c = 0; c < copies; ++c) {
                std::string content = first;
                if (c > 0 && next() % 4 == 0) {
                    const std::size_t at = next() % 2 == 0 ? content.size() / 2 : content.size() - 1;
                    content[at] = static_cast<char>(content[at] ^ c);
                }
                write(place(), content);
            }
        }
    }

    void generateLibrary()
    {
        constexpr int albums = 1000;
        for (int a = 0; a < albums; ++a)
            makeFolder(album(a));
        const int files = BenchmarkSize::count(1'000'000);
        const int pairs = BenchmarkSize::count(5'000);
        for (int i = 0; i < files - 2 * pairs; ++i)
            writeSparse(album(int(next() % albums)) + "/track" + std::to_string(files_) + ".flac",
                        slice(libraryHead), between(256 << 10, 16 << 20));
        for (int pair = 0; pair < pairs; ++pair) {
            const std::string head = slice(libraryHead);
            const std::size_t size = between(256 << 10, 1 << 20);
            for (int copy = 0; copy < 2; ++copy)
                writeSparse(album(int(next() % albums)) + "/photo" + std::to_string(files_) + ".jpg", head, size);
        }
    }

    static constexpr std::size_t libraryHead = 4096;

    std::string album(int index) const { return documents_ + "/album" + std::to_string(index); }

    // head at the start of a file of `size` bytes, the rest a hole.
    void writeSparse(const std::string& path, const std::string& head, std::size_t size)
    {
        write(path, head);
        if (::truncate(path.c_str(), off_t(size)) != 0)
            throw std::runtime_error("cannot extend " + path);
    }

    // The first copy as given; each further one identical, or changed in one byte only: the middle
    // one or the last one, by a value of its own so that changed copies differ from each other too.
    void nearCopies(int copies, std::string content)
    {
        const std::string first = content;
        for (int c = 0; c < copies; ++c) {
            content = first;
            const auto change = c == 0 ? 0 : next() % 3;
            if (change != 0) {
                const std::size_t at = change == 1 ? content.size() / 2 : content.size() - 1;
                content[at] = static_cast<char>(content[at] ^ c);
            }
            write(place(), content);
        }
    }

    void identical(int copies, const std::string& content)
    {
        for (int c = 0; c < copies; ++c)
            write(place(), content);
    }

    void differingInTheMiddle(int members, std::size_t size)
    {
        std::string content = slice(size);
        for (int m = 0; m < members; ++m) {
            const std::string stamp = "member-" + std::to_string(m) + "-";
            std::memcpy(content.data() + size / 2, stamp.data(), stamp.size());
            write(place(), content);
        }
    }

    // A random stretch of the pool; content taken from random offsets of 64 MiB of random bytes.
    std::string slice(std::size_t size)
    {
        std::string content;
        content.reserve(size);
        while (content.size() < size) {
            const std::size_t chunk = std::min<std::size_t>(size - content.size(), 1u << 20);
            const std::size_t offset = std::size_t(next() % (poolBytes - chunk));
            content.append(pool_.data() + offset, chunk);
        }
        return content;
    }

    std::string folder(int index) const { return documents_ + "/g" + std::to_string(index); }

    // A new path: a random folder, in its nested subfolder for one file in four.
    std::string place()
    {
        const int f = int(next() % folderCount);
        const bool nested = next() % 4 == 0;
        return folder(f) + (nested ? "/nested" : "") + "/f" + std::to_string(files_) + ".bin";
    }

    void write(const std::string& path, const std::string& content)
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            throw std::runtime_error("cannot create " + path);
        std::size_t done = 0;
        while (done < content.size()) {
            const ssize_t wrote = ::write(fd, content.data() + done, content.size() - done);
            if (wrote <= 0) {
                ::close(fd);
                throw std::runtime_error("cannot write " + path);
            }
            done += std::size_t(wrote);
        }
        ::close(fd);
        ++files_;
    }

    static void makeFolder(const std::string& path) { std::filesystem::create_directories(path); }

    std::size_t between(std::size_t low, std::size_t high) { return low + std::size_t(next() % (high - low + 1)); }

    std::uint64_t next()
    {
        // xorshift64*: fixed seed, so every build makes the same tree.
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1DULL;
    }

    std::string documents_;
    std::vector<char> pool_;
    std::uint64_t state_ = 0x9E3779B97F4A7C15ULL;
    std::int64_t files_ = 0;
};
