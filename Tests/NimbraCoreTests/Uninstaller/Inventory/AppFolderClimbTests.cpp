// Which folder is an application's own: from its program's folder up toward the folder directly in
// the place it was installed in, while nothing beside the way down holds another program.
#include "NimbraCore/Uninstaller/Inventory/AppFolderClimb.h"

#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

#include <set>
#include <sys/stat.h>

namespace {

using Stop = AppFolderClimb::Stop;

class AppFolderClimbTest : public ::testing::Test {
public:
    FileURL program(const QString& relative, const std::string& head = "\x7f" "ELF\x02\x01\x01")
    {
        const FileURL url = fixture.fileWithContents(relative, head + std::string(64, '\0'));
        ::chmod(url.c_str(), 0755);
        return url;
    }

    std::optional<AppFolderClimb::Result> climb(const QString& start, const QString& top, AppFolderClimb::Limits limits = {})
    {
        const AppFolderClimb::Named named = [this](const FileURL& file) { return namedPaths.count(file.path()) > 0; };
        return AppFolderClimb::climb(fixture.url(start), fixture.url(top), named, limits);
    }

    FixtureHome fixture;
    std::set<QString> namedPaths;
};

} // namespace

// A folder above the program's is taken only while its other entries hold no program: a file that
// runs (ELF, "#!"), at any depth, or one a launcher or a command link names. Data, a document with
// its execute bits, a program file that may not run and a link to a program elsewhere are none.
TEST_F(AppFolderClimbTest, AFolderAboveTheProgramsIsTakenOnlyWhileNothingBesideTheWayDownHoldsAProgram)
{
    const struct {
        const char* name;
        std::function<void(AppFolderClimbTest&, const QString& vendor)> beside;
        bool stops;
        const char* other; // the entry named as holding another program
    } cases[] = {
        {"an ELF program in a folder of its own", [](auto& t, const QString& v) { t.program(v + "/Tool2/tool2"); }, true, "Tool2"},
        {"a script deep down", [](auto& t, const QString& v) { t.program(v + "/Tools/bin/x/run", "#!/bin/sh\n"); }, true, "Tools"},
        {"a program file directly beside", [](auto& t, const QString& v) { t.program(v + "/updater"); }, true, "updater"},
        {"a Java archive that may not run", [](auto& t, const QString& v) { t.fixture.file(v + "/Other/other.jar", 100); }, true, "Other"},
        {"a Windows program", [](auto& t, const QString& v) { t.fixture.file(v + "/Win/Setup.EXE", 100); }, true, "Win"},
        {"an interpreter's source", [](auto& t, const QString& v) { t.fixture.fileWithContents(v + "/tools/sync.py", "import os\n"); }, true, "tools"},
        {"a script whose mode does not let it run", [](auto& t, const QString& v) {
             const FileURL sh = t.fixture.fileWithContents(v + "/notes/run", "#!/bin/sh\n"); ::chmod(sh.c_str(), 0644);
         }, true, "notes"},
        {"an ELF executable whose mode does not let it run", [](auto& t, const QString& v) {
             std::string elf("\x7f" "ELF\x02\x01\x01", 7); elf.resize(64, '\0'); elf[16] = 2;
             t.fixture.fileWithContents(v + "/copy/tool", elf);
         }, true, "copy"},
        {"a file a launcher names", [](auto& t, const QString& v) {
             t.namedPaths.insert(t.fixture.file(v + "/Tool2/tool2.jar", 10).path()); t.namedPaths.insert(t.fixture.url(v + "/Tool2").path());
         }, true, "Tool2"},
        {"data only", [](auto& t, const QString& v) { t.fixture.file(v + "/share/data.bin", 1000); t.fixture.folder(v + "/empty"); }, false, nullptr},
        {"a document with its execute bits", [](auto& t, const QString& v) {
             const FileURL doc = t.fixture.fileWithContents(v + "/docs/readme.txt", "read me\n"); ::chmod(doc.c_str(), 0755);
         }, false, nullptr},
        {"a program file that may not run", [](auto& t, const QString& v) {
             const FileURL elf = t.program(v + "/lib/plugin"); ::chmod(elf.c_str(), 0644);
         }, false, nullptr},
        {"a link to a program elsewhere", [](auto& t, const QString& v) {
             t.fixture.symlink(v + "/bin-link", t.program("elsewhere/prog").native());
             t.fixture.symlink(v + "/dir-link", t.fixture.url("elsewhere").native());
         }, false, nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString vendor = QStringLiteral("apps%1/Vendor").arg(n++);
        program(vendor + "/App1/app1");
        program(vendor + "/App1/crashpad_handler"); // its own folder holds its helpers, and goes whole
        c.beside(*this, vendor);
        const auto result = climb(vendor + "/App1", vendor);
        ASSERT_TRUE(result.has_value());
        if (c.stops) {
            EXPECT_EQ(result->folder, fixture.url(vendor + "/App1"));
            EXPECT_EQ(result->stopped, (Stop{fixture.url(vendor), {fixture.url(vendor + "/" + c.other)}}));
        } else {
            EXPECT_EQ(result->folder, fixture.url(vendor));
            EXPECT_EQ(result->stopped, std::nullopt);
        }
    }
}

// The climb goes one folder at a time and stops at the first that holds another program, naming
// every entry there that does; it never goes above `top`.
TEST_F(AppFolderClimbTest, TheClimbStopsAtTheFirstFolderHoldingAnotherProgramAndNeverPassesTop)
{
    program("Vendor/Suite/App1/bin/app1");
    fixture.file("Vendor/Suite/App1/share/icon.png", 10);
    program("Vendor/Suite/Tool2/tool2");
    program("Vendor/Suite/Tool3/tool3");
    fixture.file("Vendor/Suite/license.txt", 10);
    program("Vendor/Other/other"); // above where the climb stops: never looked at
    auto result = climb("Vendor/Suite/App1/bin", "Vendor");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->folder, fixture.url("Vendor/Suite/App1"));
    EXPECT_EQ(result->stopped,
              (Stop{fixture.url("Vendor/Suite"), {fixture.url("Vendor/Suite/Tool2"), fixture.url("Vendor/Suite/Tool3")}}));

    result = climb("Vendor/Suite/App1/bin", "Vendor/Suite/App1");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->folder, fixture.url("Vendor/Suite/App1"));
    EXPECT_EQ(result->stopped, std::nullopt);

}

// A program in a "bin" folder lies in an installation laid out as a prefix: the runtime and tools
// it brings beside that bin ("jbr/bin/java", "lib/helper") are its own, so the climb goes on to the
// installation's folder, and above it asks again as anywhere. Only a program something names as
// its own stops it there.
TEST_F(AppFolderClimbTest, AnInstallationLaidOutAsAPrefixIsTakenWithWhatLiesBesideItsBin)
{
    program("Vendor/IDE/bin/ide.sh", "#!/bin/sh\n");
    program("Vendor/IDE/bin/fsnotifier");
    program("Vendor/IDE/jbr/bin/java");
    program("Vendor/IDE/lib/helper");
    program("Vendor/Tool2/tool2");
    auto result = climb("Vendor/IDE/bin", "Vendor");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->folder, fixture.url("Vendor/IDE"));
    EXPECT_EQ(result->stopped, (Stop{fixture.url("Vendor"), {fixture.url("Vendor/Tool2")}}));

    namedPaths.insert(fixture.url("Vendor/IDE/lib").path()); // a command link leads to lib/helper
    result = climb("Vendor/IDE/bin", "Vendor");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->folder, fixture.url("Vendor/IDE/bin"));
    EXPECT_EQ(result->stopped, (Stop{fixture.url("Vendor/IDE"), {fixture.url("Vendor/IDE/lib")}}));
    namedPaths.clear();

    // The installation's scripts name the runtime they bring, whatever its name; a program beside
    // the bin that nothing of the installation shows as its own is another product.
    program("Tool/bin/tool.sh", "#!/bin/sh\nTOOL_HOME=$(dirname \"$0\")/..\nexec \"$TOOL_HOME/runtime-17/bin/java\" -jar x\n");
    program("Tool/runtime-17/bin/java");
    result = climb("Tool/bin", "Tool");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->folder, fixture.url("Tool"));
    EXPECT_EQ(result->stopped, std::nullopt);
    program("Kit/bin/kit");
    program("Kit/lib/libkit.so");
    program("Kit/Other/other");
    result = climb("Kit/bin", "Kit");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->folder, fixture.url("Kit/bin"));
    EXPECT_EQ(result->stopped, (Stop{fixture.url("Kit"), {fixture.url("Kit/Other")}}));
}

// In a Wine prefix a Windows program is any "*.exe", whatever its mode; a library beside is none.
TEST_F(AppFolderClimbTest, InAWinePrefixAnyExeIsAProgram)
{
    fixture.file("Program Files/Vendor/App1/app1.exe", 100);
    fixture.file("Program Files/Vendor/Tool2/TOOL2.EXE", 100);
    fixture.file("Program Files/Vendor/Shared/shared.dll", 100);
    auto windows = climb("Program Files/Vendor/App1", "Program Files/Vendor");
    ASSERT_TRUE(windows.has_value());
    EXPECT_EQ(windows->stopped, (Stop{fixture.url("Program Files/Vendor"), {fixture.url("Program Files/Vendor/Tool2")}}));
}

// A folder of separate programs (a "bin" that is no installation's own, a folder holding an
// AppImage) is not the application's where another program lies in it: only the program is. A
// bin that lies in an installation, or a program's folder of helpers, goes whole.
TEST_F(AppFolderClimbTest, InAFolderOfSeparateProgramsOnlyTheProgramIsTheApplications)
{
    const std::string image = std::string("\x7f" "ELF\x02\x01\x01\x00" "AI\x02", 11);
    const struct {
        const char* name;
        std::vector<std::pair<QString, std::string>> programs; // the first is the application's
        std::vector<QString> data;
        QString top;
        QString result; // the folder or program that is the application's
        std::vector<QString> others;
    } cases[] = {
        {"a bin of the place itself", {{"Apps/bin/app", {}}, {"Apps/bin/xxd", {}}}, {}, "Apps/bin", "Apps/bin/app", {"Apps/bin/xxd"}},
        {"a bin with nothing of an installation beside it", {{"Apps/Vendor/bin/app", {}}, {"Apps/Vendor/bin/tool", {}}},
         {"Apps/Vendor/notes.txt"}, "Apps/Vendor", "Apps/Vendor/bin/app", {"Apps/Vendor/bin/tool"}},
        {"a bin of the place holding the program alone", {{"Apps/bin/app", {}}}, {"Apps/bin/app.conf"}, "Apps/bin", "Apps/bin", {}},
        {"AppImages", {{"Apps/AppImages/a.AppImage", image}, {"Apps/AppImages/b.AppImage", image}}, {}, "Apps/AppImages",
         "Apps/AppImages/a.AppImage", {"Apps/AppImages/b.AppImage"}},
        {"an AppImage and its icon", {{"Apps/One/one.AppImage", image}}, {"Apps/One/one.png"}, "Apps/One", "Apps/One", {}},
        {"a program's helpers", {{"Apps/Chat/chat", {}}, {"Apps/Chat/chrome-sandbox", {}}, {"Apps/Chat/crashpad_handler", {}}},
         {"Apps/Chat/resources/app.asar"}, "Apps/Chat", "Apps/Chat", {}},
        {"an installation's bin", {{"Apps/IDE/bin/ide.sh", "#!/bin/sh\n"}, {"Apps/IDE/bin/fsnotifier", {}}, {"Apps/IDE/jbr/bin/java", {}}},
         {"Apps/IDE/lib/app.jar"}, "Apps/IDE", "Apps/IDE", {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString root = QStringLiteral("case%1/").arg(n++);
        for (const auto& [path, head] : c.programs)
            head.empty() ? program(root + path) : program(root + path, head);
        for (const QString& path : c.data)
            fixture.file(root + path, 10);
        const auto result = AppFolderClimb::climbFrom(fixture.url(root + c.programs.front().first), fixture.url(root + c.top),
                                                      [](const FileURL&) { return false; });
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->folder, fixture.url(root + c.result));
        if (c.others.empty()) {
            EXPECT_EQ(result->stopped, std::nullopt);
            continue;
        }
        std::vector<FileURL> others;
        for (const QString& other : c.others)
            others.push_back(fixture.url(root + other));
        EXPECT_EQ(result->stopped, (Stop{fixture.url(root + c.result).deletingLastComponent(), others}));
    }
}

// Where what an entry beside the way down holds cannot be told in the bounds (too many entries,
// too deep), the climb stops below it, toward keeping, and says it could not tell.
TEST_F(AppFolderClimbTest, WhereTheLookReachesItsBoundTheClimbStopsUntold)
{
    program("Vendor/App1/app1");
    for (int i = 0; i < 30; ++i)
        fixture.file(QStringLiteral("Vendor/Data/file%1.bin").arg(i, 2, 10, QLatin1Char('0')), 10);
    fixture.folder("Vendor/Deep/a/b/c/d");

    auto result = climb("Vendor/App1", "Vendor", {.entries = 20, .depth = 32});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->folder, fixture.url("Vendor/App1"));
    EXPECT_EQ(result->stopped, (Stop{fixture.url("Vendor"), {}}));

    result = climb("Vendor/App1", "Vendor", {.entries = 1000, .depth = 3});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->stopped, (Stop{fixture.url("Vendor"), {}}));

    result = climb("Vendor/App1", "Vendor", {.entries = 1000, .depth = 32});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->folder, fixture.url("Vendor"));
    EXPECT_EQ(result->stopped, std::nullopt);
}

// The climb walks the path with its links followed, and takes nothing it cannot place in `top`:
// a program's folder reached through a link that leads out of it lies in no folder of its own.
TEST_F(AppFolderClimbTest, AProgramFolderReachedThroughALinkIsClimbedWhereItLies)
{
    program("Vendor/1.2/app");
    program("Vendor/1.1/app");
    fixture.symlink("Vendor/current", "1.2");
    auto result = climb("Vendor/current", "Vendor");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->folder, fixture.url("Vendor/1.2"));
    EXPECT_EQ(result->stopped, (Stop{fixture.url("Vendor"), {fixture.url("Vendor/1.1")}}));

    program("Outside/app");
    fixture.symlink("Vendor/out", fixture.url("Outside").native());
    EXPECT_EQ(climb("Vendor/out", "Vendor"), std::nullopt);
    EXPECT_EQ(climb("Vendor/missing", "Vendor"), std::nullopt);
}
