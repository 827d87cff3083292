#pragma once

#include "NimbraCore/Models/Hardware/HardwareHealthLevel.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class AppLanguage;

// The health of one NVMe drive, from its identity and SMART health log; fixed once built. Built
// from Fields, whose defaults describe a new, healthy drive: both spare percentages are limited to
// 0...100 and a negative percentageUsed becomes 0 (it may exceed 100); every other field is kept.
class SsdHealth {
public:
    struct Fields {
        std::optional<QString> model{};
        std::optional<QString> firmwareRevision{};
        bool isInternal = false;
        // The NVMe critical-warning bit field; bits 5 to 7 have no text but still make it critical.
        std::uint8_t criticalWarning = 0;
        std::optional<std::int64_t> temperatureCelsius{};
        std::int64_t availableSparePercent = 100;
        // The drive's own threshold; 0 switches the spare rule off.
        std::int64_t availableSpareThresholdPercent = 0;
        // Estimate of endurance used.
        std::int64_t percentageUsed = 0;
        std::uint64_t bytesRead = 0;
        std::uint64_t bytesWritten = 0;
        std::uint64_t powerCycles = 0;
        std::uint64_t powerOnHours = 0;
        std::uint64_t unsafeShutdowns = 0;
        std::uint64_t mediaErrors = 0;
        std::uint64_t errorLogEntries = 0;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    explicit SsdHealth(Fields fields);

    [[nodiscard]] const Fields& fields() const noexcept { return f_; }
    [[nodiscard]] const std::optional<QString>& model() const noexcept { return f_.model; }
    [[nodiscard]] const std::optional<QString>& firmwareRevision() const noexcept { return f_.firmwareRevision; }
    [[nodiscard]] bool isInternal() const noexcept { return f_.isInternal; }
    [[nodiscard]] std::uint8_t criticalWarning() const noexcept { return f_.criticalWarning; }
    [[nodiscard]] std::optional<std::int64_t> temperatureCelsius() const noexcept { return f_.temperatureCelsius; }
    [[nodiscard]] std::int64_t availableSparePercent() const noexcept { return f_.availableSparePercent; }
    [[nodiscard]] std::int64_t availableSpareThresholdPercent() const noexcept { return f_.availableSpareThresholdPercent; }
    [[nodiscard]] std::int64_t percentageUsed() const noexcept { return f_.percentageUsed; }
    [[nodiscard]] std::uint64_t bytesRead() const noexcept { return f_.bytesRead; }
    [[nodiscard]] std::uint64_t bytesWritten() const noexcept { return f_.bytesWritten; }
    [[nodiscard]] std::uint64_t powerCycles() const noexcept { return f_.powerCycles; }
    [[nodiscard]] std::uint64_t powerOnHours() const noexcept { return f_.powerOnHours; }
    [[nodiscard]] std::uint64_t unsafeShutdowns() const noexcept { return f_.unsafeShutdowns; }
    [[nodiscard]] std::uint64_t mediaErrors() const noexcept { return f_.mediaErrors; }
    [[nodiscard]] std::uint64_t errorLogEntries() const noexcept { return f_.errorLogEntries; }

    [[nodiscard]] HardwareHealthLevel level() const noexcept;
    // "Verified", "Warning" or "Failing" after the level.
    [[nodiscard]] QString statusLabel() const;
    [[nodiscard]] QString statusLabel(AppLanguage language) const;
    // Why the drive is not healthy, most specific first; empty for a drive without problems.
    [[nodiscard]] QStringList warningReasons() const;
    [[nodiscard]] QStringList warningReasons(AppLanguage language) const;
    // 100 - percentageUsed, limited to 0...100.
    [[nodiscard]] std::int64_t lifeRemainingPercent() const noexcept;
    [[nodiscard]] double lifeRemainingFraction() const noexcept;

    friend bool operator==(const SsdHealth&, const SsdHealth&) = default;

private:
    [[nodiscard]] bool spareBelowThreshold() const noexcept;

    Fields f_;
};
