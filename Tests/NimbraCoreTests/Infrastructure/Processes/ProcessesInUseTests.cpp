#include "NimbraCore/Infrastructure/Processes/ProcessesInUse.h"

#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

namespace {

ProcessUsageReading readingOf(std::vector<ProcessUsage> processes)
{
    return {true, std::move(processes)};
}

CleanupCandidate candidateAt(const FileURL& url)
{
    CleanupCandidate candidate;
    candidate.id = QUuid::createUuid();
    candidate.displayName = url.lastComponent();
    candidate.url = url;
    candidate.allocatedBytes = 4096;
    return candidate;
}

} // namespace

// An item is in use when what a process uses is the item or lies inside it, whether the path names it
// as the item's path does, in another case, or through the real folders behind a link above it.
TEST(ProcessesInUse, WhatAProcessUsesInsideTheItemKeepsIt)
{
    FixtureHome fixture;
    const FileURL project = fixture.folder("project");
    fixture.folder("project/venv/bin");
    fixture.folder("project/venv2");
    fixture.symlink("linked", fixture.native("project"));
    const std::string python = fixture.native("project/venv/bin/python");
    const ProcessesInUse inUse(readingOf({{7, "bash", {fixture.native("project")}},
                                          {42, "python", {"/usr/bin/python3.11", python}},
                                          {43, "python", {python}}}));

    const struct {
        FileURL item;
        std::optional<pid_t> user;
    } cases[] = {
        {project.appending("venv"), 42},            // the first process that uses something inside it
        {project.appending("venv/bin/python"), 42}, // the path itself
        {project.appending("VENV"), 42},            // a variant in case
        {fixture.url("linked/venv"), 42},           // a folder above it is a link
        {project.appending("venv2"), std::nullopt}, // a name that only begins alike
        {project.appending("venv/lib"), std::nullopt},
        {project, 7},                               // a working folder is the item itself
    };
    for (const auto& c : cases) {
        const auto user = inUse.userOf(c.item);
        EXPECT_EQ(user ? std::optional(user->pid) : std::nullopt, c.user) << c.item.native();
    }
}

// Removing a link takes the link alone: what it leads to being in use does not keep it.
TEST(ProcessesInUse, AnItemThatIsALinkIsNotFollowed)
{
    FixtureHome fixture;
    fixture.folder("target/lib");
    const FileURL link = fixture.symlink("Trash/files/link", fixture.native("target"));
    const ProcessesInUse inUse(readingOf({{9, "app", {fixture.native("target/lib/x.so")}}}));
    EXPECT_EQ(inUse.userOf(link), std::nullopt);
    EXPECT_TRUE(inUse.userOf(fixture.url("target")).has_value());
}

// The outcome names the process; a table that could not be read keeps every item, while a table
// read with nothing in the item lets it go.
TEST(ProcessesInUse, KeptOutcomeNamesTheProcessAndAnUnreadTableKeepsEverything)
{
    const FileURL cache = FileURL::fromPath(QStringLiteral("/home/u/.npm/_npx/1415"));
    const CleanupCandidate candidate = candidateAt(cache);

    const ProcessesInUse serving(readingOf({{4242, "node", {"/home/u/.npm/_npx/1415/node_modules/.bin/http-server"}}}));
    const auto kept = serving.keptOutcome(candidate);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->status, OutcomeStatus::skipped);
    EXPECT_EQ(kept->reclaimedBytes, 0);
    EXPECT_EQ(kept->message, QStringLiteral("In use by a running process (node, PID 4242): /home/u/.npm/_npx/1415"));

    EXPECT_EQ(ProcessesInUse(readingOf({{1, "bash", {"/home/u"}}})).keptOutcome(candidate), std::nullopt)
        << "a working folder above the item does not keep it";
    EXPECT_EQ(ProcessesInUse(readingOf({})).keptOutcome(candidate), std::nullopt);

    const auto unread = ProcessesInUse(ProcessUsageReading{}).keptOutcome(candidate);
    ASSERT_TRUE(unread.has_value());
    EXPECT_EQ(unread->status, OutcomeStatus::skipped);
    EXPECT_EQ(unread->message, QString::fromLatin1(ProcessesInUse::unreadableTableText) + cache.path());
}

// Items that follow a reading closely share it; one that comes later than the reading's age sees a
// process started meanwhile.
TEST(ProcessesInUse, ARecentReadingServesTheItemsThatFollowItUntilItIsTooOld)
{
    using namespace std::chrono_literals;
    std::chrono::steady_clock::time_point now{};
    int readings = 0;
    ProcessesInUse::Recent recent(
        [&] {
            ++readings;
            return ProcessUsageReading{true, {{readings, "server", {"/home/u/.cache/app/socket"}}}};
        },
        1000ms, [&] { return now; });
    const FileURL cache = FileURL::fromPath(QStringLiteral("/home/u/.cache/app"));
    EXPECT_EQ(recent.current()->userOf(cache)->pid, 1);
    now += 1000ms;
    EXPECT_EQ(recent.current()->userOf(cache)->pid, 1) << "within its age";
    now += 1ms;
    EXPECT_EQ(recent.current()->userOf(cache)->pid, 2);
    EXPECT_EQ(readings, 2);
}
