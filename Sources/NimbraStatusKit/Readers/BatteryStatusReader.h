#pragma once

#include "NimbraCore/Models/Hardware/BatteryStatus.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraStatusKit/Readers/PowerSupply.h"

#include <QString>

#include <optional>
#include <vector>

// The laptop battery's charge state from the kernel's power-supply class: the first present system
// battery (peripheral batteries are left out) with its charge, whether it charges, whether the
// machine is on external power, the time to empty or to full, and on request its health
// (BatteryHealthReader). Stateless; blocks while the kernel asks the battery, so call it off the
// GUI thread. No battery, or one that states no charge, gives none.
class BatteryStatusReader {
public:
    explicit BatteryStatusReader(FileURL sysRoot = FileURL::fromPath(QStringLiteral("/sys")));

    [[nodiscard]] std::optional<BatteryStatus> read(bool includeHealth) const;

    [[nodiscard]] static std::optional<BatteryStatus> parse(const std::vector<PowerSupply>& supplies, bool includeHealth);
    // The charge as a fraction: the kernel's percentage, else energy or charge now over full; none
    // without either.
    [[nodiscard]] static std::optional<double> chargeFraction(const PowerSupply& battery);
    // Minutes to empty while discharging, to full while charging: the driver's own estimate, else
    // what is left (or missing) divided by the present rate. None below one minute, above two
    // days (a rate near zero) or when the battery is neither charging nor discharging.
    [[nodiscard]] static std::optional<std::int64_t> minutesRemaining(const PowerSupply& battery);

private:
    FileURL sysRoot_;
};
