#pragma once

#include "BenchmarkSize.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// Generates, once, a folder shaped like a large Linux home for the whole-scan benchmark: root/home
// and root/tmp (the temporary folder; root stands for "/"). The target number of entries (files,
// folders and links) is shared out, in this order, as:
//   20 % application caches in ~/.cache (hashed cache folders of many small files)
//   20 % package-manager caches (npm, pip, cargo, gradle, go-build)
//   30 % projects in ~/development and ~/Documents/code (node_modules trees, Rust target folders)
//   15 % personal folders (documents, photos, music, downloads), with four videos over 50 MB, twenty
//        pairs of identical files over 1 MB and twenty installers
//    3 % logs below ~/.local/state, ~/.config and ~/.local/share
//    2 % a model cache (~/.cache/huggingface: blobs and the snapshot links to them)
//    5 % the Trash (files/ and info/)
//    5 % root/tmp (build folders, some over 1 MB)
// Everything lies where some scan step looks, so a walk of root covers what the scan covers.
// The caches' files (application and package-manager caches) are written in full, as App Caches
// reads what they hold and a hole costs no read; of the other small files only one in four is
// written, the others given their length without blocks, which costs a walk the same and keeps the
// tree near 3 GB per million entries. The videos, copies,
// installers and temporary bundles are written in full, since the scan goes by allocated size, and
// so are the logs, as text, since the log scan reads their beginning. A marker file written last records the entry count, so a
// finished tree is reused and a half-made one is made again.
class HomeTreeFixture {
public:
    // Entries below root once the tree for the target is complete.
    static std::int64_t ensure(const std::string& root, std::int64_t target)
    {
        const std::string marker = root + "/.home-tree-v4";
        if (const auto count = readMarker(marker); count > 0)
            return count;
        std::filesystem::remove_all(root);
        HomeTreeFixture fixture(root, target);
        fixture.generate();
        std::ofstream(marker) << fixture.entries_ << "\n";
        return fixture.entries_;
    }

private:
    HomeTreeFixture(std::string root, std::int64_t target)
        : root_(std::move(root)), home_(root_ + "/home"), target_(target), filler_(64 * 1024, 'h')
    {
    }

    static std::int64_t readMarker(const std::string& path)
    {
        std::ifstream marker(path);
        std::int64_t count = 0;
        return marker >> count ? count : 0;
    }

    void generate()
    {
        makeFolders(home_);
        makeFolders(root_ + "/tmp");
        fillArea(0.20, [this](int i) { appCache(i); });
        fillArea(0.40, [this](int i) { packageCache(i); });
        fillArea(0.70, [this](int i) { project(i); });
        specialPersonalFiles();
        fillArea(0.85, [this](int i) { personalFolder(i); });
        fillArea(0.88, [this](int i) { appLogs(i); });
        fillArea(0.90, [this](int i) { model(i); });
        fillArea(0.95, [this](int i) { trashItem(i); });
        fillArea(1.00, [this](int i) { temporaryFolder(i); });
    }

    // Makes units until the entries reach the share of the target that ends this area.
    void fillArea(double endShare, const std::function<void(int)>& unit)
    {
        const auto end = static_cast<std::int64_t>(endShare * double(target_));
        for (int i = 0; entries_ < end; ++i)
            unit(i);
    }

    void appCache(int i)
    {
        const std::string app = home_ + "/.cache/org.example.app" + std::to_string(i);
        makeFolders(app + "/Cache/Cache_Data");
        cacheFile(app + "/Cache/index", 4096);
        for (int shard = 0; shard < 8; ++shard) {
            const std::string dir = app + "/Cache/Cache_Data/" + hex(shard * 31 + i);
            folder(dir);
            for (int f = 0; f < 20; ++f)
                cacheFile(dir + "/" + hex(i * 977 + shard * 53 + f) + "_0", nextSize());
        }
    }

    void packageCache(int i)
    {
        const std::string n = std::to_string(i);
        switch (i % 5) {
        case 0: return hashedFiles(home_ + "/.npm/_cacache/content-v2/sha512/" + hex(i) + "/" + hex(i * 7), 60);
        case 1: return hashedFiles(home_ + "/.cache/pip/http-v2/" + hex(i) + "/" + hex(i * 3) + "/" + hex(i * 11), 60);
        case 2: return sourceTree(home_ + "/.cargo/registry/src/index.crates.io-6f17d22bba15001f/crate" + n + "-1.0." + n,
                                  "Cargo.toml", ".rs", 6, 10);
        case 3:
            return hashedFiles(home_ + "/.gradle/caches/modules-2/files-2.1/org.example" + n + "/artifact/" + hex(i), 50);
        default: return hashedFiles(home_ + "/.cache/go-build/" + hex(i), 60);
        }
    }

    // A node project (with its node_modules) or, one in four, a Rust project (with its target).
    void project(int i)
    {
        const std::string parent = i % 5 == 4 ? home_ + "/Documents/code" : home_ + "/development";
        const std::string dir = parent + "/project" + std::to_string(i);
        if (i % 4 == 3) {
            sourceTree(dir, "Cargo.toml", ".rs", 4, 12);
            for (const char* part : {"/target/debug/deps", "/target/debug/build", "/target/debug/incremental"}) {
                makeFolders(dir + part);
                for (int f = 0; f < 60; ++f)
                    file(dir + part + "/unit" + std::to_string(f) + ".rlib", nextSize());
            }
            return;
        }
        sourceTree(dir, "package.json", ".ts", 4, 10);
        folder(dir + "/node_modules");
        for (int p = 0; p < 12; ++p) {
            const std::string package = dir + "/node_modules/pkg" + std::to_string((i + p) % 40);
            sourceTree(package, "package.json", ".js", 2, 6);
            sourceTree(package + "/node_modules/dep" + std::to_string(p), "package.json", ".js", 1, 4);
        }
    }

    // Files over 50 MB, identical copies over 1 MB and installers, made once whatever the target
    // (one of each on the smallest workload).
    void specialPersonalFiles()
    {
        for (const char* name : {"Documents", "Pictures", "Music", "Videos", "Downloads", "Desktop"})
            folder(home_ + "/" + name);
        for (int i = 0; i < BenchmarkSize::either(4, 1); ++i)
            written(home_ + "/Videos/recording" + std::to_string(i) + ".mkv", (55ll << 20) + i * 4096, 'v');
        for (int i = 0; i < BenchmarkSize::either(20, 1); ++i) {
            const std::int64_t length = (1ll << 20) + 4096 * (i + 1);
            written(home_ + "/Pictures/export" + std::to_string(i) + ".tiff", length, char('a' + i));
            written(home_ + "/Documents/export" + std::to_string(i) + " copy.tiff", length, char('a' + i));
        }
        for (int i = 0; i < BenchmarkSize::either(10, 1); ++i) {
            written(home_ + "/Downloads/tool_" + std::to_string(i) + "_amd64.deb", (200 << 10) + i, 'd');
            written(home_ + "/Downloads/App-" + std::to_string(i) + ".AppImage", (300 << 10) + i, 'a');
        }
    }

    void personalFolder(int i)
    {
        const std::string n = std::to_string(i);
        switch (i % 4) {
        case 0: return plainFiles(home_ + "/Documents/folder" + n + "/notes", ".odt", 30);
        case 1: return plainFiles(home_ + "/Pictures/" + std::to_string(2010 + i % 14) + "/album" + n, ".jpg", 40);
        case 2: return plainFiles(home_ + "/Music/artist" + std::to_string(i % 50) + "/album" + n, ".flac", 12);
        default: return plainFiles(home_ + "/Downloads/batch" + n, ".pdf", 10);
        }
    }

    void appLogs(int i)
    {
        const std::string n = std::to_string(i);
        logFiles(home_ + "/.local/state/app" + n + "/logs", 10);
        makeFolders(home_ + "/.config/app" + n);
        textFile(home_ + "/.config/app" + n + "/app.log", nextSize());
        textFile(home_ + "/.config/app" + n + "/app.log.1", nextSize());
        logFiles(home_ + "/.local/share/app" + n + "/log", 5);
    }

    void model(int i)
    {
        const std::string dir = home_ + "/.cache/huggingface/hub/models--example--model" + std::to_string(i);
        makeFolders(dir + "/blobs");
        makeFolders(dir + "/refs");
        file(dir + "/refs/main", 40);
        const std::string snapshot = dir + "/snapshots/" + hex(i * 131);
        makeFolders(snapshot);
        for (int f = 0; f < 12; ++f) {
            const std::string blob = hex(i * 1009 + f) + hex(f * 17);
            file(dir + "/blobs/" + blob, nextSize());
            link("../../blobs/" + blob, snapshot + "/part" + std::to_string(f) + ".safetensors");
        }
    }

    void trashItem(int i)
    {
        const std::string name = "deleted folder " + std::to_string(i);
        const std::string trash = home_ + "/.local/share/Trash";
        makeFolders(trash + "/files");
        makeFolders(trash + "/info");
        for (int sub = 0; sub < 3; ++sub)
            plainFiles(trash + "/files/" + name + "/part" + std::to_string(sub), ".txt", 12);
        std::ofstream(trash + "/info/" + name + ".trashinfo")
            << "[Trash Info]\nPath=" << home_ << "/Documents/" << name << "\nDeletionDate=2024-03-0"
            << (1 + i % 9) << "T10:00:00\n";
        ++entries_;
    }

    void temporaryFolder(int i)
    {
        const std::string dir = root_ + "/tmp/build-" + std::to_string(i);
        for (int sub = 0; sub < 4; ++sub)
            plainFiles(dir + "/step" + std::to_string(sub), ".o", 25);
        if (i % 10 == 0)
            written(dir + "/bundle.bin", 2ll << 20, 'b');
    }

    // --- Shapes ------------------------------------------------------------------------------

    void hashedFiles(const std::string& dir, int count)
    {
        makeFolders(dir);
        for (int f = 0; f < count; ++f)
            cacheFile(dir + "/" + hex(std::int64_t(entries_) * 2654435761u + f), nextSize());
    }

    void plainFiles(const std::string& dir, const char* extension, int count)
    {
        makeFolders(dir);
        for (int f = 0; f < count; ++f)
            file(dir + "/file" + std::to_string(f) + extension, nextSize());
    }

    // A package or project: its manifest, then modules of source files.
    void sourceTree(const std::string& dir, const char* manifest, const char* extension, int modules, int filesEach)
    {
        makeFolders(dir);
        file(dir + "/" + manifest, 600);
        for (int m = 0; m < modules; ++m)
            plainFiles(dir + "/src/mod" + std::to_string(m), extension, filesEach);
    }

    // --- Entries -----------------------------------------------------------------------------

    // Creates the folder and any missing parents, counting each one made.
    void makeFolders(const std::string& path)
    {
        if (::mkdir(path.c_str(), 0755) == 0) {
            ++entries_;
            return;
        }
        if (errno == EEXIST)
            return;
        if (errno != ENOENT)
            throw std::runtime_error("cannot make " + path);
        makeFolders(std::filesystem::path(path).parent_path().string());
        folder(path);
    }

    void folder(const std::string& path)
    {
        if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
            throw std::runtime_error("cannot make " + path);
        ++entries_;
    }

    // One small file in four is written; the rest get their length only.
    void file(const std::string& path, std::int64_t length)
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            throw std::runtime_error("cannot write " + path);
        const bool writeContent = std::size_t(length) <= filler_.size() && written_++ % 4 == 0;
        const bool ok = writeContent ? ::write(fd, filler_.data(), std::size_t(length)) == length : ::ftruncate(fd, length) == 0;
        ::close(fd);
        if (!ok)
            throw std::runtime_error("cannot fill " + path);
        ++entries_;
    }

    // A cache's file holds real blocks: what it holds is read.
    void cacheFile(const std::string& path, std::int64_t length) { textFile(path, length); }

    // Logs are written in full: the log scan reads the beginning of each.
    void textFile(const std::string& path, std::int64_t length)
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool ok = fd >= 0 && ::write(fd, filler_.data(), std::size_t(length)) == length;
        if (fd >= 0)
            ::close(fd);
        if (!ok)
            throw std::runtime_error("cannot write " + path);
        ++entries_;
    }

    void logFiles(const std::string& dir, int count)
    {
        makeFolders(dir);
        for (int f = 0; f < count; ++f)
            textFile(dir + "/file" + std::to_string(f) + ".log", nextSize());
    }

    // A file of the given length, every byte the given one: copies with one byte are identical.
    void written(const std::string& path, std::int64_t length, char byte)
    {
        std::ofstream out(path, std::ios::binary);
        const std::string block(64 * 1024, byte);
        for (std::int64_t left = length; left > 0; left -= std::int64_t(block.size()))
            out.write(block.data(), std::streamsize(std::min<std::int64_t>(left, std::int64_t(block.size()))));
        if (!out)
            throw std::runtime_error("cannot write " + path);
        ++entries_;
    }

    void link(const std::string& target, const std::string& path)
    {
        if (::symlink(target.c_str(), path.c_str()) != 0)
            throw std::runtime_error("cannot link " + path);
        ++entries_;
    }

    // Lengths of 100 bytes to about 12 KiB, most of them small.
    std::int64_t nextSize()
    {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        const auto r = state_ >> 33;
        return 100 + std::int64_t(r % 4000) * (r % 3 + 1);
    }

    static std::string hex(std::int64_t value)
    {
        static const char digits[] = "0123456789abcdef";
        std::string text;
        auto v = static_cast<std::uint64_t>(value);
        do {
            text.insert(text.begin(), digits[v % 16]);
            v /= 16;
        } while (v != 0);
        return text.size() < 2 ? "0" + text : text;
    }

    std::string root_;
    std::string home_;
    std::int64_t target_;
    std::string filler_;
    std::int64_t entries_ = 0;
    std::int64_t written_ = 0;
    std::uint64_t state_ = 0x9e3779b97f4a7c15ull;
};
