#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <optional>

// Typed reads of preference values. An INI file gives back text after a reload while values set in
// this run keep their type, so both forms are accepted; anything else counts as absent rather than
// being coerced (QVariant::toBool would read "yes" or "2" as true).
namespace PreferenceValue {

inline std::optional<bool> boolValue(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<bool>())
        return value.toBool();
    if (value.metaType() == QMetaType::fromType<QString>()) {
        const QString text = value.toString();
        if (text == u"true")
            return true;
        if (text == u"false")
            return false;
    }
    return std::nullopt;
}

inline std::optional<QString> stringValue(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QString>())
        return value.toString();
    return std::nullopt;
}

} // namespace PreferenceValue
