#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// One entry of the kernel's power-supply class (class/power_supply/<name>): a battery, a mains
// adapter or a USB port, with the attributes the monitor uses, each as the first line of its
// file (missing or unreadable attributes are simply absent). Plain value; any thread.
struct PowerSupply {
    QString name;
    std::map<std::string, std::string> attributes;

    [[nodiscard]] std::optional<std::string> text(const std::string& key) const;
    [[nodiscard]] std::optional<std::int64_t> integer(const std::string& key) const;
    [[nodiscard]] bool isBattery() const;
    // Powers this machine, as opposed to a mouse's or a headset's battery (scope "Device").
    [[nodiscard]] bool isSystemSupply() const;
    // A present battery; a battery that does not say counts as present.
    [[nodiscard]] bool isPresent() const;
    [[nodiscard]] bool isOnline() const;

    // Every supply below sysRoot, in name order; with battery health attributes when asked.
    [[nodiscard]] static std::vector<PowerSupply> readAll(const FileURL& sysRoot, bool withHealth);
};
