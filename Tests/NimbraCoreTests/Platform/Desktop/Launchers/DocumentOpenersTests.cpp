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
    const FileURL elf = fixture.fileWithContents("home/prog", appImageBytes());
    const FileURL notes = fixture.fileWithContents("home/notes.txt", "bread, tea\n");
    const LauncherProgramResolver::Program editor{"editor", bin.appending("editor"), {}};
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
        {"none declared", "Categories=Utility;\n", Handling::runs, Handling::runs, Handling::runs},
        {"a terminal", "Categories=System;TerminalEmulator;\nMimeType=text/plain;\n", Handling::runs, Handling::runs, Handling::runs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = "[Desktop Entry]\nType=Application\nName=Editor\nExec=env LANG=C editor %F\n" + c.lines;
        std::vector<DesktopLaunchers::Launcher> launchers(1);
        launchers.front().entry = DesktopEntry::parse(QByteArray::fromStdString(text));
        const DocumentOpeners openers(launchers, home, {bin});
        EXPECT_EQ(openers.handling(editor, "run", script), c.script);
        EXPECT_EQ(openers.handling(editor, "prog", elf), c.elf);
        EXPECT_EQ(openers.handling(editor, "notes.txt", notes), c.notes);
    }
}

// The desktop's openers open whatever they are handed, by any of their names; a runner runs it
// whatever its launcher declares; a launcher's kinds are the program's it is for, past the tool
// that starts it.
TEST(DocumentOpeners, OpenersOpenRunnersRunAndALaunchersKindsAreItsProgramsOwn)
{
    FixtureHome fixture;
    const FileURL home = fixture.folder("home");
    const FileURL bin = fixture.folder("bin");
    for (const char* program : {"editor", "firejail", "zztool"}) {
        fixture.fileWithContents(QStringLiteral("bin/") + program, "#!/bin/sh\n");
        ::chmod(fixture.native(QStringLiteral("bin/") + program).c_str(), 0755);
    }
    const FileURL script = fixture.fileWithContents("home/run", "#!/bin/sh\nexec true\n");
    std::vector<DesktopLaunchers::Launcher> launchers(2);
    launchers[0].entry = DesktopEntry::parse("[Desktop Entry]\nType=Application\nName=E\nExec=zztool editor %F\nMimeType=text/plain;\n");
    launchers[1].entry = DesktopEntry::parse("[Desktop Entry]\nType=Application\nName=F\nExec=firejail %F\nMimeType=text/plain;\n");
    const DocumentOpeners openers(launchers, home, {bin});
    const auto program = [&](const char* name) {
        return LauncherProgramResolver::Program{QString::fromLatin1(name), bin.appending(name), {}};
    };
    EXPECT_EQ(openers.handling(program("editor"), "run", script), Handling::opens);
    EXPECT_EQ(openers.handling(program("zztool"), "editor", script), Handling::runs) << "the tool before the editor";
    EXPECT_EQ(openers.handling(program("firejail"), "run", script), Handling::runs);
    for (const auto& [name, first] : {std::pair{"xdg-open", ""}, {"exo-open", ""}, {"kde-open5", ""}, {"gio", "open"}, {"kioclient5", "exec"}})
        EXPECT_EQ(openers.handling({QString::fromLatin1(name), std::nullopt, {}}, QString::fromLatin1(first), script), Handling::opens)
            << name;
    EXPECT_EQ(openers.handling({"gio", std::nullopt, {}}, "list", script), Handling::runs);
}

} // namespace
