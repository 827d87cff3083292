// Listing the installed applications with the origin of each, as the Applications screen does on
// its first visit in a process, on a desktop right after "apt-get update": apt's lists of real size
// (61,600 package records, about 50 MB of text, kept as lz4 frames as apt keeps them when told to
// keep them compressed) beside this machine's own dpkg database and applications. A new scanner
// each round, so that the lists and dpkg's records are read afresh, as in a new process.
// Goal: the whole listing under 500 ms of wall time and 300 ms of CPU in a Release build. The CPU
// figure counts every thread of the process but not apt-config, which the search for the packages
// only one application needs runs once a process (some 70 ms of CPU more). aptListsRead keeps every
// version of the lists, more than the listing keeps (the installed packages' only).
#include "BenchmarkCache.h"
#include "BenchmarkSize.h"

#include "NimbraCore/Platform/Packages/AptArchiveIndex.h"
#include "NimbraCore/Uninstaller/Inventory/InstalledAppScanner.h"

#include <QProcessEnvironment>

#include <benchmark/benchmark.h>
#include <lz4frame.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

const int mainRecords = BenchmarkSize::count(60000);
const int securityRecords = BenchmarkSize::count(1500);
const int updatesRecords = BenchmarkSize::count(100);

// The names and versions of the packages dpkg's status lists as installed.
std::vector<std::pair<std::string, std::string>> installedPackages(const std::string& status)
{
    std::vector<std::pair<std::string, std::string>> installed;
    std::istringstream lines(status);
    std::string line, name, version;
    bool isInstalled = false;
    const auto finish = [&] {
        if (isInstalled && !name.empty() && !version.empty())
            installed.emplace_back(name, version);
        name.clear();
        version.clear();
        isInstalled = false;
    };
    while (std::getline(lines, line)) {
        if (line.empty())
            finish();
        else if (line.starts_with("Package: "))
            name = line.substr(9);
        else if (line.starts_with("Version: "))
            version = line.substr(9);
        else if (line.starts_with("Status: "))
            isInstalled = line.ends_with(" installed");
    }
    finish();
    return installed;
}

// Text that compresses about as badly as the fields of a real list: hashes, names, descriptions.
class RandomText {
public:
    std::string hex(int length) { return of(length, "0123456789abcdef"); }
    std::string word(int shortest, int longest) { return of(shortest + int(next() % unsigned(longest - shortest + 1)), "abcdefghijklmnopqrstuvwxyz"); }
    std::string words(int count)
    {
        std::string text = word(2, 9);
        for (int i = 1; i < count; ++i)
            text += " " + word(2, 9);
        return text;
    }

private:
    unsigned next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return unsigned(state_ >> 32);
    }
    std::string of(int length, std::string_view alphabet)
    {
        std::string text(size_t(length), ' ');
        for (char& c : text)
            c = alphabet[next() % alphabet.size()];
        return text;
    }

    std::uint64_t state_ = 0x9e3779b97f4a7c15u;
};

// A stanza of the size and shape of bookworm's: about 830 bytes that lz4 shrinks to about 340.
void appendStanza(std::string& text, RandomText& random, const std::string& name, const std::string& version, int i)
{
    const std::string n = std::to_string(i);
    text += "Package: " + name + "\nVersion: " + version + "\nInstalled-Size: " + std::to_string(100 + i % 9000) +
            "\nMaintainer: " + random.word(4, 9) + " " + random.word(5, 10) + " <" + random.word(4, 8) + "@debian.org>\n"
            "Architecture: amd64\nDepends: libc6 (>= 2.34), lib" + random.word(3, 10) + "0 (>= 1." + n + "), lib" +
            random.word(3, 10) + "-dev, " + random.word(4, 12) + " (= " + version + "), " + random.word(4, 12) +
            "\nRecommends: default-dbus-session-bus | dbus-session-bus, fonts-dejavu-core, shared-mime-info\n"
            "Suggests: " + random.word(4, 10) + "-doc\nMulti-Arch: foreign\nDescription: " + random.words(7) + "\nHomepage: https://" + random.word(5, 12) + ".org/" + random.word(3, 8) +
            "\nDescription-md5: " + random.hex(32) + "\nTag: implemented-in::c++, interface::x11, role::program, use::" +
            random.word(4, 9) + "\nSection: utils\nPriority: optional\nFilename: pool/main/" + name.substr(0, 1) + "/" + name + "/" +
            name + "_" + version + "_amd64.deb\nSize: " + std::to_string(20000 + i * 37 % 900000) + "\nMD5sum: " + random.hex(32) +
            "\nSHA256: " + random.hex(64) + "\n\n";
}

// Generated records, with the installed packages spread among them at their installed versions.
std::string packagesText(int records, const std::vector<std::pair<std::string, std::string>>& installed)
{
    std::string text;
    text.reserve(size_t(records) * 800);
    RandomText random;
    const int every = installed.empty() ? records + 1 : std::max(1, records / int(installed.size()));
    size_t next = 0;
    for (int i = 0; i < records; ++i) {
        if (i % every == 0 && next < installed.size()) {
            appendStanza(text, random, installed[next].first, installed[next].second, i);
            ++next;
        } else {
            appendStanza(text, random, "example-package-" + std::to_string(i), "1." + std::to_string(i % 50) + "-1", i);
        }
    }
    return text;
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// One frame with liblz4's defaults, as apt writes it: 64 KiB blocks, each linked to the one before.
std::string lz4Frame(const std::string& text)
{
    std::string frame(LZ4F_compressFrameBound(text.size(), nullptr), '\0');
    const size_t size = LZ4F_compressFrame(frame.data(), frame.size(), text.data(), text.size(), nullptr);
    if (LZ4F_isError(size))
        throw std::runtime_error("lz4 compression failed");
    frame.resize(size);
    return frame;
}

std::string statusStamp(const fs::path& status)
{
    struct stat st {};
    if (::stat(status.c_str(), &st) != 0)
        return "none";
    return std::to_string(st.st_size) + "." + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

// A system root whose usr and dpkg database are this machine's and whose apt lists are generated:
// kept between runs, made again when dpkg's status has changed since.
fs::path systemRoot()
{
    const fs::path root = BenchmarkCache::folder() + "/inventory-root-" + std::to_string(mainRecords);
    const fs::path marker = root / ".inventory-root-v3";
    const std::string stamp = statusStamp("/var/lib/dpkg/status");
    if (std::ifstream in(marker); in) {
        std::string recorded;
        std::getline(in, recorded);
        if (recorded == stamp)
            return root;
    }
    fs::remove_all(root);
    const fs::path lists = root / "var/lib/apt/lists";
    fs::create_directories(lists);
    fs::create_directories(root / "home");
    fs::create_symlink("/usr", root / "usr");
    fs::create_symlink("/var/lib/dpkg", root / "var/lib/dpkg");
    std::ostringstream status;
    status << std::ifstream("/var/lib/dpkg/status").rdbuf();
    const auto installed = installedPackages(status.str());
    const std::string host = "deb.example.org_debian_dists_";
    writeFile(lists / (host + "bookworm_InRelease"), "Origin: Debian\nLabel: Debian\nSuite: stable\nCodename: bookworm\n");
    writeFile(lists / (host + "bookworm-updates_InRelease"), "Origin: Debian\nSuite: stable-updates\nCodename: bookworm-updates\n");
    writeFile(lists / (host + "bookworm-security_InRelease"), "Origin: Debian\nSuite: stable-security\nCodename: bookworm-security\n");
    writeFile(lists / (host + "bookworm_main_binary-amd64_Packages.lz4"), lz4Frame(packagesText(mainRecords, installed)));
    writeFile(lists / (host + "bookworm-updates_main_binary-amd64_Packages.lz4"), lz4Frame(packagesText(updatesRecords, {})));
    writeFile(lists / (host + "bookworm-security_main_binary-amd64_Packages.lz4"), lz4Frame(packagesText(securityRecords, {})));
    writeFile(marker, stamp + "\n");
    return root;
}

void aptListsRead(benchmark::State& state)
{
    const FileURL lists = FileURL::fromNative((systemRoot() / "var/lib/apt/lists").string());
    bool empty = true;
    for (auto _ : state) {
        const AptArchiveIndex index = AptArchiveIndex::read(lists);
        empty = index.isEmpty();
        benchmark::DoNotOptimize(empty);
    }
    if (empty)
        state.SkipWithError("the generated lists gave no versions");
}

void installedAppsWithOrigins(benchmark::State& state)
{
    const FileURL root = FileURL::fromNative(systemRoot().string());
    const PlatformLocations locations(root.appendingNative("home"), QProcessEnvironment());
    std::size_t apps = 0;
    std::size_t withOrigin = 0;
    for (auto _ : state) {
        const InstalledAppScanner scanner(locations, root, AppOriginInspector::live(locations, root),
                                          QStringLiteral("C"), ExclusivePackageFinder::live(locations));
        const InstalledAppScan scan = scanner.scan();
        apps = scan.records.size();
        withOrigin = std::size_t(std::count_if(scan.records.begin(), scan.records.end(),
                                               [](const InstalledAppRecord& app) { return app.owner.origin.has_value(); }));
        benchmark::DoNotOptimize(apps);
    }
    state.counters["apps"] = double(apps);
    state.counters["withOrigin"] = double(withOrigin);
}

// The scan runs its records on up to eight threads: the CPU figure counts them all.
BENCHMARK(aptListsRead)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkSize::rounds(10))->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(installedAppsWithOrigins)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkSize::rounds(10))->MeasureProcessCPUTime()->UseRealTime();

} // namespace

BENCHMARK_MAIN();
