/*
 * Converts package managers to and from their raw text and to the names shown to the user, all
 * from one table.
 */
#include "NimbraCore/CommandLineTools/CLIToolManager.h"

#include <array>

namespace {

struct ManagerNames {
    CLIToolManager manager;
    const char* raw;
    const char* display;
};

// Rows must stay in the order of the enum, because rawValue and displayName use the enumerator's
// number as the index: pnpm is 2 and reads the third row.
constexpr std::array<ManagerNames, 4> names = {{
    {CLIToolManager::brew, "brew", "Homebrew"},
    {CLIToolManager::npm, "npm", "npm"},
    {CLIToolManager::pnpm, "pnpm", "pnpm"},
    {CLIToolManager::bun, "bun", "Bun"},
}};

} // namespace

QString rawValue(CLIToolManager manager)
{
    return QString::fromLatin1(names[size_t(manager)].raw);
}

std::optional<CLIToolManager> cliToolManagerFromRawValue(const QString& raw)
{
    for (const auto& entry : names) {
        if (raw == QLatin1String(entry.raw))
            return entry.manager;
    }
    return std::nullopt;
}

QString displayName(CLIToolManager manager)
{
    return QString::fromLatin1(names[size_t(manager)].display);
}
