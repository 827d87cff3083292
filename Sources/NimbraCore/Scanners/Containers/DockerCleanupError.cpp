/*
 * Turns an error case and up to two strings into one message. The constructor formats it once and
 * stores the result as UTF-8, so what() can later return a pointer without building anything.
 */
#include "NimbraCore/Scanners/Containers/DockerCleanupError.h"

DockerCleanupError::DockerCleanupError(Case c, QString first, QString second)
    : case_(c), first_(std::move(first)), second_(std::move(second))
{
    // Must come after the initializer list, because errorDescription() reads case_, first_ and
    // second_.
    what_ = errorDescription().toStdString();
}

QString DockerCleanupError::errorDescription() const
{
    switch (case_) {
    case Case::runtimeNotRunning: return first_;
    case Case::invalidContext: return QStringLiteral("Refusing invalid Docker context '") + first_ + QStringLiteral("'.");
    // For example, "system prune" and "exit 1" give "docker system prune failed: exit 1".
    case Case::commandFailed: return QStringLiteral("docker ") + first_ + QStringLiteral(" failed: ") + second_;
    case Case::hostOverride:
        return QStringLiteral("DOCKER_HOST is set, so the target daemon is not a local runtime. Refusing to prune.");
    case Case::cliNotFound: return QStringLiteral("The docker CLI was not found.");
    case Case::rawNotFound: return QStringLiteral("Docker.raw was not found.");
    case Case::daemonNotReady: return QStringLiteral("Docker Desktop did not become ready in time.");
    }
    return {};
}
