/*
 * Checks what a program does with a file it is handed: runs it, opens it as a document, or cannot
 * be told. The answers are drawn from the launchers' declared kinds and categories, from the
 * handed file's own content, and from the lines of the handling program when it is a shell script.
 * The tests build launchers directly from entry text and programs as files in a fixture folder,
 * then ask about one pair of handler and handed file at a time. In doubt the expected answer is
 * "untold", never "runs".
 */
#include "NimbraCore/Platform/Desktop/Launchers/DocumentOpeners.h"

#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"

#include "TestSupport/AppImageSample.h"
#include "TestSupport/FixtureHome.h"

#include <QString>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using Handling = DocumentOpeners::Handling;

// One program that each of these launchers is for, handed a shell script, an ELF program and a
// text file: what it does with each, as its launchers' MimeType declares kinds (a parent kind, a
// wildcard and an alias counting), or when it is a terminal.
TEST(DocumentOpeners, AProgramOpensTheKindsItsLaunchersDeclareAndCannotTellOthers)
{
    FixtureHome fixture;
    const FileURL home = fixture.folder("home");
    const FileURL bin = fixture.folder("bin");
    for (const char* program : {"editor", "viewer"}) {
        fixture.fileWithContents(QStringLiteral("bin/") + program, "#!/bin/sh\n");
        ::chmod(fixture.native(QStringLiteral("bin/") + program).c_str(), 0755);
    }
    const FileURL script = fixture.fileWithContents("home/run", "#!/bin/sh\nexec true\n");
    // The sample AppImage bytes serve as the ELF program, so its kind is told from its content, as
    // the name "prog" has no suffix.
    const FileURL elf = fixture.fileWithContents("home/prog", appImageBytes());
    const FileURL notes = fixture.fileWithContents("home/notes.txt", "bread, tea\n");
    const LauncherProgramResolver::Program editor{"editor", bin.appending("editor"), {}};
    const auto word = [](const FileURL& file) { return LauncherProgramResolver::Program{file.lastComponent(), file, {}}; };
    // A file's kind counts together with its parents. A shell script is also plain text, and
    // thereby also application/octet-stream, so "text/plain" covers the script and the notes but
    // not the ELF program, while the octet-stream kind covers all three. "text/x-sh" is another
    // name for the script's kind alone, so it leaves the notes untold. In the last case the
    // terminal's category outweighs the text kind it declares.
    const struct {
        const char* name;
        std::string lines; // of the editor's launcher, after Exec
        Handling script, elf, notes;
    } cases[] = {
        {"plain text: a script is text too", "MimeType=text/plain;\n", Handling::opens, Handling::untold, Handling::opens},
        {"a wildcard", "MimeType=text/*;image/png;\n", Handling::opens, Handling::untold, Handling::opens},
        {"an alias of the script's kind", "MimeType=text/x-sh;\n", Handling::opens, Handling::untold, Handling::untold},
        {"every file's parent", "MimeType=application/octet-stream;\n", Handling::opens, Handling::opens, Handling::opens},
        {"everything", "MimeType=all/all;\n", Handling::opens, Handling::opens, Handling::opens},
        {"none declared: not known to run anything", "Categories=Utility;\n", Handling::untold, Handling::untold, Handling::untold},
        {"a terminal, handed no command", "Categories=System;TerminalEmulator;\nMimeType=text/plain;\n", Handling::untold,
         Handling::untold, Handling::untold},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The command starts with env and a setting, so the declared kinds reach the editor only
        // if the launcher's real program is found past them.
        const std::string text = "[Desktop Entry]\nType=Application\nName=Editor\nExec=env LANG=C editor %F\n" + c.lines;
        std::vector<DesktopLaunchers::Launcher> launchers(1);
        launchers.front().entry = DesktopEntry::parse(QByteArray::fromStdString(text));
        const DocumentOpeners openers(launchers, home, {bin});
        EXPECT_EQ(openers.handling(editor, "run", word(script)), c.script);
        EXPECT_EQ(openers.handling(editor, "prog", word(elf)), c.elf);
        EXPECT_EQ(openers.handling(editor, "notes.txt", word(notes)), c.notes);
    }
}

// Only a program known to run what it is handed runs it: a runner, a terminal's command, an
// interpreter handed a file of its own language, Wine a Windows program, a shell script whose lines
// run it. Whatever else is handed a file leaves it: an opener, a program not installed, a tool no
// launcher says anything of, a wrapper that hands the file to an editor or does not run it. A
// launcher's kinds are its program's own, past the tool that starts it.
TEST(DocumentOpeners, OnlyAProgramKnownToRunWhatItIsHandedRunsIt)
{
    FixtureHome fixture;
    const FileURL home = fixture.folder("home");
    const FileURL bin = fixture.folder("bin");
    // Writes a runnable file into bin, the one search folder. Calling it again with the same name
    // replaces the text, which the wrapper cases below rely on.
    const auto tool = [&](const char* name, const std::string& text = "#!/bin/sh\n") {
        return fixture.fileWithContents(QStringLiteral("bin/") + name, text, 0755);
    };
    for (const char* name : {"geany", "firejail", "zztool", "xterm", "myterm", "python3", "bash", "wine", "nano"})
        tool(name);
    const FileURL script = tool("run", "#!/bin/sh\nexec true\n");
    const FileURL pyScript = fixture.fileWithContents("home/app.py", "import sys\nprint(sys.argv)\n");
    // The interpreter is named through env -S with an option after it, so the #! line has to be
    // split before python3 can be found in it.
    const FileURL envPy = tool("app-env", "#!/usr/bin/env -S python3 -u\nprint(1)\n");
    // Starts with the "MZ" signature of Windows programs; the zero bytes only give the file some
    // length.
    const FileURL exe = fixture.fileWithContents("home/setup.exe", "MZ\x90" + std::string(200, '\0'));
    const FileURL notes = fixture.fileWithContents("home/notes.txt", "bread, tea\n");
    const std::string path = script.native();
    // The first launcher starts geany through zztool, so its text kind belongs to geany and zztool
    // stays unknown. The second makes myterm a terminal by category alone, as its name says
    // nothing. The third gives nano a kind for the case that reaches it through a terminal.
    std::vector<DesktopLaunchers::Launcher> launchers(3);
    launchers[0].entry = DesktopEntry::parse("[Desktop Entry]\nType=Application\nName=G\nExec=zztool geany %F\nMimeType=text/plain;\n");
    launchers[1].entry = DesktopEntry::parse("[Desktop Entry]\nType=Application\nName=T\nExec=myterm\nCategories=System;TerminalEmulator;\n");
    launchers[2].entry = DesktopEntry::parse("[Desktop Entry]\nType=Application\nName=N\nExec=nano %F\nMimeType=text/plain;\n");
    const DocumentOpeners openers(launchers, home, {bin});
    // A name without a file in bin gets no file, which is how a program that is not installed
    // looks, as with "gedit". The last field carries the handed path as the handler's argument, so
    // "$@" and "$1" in a wrapper have something to stand for.
    const auto handler = [&](const QString& name, const FileURL& handed) {
        const FileURL file = bin.appending(name);
        return LauncherProgramResolver::Program{name, FixtureHome::exists(file) ? std::optional(file) : std::nullopt, {}, {},
                                                {handed.path()}};
    };
    // The option is the word written just before the file. It decides what a terminal does: after
    // "-e" or "--" the file is the command to run, after "-T" it is not.
    const auto word = [](const FileURL& file, const char* option = "") {
        return LauncherProgramResolver::Program{file.lastComponent(), file, {}, QString::fromLatin1(option)};
    };
    // A wrapper is followed to the program that gets the file in the end. For "exec xterm -hold -e
    // nano "$1"" the terminal's command is nano, the file is nano's argument, and nano's launcher
    // declares text, so the answer is "opens". With "xterm -e "$1"" the file itself is the command
    // and runs. In "firejail python3 app.py "$1"" python3 runs app.py, and the handed file is a
    // mere argument to it, so nothing can be told, although python3 handed that same file directly
    // would run it.
    const struct {
        const char* name;
        QString handler;
        LauncherProgramResolver::Program handed;
        Handling expected;
        std::string wrapper = {}; // the handler's own lines, when it is a shell script
    } cases[] = {
        {"a runner", "firejail", word(script), Handling::runs},
        {"an editor declaring text, past the tool before it", "geany", word(script), Handling::opens},
        {"the tool before it declares nothing", "zztool", word(script), Handling::untold},
        {"a program not installed", "gedit", word(script), Handling::untold},
        {"a terminal's command", "xterm", word(script, "-e"), Handling::runs},
        {"a terminal handed a file as no command", "xterm", word(script, "-T"), Handling::untold},
        {"a terminal its launcher names", "myterm", word(script, "--"), Handling::runs},
        {"an interpreter of the file's language", "python3", word(pyScript), Handling::runs},
        {"an interpreter the file's #! line names", "python3", word(envPy), Handling::runs},
        {"an interpreter of another language", "python3", word(script), Handling::untold},
        {"a shell handed a shell script", "bash", word(script), Handling::runs},
        {"a shell handed text", "bash", word(notes), Handling::untold},
        {"Wine handed a Windows program", "wine", word(exe), Handling::runs},
        {"Wine handed a script", "wine", word(script), Handling::untold},
        {"a wrapper that runs what it is handed", "edit", word(script), Handling::runs, "#!/bin/sh\nexec \"$@\"\n"},
        {"a wrapper that hands it to an editor", "edit", word(script), Handling::opens, "#!/bin/sh\nexec geany \"$@\"\n"},
        {"a wrapper that hands it to a terminal's editor", "edit", word(script), Handling::opens,
         "#!/bin/bash\nexec xterm -hold -e nano \"$1\"\n"},
        {"a wrapper that hands it to a terminal's command", "edit", word(script), Handling::runs,
         "#!/bin/sh\nxterm -e \"$1\" &\n"},
        {"a wrapper that hands it to an interpreter's script", "edit", word(envPy), Handling::untold,
         "#!/bin/sh\nexec firejail python3 " + pyScript.native() + " \"$1\"\n"},
        {"a wrapper that does not run it", "edit", word(script), Handling::untold, "#!/bin/sh\nexec true\n"},
        {"a wrapper that is no shell script", "edit", word(script), Handling::untold, "#!/usr/bin/python3\nimport os\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The wrapper must be on disk before handler() looks for it. The openers were built
        // earlier and "edit" changes from case to case, so its lines have to be read at each call;
        // an answer remembered by path would carry over from the case before.
        if (!c.wrapper.empty())
            tool("edit", c.wrapper);
        EXPECT_EQ(openers.handling(handler(c.handler, *c.handed.file), "x", c.handed), c.expected);
    }
    // These openers are known by name even without a file. For some the first argument matters:
    // "gio open" opens the file, while "gio list" below only names it and so tells nothing.
    for (const auto& [name, first] : {std::pair{"xdg-open", ""}, {"exo-open", ""}, {"kde-open5", ""}, {"gio", "open"}, {"kioclient5", "exec"}})
        EXPECT_EQ(openers.handling({QString::fromLatin1(name), std::nullopt, {}}, QString::fromLatin1(first), word(script)), Handling::opens)
            << name;
    EXPECT_EQ(openers.handling({"gio", std::nullopt, {}}, "list", word(script)), Handling::untold);
}

} // namespace
