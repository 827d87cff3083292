/*
 * Checks how the text of a brew dry run becomes a byte count, and which process options the live
 * runner builds. The parser gets plain strings and the runner gets a recording lambda in place of
 * a process launcher, so no brew is started.
 */
#include "NimbraCore/Scanners/Developer/PackageManagers/HomebrewCleanupSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>

TEST(HomebrewCleanupSupport, ReadsTheDryRunEstimate)
{
    struct Case {
        const char* output;
        std::optional<std::int64_t> bytes;
    };
    // GB and its like count in powers of 1000, KiB in powers of 1024: 2.5 KiB is 2.5 * 1024 =
    // 2560. Half a byte rounds up to 1. The unit must end there, so "MBs" gives no value, and
    // neither does a number too large for 64 bits.
    for (const Case& c : std::initializer_list<Case>{
             {"==> This operation would free approximately 1.2GB of disk space.", 1'200'000'000},
             {"WOULD FREE APPROXIMATELY 512 kib", 524'288},
             {"would free approximately 2.5 KiB", 2'560},
             {"would free approximately 0.5 B", 1},
             {"would free approximately 3 TB\n", 3'000'000'000'000},
             {"Would remove: /x\nwould free approximately 7MB", 7'000'000},
             {"would free approximately 1.5 MBs", std::nullopt},
             {"would free approximately  MB", std::nullopt},
             {"would free about 1 GB", std::nullopt},
             {"would free approximately 99999999999 TiB", std::nullopt},
             {"", std::nullopt},
         }) {
        EXPECT_EQ(HomebrewCleanupSupport::parseDryRunBytes(QString::fromUtf8(c.output)), c.bytes) << c.output;
    }
}

TEST(HomebrewCleanupSupport, LiveRunnerRunsBrewWithItsEnvironmentAndTheLoginPath)
{
    ProcessRunOptions seen;
    const auto runner = HomebrewCleanupSupport::liveRunner([&seen](const ProcessRunOptions& options, std::stop_token) {
        seen = options;
        // A non-zero status must come back unchanged, not as an exception.
        return ProcessOutput{3, "out", "err"};
    });
    const ProcessOutput output = runner(FileURL::fromPath("/opt/homebrew/bin/brew"),
                                        HomebrewCleanupSupport::dryRunArguments(), HomebrewCleanupSupport::dryRunTimeout, {});
    EXPECT_EQ(output, (ProcessOutput{3, "out", "err"}));
    EXPECT_EQ(seen.executableURL, FileURL::fromPath("/opt/homebrew/bin/brew"));
    EXPECT_EQ(seen.arguments, (std::vector<std::string>{"cleanup", "--prune=all", "--dry-run"}));
    EXPECT_EQ(seen.environment, (ProcessEnvironment{{"HOMEBREW_NO_AUTO_UPDATE", "1"}, {"HOMEBREW_NO_ENV_HINTS", "1"}}));
    EXPECT_TRUE(seen.injectLoginPath);
    EXPECT_FALSE(seen.currentDirectoryURL);
    EXPECT_TRUE(seen.removingEnvironmentKeys.empty());
    EXPECT_DOUBLE_EQ(seen.timeout.count(), 30.0);
    // The real cleanup differs from the dry run just by the missing --dry-run flag.
    EXPECT_EQ(HomebrewCleanupSupport::cleanupArguments(), (QStringList{"cleanup", "--prune=all"}));
}
