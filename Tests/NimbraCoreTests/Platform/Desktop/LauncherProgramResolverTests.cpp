/*
 * Checks how a launcher's already split command line is turned into the programs it runs and the
 * files they stand for. The resolver gets a home folder and an ordered list of search folders
 * built in a fixture, so bare names never depend on what the machine has installed. One table
 * drives most cases: the arguments go in, and the programs found are compared as lines of text, in
 * the order the command line names them. The static shortcut that needs no home or search folders
 * is checked at the end.
 */
#include "NimbraCore/Platform/Desktop/LauncherProgramResolver.h"

#include "TestSupport/FixtureHome.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using ResolvedProgram = LauncherProgramResolver::Program;

// The programs as "<written> -> <file>" ("-> none" when nowhere), for readable failures.
QStringList resolvedLines(const std::vector<ResolvedProgram>& programs)
{
    QStringList lines;
    // A program that is found nowhere is still listed, with its written name and no file, so
    // "missing-tool -> none" differs from an empty list, which means the line names no program
    // that can be told.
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
    // The target is relative to the link's own folder: from home/.local/bin, two levels up is
    // home, then Apps/Prattle.AppImage. The expected lines name the link and not its target, so
    // the resolver must not follow it.
    fixture.symlink("home/.local/bin/prattle", "../../Apps/Prattle.AppImage");
    fixture.fileWithContents("home/bin/tool", "not runnable"); // first on the path, but no program
    fixture.fileWithContents("root/usr/bin/tool", "#!/bin/sh\n");
    ::chmod(fixture.native("root/usr/bin/tool").c_str(), 0755);
    fixture.fileWithContents("root/usr/bin/notice", "not runnable either");
    // The order matters. "tool" lies in both bin and usr/bin, and the runnable one in the later
    // folder must win, while "notice" has no runnable copy anywhere and falls back to the file
    // that is there.
    const LauncherProgramResolver resolver(home, {home.appending(".local/bin"), home.appending("bin"),
                                                  fixture.url("root/usr/bin")});
    const QString h = home.path();
    const QString usrBin = fixture.url("root/usr/bin").path();

    // Text after "-c" is split a second time by shell rules, and the words after it become $0, $1
    // and so on: in sh -c '"$1" --no-sandbox' sh /opt/x/x, the second "sh" is $0 and /opt/x/x is
    // $1. Settings carry on along the line: with B=~/bin, $B/y becomes home/bin/y. Paths with a
    // slash are resolved without the file having to exist, as /opt/x/x shows.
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
    // The static call has no home folder to put in place of "~" and returns a single written name,
    // or an empty string when "-c" has no command line after it.
    EXPECT_EQ(LauncherProgramResolver::writtenProgram({"sh", "-c", "~/Apps/Tool.AppImage --x"}), "~/Apps/Tool.AppImage")
        << "without a home folder, \"~\" stays";
    EXPECT_EQ(LauncherProgramResolver::writtenProgram({"env", "A=1", "/usr/bin/x", "--y"}), "/usr/bin/x");
    EXPECT_EQ(LauncherProgramResolver::writtenProgram({"sh", "-c"}), "");
}

} // namespace
