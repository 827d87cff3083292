#pragma once

#include <QLocale>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The interface language. Screens write both texts at each place and pick one with text(en, vi).
class AppLanguage {
public:
    enum Value { english, vietnamese };

    static constexpr const char* defaultsKey = "nimbra.appLanguage";

    constexpr AppLanguage(Value value = english) : value_(value) {}
    constexpr operator Value() const { return value_; }

    static constexpr std::array<Value, 2> allCases() { return {english, vietnamese}; }
    static std::optional<AppLanguage> fromRawValue(const QString& raw);

    [[nodiscard]] QString rawValue() const; // "en" or "vi"; also the id
    [[nodiscard]] QString id() const { return rawValue(); }
    [[nodiscard]] QString nativeName() const;
    [[nodiscard]] QString shortCode() const { return rawValue().toUpper(); }
    [[nodiscard]] QLocale locale() const { return QLocale(rawValue()); }

    // Only the first preferred tag counts: "vi", "vi-*" or "vi_*" (any case) gives Vietnamese.
    static AppLanguage systemDefault(const QStringList& preferredLanguages);
    // The stored choice, or the fallback when nothing or anything but exactly "en"/"vi" is stored.
    static AppLanguage load(const QSettings& defaults, AppLanguage fallback);
    void save(QSettings& defaults) const;

    [[nodiscard]] const QString& text(const QString& en, const QString& vi) const
    {
        return value_ == vietnamese ? vi : en;
    }

private:
    Value value_;
};
