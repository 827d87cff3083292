#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <string>

// Generates a node_modules-shaped tree for the removal benchmarks: scope folders of packages, each
// with its manifest, sources, a build folder with a nested output folder, and links in a .bin
// folder as package managers make them. Mostly small files, a quarter of them empty. The same
// entry count always gives the same tree, so two calls make two identical copies.
class RemovalTreeFixture {
public:
    // Makes the tree at `root` (which must not exist) with at least `entries` entries below it;
    // answers the number made.
    static std::int64_t generate(const std::string& root, std::int64_t entries)
    {
        RemovalTreeFixture fixture;
        fixture.folder(root);
        fixture.folder(root + "/.bin");
        for (int scope = 0; fixture.made_ < entries; ++scope) {
            const std::string scopeDir = root + "/@scope" + std::to_string(scope);
            fixture.folder(scopeDir);
            for (int p = 0; p < 40 && fixture.made_ < entries; ++p)
                fixture.package(root, scopeDir, "pkg" + std::to_string(p), scope);
        }
        return fixture.made_;
    }

private:
    RemovalTreeFixture() : filler_(4096, 'r') {}

    void package(const std::string& root, const std::string& scopeDir, const std::string& name, int scope)
    {
        const std::string dir = scopeDir + "/" + name;
        folder(dir);
        for (const char* top : {"package.json", "index.js", "README.md", "LICENSE"})
            file(dir + "/" + top);
        files(dir + "/lib", "part", ".js", 16);
        files(dir + "/dist", "bundle", ".js", 12);
        files(dir + "/dist/esm", "module", ".mjs", 8);
        if (made_ % 4 == 0)
            link("../@scope" + std::to_string(scope) + "/" + name + "/index.js",
                 root + "/.bin/" + std::to_string(scope) + "-" + name);
    }

    void files(const std::string& dir, const char* stem, const char* suffix, int count)
    {
        folder(dir);
        for (int f = 0; f < count; ++f)
            file(dir + "/" + stem + std::to_string(f) + suffix);
    }

    // A deterministic spread: a quarter empty, most under a block, a few of several blocks.
    std::size_t nextSize()
    {
        seed_ = seed_ * 6364136223846793005ULL + 1442695040888963407ULL;
        const auto r = std::uint32_t(seed_ >> 33);
        if (r % 100 < 25)
            return 0;
        if (r % 100 < 95)
            return 1 + r % 3000;
        return 4096 * (1 + r % 3);
    }

    void folder(const std::string& path)
    {
        if (::mkdir(path.c_str(), 0755) != 0)
            fail("mkdir", path);
        ++made_;
    }

    void file(const std::string& path)
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            fail("create", path);
        std::size_t left = nextSize();
        while (left > 0) {
            const std::size_t chunk = std::min(left, filler_.size());
            if (::write(fd, filler_.data(), chunk) != ssize_t(chunk))
                fail("write", path);
            left -= chunk;
        }
        ::close(fd);
        ++made_;
    }

    void link(const std::string& target, const std::string& path)
    {
        if (::symlink(target.c_str(), path.c_str()) != 0)
            fail("symlink", path);
        ++made_;
    }

    [[noreturn]] static void fail(const char* what, const std::string& path)
    {
        throw std::runtime_error(std::string(what) + " " + path + ": " + std::to_string(errno));
    }

    std::string filler_;
    std::uint64_t seed_ = 0x7e40;
    std::int64_t made_ = 0;
};
