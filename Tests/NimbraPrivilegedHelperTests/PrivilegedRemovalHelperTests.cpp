/*
 * Checks the helper that removes system files and packages with administrator rights, by running
 * it on a tree of its own under `root/`. A typical test makes files and dpkg records, builds a
 * manifest of tab-separated lines and hands it to `run`; then it compares the answers by line
 * index, what is left on disk, and the tool calls that `tools` recorded. A callback given to `run`
 * changes things after the manifest was written. The files, the records and `tools` last for a
 * whole test, so a table of cases sets them up again in its loop.
 */
#include "NimbraPrivilegedHelperTests/PrivilegedTestSupport.h"
#include "TestSupport/ImmutableFile.h"
#include "TestSupport/PrivateMountNamespace.h"
#include "TestSupport/RemadeEntry.h"
#include "TestSupport/WaitingFifoWriter.h"

#include "NimbraCore/Models/Cleanup/SafetyViolationError.h"

#include <gmock/gmock.h>

#include <QCoreApplication>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// The smallest entry that these tests expect to pass as an application's launcher;
// `Type=Application` sets it apart from the `Type=Link` entries used beside it. It ends with a
// newline and has one group, so the snap tests can append `X-SnapInstanceName=foo` as another key
// of that group.
constexpr const char* applicationEntry = "[Desktop Entry]\nType=Application\nName=Foo\nExec=foo\n";

// Ends the last line with a newline too, since the helper's output is compared as one string: the
// lines `a` and `b` give "a\nb\n".
std::string lines(std::initializer_list<std::string> all)
{
    std::string text;
    for (const std::string& line : all)
        text += line + '\n';
    return text;
}

// apt-get's arguments as the helper gives them: every run first keeps apt from removing on its own.
std::vector<std::string> aptLeading(std::initializer_list<std::string> rest)
{
    // `-o` and its value are two arguments and come before the subcommand. The result is used as
    // the beginning of a call to match: with `remove` appended it also fits `remove --yes -- foo`.
    std::vector<std::string> arguments{"-o", "APT::Get::AutomaticRemove=false"};
    arguments.insert(arguments.end(), rest);
    return arguments;
}

// The same two arguments as they stand in a recorded command line, where the program appears
// without its folder. The trailing space lets a subcommand follow directly; callers wrap that in
// std::string, because two character pointers cannot be added.
constexpr const char* aptOption = "apt-get -o APT::Get::AutomaticRemove=false ";

bool everyAptRunKeepsApartWhatNobodyNamed(const std::vector<std::string>& calls)
{
    // Also true for a list without an apt-get call, so it does not tell whether apt ran; the tests
    // that use it count the runs separately.
    return std::all_of(calls.begin(), calls.end(), [](const std::string& call) {
        return !call.starts_with("apt-get") || call.starts_with(aptOption);
    });
}

// The answer of a removal that freed `bytes`: the line that tells it, when it freed any, then the
// answer itself.
std::string answerFreeing(std::int64_t bytes, const std::string& answer)
{
    // The index is the number after the first tab: for "OK\t3\tremoved" the text from there is
    // "3\tremoved", and std::stoi stops at the tab with 3.
    const int index = std::stoi(answer.substr(answer.find('\t') + 1));
    // The freed line comes first and carries the answer's own index, so both can be matched to the
    // same manifest line. With 0 bytes there is no such line.
    return (bytes > 0 ? PrivilegedUninstallManifest::freedLine(index, bytes) : std::string()) + answer + '\n';
}

void overwrite(const FileURL& file, const std::string& contents)
{
    // Truncating in place keeps the file's inode, mode and single name, so the contents alone
    // change. The temporary stream is closed at the end of the statement, which puts the bytes in
    // the file before the helper reads it.
    std::ofstream(file.native(), std::ios::binary | std::ios::trunc) << contents;
}

} // namespace

TEST_F(PrivilegedHelperTest, RemovesCheckedTargetsOfEveryPlaceThroughDescriptorsAndAnswersEachOne)
{
    fixture.file("root/opt/app/bin/app", 64);
    // The link sits inside the folder to be removed and leads out of it: the removal has to take
    // the link itself and leave `outside/victim`.
    fixture.symlink("root/opt/app/lib/shared", fixture.native("outside"));
    fixture.file("outside/victim", 8);
    fixture.file("root/opt/other/keep", 8);
    fixture.file("root/usr/local/bin/app", 8);
    fixture.file("root/etc/xdg/autostart/app.desktop", 8);
    fixture.file("root/usr/local/share/applications/app.desktop", 8);
    fixture.file("root/etc/systemd/system/app.service", 8);
    std::vector<std::int64_t> bytes;
    for (const char* target : {"usr/local/share/applications/app.desktop", "opt/app", "usr/local/bin/app",
                               "etc/xdg/autostart/app.desktop", "etc/systemd/system/app.service"})
        bytes.push_back(bytesOf(target));

    const Run result = run("0\tSTOP_SYSTEM_UNIT\t" + systemPath("etc/systemd/system/app.service") + '\n'
                           + removeLine(0, "usr/local/share/applications/app.desktop") + removeLine(1, "opt/app")
                           + removeLine(2, "usr/local/bin/app") + removeLine(3, "etc/xdg/autostart/app.desktop")
                           + removeLine(4, "etc/systemd/system/app.service") + removeLine(5, "opt/gone"));

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, answerFreeing(bytes[0], "OK\t0\tremoved") + answerFreeing(bytes[1], "OK\t1\tremoved")
                              + answerFreeing(bytes[2], "OK\t2\tremoved") + answerFreeing(bytes[3], "OK\t3\tremoved")
                              + answerFreeing(bytes[4], "OK\t4\tremoved") + "OK\t5\talready\n");
    for (const char* gone : {"root/opt/app", "root/usr/local/bin/app", "root/etc/xdg/autostart/app.desktop",
                             "root/etc/systemd/system/app.service", "root/usr/local/share/applications/app.desktop"})
        EXPECT_FALSE(exists(gone)) << gone;
    EXPECT_TRUE(exists("outside/victim"));
    EXPECT_TRUE(exists("root/opt/other/keep"));
    // The whole list is compared in order: the unit is disabled and stopped first, systemd reloads
    // last, and finding out who owns the files started no package tool.
    EXPECT_THAT(tools.commandLines(), ElementsAre("systemctl disable --now -- app.service", "systemctl daemon-reload"));
}

// The parts of an application installed by hand go together: when one of them would be refused
// (its folder holds a package's files, its launcher among the packages' launchers is no
// application's), nothing of the manifest goes, and every answer names the refused part and why.
TEST_F(PrivilegedHelperTest, AnApplicationsPartsGoTogetherOrNotAtAll)
{
    // Builds the ordinary line and swaps its verb. The 8 replaced characters are `REMOVE` and the
    // tab on either side. Path, type, owner and identity stay as `removeLine` took them from the
    // file, so the files are made before the lines.
    const auto partLine = [this](int index, const QString& relative) {
        std::string line = removeLine(index, relative);
        return line.replace(line.find("\tREMOVE\t"), 8, "\tREMOVE_PART\t");
    };
    const struct {
        const char* name;
        const char* folderOwner; // the package that lists /opt/mixed, empty for none
        const char* launcher;
        const char* refusedPart; // empty when every part goes
        const char* reason;
    } cases[] = {
        {"a package's files in its folder", "mixed-data", applicationEntry, "opt/mixed",
         "Owned by the package mixed-data: only its package manager removes it."},
        {"its launcher no application's", "", "[Desktop Entry]\nType=Link\nURL=https://x\n", "usr/share/applications/mixed.desktop",
         "Not an application launcher."},
        {"its own files alone", "", applicationEntry, "", ""},
    };
    for (const auto& c : cases) {
        tools.reset();
        fixture.file("root/opt/mixed/run.sh", 8);
        fixture.fileWithContents("root/usr/share/applications/mixed.desktop", c.launcher);
        // A plain REMOVE line names this file, not a part line. It still shares the parts' fate,
        // which shows that a refused part holds back the other lines of the manifest as well.
        fixture.file("root/etc/xdg/autostart/mixed.desktop", 8);
        // With no owner, no package is recorded at all, rather than one with an empty name. The
        // recorded package lists `/opt` besides `/opt/mixed`, as packages list the parent folders
        // of their files.
        if (std::string(c.folderOwner).empty())
            recordPackages({});
        else
            recordPackages({{.name = c.folderOwner, .files = {"/opt", "/opt/mixed"}}});

        // The folder comes before the launcher: nothing goes before every part passed.
        const Run result = run(partLine(0, "opt/mixed") + partLine(1, "usr/share/applications/mixed.desktop")
                               + removeLine(2, "etc/xdg/autostart/mixed.desktop"));

        const bool goes = std::string(c.refusedPart).empty();
        for (const char* part : {"root/usr/share/applications/mixed.desktop", "root/opt/mixed", "root/etc/xdg/autostart/mixed.desktop"})
            EXPECT_EQ(exists(part), !goes) << c.name << ": " << part;
        // The OK answers would come with freed lines whose sizes were not measured here, so a case
        // that goes through is judged by the tree alone.
        if (goes)
            continue;
        const std::string refused = std::string(PrivilegedUninstallManifest::partsRefusedPrefix) + systemPath(c.refusedPart) + ": " + c.reason;
        EXPECT_EQ(result.out, lines({"SKIP\t0\t" + refused, "SKIP\t1\t" + refused, "SKIP\t2\t" + refused})) << c.name;
    }
}

// Removing a hand-installed folder that has another folder of the same file system bind-mounted
// inside it must not reach through the mount: the mounted folder and what holds it stay, the rest
// goes, and the line says a mounted folder was left alone, as a failure (a refusal would say that
// nothing was touched).
TEST_F(PrivilegedHelperTest, LeavesAFolderBindMountedInsideATargetAlone)
{
    fixture.file("root/opt/app/bin/app", 8);
    fixture.folder("root/opt/app/share/v");
    fixture.file("outside/victim/one", 8);
    fixture.file("outside/victim/two", 8);
    // Taken before the mount exists, so the target's identity describes the plain folder. Only
    // `bin` is counted as going, because `share` has to stay with the mount point inside it.
    const std::string manifest = removeLine(0, "opt/app");
    const std::int64_t going = bytesOf("opt/app/bin");
    // The checks inside the namespace report by text: an empty string means that they held,
    // anything else says what went wrong and appears in the comparison below. No value means that
    // the namespace could not be had.
    const auto answer = PrivateMountNamespace::run([&]() -> std::string {
        if (!PrivateMountNamespace::bindMount(fixture.url("outside/victim"), system("opt/app/share/v")))
            return "bind mount refused";
        const Run result = run(manifest);
        const std::string expected =
            answerFreeing(going, "ERR\t0\tA mounted file or folder was left alone: " + systemPath("opt/app/share/v"));
        // The status is 0 although the line is an ERR: what went wrong with one item is told in
        // its answer, while `refusedStatus` is for a run that was turned down as a whole.
        if (result.status != 0 || result.out != expected)
            return "answered " + result.out + result.err;
        if (exists("root/opt/app/bin"))
            return "the rest of the folder was left";
        return {};
    });
    if (!answer)
        GTEST_SKIP() << PrivateMountNamespace::unavailable;
    EXPECT_EQ(*answer, "");
    EXPECT_TRUE(exists("outside/victim/one"));
    EXPECT_TRUE(exists("outside/victim/two"));
}

TEST_F(PrivilegedHelperTest, RefusesTheWholeRunWhenTheManifestIsNotExactlyAsWrittenOrNotPrivate)
{
    // Each case spoils the run folder between the writing of the manifest and the helper's reading
    // of it. The helper then has to give the matching reason, print no answers and leave the
    // target in place.
    struct Case {
        const char* name;
        std::function<void(PrivilegedHelperTest&, const PrivilegedRunFolder&)> tamper;
        const char* reason;
    };
    // A failing ASSERT in a lambda leaves the lambda, not the test. The variable has the name of
    // the system call, hence the explicit `::`.
    const auto chmod = [](const FileURL& url, mode_t mode) { ASSERT_EQ(::chmod(url.c_str(), mode), 0); };
    // The FIFO is linked in from outside, so that it outlives the run folder for its writer.
    std::optional<WaitingFifoWriter> fifoWriter;
    const Case cases[] = {
        {"changed after it was written",
         [](PrivilegedHelperTest& t, const PrivilegedRunFolder& f) {
             // The new contents are well formed, and the file keeps its mode and its one name.
             // That leaves the digest handed over on the command line to tell the difference.
             overwrite(f.manifest(), t.removeLine(0, "opt/keep") + t.removeLine(1, "etc/systemd"));
         },
         "The manifest changed after it was written."},
        {"folder open to others", [&](PrivilegedHelperTest&, const PrivilegedRunFolder& f) { chmod(f.folder(), 0755); },
         "not private"},
        {"manifest readable by others", [&](PrivilegedHelperTest&, const PrivilegedRunFolder& f) { chmod(f.manifest(), 0644); },
         "not private"},
        {"manifest with a second name",
         [](PrivilegedHelperTest&, const PrivilegedRunFolder& f) {
             // Mode and contents remain right, but the link count rises to 2: the manifest can now
             // be reached under a name besides the one the helper was given.
             ASSERT_EQ(::link(f.manifest().c_str(), (f.folder().native() + "/copy").c_str()), 0);
         },
         "not private"},
        {"manifest swapped for a link",
         [](PrivilegedHelperTest& t, const PrivilegedRunFolder& f) {
             // The file is moved out and linked back by name, so following the link would reach
             // the very same bytes and the right digest. The link has to be refused as such.
             ASSERT_EQ(::rename(f.manifest().c_str(), t.fixture.native("outside/manifest.tsv").c_str()), 0);
             ASSERT_EQ(::symlink(t.fixture.native("outside/manifest.tsv").c_str(), f.manifest().c_str()), 0);
         },
         "not private"},
        {"manifest swapped for a FIFO",
         [&](PrivilegedHelperTest& t, const PrivilegedRunFolder& f) {
             const FileURL fifo = t.fixture.fifo("outside/pipe");
             // Mode 0600 is closed to others, so the permissions give no reason for the refusal.
             ASSERT_EQ(::chmod(fifo.c_str(), 0600), 0);
             // The writer waits on the pipe before the pipe takes the manifest's name. Opening a
             // FIFO for writing waits for a reader, so a helper that opened the entry before
             // looking at its type would let this writer through.
             fifoWriter.emplace(fifo.native());
             ASSERT_EQ(::unlink(f.manifest().c_str()), 0);
             ASSERT_EQ(::link(fifo.c_str(), f.manifest().c_str()), 0);
         },
         "not private"},
    };
    for (const Case& c : cases) {
        fixture.folder("root/opt/keep");
        const Run result = run(removeLine(0, "opt/keep"), [&](const PrivilegedRunFolder& folder) { c.tamper(*this, folder); });
        EXPECT_EQ(result.status, PrivilegedRemovalHelper::refusedStatus) << c.name;
        EXPECT_THAT(result.err, HasSubstr(c.reason)) << c.name;
        EXPECT_THAT(result.out, IsEmpty()) << c.name;
        EXPECT_TRUE(exists("root/opt/keep")) << c.name;
    }
    // Guards the access below: the last case fills the optional, and a step that failed before
    // that would leave it empty.
    ASSERT_TRUE(fifoWriter);
    EXPECT_FALSE(fifoWriter->release()) << "the helper opened the FIFO";
    // The loop does not reset the recorder, so an empty list here covers all six cases.
    EXPECT_THAT(tools.commandLines(), IsEmpty());
}

TEST_F(PrivilegedHelperTest, TakesTheUserIdOnlyAsAWellFormedArgumentOfTheUserWhoAsked)
{
    PrivilegedRunFolder folder;
    // `create` gives something back only when it fails, so false is the good result.
    ASSERT_FALSE(folder.create(fixture.url("tmp"), "0\tPURGE\tfoo\n"));
    const std::string me = std::to_string(::getuid());
    const std::string other = std::to_string(::getuid() + 1);
    const auto arguments = [&](const std::string& uid) {
        return std::vector<std::string>{"--uid", uid, "--manifest", folder.manifest().native(), "--sha256", folder.sha256()};
    };
    // These have to fail as text, before any user is compared. A lenient number parser would take
    // "+0" and " 0" as 0 and could turn "-1" into 4294967295, which is 2^32 - 1 and the same as
    // uid_t(-1), the value that stands for no user.
    for (const std::string& malformed : {std::string("-1"), std::string("+0"), std::string(" 0"), std::string("4294967295"), std::string("x")})
        EXPECT_THAT(runWith(arguments(malformed)).err, HasSubstr("Usage:")) << malformed;
    // Six arguments, as in a proper call, but with `--uid` twice and no `--manifest`: the right
    // count does not make a call well formed.
    EXPECT_THAT(runWith({"--uid", me, "--uid", me, "--sha256", folder.sha256()}).err, HasSubstr("Usage:"));
    // A well-formed id of another user gets past the usage check and fails on the folder, which
    // belongs to the user running the test.
    EXPECT_THAT(runWith(arguments(other)).err, HasSubstr("not private"));
    // Now the argument fits the folder, but the user recorded as having asked is another one. The
    // refusal has its own wording, so the two checks can be told apart.
    invokingUID = ::getuid() + 1;
    EXPECT_THAT(runWith(arguments(me)).err, HasSubstr("differs from the user who asked"));
    invokingUID = ::getuid();
    // The same arguments go through once the ids agree, which shows that the refusals above came
    // from the user id and not from the folder or the digest.
    EXPECT_EQ(runWith(arguments(me)).status, 0);
}

TEST_F(PrivilegedHelperTest, NeverFollowsALinkPlantedInAParentFolder)
{
    fixture.file("outside/systemd/system/app.service", 8);
    fixture.file("outside/opt/app/data", 8);
    ASSERT_EQ(::rename(fixture.native("root/etc/systemd").c_str(), fixture.native("outside/real-systemd").c_str()), 0);
    fixture.symlink("root/etc/systemd", fixture.native("outside/systemd"));
    // Written by hand with `none` for the identity. Type and owner fit the file behind the link,
    // so neither gives a reason to refuse: what is left is the link in the parent folder.
    const std::string serviceLine = "0\tREMOVE\t" + systemPath("etc/systemd/system/app.service") + "\tfile\t" + std::to_string(::getuid()) + "\tnone\n";

    const Run result = run(serviceLine);

    EXPECT_EQ(result.out, lines({"SKIP\t0\tA folder on its path is a symbolic link."}));
    EXPECT_TRUE(exists("outside/systemd/system/app.service"));
    EXPECT_THAT(tools.commandLines(), IsEmpty());
}

// An entry the helper cannot remove (an immutable file) stays, with the folders holding it; the
// rest of the target goes, and the line names that entry by its path in the target as a failure,
// after the line that tells the bytes that went, as `du` counts them.
TEST_F(PrivilegedHelperTest, GoesOnPastAnEntryItCannotRemoveAndNamesIt)
{
    fixture.file("root/usr/local/bin/app", 8);
    // 40 files of 1000 to 40000 bytes: numbers 0 to 19 lie in `a/b` beside the one that stays,
    // numbers 20 to 39 in `c`, which can go whole. With many neighbours, the removal is likely to
    // meet `f7` before it is done, in whatever order the folder is read.
    for (int i = 0; i < 40; ++i)
        fixture.file(QStringLiteral("root/opt/app/%1/f%2").arg(i < 20 ? "a/b" : "c").arg(i), 1000 * (i + 1));
    const ImmutableFile stuck(fixture.url("root/opt/app/a/b/f7"));
    // Setting the flag takes a privilege and a file system that knows it; where either is lacking,
    // this situation cannot be made.
    if (!stuck.isSet())
        GTEST_SKIP() << ImmutableFile::refused;
    const std::int64_t before = bytesOf("opt/app");
    const std::int64_t link = bytesOf("usr/local/bin/app");

    const Run result = run(removeLine(0, "usr/local/bin/app") + removeLine(1, "opt/app"));

    // The expected number is the difference of two measurements, since `f7` and the folders that
    // hold it still take up space and must not count as freed.
    const std::int64_t freed = before - bytesOf("opt/app");
    // Without this, a run that removed nothing would make the expected number 0 and drop the freed
    // line from the expected text. The 39 files that can go hold 820000 - 8000 = 812000 bytes, so
    // the bound of 39000 is loose.
    EXPECT_GT(freed, 39 * 1000);
    EXPECT_EQ(result.out, answerFreeing(link, "OK\t0\tremoved")
                              + answerFreeing(freed, "ERR\t1\tCannot remove a/b/f7: Operation not permitted"));
    EXPECT_TRUE(exists("root/opt/app/a/b/f7"));
    EXPECT_FALSE(exists("root/opt/app/a/b/f8"));
    EXPECT_FALSE(exists("root/opt/app/c"));
}

// A part an uninstall adds itself has no identity from a search: its type and owner as the user
// saw them are checked.
TEST_F(PrivilegedHelperTest, RefusesATargetWithoutIdentityThatChangedAfterItWasChosen)
{
    struct Case {
        const char* name;
        std::function<void(PrivilegedHelperTest&, const QString& target)> change;
        std::optional<std::uint32_t> ownerWhenChosen;
    };
    const auto moveAway = [](PrivilegedHelperTest& t, const QString& target) {
        ASSERT_EQ(::rename(t.fixture.native(target).c_str(), t.fixture.native(target + "-moved").c_str()), 0);
    };
    const Case cases[] = {
        {"swapped for a link to someone else's folder",
         [&](PrivilegedHelperTest& t, const QString& target) {
             moveAway(t, target);
             t.fixture.symlink(target, t.fixture.native("outside/precious"));
         },
         std::nullopt},
        {"replaced by a file",
         [&](PrivilegedHelperTest& t, const QString& target) {
             moveAway(t, target);
             t.fixture.file(target, 4);
         },
         std::nullopt},
        {"another owner", [](PrivilegedHelperTest&, const QString&) {}, ::getuid() + 1},
    };
    fixture.file("outside/precious/data", 8);
    int index = 0;
    for (const Case& c : cases) {
        // A new name per case, because a swapped target and its original under the `-moved` name
        // are both left behind.
        const QString target = QStringLiteral("root/opt/app%1").arg(index++);
        fixture.file(target + "/data", 8);
        // mid(5) cuts off `root/`, giving "opt/app0" from "root/opt/app0". The last argument
        // leaves the identity out, so type and owner are what the helper has to go by.
        const std::string line = removeLine(0, target.mid(5), c.ownerWhenChosen, false);

        const Run result = run(line, [&](const PrivilegedRunFolder&) { c.change(*this, target); });

        EXPECT_EQ(result.out, lines({std::string("SKIP\t0\t") + changedSinceScanText})) << c.name;
        EXPECT_TRUE(exists(target)) << c.name;
        EXPECT_TRUE(exists("outside/precious/data")) << c.name;
    }
    fixture.file("root/opt/unexamined", 8);
    // A type of `unknown` says that the entry could not be looked at when the plan was made, so
    // there is nothing to compare with. That is answered differently from a change, and the file
    // stays.
    EXPECT_EQ(run("0\tREMOVE\t" + systemPath("opt/unexamined") + "\tunknown\t0\tnone\n").out,
              lines({"SKIP\t0\tCould not be examined when it was chosen."}));
    EXPECT_TRUE(exists("root/opt/unexamined"));
}

// Another entry by the name is not what the search found, even of the same type and owner; what a
// folder holds is no part of it. The last look is the removal's own, on the descriptor it removes
// through, after the unit's service was stopped.
TEST_F(PrivilegedHelperTest, LeavesAloneWholeATargetThatIsNoLongerTheEntryTheSearchFound)
{
    const std::string changed = std::string("SKIP\t0\t") + changedSinceScanText;
    const auto replace = [](PrivilegedHelperTest& t, const QString& target, const std::function<void()>& make) {
        // Renaming keeps the original's inode in use, so the entry made next under the old name
        // cannot be given the same number.
        ASSERT_EQ(::rename(t.fixture.native(target).c_str(), t.fixture.native(target + "-found").c_str()), 0);
        make();
    };
    struct Case {
        const char* name;
        std::function<void(PrivilegedHelperTest&, const QString& target)> change;
        bool removed;
    };
    const Case cases[] = {
        {"replaced by a file",
         [&](PrivilegedHelperTest& t, const QString& target) { replace(t, target, [&] { t.fixture.file(target, 4); }); },
         false},
        {"replaced by another folder",
         [&](PrivilegedHelperTest& t, const QString& target) { replace(t, target, [&] { t.fixture.file(target + "/new", 4); }); },
         false},
        {"replaced by a link",
         [&](PrivilegedHelperTest& t, const QString& target) {
             replace(t, target, [&] { t.fixture.symlink(target, t.fixture.native("outside/precious")); });
         },
         false},
        {"filled with more", [](PrivilegedHelperTest& t, const QString& target) { t.fixture.file(target + "/more", 4); }, true},
    };
    fixture.file("outside/precious/data", 8);
    int index = 0;
    for (const Case& c : cases) {
        const QString target = QStringLiteral("root/opt/found%1").arg(index++);
        fixture.file(target + "/data", 8);
        const std::string line = removeLine(0, target.mid(5));

        const Run result = run(line, [&](const PrivilegedRunFolder&) { c.change(*this, target); });

        // A removal also prints a freed line, whose size does not matter here; `answersOnly` drops
        // it so that both outcomes compare as plain answers.
        EXPECT_EQ(answersOnly(result.out), c.removed ? lines({"OK\t0\tremoved"}) : lines({changed})) << c.name;
        EXPECT_EQ(exists(target), !c.removed) << c.name;
        if (!c.removed) {
            EXPECT_TRUE(exists(target + "-found/data")) << c.name;
        }
    }
    EXPECT_TRUE(exists("outside/precious/data"));

    const QString unit = QStringLiteral("root/etc/systemd/system/late.service");
    fixture.file(unit, 8);
    // The swap happens inside the answer to `systemctl disable`, so the file was still the right
    // one when the helper asked for the stop. Only a check after that call can notice it. The new
    // file has the same size, type and owner; the identity is what differs.
    tools.on("/usr/bin/systemctl", {"disable"}, [&](const ProcessRunOptions&) {
        replace(*this, unit, [&] { fixture.file(unit, 8); });
        return ProcessOutput{};
    });
    const Run late = run("0\tSTOP_SYSTEM_UNIT\t" + systemPath(unit.mid(5)) + '\n' + removeLine(0, unit.mid(5)));
    EXPECT_EQ(late.out, lines({changed}));
    EXPECT_TRUE(exists(unit));
    EXPECT_TRUE(exists(unit + "-found"));
}

// `rm -r /opt/app; mkdir /opt/app` after the plan was written: the new folder is another entry,
// also where the file system gave it the freed inode number (forged here from the entry's key and
// another birth), and a file made again likewise. Each is answered as changed and stays whole.
TEST_F(PrivilegedHelperTest, LeavesAloneATargetDeletedAndMadeAgainUnderItsName)
{
    const std::string changed = std::string("SKIP\t0\t") + changedSinceScanText;
    int n = 0;
    // Four combinations, each under a name of its own: folder or file, and simply made again or
    // made again with a forged record.
    for (const bool folder : {true, false}) {
        for (const bool forged : {false, true}) {
            const std::string label = std::string(folder ? "folder" : "file") + (forged ? ", same key" : "");
            const QString target = QStringLiteral("root/opt/remade%1").arg(n++);
            const QString kept = folder ? target + "/data" : target;
            fixture.file(kept, 8);
            std::string line = removeLine(0, target.mid(5));
            const auto remake = [&] {
                // Deleting first frees the inode number, and whether the new entry gets the same
                // one is up to the file system. Both outcomes have to be answered as changed.
                std::filesystem::remove_all(fixture.native(target));
                fixture.file(kept, 8);
            };
            // The forged case works the other way round. The entry is remade first and the line
            // then describes the new entry, except that its birth is altered. What the helper
            // finds has the recorded key, so the birth alone tells the two apart.
            if (forged) {
                remake();
                line = removeLine(0, target.mid(5));
                const std::string recorded = identityOf(target.mid(5));
                const auto forgedIdentity = PrivilegedUninstallManifest::identityField(
                    RemadeEntry::bornAgain(**PrivilegedUninstallManifest::parseIdentityField(recorded)));
                // The identity is the last field, so the search runs from the end and leaves an
                // equal run of characters earlier in the line alone.
                line.replace(line.rfind(recorded), recorded.size(), *forgedIdentity);
            }

            const Run result = run(line, [&](const PrivilegedRunFolder&) {
                if (!forged)
                    remake();
            });

            EXPECT_EQ(result.out, lines({changed})) << label;
            EXPECT_TRUE(exists(kept)) << label;
        }
    }
}

// The manifest is read strictly: a line whose identity is not well formed refuses the whole run.
TEST_F(PrivilegedHelperTest, RefusesTheRunForAMalformedIdentity)
{
    fixture.file("root/opt/app/data", 8);
    const std::string uid = std::to_string(::getuid());

    const Run result = run(removeLine(0, "opt/app") + "1\tREMOVE\t" + systemPath("opt/app") + "\tfolder\t" + uid + "\t12:0:folder:none:none\n");

    EXPECT_EQ(result.status, PrivilegedRemovalHelper::refusedStatus);
    EXPECT_EQ(result.err, "The manifest is not valid.\n");
    EXPECT_THAT(result.out, IsEmpty());
    EXPECT_TRUE(exists("root/opt/app/data"));
}

// A package name that is no name of its manager is never handed to a package tool: the whole run is
// refused before anything goes, and the refusal names it.
TEST_F(PrivilegedHelperTest, RefusesTheRunForAnInvalidPackageNameAndNamesIt)
{
    fixture.file("root/opt/app/data", 8);
    fixture.fileWithContents("root/usr/share/applications/foo.desktop", applicationEntry);
    const std::string launcher = systemPath("usr/share/applications/foo.desktop");
    const std::string snapLauncher = systemPath("var/lib/snapd/desktop/applications/foo_foo.desktop");
    // The names fail in different ways: a leading dash, which a tool could read as an option,
    // capital letters, a space and an underscore. The cases also go through the verbs that carry a
    // package name, since each of them leads to a package tool.
    const struct {
        const char* name;
        std::string lines;
        const char* invalid;
    } cases[] = {
        {"the application's package", "1\tREMOVE_PACKAGE\tdeb\t-oDebug::pkgDPkgPM=1\t" + launcher + '\n', "-oDebug::pkgDPkgPM=1"},
        {"a snap", "1\tREMOVE_PACKAGE\tsnap\tFoo\t" + snapLauncher + '\n', "Foo"},
        {"a package only it needs", "1\tREMOVE_PACKAGE\tdeb\tfoo\t" + launcher + "\n2\tREMOVE_DEPENDENCY\tdeb\tlib foo\n", "lib foo"},
        {"a package approved to go with it", "1\tREMOVE_PACKAGE\tdeb\tfoo\t" + launcher + "\n2\tREMOVE_WITH\tdeb\tFoo-Core\tnone\n",
         "Foo-Core"},
        {"a package holding its program", "1\tREMOVE_PACKAGE\tdeb\tfoo\t" + launcher + "\n2\tREMOVE_PROGRAM\tdeb\t--purge\t"
             + systemPath("usr/bin/foo") + '\n', "--purge"},
        {"a purge", "0\tPURGE\tfoo_1.0\n", "foo_1.0"},
    };
    for (const auto& c : cases) {
        tools.reset();

        const Run result = run(removeLine(0, "opt/app") + c.lines);

        EXPECT_EQ(result.status, PrivilegedRemovalHelper::refusedStatus) << c.name;
        EXPECT_EQ(result.err, "Nothing was removed: not a valid package name: \"" + std::string(c.invalid) + "\".\n") << c.name;
        EXPECT_THAT(result.out, IsEmpty()) << c.name;
        EXPECT_THAT(tools.commandLines(), IsEmpty()) << c.name;
        EXPECT_TRUE(exists("root/opt/app/data")) << c.name;
    }
}

TEST_F(PrivilegedHelperTest, ActsOnlyOnDirectChildrenOfThePlacesThatFitThem)
{
    fixture.file("root/etc/shadow", 8);
    fixture.file("root/opt/app/deeper", 8);
    fixture.file("root/etc/systemd/system/app.conf", 8);
    fixture.folder("root/usr/local/bin/folder");
    fixture.folder("root/etc/xdg/autostart/app.desktop");
    fixture.file("outside/file", 8);
    const std::string uid = std::to_string(::getuid());
    // Written without `removeLine` so that path and kind can be set freely. With `none` as the
    // identity, the place and the kind of item have to decide.
    const auto line = [&](int index, const std::string& path, const char* kind) {
        return std::to_string(index) + "\tREMOVE\t" + path + '\t' + kind + '\t' + uid + "\tnone\n";
    };

    const Run result = run(line(0, systemPath("etc/shadow"), "file") + line(1, systemPath("opt"), "folder")
                           + line(2, systemPath("opt/app/deeper"), "file")
                           + line(3, systemPath("etc/systemd/system/app.conf"), "file")
                           + line(4, systemPath("usr/local/bin/folder"), "folder")
                           + line(5, systemPath("etc/xdg/autostart/app.desktop"), "folder")
                           + line(6, fixture.native("outside/file"), "file")
                           + line(7, systemPath("opt/app/../../etc/shadow"), "file"));

    // Two refusals, told apart by what was wrong: `outside` when the path is not directly in one
    // of the places, `unfit` when the place is right but the name or kind of the item is not.
    const std::string outside = "Not in a place that administrator removal may change.";
    const std::string unfit = "Not an item that administrator removal may change.";
    EXPECT_EQ(result.out, lines({"SKIP\t0\t" + outside, "SKIP\t1\t" + outside, "SKIP\t2\t" + outside,
                                 "SKIP\t3\t" + unfit, "SKIP\t4\t" + unfit, "SKIP\t5\t" + unfit, "SKIP\t6\t" + outside,
                                 "SKIP\t7\t" + outside}));
    for (const char* kept : {"root/etc/shadow", "root/opt/app/deeper", "root/etc/systemd/system/app.conf",
                             "root/usr/local/bin/folder", "root/etc/xdg/autostart/app.desktop", "outside/file"})
        EXPECT_TRUE(exists(kept)) << kept;
}

TEST_F(PrivilegedHelperTest, RefusesToWorkInAFolderOthersCanChange)
{
    fixture.file("root/opt/app/data", 8);
    const std::string line = removeLine(0, "opt/app");
    // In a folder with mode 0777 any user may rename entries, so the target could be swapped
    // between the check and the removal. The helper turns down the place, whatever the target
    // itself looks like.
    fixture.setMode("root/opt", 0777);

    EXPECT_EQ(run(line).out, lines({"SKIP\t0\tA folder on its path can be changed by other users."}));
    EXPECT_TRUE(exists("root/opt/app/data"));
}

TEST_F(PrivilegedHelperTest, LeavesFilesAPackageListsToThePackageManager)
{
    // Listed by two packages, and the refusal names both. The one that is `Multi-Arch: same`
    // appears with its architecture, as `vendor-common:amd64`, since dpkg can have it installed
    // for several.
    fixture.file("root/opt/vendor/bin", 8);
    fixture.file("root/usr/local/bin/tool", 8);
    // The administrator's diversion names this file and no package lists it. The helper treats
    // that as unclear, not as free to remove.
    fixture.file("root/usr/local/bin/diverted", 8);
    fixture.file("root/usr/local/bin/odd", 8);
    // `moved` and `tool.real` are the two ends of the diversion that `wrapper` registered. The
    // package lists neither, yet both count as its own.
    fixture.file("root/usr/local/bin/moved", 8);
    fixture.file("root/usr/local/bin/tool.real", 8);
    // A package diverts its file to tool.real; the administrator diverted another.
    recordPackages({{.name = "vendor-app", .files = {"/opt/vendor"}},
                    {.name = "vendor-common", .files = {"/opt/vendor"}, .multiArch = "same"},
                    {.name = "odd", .state = "config-files"},
                    {.name = "wrapper"}},
                   {{"/usr/local/bin/moved", "/usr/local/bin/tool.real", "wrapper"},
                    {"/usr/local/bin/diverted", "/usr/local/bin/diverted.real", ":"}});

    const Run result = run(removeLine(0, "opt/vendor") + removeLine(1, "usr/local/bin/tool") + removeLine(2, "usr/local/bin/diverted")
                           + removeLine(3, "usr/local/bin/tool.real") + removeLine(4, "usr/local/bin/moved"));

    EXPECT_EQ(answersOnly(result.out),
              lines({"SKIP\t0\tOwned by the package vendor-app, vendor-common:amd64: only its package manager removes it.", "OK\t1\tremoved",
                     "SKIP\t2\tCannot tell whether a package owns it: dpkg names no package for it, only a diversion the administrator made.",
                     "SKIP\t3\tOwned by the package wrapper: only its package manager removes it.",
                     "SKIP\t4\tOwned by the package wrapper: only its package manager removes it."}));
    for (const char* kept : {"root/opt/vendor/bin", "root/usr/local/bin/diverted", "root/usr/local/bin/tool.real", "root/usr/local/bin/moved"})
        EXPECT_TRUE(exists(kept)) << kept;

    // A file list dpkg's records name but that cannot be read leaves every owner untold.
    fixture.file("root/usr/local/bin/diverted.real", 8);
    ::unlink(system("var/lib/dpkg/info/odd.list").c_str());
    // A folder takes the place of the file list: the name exists, but reading it as a file fails
    // even for an administrator, whom missing read permission would not stop.
    systemFolder("var/lib/dpkg/info/odd.list");
    // `odd` has nothing to do with the target, but a list that cannot be read might have named it.
    // The message goes on with a reason, so just its beginning is compared.
    EXPECT_THAT(run(removeLine(0, "usr/local/bin/diverted.real")).out,
                HasSubstr("SKIP\t0\tCannot tell whether a package owns it: dpkg's file list of odd could not be read: "));
    EXPECT_TRUE(exists("root/usr/local/bin/diverted.real"));
}

// Among the packages' launchers, an installer's launcher of a hand-installed program goes by path:
// an application's desktop entry that no package lists, in the folder or in the subfolders the
// menu reads (none hidden, at most four deep, as Wine files a program's launchers after its Start
// Menu folders).
TEST_F(PrivilegedHelperTest, RemovesFromThePackagesLaunchersOnlyAnApplicationsLauncherNoPackageLists)
{
    systemFolder("usr/share/applications/kde");
    systemFolder("usr/share/applications/wine");
    systemFolder("usr/share/applications/wine/Programs");
    // Depth is counted from `applications`: `wine` is 1, `Programs` 2, `Vendor` 3, `Product` 4 and
    // `Deeper` 5. `Notes.desktop` therefore lies in the last folder allowed and `too.desktop` one
    // past it.
    for (const char* folder : {"usr/share/applications/wine/Programs/Vendor", "usr/share/applications/wine/Programs/Vendor/Product",
                               "usr/share/applications/wine/Programs/Vendor/Product/Deeper"})
        systemFolder(folder);
    systemFolder("usr/share/applications/.hidden");
    fixture.fileWithContents("root/usr/share/applications/tool.desktop", applicationEntry);
    fixture.fileWithContents("root/usr/share/applications/packaged.desktop", applicationEntry);
    // Suffix and group are those of a launcher, and just the `Type` is not, so the helper has to
    // read the file to find out.
    fixture.fileWithContents("root/usr/share/applications/words.desktop", "[Desktop Entry]\nType=Link\nURL=https://x\n");
    fixture.fileWithContents("root/usr/share/applications/kde/deeper.desktop", applicationEntry);
    fixture.file("root/usr/share/applications/mimeinfo.cache", 8);
    fixture.fileWithContents("root/usr/share/applications/wine/Programs/Vendor/Product/Notes.desktop", applicationEntry);
    fixture.fileWithContents("root/usr/share/applications/wine/Programs/Vendor/Product/Deeper/too.desktop", applicationEntry);
    // The contents would pass; the hidden folder in the path rules the file out, with the answer
    // for a wrong place and not the one for a wrong item.
    fixture.fileWithContents("root/usr/share/applications/.hidden/tool.desktop", applicationEntry);
    recordPackages({{.name = "foo", .files = {"/usr/share/applications/packaged.desktop"}}});

    const Run result = run(removeLine(0, "usr/share/applications/tool.desktop") + removeLine(1, "usr/share/applications/packaged.desktop")
                           + removeLine(2, "usr/share/applications/words.desktop")
                           + removeLine(3, "usr/share/applications/kde/deeper.desktop")
                           + removeLine(4, "usr/share/applications/mimeinfo.cache")
                           + removeLine(5, "usr/share/applications/wine/Programs/Vendor/Product/Notes.desktop")
                           + removeLine(6, "usr/share/applications/wine/Programs/Vendor/Product/Deeper/too.desktop")
                           + removeLine(7, "usr/share/applications/.hidden/tool.desktop")
                           + removeLine(8, "usr/share/applications/wine/Programs"));

    EXPECT_EQ(answersOnly(result.out),
              lines({"OK\t0\tremoved", "SKIP\t1\tOwned by the package foo: only its package manager removes it.",
                     "SKIP\t2\tNot an application launcher.", "OK\t3\tremoved", "SKIP\t4\tNot an application launcher.",
                     "OK\t5\tremoved", "SKIP\t6\tNot an application launcher.",
                     "SKIP\t7\tNot in a place that administrator removal may change.", "SKIP\t8\tNot an application launcher."}));
    for (const char* gone : {"root/usr/share/applications/tool.desktop", "root/usr/share/applications/kde/deeper.desktop",
                             "root/usr/share/applications/wine/Programs/Vendor/Product/Notes.desktop"})
        EXPECT_FALSE(exists(gone)) << gone;
    for (const char* kept : {"root/usr/share/applications/packaged.desktop", "root/usr/share/applications/words.desktop",
                             "root/usr/share/applications/mimeinfo.cache",
                             "root/usr/share/applications/wine/Programs/Vendor/Product/Deeper/too.desktop",
                             "root/usr/share/applications/.hidden/tool.desktop"})
        EXPECT_TRUE(exists(kept)) << kept;
}

TEST_F(PrivilegedHelperTest, PurgesAPackageOnlyOnceItsFilesAreGoneAndEveryRemovalWentThrough)
{
    struct Case {
        const char* name;
        const char* status;
        bool anotherRemovalRefused;
        bool purges;
        // The answer to the first line. When no purge takes the file, it is still on the package's
        // list and is refused like any packaged file.
        const char* conffileAnswer;
    };
    const Case cases[] = {
        {"left in config-files state", "config-files", false, true, "OK\t0\tremoved"},
        {"a removal of the batch refused", "config-files", true, false,
         "SKIP\t0\tOwned by the package foo: only its package manager removes it."},
        {"still installed", "installed", false, false, "SKIP\t0\tOwned by the package foo: only its package manager removes it."},
    };
    for (const Case& c : cases) {
        tools.reset();
        fixture.file("root/etc/xdg/autostart/foo.desktop", 8);
        fixture.file("root/usr/local/bin/foo-extra", 8);
        const FileURL conffile = system("etc/xdg/autostart/foo.desktop");
        // `bar` lists the second target only in the case that needs a refused removal; otherwise
        // it lists a file that the manifest does not name, and `foo-extra` can go.
        recordPackages({{.name = "foo", .files = {"/etc/xdg/autostart/foo.desktop"}, .state = c.status,
                         .conffiles = {"/etc/xdg/autostart/foo.desktop"}},
                        {.name = "bar", .files = {c.anotherRemovalRefused ? "/usr/local/bin/foo-extra" : "/usr/local/bin/bar"}}});
        tools.on("/usr/bin/dpkg", {"--purge", "--", "foo"}, [&](const ProcessRunOptions&) {
            ::unlink(conffile.c_str());
            return ProcessOutput{};
        });

        // The purge line comes last and shares index 0 with the file it is meant to take. Its
        // effect shows in that file's answer.
        const Run result = run(removeLine(0, "etc/xdg/autostart/foo.desktop") + removeLine(1, "usr/local/bin/foo-extra")
                               + "0\tPURGE\tfoo\n");

        const auto calls = tools.commandLines();
        const bool purged = std::find(calls.begin(), calls.end(), "dpkg --purge -- foo") != calls.end();
        EXPECT_EQ(purged, c.purges) << c.name;
        // Compared as a part of the output, which also holds the answer for `foo-extra` and any
        // freed lines.
        EXPECT_THAT(result.out, HasSubstr(std::string(c.conffileAnswer) + '\n')) << c.name;
        EXPECT_EQ(exists("root/etc/xdg/autostart/foo.desktop"), !c.purges) << c.name;
        ::unlink(conffile.c_str());
        ::unlink(system("usr/local/bin/foo-extra").c_str());
    }
}

// Configuration items outside the removal places are never removed by path: the answer only says
// whether the purge took them.
TEST_F(PrivilegedHelperTest, AnswersForConfigurationItemsOnlyByWhatThePurgeTook)
{
    const struct {
        const char* name;
        const char* status;
        bool present;
        const char* answer;
        // False lets the purge succeed without touching the file. What remains is answered with
        // SKIP and not with ERR, since nothing failed.
        bool purgeTakesIt = true;
    } cases[] = {
        {"purged", "config-files", true, "OK\t0\tremoved"},
        {"package still installed", "installed", true, "ERR\t0\tKept by the package manager."},
        {"gone before the batch", "config-files", false, "OK\t0\talready"},
        {"purged, the rest not the package's", "config-files", true,
         "SKIP\t0\tIts package was purged; what is left here was not installed by it.", false},
    };
    systemFolder("etc/foo");
    for (const auto& c : cases) {
        tools.reset();
        const FileURL conf = system("etc/foo/foo.conf");
        if (c.present)
            fixture.file("root/etc/foo/foo.conf", 8);
        recordPackages({{.name = "foo", .files = {"/etc/foo/foo.conf"}, .state = c.status, .conffiles = {"/etc/foo/foo.conf"}}});
        tools.on("/usr/bin/dpkg", {"--purge", "--", "foo"}, [&](const ProcessRunOptions&) {
            if (c.purgeTakesIt)
                ::unlink(conf.c_str());
            return ProcessOutput{};
        });

        // `PURGED_FILE` asks for a report on the file, not for its removal. One line comes back
        // for the two manifest lines, so the purge gets no answer of its own.
        const Run result = run("0\tPURGE\tfoo\n0\tPURGED_FILE\t" + conf.native() + '\t' + identityOf("etc/foo/foo.conf") + '\n');

        EXPECT_EQ(result.out, std::string(c.answer) + '\n') << c.name;
        ::unlink(conf.c_str());
    }

    // An item outside /etc is none the search names: refused, and with it every purge.
    tools.reset();
    recordPackages({{.name = "foo", .files = {"/etc/foo/foo.conf"}, .state = "config-files", .conffiles = {"/etc/foo/foo.conf"}}});
    fixture.file("root/etc/foo/foo.conf", 8);
    const Run result = run("0\tPURGE\tfoo\n0\tPURGED_FILE\t" + systemPath("etc/foo/foo.conf") + '\t'
                           + identityOf("etc/foo/foo.conf") + "\n1\tPURGED_FILE\t" + fixture.native("outside/x") + "\tnone\n");
    EXPECT_EQ(result.out, lines({"SKIP\t1\tNot in a place that administrator removal may change.",
                                 "ERR\t0\tKept by the package manager."}));
    const auto calls = tools.commandLines();
    EXPECT_FALSE(std::any_of(calls.begin(), calls.end(), [](const std::string& call) { return call.starts_with("dpkg --purge"); }));
}

// A purge takes every configuration file of its package: when one is no longer the entry the search
// found, it is answered as changed and no purge runs.
TEST_F(PrivilegedHelperTest, PurgesNothingWhenAConfigurationItemIsNoLongerTheEntryTheSearchFound)
{
    systemFolder("etc/foo");
    fixture.file("root/etc/foo/foo.conf", 8);
    fixture.file("root/etc/foo/other.conf", 8);
    recordPackages({{.name = "foo", .files = {"/etc/foo/foo.conf", "/etc/foo/other.conf"}, .state = "config-files",
                     .conffiles = {"/etc/foo/foo.conf", "/etc/foo/other.conf"}}});
    const std::string manifest = "0\tPURGE\tfoo\n0\tPURGED_FILE\t" + systemPath("etc/foo/foo.conf") + '\t'
        + identityOf("etc/foo/foo.conf") + "\n1\tPURGED_FILE\t" + systemPath("etc/foo/other.conf") + '\t'
        + identityOf("etc/foo/other.conf") + '\n';

    // The new file has the same name, type, size and owner. The original moves aside within its
    // folder and keeps its inode, so the recorded identity cannot fit the new file.
    const Run result = run(manifest, [&](const PrivilegedRunFolder&) {
        ASSERT_EQ(::rename(fixture.native("root/etc/foo/foo.conf").c_str(), fixture.native("root/etc/foo/foo.conf.found").c_str()), 0);
        fixture.file("root/etc/foo/foo.conf", 8);
    });

    EXPECT_EQ(result.out, lines({std::string("SKIP\t0\t") + changedSinceScanText, "ERR\t1\tKept by the package manager."}));
    const auto calls = tools.commandLines();
    EXPECT_FALSE(std::any_of(calls.begin(), calls.end(), [](const std::string& call) { return call.starts_with("dpkg --purge"); }));
    EXPECT_TRUE(exists("root/etc/foo/foo.conf"));
}

// A purge forgets a package's record and takes every configuration file it left, chosen or not: a
// purge line stands only for a package the batch removed, or one whose recorded configuration
// files an item of the batch names (the file, or a folder holding it).
TEST_F(PrivilegedHelperTest, PurgesOnlyAPackageTheBatchRemovedOrWhoseConfigurationItNames)
{
    systemFolder("etc/foo");
    fixture.file("root/etc/foo/foo.conf", 8);
    fixture.file("root/etc/bar.conf", 8);
    fixture.fileWithContents("root/usr/share/applications/foo.desktop", applicationEntry);
    const std::string packageLine = "0\tREMOVE_PACKAGE\tdeb\tfoo\t" + systemPath("usr/share/applications/foo.desktop") + '\n';
    const struct {
        const char* name;
        std::string manifest;
        bool purges;
    } cases[] = {
        {"a purge line alone", "0\tPURGE\tfoo\n", false},
        {"with a folder holding its configuration", "0\tPURGE\tfoo\n0\tPURGED_FILE\t" + systemPath("etc/foo") + '\t' + identityOf("etc/foo") + '\n', true},
        {"with another package's configuration", "0\tPURGE\tfoo\n0\tPURGED_FILE\t" + systemPath("etc/bar.conf") + "\tnone\n", false},
        {"with the package's removal", packageLine + "0\tPURGE\tfoo\n", true},
        // One package, spelled as apt and dpkg read it: the system's architecture is the package's.
        {"with the removal spelled with the architecture", packageLine + "0\tPURGE\tfoo:amd64\n", true},
    };
    // foo's records, installed or with its configuration files left.
    const auto record = [this](const char* state) {
        // `/etc/foo` is listed as a folder and `foo.conf` as the configuration file in it, so
        // naming the folder can cover the file. `bar` stays the same in both states and supplies
        // the configuration of a wrong package.
        recordPackages({{.name = "foo", .files = {"/usr/share/applications/foo.desktop", "/etc/foo", "/etc/foo/foo.conf"}, .state = state,
                         .conffiles = {"/etc/foo/foo.conf"}},
                        {.name = "bar", .files = {"/etc/bar.conf"}, .conffiles = {"/etc/bar.conf"}}});
    };
    for (const auto& c : cases) {
        tools.reset();
        // A package that the manifest removes has to start as installed; for the others the
        // removal lies in the past and just the configuration is left.
        record(c.manifest.starts_with(packageLine) ? "installed" : "config-files");
        tools.on("/usr/bin/apt-get", aptLeading({"--simulate"}), ProcessOutput{0, QStringLiteral("Remv foo [1.0]\n"), {}});
        tools.on("/usr/bin/apt-get", aptLeading({"remove"}), [&](const ProcessRunOptions&) {
            // The state changes while apt is running, as dpkg would change it. The purge that
            // follows then finds `foo` in the state `config-files`; a package still recorded as
            // installed would not be purged.
            record("config-files");
            return ProcessOutput{};
        });

        (void)run(c.manifest);

        const auto calls = tools.commandLines();
        const bool purged = std::any_of(calls.begin(), calls.end(), [](const std::string& call) { return call.starts_with("dpkg --purge"); });
        EXPECT_EQ(purged, c.purges) << c.name;
    }
}

// A configuration item binds a purge only as the search names one: strictly below /etc, written
// plainly, never a folder every package shares or a hidden entry, and then only when it is one of
// the package's configuration files or the package's own folder of them.
TEST_F(PrivilegedHelperTest, PurgesOnlyForAConfigurationItemThatIsThePackagesOwn)
{
    const std::vector<QString> oldpkgFiles{"etc/oldpkg/oldpkg.conf", "etc/default/oldpkg", "etc/mixed/old.conf", "etc/.oldpkg"};
    // The three refusals mark three stages. `outside`: the path does not stay strictly below
    // `/etc`. `notAnItem`: it does, but is written oddly, hidden or shared by packages. `kept`:
    // the path is in order, but what it names is not the package's own, so no purge ran.
    const std::string outside = "SKIP\t0\tNot in a place that administrator removal may change.";
    const std::string notAnItem = "SKIP\t0\tNot an item that administrator removal may change.";
    const std::string kept = "ERR\t0\tKept by the package manager.";
    const struct {
        std::string path; // below the root
        std::string answer;
        bool purges;
    } cases[] = {
        {"/etc", outside, false},
        {"/etc/", outside, false},
        {"/etc/default", notAnItem, false},
        {"/etc/xdg/autostart", notAnItem, false},
        {"/etc/oldpkg/", notAnItem, false},
        {"/etc//oldpkg", notAnItem, false},
        {"/etc/.oldpkg", notAnItem, false},
        {"/etc/oldpkg/../default", outside, false},
        {"/etc/mixed", kept, false},          // holds another package's configuration too
        {"/etc/default/other", kept, false},  // another package's file
        {"/etc/oldpkg", "OK\t0\tremoved", true},
        {"/etc/default/oldpkg", "OK\t0\tremoved", true},
    };
    for (const auto& c : cases) {
        tools.reset();
        // Set up again for each case, because a purge takes all of the package's files and the
        // folder `etc/oldpkg` with them.
        for (const char* folder : {"etc/oldpkg", "etc/default", "etc/mixed"})
            systemFolder(folder);
        for (const QString& file : oldpkgFiles)
            fixture.file("root/" + file, 8);
        fixture.file("root/etc/default/other", 8);
        fixture.file("root/etc/mixed/other.conf", 8);
        // The files of `oldpkgFiles`, spelled from the root as dpkg records them. The hidden one
        // is included so that `/etc/.oldpkg` is refused for its name and not for belonging to
        // nobody.
        const std::vector<std::string> oldpkgConffiles{"/etc/oldpkg/oldpkg.conf", "/etc/default/oldpkg", "/etc/mixed/old.conf", "/etc/.oldpkg"};
        const std::vector<std::string> otherConffiles{"/etc/default/other", "/etc/mixed/other.conf"};
        // Both packages have a file in `etc/default` and one in `etc/mixed`, so neither folder is
        // `oldpkg`'s own, while `etc/oldpkg` is.
        recordPackages({{.name = "oldpkg", .files = oldpkgConffiles, .state = "config-files", .conffiles = oldpkgConffiles},
                        {.name = "other", .files = otherConffiles, .conffiles = otherConffiles}});
        tools.on("/usr/bin/dpkg", {"--purge", "--", "oldpkg"}, [&](const ProcessRunOptions&) {
            for (const QString& file : oldpkgFiles)
                ::unlink(system(file).c_str());
            ::rmdir(system("etc/oldpkg").c_str());
            return ProcessOutput{};
        });
        // Joined as text, so that a trailing slash, `//` and `..` reach the manifest as they are
        // written.
        const std::string path = root().native() + c.path;

        // The item stands before the purge line here, the reverse of the tests above that use
        // `PURGED_FILE`: the helper has to bring the two together in either order.
        const Run result = run("0\tPURGED_FILE\t" + path + "\tnone\n0\tPURGE\toldpkg\n");

        EXPECT_EQ(result.out, std::string(c.answer) + '\n') << c.path;
        const auto calls = tools.commandLines();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "dpkg --purge -- oldpkg"), c.purges ? 1 : 0) << c.path;
        // Serves as a witness: no case that purges names this file, yet the purge takes it with
        // the rest of the package's configuration.
        EXPECT_EQ(exists("root/etc/mixed/old.conf"), !c.purges) << c.path;
    }
}

TEST_F(PrivilegedHelperTest, RemovesADebianPackageOnlyWhenItOwnsTheLauncherAndTakesNothingElse)
{
    const std::string listed = "/usr/share/applications/foo.desktop";
    const RecordedPackage foo{.name = "foo", .files = {listed}};
    struct Case {
        const char* name;
        std::vector<RecordedPackage> records;
        ProcessOutput simulation;   // apt-get --simulate
        ProcessOutput removal;      // apt-get remove
        const char* answer;
        const char* asked;          // what apt is asked to remove, none when nothing is
        const char* package = "foo"; // as the manifest names it
    };
    // apt's simulation prints a `Remv` line for each package that would go and an `Inst` line for
    // each that would come. A lone `Remv foo` is the answer that lets the removal go ahead.
    const ProcessOutput alone{0, QStringLiteral("Remv foo [1.0]\n"), {}};
    const char* notTheOwner = "SKIP\t0\tThe package does not own this application's launcher.";
    const Case cases[] = {
        // apt is asked for the package as dpkg names it.
        {"removed", {{.name = "foo", .files = {listed}, .multiArch = "same"}}, alone, {}, "OK\t0\tremoved", "foo:amd64"},
        {"would take others", {foo}, {0, QStringLiteral("Remv foo [1.0]\nRemv foo-plugins [1.0]\n"), {}}, {},
         "SKIP\t0\tRemoving it would also remove: foo, foo-plugins.", nullptr},
        // Removing one provider of what others need makes apt install another.
        {"would install another", {foo},
         {0, QStringLiteral("Remv foo [1.0]\nInst foo-lite (1.0 Debian:12/stable [amd64])\nConf foo-lite (1.0 Debian:12/stable [amd64])\n"), {}},
         {}, "SKIP\t0\tRemoving it would also install: foo-lite.", nullptr},
        {"would take another architecture's too", {foo}, {0, QStringLiteral("Remv foo [1.0]\nRemv foo:i386 [1.0]\n"), {}}, {},
         "SKIP\t0\tRemoving it would also remove: foo, foo:i386.", nullptr},
        {"launcher of another package", {{.name = "foo"}, {.name = "bar", .files = {listed}}}, alone, {}, notTheOwner, nullptr},
        // dpkg names the launcher's owner "foo": the package of the system's architecture.
        {"another architecture's package of that name", {foo, {.name = "foo", .architecture = "i386"}}, alone, {}, notTheOwner, nullptr,
         "foo:i386"},
        {"another architecture's package, not installed", {foo}, alone, {}, notTheOwner, nullptr, "foo:i386"},
        {"package manager busy", {foo}, alone,
         {100, {}, QStringLiteral("E: Could not get lock /var/lib/dpkg/lock-frontend\nE: Unable to acquire the dpkg frontend lock\n")},
         "ERR\t0\tNothing was removed: another package manager is still busy. Try again once it has finished.", "foo"},
    };
    const std::string launcher = systemPath("usr/share/applications/foo.desktop");
    fixture.fileWithContents("root/usr/share/applications/foo.desktop", applicationEntry);
    for (const Case& c : cases) {
        tools.reset();
        recordPackages(c.records);
        // Both answers are set for every case, so a removal that ran where none is expected would
        // succeed and show up in the count below.
        tools.on("/usr/bin/apt-get", aptLeading({"--simulate"}), c.simulation);
        tools.on("/usr/bin/apt-get", aptLeading({"remove"}), c.removal);

        const Run result = run("0\tREMOVE_PACKAGE\tdeb\t" + std::string(c.package) + '\t' + launcher + '\n');

        EXPECT_EQ(result.out, std::string(c.answer) + '\n') << c.name;
        const auto calls = tools.commandLines();
        const auto removals = std::count_if(calls.begin(), calls.end(), [](const std::string& call) {
            return call.starts_with(aptOption + std::string("remove"));
        });
        EXPECT_EQ(removals, c.asked ? 1 : 0) << c.name;
        if (c.asked)
            EXPECT_EQ(std::count(calls.begin(), calls.end(), aptOption + std::string("remove --yes -- ") + c.asked), 1) << c.name;
        EXPECT_TRUE(everyAptRunKeepsApartWhatNobodyNamed(calls)) << c.name;
    }
    // The last case gets as far as the removal, so the last recorded call is apt's.
    // `DEBIAN_FRONTEND` keeps package scripts from asking questions that nobody could answer, and
    // `LC_ALL=C` keeps apt's messages in their untranslated wording, such as the lock error above.
    const auto environment = tools.calls().back().environment.value();
    EXPECT_EQ(environment.at("DEBIAN_FRONTEND"), "noninteractive");
    EXPECT_EQ(environment.at("LC_ALL"), "C");
}

// A package line removes a package only for the launcher of the application the user chose: it
// must be there, be an application's desktop entry in a folder of launchers (a login item, a
// command or a link is none) and belong to the package.
TEST_F(PrivilegedHelperTest, RemovesADebianPackageOnlyForAnApplicationLauncherThatIsThere)
{
    systemFolder("usr/bin");
    systemFolder("usr/share/applications/kde");
    fixture.fileWithContents("root/usr/share/applications/kde/foo.desktop", applicationEntry);
    fixture.fileWithContents("root/usr/share/applications/link.desktop", applicationEntry);
    ::unlink(fixture.native("root/usr/share/applications/link.desktop").c_str());
    fixture.symlink("root/usr/share/applications/link.desktop", fixture.native("root/usr/share/applications/kde/foo.desktop"));
    fixture.fileWithContents("root/usr/share/applications/folder.desktop/x", applicationEntry);
    fixture.fileWithContents("root/usr/share/applications/words.desktop", "[Desktop Entry]\nType=Link\nURL=https://x\n");
    fixture.fileWithContents("root/etc/xdg/autostart/foo.desktop", applicationEntry);
    fixture.fileWithContents("root/usr/bin/foo", "#!/bin/sh\n");
    // The package lists all of the paths, even the one without a file. Ownership can then not be
    // the reason for a refusal, and what the launcher is has to decide.
    std::vector<std::string> listed{"/usr/bin/foo", "/etc/xdg/autostart/foo.desktop"};
    for (const char* name : {"missing", "link", "folder", "words", "kde/foo"})
        listed.push_back("/usr/share/applications/" + std::string(name) + ".desktop");
    recordPackages({{.name = "foo", .files = listed}});
    tools.on("/usr/bin/apt-get", aptLeading({"--simulate"}), ProcessOutput{0, QStringLiteral("Remv foo [1.0]\n"), {}});
    const auto line = [&](int index, const QString& relative) {
        return std::to_string(index) + "\tREMOVE_PACKAGE\tdeb\tfoo\t" + systemPath(relative) + '\n';
    };

    // Seven lines for the same package, of which the last alone names a proper launcher. It goes
    // through despite the six refusals, which end before apt is asked anything.
    const Run result = run(line(0, "usr/bin/foo") + line(1, "etc/xdg/autostart/foo.desktop")
                           + line(2, "usr/share/applications/missing.desktop") + line(3, "usr/share/applications/link.desktop")
                           + line(4, "usr/share/applications/folder.desktop") + line(5, "usr/share/applications/words.desktop")
                           + line(6, "usr/share/applications/kde/foo.desktop"));

    EXPECT_EQ(result.out, lines({"SKIP\t0\tNot an application launcher.", "SKIP\t1\tNot an application launcher.",
                                 "SKIP\t2\tThe application's launcher is missing.", "SKIP\t3\tNot an application launcher.",
                                 "SKIP\t4\tNot an application launcher.", "SKIP\t5\tNot an application launcher.",
                                 "OK\t6\tremoved"}));
    EXPECT_THAT(tools.commandLines(), ElementsAre(std::string(aptOption) + "--simulate remove -- foo",
                                                  std::string(aptOption) + "remove --yes -- foo"));

    // A package removed since it was chosen took its launcher along.
    tools.reset();
    recordPackages({{.name = "foo", .state = "config-files"}});
    // The same missing launcher was refused above while the package was installed. With the
    // package down to its configuration files, its absence is to be expected.
    EXPECT_EQ(run(line(0, "usr/share/applications/missing.desktop")).out, lines({"OK\t0\talready"}));
}

// An application whose own package holds none of its launchers (a metapackage) goes with the
// packages that install them and those apt takes along, all approved by the user: in one run that
// takes exactly those, or not at all.
TEST_F(PrivilegedHelperTest, RemovesThePackagesApprovedWithAnApplicationExactlyOrNothing)
{
    // LibreOffice's shape: each launcher runs the suite's program, named after its metapackage.
    fixture.fileWithContents("root/usr/share/applications/writer.desktop", "[Desktop Entry]\nType=Application\nName=W\nExec=suite --writer\n");
    fixture.fileWithContents("root/usr/share/applications/calc.desktop", "[Desktop Entry]\nType=Application\nName=C\nExec=suite --calc\n");
    const std::string writer = systemPath("usr/share/applications/writer.desktop");
    const std::string calc = systemPath("usr/share/applications/calc.desktop");
    const std::string manifest = "0\tREMOVE_PACKAGE\tdeb\tsuite\t" + writer + "\n1\tREMOVE_WITH\tdeb\tsuite-writer\t" + writer
        + "\n2\tREMOVE_WITH\tdeb\tsuite-calc\t" + calc + "\n3\tREMOVE_WITH\tdeb\tsuite-core\tnone\n";
    // `suite-core` is in the answer although the simulation did not ask for it, and the order
    // differs from the manifest's: what has to agree is the set of names.
    const QString approved = "Remv suite [1]\nRemv suite-calc [1]\nRemv suite-core [1]\nRemv suite-writer [1]\n";
    const std::string unapproved = "Nothing was removed: the package manager would now also remove packages that were not approved: ";
    struct Case {
        const char* name;
        QString simulation;         // apt-get --simulate remove of the application's and the launchers' packages
        const char* calcOwner;      // the package that lists calc.desktop
        const char* calcStatus;     // suite-calc's dpkg status
        std::string answer;
        const char* run;            // the one apt run, none when nothing runs
    };
    const auto everyLine = [](const std::string& reason) {
        return lines({"SKIP\t0\t" + reason, "SKIP\t1\t" + reason, "SKIP\t2\t" + reason, "SKIP\t3\t" + reason});
    };
    const Case cases[] = {
        {"exactly the approved ones", approved, "suite-calc", "installed",
         lines({"OK\t0\tremoved", "OK\t1\tremoved", "OK\t2\tremoved", "OK\t3\tremoved"}),
         "remove --yes -- suite suite-writer suite-calc suite-core"},
        {"one more than approved", approved + "Remv suite-extra [1]\n", "suite-calc", "installed",
         everyLine(unapproved + "suite-extra."), nullptr},
        {"an approved one apt no longer takes", "Remv suite [1]\nRemv suite-calc [1]\nRemv suite-writer [1]\n", "suite-calc",
         "installed", everyLine("Nothing was removed: removing the app no longer takes: suite-core."), nullptr},
        {"one that would be installed instead", approved + "Inst suite-lite (1 Debian:12 [amd64])\n", "suite-calc", "installed",
         everyLine("Removing it would also install: suite-lite."), nullptr},
        {"a launcher its package does not install", approved, "other", "installed",
         everyLine("suite-calc: The package does not own this application's launcher."), nullptr},
        // Removed since it was approved: the plan no longer tells what the run would take.
        {"one gone since", "Remv suite [1]\nRemv suite-core [1]\nRemv suite-writer [1]\n", "suite-calc", "config-files",
         everyLine(std::string(PrivilegedUninstallManifest::packageRefusedPrefix) + "suite-calc: No installed package has this name."),
         nullptr},
    };
    // The suite's records, those apt removed and suite-calc in calcState with their configuration files left.
    const auto record = [this](const std::set<std::string>& removed, const char* calcOwner, const std::string& calcState) {
        std::vector<RecordedPackage> packages;
        for (const char* name : {"suite", "suite-writer", "suite-calc", "suite-core", "other"}) {
            RecordedPackage package{.name = name, .source = "suite"};
            if (package.name == "suite-writer")
                package.files = {"/usr/share/applications/writer.desktop"};
            if (package.name == calcOwner)
                package.files = {"/usr/share/applications/calc.desktop"};
            if (package.name == "suite-calc")
                package.state = calcState;
            // Comes last so that it overrides the case's own state: a package that apt removed
            // reads as `config-files`, whatever it started as.
            if (removed.count(name))
                package.state = "config-files";
            packages.push_back(package);
        }
        recordPackages(packages);
    };
    for (const Case& c : cases) {
        tools.reset();
        std::set<std::string> removed;
        record(removed, c.calcOwner, c.calcStatus);
        tools.on("/usr/bin/dpkg", {"--print-architecture"}, ProcessOutput{0, QStringLiteral("amd64\n"), {}});
        tools.on("/usr/bin/apt-get", aptLeading({"--simulate"}), ProcessOutput{0, c.simulation, {}});
        tools.on("/usr/bin/apt-get", aptLeading({"remove"}), [&](const ProcessRunOptions& options) {
            // The first five arguments are `-o`, the option's value, `remove`, `--yes` and `--`;
            // the package names follow. Recording those as removed lets the records show the work
            // of the command that the helper really gave.
            removed.insert(options.arguments.begin() + 5, options.arguments.end());
            record(removed, c.calcOwner, c.calcStatus);
            return ProcessOutput{};
        });

        const Run result = run(manifest);

        EXPECT_EQ(result.out, c.answer) << c.name;
        const auto calls = tools.commandLines();
        EXPECT_TRUE(everyAptRunKeepsApartWhatNobodyNamed(calls)) << c.name;
        // `--yes` right after `remove` leaves out the simulation, which reads `--simulate remove
        // -- ...`.
        const auto runs = std::count_if(calls.begin(), calls.end(), [](const std::string& call) { return call.find(" remove --yes") != std::string::npos; });
        EXPECT_EQ(runs, c.run ? 1 : 0) << c.name;
        if (c.run) {
            EXPECT_EQ(std::count(calls.begin(), calls.end(), aptOption + std::string(c.run)), 1) << c.name;
        }
    }

    // An application uninstalled before it in a batch took its package, its launcher and every
    // approved package: each line says so, none is skipped, and nothing runs.
    tools.reset();
    ::unlink(fixture.native("root/usr/share/applications/writer.desktop").c_str());
    record({"suite", "suite-writer", "suite-calc", "suite-core"}, "suite-calc", "config-files");
    EXPECT_EQ(run(manifest).out, lines({"OK\t0\talready", "OK\t1\talready", "OK\t2\talready", "OK\t3\talready"}));
    const auto afterBatch = tools.commandLines();
    EXPECT_EQ(std::count_if(afterBatch.begin(), afterBatch.end(), [](const std::string& call) { return call.find("apt-get") != std::string::npos; }), 0);

    // An approved package goes only with its application.
    tools.reset();
    EXPECT_EQ(run("0\tREMOVE_WITH\tdeb\tsuite-core\tnone\n").out, lines({"SKIP\t0\tRemoved only together with its application."}));
    EXPECT_THAT(tools.commandLines(), IsEmpty());
}

// A metapackage's launcher runs a program another package holds: that package goes in the
// application's one run, asked for by name, only while dpkg records the program as its own, and
// only when apt then takes exactly what was approved.
TEST_F(PrivilegedHelperTest, RemovesThePackageHoldingTheProgramOnlyWhileItHoldsIt)
{
    systemFile("usr/share/applications/player.desktop", "[Desktop Entry]\nType=Application\nName=Player\nExec=player\n", 0644);
    systemFile("usr/bin/player", "#!/bin/sh\n", 0755);
    const std::string manifest = "0\tREMOVE_PACKAGE\tdeb\tplayer\t" + systemPath("usr/share/applications/player.desktop")
        + "\n1\tREMOVE_PROGRAM\tdeb\tplayer-bin\t" + systemPath("usr/bin/player") + "\n";
    const struct {
        const char* name;
        const char* programOwner; // the package that lists /usr/bin/player
        QString simulation;       // apt-get --simulate remove of player and player-bin
        std::string answer;
    } cases[] = {
        {"it holds the program", "player-bin", "Remv player [1]\nRemv player-bin [1]\n", lines({"OK\t0\tremoved", "OK\t1\tremoved"})},
        {"another package holds it", "player-extra", "Remv player [1]\nRemv player-bin [1]\n",
         lines({std::string("SKIP\t0\t") + PrivilegedUninstallManifest::packageRefusedPrefix
                    + "player-bin: The package does not hold the program of this application's launcher.",
                std::string("SKIP\t1\t") + PrivilegedUninstallManifest::packageRefusedPrefix
                    + "player-bin: The package does not hold the program of this application's launcher."})},
        {"apt would take another package", "player-bin", "Remv player [1]\nRemv player-bin [1]\nRemv remote [1]\n",
         lines({"SKIP\t0\tNothing was removed: the package manager would now also remove packages that were not approved: remote.",
                "SKIP\t1\tNothing was removed: the package manager would now also remove packages that were not approved: remote."})},
    };
    // The records of player, player-bin and player-extra, those apt removed with their configuration files left.
    const auto record = [this](const std::set<std::string>& removed, const std::string& programOwner) {
        std::vector<RecordedPackage> packages;
        for (const char* name : {"player", "player-bin", "player-extra"}) {
            RecordedPackage package{.name = name, .state = removed.count(name) ? "config-files" : "installed"};
            if (package.name == "player")
                package.files = {"/usr/share/applications/player.desktop"};
            // `player-bin` lists the program or nothing: when a case gives the program to
            // `player-extra`, `player-bin` is still installed but has lost its claim to be in the
            // manifest.
            if (package.name == programOwner)
                package.files = {"/usr/bin/player"};
            packages.push_back(package);
        }
        recordPackages(packages);
    };
    for (const auto& c : cases) {
        tools.reset();
        std::set<std::string> removed;
        record(removed, c.programOwner);
        tools.on("/usr/bin/dpkg", {"--print-architecture"}, ProcessOutput{0, QStringLiteral("amd64\n"), {}});
        tools.on("/usr/bin/apt-get", aptLeading({"--simulate"}), ProcessOutput{0, c.simulation, {}});
        tools.on("/usr/bin/apt-get", aptLeading({"remove"}), [&](const ProcessRunOptions& options) {
            removed.insert(options.arguments.begin() + 5, options.arguments.end());
            record(removed, c.programOwner);
            return ProcessOutput{};
        });

        EXPECT_EQ(run(manifest).out, c.answer) << c.name;
        const auto calls = tools.commandLines();
        const bool ran = std::count(calls.begin(), calls.end(), aptOption + std::string("remove --yes -- player player-bin")) == 1;
        EXPECT_EQ(ran, c.answer.starts_with("OK")) << c.name;
        // The simulation has to name the same two packages as the run. The case with another owner
        // is let off, because its refusal rests on dpkg's records and may come before apt is
        // asked.
        EXPECT_TRUE(std::count(calls.begin(), calls.end(), aptOption + std::string("--simulate remove -- player player-bin")) == 1
                    || std::string(c.programOwner) != "player-bin")
            << c.name;
    }
}

TEST_F(PrivilegedHelperTest, RemovesASnapThroughSnapOnlyForItsOwnLauncher)
{
    // A folder under `snap` passes for an installed snap. `gone` gets none, so its line is
    // answered with `already` although its launcher is missing too.
    systemFolder("snap/foo");
    systemFolder("snap/other");
    const std::string launchers = systemPath("var/lib/snapd/desktop/applications") + "/";
    fixture.fileWithContents("root/var/lib/snapd/desktop/applications/foo_foo.desktop",
                             std::string(applicationEntry) + "X-SnapInstanceName=foo\n");
    fixture.fileWithContents("root/var/lib/snapd/desktop/applications/other_x.desktop",
                             std::string(applicationEntry) + "X-SnapInstanceName=foo\n");
    // The file name fits `other`, but the entry says that it belongs to `bar`. The name alone is
    // not enough: the two have to agree.
    fixture.fileWithContents("root/var/lib/snapd/desktop/applications/other_y.desktop",
                             std::string(applicationEntry) + "X-SnapInstanceName=bar\n");

    const Run result = run("0\tREMOVE_PACKAGE\tsnap\tfoo\t" + launchers + "foo_foo.desktop\n"
                           + "1\tREMOVE_PACKAGE\tsnap\tfoo\t" + launchers + "foobar_foo.desktop\n"
                           + "2\tREMOVE_PACKAGE\tsnap\tfoo\t" + systemPath("usr/share/applications/foo_foo.desktop") + '\n'
                           + "3\tREMOVE_PACKAGE\tsnap\tgone\t" + launchers + "gone_gone.desktop\n"
                           + "4\tREMOVE_PACKAGE\tsnap\tother\t" + launchers + "other_nothing.desktop\n"
                           + "5\tREMOVE_PACKAGE\tsnap\tother\t" + launchers + "other_y.desktop\n");

    EXPECT_EQ(result.out, lines({"OK\t0\tremoved", "SKIP\t1\tNot this snap's launcher.", "SKIP\t2\tNot an application launcher.",
                                 "OK\t3\talready", "SKIP\t4\tThe application's launcher is missing.",
                                 "SKIP\t5\tNot this snap's launcher."}));
    EXPECT_THAT(tools.commandLines(), ElementsAre("snap remove foo"));
}

TEST_F(PrivilegedHelperTest, StopsServicesOnlyWhenTheirFilesPassedEveryCheckAndAsTheUserForUserServices)
{
    fixture.file("root/etc/systemd/user/agent.service", 8);
    fixture.file("root/etc/systemd/system/packaged.service", 8);
    // Has a stop line and no removal line. Stopping a service is a step of removing its file, so
    // no `systemctl` call is made for it.
    fixture.file("root/etc/systemd/system/kept.service", 8);
    recordPackages({{.name = "vendor", .files = {"/etc/systemd/system/packaged.service"}}});

    // The last stop line names the user unit as a system unit and leads to no call: the verb has
    // to fit the folder that the unit's file lies in. The packaged unit is not stopped either,
    // because its file is refused.
    const Run result = run("0\tSTOP_USER_UNIT\t" + systemPath("etc/systemd/user/agent.service") + '\n'
                           + "0\tSTOP_SYSTEM_UNIT\t" + systemPath("etc/systemd/system/packaged.service") + '\n'
                           + "0\tSTOP_SYSTEM_UNIT\t" + systemPath("etc/systemd/system/kept.service") + '\n'
                           + "0\tSTOP_SYSTEM_UNIT\t" + systemPath("etc/systemd/user/agent.service") + '\n'
                           + removeLine(0, "etc/systemd/user/agent.service")
                           + removeLine(1, "etc/systemd/system/packaged.service"));

    EXPECT_EQ(answersOnly(result.out),
              lines({"OK\t0\tremoved", "SKIP\t1\tOwned by the package vendor: only its package manager removes it."}));
    const std::string uid = std::to_string(::getuid());
    // The user's own service manager is reached by running `systemctl --user` as that user, while
    // `--global` disables the unit for all users and runs without `runuser`. The reload comes
    // last.
    EXPECT_THAT(tools.commandLines(),
                ElementsAre("runuser -u tester -- /usr/bin/systemctl --user stop -- agent.service",
                            "systemctl --global disable -- agent.service",
                            "runuser -u tester -- /usr/bin/systemctl --user daemon-reload"));
    // `systemctl --user` finds the user's manager through this folder, which an administrator's
    // environment need not name.
    EXPECT_EQ(tools.calls().at(0).environment->at("XDG_RUNTIME_DIR"), "/run/user/" + uid);
}

TEST(PrivilegedHelperProgram, IsBuiltBesideTheProgramsAndRefusesAnythingButItsThreeArguments)
{
    const FileURL program = FileURL::fromPath(QCoreApplication::applicationDirPath()).appendingNative("korvane-privileged-helper");
    ProcessRunOptions options;
    options.executableURL = program;
    // Two of the three options: `--sha256` is left out. The usage text is expected whatever the
    // manifest's path is, so it does not matter that the path does not exist.
    options.arguments = {"--uid", "0", "--manifest", "/nonexistent/nimbra-priv-x/manifest.tsv"};

    const ProcessOutput output = ProcessRunner::run(options);

    EXPECT_EQ(output.exitCode, PrivilegedRemovalHelper::refusedStatus);
    EXPECT_THAT(output.stderrText.toStdString(), HasSubstr("Usage: korvane-privileged-helper --uid"));
    EXPECT_THAT(output.stdoutText.toStdString(), IsEmpty());
}

// Packages only the application needs go in the application's one apt run, and only when apt's own
// record still marks each automatically installed, apt's autoremove takes each once the application
// goes but not already now, and a simulation of the very run takes exactly them and installs
// nothing: otherwise nothing goes.
TEST_F(PrivilegedHelperTest, RemovesPackagesOnlyTheApplicationNeedsInItsRunOrNothing)
{
    fixture.fileWithContents("root/usr/share/applications/foo.desktop", applicationEntry);
    // The lines for the two needed packages carry no launcher or other evidence of their own. They
    // are judged by apt's marks and its simulations.
    const std::string manifest = "0\tREMOVE_PACKAGE\tdeb\tfoo\t" + systemPath("usr/share/applications/foo.desktop") + '\n'
        + "1\tREMOVE_DEPENDENCY\tdeb\tlibfoo1\n2\tREMOVE_DEPENDENCY\tdeb\tfoo-data\n";
    const std::string marks = "Package: libfoo1\nArchitecture: amd64\nAuto-Installed: 1\n\n"
                              "Package: foo-data\nArchitecture: amd64\nAuto-Installed: 1\n";
    // What goes because of `foo` is this list without what `anyway` holds: `foo`, `foo-data` and
    // `libfoo1`. `long-orphaned` is in both and drops out. `libfoo1:amd64` has to be taken as the
    // manifest's `libfoo1`, since amd64 is the system's architecture.
    const QString autoRemoval = "Remv foo [1.0]\nRemv foo-data [1.0]\nRemv libfoo1:amd64 [1.0]\nRemv long-orphaned [2]\n";
    const QString anyway = "Remv long-orphaned [2]\n";
    const QString exactRun = "Remv foo [1.0]\nRemv foo-data [1.0]\nRemv libfoo1 [1.0]\n";
    struct Case {
        const char* name;
        std::string marks;
        QString autoRemoval; // apt-get --simulate remove --autoremove foo
        QString anyway;      // apt-get --simulate autoremove
        QString exactRun;    // apt-get --simulate remove foo libfoo1 foo-data
        std::string answer;
        bool removes;
    };
    const auto everyLine = [](const std::string& answer) {
        return lines({"SKIP\t0\t" + answer, "SKIP\t1\t" + answer, "SKIP\t2\t" + answer});
    };
    const std::string changed = "Nothing was removed: no longer needed only by this app: ";
    // Each refused case changes one of the four inputs and leaves the others as in the first, so
    // the check that reads this input is the one that has to stop the run.
    const Case cases[] = {
        {"still only its own", marks, autoRemoval, anyway, exactRun, lines({"OK\t0\tremoved", "OK\t1\tremoved", "OK\t2\tremoved"}), true},
        {"one installed by hand since", "Package: libfoo1\nArchitecture: amd64\nAuto-Installed: 1\n", autoRemoval, anyway, exactRun,
         everyLine(changed + "foo-data."), false},
        {"one another package needs since", marks, "Remv foo [1.0]\nRemv foo-data [1.0]\n", anyway, exactRun,
         everyLine(changed + "libfoo1."), false},
        // What apt would take without the application going is nobody's in particular.
        {"one apt takes anyway", marks, autoRemoval, anyway + "Remv libfoo1 [1.0]\n", exactRun, everyLine(changed + "libfoo1."),
         false},
        {"the run would take another", marks, autoRemoval, anyway, exactRun + "Remv bar [3]\n",
         everyLine("Removing it would also remove: bar."), false},
        {"the run would install another", marks, autoRemoval, anyway, exactRun + "Inst libfoo1-compat (1.0 Debian:12 [amd64])\n",
         everyLine("Removing it would also install: libfoo1-compat."), false},
        {"apt cannot tell what it takes anyway", marks, autoRemoval, "Remv \x1b[2J [1]\n", exactRun,
         everyLine("apt-get's answer could not be read."), false},
    };
    for (const Case& c : cases) {
        tools.reset();
        fixture.fileWithContents("root/var/lib/apt/extended_states", c.marks);
        // After the run dpkg keeps foo's configuration files and forgets the rest.
        const auto record = [this](bool removed) {
            if (removed)
                recordPackages({{.name = "foo", .state = "config-files"}});
            else
                recordPackages({{.name = "foo", .files = {"/usr/share/applications/foo.desktop"}}, {.name = "libfoo1"},
                                {.name = "foo-data"}});
        };
        record(false);
        tools.on("/usr/bin/dpkg", {"--print-architecture"}, ProcessOutput{0, QStringLiteral("amd64\n"), {}});
        // Three simulations that begin alike. The bare `--simulate` further down fits the other
        // two as well, so those are registered first, with the longer beginnings that tell them
        // apart.
        tools.on("/usr/bin/apt-get", aptLeading({"--simulate", "remove", "--autoremove"}), ProcessOutput{0, c.autoRemoval, {}});
        tools.on("/usr/bin/apt-get", aptLeading({"--simulate", "autoremove"}), ProcessOutput{0, c.anyway, {}});
        tools.on("/usr/bin/apt-get", aptLeading({"--simulate"}), ProcessOutput{0, c.exactRun, {}});
        tools.on("/usr/bin/apt-get", aptLeading({"remove"}), [&](const ProcessRunOptions&) {
            record(true);
            return ProcessOutput{};
        });

        const Run result = run(manifest);

        EXPECT_EQ(result.out, c.answer) << c.name;
        const auto calls = tools.commandLines();
        // The application comes first and the others follow in the manifest's order, in one
        // command. The last count below makes sure that no other removal ran beside it.
        const std::string oneRun = aptOption + std::string("remove --yes -- foo libfoo1 foo-data");
        EXPECT_TRUE(everyAptRunKeepsApartWhatNobodyNamed(calls)) << c.name;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), oneRun), c.removes ? 1 : 0) << c.name;
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& call) { return call.find(" remove --yes") != std::string::npos; }),
                  c.removes ? 1 : 0)
            << c.name;
    }

    // A package only the application needs never goes by itself.
    tools.reset();
    EXPECT_EQ(run("0\tREMOVE_DEPENDENCY\tdeb\tlibfoo1\n").out, lines({"SKIP\t0\tRemoved only together with its application."}));
    EXPECT_THAT(tools.commandLines(), IsEmpty());
}

TEST_F(PrivilegedHelperTest, RemovesBaseAndContentSnapsOnlyTheSnapNeedsInOneRun)
{
    // Lays out a snap as it appears once mounted: a folder for revision 1 with its description,
    // and `current` as a relative link to it.
    const auto snap = [&](const QString& name, const std::string& yaml) {
        fixture.fileWithContents("root/snap/" + name + "/1/meta/snap.yaml", "name: " + name.toStdString() + "\n" + yaml);
        fixture.symlink("root/snap/" + name + "/current", "1");
    };
    snap("foo", "base: core22\napps:\n  foo:\n    command: foo\n");
    snap("core22", "type: base\n");
    fixture.fileWithContents("root/var/lib/snapd/desktop/applications/foo_foo.desktop",
                             std::string(applicationEntry) + "X-SnapInstanceName=foo\n");
    const std::string manifest = "0\tREMOVE_PACKAGE\tsnap\tfoo\t" + systemPath("var/lib/snapd/desktop/applications/foo_foo.desktop")
        + "\n1\tREMOVE_DEPENDENCY\tsnap\tcore22\n";

    // A second snap on the same base, made after the manifest was put together. Dropping `core22`
    // would break `other`, so the whole manifest is refused and `foo` stays as well.
    snap("other", "base: core22\napps:\n  other:\n    command: other\n");
    EXPECT_EQ(run(manifest).out, lines({"SKIP\t0\tNothing was removed: no longer needed only by this app: core22.",
                                        "SKIP\t1\tNothing was removed: no longer needed only by this app: core22."}));
    EXPECT_THAT(tools.commandLines(), IsEmpty());

    std::filesystem::remove_all(fixture.native("root/snap/other"));
    tools.on("/usr/bin/snap", {"remove"}, [&](const ProcessRunOptions&) {
        std::filesystem::remove_all(fixture.native("root/snap/core22"));
        return ProcessOutput{};
    });
    EXPECT_EQ(run(manifest).out, lines({"OK\t0\tremoved", "OK\t1\tremoved"}));
    // The refused run made no call, so the list needs no reset before this comparison. With
    // `other` gone, the same manifest goes through, and both snaps are named in one command.
    EXPECT_THAT(tools.commandLines(), ElementsAre("snap remove foo core22"));
}
