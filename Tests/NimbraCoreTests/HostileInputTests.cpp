// Every parser of files and tool output that another program (or another user) may have written is
// fed a few thousand mutations of real samples: none may crash or let an exception escape, and the
// parsers with a written form read back what they wrote.
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCoreTests/CommandLineTools/CLIToolCapturedOutputs.h"
#include "NimbraCoreTests/Platform/Packages/AptListTestSupport.h"
#include "TestSupport/FixtureHome.h"
#include "TestSupport/InputMutator.h"
#include "TestSupport/PrivilegedPlanSamples.h"

#include "NimbraCore/CommandLineTools/CLIToolListParsers.h"
#include "NimbraCore/Infrastructure/SystemFigures/SystemCounterReader.h"
#include "NimbraCore/Infrastructure/SystemFigures/TopProcessReader.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherProgramResolver.h"
#include "NimbraCore/Infrastructure/Removal/FreedesktopTrashInfo.h"
#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"
#include "NimbraCore/Platform/Files/Mounts/LoopDeviceImages.h"
#include "NimbraCore/Platform/Files/Mounts/MountBoundary.h"
#include "NimbraCore/Platform/Packages/AptArchiveIndex.h"
#include "NimbraCore/Platform/Packages/DpkgDatabase.h"
#include "NimbraCore/Platform/Packages/PackageListReader.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Platform/Processes/CpuCoreKinds.h"
#include "NimbraCore/Platform/Processes/RunningApplicationList.h"
#include "NimbraCore/Scanners/Containers/DockerCommands.h"
#include "NimbraCore/Scanners/Containers/DockerDiskUsage.h"
#include "NimbraCore/Scanners/Developer/PackageManagers/HomebrewCleanupSupport.h"
#include "NimbraCore/Uninstaller/PrivilegedPlan/PrivilegedUninstallManifest.h"
#include "NimbraCore/Uninstaller/Removal/PrivilegedUninstallRunner.h"

#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <string>

namespace {

// The count for tests whose callback only parses in memory. Callbacks that write a file for each
// input pass 200 or 300 instead, and the JSON test passes 2000.
constexpr int mutations = 3000;

// The view borrows the array's bytes, so the array must outlive it. It carries the length, so a
// NUL inside a mutated sample doesn't end the text early.
std::string_view view(const QByteArray& bytes)
{
    // The cast has to be explicit: Qt's size is signed, and a braced return refuses to narrow it
    // to std::size_t.
    return {bytes.constData(), std::size_t(bytes.size())};
}

// A binary property list as a bundle's Info.plist holds it, and one whose identifier and display
// name are UTF-16 strings holding a NUL (the name is "Ed\0itör").
QByteArray bytesOf(std::initializer_list<unsigned char> bytes)
{
    // The parameter is unsigned char because values above 0x7f would not fit a braced list of char
    // where char is signed. Appending one at a time also keeps zero bytes, at which a C string
    // would end.
    QByteArray out;
    for (const unsigned char b : bytes)
        out.append(char(b));
    return out;
}

// Used in two ways by the InfoPlists test: read unchanged against exact expected strings, then
// mutated as a seed. An edit to these bytes therefore has to keep the exact checks true as well.
const QByteArray binaryInfoPlist = bytesOf({
    0x62, 0x70, 0x6c, 0x69, 0x73, 0x74, 0x30, 0x30, 0xd2, 0x01, 0x02, 0x03, 0x04, 0x5f, 0x10, 0x12, 0x43, 0x46, 0x42,
    0x75, 0x6e, 0x64, 0x6c, 0x65, 0x49, 0x64, 0x65, 0x6e, 0x74, 0x69, 0x66, 0x69, 0x65, 0x72, 0x5c, 0x43, 0x46, 0x42,
    0x75, 0x6e, 0x64, 0x6c, 0x65, 0x4e, 0x61, 0x6d, 0x65, 0x5f, 0x10, 0x12, 0x63, 0x6f, 0x6d, 0x2e, 0x65, 0x78, 0x61,
    0x6d, 0x70, 0x6c, 0x65, 0x2e, 0x65, 0x64, 0x69, 0x74, 0x6f, 0x72, 0x56, 0x45, 0x64, 0x69, 0x74, 0x6f, 0x72, 0x08,
    0x0d, 0x22, 0x2f, 0x44, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4b,
});
const QByteArray binaryInfoPlistWithNuls = bytesOf({
    0x62, 0x70, 0x6c, 0x69, 0x73, 0x74, 0x30, 0x30, 0xd3, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x5f, 0x10, 0x13, 0x43,
    0x46, 0x42, 0x75, 0x6e, 0x64, 0x6c, 0x65, 0x44, 0x69, 0x73, 0x70, 0x6c, 0x61, 0x79, 0x4e, 0x61, 0x6d, 0x65, 0x5f,
    0x10, 0x12, 0x43, 0x46, 0x42, 0x75, 0x6e, 0x64, 0x6c, 0x65, 0x49, 0x64, 0x65, 0x6e, 0x74, 0x69, 0x66, 0x69, 0x65,
    0x72, 0x5c, 0x43, 0x46, 0x42, 0x75, 0x6e, 0x64, 0x6c, 0x65, 0x4e, 0x61, 0x6d, 0x65, 0x67, 0x00, 0x45, 0x00, 0x64,
    0x00, 0x00, 0x00, 0x69, 0x00, 0x74, 0x00, 0xf6, 0x00, 0x72, 0x6c, 0x00, 0x63, 0x00, 0x6f, 0x00, 0x6d, 0x00, 0x2e,
    0x00, 0x65, 0x00, 0x78, 0x00, 0x61, 0x00, 0x00, 0x00, 0x6d, 0x00, 0x70, 0x00, 0x6c, 0x00, 0xe9, 0x56, 0x45, 0x64,
    0x69, 0x74, 0x6f, 0x72, 0x08, 0x0f, 0x25, 0x3a, 0x47, 0x56, 0x6f, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x76,
});

} // namespace

// The property checked is that writing settles after one pass: whatever parse accepts is
// serialized, parsed and serialized again, and the two written forms must be equal. The input
// itself is not compared, since a first writing may differ from a text it accepted.
TEST(HostileInput, DesktopEntriesReadBackWhatTheyWrite)
{
    const QByteArray sample = "# made by hand\n[Desktop Entry]\nType=Application\nName=Editor\nName[vi]=Trình soạn\n"
                              "Exec=editor --open \"%f\" \"a \\\\\"b\\\\\"\" %%U\nIcon=editor\nComment=\\sleading and trailing\\s\n"
                              "StartupWMClass=Editor\r\n[Desktop Action new]\nExec=other\n";
    // The second seed gathers odd key lines: a key given twice, an empty key, a key of blanks
    // only, and blanks on both sides of a value.
    feedMutations({sample, "[Desktop Entry]\nA=1\nA=2\n=x\n \t=y\nKey =  value \t\n"}, mutations, [](const QByteArray& text) {
        const auto entry = DesktopEntry::parse(text);
        // Refusing a text is a correct outcome; only accepted ones have to survive the round trip.
        if (!entry)
            return;
        (void)entry->execArguments();
        (void)entry->localizedValue(QStringLiteral("Name"), QStringLiteral("vi_VN.UTF-8@x"));
        // Both accessors above run first, on values that may be damaged; their results are dropped
        // because only their return without a crash matters.
        const auto again = DesktopEntry::parse(entry->serialized());
        // ASSERT leaves just this callback, not the test, and keeps the next line from
        // dereferencing an empty result. The input is printed percent-encoded so that control
        // bytes show in the message.
        ASSERT_TRUE(again) << text.toPercentEncoding().toStdString();
        EXPECT_EQ(again->serialized(), entry->serialized()) << text.toPercentEncoding().toStdString();
    });

    // White space at the edge of a value is what a reader that trims would lose, so these values
    // go through the same round trip without any mutation.
    DesktopEntry blanks;
    // Each key is K and the length of its value: K16, K1, K8, K4 and K3. The lengths have to
    // differ, or two values would share one key and the check would cover fewer cases.
    for (const QString& value : {QStringLiteral("ends in a blank "), QStringLiteral(" "), QStringLiteral("  both  "),
                                 QStringLiteral("tab\t"), QString(QChar(0x00a0)) + QStringLiteral("x") + QChar(0x00a0)})
        blanks.setValue(QStringLiteral("K") + QString::number(value.size()), value);
    const auto read = DesktopEntry::parse(blanks.serialized());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->serialized(), blanks.serialized());
    // Equal written forms alone would not notice a blank dropped on the first writing, because
    // both sides would lack it. So two values are compared with the originals, one of them nothing
    // but a blank.
    EXPECT_EQ(read->value(QStringLiteral("K16")), QStringLiteral("ends in a blank "));
    EXPECT_EQ(read->value(QStringLiteral("K1")), QStringLiteral(" "));
}

// What a launcher runs is read from its Exec line as a shell would read it: the shell's quoting,
// expansions and operators, env, interpreters and nested shells in any mix.
TEST(HostileInput, LauncherCommandLines)
{
    const LauncherProgramResolver resolver(FileURL::fromPath(QStringLiteral("/home/u")), {});
    // These are only the text after "Exec="; the callback puts the group header and the key in
    // front. Each sample nests another kind of wrapper: env with its own split string, sh -c with
    // escaped quotes and expansions, a login bash with shell syntax, and flatpak with its
    // file-forwarding marks.
    const QByteArray samples[] = {
        "env -u A B=1 -S \"nice -n 5\" python3 -W x -u /opt/t.py %U",
        "sh -c \"cd ~/Apps && A=\\$HOME/x; exec nohup \\\"\\$@\\\" 2>/dev/null || \\${B}/y & \\`z\\`\" sh a b",
        "bash -lc 'if true; then $(cmd) ${A:-x}; fi # note' --",
        "/usr/bin/flatpak run --command=tool org.example.Tool @@u %U @@",
    };
    feedMutations({std::begin(samples), std::end(samples)}, mutations, [&](const QByteArray& text) {
        // The mutated text is joined in as it is, so a line break in it ends the Exec line and
        // makes the rest further lines of the entry.
        const auto entry = DesktopEntry::parse("[Desktop Entry]\nExec=" + text + "\n");
        // An entry that does not parse and an Exec line that cannot be split both become an empty
        // list, which still goes to the resolver; a command line without words is thus covered
        // too.
        const QStringList arguments = entry ? entry->execArguments().value_or(QStringList()) : QStringList();
        // A text may yield no program at all, but one that is reported must have some written
        // form.
        for (const LauncherProgramResolver::Program& program : resolver.programs(arguments, FileURL::fromPath("/w")))
            EXPECT_FALSE(program.written.isEmpty()) << text.toPercentEncoding().toStdString();
    });
}

TEST(HostileInput, DpkgStatusAndFileLists)
{
    // "Multi-Arch: same" is the case in which dpkg adds the architecture to the list's name, as in
    // editor:amd64, so the optional part after the colon in the pattern below is exercised. The
    // second record has no version and is a removed package with only its configuration left.
    const QByteArray status = "Package: editor\nStatus: install ok installed\nPriority: optional\nArchitecture: amd64\n"
                              "Multi-Arch: same\nVersion: 1:2.0-1\nConffiles:\n /etc/editor/editor.conf 0123\n"
                              " /etc/editor/old.conf 4567 obsolete\nDescription: an editor\n more\n\n"
                              "Package: lib\nStatus: deinstall ok config-files\nArchitecture: all\n";
    // The list name becomes a file name in info/ and names the package to the package tools: only
    // dpkg's forms of a name and an architecture may reach it (no "/", no leading "-" or ".").
    static const QRegularExpression dpkgListName(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9+._-]*(:[a-z0-9][a-z0-9-]*)?$"));
    // The lambda captures nothing and can still use the pattern, because that is static. No count
    // of packages is expected: a damaged record may be dropped, but whatever is returned must have
    // a list name that fits.
    feedMutations({status}, mutations, [](const QByteArray& text) {
        QStringList warnings;
        for (const DpkgPackage& package : DpkgDatabase::parseStatus(text, warnings))
            EXPECT_TRUE(dpkgListName.match(package.listName()).hasMatch())
                << package.listName().toStdString() << " from " << text.toPercentEncoding().toStdString();
    });

    // The fixture stands in for the root of the file system, so the database looks for its lists
    // under var/lib/dpkg/info inside it and not in the machine's own.
    FixtureHome fixture;
    const DpkgDatabase database(fixture.url());
    DpkgPackage editor;
    // Has to match the editor.list written below, or fileList would ask for a file the mutations
    // never touch.
    editor.name = QStringLiteral("editor");
    feedMutations({"/.\n/usr\n/usr/bin\n/usr/bin/editor\n/usr/share/applications/editor.desktop\n"}, 200,
                  [&](const QByteArray& list) {
                      // Each input replaces the file before it. Two ways of reading follow: the
                      // list of one known package, and the search through the lists for owners of
                      // paths under a prefix.
                      fixture.fileWithContents("var/lib/dpkg/info/editor.list", list.toStdString());
                      QStringList warnings;
                      (void)database.fileList(editor);
                      (void)database.ownersBelow({"/usr/share/applications/"}, warnings);
                  });
}

TEST(HostileInput, AptListsAndReleaseFiles)
{
    // Both seeds go to both readers below, so each one also meets mutations of the other's format.
    const QByteArray release = "Origin: Debian\nLabel: Debian\nSuite: stable\nCodename: bookworm\nComponents: main\n";
    const QByteArray packages = "Package: editor\nVersion: 2.0-1\nArchitecture: amd64\n\nPackage: lib\nVersion: 1\n";
    feedMutations({release, packages}, mutations, [](const QByteArray& text) {
        (void)AptArchiveIndex::archiveLabel(text, QStringLiteral("main"));
        // A new index for each input, so that no package of an earlier mutation can answer the
        // lookup.
        AptArchiveIndex index;
        index.addPackages(text, QStringLiteral("Debian bookworm/main"));
        (void)index.origin(QStringLiteral("editor"), QStringLiteral("2.0-1"));
    });

    // A compressed list of two linked blocks, read as it streams past through a small buffer.
    std::string text;
    // The number in a name is the length of the text before its record is added, which makes the
    // names unique: the first is tool0, and as that record takes 47 bytes the second is tool47.
    // The lookup at the end of the test asks for tool0.
    while (text.size() < 100000)
        text += "Package: tool" + std::to_string(text.size()) + "\nVersion: 1\nDescription: a tool\n\n";
    FixtureHome lists;
    // Written once and left intact. It shares the host_dists_x prefix with the package list, so
    // the damaged list is read beside a valid release file.
    lists.fileWithContents("host_dists_x_Release", "Origin: Debian\nCodename: x\n");
    const QString compressed = QStringLiteral("host_dists_x_main_binary-amd64_Packages.lz4");
    // One reader serves all the frames, so each open follows whatever state a damaged frame left
    // behind.
    PackageListReader reader(PackageListReader::listSizeLimit, 64);
    feedMutations({QByteArray::fromStdString(AptListTestSupport::lz4Frame(text))}, 300, [&](const QByteArray& frame) {
        lists.fileWithContents(compressed, frame.toStdString());
        reader.open(lists.url(compressed));
        // An empty record ends the loop, also when open failed or the stream broke off halfway. A
        // reader that went on returning records after an error would hang the test here.
        while (!reader.next().isEmpty()) {
        }
        // Reads the same file a second time through the index, which finds it by listing the
        // folder.
        QStringList warnings;
        (void)AptArchiveIndex::read(lists.url(), &warnings).origin(QStringLiteral("tool0"), QStringLiteral("1"));
    });
}

TEST(HostileInput, PackageManagerAndContainerToolOutput)
{
    // Holds a plain and a scoped dependency, and a scoped package name whose tool has a name of
    // its own, tool.
    const QByteArray manifest = R"({"dependencies": {"a": "^1.0.0", "@scope/b": "2"}, "bin": {"tool": "cli.js"},
                                    "version": "1.2.3", "name": "@scope/tool"})";
    // JSON parsing is the slowest under the sanitizers: fewer inputs, the same kinds of change.
    feedMutations({CapturedOutputs::brewInstalled, CapturedOutputs::npmGlobals, manifest}, 2000,
                  [](const QByteArray& json) {
                      // The formulae read from a damaged text go into dependents together with
                      // that same text, so the second step works on whatever the first let
                      // through.
                      const auto formulae = CLIToolListParsers::brewFormulae(json);
                      (void)CLIToolListParsers::dependents(formulae.items, json);
                      (void)CLIToolListParsers::npmGlobals(json);
                      (void)CLIToolListParsers::manifestDependencies(json);
                      (void)CLIToolListParsers::version(json);
                      (void)CLIToolListParsers::binNames(json, QStringLiteral("@scope/tool"));
                  });
    // The raw strings need the delimiter j because the text holds a parenthesis followed by a
    // quote, in "1.08GB (87%)", which would end a plain raw string.
    const QByteArray df = R"j({"Active":"2","Reclaimable":"1.08GB (87%)","Size":"1.241GB","TotalCount":"5","Type":"Images"})j"
                          "\n"
                          R"j({"Active":"0","Reclaimable":"2.5MB","Size":"2.5MB","TotalCount":"12","Type":"Build Cache"})j";
    const QByteArray brewDryRun = "Would remove: /home/me/.cache/Homebrew/wget--1.21.bottle.tar.gz (1.5MB)\n"
                                  "==> This operation would free approximately 25.3MB of disk space.\n";
    const QByteArray digests = R"(["alpine@sha256:a8560b36e8b8210634f77d9f7f9efd7ffa463e380b75e2e74aff4511df3ef88c"])";
    // The digest asked for is 64 times the letter a: well formed, but not the one in the sample,
    // so the comparison is reached with a proper value.
    feedMutations({df, brewDryRun, digests}, mutations, [](const QByteArray& text) {
        // These parsers take text, not bytes. Bytes that are not valid UTF-8 arrive as replacement
        // characters, so broken encoding is tested only in that form.
        const QString output = QString::fromUtf8(text);
        (void)DockerDiskUsage::parse(output);
        (void)HomebrewCleanupSupport::parseDryRunBytes(output);
        (void)DockerCommands::repositoryDigestsHold(output, QStringLiteral("sha256:") + QString(64, QLatin1Char('a')));
        (void)DockerCommands::pinnedDigest(output);
    });
}

TEST(HostileInput, KernelFilesOfProcAndSys)
{
    const QByteArray stat = "cpu  4705 150 1120 16250 520 0 30 0 0 0\ncpu0 2350 75 560 8125 260 0 15 0 0 0\nctxt 1\n";
    const QByteArray meminfo = "MemTotal:       16384000 kB\nMemFree:         1024000 kB\nMemAvailable:    8192000 kB\n"
                               "Cached:          4096000 kB\nSwapTotal:       2048000 kB\nSwapFree:        2048000 kB\n";
    const QByteArray netDev = "Inter-|   Receive |  Transmit\n face |bytes packets|bytes\n"
                              "  eth0: 1000 10 0 0 0 0 0 0 2000 20 0 0 0 0 0 0\n    lo: 5 1 0 0 0 0 0 0 5 1 0 0 0 0 0 0\n";
    // The process name holds blanks and parentheses itself. A reader that stopped at the first
    // closing parenthesis would take "name)" for the state instead of S; the name ends at the last
    // one. The value 18446744073709551615 is the largest unsigned 64-bit number and overflows a
    // signed one.
    const QByteArray processStat = "1234 (my (odd) name) S 1 1234 1234 0 -1 4194560 500 0 0 0 120 30 0 0 20 0 4 0 "
                                   "100 123456789 2500 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0\n";
    // The first line has an optional field, shared:1, before the lone dash and the second has
    // none, so fields after it cannot be found by a fixed position. \040 is the kernel's octal
    // escape for a blank: the second mount point is /media/My Disk.
    const QByteArray mountinfo = "22 1 8:2 / / rw shared:1 - ext4 /dev/sda2 rw\n41 22 8:17 / /media/My\\040Disk rw - vfat x rw\n";
    // Each sample goes to all the parsers, not just to the one for its format. The processor list
    // "0-3,8,10-11" names seven: 0, 1, 2, 3, 8, 10 and 11.
    feedMutations({stat, meminfo, netDev, processStat, mountinfo, "0.52 0.58 0.59 2/1234 5678\n", "3600.25 7000.50\n",
                   "0-3,8,10-11\n", "/home/me/disk.img (deleted)\n"},
                  mutations, [](const QByteArray& text) {
                      const std::string_view raw = view(text);
                      (void)SystemCounterReader::parseCpuStat(raw);
                      (void)SystemCounterReader::parseMeminfo(raw);
                      (void)SystemCounterReader::parseNetDev(raw);
                      (void)SystemCounterReader::parseLoadAverage(raw);
                      (void)SystemCounterReader::parseUptime(raw);
                      (void)TopProcessReader::parseStat(raw);
                      (void)CpuCoreKinds::parseCpuList(raw);
                      (void)LoopDeviceImages::parseBackingFile(text);
                      (void)KernelFiles::parseInteger(raw);
                      (void)KernelFiles::parseDecimal(raw);
                      // A damaged line has to be left out rather than yield a relative or cut-off
                      // mount point.
                      for (const std::string& point : MountBoundary::mountPoints(raw))
                          EXPECT_EQ(point.front(), '/');
                  });
}

// Another program, or another user on a shared disk's Trash, writes these descriptions.
TEST(HostileInput, TrashDescriptions)
{
    // The folder that a relative Path is resolved against: the second sample's path would begin
    // with /media/disk/photos/.
    const FileURL top = FileURL::fromNative("/media/disk");
    // Path is percent-encoded UTF-8. T%E1%BA%A3i reads "Tải", and %0A puts a line break inside the
    // file name.
    const QByteArray absolute = "[Trash Info]\nPath=/home/an/T%E1%BA%A3i%20v%E1%BB%81/report%0A.pdf\n"
                                "DeletionDate=2026-11-02T09:15:00\n";
    // An earlier group has a Path of its own, so the reader has to keep track of groups. The date
    // has month 13, day 40 and hour 99, next to a path that is well formed.
    const QByteArray relative = "# other group first\n[Other]\nPath=/x\n[Trash Info]\nPath=photos/a%2Fb%25\n"
                                "DeletionDate=2026-13-40T99:00:00\n";
    feedMutations({absolute, relative}, mutations, [&](const QByteArray& text) {
        const auto description = FreedesktopTrashInfo::parse(text, top);
        // Two refusals are possible: no description at all, or a description without a path.
        if (description && description->originalPath) {
            EXPECT_TRUE(description->originalPath->path().startsWith(QLatin1Char('/'))) << text.toStdString();
        }
    });
}

TEST(HostileInput, UserDirs)
{
    FixtureHome fixture;
    // Covers a name outside ASCII, an escaped quote within a value, a folder outside the home, and
    // "$HOME/", which is the home itself.
    const QByteArray userDirs = "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Bàn làm việc\"\n"
                                "XDG_DOWNLOAD_DIR=\"$HOME/T\\\"ải về\"\nXDG_MUSIC_DIR=\"/elsewhere\"\nXDG_VIDEOS_DIR=\"$HOME/\"\n";
    // Starts empty and gets this one variable, so neither the settings nor the real user-dirs.dirs
    // of whoever runs the test can be read.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), fixture.path() + QStringLiteral("/config"));
    feedMutations({userDirs}, 300, [&](const QByteArray& text) {
        fixture.fileWithContents("config/user-dirs.dirs", text.toStdString());
        // Built anew for each input, after the file is written. The loop then asks for all user
        // folders, including those the sample does not set.
        const PlatformLocations locations = BasePlaceRule::places(fixture.url("home"), environment);
        for (const auto folder : PlatformLocations::allUserFolders)
            (void)locations.userFolder(folder);
    });
}

// A bundle's Info.plist may be binary; a string in it may hold a NUL, which must not reach a
// reader that copies it as a C string (that aborted the whole program).
TEST(HostileInput, InfoPlists)
{
    const auto read = RunningApplicationList::parseInfoPlist(binaryInfoPlist);
    EXPECT_EQ(read.identifier, QStringLiteral("com.example.editor"));
    EXPECT_EQ(read.name, QStringLiteral("Editor"));
    const auto withNuls = RunningApplicationList::parseInfoPlist(binaryInfoPlistWithNuls);
    // The identifier holds a NUL and nothing replaces it, so there is none. The display name is
    // refused for the same reason, but there the reader falls back to another name in the list,
    // "Editor".
    EXPECT_EQ(withNuls.identifier, std::nullopt);
    EXPECT_EQ(withNuls.name, QStringLiteral("Editor")) << "a display name holding a NUL names nothing";

    // The XML form goes through the same function; the escaped ampersand makes the display name "X
    // & Y".
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                           "<key>CFBundleIdentifier</key><string>com.example.x</string>"
                           "<key>CFBundleDisplayName</key><string>X &amp; Y</string></dict></plist>\n";
    feedMutations({binaryInfoPlist, binaryInfoPlistWithNuls, xml}, mutations, [](const QByteArray& bytes) {
        const auto strings = RunningApplicationList::parseInfoPlist(bytes);
        for (const auto& text : {strings.identifier, strings.name}) {
            // Either string may be missing after a mutation; one that is present must be free of
            // NULs, whichever of the two forms it came from.
            if (text) {
                EXPECT_FALSE(text->contains(QChar(0)));
            }
        }
    });
}

// The helper's own reading of the package tools' answers is fed in the helper's suite.
TEST(HostileInput, TheAdministratorHelpersManifestAndItsAnswers)
{
    // Three removals, /opt/x0 to /opt/x2, stay the same for all inputs; only the helper's answer
    // about them is mutated.
    std::vector<PrivilegedUninstallRunner::PrivilegedRemoval> removals(3);
    for (std::size_t i = 0; i < removals.size(); ++i)
        removals[i].url = FileURL::fromNative("/opt/x" + std::to_string(i));
    feedMutations(privilegedPlanSamples(), mutations, [&](const QByteArray& text) {
        const std::string_view raw = view(text);
        if (const auto parsed = PrivilegedUninstallManifest::parse(raw)) {
            // Writes the accepted manifest out and reads it back. The comparison is by lines and
            // not with the input, so the written form may differ from the text that was read.
            const auto again = PrivilegedUninstallManifest::parse(parsed->text());
            ASSERT_TRUE(again);
            EXPECT_EQ(again->lines, parsed->lines);
        }
        // There must be one outcome for each removal, here three, whether the answer is empty,
        // garbled, repeats itself or speaks of something else.
        EXPECT_EQ(PrivilegedUninstallRunner::parseOutcomes(QString::fromUtf8(text), removals).size(), removals.size());
    });
}
