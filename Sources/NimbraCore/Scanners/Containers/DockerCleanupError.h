/*
 * Builds cleanup errors through static factories over a private constructor, so each case receives
 * just the strings its message uses and leaves the rest empty. A catcher can branch on kind() and
 * show errorDescription() or what(), which carry the same text.
 */
#pragma once

#include <QString>

#include <exception>
#include <string>

// Why a container cleanup step could not go on. errorDescription() is the exact text that reaches
// outcomes and the user.
class DockerCleanupError : public std::exception {
public:
    enum class Case { runtimeNotRunning, invalidContext, commandFailed, hostOverride, cliNotFound, rawNotFound, daemonNotReady };

    // The text is the whole description.
    static DockerCleanupError runtimeNotRunning(QString text) { return {Case::runtimeNotRunning, std::move(text), {}}; }
    static DockerCleanupError invalidContext(QString context) { return {Case::invalidContext, std::move(context), {}}; }
    static DockerCleanupError commandFailed(QString command, QString detail)
    {
        return {Case::commandFailed, std::move(command), std::move(detail)};
    }
    static DockerCleanupError hostOverride() { return {Case::hostOverride, {}, {}}; }
    static DockerCleanupError cliNotFound() { return {Case::cliNotFound, {}, {}}; }
    static DockerCleanupError rawNotFound() { return {Case::rawNotFound, {}, {}}; }
    static DockerCleanupError daemonNotReady() { return {Case::daemonNotReady, {}, {}}; }

    [[nodiscard]] Case kind() const noexcept { return case_; }
    [[nodiscard]] QString errorDescription() const;
    const char* what() const noexcept override { return what_.c_str(); }

private:
    DockerCleanupError(Case c, QString first, QString second);

    Case case_;
    // Holds the whole text, the context name or the command, depending on case_; empty for the
    // cases whose message is fixed.
    QString first_;
    QString second_;
    // Owns the bytes that what() points to, so the pointer stays valid while this object lives
    // unchanged.
    std::string what_;
};
