/*
 * Checks how the search path for command line tools is put together from a probe of the login
 * shell and a list of fallback folders, and how tools are then found along it. A fake shell script
 * stands in for the login shell and writes a line to a file at each start, so the tests can count
 * probes as well as compare results. The result of the first request is kept, even after a failed
 * probe. The last test covers the fixed locations of the system tools.
 */
#include "NimbraCore/Platform/Processes/LoginShellPathResolver.h"
#include "NimbraCore/Infrastructure/Processes/SIPTool.h"
#include "TestSupport/FixtureHome.h"

#include <QFile>

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const QStringList fixedFolders{"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin", "/bin", "/usr/sbin", "/sbin"};

// Builds the expected fallback in its order: Node folders, then the two tool folders under the
// home, then the fixed folders.
QStringList fallbackFor(const QString& home, const QStringList& nodeBins = {})
{
    return nodeBins + QStringList{home + "/.cargo/bin", home + "/development/flutter/bin"} + fixedFolders;
}

// A login shell that records each start in "starts" and then behaves as `body` says.
FileURL fakeShell(FixtureHome& home, const std::string& body)
{
    // The line is written before the body runs, so a body that fails or hangs still counts as a
    // start. It holds the first argument and the session variable, which lets a test check how the
    // shell was called.
    const FileURL script = home.fileWithContents(
        "shell/fake-login",
        "#!/bin/sh\necho \"$1 $SHELL_SESSIONS_DISABLE\" >> " + home.native("starts") + "\n" + body + "\n");
    home.setMode("shell/fake-login", 0755);
    return script;
}

LoginShellPathResolver::Dependencies dependencies(FixtureHome& home, std::optional<FileURL> shell)
{
    // The shell is copied into the function, so it stays valid after this call returns. No value
    // stands for a user without a login shell.
    return {[shell] { return shell; }, home.path(), ProcessRunner::live(), 5s};
}

QStringList starts(FixtureHome& home)
{
    QFile file(home.path() + "/starts");
    // No file means that the shell was not started, which counts as an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(LoginShellPathResolver, UsesTheTextBetweenTheMarkersThenTheFallbackFolders)
{
    FixtureHome home;
    // The fake shell prints a greeting, sets its own PATH and then runs the command it was handed
    // as its second argument, so the markers come from the resolver's own probe. The tilde entry
    // becomes the home's bin, while the empty and relative entries are dropped.
    const FileURL shell = fakeShell(home, "echo 'Welcome back'\nPATH='/opt/homebrew/bin:~/bin::/usr/bin:relative/bin'\n"
                                          "export PATH\nexec /bin/sh -c \"$2\"");
    LoginShellPathResolver resolver(dependencies(home, shell));
    // /opt/homebrew/bin and /usr/bin keep their early places from the shell and are not repeated
    // among the fallback folders.
    const QStringList expected = QStringList{"/opt/homebrew/bin", home.path() + "/bin", "/usr/bin",
                                             home.path() + "/.cargo/bin", home.path() + "/development/flutter/bin",
                                             "/usr/local/bin", "/bin", "/usr/sbin", "/sbin"};
    EXPECT_EQ(resolver.resolvedPathString(), expected.join(':'));
    EXPECT_EQ(starts(home), QStringList{"-lic 1"}) << "a login interactive shell, shell sessions off";
}

TEST(LoginShellPathResolver, ProbeFailuresLeaveTheFallbackAloneAndAreNotRetried)
{
    struct Case {
        const char* name;
        std::string body;
    };
    const std::vector<Case> cases{
        {"no end marker", "printf '__PATH_START__/x/bin'"},
        {"too slow", "sleep 30"},
        {"fails to run", "exit 1"},
    };
    for (const Case& c : cases) {
        FixtureHome home;
        auto deps = dependencies(home, fakeShell(home, c.body));
        // Short enough that the sleeping shell runs into it without holding up the tests.
        deps.probeTimeout = 0.3s;
        LoginShellPathResolver resolver(deps);
        EXPECT_EQ(resolver.resolvedPathString(), fallbackFor(home.path()).join(':')) << c.name;
        // The second request must give the same answer without another start, which the count
        // below confirms.
        EXPECT_EQ(resolver.resolvedPathString(), fallbackFor(home.path()).join(':')) << c.name;
        EXPECT_EQ(starts(home).size(), 1) << c.name;
    }

    FixtureHome home;
    LoginShellPathResolver noShell(dependencies(home, std::nullopt));
    EXPECT_EQ(noShell.resolvedPathString(), fallbackFor(home.path()).join(':'));
}

TEST(LoginShellPathResolver, ConcurrentFirstRequestsShareOneProbe)
{
    FixtureHome home;
    // The pause keeps the first probe running while the second request arrives.
    LoginShellPathResolver resolver(dependencies(home, fakeShell(home, "sleep 0.3; printf '__PATH_START__/a:/b__PATH_END__'")));
    QString first;
    QString second;
    {
        // Both threads are joined at the end of this block, so the two strings are finished before
        // they are compared.
        std::jthread a([&] { first = resolver.resolvedPathString(); });
        std::jthread b([&] { second = resolver.resolvedPathString(); });
    }
    EXPECT_EQ(first, second);
    EXPECT_TRUE(first.startsWith("/a:/b:"));
    EXPECT_EQ(starts(home).size(), 1);
}

TEST(LoginShellPathResolver, NodeVersionsComeNewestFirstByNumber)
{
    FixtureHome home;
    // Sorted as text, v9.0.0 would come first, but by number it is the oldest.
    for (const char* version : {"v9.0.0", "v18.20.4", "v22.3.0", "v20.11.1"})
        home.folder(QString(".nvm/versions/node/") + version + "/bin");
    LoginShellPathResolver resolver(dependencies(home, std::nullopt));
    const QString node = home.path() + "/.nvm/versions/node/";
    const QStringList bins{node + "v22.3.0/bin", node + "v20.11.1/bin", node + "v18.20.4/bin", node + "v9.0.0/bin"};
    EXPECT_EQ(resolver.resolvedPathString(), fallbackFor(home.path(), bins).join(':'));
}

TEST(LoginShellPathResolver, ExtractAndMerge)
{
    // Reading stops at the first end marker after the start marker, so the later one is ignored.
    // The empty entry between the colons is dropped.
    EXPECT_EQ(LoginShellPathResolver::extractPath("motd\n__PATH_START__/a::/b__PATH_END__ trailing __PATH_END__"),
              (QStringList{"/a", "/b"}));
    // Nothing between the markers is an empty list, while missing or reversed markers give no
    // value.
    EXPECT_EQ(LoginShellPathResolver::extractPath("__PATH_START____PATH_END__"), QStringList());
    EXPECT_EQ(LoginShellPathResolver::extractPath("__PATH_END____PATH_START__/a"), std::nullopt);
    EXPECT_EQ(LoginShellPathResolver::extractPath("no markers"), std::nullopt);
    EXPECT_EQ(LoginShellPathResolver::extractPath("__PATH_START__ /a :/b__PATH_END__"), (QStringList{" /a ", "/b"}))
        << "nothing is trimmed";

    // ~/bin becomes /h/bin, so the last entry is a duplicate and goes. A lone tilde, a dot, a bare
    // name and empty text are dropped as well.
    EXPECT_EQ(LoginShellPathResolver::merge({"~/bin", "", "/usr/bin", ".", "bin", "~", "/usr/bin", "/h/bin"}, "/h"),
              (QStringList{"/h/bin", "/usr/bin"}));
}

TEST(LoginShellPathResolver, TrustedExecutables)
{
    FixtureHome home;
    auto executable = [&](const QString& relative, mode_t mode) {
        home.fileWithContents(relative, "#!/bin/sh\n");
        home.setMode(relative, mode);
        return home.url(relative);
    };
    const FileURL good = executable("tools/good", 0755);
    // A folder that its group may write to is accepted, though a file with that permission is
    // refused below.
    home.setMode("tools", 0775);
    executable("open/tool", 0755);
    home.setMode("open", 0777);
    home.folder("links");
    const FileURL foreign = executable("tools/foreign", 0755);
    // The mode stays 0755, so the owner alone can be the reason for refusing this file.
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    executable("theirs/tool", 0755);
    // Here the folder changes hands and the file inside does not, which shows that the folder's
    // owner counts too.
    ASSERT_EQ(::chown(home.url("theirs").c_str(), 65534, 65534), 0);

    struct Case {
        const char* name;
        FileURL url;
        bool trusted;
    };
    // Links are judged by the file and folder they lead to: both links lie in the same folder, yet
    // the one into the world-writable folder is refused. The relative path is refused for its
    // form, although a file of that name exists in the fixture.
    const std::vector<Case> cases{
        {"0755 file in a 0775 folder", good, true},
        {"link to a trusted file", home.symlink("links/good", good.native()), true},
        {"missing", home.url("tools/missing"), false},
        {"folder", home.folder("tools/sub"), false},
        {"not executable", executable("tools/plain", 0644), false},
        {"group-writable", executable("tools/g", 0775), false},
        {"other-writable", executable("tools/o", 0757), false},
        {"in a world-writable folder", home.url("open/tool"), false},
        {"link into a world-writable folder", home.symlink("links/open", home.native("open/tool")), false},
        {"dangling link", home.symlink("links/dangling", home.native("nothing")), false},
        {"owned by another user", foreign, false},
        {"in a folder of another user", home.url("theirs/tool"), false},
        {"relative", FileURL::fromPath("tools/good"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoginShellPathResolver::isTrustedExecutable(c.url), c.trusted) << c.name;
}

TEST(LoginShellPathResolver, ToolLookupAlongThePath)
{
    FixtureHome home;
    home.fileWithContents("usr-local/x", "#!/bin/sh\n");
    home.setMode("usr-local/x", 0755);
    home.fileWithContents("untrusted/x", "#!/bin/sh\n");
    home.setMode("untrusted/x", 0777);
    home.symlink("brew/x", home.native("usr-local/x"));
    // The folder with the world-writable file comes first, so the lookup has to go past it to
    // reach brew.
    const std::string path = home.native("untrusted") + ":" + home.native("brew") + ":" + home.native("usr-local");
    LoginShellPathResolver resolver(dependencies(home, fakeShell(home, "printf '__PATH_START__" + path + "__PATH_END__'")));

    EXPECT_EQ(resolver.resolveCLI("x"), home.url("brew/x")) << "as found, link not resolved; untrusted one skipped";
    // brew/x and usr-local/x are the same file, and the one found first along the path is kept.
    EXPECT_EQ(resolver.resolveAllCLIs("x"), std::vector<FileURL>{home.url("brew/x")}) << "one URL per file";
    EXPECT_EQ(resolver.resolveCLI("absent"), std::nullopt);
    // Joined to the brew folder this name would reach an existing program, so a name with path
    // parts has to be refused as such.
    EXPECT_EQ(resolver.resolveCLI("../usr-local/x"), std::nullopt);
}

TEST(SIPTool, RawValuesAndFixedLocations)
{
    // Names must match exactly, including case, and a program outside the set gives no value.
    EXPECT_EQ(sipToolFromRawValue("xcrun"), SIPTool::xcrun);
    EXPECT_EQ(sipToolFromRawValue("Xcrun"), std::nullopt);
    EXPECT_EQ(sipToolFromRawValue("zsh"), std::nullopt);
    EXPECT_EQ(toolURL(SIPTool::codesign).path(), "/usr/bin/codesign");
    EXPECT_EQ(toolURL(SIPTool::launchctl).path(), "/bin/launchctl");
    EXPECT_EQ(toolURL(SIPTool::pkgutil).path(), "/usr/sbin/pkgutil");
    // Each tool's name must lead back to the same tool, so a new tool needs an entry in both
    // directions.
    for (SIPTool tool : SIPTools::allCases)
        EXPECT_EQ(sipToolFromRawValue(rawValue(tool)), tool);
}
