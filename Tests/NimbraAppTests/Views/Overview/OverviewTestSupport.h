#pragma once

#include "NimbraApp/Views/Overview/CategoryNames.h"

#include <QLocale>

#include <cstdint>

// Volume and item sizes in the tests are written in decimal gigabytes.
inline constexpr std::int64_t GB = 1'000'000'000;

// Byte texts follow the default locale; tests pin it to US English while they run.
class ScopedLocale {
public:
    explicit ScopedLocale(const QLocale& locale = QLocale(QLocale::English, QLocale::UnitedStates)) : saved_(QLocale())
    {
        QLocale::setDefault(locale);
    }
    ~ScopedLocale() { QLocale::setDefault(saved_); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    QLocale saved_;
};

// Recognisable names: "T:appCaches" / "vi T:appCaches", "S:..." for short titles.
inline CategoryNames fakeCategoryNames()
{
    auto make = [](const char* prefix) {
        return [prefix](CleanupCategoryKind kind, AppLanguage language) {
            const QString base = QLatin1String(prefix) + rawValue(kind);
            return language == AppLanguage::vietnamese ? QStringLiteral("vi ") + base : base;
        };
    };
    return {make("T:"), make("S:")};
}
