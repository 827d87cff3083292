#pragma once

#include "NimbraCoreTests/Scanners/Personal/PersonalCleanerTestSupport.h"

#include "NimbraCore/Infrastructure/Preselection/PreselectionEvidence.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Platform/Processes/ProcessRunner.h"
#include "NimbraCore/Scanners/Developer/PackageManagers/PackageManagerCacheCleaner.h"

#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// One file-system block: the smallest size a non-empty fixture file allocates.
inline constexpr std::int64_t allocationBlock = 4096;

// A package-manager cleaner over the fixture home whose every tool is a fake the test controls:
// pnpm and brew are found where the test says, brew answers what the test says, pnpm (a script
// of the test's, when one is given) runs with a fixed login PATH, and the running processes are
// the test's set.
class PackageManagerTest : public CleanerTest {
protected:
    struct BrewCall {
        FileURL executable;
        QStringList arguments;
        double timeoutSeconds = 0;
    };

    static constexpr const char* loginPath = "/usr/bin:/bin";

    [[nodiscard]] PackageManagerCacheCleaner cleaner()
    {
        return PackageManagerCacheCleaner(
            home, fakeTrash,
            [this] {
                ++pnpmAsks;
                return pnpm;
            },
            [this] { return brew; },
            [this](const FileURL& executable, const QStringList& arguments, std::chrono::duration<double> timeout,
                   std::stop_token) {
                const std::lock_guard lock(brewMutex);
                brewCalls.push_back({executable, arguments, timeout.count()});
                return brewAnswer();
            },
            [this] {
                ++runningReads;
                return running;
            },
            [this](const ProcessRunOptions& options, std::stop_token stop) { return runPnpm(options, std::move(stop)); },
            [](const PlatformLocations&) {
                // The commands of the fixture's user, whatever this machine has installed.
                PreselectionEvidence evidence;
                evidence.commands = {"git", "sudo"};
                return evidence;
            });
    }

    // An executable shell script in the fixture.
    FileURL script(const QString& relative, const std::string& body)
    {
        const FileURL url = fixture.fileWithContents(relative, "#!/bin/sh\n" + body);
        fixture.setMode(relative, 0755);
        return url;
    }

    std::optional<FileURL> pnpm;
    std::atomic<int> pnpmAsks{0};
    std::optional<FileURL> brew;
    std::function<ProcessOutput()> brewAnswer = [] { return ProcessOutput{0, {}, {}}; };
    std::mutex brewMutex;
    std::vector<BrewCall> brewCalls;
    QSet<QString> running;
    std::atomic<int> runningReads{0};
    ProcessRunFunction runPnpm = [](const ProcessRunOptions& options, std::stop_token stop) {
        return ProcessRunner::run(options, std::move(stop), [] { return QString::fromLatin1(loginPath); });
    };
};
