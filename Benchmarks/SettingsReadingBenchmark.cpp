// Reading the user's settings (HistorySettings::read, which every scan does once) of homes whose
// files do what no one's settings do, beside Debian's own:
//   doublingLoops     ~/.bashrc doubling a value (A=$A$A) in five nested loops of ten words, inside
//                     `if false` so that bash itself never runs it
//   longBraceWord     ~/.bashrc with one 200 KB word of thirteen {a,b} lists in a loop
//   fishDoubling      config.fish of doubling `set -gx` lines and 3,000 conf.d files doing the same
//   luaRequireCycle   init.lua requiring 500 modules that each require all the others
//   vimExecute        a vimrc whose `execute` runs a line of thousands of `execute`s, eight deep
//   deepNesting       ~/.bashrc of a default nested 15,000 deep and 15,000 nested functions
//   searchedDoubling  200 files in ~/.bashrc.d, read in by nothing, each doubling a value in five
//                     nested loops of ten words: the settings folders' search reads them all
//   pluginTree        ~/.vim/pack holding a copy of Vim's own runtime (some 1,600 Vim files, 16 MB),
//                     which the settings folders' search reads whole
//   manyZshFiles      20,000 files of 4 KB in ~/.zsh naming no history, each read to see that
//   manyVimFiles      100,000 Vim files in ~/.vim/pack, each naming undodir in a comment
//   linkedUsr         ~/.zsh, ~/.vim, ~/.config/nvim and ~/.config/fish each holding a link to /usr
//   luaParentheses    a 1 MB Lua file of "(" in ~/.config/nvim/lua (after a comment naming undodir)
//   largeOddFiles     a file of 4 MB (the search's cap) for each language it reads, each naming what
//                     makes it read: Vim script of "a|", Emacs Lisp of "(a ", a zsh file of ";" and "$("
//   manyAssignments   a Vim file of 4 MB that sets 20,000 environment variables, then joins two of
//                     them on each line, and an Emacs file of 4 MB doubling a path with
//                     expand-file-name on each line
//   debianBashrc      Debian's default ~/.bashrc (/etc/skel) read against this machine's /etc
//   debianCompletion  the same, with bash-completion's script and completions copied into the home
//                     and read in from there, where the reading follows them (its 1.x MB of functions)
// Each case reports whether its reading was cut short (cutShort, 1 for the pathological files,
// which must say so; 0 for Debian's and Vim's own runtime), whether it met an editor's place it
// could not follow (unfollowed, 0 for those too) and, from a fresh process reading it once, its
// peak memory beside that of the same process reading an empty home (peakMB, emptyMB).
// Goal (Release build, quiet machine): every reading within 1 s and 50 MB more than the empty home;
// Debian's never cut short.
#include "BenchmarkCache.h"
#include "BenchmarkInput.h"
#include "BenchmarkMain.h"
#include "BenchmarkSize.h"
#include "ChildPeakMemory.h"

#include "NimbraCore/Platform/Desktop/Settings/HistorySettings.h"

#include <QDir>
#include <QProcessEnvironment>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>


namespace {

void writeReadingFile(const std::string& home, const std::string& relative, const std::string& text)
{
    const std::filesystem::path path = std::filesystem::path(home) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A home made once per build folder and kept: `make` fills it unless its marker says it is complete.
template <class Make>
std::string readingHome(const std::string& name, Make make)
{
    const std::string home = BenchmarkCache::folder() + "/settings-reading/" + name;
    const std::string marker = home + ".complete";
    if (!std::filesystem::exists(marker)) {
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
        make(home);
        std::ofstream(marker) << "complete\n";
    }
    return home;
}

std::string doublingLoopsHome()
{
    return readingHome("doubling-loops", [](const std::string& home) {
        std::string text = "A=x\nif false; then\n";
        const int depth = BenchmarkSize::either(5, 2);
        for (int i = 0; i < depth; ++i)
            text += "for v" + std::to_string(i) + " in 0 1 2 3 4 5 6 7 8 9; do\n";
        text += "A=$A$A\n";
        for (int i = 0; i < depth; ++i)
            text += "done\n";
        writeReadingFile(home, ".bashrc", text + "fi\nHISTFILE=~/.cache/bash/after\n");
    });
}

std::string longBraceWordHome()
{
    return readingHome("long-brace-word", [](const std::string& home) {
        std::string word(std::size_t(BenchmarkSize::either(200000, 2000)), 'x');
        for (int i = 0; i < 13; ++i)
            word += "{a,b}";
        writeReadingFile(home, ".bashrc", "for i in 1 2 3 4 5 6 7 8 9 10; do\n  for f in " + word + "; do X=$f; done\ndone\n");
    });
}

std::string fishDoublingHome()
{
    return readingHome("fish-doubling", [](const std::string& home) {
        std::string doubling = "set -gx A x\n";
        for (int i = 0; i < 40; ++i)
            doubling += "set -gx A $A $A\n";
        writeReadingFile(home, ".config/fish/config.fish", doubling);
        for (int i = 0; i < BenchmarkSize::count(3000); ++i)
            writeReadingFile(home, ".config/fish/conf.d/" + std::to_string(i) + ".fish", doubling);
    });
}

std::string luaRequireCycleHome()
{
    return readingHome("lua-require-cycle", [](const std::string& home) {
        const int modules = BenchmarkSize::either(500, 5);
        std::string required;
        for (int i = 0; i < modules; ++i)
            required += "require('m" + std::to_string(i) + "')\n";
        writeReadingFile(home, ".config/nvim/init.lua", required);
        for (int i = 0; i < modules; ++i)
            writeReadingFile(home, ".config/nvim/lua/m" + std::to_string(i) + ".lua", required);
    });
}

std::string searchedDoublingHome()
{
    return readingHome("searched-doubling", [](const std::string& home) {
        std::string text = "# HISTFILE is set elsewhere\nA=x\n";
        for (int i = 0; i < 5; ++i)
            text += "for v" + std::to_string(i) + " in 0 1 2 3 4 5 6 7 8 9; do\n";
        text += "A=$A$A\n";
        for (int i = 0; i < 5; ++i)
            text += "done\n";
        for (int i = 0; i < BenchmarkSize::either(200, 2); ++i)
            writeReadingFile(home, ".bashrc.d/" + std::to_string(i) + ".sh", text);
    });
}

std::string vimExecuteHome()
{
    return readingHome("vim-execute", [](const std::string& home) {
        std::string vimrc = "let a = 'exe a|'\n";
        for (int i = 0; i < 12; ++i)
            vimrc += "let a = a . a\n";
        writeReadingFile(home, ".vimrc", vimrc + "exe a\n");
    });
}

std::string deepNestingHome()
{
    return readingHome("deep-nesting", [](const std::string& home) {
        const int deep = BenchmarkSize::either(15000, 500); // as deep as a file within SettingsFiles::fileLimit
        std::string text = "HISTFILE=";
        for (int i = 0; i < deep; ++i)
            text += "${U:-";
        text += "/deep";
        text += std::string(std::size_t(deep), '}') + "\n";
        for (int i = 0; i < deep; ++i)
            text += "f() { ";
        text += "HISTFILE=/in_function\n";
        for (int i = 0; i < deep; ++i)
            text += "} ";
        writeReadingFile(home, ".bashrc", text + "\n");
    });
}

void copyTree(const std::filesystem::path& from, const std::filesystem::path& to, int most)
{
    int copied = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(from)) {
        if (!entry.is_regular_file() || copied++ >= most)
            continue;
        const std::filesystem::path target = to / std::filesystem::relative(entry.path(), from);
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(entry.path(), target, std::filesystem::copy_options::overwrite_existing);
    }
}

// Vim's own runtime, from the first of its folders this machine has; vim-runtime installs it.
std::filesystem::path vimRuntime()
{
    for (const char* runtime : {"/usr/share/vim/vim90", "/usr/share/vim/vim91"}) {
        if (std::filesystem::is_directory(runtime))
            return runtime;
    }
    return "/usr/share/vim/vim90";
}

std::string pluginTreeHome()
{
    const std::filesystem::path runtime = vimRuntime();
    BenchmarkInput::requireFile(runtime / "filetype.vim", "vim-runtime");
    BenchmarkInput::requireFolderOfFiles(runtime / "syntax", "vim-runtime");
    return readingHome("plugin-tree", [&](const std::string& home) {
        copyTree(runtime, std::filesystem::path(home) / ".vim/pack/copied/start/runtime", BenchmarkSize::either(100000, 50));
        writeReadingFile(home, ".vim/pack/copied/start/undo/plugin/undo.vim", "set undodir=~/.cache/vim/undo\n");
    });
}

const std::string skelBashrcPath = "/etc/skel/.bashrc";
const std::string completionScript = "/usr/share/bash-completion/bash_completion";

// Debian's default ~/.bashrc, which reads bash-completion's script in: both are the case's input.
// A plugin's file of some 4 KB that names no history: the search reads it to see that.
std::string quietPluginText(int n)
{
    std::string text = "# plugin " + std::to_string(n) + "\n";
    while (text.size() < 4096)
        text += "alias g" + std::to_string(text.size()) + "='git status --short --branch'\nzstyle ':completion:*' menu select\n";
    return text;
}

std::string manyZshFilesHome()
{
    return readingHome("many-zsh-files", [](const std::string& home) {
        for (int i = 0; i < BenchmarkSize::count(20000); ++i) {
            const std::string n = std::to_string(i);
            writeReadingFile(home, ".zsh/plugins/p" + std::to_string(i / 100) + "/f" + n + ".zsh", quietPluginText(i));
        }
    });
}

std::string manyVimFilesHome()
{
    return readingHome("many-vim-files", [](const std::string& home) {
        for (int i = 0; i < BenchmarkSize::count(100000); ++i) {
            const std::string n = std::to_string(i);
            writeReadingFile(home, ".vim/pack/many/start/p" + std::to_string(i / 100) + "/autoload/f" + n + ".vim",
                             "\" keeps nothing in undodir\nfunction! f" + n + "#go() abort\n  return " + n + "\nendfunction\n");
        }
    });
}

// Links to /usr in the settings folders: the search follows links, each folder once.
std::string linkedUsrHome()
{
    return readingHome("linked-usr", [](const std::string& home) {
        for (const char* folder : {".zsh", ".vim", ".config/nvim", ".config/fish"}) {
            std::filesystem::create_directories(std::filesystem::path(home) / folder);
            std::filesystem::create_directory_symlink("/usr", std::filesystem::path(home) / folder / "usr");
        }
    });
}

std::string luaParenthesesHome()
{
    return readingHome("lua-parentheses", [](const std::string& home) {
        writeReadingFile(home, ".config/nvim/lua/parentheses.lua",
                         "-- undodir\n" + std::string(std::size_t(BenchmarkSize::either(1 << 20, 1 << 10)), '('));
    });
}

std::string largeOddFilesHome()
{
    return readingHome("large-odd-files", [](const std::string& home) {
        const auto filled = [](const std::string& first, const std::string& unit) {
            std::string text = first;
            const std::size_t size = std::size_t(BenchmarkSize::either(4 << 20, 4 << 10)) - 64;
            while (text.size() + unit.size() < size)
                text += unit;
            return text;
        };
        writeReadingFile(home, ".vim/plugin/bars.vim", filled("\" undodir\n", "a|"));
        writeReadingFile(home, ".emacs.d/lisp/lists.el", filled(";; savehist-file\n(", "(a "));
        writeReadingFile(home, ".zsh/semicolons.zsh", filled("# HISTFILE\n", ";"));
        writeReadingFile(home, ".zsh/substitutions.zsh", filled("# HISTFILE\nA=", "$("));
    });
}

std::string manyAssignmentsHome()
{
    return readingHome("many-assignments", [](const std::string& home) {
        const std::size_t size = std::size_t(BenchmarkSize::either(4 << 20, 4 << 10)) - 64;
        std::string lets = "\" undodir\n";
        const int variables = BenchmarkSize::either(20000, 20);
        for (int i = 0; i < variables; ++i)
            lets += "let $V" + std::to_string(i) + " = '/x'\n";
        for (int i = 0; lets.size() < size; ++i)
            lets += "let s:a = $V" + std::to_string(i % variables) + " . $V" + std::to_string((i * 7) % variables) + "\n";
        writeReadingFile(home, ".vim/plugin/lets.vim", lets);
        std::string doubling = ";; savehist-file\n(setq d \"x\")\n";
        while (doubling.size() < size)
            doubling += "(setq d (expand-file-name d d))\n";
        writeReadingFile(home, ".emacs.d/lisp/doubling.el", doubling);
    });
}

std::string skelBashrc()
{
    BenchmarkInput::requireFile(skelBashrcPath, "bash");
    BenchmarkInput::requireFile(completionScript, "bash-completion");
    std::ifstream skel(skelBashrcPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(skel), std::istreambuf_iterator<char>());
}

std::string debianBashrcHome()
{
    // Checked on every run, not only when the home is made: the reading follows the script in /usr.
    const std::string bashrc = skelBashrc();
    return readingHome("debian-bashrc", [&](const std::string& home) {
        writeReadingFile(home, ".bashrc", bashrc);
        writeReadingFile(home, ".profile", "if [ -n \"$BASH_VERSION\" ]; then\n    if [ -f \"$HOME/.bashrc\" ]; then\n"
                                           "\t. \"$HOME/.bashrc\"\n    fi\nfi\n");
    });
}

// bash-completion's script and its completions, in the home where the reading follows them: its
// script reads its completions in through functions whose file names it cannot tell.
std::string debianCompletionHome()
{
    std::string bashrc = skelBashrc();
    const std::filesystem::path completion = "/usr/share/bash-completion";
    BenchmarkInput::requireFolderOfFiles(completion / "completions", "bash-completion");
    return readingHome("debian-completion", [&](const std::string& home) {
        const std::filesystem::path copy = std::filesystem::path(home) / ".local/share/bash-completion";
        std::filesystem::create_directories(copy);
        std::filesystem::copy_file(completionScript, copy / "bash_completion");
        copyTree(completion / "completions", copy / "completions", BenchmarkSize::either(100000, 5));
        for (std::size_t at = bashrc.find(completionScript); at != std::string::npos; at = bashrc.find(completionScript, at))
            bashrc.replace(at, completionScript.size(), "$HOME/.local/share/bash-completion/bash_completion");
        writeReadingFile(home, ".bashrc", bashrc);
    });
}

HistorySettings::Found readOnce(const std::string& home)
{
    return HistorySettings::read(FileURL::fromNative(home), QProcessEnvironment(), FileURL::fromNative("/"),
                                 SettingsDeadline(SettingsDeadline::Clock()));
}

using HomeMaker = std::string (*)();

void settingsReading(benchmark::State& state, HomeMaker make, bool mayBeCutShort)
{
    std::string home;
    if (!BenchmarkInput::prepare(state, [&] { home = make(); }))
        return;
    const std::string empty = BenchmarkCache::folder() + "/settings-reading/empty";
    std::filesystem::create_directories(empty);
    bool cutShort = false;
    bool unfollowed = false;
    for (auto _ : state) {
        const HistorySettings::Found found = readOnce(home);
        cutShort = found.cutShort.has_value();
        unfollowed = found.unfollowed.has_value();
        benchmark::DoNotOptimize(found.historyFiles.data());
    }
    if (cutShort && !mayBeCutShort)
        state.SkipWithError("the reading was cut short");
    if (unfollowed && !mayBeCutShort)
        state.SkipWithError("the reading met an editor's place it could not follow");
    state.counters["cutShort"] = cutShort ? 1 : 0;
    state.counters["unfollowed"] = unfollowed ? 1 : 0;
    state.counters["peakMB"] = double(ChildPeakMemory::peakOfChild("--read", home)) / 1e6;
    state.counters["emptyMB"] = double(ChildPeakMemory::peakOfChild("--read", empty)) / 1e6;
}

} // namespace

BENCHMARK_CAPTURE(settingsReading, doublingLoops, doublingLoopsHome, true)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkSize::rounds(5));
BENCHMARK_CAPTURE(settingsReading, longBraceWord, longBraceWordHome, true)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkSize::rounds(5));
BENCHMARK_CAPTURE(settingsReading, fishDoubling, fishDoublingHome, true)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkSize::rounds(5));
BENCHMARK_CAPTURE(settingsReading, luaRequireCycle, luaRequireCycleHome, true)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkSize::rounds(5));
BENCHMARK_CAPTURE(settingsReading, vimExecute, vimExecuteHome, true)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkSize::rounds(5));
BENCHMARK_CAPTURE(settingsReading, deepNesting, deepNestingHome, true)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkSize::rounds(5));
BENCHMARK_CAPTURE(settingsReading, searchedDoubling, searchedDoublingHome, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchmarkSize::rounds(5));
BENCHMARK_CAPTURE(settingsReading, pluginTree, pluginTreeHome, false)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkSize::rounds(5));
BENCHMARK_CAPTURE(settingsReading, manyZshFiles, manyZshFilesHome, true)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkSize::rounds(5));
BENCHMARK_CAPTURE(settingsReading, manyVimFiles, manyVimFilesHome, true)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkSize::rounds(5));
BENCHMARK_CAPTURE(settingsReading, linkedUsr, linkedUsrHome, true)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkSize::rounds(5));
BENCHMARK_CAPTURE(settingsReading, luaParentheses, luaParenthesesHome, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchmarkSize::rounds(5));
BENCHMARK_CAPTURE(settingsReading, largeOddFiles, largeOddFilesHome, true)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkSize::rounds(5));
BENCHMARK_CAPTURE(settingsReading, manyAssignments, manyAssignmentsHome, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchmarkSize::rounds(5));
BENCHMARK_CAPTURE(settingsReading, debianBashrc, debianBashrcHome, false)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkSize::rounds(20));
BENCHMARK_CAPTURE(settingsReading, debianCompletion, debianCompletionHome, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchmarkSize::rounds(5));

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--read") == 0) {
        benchmark::DoNotOptimize(readOnce(argv[2]).historyFiles.data());
        std::cout << ChildPeakMemory::peakResidentKiB() << "\n";
        return 0;
    }
    if (!runRegisteredBenchmarks(argc, argv))
        return 1;
    return BenchmarkInput::exitStatus();
}
