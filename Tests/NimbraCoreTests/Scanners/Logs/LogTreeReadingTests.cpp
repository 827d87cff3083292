#include "TestSupport/FixtureHome.h"
#include "TestSupport/PrivateMountNamespace.h"

#include "NimbraCore/Infrastructure/Preselection/UserDataJudge.h"
#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Models/Files/ItemIdentity.h"
#include "NimbraCore/Platform/Files/Identity/ItemIdentityReading.h"
#include "NimbraCore/Scanners/Logs/LogHeads.h"
#include "NimbraCore/Scanners/Logs/LogTreeReading.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCoreTests/Platform/Files/Reading/GzipTestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <climits>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using LogTreeReading::Contents;

constexpr int enoughEntries = 2000;
constexpr int enoughLevels = 16;

LogTreeReading::Reading readFolder(const FileURL& url, int entries = enoughEntries, int levels = enoughLevels)
{
    return LogTreeReading::read(url, true, entries, levels);
}

// A log folder with everything a walk counts in its own way: nested folders, an empty file, a
// link, a FIFO, a socket, two names of one file inside and a file with a name outside as well.
void makeMixedLogFolder(FixtureHome& fixture)
{
    fixture.file("logs/app.log", 9000, 'a');
    fixture.file("logs/empty.log", 0);
    fixture.file("logs/old/app.log.1", 70000, 'b');
    fixture.file("logs/old/deeper/app.log.2", 5000, 'c');
    fixture.folder("logs/old/empty");
    fixture.symlink("logs/latest.log", "app.log");
    fixture.fifo("logs/pipe");
    fixture.socket("logs/old/socket");
    fixture.file("logs/twice.log", 12000, 'd');
    fixture.hardLink("logs/old/twice.log", "logs/twice.log");
    fixture.file("kept.log", 8000, 'e');
    fixture.hardLink("logs/shared.log", "kept.log");
}

// A file written without the fixture's helpers, which are not safe in a forked test process.
bool writtenAfterFork(const FileURL& url, std::size_t size, char fill)
{
    const int fd = ::open(url.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const std::string data(size, fill);
    const bool written = fd >= 0 && ::write(fd, data.data(), data.size()) == ssize_t(data.size());
    if (fd >= 0)
        ::close(fd);
    return written;
}

// A file system that does not say what its entries are (XFS made without file types, some network
// and FUSE file systems): every type is left unknown.
int listingUntyped(int folderFd, std::vector<std::string>& names, std::vector<unsigned char>* types)
{
    const int error = FolderNames::listSorted(folderFd, names, types);
    types->assign(names.size(), DT_UNKNOWN);
    return error;
}

// Such a listing naming one more entry that cannot be examined (as one in a folder the user may
// list but not enter), and one gone since.
int listingOneUnexamined(int folderFd, std::vector<std::string>& names, std::vector<unsigned char>* types)
{
    const int error = listingUntyped(folderFd, names, types);
    names.push_back(std::string(NAME_MAX + 1, 'x'));
    types->push_back(DT_UNKNOWN);
    return error;
}

int listingOneGone(int folderFd, std::vector<std::string>& names, std::vector<unsigned char>* types)
{
    const int error = listingUntyped(folderFd, names, types);
    names.push_back("gone.log");
    types->push_back(DT_UNKNOWN);
    return error;
}

} // namespace

// Where the listing does not say what an entry is, the entry is examined: a folder is entered, a
// file read, and the log measured as where it says. One that cannot be examined was never seen, so
// the log is no text that can be offered; one gone meanwhile holds nothing to read.
TEST(LogTreeReading, AnEntryTheListingDoesNotTypeIsExaminedAndOneThatCannotBeIsNoText)
{
    FixtureHome fixture;
    makeMixedLogFolder(fixture);
    fixture.file("binary/a.log", 100, 'a');
    fixture.file("binary/deep/db/000003.log", 100, '\0');
    const auto read = [&](const char* log, LogTreeReading::Listing listing) {
        return LogTreeReading::read(fixture.url(log), true, enoughEntries, enoughLevels, true, false, nullptr, listing);
    };
    const LogTreeReading::Reading untyped = read("logs", listingUntyped);
    EXPECT_EQ(untyped.contents, Contents::text);
    EXPECT_EQ(untyped.measurement, ApfsSizeCalculator::measure(fixture.url("logs")));
    EXPECT_EQ(read("binary", listingUntyped).contents, Contents::notText) << "a binary file deep inside";
    EXPECT_EQ(read("logs", listingOneUnexamined).contents, Contents::notText) << "an entry that cannot be examined";
    EXPECT_EQ(read("logs", listingOneGone).contents, Contents::text) << "an entry gone meanwhile";
}

// Reading a log folder to its end measures it as a walk of it does, bytes, files with several names
// and all, and names it as its path does: the folder is not walked a second time for its size.
TEST(LogTreeReading, ALogReadToItsEndMeasuresAsAWalkAndIsNamedAsItsPath)
{
    FixtureHome fixture;
    makeMixedLogFolder(fixture);
    const FileURL logs = fixture.url("logs");
    const LogTreeReading::Reading folder = readFolder(logs);
    ASSERT_EQ(folder.contents, Contents::text);
    ASSERT_TRUE(folder.measurement);
    EXPECT_EQ(*folder.measurement, ApfsSizeCalculator::measure(logs));
    EXPECT_EQ(folder.measurement->footprint.shared().size(), 1u) << "twice.log once; shared.log keeps its data outside";
    EXPECT_GT(folder.measurement->heldElsewhere, 0);
    EXPECT_EQ(folder.identity, ItemIdentityReading::ofEntry(logs));

    for (const char* name : {"logs/app.log", "logs/empty.log", "logs/shared.log"}) {
        const FileURL file = fixture.url(name);
        const LogTreeReading::Reading reading = LogTreeReading::read(file, false, enoughEntries, enoughLevels);
        ASSERT_EQ(reading.contents, Contents::text) << name;
        ASSERT_TRUE(reading.measurement) << name;
        EXPECT_EQ(*reading.measurement, ApfsSizeCalculator::measure(file)) << name;
        EXPECT_EQ(reading.identity, ItemIdentityReading::ofEntry(file)) << name;
    }
}

// A folder the walk of a log would leave out (another volume, a bind mount), itself included, adds
// nothing to the size read on the way, while the files in it are still read. The walk's figure is
// taken before mounting (the sizing pool's threads are not in the forked process that mounts).
TEST(LogTreeReading, WhatAWalkLeavesOutAddsNothingButIsStillRead)
{
    FixtureHome fixture;
    fixture.file("logs/app.log", 9000, 'a');
    fixture.file("logs/old/app.log.1", 40000, 'b');
    const FileURL volume = fixture.folder("logs/volume");
    const FileURL bound = fixture.folder("logs/old/bound");
    fixture.file("elsewhere/other.log", 30000, 'o');
    const FileURL logs = fixture.url("logs");
    const std::int64_t walked =
        ApfsSizeCalculator::measure(logs).bytes - FixtureHome::allocatedBytes(volume) - FixtureHome::allocatedBytes(bound);
    const auto answer = PrivateMountNamespace::run([&]() -> std::string {
        if (!PrivateMountNamespace::mountSmallVolume(volume) || !PrivateMountNamespace::bindMount(fixture.url("elsewhere"), bound))
            return "mount refused";
        if (!writtenAfterFork(volume.appending(QStringLiteral("inner.log")), 20000, 'v'))
            return "cannot write on the mounted volume";
        const LogTreeReading::Reading text = readFolder(logs);
        if (text.contents != Contents::text || !text.measurement)
            return "the folder did not read as text";
        if (text.measurement->bytes != walked || !text.measurement->footprint.shared().empty())
            return "measured " + std::to_string(text.measurement->bytes) + " bytes, a walk " + std::to_string(walked);
        if (!writtenAfterFork(volume.appending(QStringLiteral("journal.log")), 100, '\0'))
            return "cannot write on the mounted volume";
        if (readFolder(logs).contents != Contents::notText)
            return "a binary file on the mounted volume was not read";
        return {};
    });
    if (!answer)
        GTEST_SKIP() << PrivateMountNamespace::unavailable;
    EXPECT_EQ(*answer, "");
}

TEST(LogTreeReading, ALogNotReadToItsEndCarriesNoMeasurement)
{
    FixtureHome fixture;
    makeMixedLogFolder(fixture);
    fixture.file("binary/a.log", 100, 'a');
    fixture.file("binary/deep/db/000003.log", 100, '\0');
    fixture.file("journal.log", 100, '\0');
    const struct {
        const char* name;
        LogTreeReading::Reading reading;
        Contents contents;
    } rows[] = {
        {"a binary file deep inside", readFolder(fixture.url("binary")), Contents::notText},
        {"a binary log file", LogTreeReading::read(fixture.url("journal.log"), false, enoughEntries, enoughLevels),
         Contents::notText},
        {"more entries than the bound", readFolder(fixture.url("logs"), 5), Contents::tooManyEntries},
        {"deeper than the bound", readFolder(fixture.url("logs"), enoughEntries, 2), Contents::tooManyEntries},
        {"a link in place of the log", readFolder(fixture.url("logs/latest.log")), Contents::notText},
        {"a missing log", readFolder(fixture.url("gone")), Contents::notText},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.reading.contents, row.contents) << row.name;
        EXPECT_FALSE(row.reading.measurement) << row.name;
    }
    const LogTreeReading::Reading unmeasured = LogTreeReading::read(fixture.url("logs"), true, enoughEntries, enoughLevels, false);
    EXPECT_EQ(unmeasured.contents, Contents::text);
    EXPECT_FALSE(unmeasured.measurement);
    EXPECT_FALSE(unmeasured.identity);
}

// A log is read once: what the judge's walk read of each file's beginning is what the reading of
// the log asks, so a file rewritten after the judge read it still reads as the judge found it. A
// gzip stream, whose every member only the reading inflates, is read again, as is what found no
// room among the heads kept.
TEST(LogTreeReading, TakesTheBeginningsTheJudgeReadAndReadsAgainOnlyWhatItDidNot)
{
    FixtureHome fixture;
    const std::string chat = "--- Log opened Sat Mar 02 18:04:09 2024\n"
                             "18:04 -!- june [~june@user/june] has joined #debian\n"
                             "18:04 < june> has anyone tried the new kernel on bookworm-backports?\n"
                             "18:05 <@tomas> june: works fine here on a T480\n";
    fixture.fileWithContents("logs/talk.log", chat);
    const FileURL app = fixture.fileWithContents("logs/app.log", "2024-03-02 18:04:11 INFO started\n");
    fixture.fileWithContents("logs/old/app.log.1.gz", GzipTestSupport::gzipped("2024 INFO done\n"));
    const FileURL logs = fixture.url("logs");
    const LogHeads heads(true, enoughEntries);
    (void)UserDataJudge::measure(logs, {}, {}, heads.witness());
    const LogHeads full(true, 0);
    (void)UserDataJudge::measure(logs, {}, {}, full.witness());
    // Rewritten since, to the same length: a program's lines, and a binary journal.
    fixture.fileWithContents("logs/talk.log", std::string(chat.size(), 'x'));
    fixture.fileWithContents("logs/app.log", std::string(33, '\0'));

    const LogTreeReading::Reading reading = LogTreeReading::read(logs, true, enoughEntries, enoughLevels, true, true, &heads);
    EXPECT_EQ(reading.contents, Contents::conversation) << "as the judge read the files";
    ASSERT_TRUE(reading.measurement);
    EXPECT_EQ(*reading.measurement, ApfsSizeCalculator::measure(logs));
    EXPECT_EQ(LogTreeReading::read(logs, true, enoughEntries, enoughLevels, true, true).contents, Contents::notText)
        << "as the files read now";
    EXPECT_EQ(LogTreeReading::read(logs, true, enoughEntries, enoughLevels, true, true, &full).contents, Contents::notText)
        << "heads that found no room are read again";

    fixture.fileWithContents("logs/old/app.log.1.gz", "no gzip stream");
    EXPECT_EQ(LogTreeReading::read(logs, true, enoughEntries, enoughLevels, true, true, &heads).contents, Contents::notText)
        << "the gzip stream is read again";
    EXPECT_EQ(LogTreeReading::read(app, false, enoughEntries, enoughLevels, true, true, &heads).contents, Contents::text)
        << "a log file as a log folder's";
}
