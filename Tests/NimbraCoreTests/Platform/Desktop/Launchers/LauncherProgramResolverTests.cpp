#include "NimbraCore/Platform/Desktop/Launchers/LauncherProgramResolver.h"

#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"
#include "NimbraCore/Scanners/Logs/AppLogWriters.h"
#include "NimbraCore/Uninstaller/Inventory/AppRecordBuilder.h"

#include "TestSupport/FixtureHome.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace {

using ResolvedProgram = LauncherProgramResolver::Program;

// The programs as "<written> -> <file>" ("-> none" when nowhere), for readable failures.
QStringList resolvedLines(const std::vector<ResolvedProgram>& programs)
{
    QStringList lines;
    for (const ResolvedProgram& program : programs)
        lines.append(program.written + " -> " + (program.file ? program.file->path() : QStringLiteral("none")));
    return lines;
}

// A launcher's command line is read as a shell reads it: what only starts the real program is
// passed over, a shell's command line is split into its commands with their quotes, "~", $HOME,
// positional parameters and settings, and a bare name is found where the shell finds it.
TEST(LauncherProgramResolver, FindsWhatACommandLineRunsAsAShellWould)
{
    FixtureHome fixture;
    const FileURL home = fixture.folder("home");
    fixture.fileWithContents("home/Apps/Prattle.AppImage", "image");
    ::chmod(fixture.native("home/Apps/Prattle.AppImage").c_str(), 0755);
    fixture.symlink("home/.local/bin/prattle", "../../Apps/Prattle.AppImage");
    fixture.fileWithContents("home/bin/tool", "not runnable"); // first on the path, but no program
    fixture.fileWithContents("root/usr/bin/tool", "#!/bin/sh\n");
    ::chmod(fixture.native("root/usr/bin/tool").c_str(), 0755);
    fixture.fileWithContents("root/usr/bin/notice", "not runnable either");
    const LauncherProgramResolver resolver(home, {home.appending(".local/bin"), home.appending("bin"),
                                                  fixture.url("root/usr/bin")});
    const QString h = home.path();
    const QString usrBin = fixture.url("root/usr/bin").path();

    const struct {
        const char* name;
        QStringList arguments;
        QStringList expected;
    } cases[] = {
        {"a bare name, through the user's link", {"prattle", ""}, {"prattle -> " + h + "/.local/bin/prattle"}},
        {"past env's options and settings",
         {"env", "-u", "DISPLAY", "GDK_BACKEND=x11", "prattle", "--new-window"},
         {"prattle -> " + h + "/.local/bin/prattle"}},
        {"the first file that may run wins over an earlier one that may not", {"tool"}, {"tool -> " + usrBin + "/tool"}},
        {"no file that may run: the first of any", {"notice"}, {"notice -> " + usrBin + "/notice"}},
        {"nowhere on the path", {"missing-tool"}, {"missing-tool -> none"}},
        {"a shell that changes folder, quotes a path with a blank and hands on its parameters",
         {"sh", "-c", R"(cd ~/Apps && exec "./My Tool.AppImage" "$@")", "sh", ""},
         {"./My Tool.AppImage -> " + h + "/Apps/My Tool.AppImage"}},
        {"settings the line makes, redirections and a command that runs nothing",
         {"bash", "-lc", R"(A=$HOME/Apps; B=~/bin; "$A"/x.AppImage 2>/dev/null; echo done > /tmp/log; $B/y)"},
         {h + "/Apps/x.AppImage -> " + h + "/Apps/x.AppImage", h + "/bin/y -> " + h + "/bin/y"}},
        {"a positional parameter", {"sh", "-c", R"("$1" --no-sandbox)", "sh", "/opt/x/x"}, {"/opt/x/x -> /opt/x/x"}},
        {"each command of a list", {"sh", "-c", "notify-send hi || prattle &"},
         {"notify-send -> none", "prattle -> " + h + "/.local/bin/prattle"}},
        {"a shell within a shell", {"sh", "-c", "bash -c 'exec nohup prattle'"},
         {"prattle -> " + h + "/.local/bin/prattle"}},
        {"what only the running shell knows", {"sh", "-c", "$(cat ~/.path)/x; `which y`; $UNSET/z"}, {}},
        {"a comment", {"sh", "-c", "true # prattle"}, {}},
        {"a shell's script", {"sh", "/opt/s/start.sh", "--x"}, {"/opt/s/start.sh -> /opt/s/start.sh"}},
        {"an interpreter's script", {"python3", "-u", "/opt/t/t.py", "--x"}, {"/opt/t/t.py -> /opt/t/t.py"}},
        {"env changing folder", {"env", "-C", "/opt/app", "./run"}, {"./run -> /opt/app/run"}},
        {"a program inside a Flatpak", {"/usr/bin/flatpak", "run", "--command=foo", "org.example.Foo"}, {"foo -> none"}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolvedLines(resolver.programs(c.arguments)), c.expected) << c.name;

    EXPECT_EQ(resolvedLines(resolver.programs({"./run.sh"}, FileURL::fromPath("/opt/w"))),
              QStringList{"./run.sh -> /opt/w/run.sh"})
        << "a relative path is taken from the launcher's working folder";
    EXPECT_EQ(LauncherProgramResolver::writtenProgram({"sh", "-c", "~/Apps/Tool.AppImage --x"}), "~/Apps/Tool.AppImage")
        << "without a home folder, \"~\" stays";
    EXPECT_EQ(LauncherProgramResolver::writtenProgram({"env", "A=1", "/usr/bin/x", "--y"}), "/usr/bin/x");
    EXPECT_EQ(LauncherProgramResolver::writtenProgram({"sh", "-c"}), "");
}

// The wrappers of coreutils and util-linux that run a command are passed over with their own
// options and operands (a priority, a class, a mask, a duration, a lock file), alike at the top of
// the line, in a shell's line and in a wrapper's: the program is the one they run. Those that run
// none of the line's programs (a process named by its number, a root changed, a name only looked
// up) name none.
TEST(LauncherProgramResolver, AWrapperIsPassedWithItsOwnOptionsAndOperandsWhereverItStands)
{
    const QString app = QStringLiteral("/opt/a/app");
    const struct {
        QStringList words;
        QString expected; // the file of the program; empty for none
    } cases[] = {
        {{"nohup", app, "--x"}, app},
        {{"nohup", "--", app}, app},
        {{"nice", "-n", "10", app}, app},
        {{"nice", "-n10", app}, app},
        {{"nice", "-10", app}, app},
        {{"nice", "--adjustment=5", app}, app},
        {{"nice", "--adj", "5", app}, app},
        {{"setsid", "-f", "-w", app}, app},
        {{"setsid", "-fw", app}, app},
        {{"ionice", "-c", "3", "-n", "7", "-t", app}, app},
        {{"ionice", "-c3", app}, app},
        {{"ionice", "--class", "idle", app}, app},
        {{"taskset", "0x3", app}, app},
        {{"taskset", "-c", "0,2-3", app}, app},
        {{"taskset", "-a", "03", app}, app},
        {{"timeout", "5m", app}, app},
        {{"timeout", "-s", "KILL", "-k", "10", "1h", app}, app},
        {{"timeout", "--signal=HUP", "--preserve-status", "--foreground", "30", app}, app},
        {{"flock", "-n", "-w", "5", "-E", "3", "/tmp/app.lock", app}, app},
        {{"flock", "-xo", "/tmp/app.lock", app}, app},
        {{"flock", "--timeout", "5", "/tmp/app.lock", "-c", app + " --x"}, app},
        {{"chrt", "-f", "10", app}, app},
        {{"chrt", "--idle", "-R", "0", app}, app},
        {{"chrt", "-T", "100", "-P", "200", "-d", "0", app}, app},
        {{"stdbuf", "-oL", "-e", "0", app}, app},
        {{"stdbuf", "--output=L", app}, app},
        {{"unshare", "-n", app}, app},
        {{"unshare", "--map-root-user", "--mount=/run/x", "-w", "/opt/a", "./app"}, app},
        {{"unshare", "--propagation", "private", "-m", app}, app},
        {{"prlimit", "--nofile=1024", "--as=2G", app}, app},
        {{"prlimit", "-n1024", app}, app},
        {{"env", "-i", "-u", "HOME", "-C", "/opt/a", "./app"}, app},
        {{"env", "-S", "nice -n 5", app}, app},
        {{"exec", "-a", "Name", app}, app},
        {{"command", "-p", app}, app},
        {{"nice", "-n", "5", "ionice", "-c", "3", "nohup", "setsid", "-f", "timeout", "1h", app}, app},
        {{"nohup", "sh", "-c", "exec stdbuf -oL " + app}, app},
        {{"chroot", "/srv/jail", app}, {}},
        {{"unshare", "-R", "/srv/jail", app}, {}},
        {{"ionice", "-p", "1234"}, {}},
        {{"taskset", "-p", "03", "1234"}, {}},
        {{"chrt", "-p", "10", "1234"}, {}},
        {{"command", "-v", app}, {}},
        {{"timeout", "5"}, {}},
        {{"flock", "/tmp/app.lock"}, {}},
        {{"nice", "--help"}, {}},
        {{"builtin", "echo", "x"}, {}},
    };
    // A word as a shell's line writes it.
    const auto shellWord = [](const QString& word) {
        return word.contains(u' ') ? u'\'' + word + u'\'' : word;
    };
    const LauncherProgramResolver resolver(FileURL::fromPath("/home/u"), {});
    const auto programFile = [&](const QStringList& arguments) {
        const auto program = resolver.mainProgram(arguments);
        return program && program->file ? program->file->path() : QString();
    };
    for (const auto& c : cases) {
        QStringList line;
        for (const QString& word : c.words)
            line.append(shellWord(word));
        const QString joined = line.join(u' ');
        EXPECT_EQ(programFile(c.words), c.expected) << "at the top: " << joined.toStdString();
        EXPECT_EQ(programFile({"sh", "-c", joined}), c.expected) << "in sh -c: " << joined.toStdString();
        EXPECT_EQ(programFile({"bash", "-c", "cd /tmp; " + joined + " \"$@\"", "bash"}), c.expected)
            << "after another command of bash -c: " << joined.toStdString();
        EXPECT_EQ(programFile(QStringList{"nohup", "nice", "-n", "19"} + c.words), c.expected) << "in two more wrappers: " << joined.toStdString();
    }
    // What callers that only want the name read (the owner table, App Logs) reads the same way.
    EXPECT_EQ(LauncherProgramResolver::writtenProgram({"nice", "-n", "10", "~/.local/opt/App/app"}), "~/.local/opt/App/app");
    EXPECT_EQ(LauncherProgramResolver::writtenProgram({"sh", "-c", "setsid -f ~/.local/opt/App/app"}), "~/.local/opt/App/app");
    // A wrapper's operand only the running shell knows is passed; a command it names is none.
    EXPECT_EQ(programFile({"sh", "-c", "timeout $LIMIT " + app}), app);
    EXPECT_EQ(programFile({"sh", "-c", "nohup $APP/app"}), QString());
}

// A program no table knows as a wrapper (here made-up tools) hands on what may be the program it
// runs: its words that are no option and no setting, each found as a program is found, a word
// with blanks read as a shell's command line; at the top of the line, inside a shell's and after
// a wrapper alike, and so does the script a shell or an interpreter runs. Which of them it runs is
// the caller's rule; an option's own value cannot be told.
TEST(LauncherProgramResolver, AProgramNoTableNamesHandsOnTheWordsThatMayBeItsProgram)
{
    FixtureHome fixture;
    const FileURL home = fixture.folder("home");
    fixture.fileWithContents("home/.local/bin/tool", "#!/bin/sh\n");
    ::chmod(fixture.native("home/.local/bin/tool").c_str(), 0755);
    const LauncherProgramResolver resolver(home, {home.appending(".local/bin")});
    const QString h = home.path();
    // The main program, then what it is handed ("<written> -> <file>", "none" when nowhere).
    const auto handedLines = [&](const QStringList& arguments) {
        const auto program = resolver.mainProgram(arguments);
        QStringList lines{program ? program->written : QStringLiteral("no program")};
        if (program)
            lines += resolvedLines(program->handed);
        return lines;
    };
    const struct {
        QStringList arguments;
        QStringList expected;
    } cases[] = {
        {{"zzrun", "--quiet", "-o", "/tmp/log", "/opt/a/app", "--x"}, {"zzrun", "/tmp/log -> /tmp/log", "/opt/a/app -> /opt/a/app"}},
        {{"zzrun", "--profile=/opt/a/app.profile", "MODE=1", "tool"}, {"zzrun", "tool -> " + h + "/.local/bin/tool"}},
        {{"zzrun", "-q", "-c", "/opt/a/app --x", "/dev/null"}, {"zzrun", "/opt/a/app -> /opt/a/app", "/dev/null -> /dev/null"}},
        {{"sh", "-c", "cd ~/Apps && exec zzrun ./app \"$@\"", "sh", "--y"}, {"zzrun", "./app -> " + h + "/Apps/app"}},
        {{"nice", "-n", "5", "zzrun", "--", "/opt/a/app"}, {"zzrun", "/opt/a/app -> /opt/a/app"}},
        {{"/opt/a/app", "--no-sandbox"}, {"/opt/a/app"}},
        {{"sh", h + "/bin/start.sh", "/opt/a/app"}, {h + "/bin/start.sh", "/opt/a/app -> /opt/a/app"}},
        {{"python3", "-u", h + "/bin/run.py", "--x", "/opt/a/app"}, {h + "/bin/run.py", "/opt/a/app -> /opt/a/app"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(handedLines(c.arguments), c.expected) << c.arguments.join(u' ').toStdString();
}

// The inventory's owner table and App Logs name a launcher's program by the same walk: a wrapper
// before it names nothing of its own.
TEST(LauncherProgramResolver, TheCallersThatNameTheProgramReadPastAWrapper)
{
    const auto entry = DesktopEntry::parse("[Desktop Entry]\nType=Application\nName=Sketch\n"
                                           "Exec=nice -n 10 ionice -c 3 /opt/sketch/sketch-bin %U\n");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(AppRecordBuilder::programOf(entry->execArguments().value_or(QStringList())), "/opt/sketch/sketch-bin");
    const QStringList names = AppLogWriters::launcherNames(*entry, QStringLiteral("org.example.Sketch"), false);
    EXPECT_TRUE(names.contains("sketch-bin")) << names.join(u' ').toStdString();
    EXPECT_FALSE(names.contains("nice")) << names.join(u' ').toStdString();
}

// An interpreter handed its program inline or as a module runs no script file, and Flatpak's
// "--command=" without a value names no program; the options that take a value are passed over.
TEST(LauncherProgramResolver, AnInterpreterGivenItsProgramInlineNamesNoScript)
{
    const struct {
        QStringList arguments;
        QString expected;
    } cases[] = {
        {{"python3", "-c", "import tool; tool.main()"}, ""},
        {{"python3", "-Ic", "print(1)"}, ""},
        {{"python3", "-m", "tool.gui", "--x"}, ""},
        {{"python3", "-W", "ignore", "/opt/t/t.py"}, "/opt/t/t.py"},
        {{"python3", "-Wignore", "-X", "utf8", "/opt/t/t.py"}, "/opt/t/t.py"},
        {{"perl", "-e", "exec '/opt/x'"}, ""},
        {{"node", "--eval", "require('x')"}, ""},
        {{"node", "-r", "preload", "/opt/app/main.js"}, "/opt/app/main.js"},
        {{"sh", "-c", "exec python3 -c 'import tool'"}, ""},
        {{"flatpak", "run", "--command=", "org.example.Foo"}, ""},
    };
    const LauncherProgramResolver resolver(FileURL::fromPath("/home/u"), {});
    for (const auto& c : cases) {
        QStringList written;
        for (const ResolvedProgram& program : resolver.programs(c.arguments))
            written.append(program.written);
        EXPECT_EQ(written, c.expected.isEmpty() ? QStringList() : QStringList{c.expected})
            << c.arguments.join(u' ').toStdString();
    }
}

// A launcher is read in time in proportion to its length and in bounded stack, whatever it holds: a
// chain of more wrappers than a real launcher has, or expansions that grow far beyond the line,
// name no program; a short chain still names its program.
TEST(LauncherProgramResolver, AHostileLauncherNamesNoProgramAndAShortChainItsOwn)
{
    FixtureHome fixture;
    const auto repeated = [](const std::string& piece, int times) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += piece;
        return text;
    };
    const auto programsOf = [&](const std::string& exec) {
        // Read from a file as the menu reads it, within DesktopEntry's 64 KiB.
        const std::string text = "[Desktop Entry]\nExec=" + exec + "\n";
        EXPECT_LE(text.size(), std::size_t(64 * 1024));
        const auto entry = DesktopEntry::read(fixture.fileWithContents("launcher.desktop", text));
        EXPECT_TRUE(entry && entry->execArguments());
        const LauncherProgramResolver resolver(fixture.url("home"), {});
        QStringList written;
        for (const auto& program : resolver.programs(entry ? entry->execArguments().value_or(QStringList()) : QStringList()))
            written.append(program.written);
        return written;
    };

    const struct {
        const char* name;
        std::string exec;
        QStringList expected;
    } cases[] = {
        {"env 16,372 times: a launcher of 64 KiB", repeated("env ", 16372) + "x", {}},
        {"the same inside a shell's line", "sh -c \"" + repeated("env ", 16000) + "x\"", {}},
        {"exec again and again", "sh -c \"" + repeated("exec ", 13000) + "x\"", {}},
        {"interpreters", repeated("python3 ", 8000) + "x", {}},
        {"nohup and setsid", "sh -c \"" + repeated("nohup setsid ", 5000) + "x\"", {}},
        {"env splitting its own string", "env" + repeated(" -S -S", 10000) + " x", {}},
        {"shells within shells", repeated("sh -c ", 40) + "x", {}},
        // Exec's own quoting: \" and \$ inside its double quotes.
        {"a variable that doubles", "sh -c \"A=xx; " + repeated("A=\\$A\\$A; ", 4000) + "\\$A\"", {}},
        {"\"$@\" over many parameters", "sh -c \"" + repeated("\\\"\\$@\\\" ", 2000) + "\" sh" + repeated(" a", 4000), {}},
        {"nice at the top, again and again", repeated("nice -n 1 ", 6500) + "x", {}},
        {"wrappers with operands inside a shell's line", "sh -c \"" + repeated("timeout 1 taskset 3 ", 3000) + "x\"", {}},
        {"flock handing its shell a line again and again", repeated("flock f -c \"", 8) + "x", {}},
        {"a short chain", "env A=1 sh -c \"exec nohup python3 -u x\"", {"x"}},
        {"a short chain of wrappers", "nice -n 5 ionice -c 3 timeout 1h flock -n f setsid x", {"x"}},
        {"\"$@\" over a few parameters", "sh -c \"exec \\\"\\$@\\\"\" sh x --y", {"x"}},
        {"many commands, one program each", "sh -c \"" + repeated("x; ", 3000) + "\"", QStringList(3000, "x")},
        {"long runs of operators and unclosed expansions",
         "sh -c \"x " + repeated(";&|", 6000) + " y; \\${" + repeated("(", 3000) + " \\$(( \\`\"", {"x", "y"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(programsOf(c.exec), c.expected) << c.name;
}

} // namespace

// What an interpreter or an engine runs, however its launcher names it: Java's class path (its
// first archive the program, handed the others) and its archive after options, a Python module of
// the folder it starts in, a .NET assembly after the host's options, a LÖVE game, a Godot project
// or pack; and a script's own folder as its lines find it ("$(dirname "$0")", "readlink -f",
// "cd ... && pwd", "${0%/*}").
TEST(LauncherProgramResolver, AnInterpretersProgramIsFoundHoweverItsLauncherNamesIt)
{
    FixtureHome fixture;
    const FileURL home = fixture.folder("home");
    fixture.fileWithContents("home/apps/tool/app/__main__.py", "print(1)\n");
    fixture.fileWithContents("home/apps/single/single.py", "print(1)\n");
    fixture.fileWithContents("home/apps/start.sh", "#!/bin/sh\n");
    const LauncherProgramResolver resolver(home, {});
    const QString h = home.path();
    const struct {
        QStringList arguments;
        QString folder; // the working folder, below the home folder
        QStringList expected; // the program, then what it is handed
    } cases[] = {
        {{"java", "-Xmx1g", "-cp", h + "/apps/a.jar:" + h + "/apps/b.jar", "org.example.Main", "--x"}, {},
         {h + "/apps/a.jar", h + "/apps/b.jar -> " + h + "/apps/b.jar"}},
        {{"java", "--class-path=lib/*:x.jar", "Main"}, "apps", {"./lib", "./x.jar -> " + h + "/apps/x.jar"}},
        {{"java", "-cp", "x", "-jar", h + "/apps/app.jar"}, {}, {h + "/apps/app.jar"}},
        {{"python3", "-m", "app", "--x"}, "apps/tool", {h + "/apps/tool/app/__main__.py"}},
        {{"python3", "-u", "-msingle"}, "apps/single", {h + "/apps/single/single.py"}},
        {{"dotnet", "--roll-forward", "Major", h + "/apps/App.dll"}, {}, {h + "/apps/App.dll"}},
        {{"dotnet", "exec", h + "/apps/App.dll"}, {}, {h + "/apps/App.dll"}},
        {{"love", h + "/apps/game.love"}, {}, {h + "/apps/game.love"}},
        {{"godot4", "--path", h + "/apps/proj", "--fullscreen"}, {}, {h + "/apps/proj"}},
        {{"Godot_v4.2-stable_linux.x86_64", "--main-pack=" + h + "/apps/g.pck"}, {}, {h + "/apps/g.pck"}},
        {{"sh", "-c", R"sh(exec "$(dirname "$(readlink -f "$0")")/start.sh")sh", h + "/apps/run"}, {}, {h + "/apps/start.sh"}},
        {{"sh", "-c", R"sh(HERE=$(cd "$(dirname "$0")" && pwd); exec "$HERE/start.sh")sh", h + "/apps/run"}, {}, {h + "/apps/start.sh"}},
        {{"sh", "-c", R"(exec "${0%/*}/start.sh")", h + "/apps/run"}, {}, {h + "/apps/start.sh"}},
    };
    for (const auto& c : cases) {
        const auto program = resolver.mainProgram(c.arguments, c.folder.isEmpty() ? std::nullopt : std::optional(home.appending(c.folder)));
        QStringList lines;
        if (program) {
            lines << program->written;
            QStringList handed = resolvedLines(program->handed);
            handed.removeIf([](const QString& line) { return line.startsWith(u'-'); });
            lines += handed;
        }
        EXPECT_EQ(lines, c.expected) << c.arguments.join(u' ').toStdString();
    }
}
