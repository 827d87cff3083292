/*
 * Builds one record per folder under class/power_supply and answers simple questions from the raw
 * text kept in it. The reading step looks at the type first, because the type decides which
 * attribute files are read next. The query methods work only on the stored map and touch no files,
 * so their answers are as old as the last read. An attribute that could not be read has no entry,
 * and each query picks its own answer for that case.
 */
#include "NimbraStatusKit/Readers/PowerSupply.h"

#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<const char*, 4> adapterAttributes = {"scope", "online", "voltage_max", "current_max"};
constexpr std::array<const char*, 14> chargeAttributes = {
    "scope", "present", "status", "capacity", "energy_now", "energy_full", "charge_now",
    "charge_full", "power_now", "current_now", "voltage_now", "time_to_empty_now", "time_to_full_now", "health",
};
constexpr std::array<const char*, 5> healthAttributes = {
    "energy_full_design", "charge_full_design", "voltage_min_design", "cycle_count", "temp",
};

// The array length is deduced from the list, so lists of different sizes share this loop. An
// unreadable file is skipped, and emplace keeps a value that is already stored.
template <std::size_t N>
void readInto(PowerSupply& supply, const FileURL& folder, const std::array<const char*, N>& names)
{
    for (const char* name : names) {
        if (auto line = KernelFiles::readLine(folder.appendingNative(name)))
            supply.attributes.emplace(name, std::move(*line));
    }
}

} // namespace

std::optional<std::string> PowerSupply::text(const std::string& key) const
{
    const auto it = attributes.find(key);
    return it == attributes.end() ? std::nullopt : std::optional(it->second);
}

std::optional<std::int64_t> PowerSupply::integer(const std::string& key) const
{
    const auto value = text(key);
    return value ? KernelFiles::parseInteger(*value) : std::nullopt;
}

bool PowerSupply::isBattery() const
{
    return text("type") == "Battery";
}

bool PowerSupply::isSystemSupply() const
{
    // A supply without a scope compares unequal to "Device" and so counts as the machine's own.
    return text("scope") != "Device";
}

bool PowerSupply::isPresent() const
{
    return integer("present").value_or(1) != 0;
}

bool PowerSupply::isOnline() const
{
    // A missing or non-numeric value counts as offline, while a nonzero number such as 2 counts as
    // online.
    return integer("online").value_or(0) != 0;
}

std::vector<PowerSupply> PowerSupply::readAll(const FileURL& sysRoot, bool withHealth)
{
    const FileURL root = sysRoot.appendingNative("class/power_supply");
    auto names = KernelFiles::list(root).value_or(std::vector<std::string>{});
    std::sort(names.begin(), names.end(), KernelFiles::naturalLess);
    std::vector<PowerSupply> supplies;
    for (const std::string& name : names) {
        const FileURL folder = root.appendingNative(name);
        PowerSupply supply{QString::fromUtf8(name.data(), qsizetype(name.size())), {}};
        if (auto type = KernelFiles::readLine(folder.appendingNative("type")))
            supply.attributes.emplace("type", std::move(*type));
        // The type must be stored before this test. A supply whose type is unreadable is not a
        // battery here and gets the adapter attributes.
        if (!supply.isBattery()) {
            readInto(supply, folder, adapterAttributes);
        } else {
            readInto(supply, folder, chargeAttributes);
            if (withHealth)
                readInto(supply, folder, healthAttributes);
        }
        supplies.push_back(std::move(supply));
    }
    return supplies;
}
