// When the files of one installation arrived, told by their inodes' times.
#include "NimbraCore/Uninstaller/Inventory/ExtractionTimes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A file that arrived (its change time) and was given a modification time, in seconds.
struct stat arrived(long at, long modified)
{
    struct stat st {};
    st.st_ctim.tv_sec = at;
    st.st_mtim.tv_sec = modified;
    return st;
}

constexpr long archive = 1709251200; // the times an archive holds
constexpr long unpacked = 1765000000; // when it was unpacked

} // namespace

// An archive unpacked over a minute, its files keeping the archive's times: a vendor's file of the
// same run is of it; a note written since, one moved in since with an older time, a file rewritten
// since are not; a file the application rewrote an hour later is no anchor of the run and does not
// widen it; where no run holds most of the anchors, nothing is of one.
TEST(ExtractionTimes, AFileIsOfTheRunThatBroughtMostOfTheInstallationsFiles)
{
    const std::vector<struct stat> anchors{arrived(unpacked, archive), arrived(unpacked + 30, archive + 5), arrived(unpacked + 60, archive),
                                           arrived(unpacked + 3600, unpacked + 3600)};
    const auto run = ExtractionTimes::of(anchors);
    ASSERT_TRUE(run.has_value());
    const struct {
        const char* name;
        struct stat file;
        bool held;
    } cases[] = {
        {"a vendor's file of the run", arrived(unpacked + 45, archive - 100), true},
        {"one the extractor wrote seconds after the last anchor", arrived(unpacked + 65, archive), true},
        {"a note written since", arrived(unpacked + 600, unpacked + 600), false},
        {"a note moved in since with its older time", arrived(unpacked + 600, archive - 86400), false},
        {"a note moved in before the installation", arrived(unpacked - 600, archive - 86400), false},
        {"a file of the run rewritten in it", arrived(unpacked + 40, unpacked + 40), false},
        {"a note written while the application rewrote its file", arrived(unpacked + 3600, unpacked + 3600), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run->holds(c.file), c.held);
    }

    EXPECT_FALSE(ExtractionTimes::of({}).has_value());
    EXPECT_FALSE(ExtractionTimes::of({arrived(unpacked, archive), arrived(unpacked + 3600, archive)}).has_value());
}
