#pragma once

#include "NimbraCore/Scanners/Containers/DockerCleanupDependencies.h"
#include "TestSupport/FixtureHome.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <sys/types.h>

// A stand-in for the docker command and for systemctl: shell scripts in a fixture folder that record
// every call and answer from what the test has told them. Each docker call is known by its command
// after "--context <name>": "info", "volumes", "system-prune", "builder-prune", "df", "image-inspect",
// "pull", "fstrim", "rm", "rmi" (anything else exits 64). An answer may be given for one context
// and for one numbered call of that command in that context; without an answer a command prints
// nothing and exits 0, except "image-inspect", which then lists the digest the inspected reference
// is pinned by as the image's own.
class FakeDockerTool {
public:
    struct Answer {
        Answer() = default;
        Answer(int exitCode, std::string out, std::string err, bool hang = false, std::string action = {})
            : exitCode(exitCode), out(std::move(out)), err(std::move(err)), hang(hang), action(std::move(action))
        {
        }

        int exitCode = 0;
        std::string out;
        std::string err;
        // Never ends by itself (until a signal ends it).
        bool hang = false;
        // Shell commands run before the answer is printed (to change the fixture, for example).
        std::string action;
    };

    // Captured daemon texts, as docker prints them.
    static constexpr const char* permissionDenied =
        "permission denied while trying to connect to the Docker daemon socket at unix:///var/run/docker.sock: "
        "Get \"http://%2Fvar%2Frun%2Fdocker.sock/v1.47/info\": dial unix /var/run/docker.sock: connect: permission denied\n";
    static constexpr const char* notRunning =
        "Cannot connect to the Docker daemon at unix:///var/run/docker.sock. Is the docker daemon running?\n";

    explicit FakeDockerTool(FixtureHome& fixture, const QString& folder = QStringLiteral("fake-docker"));

    [[nodiscard]] FileURL executable() const;
    void answer(const QString& command, const Answer& answer, const QString& context = {}, int call = 0);
    // "info" answering with a version for the context.
    void daemonAnswers(const QString& context);

    // Every docker call's arguments joined by blanks, in order.
    [[nodiscard]] QStringList calls() const;
    // Per docker call: "context=<DOCKER_CONTEXT or unset> host=<DOCKER_HOST or unset> path=<PATH>".
    [[nodiscard]] QStringList environments() const;
    // Every systemctl call's arguments.
    [[nodiscard]] QStringList systemctlCalls() const;
    // The process of the last hanging call of that command, when one started.
    [[nodiscard]] std::optional<pid_t> hungProcess(const QString& command) const;

    // The live dependencies with this tool as docker (its folder first on the login PATH), the fake
    // systemctl, the given environment and the given running executables. The waits keep their
    // production lengths; tests shorten them on the returned record.
    [[nodiscard]] DockerCleanupDependencies dependencies(ProcessEnvironment environment = {},
                                                         std::function<QSet<QString>()> running = {}) const;
    [[nodiscard]] QString loginPath() const;

private:
    [[nodiscard]] QStringList linesOf(const char* name) const;

    FixtureHome& fixture_;
    QString folder_;
};

// Whether the process has ended (gone, or a zombie waiting for its parent).
[[nodiscard]] bool processEnded(pid_t pid);
