#pragma once

#include <QString>

#include <cstdint>

// What a child process left behind when it ended on its own. Both texts are the captured bytes
// decoded as UTF-8, each invalid sequence replaced by U+FFFD, and each cut near 16 MiB.
struct ProcessOutput {
    // The exit status, or 128 plus the signal number when a signal ended the child.
    std::int32_t exitCode = 0;
    QString stdoutText;
    QString stderrText;

    [[nodiscard]] bool succeeded() const noexcept { return exitCode == 0; }

    // The trimmed standard error, at most its first 600 characters, or "Command exited with code N"
    // when it is empty: a tool's own words as the message of its failure.
    [[nodiscard]] QString failureMessage() const
    {
        const QString message = stderrText.trimmed();
        if (!message.isEmpty())
            return message.left(600);
        return QStringLiteral("Command exited with code ") + QString::number(exitCode);
    }

    friend bool operator==(const ProcessOutput&, const ProcessOutput&) = default;
};
