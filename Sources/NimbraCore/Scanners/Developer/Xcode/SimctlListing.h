#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// Reading the JSON listings of the simulator tool. Pure functions; any thread.
namespace SimctlListing {

// The top-level object; none when the bytes are not one complete JSON object.
[[nodiscard]] std::optional<QJsonObject> topLevelObject(const QByteArray& json);

// One device object of a device listing, with the key of the runtime it is listed under.
using DeviceVisitor = std::function<void(const QString& runtimeKey, const QJsonObject& device)>;
// Visits every device of a device listing ({"devices": {runtime key: [device, ...]}}), runtime
// keys in ascending text order and each list in its own order. False, visiting nothing, when the
// listing does not have that shape (every value a list of objects).
[[nodiscard]] bool visitDevices(const QByteArray& json, const DeviceVisitor& visit);

// The member when it is a JSON string; none otherwise.
[[nodiscard]] std::optional<QString> text(const QJsonObject& object, const QString& key);
// The member as a signed 64-bit integer when it is a JSON number that holds one; none otherwise.
[[nodiscard]] std::optional<std::int64_t> integer(const QJsonObject& object, const QString& key);
// An internet date-time ("2024-05-01T10:00:00Z", with or without fractional seconds, "Z" or a
// numeric offset); none for any other form.
[[nodiscard]] std::optional<QDateTime> internetDate(const QString& text);
// internetDate of the member when it is a string.
[[nodiscard]] std::optional<QDateTime> date(const QJsonObject& object, const QString& key);

} // namespace SimctlListing
