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

    friend bool operator==(const ProcessOutput&, const ProcessOutput&) = default;
};
