#pragma once

#include <QString>

#include <array>
#include <optional>

// The package managers whose global packages the program can list and remove, in display order.
enum class CLIToolManager { brew, npm, pnpm, bun };

namespace CLIToolManagers {
inline constexpr std::array<CLIToolManager, 4> allCases = {CLIToolManager::brew, CLIToolManager::npm,
                                                           CLIToolManager::pnpm, CLIToolManager::bun};
}

// The case name.
[[nodiscard]] QString rawValue(CLIToolManager manager);
// Exactly one of the four case names (case-sensitive); none for any other text.
[[nodiscard]] std::optional<CLIToolManager> cliToolManagerFromRawValue(const QString& raw);
// "Homebrew", "npm", "pnpm", "Bun".
[[nodiscard]] QString displayName(CLIToolManager manager);
