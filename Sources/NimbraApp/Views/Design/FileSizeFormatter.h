#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>

// Byte counts as file sizes: decimal units (1 KB = 1000 bytes), every unit from bytes to EB
// allowed, no exact byte count appended, zero spelled out as "Zero KB". Kilobytes show no
// fraction, megabytes one digit and larger units two, trailing zeros dropped; the decimal
// separator is the locale's (the system locale, not the interface language).
namespace FileSizeFormatter {

[[nodiscard]] QString string(std::int64_t bytes, const QLocale& locale = QLocale::system());

} // namespace FileSizeFormatter
