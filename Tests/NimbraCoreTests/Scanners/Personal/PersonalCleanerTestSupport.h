#pragma once

#include "NimbraCoreTests/Infrastructure/Safety/SafetyTestSupport.h"
#include "NimbraCoreTests/Scanners/Support/CleanerTestSupport.h"
#include "TestSupport/FixtureHome.h"
#include "TestSupport/PolicyAcceptedFolder.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Models/Cleanup/CleanupCategorySummary.h"
#include "NimbraCore/Models/Cleanup/CleanupItemOutcome.h"
#include "NimbraCore/Models/Scanning/ScanFunctionTypes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <mutex>
#include <vector>

// A home folder the safety policy accepts (beside the test program, never under /tmp) and a Trash
// that only records what it was given.
class CleanerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (PolicyAcceptedFolder::liesInSystemFolder(fixture.path()))
            GTEST_SKIP() << "the test program lies in a system folder";
    }

    [[nodiscard]] QString rel(const QString& homeRelative) const { return QStringLiteral("home/") + homeRelative; }
    [[nodiscard]] FileURL at(const QString& homeRelative) const { return home.appending(homeRelative); }

    static bool exists(const FileURL& url) { return FixtureHome::exists(url); }

    // The pointer refers into summary.candidates, so the summary must outlive it. The first match
    // wins, and null means no candidate has that name.
    static const CleanupCandidate* named(const CleanupCategorySummary& summary, const QString& name)
    {
        for (const auto& candidate : summary.candidates) {
            if (candidate.displayName == name)
                return &candidate;
        }
        return nullptr;
    }

    static QStringList names(const CleanupCategorySummary& summary) { return CleanerTests::namesOf(summary); }

    // Builds the text from the same error type, so a test need only name the rule.
    static QString skippedWarning(const FileURL& url, const char* rule)
    {
        return QStringLiteral("Skipped %1: %2")
            .arg(url.path(), SafetyViolationError::blocklistedSegment(url, QString::fromLatin1(rule)).errorDescription());
    }

    // Declared before fixture, so it is set up first and undone last.
    ScopedEnvironment xdg{"XDG_DATA_HOME", std::nullopt};
    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
    FileURL home = fixture.folder("home");
    std::mutex trashMutex;
    std::vector<FileURL> trashed;
    // Captures this and may be called from several threads, hence the lock around the push.
    TrashFunction fakeTrash = [this](const FileURL& url) {
        const std::lock_guard lock(trashMutex);
        trashed.push_back(url);
    };
};
