#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// Typed reads of the shared INI preferences file. The file stores text, while values written by
// this process are still cached with their own types, so every read accepts both forms. Each
// answers none when the key is absent or its value is not of the asked type.
namespace PreferenceValues {

// A finite number, or none ("inf", "nan" and text that is no number are none).
[[nodiscard]] std::optional<double> readDouble(const QSettings& settings, const QString& key);
// A whole number in decimal.
[[nodiscard]] std::optional<std::int64_t> readInteger(const QSettings& settings, const QString& key);
// "true"/"yes" in any case or a non-zero number give true; any other stored text gives false.
[[nodiscard]] std::optional<bool> readBool(const QSettings& settings, const QString& key);
// A list of texts. An empty list is written as an invalid value and a one-element list as a plain
// text, so both read back as lists here.
[[nodiscard]] std::optional<QStringList> readStringList(const QSettings& settings, const QString& key);

} // namespace PreferenceValues
