#include "NimbraCore/Scanners/Support/CleanupRunShare.h"

#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"
#include "NimbraCoreTests/Infrastructure/Safety/SafetyTestSupport.h"
#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

// A run's items share one reading of the safety policy's rules until it is older than its age:
// a personal folder named since in user-dirs.dirs is then protected, and a run that begins after
// the change protects it from its first item.
TEST(CleanupRunShare, TheSafetyRulesServeTheRunUntilTheyAreOlderThanTheirAge)
{
    ScopedEnvironment cache{"XDG_CACHE_HOME", std::nullopt};
    ScopedEnvironment config{"XDG_CONFIG_HOME", std::nullopt};
    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
    const FileURL home = fixture.folder("home");
    const FileURL tool = fixture.file("home/.cache/tool/blob.bin", 10).deletingLastComponent();
    const FileURL root = FileURL::fromPath(QStringLiteral("/"));
    std::chrono::steady_clock::time_point now{};
    CleanupRunShare run([&] { return now; }, 1000ms);
    const auto admits = [&](CleanupRunShare& share) {
        const SafetyPolicyGuard guard(DeletionOperationContext::of(DeletionOperationContext::Case::appCache),
                                      *share.safetyRules(home, root), {});
        try {
            guard.validateDeletionTarget(tool);
            return true;
        } catch (const SafetyViolationError&) {
            return false;
        }
    };
    ASSERT_TRUE(admits(run));

    fixture.fileWithContents("home/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/.cache/tool\"\n");
    now += 1000ms;
    EXPECT_TRUE(admits(run)) << "within the reading's age";
    now += 1ms;
    EXPECT_FALSE(admits(run));
    CleanupRunShare next;
    EXPECT_FALSE(admits(next));
}
