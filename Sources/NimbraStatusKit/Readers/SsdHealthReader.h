#pragma once

#include "NimbraCore/Platform/Processes/ProcessRunner.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Hardware/SsdHealth.h"
#include "NimbraCore/Platform/Places/SystemRoots.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

// The health of the machine's NVMe drive from its SMART / health information log (log page 2):
// asked of the controller directly with the kernel's NVMe admin command when its device node can
// be opened (normally only by the administrator), else through `smartctl --json` when that tool is
// installed, else nothing. Model and firmware come from class/nvme. Controllers are tried in
// number order; the first internal drive that answers wins, an external drive's answer is kept
// only when no internal one answers.
//
// Blocks (it may pause 20 ms between retries and waits up to 5 s for smartctl): call it from a
// worker. Stateless; any thread. Every descriptor it opens is closed on every path.
class SsdHealthReader {
public:
    // One attempt to read the log page; error is the errno of a failed attempt.
    struct LogPageAttempt {
        std::optional<QByteArray> bytes;
        int error = 0;
    };
    using LogPageSource = std::function<LogPageAttempt(const FileURL& deviceNode)>;

    struct Options {
        SystemRoots roots;
        LogPageSource logPage;
        ProcessRunFunction runner;
        // Where smartctl may be installed; the first executable one is used.
        std::vector<FileURL> smartctlCandidates;
        std::function<void(std::chrono::milliseconds)> pause;

        // The live machine: the admin command, the process runner, the system folders of smartctl.
        [[nodiscard]] static Options live();
    };

    static constexpr int logPageSize = 512;
    static constexpr int smartLogMinimumSize = 192;

    explicit SsdHealthReader(Options options = Options::live());

    [[nodiscard]] std::optional<SsdHealth> read() const;

    // The record from a log page; none for fewer than 192 bytes. Counters too large for 64 bits
    // saturate; a temperature outside -40...150 °C is left out.
    [[nodiscard]] static std::optional<SsdHealth> parseSmartLog(const QByteArray& page, const std::optional<QString>& model,
                                                                const std::optional<QString>& firmwareRevision,
                                                                bool isInternal);
    // The record from smartctl's JSON report; model and firmware from the report when not given.
    // None without the report's health log.
    [[nodiscard]] static std::optional<SsdHealth> parseSmartctlReport(const QByteArray& json,
                                                                      std::optional<QString> model,
                                                                      std::optional<QString> firmwareRevision,
                                                                      bool isInternal);
    // The admin command on the live device node: one attempt.
    [[nodiscard]] static LogPageAttempt readLogPageLive(const FileURL& deviceNode);

private:
    struct Controller {
        QString name;
        std::optional<QString> model;
        std::optional<QString> firmwareRevision;
        bool isInternal = true;
    };

    [[nodiscard]] std::vector<Controller> controllers() const;
    [[nodiscard]] std::optional<SsdHealth> readController(const Controller& controller) const;
    [[nodiscard]] std::optional<QByteArray> readSmartLog(const FileURL& deviceNode) const;
    [[nodiscard]] std::optional<SsdHealth> askSmartctl(const Controller& controller) const;
    [[nodiscard]] std::optional<FileURL> smartctl() const;

    Options options_;
};
