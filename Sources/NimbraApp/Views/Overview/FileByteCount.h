#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>

// Byte amounts as every overview screen writes them: decimal units (1 KB = 1,000 bytes), the unit
// picked per value, whole kilobytes, one decimal for megabytes and two from gigabytes up (trailing
// zeros dropped), zero spelled out ("Zero KB"), never the exact byte count appended. The locale is
// the system's (QLocale() unless a test sets a default), not the interface language; Vietnamese
// locales get a Vietnamese zero word and unit noun.
class FileByteCount {
public:
    [[nodiscard]] static QString format(std::int64_t bytes, const QLocale& locale = QLocale());
};
