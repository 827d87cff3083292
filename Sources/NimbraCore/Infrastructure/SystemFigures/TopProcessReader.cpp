/*
 * Ranks processes by comparing passes over the proc folder. read() takes a reading and, for a CPU
 * order, waits and takes a second one when the baseline is missing, too old or too young. It then
 * measures against the baseline, ranks, renews the baseline if it is due and names the processes
 * that are left. The baseline is the state that carries over from one call to the next, and reads
 * of either order may renew it.
 */
#include "NimbraCore/Infrastructure/SystemFigures/TopProcessReader.h"

#include "NimbraCore/Infrastructure/SystemFigures/SystemCounterReader.h"
#include "NimbraCore/Infrastructure/SystemFigures/SystemMetricsMath.h"
#include "NimbraCore/Platform/Files/Folders/DirectoryEntries.h"
#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <string>

namespace {

// The kernel keeps at most this many bytes of a command name.
constexpr qsizetype commandNameLimit = 15;

// Nothing notifies the condition variable: it is used because its wait ends on a stop request as
// well as at the timeout. The predicate stays false so that a spurious wake-up goes back to
// waiting.
bool stoppableSleep(std::chrono::milliseconds duration, std::stop_token stop)
{
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_for(lock, stop, duration, [] { return false; });
    return !stop.stop_requested();
}

} // namespace

TopProcessReader::TopProcessReader() : TopProcessReader(Options{}) {}

TopProcessReader::TopProcessReader(Options options) : options_(std::move(options))
{
    // Zero or less means "ask this machine". The floor of 1 covers a failed sysconf(), which
    // returns -1, and keeps measure() from dividing by zero.
    if (options_.ticksPerSecond <= 0)
        options_.ticksPerSecond = std::max<long>(::sysconf(_SC_CLK_TCK), 1);
    if (options_.pageSize <= 0)
        options_.pageSize = std::max<long>(::sysconf(_SC_PAGESIZE), 1);
    if (!options_.wait)
        options_.wait = stoppableSleep;
}

std::shared_ptr<TopProcessReader> TopProcessReader::shared()
{
    static const auto reader = std::make_shared<TopProcessReader>();
    return reader;
}

std::vector<TopProcess> TopProcessReader::read(Order order, int limit, std::stop_token stop)
{
    if (limit <= 0)
        return {};
    // Held through the wait as well, so that no other read can replace the baseline between the
    // two readings.
    const std::scoped_lock lock(mutex_);
    auto reading = readProcesses();
    if (!reading)
        return {};
    if (order == Order::cpu) {
        if (const auto pause = settlingTime(*reading)) {
            if (!options_.wait(*pause, stop))
                return {};
            // The first reading was taken before the wait, so only a fresh one has the full
            // interval behind it.
            reading = readProcesses();
            if (!reading)
                return {};
        }
    }
    if (stop.stop_requested())
        return {};
    // Measuring must come before the baseline is renewed: against itself a reading has an interval
    // of 0, and every share would be 0. Naming comes last because it may read one more file per
    // process, which only the ranked ones are worth.
    auto processes = top(measure(*reading), order, limit);
    keepAsBaseline(*reading);
    name(processes, *reading);
    return processes;
}

std::optional<TopProcessReader::Reading> TopProcessReader::readProcesses() const
{
    const OwnedDescriptor proc(::open(options_.procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!proc)
        return std::nullopt;
    const auto uptime = KernelFiles::readAt(proc.get(), "uptime", 4096);
    Reading reading;
    // An unreadable uptime counts as 0. Two such readings leave an interval of 0, for which
    // measure() gives shares of 0 instead of dividing by it.
    reading.uptime = uptime ? SystemCounterReader::parseUptime(*uptime).value_or(0.0) : 0.0;
    char buffer[32768];
    const int error = forEachDirectoryEntry(proc.get(), buffer, sizeof buffer, [&](std::string_view name, unsigned char) {
        if (!KernelFiles::parseProcessId(name))
            return;
        const std::string relative = std::string(name) + "/stat";
        if (const auto text = KernelFiles::readOneLineAt(proc.get(), relative.c_str())) {
            if (auto line = parseStat(*text))
                reading.processes.push_back(std::move(*line));
        }
    });
    // A listing that fails partway is dropped whole, since a partial one would rank processes as
    // if the others did not exist.
    if (error != 0)
        return std::nullopt;
    return reading;
}

double TopProcessReader::baselineAge(const Reading& reading) const
{
    // The -1 for a missing baseline fails isUsableAge(), as does the negative age that results
    // when the uptime is lower than the baseline's.
    return baseline_ ? reading.uptime - baseline_->uptime : -1.0;
}

bool TopProcessReader::isUsableAge(double age) const
{
    return age >= 0 && age <= options_.maximumBaselineAge;
}

std::optional<std::chrono::milliseconds> TopProcessReader::settlingTime(const Reading& reading)
{
    const double age = baselineAge(reading);
    // Without a usable baseline this reading becomes one, and the whole priming interval is still
    // to be waited for.
    if (!isUsableAge(age)) {
        remember(reading);
        return options_.primingInterval;
    }
    const double missing = std::chrono::duration<double>(options_.primingInterval).count() - age;
    if (missing <= 0)
        return std::nullopt;
    // Rounded up so that the wait does not end a fraction of a millisecond short. With an interval
    // of 500 ms and a baseline 0.25 s old, 250 ms remain.
    return std::chrono::milliseconds(std::int64_t(std::ceil(missing * 1000.0)));
}

// A baseline younger than the priming interval stays, so that the next CPU reading still has a
// long enough interval behind it.
void TopProcessReader::keepAsBaseline(const Reading& reading)
{
    // With the default 500 ms and 10 s, a baseline 0.3 s old stays, while one of 2 s or of 12 s is
    // replaced. Without this, frequent memory-ordered reads would keep resetting the interval that
    // a CPU-ordered read needs.
    const double age = baselineAge(reading);
    if (!isUsableAge(age) || age >= std::chrono::duration<double>(options_.primingInterval).count())
        remember(reading);
}

// Shares are relative to one processor's time, so a process with several busy threads can exceed
// 100. At 100 ticks per second, 75 ticks over 0.5 s give 75 / (0.5 * 100) * 100 = 150.
std::vector<TopProcess> TopProcessReader::measure(const Reading& reading) const
{
    const double ticksPerSecond = double(options_.ticksPerSecond);
    const double interval = baseline_ ? reading.uptime - baseline_->uptime : 0.0;
    std::vector<TopProcess> processes;
    processes.reserve(reading.processes.size());
    for (const StatLine& line : reading.processes) {
        double share = 0;
        if (interval > 0) {
            // Stays 0 for a process that started before the baseline but is not in it, because how
            // much of its time falls in the interval is unknown.
            std::uint64_t ticks = 0;
            const auto earlier = baseline_->times.find(line.pid);
            // The kernel reuses pids, so the start time must match too before the earlier count is
            // subtracted. A count that went down gives 0, as the unsigned difference would wrap to
            // a huge value.
            if (earlier != baseline_->times.end() && earlier->second.first == line.startTicks)
                ticks = line.cpuTicks >= earlier->second.second ? line.cpuTicks - earlier->second.second : 0;
            else if (double(line.startTicks) / ticksPerSecond >= baseline_->uptime)
                ticks = line.cpuTicks; // born since the baseline: all its time falls in the interval
            share = double(ticks) / (interval * ticksPerSecond) * 100.0;
        }
        const std::int64_t resident =
            SystemMetricsMath::saturatedProduct(line.residentPages, std::uint64_t(options_.pageSize));
        // The name stays empty here and is filled in by name() after the ranking.
        processes.push_back({line.pid, QString(), share, resident});
    }
    return processes;
}

void TopProcessReader::remember(const Reading& reading)
{
    Baseline baseline;
    baseline.uptime = reading.uptime;
    baseline.times.reserve(reading.processes.size());
    for (const StatLine& line : reading.processes)
        baseline.times.emplace(line.pid, std::make_pair(line.startTicks, line.cpuTicks));
    // Replaced as a whole, so processes that have ended drop out instead of piling up.
    baseline_ = std::move(baseline);
}

void TopProcessReader::name(std::vector<TopProcess>& processes, const Reading& reading) const
{
    for (TopProcess& process : processes) {
        const auto line = std::find_if(reading.processes.begin(), reading.processes.end(),
                                       [&](const StatLine& entry) { return entry.pid == process.pid; });
        if (line == reading.processes.end())
            continue;
        process.name = QString::fromUtf8(line->command.data(), qsizetype(line->command.size()));
        // A name shorter than the limit cannot have been cut off, so the command line need not be
        // read.
        if (line->command.size() < std::size_t(commandNameLimit))
            continue;
        const auto commandLine = KernelFiles::read(
            options_.procRoot.appendingNative(std::to_string(process.pid) + "/cmdline"), 65536);
        // The process may have ended since the reading; the kernel's name then stays.
        if (commandLine)
            process.name = displayName(process.name, *commandLine);
    }
}

std::optional<TopProcessReader::StatLine> TopProcessReader::parseStat(std::string_view text)
{
    // In `42 (my (app)) S 1` the outer pair gives the name `my (app)` and leaves ` S 1` for the
    // fields. Splitting the whole line at spaces would shift every field after such a name.
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    const auto pid = KernelFiles::parseProcessId(KernelFiles::trimmed(text.substr(0, open)));
    if (!pid)
        return std::nullopt;
    // After the command: state, ppid, ... utime (12th), stime, ..., starttime (20th), vsize, rss.
    std::string_view rest = text.substr(close + 1);
    // Holds the fields up to rss, the last one needed; a line that ends sooner is rejected.
    // Indexes count from 0, so the 12th field, utime, is wanted[11].
    std::string_view wanted[22];
    for (std::string_view& field : wanted) {
        const std::size_t begin = rest.find_first_not_of(" \n");
        if (begin == std::string_view::npos)
            return std::nullopt;
        rest.remove_prefix(begin);
        field = rest.substr(0, rest.find_first_of(" \n"));
        rest.remove_prefix(field.size());
    }
    const auto user = KernelFiles::parseUnsigned(wanted[11]);
    const auto system = KernelFiles::parseUnsigned(wanted[12]);
    const auto start = KernelFiles::parseUnsigned(wanted[19]);
    const auto resident = KernelFiles::parseUnsigned(wanted[21]);
    if (!user || !system || !start || !resident)
        return std::nullopt;
    return StatLine{*pid, std::string(text.substr(open + 1, close - open - 1)), *user + *system, *start,
                    *resident};
}

std::vector<TopProcess> TopProcessReader::top(std::vector<TopProcess> processes, Order order, int limit)
{
    // The final comparison by pid gives tied processes, such as the many at 0 %, the same order in
    // every read.
    std::stable_sort(processes.begin(), processes.end(), [order](const TopProcess& a, const TopProcess& b) {
        if (order == Order::cpu && a.cpuPercent != b.cpuPercent)
            return a.cpuPercent > b.cpuPercent;
        if (order == Order::memory && a.residentBytes != b.residentBytes)
            return a.residentBytes > b.residentBytes;
        return a.pid < b.pid;
    });
    // A negative limit is raised to 0 first, because as an unsigned size it would be huge and cut
    // nothing.
    processes.resize(std::min(processes.size(), std::size_t(std::max(limit, 0))));
    return processes;
}

QString TopProcessReader::displayName(const QString& command, std::string_view commandLine)
{
    // Arguments are separated by NUL, so the first piece is the program. `gnome-terminal-` with
    // `/usr/libexec/gnome-terminal-server` becomes `gnome-terminal-server`, while a program that
    // does not begin with the command leaves the command as it is.
    const std::string_view program = commandLine.substr(0, commandLine.find('\0'));
    const std::string_view file = program.substr(program.rfind('/') == std::string_view::npos ? 0 : program.rfind('/') + 1);
    const QString name = QString::fromUtf8(file.data(), qsizetype(file.size()));
    // The kernel's limit counts bytes, so the command is measured in UTF-8 and not in QString's
    // UTF-16 units.
    if (command.toUtf8().size() >= commandNameLimit && name.size() > command.size() && name.startsWith(command))
        return name;
    return command;
}
