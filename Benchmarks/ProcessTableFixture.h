#pragma once

// A proc tree shaped like a busy desktop's: N processes, each with its executable, working folder,
// command line, environment, 50 descriptors (sockets, devices and files of the home) and maps of
// 80 libraries in 400 lines; one in ten is a browser's or an editor's with 300 descriptors and
// 2,000 lines of maps. It lives in proc-tables of the benchmarks' cache folder (BenchmarkCache.h),
// made once and kept. A file tree is not the kernel's proc file system, which makes its texts as
// they are read: the benchmarks measure this machine's own table too.
#include "BenchmarkCache.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace ProcessTableFixture {

namespace fs = std::filesystem;

inline void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string mapsText(int libraries, int lines, int process)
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

// `searchPath` folders of PATH (4 when 0): a process with a search path of thousands of folders
// costs a reading no more than its budget.
inline void writeProcess(const fs::path& folder, int pid, bool large, int searchPath = 0)
{
    const fs::path process = folder / std::to_string(pid);
    fs::create_directories(process / "fd");
    fs::create_symlink("/usr/bin/program" + std::to_string(pid % 40), process / "exe");
    fs::create_symlink("/home/user/work/project" + std::to_string(pid % 12), process / "cwd");
    writeText(process / "comm", "program" + std::to_string(pid % 40) + "\n");
    const std::string program = searchPath > 0 ? "program" + std::to_string(pid % 40) : "/usr/bin/program" + std::to_string(pid % 40);
    writeText(process / "cmdline", program + std::string(1, '\0') + "--type=renderer" + std::string(1, '\0')
                                       + "/home/user/work/file" + std::to_string(pid) + ".txt" + std::string(1, '\0'));
    std::string path = "PATH=/home/user/.local/bin:/usr/local/bin:/usr/bin:/bin";
    for (int k = 4; k < searchPath; ++k)
        path += ":/home/user/.tools/" + std::to_string(k) + "/bin";
    writeText(process / "environ", path + std::string(1, '\0') + std::string(2000, 'e'));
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

// A proc tree of `processes` processes (each with a search path of `searchPath` folders, see
// writeProcess), made unless its marker says it is complete; its folder.
inline std::string processTable(int processes, int searchPath = 0)
{
    const std::string name = std::to_string(processes) + (searchPath > 0 ? "-path" + std::to_string(searchPath) : "");
    const fs::path folder = BenchmarkCache::folder() + "/proc-tables/" + name;
    const fs::path marker = folder.string() + ".complete";
    if (fs::exists(marker))
        return folder.string();
    fs::remove_all(folder);
    for (int i = 0; i < processes; ++i)
        writeProcess(folder, 1000 + i, i % 10 == 0, searchPath);
    writeText(marker, std::to_string(processes) + "\n");
    return folder.string();
}

} // namespace ProcessTableFixture
