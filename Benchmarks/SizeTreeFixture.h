#pragma once

#include "BenchmarkSize.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

// Generates, once, a large folder tree for the size benchmarks: ordinary projects with sources and
// build output (some of it sparse), a wide nested node_modules tree, one very deep package chain,
// a content store whose files are hard-linked into link folders, and symbolic links (short ones held
// in the entry itself, long ones in a block of their own). A marker file written last
// records the entry count, so a finished tree is reused and a half-made one is made again.
class SizeTreeFixture {
public:
    static constexpr const char* markerName = ".size-tree-v2";

    // Entries (files, folders and links) below root once it is complete.
    static std::int64_t ensure(const std::string& root)
    {
        if (const auto count = readMarker(root); count > 0)
            return count;
        std::system(("rm -rf '" + root + "'").c_str());
        SizeTreeFixture fixture(root);
        fixture.generate();
        std::ofstream(root + "/" + markerName) << fixture.entries_ << "\n";
        return fixture.entries_;
    }

private:
    explicit SizeTreeFixture(std::string root) : root_(std::move(root)), filler_(300000, 'k') {}

    static std::int64_t readMarker(const std::string& root)
    {
        std::ifstream marker(root + "/" + markerName);
        std::int64_t count = 0;
        return marker >> count ? count : 0;
    }

    void generate()
    {
        makeFolders(root_);
        for (int p = 0; p < BenchmarkSize::count(330); ++p)
            project(root_ + "/projects/p" + std::to_string(p));
        const std::string modules = root_ + "/node_modules";
        folder(modules);
        for (int top = 0; top < BenchmarkSize::count(700); ++top)
            package(modules + "/pkg" + std::to_string(top), 0);
        deepChain(root_ + "/deep", 120);
        linkedStore(root_ + "/store", root_ + "/linked", BenchmarkSize::count(300) * 100);
    }

    void project(const std::string& dir)
    {
        makeFolders(dir);
        for (int s = 0; s < 10; ++s) {
            const std::string src = dir + "/src/mod" + std::to_string(s);
            makeFolders(src);
            for (int f = 0; f < 40; ++f)
                file(src + "/file" + std::to_string(f) + ".c", nextSize());
        }
        folder(dir + "/build");
        for (int f = 0; f < 200; ++f)
            file(dir + "/build/obj" + std::to_string(f) + ".o", nextSize());
        sparse(dir + "/build/image.sparse", 64ll << 20);
        symlink("../src/mod0/file0.c", dir + "/build/latest.c");
        symlink(std::string(200, 'L') + "/a/target/far/away", dir + "/build/far");
    }

    // A package with its own files and, up to depth 3, two nested dependencies.
    void package(const std::string& dir, int depth)
    {
        folder(dir);
        file(dir + "/package.json", 600);
        file(dir + "/index.js", nextSize());
        file(dir + "/README.md", nextSize());
        folder(dir + "/lib");
        for (int f = 0; f < 15; ++f)
            file(dir + "/lib/part" + std::to_string(f) + ".js", nextSize());
        if (depth >= 3)
            return;
        folder(dir + "/.bin");
        symlink("../index.js", dir + "/.bin/run");
        folder(dir + "/node_modules");
        for (int d = 0; d < 2; ++d)
            package(dir + "/node_modules/dep" + std::to_string(d), depth + 1);
    }

    void deepChain(std::string dir, int levels)
    {
        folder(dir);
        for (int level = 0; level < levels; ++level) {
            dir += "/node_modules/p" + std::to_string(level);
            makeFolders(dir);
            for (int f = 0; f < 5; ++f)
                file(dir + "/f" + std::to_string(f) + ".js", nextSize());
        }
    }

    // Every store file gets two more names in the link folders, as a content-addressed store does.
    void linkedStore(const std::string& store, const std::string& linked, int files)
    {
        folder(store);
        folder(linked);
        for (int bucket = 0; bucket < files / 100; ++bucket) {
            const std::string sb = store + "/" + std::to_string(bucket);
            const std::string la = linked + "/a" + std::to_string(bucket);
            const std::string lb = linked + "/b" + std::to_string(bucket);
            folder(sb);
            folder(la);
            folder(lb);
            for (int f = 0; f < 100; ++f) {
                const std::string name = "/blob" + std::to_string(f);
                file(sb + name, nextSize());
                hardLink(sb + name, la + name);
                hardLink(sb + name, lb + name);
            }
        }
    }

    // A deterministic spread of sizes: many empty and small files, some medium, a few large.
    std::int64_t nextSize()
    {
        seed_ = seed_ * 6364136223846793005ULL + 1442695040888963407ULL;
        const auto r = std::uint32_t(seed_ >> 33);
        const auto bucket = r % 100;
        if (bucket < 25)
            return 0;
        if (bucket < 89)
            return 1 + r % 4000;
        if (bucket < 99)
            return 4096 + r % 16384;
        return 32768 + r % 200000;
    }

    void makeFolders(const std::string& path)
    {
        for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
            folder(path.substr(0, slash));
        folder(path);
    }

    void folder(const std::string& path)
    {
        if (::mkdir(path.c_str(), 0755) == 0)
            ++entries_;
        else if (errno != EEXIST)
            fail("mkdir", path);
    }

    void file(const std::string& path, std::int64_t size)
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            fail("create", path);
        if (size > 0 && ::write(fd, filler_.data(), size_t(size)) != size)
            fail("write", path);
        ::close(fd);
        ++entries_;
    }

    void sparse(const std::string& path, std::int64_t size)
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::ftruncate(fd, size) != 0 || ::pwrite(fd, "end", 3, size - 3) != 3)
            fail("sparse", path);
        ::close(fd);
        ++entries_;
    }

    void symlink(const std::string& target, const std::string& path)
    {
        if (::symlink(target.c_str(), path.c_str()) != 0)
            fail("symlink", path);
        ++entries_;
    }

    void hardLink(const std::string& existing, const std::string& path)
    {
        if (::link(existing.c_str(), path.c_str()) != 0)
            fail("link", path);
        ++entries_;
    }

    [[noreturn]] static void fail(const char* what, const std::string& path)
    {
        throw std::runtime_error(std::string(what) + " " + path + ": " + std::to_string(errno));
    }

    std::string root_;
    std::string filler_;
    std::uint64_t seed_ = 0x5eed;
    std::int64_t entries_ = 0;
};
