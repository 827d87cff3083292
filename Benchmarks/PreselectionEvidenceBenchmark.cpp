// Gathering what the user's settings and the package records say before a scan's judging
// (PreselectionEvidence::gather), which every scan does once:
//   dotfilesHome     a home set up as common dotfiles set it (bash reading in a few files of its
//                    own, zsh with its folder moved by ZDOTDIR, fish with its universal variables,
//                    a Python startup file, psql's and gdb's settings, an rlwrap folder), with this
//                    machine's dpkg status
//   doublingHome     a home whose ~/.bashrc reads itself in three times behind an include guard,
//                    doubling a value each time, and whose ~/.profile reads it in three times too
//   thisMachine      this user's own home and this machine's system, as they are (the programs of
//                    its search path listed)
// Goal: a few milliseconds per gathering, warm; the cost grows with the number of settings files,
// never with the home's size nor with what a file makes its values grow to.
#include "BenchmarkCache.h"
#include "BenchmarkSize.h"

#include "NimbraCore/Infrastructure/Preselection/PreselectionEvidence.h"
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <benchmark/benchmark.h>

#include <string>

namespace {

void writeSettingsFile(const QString& home, const QString& relative, const QByteArray& text)
{
    const QString path = home + u'/' + relative;
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
}

QString dotfilesHome()
{
    const QString home = QString::fromStdString(BenchmarkCache::folder()) + QStringLiteral("/dotfiles-home");
    QByteArray bashrc = "case $- in *i*) ;; *) return;; esac\nHISTCONTROL=ignoreboth\nshopt -s histappend\n"
                        "HISTSIZE=1000\nHISTFILESIZE=2000\nexport HISTFILE=\"$XDG_STATE_HOME/bash/history\"\n"
                        "if [ -f ~/.bash_aliases ]; then\n    . ~/.bash_aliases\nfi\n"
                        ". \"$HOME/.config/shell/env.sh\"\n";
    for (int i = 0; i < 40; ++i)
        bashrc += "alias a" + QByteArray::number(i) + "='ls -la --color=auto'\nfn" + QByteArray::number(i)
            + "() {\n  local x=\"$1\"\n  [ -n \"$x\" ] && echo \"$x\"\n}\n";
    writeSettingsFile(home, ".bashrc", bashrc);
    writeSettingsFile(home, ".bash_aliases", "alias ll='ls -l'\nalias gs='git status'\n");
    writeSettingsFile(home, ".profile", "if [ -n \"$BASH_VERSION\" ]; then\n  . \"$HOME/.bashrc\"\nfi\nPATH=\"$HOME/bin:$PATH\"\n");
    writeSettingsFile(home, ".config/shell/env.sh",
                      "export LESSHISTFILE=\"$XDG_STATE_HOME/less/history\"\nexport PYTHONSTARTUP=\"$XDG_CONFIG_HOME/python/startup.py\"\n"
                      "export NODE_REPL_HISTORY=\"$XDG_STATE_HOME/node_repl_history\"\nexport PSQLRC=\"$XDG_CONFIG_HOME/pg/psqlrc\"\n"
                      "export RLWRAP_HOME=\"$XDG_DATA_HOME/rlwrap\"\n");
    writeSettingsFile(home, ".zshenv", "export ZDOTDIR=\"$HOME/.config/zsh\"\n");
    writeSettingsFile(home, ".config/zsh/.zshrc", "HISTFILE=~/.cache/zsh/hist\nSAVEHIST=10000\nsetopt share_history\n");
    writeSettingsFile(home, ".config/fish/config.fish", "if status is-interactive\n  set -gx EDITOR vim\nend\n");
    writeSettingsFile(home, ".config/fish/fish_variables", "SETUVAR __fish_initialized:3400\nSETUVAR fish_history:default\n");
    writeSettingsFile(home, ".config/python/startup.py",
                      "import atexit, os, readline\nhistfile = os.path.join(os.path.expanduser('~'), '.cache', 'python', 'pyhist')\n"
                      "try:\n    readline.read_history_file(histfile)\nexcept OSError:\n    pass\n"
                      "atexit.register(readline.write_history_file, histfile)\n");
    writeSettingsFile(home, ".config/pg/psqlrc", "\\set HISTFILE ~/.cache/psql_history\n\\set HISTCONTROL ignoredups\n");
    writeSettingsFile(home, ".gdbinit", "set history save on\nset history filename ~/.cache/gdb_history\n");
    writeSettingsFile(home, ".local/share/rlwrap/sbcl_history", "(+ 1 2)\n");
    return home;
}

QString doublingHome()
{
    const QString home = QString::fromStdString(BenchmarkCache::folder()) + QStringLiteral("/doubling-home");
    writeSettingsFile(home, ".bashrc", "[ -n \"$G\" ] && return\nG=1\nA=${A:-x}\nA=$A$A\nHISTFILE=~/.cache/bash/hist\n"
                                       ". ~/.bashrc\n. ~/.bashrc\n. ~/.bashrc\n");
    writeSettingsFile(home, ".profile", ". ~/.bashrc\n. ~/.bashrc\n. ~/.bashrc\n");
    return home;
}

void doublingHomeGathering(benchmark::State& state)
{
    const QString home = doublingHome();
    const PlatformLocations locations = BasePlaceRule::places(FileURL::fromPath(home), QProcessEnvironment());
    for (auto _ : state) {
        const PreselectionEvidence evidence = PreselectionEvidence::gather(locations, QProcessEnvironment());
        if (evidence.historyFiles.empty() || !evidence.unheard.isEmpty())
            state.SkipWithError("the doubling file's history was not heard, or its reading was cut short");
        benchmark::DoNotOptimize(evidence.historyFiles.data());
    }
}

void dotfilesHomeGathering(benchmark::State& state)
{
    const QString home = dotfilesHome();
    const PlatformLocations locations = BasePlaceRule::places(FileURL::fromPath(home), QProcessEnvironment());
    for (auto _ : state) {
        const PreselectionEvidence evidence = PreselectionEvidence::gather(locations, QProcessEnvironment());
        benchmark::DoNotOptimize(evidence.historyFiles.data());
    }
}

void thisMachineGathering(benchmark::State& state)
{
    const PlatformLocations locations = BasePlaceRule::livePlaces(FileURL::fromPath(QDir::homePath()));
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto _ : state) {
        const PreselectionEvidence evidence = PreselectionEvidence::gather(locations, environment);
        benchmark::DoNotOptimize(evidence.writers.data());
    }
}

} // namespace

BENCHMARK(dotfilesHomeGathering)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkSize::rounds(200));
BENCHMARK(doublingHomeGathering)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkSize::rounds(200));
BENCHMARK(thisMachineGathering)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkSize::rounds(200));

BENCHMARK_MAIN();
