#pragma once

#include "NimbraCore/Scanners/Containers/DockerCleanupDriver.h"
#include "NimbraCore/Scanners/Containers/DockerRawLocator.h"
#include "NimbraCoreTests/Scanners/Support/CleanerTestSupport.h"
#include "TestSupport/FakeDockerTool.h"
#include "TestSupport/QtPrinters.h"
#include "TestSupport/TestPatience.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

// A container driver over a fixture home and system root, whose docker and systemctl are the fake
// tool's scripts and whose process table is the test's set. The waits are short; tests that need
// a time limit to pass cap the limits that reach docker.
class DockerDriverTest : public ::testing::Test {
protected:
    static constexpr const char* backend = "/opt/docker-desktop/bin/com.docker.backend";

    DockerDriverTest() { fixture.folder("home"); }

    [[nodiscard]] DockerCleanupDependencies dependencies(ProcessEnvironment environment = {})
    {
        DockerCleanupDependencies deps = docker.dependencies(std::move(environment), [this] {
            const std::lock_guard lock(mutex);
            ++processReads;
            return running;
        });
        deps.readyTimeout = std::chrono::milliseconds(600);
        deps.exitTimeout = std::chrono::milliseconds(600);
        deps.pollInterval = std::chrono::milliseconds(20);
        return deps;
    }

    [[nodiscard]] DockerCleanupDriver driver(DockerCleanupDependencies deps) const
    {
        return DockerCleanupDriver(home, std::move(deps), fixture.url("sys"));
    }
    [[nodiscard]] DockerCleanupDriver driver(ProcessEnvironment environment = {})
    {
        return driver(dependencies(std::move(environment)));
    }

    // The limit of the docker commands holding `argument` shortened, so that a hanging one times out
    // soon; the others keep theirs, however slow a loaded machine makes them.
    static DockerCleanupDependencies capped(DockerCleanupDependencies deps, const QString& argument,
                                            std::chrono::duration<double> limit)
    {
        deps.run = [inner = deps.run, argument, limit](const QStringList& arguments, std::chrono::duration<double> timeout,
                                                       std::stop_token stop) {
            return inner(arguments, arguments.contains(argument) ? std::min(timeout, limit) : timeout, stop);
        };
        return deps;
    }

    FileURL desktopImage(std::int64_t bytes = 1 << 20)
    {
        return fixture.file(QStringLiteral("home/") + DockerRawLocator::linuxDefaultRelative, bytes);
    }
    FileURL colimaDisk(const QString& instance, std::int64_t bytes = 1 << 16)
    {
        return fixture.file("home/.colima/_lima/" + instance + "/diffdisk", bytes);
    }
    FileURL engineSocket() { return fixture.socket("sys/run/docker.sock"); }

    // An answer that empties the file, as a prune or trim that gave space back would.
    static std::string emptying(const FileURL& file) { return ": > '" + file.native() + "'"; }

    // A volume listing, one name per line.
    void volumes(const std::string& before, const std::string& after, const QString& context = {})
    {
        docker.answer("volumes", {0, before, ""}, context, 1);
        docker.answer("volumes", {0, after, ""}, context, 2);
    }

    void setRunning(QSet<QString> paths)
    {
        const std::lock_guard lock(mutex);
        running = std::move(paths);
    }

    FixtureHome fixture;
    FileURL home = fixture.url("home");
    FakeDockerTool docker{fixture};
    std::mutex mutex;
    QSet<QString> running;
    int processReads = 0;
};

// Requests stop once `started` answers true (polled on a thread of its own), for cancelling a
// cleanup while one of its commands runs.
class StopWhen {
public:
    explicit StopWhen(std::function<bool()> started)
        : thread_([this, started = std::move(started)](std::stop_token own) {
              while (!own.stop_requested() && !started())
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              source_.request_stop();
          })
    {
    }
    [[nodiscard]] std::stop_token token() const { return source_.get_token(); }

private:
    std::stop_source source_;
    std::jthread thread_;
};

// Waits until the process has ended (the limit only ends a hang).
inline bool endsSoon(pid_t pid)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TestPatience::processMilliseconds);
    while (!processEnded(pid)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
