/*
 * Turns the simulator tool's JSON text into checked Qt values. Parsing starts in topLevelObject,
 * which visitDevices builds on to hand out the devices one by one; text, integer and date then
 * read single members of an object. Input of the wrong shape is answered with an empty optional or
 * false, and the caller decides what that means.
 */
#include "NimbraCore/Scanners/Developer/Xcode/SimctlListing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace SimctlListing {

std::optional<QJsonObject> topLevelObject(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

bool visitDevices(const QByteArray& json, const DeviceVisitor& visit)
{
    const auto top = topLevelObject(json);
    if (!top || !top->value(QStringLiteral("devices")).isObject())
        return false;
    const QJsonObject devices = top->value(QStringLiteral("devices")).toObject();
    // The whole shape is checked before the first visit, so a bad list under the last runtime
    // cannot leave earlier devices already handed out. An empty "devices" object passes and visits
    // nothing.
    for (auto it = devices.begin(); it != devices.end(); ++it) {
        if (!it.value().isArray())
            return false;
        const QJsonArray list = it.value().toArray();
        if (!std::all_of(list.begin(), list.end(), [](const QJsonValue& device) { return device.isObject(); }))
            return false;
    }
    // QJsonObject keeps its keys sorted by code point, the order the listing is read in.
    for (auto it = devices.begin(); it != devices.end(); ++it) {
        for (const QJsonValue& device : it.value().toArray())
            visit(it.key(), device.toObject());
    }
    return true;
}

std::optional<QString> text(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    // A missing key reads as undefined and gives none, while an empty string is still a string and
    // is returned.
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<std::int64_t> integer(const QJsonObject& object, const QString& key)
{
    // A fraction or a number beyond 64 bits gives the marker; no listing counts anything in it.
    constexpr qint64 notWhole = std::numeric_limits<qint64>::min();
    const qint64 whole = object.value(key).toInteger(notWhole);
    if (whole == notWhole)
        return std::nullopt;
    return whole;
}

std::optional<QDateTime> internetDate(const QString& text)
{
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2}))")));
    // The pattern refuses forms Qt would accept, such as a date without a time. Qt then refuses
    // text that fits the pattern but names an impossible moment, such as month 13.
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

std::optional<QDateTime> date(const QJsonObject& object, const QString& key)
{
    const auto value = text(object, key);
    return value ? internetDate(*value) : std::nullopt;
}

} // namespace SimctlListing
