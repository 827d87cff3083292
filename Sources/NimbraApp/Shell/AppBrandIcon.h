#pragma once

#include <QIcon>
#include <QString>

#include <optional>

// The program's icon: "AppIcon.png" in the resource folder "Nimbra_NimbraApp.bundle" beside the
// executable when an install provides one, else the icon built into the program. Looked up once,
// on first use (GUI thread), and kept.
namespace AppBrandIcon {

inline constexpr const char* resourceBundleName = "Nimbra_NimbraApp.bundle";

[[nodiscard]] const std::optional<QIcon>& icon();
// The lookup itself, from a given executable folder; none when no image can be read.
[[nodiscard]] std::optional<QIcon> find(const QString& executableFolder);

} // namespace AppBrandIcon
