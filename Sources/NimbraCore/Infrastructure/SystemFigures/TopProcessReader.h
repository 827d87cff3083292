#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Metrics/TopProcess.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The processes that use the most CPU or memory, from /proc/<pid>/stat (its resident set is the
// one statm reports). A process's CPU share is measured between two readings, at least
// primingInterval apart, so the reader keeps an earlier reading (its baseline): a CPU-ordered read
// without a baseline of the last maximumBaselineAge seconds takes one, waits primingInterval and
// reads again, and one whose baseline is younger than primingInterval waits for the rest. Resident
// memory needs no baseline; in a memory-ordered read without one, cpuPercent is 0. Names are the
// kernel's command names, completed from the command line when the kernel cut them off.
//
// Safe to call from any thread (one read at a time, behind a lock); reads block, so call them
// from a worker. No error leaves the reader: an unreadable /proc, a stop request or a limit of 0
// or less all give an empty list, and a process that ends while it is read is left out.
class TopProcessReader {
public:
    enum class Order { cpu, memory };

    struct Options {
        FileURL procRoot = FileURL::fromPath(QStringLiteral("/proc"));
        std::chrono::milliseconds primingInterval{500};
        double maximumBaselineAge = 10.0;
        // The kernel's clock ticks per second and page size; this machine's by default.
        std::int64_t ticksPerSecond = 0;
        std::int64_t pageSize = 0;
        // Waits for the priming interval; false when stop was requested first. A sleep that ends
        // early on stop by default.
        std::function<bool(std::chrono::milliseconds, std::stop_token)> wait;
    };

    // What one stat line says about a process.
    struct StatLine {
        std::int32_t pid = 0;
        std::string command;
        // User plus system time, in clock ticks.
        std::uint64_t cpuTicks = 0;
        // When it started, in clock ticks after boot.
        std::uint64_t startTicks = 0;
        std::uint64_t residentPages = 0;
    };

    TopProcessReader();
    explicit TopProcessReader(Options options);

    // At most `limit` processes, ranked by the order.
    [[nodiscard]] std::vector<TopProcess> read(Order order, int limit, std::stop_token stop = {});

    // The reader both popovers share in this process.
    [[nodiscard]] static std::shared_ptr<TopProcessReader> shared();

    // One /proc/<pid>/stat text; none when it is not one (the command may hold spaces and
    // parentheses: it runs from the first "(" to the last ")").
    [[nodiscard]] static std::optional<StatLine> parseStat(std::string_view text);
    // Stable: by CPU share or resident bytes, highest first, equal values by lower pid.
    [[nodiscard]] static std::vector<TopProcess> top(std::vector<TopProcess> processes, Order order, int limit);
    // The command name, or the program's file name from the command line when the kernel's name
    // (at most 15 bytes) is a cut-off beginning of it.
    [[nodiscard]] static QString displayName(const QString& command, std::string_view commandLine);

private:
    struct Reading {
        double uptime = 0;
        std::vector<StatLine> processes;
    };
    struct Baseline {
        double uptime = 0;
        // pid to (start, CPU ticks)
        std::unordered_map<std::int32_t, std::pair<std::uint64_t, std::uint64_t>> times;
    };

    [[nodiscard]] std::optional<Reading> readProcesses() const;
    [[nodiscard]] double baselineAge(const Reading& reading) const;
    [[nodiscard]] bool isUsableAge(double age) const;
    // How long a CPU-ordered read must wait before its second reading; none when it need not.
    [[nodiscard]] std::optional<std::chrono::milliseconds> settlingTime(const Reading& reading);
    [[nodiscard]] std::vector<TopProcess> measure(const Reading& reading) const;
    void keepAsBaseline(const Reading& reading);
    void remember(const Reading& reading);
    void name(std::vector<TopProcess>& processes, const Reading& reading) const;

    Options options_;
    std::mutex mutex_;
    std::optional<Baseline> baseline_;
};
