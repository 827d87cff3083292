#pragma once

#include "NimbraCore/Models/AppLanguage.h"

#include <QLocale>
#include <QString>

#include <cstdint>

// The program's one byte-count format for files: decimal units (1 KB = 1,000 bytes), the unit
// picked per value, whole kilobytes, one decimal for megabytes and two from gigabytes up (trailing
// zeros dropped), zero spelled out ("Zero KB"), never the exact byte count appended. The locale is
// the system's (QLocale() unless a caller or test sets a default), not the interface language;
// Vietnamese locales get a Vietnamese zero word and unit noun. Safe on any thread.
[[nodiscard]] QString byteText(std::int64_t bytes, const QLocale& locale = QLocale());

// The same format for a screen in the interface language: the digits follow the locale as above,
// the zero word and the unit noun follow `language`, so a Vietnamese screen never reads "Zero KB".
[[nodiscard]] QString byteText(std::int64_t bytes, AppLanguage language, const QLocale& locale = QLocale());
