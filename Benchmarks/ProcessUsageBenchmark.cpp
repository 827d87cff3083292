// What the in-use check costs before each item of a removal: reading what every running process
// uses (ProcessUsageTable) and judging one item against it (ProcessesInUse). The table is a proc
// tree shaped like a busy desktop's: N processes, each with its executable, working folder, command
// line, environment, 50 descriptors (sockets, devices and files of the home) and maps of 80
// libraries in 400 lines; one in ten is a browser's or an editor's with 300 descriptors and 2,000
// lines of maps. It lives in proc-tables of the benchmarks' cache folder (BenchmarkCache.h). A
// file tree is not the kernel's proc file system, which makes its texts as they are read: this
// machine's own table is measured too.
#include "BenchmarkCache.h"

#include "NimbraCore/Infrastructure/Processes/ProcessesInUse.h"
#include "NimbraCore/Platform/Processes/ProcessUsageTable.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string mapsText(int libraries, int lines, int process)
{
    std::string text;
    for (int line = 0; line < lines; ++line) {
        const int library = line * libraries / lines;
        text += "7f" + std::to_string(100000 + line) + "-7f" + std::to_string(100001 + line)
            + " r-xp 00000000 08:02 " + std::to_string(1000 + library) + "                    /usr/lib/x86_64-linux-gnu/lib"
            + std::to_string(library) + ".so.1\n";
        if (line % 97 == 0)
            text += "7f00-7f01 rw-p 00000000 00:00 0                          [heap]\n";
    }
    text += "7e00-7e01 r--p 00000000 08:02 77 /home/user/.cache/fontconfig/cache-" + std::to_string(process % 7) + "\n";
    return text;
}

void writeProcess(const fs::path& folder, int pid, bool large)
{
    const fs::path process = folder / std::to_string(pid);
    fs::create_directories(process / "fd");
    fs::create_symlink("/usr/bin/program" + std::to_string(pid % 40), process / "exe");
    fs::create_symlink("/home/user/work/project" + std::to_string(pid % 12), process / "cwd");
    writeText(process / "comm", "program" + std::to_string(pid % 40) + "\n");
    writeText(process / "cmdline", "/usr/bin/program" + std::to_string(pid % 40) + std::string(1, '\0') + "--type=renderer"
                                       + std::string(1, '\0') + "/home/user/work/file" + std::to_string(pid) + ".txt"
                                       + std::string(1, '\0'));
    writeText(process / "environ", "PATH=/home/user/.local/bin:/usr/local/bin:/usr/bin:/bin" + std::string(1, '\0')
                                       + std::string(2000, 'e'));
    const int descriptors = large ? 300 : 50;
    for (int fd = 0; fd < descriptors; ++fd) {
        std::string target;
        if (fd % 5 < 2)
            target = "socket:[" + std::to_string(90000 + pid * 400 + fd) + "]";
        else if (fd % 5 == 2)
            target = "/dev/pts/" + std::to_string(pid % 9);
        else
            target = "/home/user/.local/share/program" + std::to_string(pid % 40) + "/data" + std::to_string(fd) + ".db";
        fs::create_symlink(target, process / "fd" / std::to_string(fd));
    }
    writeText(process / "maps", mapsText(large ? 300 : 80, large ? 2000 : 400, pid));
}

// A proc tree of `processes` processes, made unless its marker says it is complete.
std::string processTable(int processes)
{
    const fs::path folder = BenchmarkCache::folder() + "/proc-tables/" + std::to_string(processes);
    const fs::path marker = folder.string() + ".complete";
    if (fs::exists(marker))
        return folder.string();
    fs::remove_all(folder);
    for (int i = 0; i < processes; ++i)
        writeProcess(folder, 1000 + i, i % 10 == 0);
    writeText(marker, std::to_string(processes) + "\n");
    return folder.string();
}

int processesOf(const benchmark::State& state)
{
    return BenchmarkSize::count(int(state.range(0)));
}

void BM_ReadProcessTable(benchmark::State& state)
{
    const ProcessUsageTable table(FileURL::fromNative(processTable(processesOf(state))), std::nullopt);
    for (auto _ : state) {
        const ProcessUsageReading reading = table.read();
        if (int(reading.processes.size()) != processesOf(state))
            state.SkipWithError("the table did not read whole");
    }
    state.SetItemsProcessed(state.iterations() * processesOf(state));
}

// What one item costs at removal time: the reading, the keys of what it holds, and the item judged.
void BM_JudgeOneItem(benchmark::State& state)
{
    const ProcessUsageTable table(FileURL::fromNative(processTable(processesOf(state))), std::nullopt);
    const FileURL item = FileURL::fromPath(QStringLiteral("/home/user/.local/share/program0"));
    for (auto _ : state) {
        if (!ProcessesInUse(table.read()).userOf(item))
            state.SkipWithError("the item was not found in use");
    }
}

void BM_ReadThisMachinesTable(benchmark::State& state)
{
    const ProcessUsageTable table;
    std::size_t processes = 0;
    for (auto _ : state)
        processes = table.read().processes.size();
    state.counters["processes"] = double(processes);
}

BENCHMARK(BM_ReadProcessTable)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JudgeOneItem)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadThisMachinesTable)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
