#pragma once

#include <QJsonValue>
#include <QMap>
#include <QString>

#include <cstdint>
#include <variant>

// The value of one event parameter: a text (a JSON string) or a signed integer (a JSON number).
class AnalyticsParamValue {
public:
    static AnalyticsParamValue string(QString text) { return AnalyticsParamValue(std::move(text)); }
    static AnalyticsParamValue integer(std::int64_t number) { return AnalyticsParamValue(number); }

    [[nodiscard]] QJsonValue jsonValue() const
    {
        if (const auto* text = std::get_if<QString>(&value_))
            return *text;
        return QJsonValue(qint64(std::get<std::int64_t>(value_)));
    }

    friend bool operator==(const AnalyticsParamValue&, const AnalyticsParamValue&) = default;

private:
    explicit AnalyticsParamValue(std::variant<QString, std::int64_t> value) : value_(std::move(value)) {}
    std::variant<QString, std::int64_t> value_;
};

using AnalyticsParams = QMap<QString, AnalyticsParamValue>;
